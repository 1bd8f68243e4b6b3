/*
 * Packs files into a ZIP archive and extracts one into a new folder, using libzip and
 * descriptor-based file calls. Packing only registers the entries first; the data is read and
 * written when the archive is closed, under a temporary name that is renamed at the end.
 * Extraction runs in two passes: planExtraction checks all entries, links and sizes, and only then
 * are files written, relative to open folder handles. Each file or link is completed under a
 * temporary name before it takes its own. Failures travel as exceptions, and a cancelled
 * extraction removes its folder.
 */
#include "Features/Conversion/ArchiveService.h"

#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileDescriptor.h"
#include "Core/Services/FileOperations.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QString archiveFreshUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Closes an archive that was not written, so a failed or cancelled run leaves nothing.
struct ArchiveHandleGuard {
    // Must be set to null once zip_close has succeeded, because that call has already freed the
    // archive and a discard would free it again. After a failed zip_close the archive is still
    // owned here.
    zip_t* archive = nullptr;
    ~ArchiveHandleGuard()
    {
        if (archive)
            zip_discard(archive);
    }
};

// State for the libzip callbacks, which take plain functions and one pointer. It holds bare
// pointers, so it and what it points to must live until zip_close has returned.
struct ArchivePackContext {
    const CancellationToken* cancel = nullptr;
    const ArchiveService::Progress* progress = nullptr;
};

// Adds one file, link or folder, and for a folder everything below it, by calling itself. lstat
// looks at a link itself and not at its target, so a link to a folder is never descended into.
// Sockets, FIFOs and devices are refused.
void addPackedItem(zip_t* archive, const QString& path, const QString& entryName)
{
    struct stat info {};
    const QByteArray encoded = QFile::encodeName(path);
    if (::lstat(encoded.constData(), &info) != 0)
        throw ProcessingError::unreadableFile(path);
    const QByteArray name = entryName.toUtf8();
    zip_int64_t index = -1;
    if (S_ISDIR(info.st_mode)) {
        index = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
    } else if (S_ISREG(info.st_mode)) {
        // The source opens the path later, when the archive is closed, so the file must still be
        // there then. Once zip_file_add succeeds the archive owns the source; if it fails the
        // source has to be freed here.
        zip_source_t* source = zip_source_file(archive, encoded.constData(), 0, 0);
        if (!source)
            throw ProcessingError::unreadableFile(path);
        index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            zip_source_free(source);
    } else if (S_ISLNK(info.st_mode)) {
        // A link is stored as a link: its target as the entry's data, its kind in the mode.
        char buffer[PATH_MAX];
        // readlink cuts a long target without saying so. A length equal to the buffer size may
        // therefore be a truncated target and is refused.
        const ssize_t length = ::readlink(encoded.constData(), buffer, sizeof buffer);
        if (length < 0 || length >= ssize_t(sizeof buffer))
            throw ProcessingError::unreadableFile(path);
        // The bytes are needed until zip_close, long after this stack buffer is gone, hence a heap
        // copy. The final argument 1 below makes libzip release it with free(), so it must come
        // from malloc; until a source exists it is freed here.
        void* copy = std::malloc(size_t(length) + 1);
        if (!copy)
            throw std::bad_alloc();
        std::memcpy(copy, buffer, size_t(length));
        zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(length), 1);
        if (!source) {
            std::free(copy);
            throw ProcessingError::unreadableFile(path);
        }
        index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            zip_source_free(source);
    } else {
        throw ProcessingError::unreadableFile(path);
    }
    if (index < 0)
        throw FileSystemError(QString::fromUtf8(zip_strerror(archive)), entryName);
    // Entries are stored without compression, so the archive comes out about as large as its
    // contents.
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    zip_file_set_mtime(archive, zip_uint64_t(index), info.st_mtime, 0);
    // The file type and permission bits go into the upper 16 bits, where planExtraction looks for
    // them. A plain file with mode 0100644, which is 0x81A4, gives 0x81A40000; setuid, setgid and
    // sticky bits are masked out.
    zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                     zip_uint32_t(info.st_mode & (S_IFMT | 0777)) << 16);
    if (!S_ISDIR(info.st_mode))
        return;
    // Hidden entries are included, and sorting by name gives the entries a steady order. The
    // prefix grows with each level: "docs", then "docs/a", then "docs/a/b.txt".
    const QStringList children = QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& child : children)
        addPackedItem(archive, QDir(path).filePath(child), entryName + u'/' + child);
}

