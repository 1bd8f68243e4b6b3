/*
 * Writes files and folders under hidden names that carry the process id, renames them into place
 * on commit, and clears away such names whose process has ended. HiddenFile and HiddenFolder take
 * the same course: the constructor claims a fresh name, the caller fills it, commit renames it,
 * and the destructor removes it if commit did not succeed. temporaryName and the pattern in
 * isAbandoned must change together, since leftovers are recognised by name alone.
 */
#include "Core/Services/OutputLeftovers.h"

#include "Core/Services/FileOperations.h"
#include "Core/Services/FileSystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <signal.h>
#include <unistd.h>

namespace OutputLeftovers {

namespace {

// Room for the rest of the name within 255 bytes, whatever the hint's characters encode to.
constexpr qsizetype kHintCharacters = 60;

} // namespace

bool processIsRunning(qint64 pid)
{
    // kill takes 0 and negative ids as process groups, and an id too large for pid_t would be cut
    // to some other number.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 delivers nothing and only checks the target; EPERM means that the process exists
    // but may not be signalled.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QString temporaryName(const QString& hint)
{
    // A UTF-16 unit takes at most 3 bytes in UTF-8, so 60 of them come to 180; dots, a process id
    // of up to 10 digits, dash, hex digits and suffix add 29 at most.
    return u'.' + hint.left(kHintCharacters) + u'.' + QString::number(::getpid()) + u'-'
           + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
           + QStringLiteral(".partial");
}

// The hint may itself hold dots or line breaks, so the process id is read from the tail of the
// name: ".a.pdf.4711-0012abcd.partial" gives 4711.
bool isAbandoned(const QString& name)
{
    // A library that writes through its own temporary file beside ours (libzip) adds six characters.
    static const QRegularExpression pattern(
        QStringLiteral("^\\..*\\.(\\d{1,10})-[0-9a-f]{8}\\.partial(\\.[A-Za-z0-9]{6})?$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() && !processIsRunning(match.captured(1).toLongLong());
}

int removeAbandoned(const QStringList& folders)
{
    int removed = 0;
    for (const QString& path : folders) {
        const DirectoryHandle folder = DirectoryHandle::open(path);
        if (!folder.isOpen())
            continue;
        for (const DirectoryHandle::Entry& entry : folder.entries().value_or(QList<DirectoryHandle::Entry>{}))
            if (isAbandoned(entry.name) && folder.removeAll(entry.name) == 0)
                ++removed;
    }
    return removed;
}

HiddenFile::HiddenFile(const QString& finalPath) : m_final(finalPath)
{
    const QFileInfo target(finalPath);
    for (int attempt = 0; attempt < 8 && !m_file.isOpen(); ++attempt) {
        m_temporary = QDir(target.path()).filePath(temporaryName(target.fileName()));
        // O_EXCL refuses a name that is already there, even a link, so the file is this object's
        // own and the destructor may delete it.
        m_file = FileDescriptor(::open(QFile::encodeName(m_temporary).constData(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        // Only a taken name is worth another try with a new one.
        if (!m_file.isOpen() && errno != EEXIST)
            throw FileSystemError::fromErrno(errno, target.path());
    }
    if (!m_file.isOpen())
        throw FileSystemError::fromErrno(EEXIST, target.path());
}

HiddenFile::~HiddenFile()
{
    if (!m_committed)
        ::unlink(QFile::encodeName(m_temporary).constData());
}

void HiddenFile::commit()
{
    // A close that fails may have lost what was written.
    int failure = ::close(m_file.release()) != 0 && errno != EINTR ? errno : 0;
    // Renamed only after a good close, so that a file with lost data never gets the final name. On
    // a failure m_committed stays false, which leaves the removal to the destructor.
    if (!failure)
        failure = FileOperations::renameNoReplace(m_temporary, m_final);
    if (failure)
        throw FileSystemError::fromErrno(failure, m_final);
    m_committed = true;
}

HiddenFolder::HiddenFolder(const QString& parentPath, const QString& finalName)
    : m_parent(DirectoryHandle::open(parentPath)), m_parentPath(parentPath), m_finalName(finalName)
{
    if (!m_parent.isOpen())
        throw FileSystemError::fromErrno(m_parent.error(), parentPath);
    for (int attempt = 0; attempt < 8 && !m_folder.isOpen(); ++attempt) {
        m_temporaryName = temporaryName(finalName);
        bool created = false;
        // An existing folder may be opened here as well, so `created` tells whether it is ours.
        // Keeping another's would let the destructor delete it with all it holds.
        m_folder = m_parent.folderOrCreate(m_temporaryName, 0755, &created);
        if (m_folder.isOpen() && !created)
            m_folder = DirectoryHandle(); // someone else's: try another name
        else if (!m_folder.isOpen())
            throw FileSystemError::fromErrno(m_folder.error(), parentPath);
    }
    if (!m_folder.isOpen())
        throw FileSystemError::fromErrno(EEXIST, parentPath);
}

HiddenFolder::~HiddenFolder()
{
    if (!m_committed && m_parent.isOpen())
        m_parent.removeAll(m_temporaryName);
}

QString HiddenFolder::finalPath() const
{
    return QDir(m_parentPath).filePath(m_finalName);
}

QString HiddenFolder::finalFilePath(const QString& name) const
{
    return QDir(finalPath()).filePath(name);
}

void HiddenFolder::commit()
{
    // Both ends of the move go through the parent handle opened in the constructor; the path text
    // serves only the error.
    if (const int failure = m_parent.moveNoReplace(m_temporaryName, m_parent, m_finalName))
        throw FileSystemError::fromErrno(failure, finalPath());
    m_committed = true;
}

} // namespace OutputLeftovers
