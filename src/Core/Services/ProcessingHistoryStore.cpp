#include "Core/Services/ProcessingHistoryStore.h"

#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/FileOperations.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/TrashMover.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>

#include <exception>
#include <memory>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool existsNoFollow(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The extension as the last dot-separated part of the name; none for ".hidden" or "name.".
QString pathExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0 || dot == fileName.size() - 1)
        return {};
    return fileName.mid(dot + 1);
}

// Whether `path` lies inside `folder`, by path components after resolving the links of the
// folders on the way (the item itself may be a link; it is removed as a link).
bool liesInside(const QString& path, const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return false;
    const QString name = info.fileName();
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return parent == root || parent.startsWith(root + u'/');
}

void removeItem(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        QDir dir(path);
        if (!dir.removeRecursively())
            throw FileSystemError::fromErrno(errno ? errno : EACCES, path);
        return;
    }
    if (::unlink(native.constData()) != 0)
        throw FileSystemError::fromErrno(errno, path);
}

// Renames `path` to a free hidden name in its own folder, where it waits until the history
// has saved its deletion; returns that name. Throws the file system's error.
QString setAside(const QString& path)
{
    const QString folder = QFileInfo(path).path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString aside =
            QDir(folder).filePath(QStringLiteral(".tolvane-deleting-%1")
                                      .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        const int error = FileOperations::renameNoReplace(path, aside);
        if (error == 0)
            return aside;
        if (error != EEXIST)
            throw FileSystemError::fromErrno(error, path);
    }
    throw FileSystemError::fromErrno(EEXIST, path);
}

// Moves `from` to `to` without ever replacing an item at `to`.
void moveNoReplace(const QString& from, const QString& to)
{
    const int error = FileOperations::renameNoReplace(from, to);
    if (error == EEXIST)
        throw ProcessingError::unableToWrite();
    if (error != 0)
        throw FileSystemError::fromErrno(error, from);
}

// Whether `path` is an icon package the program made: a folder "AppIcons-<UUID>" right in the
// private temporary root, not a link.
bool isIconPackage(const QString& path)
{
    const QFileInfo info(path);
    if (!FileExportService::isIconPackageName(info.fileName()))
        return false;
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const QString root = QFileInfo(FileExportService::temporaryRoot()).canonicalFilePath();
    return !root.isEmpty() && QFileInfo(info.absolutePath()).canonicalFilePath() == root;
}

// Moves a package folder of the temporary root into the Trash, by name within that root.
void trashIconPackage(const QString& path)
{
    const QString root = FileExportService::temporaryRoot();
    const DirectoryHandle parent = DirectoryHandle::open(root);
    if (!parent.isOpen())
        throw FileSystemError::fromErrno(parent.error(), root);
    const TrashMover mover(
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Trash")),
        TrashMover::systemTopdirs());
    const TrashMover::Outcome outcome =
        mover.moveIntoTrash(parent.descriptor(), parent.path(), QFile::encodeName(QFileInfo(path).fileName()));
    if (outcome.error != 0)
        throw FileSystemError(outcome.reason.isEmpty() ? FileSystemError::describe(outcome.error) : outcome.reason,
                              path, outcome.error);
}

} // namespace

ProcessingHistoryStore::ProcessingHistoryStore(HistoryContext& context, const QString& outputFolder)
    : m_context(context), m_outputFolder(outputFolder.isEmpty() ? FileExportService::livePath() : outputFolder)
{
}

void ProcessingHistoryStore::record(const QStringList& resultPaths, const QString& toolID)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString& path : resultPaths)
        m_context.insert(std::make_shared<ProcessedItem>(path, toolID, now));
    m_context.save();
}

QList<ProcessedItemPtr> ProcessingHistoryStore::items() const
{
    return m_context.fetchAll();
}