// One entry of an archive being extracted, after its name passed the checks.
struct ExtractionEntry {
    enum class Kind { file, folder, link };
    zip_uint64_t index = 0;
    QStringList parts;
    Kind kind = Kind::file;
    mode_t mode = 0644;
    // The size the archive declares. It is a claim until extractFileEntry has counted the bytes
    // that really come out.
    zip_uint64_t size = 0;
    QByteArray linkTarget;
};

constexpr qint64 extractionLinkTargetLimit = 4096;

// Follows `target` from the folder `base` through the archive's own links; nullopt when it
// would leave the extraction folder at any step.
std::optional<QStringList> resolveInsideExtraction(QStringList base, const QByteArray& target,
                                                   const QHash<QString, QByteArray>& links, int depth)
{
    // The depth limit ends link cycles: a link "a" with the target "a" would otherwise recurse
    // forever. A NUL is refused because symlinkat stops at it, and the link made would then differ
    // from the target checked here.
    if (depth > 40 || target.isEmpty() || target.startsWith('/') || target.contains('\0'))
        return std::nullopt;
    for (const QString& part : QString::fromUtf8(target).split(u'/')) {
        if (part.isEmpty() || part == u".")
            continue;
        // From the folder [a], "../c" leads to [c] and is accepted. "../../c" runs out of folders
        // at the second step and is refused, even if later parts would lead back in.
        if (part == u"..") {
            if (base.isEmpty())
                return std::nullopt;
            base.removeLast();
            continue;
        }
        base.append(part);
        // When the path reaches another link of the archive, it goes on from where that link
        // leads, as the system would. With x pointing to "a/b", the target "x/../c" becomes [a,
        // b], then [a], then [a, c], not [c].
        const auto link = links.constFind(base.join(u'/'));
        if (link != links.constEnd()) {
            const auto resolved = resolveInsideExtraction(base.mid(0, base.size() - 1), *link, links, depth + 1);
            if (!resolved)
                return std::nullopt;
            base = *resolved;
        }
    }
    return base;
}

std::optional<QByteArray> readLinkTarget(zip_t* archive, zip_uint64_t index, zip_uint64_t size)
{
    if (size == 0 || qint64(size) > extractionLinkTargetLimit)
        return std::nullopt;
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file)
        return std::nullopt;
    // One byte more than declared is requested, so data longer than its declared size shows up as
    // a wrong count and is refused, just like data that is too short.
    QByteArray target(qsizetype(size) + 1, '\0');
    const zip_int64_t read = zip_fread(file, target.data(), zip_uint64_t(target.size()));
    zip_fclose(file);
    if (read != zip_int64_t(size))
        return std::nullopt;
    target.truncate(qsizetype(size));
    return target;
}

// Reads up to `length` bytes at `offset`; false when fewer came.
bool preadArchiveBytes(int fd, qint64 offset, char* into, qint64 length)
{
    // pread may deliver less than asked, so it is repeated until the length is met; an interrupted
    // call is tried again and the end of the file counts as failure. It leaves the descriptor's
    // position alone, which matters because extract later reads through a duplicate that shares
    // it.
    while (length > 0) {
        const ssize_t got = ::pread(fd, into, size_t(length), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        offset += got;
        length -= got;
    }
    return true;
}

// Starts at the last byte, which is the most significant: the bytes 34 12 (hex) with width 2 give
// 0x12, then 0x1234. The cast to quint8 keeps bytes above 0x7F from being sign-extended.
quint64 archiveLittleEndian(const char* bytes, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[i]);
    return value;
}

