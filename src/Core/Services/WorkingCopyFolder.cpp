/*
 * Gives each instance its own folder under a temporary root and clears away folders whose process
 * is gone. The constructor writes the process id into the folder's name and removeLeftovers()
 * reads it back to tell whether the owner still runs, so the name's format and the pattern there
 * must change together. copyIn() takes its target from newFilePath() and turns exceptions into an
 * empty path.
 */
#include "Core/Services/WorkingCopyFolder.h"

#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/SteadyFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <limits>
#include <signal.h>
#include <unistd.h>

namespace {

const QString workingFolderPrefix = QStringLiteral("working-");

QString rootOrDefault(const QString& root)
{
    return root.isEmpty() ? FileExportService::temporaryRoot() : root;
}

bool processIsRunning(qint64 pid)
{
    // Zero and negative ids would make kill() address process groups, and an id above pid_t's
    // maximum would change in the cast below.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 only tests for existence; EPERM means the process exists but belongs to someone
    // else.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

WorkingCopyFolder::WorkingCopyFolder(const QString& root) : m_root(rootOrDefault(root))
{
    const DirectoryHandle parent = DirectoryHandle::open(m_root);
    if (!parent.isOpen())
        throw FileSystemError::fromErrno(parent.error(), m_root);
    m_name = workingFolderPrefix + QString::number(::getpid()) + u'-'
             + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    bool created = false;
    const DirectoryHandle folder = parent.folderOrCreate(m_name, 0700, &created);
    // A folder that was already there counts as a failure (EEXIST). Throwing here also means the
    // destructor never runs, so a folder this instance did not make is not removed.
    if (!folder.isOpen() || !created)
        throw FileSystemError::fromErrno(folder.isOpen() ? EEXIST : folder.error(), QDir(m_root).filePath(m_name));
    m_path = QDir(m_root).filePath(m_name);
}

WorkingCopyFolder::~WorkingCopyFolder()
{
    const DirectoryHandle parent = DirectoryHandle::open(m_root);
    if (parent.isOpen())
        parent.removeAll(m_name);
}

QString WorkingCopyFolder::newFilePath(const QString& word, const QString& extension) const
{
    return QDir(m_path).filePath(word + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'.'
                                 + extension);
}

QString WorkingCopyFolder::copyIn(const QString& source, const QString& word, const QString& extension,
                                  std::optional<ProcessingError>* error) const
{
    const QString copy = newFilePath(word, extension);
    try {
        SteadyFileReader::copyFile(source, copy);
    } catch (const ProcessingError& e) {
        if (error)
            *error = e;
        return {};
    } catch (const std::exception&) {
        if (error)
            *error = ProcessingError::unreadableFile(source);
        return {};
    }
    return copy;
}

int WorkingCopyFolder::removeLeftovers(const QString& root)
{
    const DirectoryHandle parent = DirectoryHandle::open(rootOrDefault(root));
    if (!parent.isOpen())
        return 0;
    // "working-4321-<UUID>" captures 4321. The UUID must be upper case, as the constructor writes
    // it.
    static const QRegularExpression pattern(QStringLiteral("^working-(\\d{1,10})-[0-9A-F-]{36}$"));
    // GIFs were once written here under this name until whole; an unfinished one stayed.
    static const QRegularExpression unfinishedGif(QStringLiteral("^\\.gif-[0-9A-F-]{36}\\.gif\\.part$"));
    int removed = 0;
    for (const DirectoryHandle::Entry& entry : parent.entries().value_or(QList<DirectoryHandle::Entry>{})) {
        if (entry.kind == DirectoryHandle::Kind::file && unfinishedGif.match(entry.name).hasMatch()) {
            if (parent.removeFile(entry.name) == 0)
                ++removed;
            continue;
        }
        const QRegularExpressionMatch match = pattern.match(entry.name);
        if (entry.kind != DirectoryHandle::Kind::folder || !match.hasMatch())
            continue;
        // An id reused by an unrelated process keeps the folder until a later call finds that id
        // free. This process's own folders stay too.
        if (processIsRunning(match.captured(1).toLongLong()))
            continue;
        if (parent.removeAll(entry.name) == 0)
            ++removed;
    }
    return removed;
}