void ProcessingHistoryStore::deleteItems(const QList<ProcessedItemPtr>& records)
{
    // Files are first set aside under a hidden name and removed for good only once the
    // history has saved their deletion, so a refused save can put everything back.
    struct SetAside {
        ProcessedItemPtr record;
        QString original;
        QString aside;
    };
    QList<SetAside> setAsideFiles;
    QList<ProcessedItemPtr> packages; // icon packages, trashed once the history has saved
    QList<ProcessedItemPtr> removed;
    std::exception_ptr fileFailure;
    // One file may carry several records (a cut-out recorded by two tools, or twice): it goes
    // only with the last record that names it.
    QSet<const ProcessedItem*> deleting;
    for (const ProcessedItemPtr& record : records)
        deleting.insert(record.get());
    QSet<QString> stillNamed;
    for (const ProcessedItemPtr& other : m_context.fetchAll())
        if (!deleting.contains(other.get()))
            stillNamed.insert(other->filePath());
    for (const ProcessedItemPtr& record : records) {
        if (!record)
            continue;
        const QString path = record->filePath();
        const bool named = stillNamed.contains(path);
        stillNamed.insert(path); // a second record in this deletion finds the file handled
        // Only files the program wrote are removed; a record pointing elsewhere is dropped
        // from the history and its file left alone.
        if (named) {
            // Another record keeps the file.
        } else if (existsNoFollow(path) && liesInside(path, m_outputFolder)) {
            try {
                setAsideFiles.append({record, path, setAside(path)});
            } catch (...) {
                // Stop here: what was handled so far is saved as deleted, the rest stays.
                fileFailure = std::current_exception();
                break;
            }
        } else if (isIconPackage(path)) {
            packages.append(record);
        }
        m_context.remove(record);
        removed.append(record);
    }
    try {
        m_context.save();
    } catch (...) {
        // The history refused: every file goes back under its name and every record stays.
        for (auto it = setAsideFiles.crbegin(); it != setAsideFiles.crend(); ++it)
            FileOperations::renameNoReplace(it->aside, it->original);
        for (const ProcessedItemPtr& record : std::as_const(removed))
            m_context.restore(record);
        throw;
    }
    for (const SetAside& entry : std::as_const(setAsideFiles)) {
        try {
            removeItem(entry.aside);
        } catch (...) {
            // Part of a folder would not go: what is left returns under its name and keeps
            // a record, so disk and history still agree.
            FileOperations::renameNoReplace(entry.aside, entry.original);
            m_context.insert(
                std::make_shared<ProcessedItem>(entry.original, entry.record->toolID(), entry.record->createdAt()));
            try {
                m_context.save();
            } catch (const HistoryStoreError&) {
            }
            if (!fileFailure)
                fileFailure = std::current_exception();
        }
    }
    // A package goes to the Trash whole, never removed for good by a stored path; one the
    // Trash refuses keeps its record.
    for (const ProcessedItemPtr& record : std::as_const(packages)) {
        try {
            trashIconPackage(record->filePath());
        } catch (...) {
            m_context.insert(std::make_shared<ProcessedItem>(record->filePath(), record->toolID(), record->createdAt(),
                                                             record->storedFileSize()));
            try {
                m_context.save();
            } catch (const HistoryStoreError&) {
            }
            if (!fileFailure)
                fileFailure = std::current_exception();
        }
    }
    if (fileFailure)
        std::rethrow_exception(fileFailure);
}

int ProcessingHistoryStore::removeUnavailableItems()
{
    int removed = 0;
    for (const ProcessedItemPtr& record : items()) {
        if (!record->isFileAvailable()) {
            m_context.remove(record);
            ++removed;
        }
    }
    if (removed > 0)
        m_context.save();
    return removed;
}

QString ProcessingHistoryStore::rename(const ProcessedItemPtr& record, const QString& newName)
{
    const QString trimmed = newName.trimmed();
    if (trimmed.isEmpty())
        throw ProcessingError::noInput();

    const QString currentPath = record->filePath();
    const QFileInfo current(currentPath);
    const QString extension = pathExtension(current.fileName());
    QString finalName;
    if (!extension.isEmpty()) {
        const QString suffix = u'.' + extension.toLower();
        const QString base =
            trimmed.toLower().endsWith(suffix) ? trimmed.left(trimmed.size() - extension.size() - 1) : trimmed;
        if (base.isEmpty())
            throw ProcessingError::noInput();
        finalName = base + u'.' + extension;
    } else {
        finalName = trimmed;
    }
    // A name is one path component: no separators, no NUL, not "." or "..".
    if (finalName.contains(u'/') || finalName.contains(QChar(0)) || finalName == u"." || finalName == u"..")
        throw ProcessingError::unableToWrite();

    const QString destination = QDir(current.absolutePath()).filePath(finalName);
    if (QDir::cleanPath(destination) == QDir::cleanPath(current.absoluteFilePath()))
        return currentPath;
    // Only files the program wrote are renamed, as only those are deleted.
    if (!liesInside(currentPath, m_outputFolder))
        throw ProcessingError::unableToWrite();
    if (existsNoFollow(destination))
        throw ProcessingError::unableToWrite();
    const bool moved = record->isFileAvailable();
    if (moved)
        moveNoReplace(currentPath, destination);

    const QString previousName = record->fileName();
    record->setFileName(finalName);
    record->setFilePath(destination);
    try {
        m_context.save();
    } catch (...) {
        // The history refused: the file takes its old name again, and so does the record.
        if (moved)
            FileOperations::renameNoReplace(destination, currentPath);
        record->setFileName(previousName);
        record->setFilePath(currentPath);
        throw;
    }
    return destination;
}