// libzip turns a NUL inside an entry name into a space, so a name that hides a NUL would pass
// as another name: the central directory's raw names are checked here. False also when the
// directory cannot be walked; libzip's own consistency check refuses those archives.
bool archiveNamesHoldNul(int fd, qint64 fileSize)
{
    constexpr qint64 endRecord = 22;
    // The end record may be followed by a comment of up to 65535 bytes, so that much more of the
    // tail is read, or the whole file when it is shorter.
    const qint64 tail = std::min<qint64>(fileSize, endRecord + 0xFFFF);
    if (tail < endRecord)
        return false;
    QByteArray end(tail, Qt::Uninitialized);
    if (!preadArchiveBytes(fd, fileSize - tail, end.data(), tail))
        return false;
    // Searches backwards from the last place where a complete record still fits, so the fixed
    // fields read below lie inside the buffer.
    const qsizetype at = end.lastIndexOf(QByteArrayLiteral("PK\x05\x06"), tail - endRecord);
    if (at < 0)
        return false;
    const char* record = end.constData() + at;
    quint64 directorySize = archiveLittleEndian(record + 12, 4);
    quint64 directoryOffset = archiveLittleEndian(record + 16, 4);
    // A field filled with ones says that the real value stands in the 64-bit record, so both
    // values are then taken from there.
    if (directoryOffset == 0xFFFFFFFFu || directorySize == 0xFFFFFFFFu) {
        // The 64-bit end record, found through its locator just before the classic one.
        const qint64 locatorAt = fileSize - tail + at - 20;
        char locator[20];
        if (locatorAt < 0 || !preadArchiveBytes(fd, locatorAt, locator, 20) || archiveLittleEndian(locator, 4) != 0x07064b50u)
            return false;
        char record64[56];
        const quint64 record64At = archiveLittleEndian(locator + 8, 8);
        if (record64At > quint64(fileSize) || !preadArchiveBytes(fd, qint64(record64At), record64, 56)
            || archiveLittleEndian(record64, 4) != 0x06064b50u)
            return false;
        directorySize = archiveLittleEndian(record64 + 40, 8);
        directoryOffset = archiveLittleEndian(record64 + 48, 8);
    }
    // The offset is checked first, so the subtraction after it cannot wrap below zero. The last
    // limit keeps the buffer allocated next to at most 1 GiB.
    if (directoryOffset > quint64(fileSize) || directorySize > quint64(fileSize) - directoryOffset
        || directorySize > (quint64(1) << 30))
        return false;
    QByteArray directory(qsizetype(directorySize), Qt::Uninitialized);
    if (!preadArchiveBytes(fd, qint64(directoryOffset), directory.data(), qint64(directorySize)))
        return false;
    qsizetype position = 0;
    // Each header is 46 fixed bytes followed by the name and two more variable fields, whose
    // lengths are added to reach the next one. With a 5-byte name and nothing else the step is 51.
    // The walk ends at the first position without the signature.
    while (position + 46 <= directory.size() && archiveLittleEndian(directory.constData() + position, 4) == 0x02014b50u) {
        const char* header = directory.constData() + position;
        const qsizetype nameLength = qsizetype(archiveLittleEndian(header + 28, 2));
        const qsizetype rest = nameLength + qsizetype(archiveLittleEndian(header + 30, 2))
            + qsizetype(archiveLittleEndian(header + 32, 2));
        // The name has to lie inside the buffer before it is looked at; the loop condition covers
        // only the fixed part.
        if (position + 46 + nameLength > directory.size())
            return false;
        if (QByteArrayView(header + 46, nameLength).contains('\0'))
            return true;
        position += 46 + rest;
    }
    return false;
}

