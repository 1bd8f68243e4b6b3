#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

// An open folder through which files are reached by name (openat and its relatives), so no
// link is followed anywhere below it: a folder that was swapped for a link is refused rather
// than read, written or emptied through, and a link found inside is handled as the link
// itself. Names are single path components; an empty name, ".", ".." or a name holding '/'
// or NUL is refused with EINVAL. Functions returning int give 0 or an errno value.
class DirectoryHandle {
public:
    enum class Kind { file, folder, link, other };
    struct Entry {
        QString name;
        Kind kind = Kind::other;
        qint64 size = 0;
        qint64 modifiedMs = 0;
    };

    DirectoryHandle() = default;
    ~DirectoryHandle();
    DirectoryHandle(DirectoryHandle&& other) noexcept;
    DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;

    // Opens the folder at `path`. Its last component must be a real folder (a link gives
    // ELOOP); the folders above it are the user's own arrangement and may be links.
    static DirectoryHandle open(const QString& path);
    // The same, creating the folder (not its parents) with `mode` first when it is missing.
    static DirectoryHandle openOrCreate(const QString& path, mode_t mode);
    // Whether `name` is one component that names something inside a folder.
    static bool isPlainName(const QString& name);

    bool isOpen() const { return m_fd >= 0; }
    // Why the folder is not open (ELOOP: it is a link); 0 when open.
    int error() const { return m_fd >= 0 ? 0 : m_error; }
    int descriptor() const { return m_fd; }
    // The folder's real path, for messages.
    QString path() const;

    // Another handle of the same folder.
    DirectoryHandle reopen() const;
    // The folder `name` inside this one; never a link.
    DirectoryHandle folder(const QString& name) const;
    // The same, created with `mode` when missing; `created` tells whether this call made it.
    DirectoryHandle folderOrCreate(const QString& name, mode_t mode, bool* created = nullptr) const;

    // What `name` is, without following a link; nullopt when it is missing or not readable.
    std::optional<Entry> entry(const QString& name) const;
    // Everything in the folder except "." and ".."; nullopt when it cannot be read.
    std::optional<QList<Entry>> entries() const;

    // Removes a file or a link (the link itself); EISDIR for a folder.
    int removeFile(const QString& name) const;
    int removeEmptyFolder(const QString& name) const;
    // Removes `name` whatever it is: a folder is emptied depth-first and never left for
    // another file system; links inside are unlinked, never followed.
    int removeAll(const QString& name) const;
    // The same inside the folder open as `parent` (for callers that walk descriptors);
    // `freedBytes` gets the allocated bytes that really went, also when part stayed.
    static int removeAllAt(int parent, const char* name, qint64* freedBytes = nullptr);
    // Allocated bytes that unlinking the entry frees: none while another hard link keeps it.
    static qint64 freedByUnlink(const struct stat& info);

    // The contents of the regular file `name`; EFBIG when it is larger than `maxBytes`.
    std::optional<QByteArray> readFile(const QString& name, qint64 maxBytes, int* error = nullptr) const;
    // Writes a new file beside `name`, flushes it and renames it to `name`, so readers see
    // the old or the new contents, and a link in its place is replaced, never written through.
    int writeFile(const QString& name, const QByteArray& data, mode_t mode) const;
    // Sets the modification time of `name` to now (a link's own time, never its target's).
    int touch(const QString& name) const;
    // Moves `name` to `targetName` inside `target` unless that name is taken (EEXIST).
    int moveNoReplace(const QString& name, const DirectoryHandle& target, const QString& targetName) const;
    // Waits for and holds an exclusive lock on the folder until this handle closes; other
    // handles of the same folder (other threads or programs) that ask wait in turn.
    int lockExclusive() const;

private:
    DirectoryHandle(int fd, int error) : m_fd(fd), m_error(error) {}
    static DirectoryHandle openAt(int parent, const QByteArray& path, mode_t createMode, bool create, bool* created);

    int m_fd = -1;
    int m_error = EBADF;
};
