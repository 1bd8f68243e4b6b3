#pragma once

#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileDescriptor.h"

#include <QString>
#include <QStringList>

// Outputs are written under a hidden temporary name beside their final one and renamed into
// place only when whole, so nothing under a final name is ever cut short. The temporary names
// carry the writing program's process id: what a program that ended mid-write left is found
// and removed at the next start, while the files another running copy is still writing stay.
namespace OutputLeftovers {

// ".<hint>.<process id>-<8 hex digits>.partial", a fresh name each call; the hint (a final
// name, a word) is cut to keep the name within the file system's limit.
QString temporaryName(const QString& hint);
// Whether a program with this process id is running (one of another user's counts).
bool processIsRunning(qint64 pid);
// Whether `name` is such a name, and of a program that is no longer running.
bool isAbandoned(const QString& name);
// Removes the abandoned temporary files and folders directly inside each folder (without
// following links); returns how many went.
int removeAbandoned(const QStringList& folders);

// A new file under a hidden temporary name beside `finalPath`, removed unless committed.
class HiddenFile {
public:
    // Throws FileSystemError about the folder when the file cannot be made.
    explicit HiddenFile(const QString& finalPath);
    ~HiddenFile();
    HiddenFile(const HiddenFile&) = delete;
    HiddenFile& operator=(const HiddenFile&) = delete;

    int descriptor() const { return m_file.get(); }
    const QString& temporaryPath() const { return m_temporary; }
    // Closes the file and renames it to the final name, never over what is there. Throws
    // FileSystemError about the final path (EEXIST when the name was taken); the temporary file
    // is removed then.
    void commit();

private:
    QString m_final;
    QString m_temporary;
    FileDescriptor m_file;
    bool m_committed = false;
};

// A new folder under a hidden temporary name inside `parent`, renamed to `finalName` when
// all it holds is whole, and removed with everything in it unless committed.
class HiddenFolder {
public:
    // Throws FileSystemError about `parentPath` when the folder cannot be made.
    HiddenFolder(const QString& parentPath, const QString& finalName);
    ~HiddenFolder();
    HiddenFolder(const HiddenFolder&) = delete;
    HiddenFolder& operator=(const HiddenFolder&) = delete;

    const DirectoryHandle& folder() const { return m_folder; }
    // Where a file inside will be once the folder is committed.
    QString finalFilePath(const QString& name) const;
    QString finalPath() const;
    // Renames the folder to its final name (never over what is there). Throws FileSystemError
    // about the final path; the folder is removed then.
    void commit();

private:
    DirectoryHandle m_parent;
    DirectoryHandle m_folder;
    QString m_parentPath;
    QString m_finalName;
    QString m_temporaryName;
    bool m_committed = false;
};

} // namespace OutputLeftovers