// Reads every name and refuses the archive before anything is written.
QList<ExtractionEntry> planExtraction(zip_t* archive, const QString& zipPath, const ArchiveService::Limits& limits,
                                      int folderDescriptor)
{
    // Rejections of the archive's content share this one error, which names the archive and not
    // the entry at fault.
    const auto refuse = [&] { return ProcessingError::unreadableFile(zipPath); };
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > limits.maxEntries)
        throw refuse();
    static const QRegularExpression drivePrefix(QStringLiteral("^[A-Za-z]:"));
    QList<ExtractionEntry> entries;
    QSet<QString> seen;
    // Both tables are filled during the first loop and read in the second. An entry can come
    // before the folder or link it depends on, so these checks have to wait until all names are
    // known.
    QHash<QString, ExtractionEntry::Kind> kinds;
    QHash<QString, QByteArray> links;
    qint64 totalBytes = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)
            || !(stat.valid & ZIP_STAT_SIZE))
            throw refuse();
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            throw refuse();
        if ((stat.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(stat.comp_method, 0))
            throw refuse();
        // Backslashes count as separators, so "a\..\b" is split and refused like "a/../b" instead
        // of passing as one odd file name.
        QString name = QString::fromUtf8(stat.name);
        name.replace(u'\\', u'/');
        ExtractionEntry entry;
        entry.index = zip_uint64_t(i);
        entry.size = stat.size;
        // Just one trailing slash is taken off. "a/" becomes the folder "a", while "a//" leaves an
        // empty last part and is refused below.
        if (name.endsWith(u'/')) {
            entry.kind = ExtractionEntry::Kind::folder;
            name.chop(1);
        }
        if (name.isEmpty() || name.startsWith(u'/') || name.contains(drivePrefix) || name.contains(QChar(0)))
            throw refuse();
        entry.parts = name.split(u'/');
        for (const QString& part : std::as_const(entry.parts)) {
            if (part.isEmpty() || part == u"." || part == u"..")
                throw refuse();
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // A stored Unix mode overrules the kind taken from the name. Entries from other systems,
        // or without a mode, keep that kind and the default permissions.
        if (zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &system, &attributes) == 0
            && system == ZIP_OPSYS_UNIX && (attributes >> 16) != 0) {
            // A file stored as 0444 is created as 0644, and 04755 becomes 0755.
            const mode_t unixMode = mode_t(attributes >> 16);
            if (S_ISLNK(unixMode))
                entry.kind = ExtractionEntry::Kind::link;
            else if (S_ISDIR(unixMode))
                entry.kind = ExtractionEntry::Kind::folder;
            else if (!S_ISREG(unixMode) && (unixMode & S_IFMT) != 0)
                throw refuse(); // devices, FIFOs and sockets
            // setuid, setgid and sticky bits are dropped; the owner can always read and write.
            entry.mode = (unixMode & 0777) | 0600;
        }
        if (entry.kind == ExtractionEntry::Kind::folder)
            entry.mode |= 0700;
        // The key is built from the cleaned parts, so "a", "a/" and, for deeper names, "a/b" and
        // "a\b" count as duplicates. A duplicate is refused, which leaves no question of which
        // entry wins.
        const QString key = entry.parts.join(u'/');
        if (seen.contains(key))
            throw refuse();
        seen.insert(key);
        if (entry.kind == ExtractionEntry::Kind::link) {
            const auto target = readLinkTarget(archive, entry.index, entry.size);
            if (!target)
                throw refuse();
            entry.linkTarget = *target;
            links.insert(key, *target);
        }
        kinds.insert(key, entry.kind);
        // Each declared size is cut to one byte above the limit before it is added. An absurd size
        // still breaks the limit, but it can neither turn negative in the conversion nor overflow
        // the sum.
        totalBytes += qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(limits.maxTotalBytes) + 1));
        if (totalBytes > limits.maxTotalBytes)
            throw refuse();
        entries.append(std::move(entry));
    }
    // Nothing may lie below a file or a link of the archive, and every link must stay inside.
    for (const ExtractionEntry& entry : std::as_const(entries)) {
        // Tests each proper prefix of the path. If "a" is a link and "a/x" a file, the prefix "a"
        // is found as a link and the archive is refused, so no entry is written through a link.
        // Prefixes without an entry of their own are fine and are created as folders later.
        for (qsizetype depth = 1; depth < entry.parts.size(); ++depth) {
            const auto kind = kinds.constFind(entry.parts.mid(0, depth).join(u'/'));
            if (kind != kinds.constEnd() && *kind != ExtractionEntry::Kind::folder)
                throw refuse();
        }
        // A link's target counts from the folder that holds the link, so its own name is dropped
        // from the starting point.
        if (entry.kind == ExtractionEntry::Kind::link
            && !resolveInsideExtraction(entry.parts.mid(0, entry.parts.size() - 1), entry.linkTarget, links, 0))
            throw refuse();
    }
    // Compares the declared total with the space open to ordinary users before the first write.
    // Some file systems report no file count, so zero in f_files skips the second test; if
    // fstatvfs itself fails, both are skipped and a full disk shows up while writing.
    struct statvfs space {};
    if (::fstatvfs(folderDescriptor, &space) == 0) {
        const long double freeBytes = (long double)space.f_bavail * (long double)space.f_frsize;
        if ((long double)totalBytes > freeBytes)
            throw FileSystemError::fromErrno(ENOSPC, zipPath);
        if (space.f_files != 0 && qint64(entries.size()) > qint64(space.f_favail))
            throw FileSystemError::fromErrno(ENOSPC, zipPath);
    }
    return entries;
}

// Opens, or creates where needed, the first `depth` parts below root and returns the last folder.
// For a/b/c.txt with depth 2 that is "a/b"; depth 0 gives root itself. Going down handle by handle
// ties each step to the folder opened before it, and reopen() leaves the caller's root untouched.
DirectoryHandle extractionParent(const DirectoryHandle& root, const QStringList& parts, qsizetype depth)
{
    DirectoryHandle current = root.reopen();
    for (qsizetype i = 0; i < depth; ++i) {
        DirectoryHandle next = current.folderOrCreate(parts.at(i), 0755);
        if (!next.isOpen())
            throw FileSystemError::fromErrno(next.error(), parts.mid(0, i + 1).join(u'/'));
        current = std::move(next);
    }
    return current;
}

// Returns 0 or the errno of the failed write. One write may take only part of the data, so pointer
// and length move on by what was accepted; an interrupted call is repeated.
int writeAllBytes(int fd, const char* data, qsizetype length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, size_t(length));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        length -= written;
    }
    return 0;
}

// Writes one file entry under a temporary name and moves it into place only after the
// reader's checksum passed and the byte count matched the declared size.
void extractFileEntry(zip_t* archive, const ExtractionEntry& entry, const DirectoryHandle& parent,
                      const QString& zipPath, const CancellationToken& cancel)
{
    const QString temporaryName = QStringLiteral(".extracting-") + archiveFreshUuid();
    const QByteArray temporaryEncoded = QFile::encodeName(temporaryName);
    // O_EXCL and O_NOFOLLOW make sure the file is new and not an existing file or link of that
    // name. It stays private to the owner until fchmod sets the entry's mode after the content is
    // written.
    FileDescriptor out(::openat(parent.descriptor(), temporaryEncoded.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.isOpen())
        throw FileSystemError::fromErrno(errno, entry.parts.join(u'/'));
    const auto discard = [&] { ::unlinkat(parent.descriptor(), temporaryEncoded.constData(), 0); };
    zip_file_t* file = zip_fopen_index(archive, entry.index, 0);
    if (!file) {
        discard();
        throw ProcessingError::unreadableFile(zipPath);
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    zip_uint64_t total = 0;
    int writeError = 0;
    bool damaged = false;
    bool cancelled = false;
    // The loop ends on a cancel, a read error, the end of the data, surplus data or a write error.
    // Each cause is only noted, so the clean-up after the loop is the same for all of them.
    for (;;) {
        if (cancel.isCancelled()) {
            cancelled = true;
            break;
        }
        const zip_int64_t read = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        if (read < 0) {
            damaged = true;
            break;
        }
        if (read == 0)
            break;
        total += zip_uint64_t(read);
        if (total > entry.size) { // more than declared: stop before writing it
            damaged = true;
            break;
        }
        writeError = writeAllBytes(out.get(), buffer.constData(), qsizetype(read));
        if (writeError)
            break;
    }
    zip_fclose(file);
    // Surplus data was caught in the loop, so a difference at this point means that the entry
    // ended early.
    if (!damaged && !cancelled && !writeError && total != entry.size)
        damaged = true;
    // The mode is set explicitly because the one given to openat is narrowed by the process's
    // umask.
    if (!damaged && !cancelled && !writeError && ::fchmod(out.get(), entry.mode) != 0)
        writeError = errno;
    if (!damaged && !cancelled && !writeError && ::close(std::exchange(out, FileDescriptor()).get()) != 0)
        writeError = errno;
    // The temporary file goes first, then the cause picks the exception: a cancel, a system error
    // with the entry's path, or damage that blames the archive.
    if (damaged || cancelled || writeError) {
        discard();
        if (cancelled)
            throw OperationCancelled();
        if (writeError)
            throw FileSystemError::fromErrno(writeError, entry.parts.join(u'/'));
        throw ProcessingError::unreadableFile(zipPath);
    }
    // The move stays within the same folder and does not overwrite, so a name that is already
    // taken ends in an error and the earlier file is kept.
    const int moved = parent.moveNoReplace(temporaryName, parent, entry.parts.constLast());
    if (moved != 0) {
        discard();
        throw FileSystemError::fromErrno(moved, entry.parts.join(u'/'));
    }
}

// Adds one folder and everything below it to the summary. types is shared by all levels of the
// recursion so that each suffix is collected once.
void collectSummary(const DirectoryHandle& folder, const QString& path, ArchiveResultSummary& summary,
                    QSet<QString>& types)
{
    const auto entries = folder.entries();
    if (!entries)
        throw FileSystemError::fromErrno(errno ? errno : EIO, path);
    for (const DirectoryHandle::Entry& entry : *entries) {
        // Names that start with a dot are left out, and a hidden folder is skipped with all its
        // contents, so the counts can be lower than the number of extracted entries. Entries that
        // are neither file nor folder are not counted either.
        if (entry.name.startsWith(u'.'))
            continue;
        const QString childPath = QDir(path).filePath(entry.name);
        if (entry.kind == DirectoryHandle::Kind::file) {
            ++summary.fileCount;
            summary.totalByteCount += std::max<qint64>(0, entry.size);
            const QString suffix = QFileInfo(entry.name).suffix();
            if (!suffix.isEmpty())
                types.insert(suffix.toUpper());
            summary.filePaths.append(childPath);
        } else if (entry.kind == DirectoryHandle::Kind::folder) {
            const DirectoryHandle child = folder.folder(entry.name);
            if (!child.isOpen())
                throw FileSystemError::fromErrno(child.error(), childPath);
            collectSummary(child, childPath, summary, types);
        }
    }
}

} // namespace

ArchiveResultSummary ArchiveResultSummary::extractedFolder(const QString& folderPath)
{
    const DirectoryHandle folder = DirectoryHandle::open(folderPath);
    if (!folder.isOpen())
        throw FileSystemError::fromErrno(folder.error(), folderPath);
    ArchiveResultSummary summary;
    QSet<QString> types;
    collectSummary(folder, folderPath, summary, types);
    // A set has no fixed order, so the types are sorted to make the list the same on every run.
    summary.fileTypes = QStringList(types.begin(), types.end());
    std::sort(summary.fileTypes.begin(), summary.fileTypes.end());
    // Sorts by file name without the folder. Files of the same name in different folders keep the
    // order in which they were found.
    std::stable_sort(summary.filePaths.begin(), summary.filePaths.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).fileName() < QFileInfo(b).fileName();
    });
    return summary;
}

ArchiveService::ArchiveService(FileExportService exporter, Limits limits)
    : m_exporter(std::move(exporter)), m_limits(limits)
{
}

// Gives each input an entry name of its own, comparing without regard to case so that the archive
// also unpacks where case does not count. "a.txt", "A.txt", "a.txt" become "a.txt", "A (1).txt",
// "a (2).txt": the third finds "a (1).txt" taken as well. The order matches the input, as zip
// pairs both lists by index.
QStringList ArchiveService::uniqueEntryNames(const QStringList& fileNames)
{
    QStringList names;
    QSet<QString> used;
    for (const QString& fileName : fileNames) {
        const QFileInfo info(fileName);
        const QString base = info.completeBaseName();
        const QString extension = info.suffix();
        QString chosen = fileName;
        for (int n = 1; used.contains(chosen.toLower()); ++n)
            chosen = base + QStringLiteral(" (") + QString::number(n) + u')'
                + (extension.isEmpty() ? QString() : u'.' + extension);
        used.insert(chosen.toLower());
        names.append(chosen);
    }
    return names;
}

// Replaces each listed character with a dash and trims the ends: " a/b:c " becomes "a-b-c". The
// result can be empty, which the caller has to handle.
QString ArchiveService::sanitizeFileName(const QString& name)
{
    QString cleaned = name;
    for (const QChar c : QStringLiteral("/\\?%*|\"<>:"))
        cleaned.replace(c, u'-');
    return cleaned.trimmed();
}

QString ArchiveService::zip(const QStringList& inputPaths, const QString& wishedName, const CancellationToken& cancel,
                            const Progress& progress) const
{
    if (inputPaths.isEmpty())
        throw ProcessingError::noInput();
    QStringList fileNames;
    for (const QString& path : inputPaths)
        fileNames.append(QFileInfo(path).fileName());
    const QStringList entryNames = uniqueEntryNames(fileNames);

    QString cleaned = sanitizeFileName(wishedName);
    if (cleaned.isEmpty())
        cleaned = QStringLiteral("archive");
    // The fresh UUID keeps archives of the same wished name apart. The unfinished file has its own
    // name, so the final name appears only once the archive is complete.
    const QString finalPath = m_exporter.filePath(cleaned + u'-' + archiveFreshUuid() + QStringLiteral(".zip"));
    const QString temporaryPath = m_exporter.filePath(QStringLiteral(".archive-") + archiveFreshUuid() + QStringLiteral(".partial"));
    const QByteArray temporaryEncoded = QFile::encodeName(temporaryPath);

    int openError = 0;
    ArchiveHandleGuard guard{zip_open(temporaryEncoded.constData(), ZIP_CREATE | ZIP_EXCL, &openError)};
    if (!guard.archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const QString message = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw FileSystemError(message, temporaryPath);
    }
    // This only registers the entries; file contents are read in zip_close. A throw here leaves
    // the archive to the guard, which discards it.
    for (qsizetype i = 0; i < inputPaths.size(); ++i) {
        cancel.throwIfCancelled();
        addPackedItem(guard.archive, inputPaths.at(i), entryNames.at(i));
    }
    ArchivePackContext context{&cancel, &progress};
    zip_register_cancel_callback_with_state(
        guard.archive,
        [](zip_t*, void* state) { return static_cast<ArchivePackContext*>(state)->cancel->isCancelled() ? 1 : 0; },
        nullptr, &context);
    if (progress)
        zip_register_progress_callback_with_state(
            guard.archive, 0.01,
            [](zip_t*, double done, void* state) { (*static_cast<ArchivePackContext*>(state)->progress)(done); },
            nullptr, &context);
    // The actual packing happens in this call, which is why the callbacks are registered before
    // it. A cancel makes it fail like any other error, so the token is asked afterwards to tell
    // the two apart. The message is copied at once, while the archive still exists.
    if (zip_close(guard.archive) != 0) {
        const QString message = QString::fromUtf8(zip_strerror(guard.archive));
        QFile::remove(temporaryPath);
        if (cancel.isCancelled())
            throw OperationCancelled();
        // A file that went away after the pick is the user's file being unreadable.
        for (const QString& path : inputPaths)
            if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
                throw ProcessingError::unreadableFile(path);
        throw FileSystemError(message, finalPath);
    }
    guard.archive = nullptr;
    // A cancel may come after the last callback, when the archive is already written; the finished
    // file is then removed too.
    if (cancel.isCancelled()) {
        QFile::remove(temporaryPath);
        throw OperationCancelled();
    }
    // Renames without replacing, so an existing file is never overwritten; a failure removes the
    // temporary archive.
    const int moved = FileOperations::renameNoReplace(temporaryPath, finalPath);
    if (moved != 0) {
        QFile::remove(temporaryPath);
        throw FileSystemError::fromErrno(moved, finalPath);
    }
    return finalPath;
}

QString ArchiveService::extract(const QString& zipPath, const CancellationToken& cancel, const Progress& progress) const
{
    const DirectoryHandle output = DirectoryHandle::open(m_exporter.directoryPath());
    if (!output.isOpen())
        throw FileSystemError::fromErrno(output.error(), m_exporter.directoryPath());
    const QString folderName = QStringLiteral("extracted-") + archiveFreshUuid();
    // The folder has to be new: finding one of that name counts as an error, so extraction never
    // mixes with files that were there before.
    bool created = false;
    const DirectoryHandle folder = output.folderOrCreate(folderName, 0755, &created);
    if (!folder.isOpen() || !created)
        throw FileSystemError::fromErrno(folder.isOpen() ? EEXIST : folder.error(), m_exporter.filePath(folderName));
    const QString folderPath = m_exporter.filePath(folderName);

    // The archive itself is read without following a link in its last component.
    FileDescriptor source(::open(QFile::encodeName(zipPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat sourceInfo {};
    // Only a regular file is accepted. The raw names are checked on the same descriptor that
    // libzip reads through below, so both look at the same file even if the path is replaced
    // meanwhile.
    if (!source.isOpen() || ::fstat(source.get(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode)
        || archiveNamesHoldNul(source.get(), qint64(sourceInfo.st_size)))
        throw ProcessingError::unreadableFile(zipPath);
    zip_error_t openError;
    zip_error_init(&openError);
    // libzip gets a duplicate because the source closes its stream, while `source` closes its own
    // descriptor. Until the source exists, the stream has to be closed here.
    FILE* stream = ::fdopen(::dup(source.get()), "rb");
    zip_source_t* zipSource = stream ? zip_source_filep_create(stream, 0, -1, &openError) : nullptr;
    zip_error_fini(&openError);
    if (!zipSource) {
        if (stream)
            std::fclose(stream);
        throw ProcessingError::unreadableFile(zipPath);
    }
    zip_error_init(&openError);
    // ZIP_CHECKCONS asks libzip for its stricter consistency tests on opening. On success the
    // archive owns the source; on failure it still belongs to this function and is freed below.
    ArchiveHandleGuard guard{zip_open_from_source(zipSource, ZIP_RDONLY | ZIP_CHECKCONS, &openError)};
    zip_error_fini(&openError);
    if (!guard.archive) {
        zip_source_free(zipSource);
        throw ProcessingError::unreadableFile(zipPath);
    }

    try {
        // The whole plan is made before the first entry is written, so an archive it refuses
        // leaves no extracted files.
        const QList<ExtractionEntry> entries = planExtraction(guard.archive, zipPath, m_limits, folder.descriptor());
        qsizetype done = 0;
        for (const ExtractionEntry& entry : entries) {
            cancel.throwIfCancelled();
            if (entry.kind == ExtractionEntry::Kind::folder) {
                // For a folder all parts are created, for anything else only those above the last
                // one. Folders may therefore come before or after their contents in the archive.
                extractionParent(folder, entry.parts, entry.parts.size());
            } else {
                const DirectoryHandle parent = extractionParent(folder, entry.parts, entry.parts.size() - 1);
                if (entry.kind == ExtractionEntry::Kind::file) {
                    extractFileEntry(guard.archive, entry, parent, zipPath, cancel);
                } else {
                    // symlinkat does not replace an existing name, and neither does the move.
                    // Going through a temporary name gives links the same last step as files, and
                    // a failed move removes the temporary link.
                    const QString temporaryName = QStringLiteral(".extracting-") + archiveFreshUuid();
                    if (::symlinkat(entry.linkTarget.constData(), parent.descriptor(),
                                    QFile::encodeName(temporaryName).constData())
                        != 0)
                        throw FileSystemError::fromErrno(errno, entry.parts.join(u'/'));
                    const int moved = parent.moveNoReplace(temporaryName, parent, entry.parts.constLast());
                    if (moved != 0) {
                        parent.removeFile(temporaryName);
                        throw FileSystemError::fromErrno(moved, entry.parts.join(u'/'));
                    }
                }
            }
            ++done;
            // Progress counts entries, not bytes: after 1 of 4 it reports 0.25, whatever their
            // sizes. An empty archive never enters the loop, so there is no division by zero.
            if (progress)
                progress(double(done) / double(entries.size()));
        }
    } catch (const OperationCancelled&) {
        // The new folder is removed through its parent handle with everything already extracted,
        // and the cancellation is passed on to the caller.
        output.removeAll(folderName);
        throw;
    }
    return folderPath;
}
