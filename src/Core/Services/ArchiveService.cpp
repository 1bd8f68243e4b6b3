/*
 * Packs files and folders into a new ZIP and unpacks a ZIP into a new folder, both through libzip.
 * Packing queues the inputs on an archive with a temporary name; libzip reads their bytes when the
 * archive is closed, so size and time are noted beforehand, compared afterwards, and the archive
 * is then renamed. Extraction scans the raw names, opens the archive over its own positioned-read
 * source and plans each entry, and creates the output folder only after that plan has passed.
 * Entries are then written relative to open folder handles, and a failure removes the new folder
 * again. Both directions report failure by throwing.
 */
#include "Core/Services/ArchiveService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileDescriptor.h"
#include "Core/Services/FileOperations.h"
#include "Core/Services/OutputLeftovers.h"
#include "Core/Services/SteadyFileReader.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/NativePath.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/RegularFileInput.h"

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
#include <vector>

namespace {

// A random UUID keeps the outputs of separate runs apart without looking at what the folder holds.
// The callers still refuse a name that is already taken.
QString archiveFreshUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Closes an archive that was not written, so a failed or cancelled run leaves nothing.
struct ArchiveHandleGuard {
    // Null means there is nothing to discard. The packing code sets it to null once zip_close has
    // succeeded, because libzip has freed the handle by then and a discard would free it twice.
    zip_t* archive = nullptr;
    ~ArchiveHandleGuard()
    {
        // Drops the queued changes without writing them and frees the handle. This is also needed
        // after a failed zip_close, which leaves the handle open.
        if (archive)
            zip_discard(archive);
    }
};

// State for the libzip callbacks, which get it as their one void pointer. Both members are
// borrowed, so the context and what it points to must live until zip_close has returned.
struct ArchivePackContext {
    const CancellationToken* cancel = nullptr;
    const ArchiveService::Progress* progress = nullptr;
};

// A regular file packed, as it was when it was added: the archive is kept only when each is
// still so once written, so a file cut or rewritten while it was packed never becomes a member.
struct PackedFile {
    QString path;
    QString shownName;
    // Size and modification time come from the lstat made just before the file was queued.
    qint64 size = 0;
    struct timespec modified {};
};

// Throws at the first file that is gone, is no longer a regular file, or has another size or time.
// A file of 100 bytes cut to 60 fails on its size; one rewritten at the same length fails on its
// modification time, compared down to the nanoseconds.
void checkPackedFilesUnchanged(const QList<PackedFile>& files)
{
    for (const PackedFile& file : files) {
        struct stat now {};
        if (::lstat(QFile::encodeName(file.path).constData(), &now) != 0 || !S_ISREG(now.st_mode)
            || qint64(now.st_size) != file.size || now.st_mtim.tv_sec != file.modified.tv_sec
            || now.st_mtim.tv_nsec != file.modified.tv_nsec)
            throw SteadyFileReader::changedError(file.path, file.shownName);
    }
}

// Queues one item and, for a folder, everything below it, with the folder's own entry ahead of its
// children: folder "a" holding "b" gives "a/" and then "a/b". File contents are not read here,
// since libzip reads its sources during zip_close.
void addPackedItem(zip_t* archive, const QString& path, const QString& entryName, const QString& shownName,
                   QList<PackedFile>& packed)
{
    // lstat describes a link itself and not its target, so a link to a folder is not descended
    // into and a loop of links cannot make the recursion endless.
    struct stat info {};
    const QByteArray encoded = QFile::encodeName(path);
    if (::lstat(encoded.constData(), &info) != 0)
        throw ProcessingError::unreadableFile(path);
    const QByteArray name = entryName.toUtf8();
    zip_int64_t index = -1;
    if (S_ISDIR(info.st_mode)) {
        index = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
    } else if (S_ISREG(info.st_mode)) {
        // Noted before the source is made, so that a change at any later moment shows up in
        // checkPackedFilesUnchanged.
        packed.append({path, shownName, qint64(info.st_size), info.st_mtim});
        // Start 0 and length 0 ask for the whole file.
        zip_source_t* source = zip_source_file(archive, encoded.constData(), 0, 0);
        if (!source)
            throw ProcessingError::unreadableFile(path);
        index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        // libzip takes the source over only when adding succeeds; after a failure it still belongs
        // to the caller.
        if (index < 0)
            zip_source_free(source);
    } else if (S_ISLNK(info.st_mode)) {
        // A link is stored as a link: its target as the entry's data, its kind in the mode.
        char buffer[PATH_MAX];
        // readlink adds no terminator and cuts a long target without an error, so a result that
        // fills the buffer may be incomplete and is refused.
        const ssize_t length = ::readlink(encoded.constData(), buffer, sizeof buffer);
        if (length < 0 || length >= ssize_t(sizeof buffer))
            throw ProcessingError::unreadableFile(path);
        // The extra byte keeps the request above zero, for which malloc may return null. It must
        // be malloc, as the source later releases the copy with free.
        void* copy = std::malloc(size_t(length) + 1);
        if (!copy)
            throw std::bad_alloc();
        std::memcpy(copy, buffer, size_t(length));
        // The last argument hands the copy to the source. A copy is needed because the local
        // buffer is gone by the time zip_close reads the data.
        zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(length), 1);
        if (!source) {
            // Without a source nobody else has taken the copy over.
            std::free(copy);
            throw ProcessingError::unreadableFile(path);
        }
        index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            zip_source_free(source);
    } else {
        // FIFOs, sockets and devices have no fixed contents to pack, so one of them ends the whole
        // run.
        throw ProcessingError::unreadableFile(path);
    }
    if (index < 0)
        throw FileSystemError(QString::fromUtf8(zip_strerror(archive)), entryName);
    // The bytes are stored uncompressed, so the archive is about as large as its inputs together.
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    zip_file_set_mtime(archive, zip_uint64_t(index), info.st_mtime, 0);
    // The Unix mode goes into the upper 16 bits, where planExtraction reads it back. A regular
    // file with mode 0644 is 0100644, or 0x81A4, and is stored as 0x81A40000. The mask drops
    // setuid, setgid and sticky bits.
    zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                     zip_uint32_t(info.st_mode & (S_IFMT | 0777)) << 16);
    if (!S_ISDIR(info.st_mode))
        return;
    // Hidden and system items are listed too, so dot files are packed and an item of an
    // unsupported kind raises an error instead of being left out silently. Sorting by name makes
    // the entry order repeatable.
    const QStringList children =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& child : children)
        addPackedItem(archive, QDir(path).filePath(child), entryName + u'/' + child, shownName + u'/' + child, packed);
}

// One entry of an archive being extracted, after its name passed the checks.
struct ExtractionEntry {
    enum class Kind { file, folder, link };
    zip_uint64_t index = 0;
    // The name split at "/". It has at least one part, and no part is empty, "." or "..".
    QStringList parts;
    Kind kind = Kind::file;
    // The permissions to create the entry with. 0644 stands when the archive gives no Unix mode;
    // folders have 0700 added.
    mode_t mode = 0644;
    // The uncompressed size the archive declares. extractFileEntry compares it with the bytes that
    // really come.
    zip_uint64_t size = 0;
    // The raw bytes of the target, filled in for links only.
    QByteArray linkTarget;
};

constexpr qint64 extractionLinkTargetLimit = 4096;

// Follows `target` from the folder `base` through the archive's own links; nullopt when it
// would leave the extraction folder at any step.
std::optional<QStringList> resolveInsideExtraction(QStringList base, const QByteArray& target,
                                                   const QHash<QString, QByteArray>& links, int depth)
{
    // The depth counts links followed inside links, so two links that point at each other end here
    // instead of recursing forever. An absolute target leaves the folder at once, and a NUL would
    // cut the target short when it is handed to symlinkat as a C string.
    if (depth > 40 || target.isEmpty() || target.startsWith('/') || target.contains('\0'))
        return std::nullopt;
    // From the base x/y, the target "../../z" ends at "z", while "../../../z" meets an empty base
    // at its third ".." and is refused.
    for (const QString& part : QString::fromUtf8(target).split(u'/')) {
        if (part.isEmpty() || part == u".")
            continue;
        if (part == u"..") {
            if (base.isEmpty())
                return std::nullopt;
            base.removeLast();
            continue;
        }
        base.append(part);
        // Links are looked up after each part and not just at the end, because a following ".."
        // acts on the place the link leads to. If "l" points to "d/e", then "l/.." is "d" and not
        // the folder that holds "l".
        const auto link = links.constFind(base.join(u'/'));
        if (link != links.constEnd()) {
            // The inner target is relative to the folder holding that link, which is the base
            // without its last part.
            const auto resolved = resolveInsideExtraction(base.mid(0, base.size() - 1), *link, links, depth + 1);
            if (!resolved)
                return std::nullopt;
            base = *resolved;
        }
    }
    return base;
}

// ZIP keeps a link's target as the entry's data, so it is read like a small file. The result is
// empty when the entry cannot be read or its length is not the declared one.
std::optional<QByteArray> readLinkTarget(zip_t* archive, zip_uint64_t index, zip_uint64_t size)
{
    if (size == 0 || qint64(size) > extractionLinkTargetLimit)
        return std::nullopt;
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file)
        return std::nullopt;
    // Room for one byte more than declared makes longer data noticeable: with a size of 5, a read
    // that returns 6 is refused below.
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
    // A short read moves all three values on and asks for the rest; end of file, where pread
    // returns 0, counts as failure. pread leaves the descriptor's own position alone, so these
    // checks do not disturb other users of it.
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

// ZIP stores the lowest byte first, so the loop runs from the last byte down: 50 4B 05 06 becomes
// 0x06054b50. The cast to quint8 stops bytes above 0x7F from being sign-extended. The width may be
// at most 8.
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
    // The end record is 22 bytes long and may be followed by a comment of up to 65535, so it has
    // to start within the last 65557 bytes.
    const qint64 tail = std::min<qint64>(fileSize, endRecord + 0xFFFF);
    if (tail < endRecord)
        return false;
    QByteArray end(tail, Qt::Uninitialized);
    if (!preadArchiveBytes(fd, fileSize - tail, end.data(), tail))
        return false;
    // The search runs backwards from the last place where a whole record fits, so the fields read
    // at 12 and 16 lie inside the buffer.
    const qsizetype at = end.lastIndexOf(QByteArrayLiteral("PK\x05\x06"), tail - endRecord);
    if (at < 0)
        return false;
    const char* record = end.constData() + at;
    quint64 directorySize = archiveLittleEndian(record + 12, 4);
    quint64 directoryOffset = archiveLittleEndian(record + 16, 4);
    // All ones in a 32-bit field mean that the real value is in the ZIP64 record.
    if (directoryOffset == 0xFFFFFFFFu || directorySize == 0xFFFFFFFFu) {
        // The 64-bit end record, found through its locator just before the classic one.
        const qint64 locatorAt = fileSize - tail + at - 20;
        char locator[20];
        if (locatorAt < 0 || !preadArchiveBytes(fd, locatorAt, locator, 20)
            || archiveLittleEndian(locator, 4) != 0x07064b50u)
            return false;
        char record64[56];
        const quint64 record64At = archiveLittleEndian(locator + 8, 8);
        // Compared while still unsigned, as a huge value would turn negative in the cast to
        // qint64.
        if (record64At > quint64(fileSize) || !preadArchiveBytes(fd, qint64(record64At), record64, 56)
            || archiveLittleEndian(record64, 4) != 0x06064b50u)
            return false;
        directorySize = archiveLittleEndian(record64 + 40, 8);
        directoryOffset = archiveLittleEndian(record64 + 48, 8);
    }
    // The size is compared with what remains after the offset, because the sum of two 64-bit
    // values taken from the file could wrap round. The last test keeps the buffer below at 1 GiB
    // or less.
    if (directoryOffset > quint64(fileSize) || directorySize > quint64(fileSize) - directoryOffset
        || directorySize > (quint64(1) << 30))
        return false;
    QByteArray directory(qsizetype(directorySize), Qt::Uninitialized);
    if (!preadArchiveBytes(fd, qint64(directoryOffset), directory.data(), qint64(directorySize)))
        return false;
    qsizetype position = 0;
    // Each header has 46 fixed bytes, then a name, an extra field and a comment, with their
    // lengths at 28, 30 and 32. A name of 5 and an extra field of 9 move the position on by 60.
    // The walk ends where no further header signature follows.
    while (position + 46 <= directory.size()
           && archiveLittleEndian(directory.constData() + position, 4) == 0x02014b50u) {
        const char* header = directory.constData() + position;
        const qsizetype nameLength = qsizetype(archiveLittleEndian(header + 28, 2));
        const qsizetype rest = nameLength + qsizetype(archiveLittleEndian(header + 30, 2))
                               + qsizetype(archiveLittleEndian(header + 32, 2));
        // Only the name has to lie inside the buffer for the test below; an extra field or comment
        // running past the end stops the loop at its next check.
        if (position + 46 + nameLength > directory.size())
            return false;
        if (QByteArrayView(header + 46, nameLength).contains('\0'))
            return true;
        position += 46 + rest;
    }
    return false;
}

// The archive as the reader sees it: positioned reads (pread) of a descriptor of its own, through
// a read-ahead window. The reader seeks before nearly every small read of an entry; here a seek
// only moves a number, and reads inside the window cost no system call.
class ArchiveReadSource {
public:
    // Works on a duplicate of the descriptor, so the caller keeps and closes its own. On success
    // the new object belongs to the libzip source, which deletes it through ZIP_SOURCE_FREE. A
    // null result comes either from dup, with errno set, or from libzip, with `error` set.
    static zip_source_t* create(int fd, qint64 size, zip_error_t* error)
    {
        const int own = ::dup(fd);
        if (own < 0)
            return nullptr;
        auto* state = new ArchiveReadSource(own, zip_uint64_t(size));
        zip_source_t* source = zip_source_function_create(&ArchiveReadSource::callback, state, error);
        // With no source there will be no ZIP_SOURCE_FREE, so the object and its descriptor are
        // released here.
        if (!source)
            delete state;
        return source;
    }

private:
    // Both the read-ahead size and the length from which a read bypasses the window.
    static constexpr zip_uint64_t kWindow = 512 * 1024;

    ArchiveReadSource(int fd, zip_uint64_t size) : m_fd(fd), m_size(size) { zip_error_init(&m_error); }
    // Private, so an object ends only through ZIP_SOURCE_FREE or a failed create().
    ~ArchiveReadSource()
    {
        ::close(m_fd);
        zip_error_fini(&m_error);
    }

    // Copies from the window while the position lies in it; otherwise it refills the window there
    // and goes round again. With an empty window, a read of 1000 bytes at 0 loads up to 512 KiB
    // and copies 1000 on the next pass, and the reads that follow are served from memory. Fewer
    // bytes than asked for come back only at the end of the archive.
    zip_int64_t read(char* into, zip_uint64_t length)
    {
        // The inner min keeps the subtraction from wrapping when the position is past the end;
        // `wanted` is then 0 and the caller sees end of data.
        const zip_uint64_t wanted = std::min(length, m_size - std::min(m_offset, m_size));
        zip_uint64_t done = 0;
        while (done < wanted) {
            const zip_uint64_t at = m_offset + done;
            if (at >= m_windowStart && at < m_windowStart + zip_uint64_t(m_window.size())) {
                const zip_uint64_t from = at - m_windowStart;
                const zip_uint64_t count = std::min<zip_uint64_t>(wanted - done, zip_uint64_t(m_window.size()) - from);
                std::memcpy(into + done, m_window.constData() + from, size_t(count));
                done += count;
                continue;
            }
            if (wanted - done >= kWindow) { // a large read goes straight into the caller's buffer
                const ssize_t got = ::pread(m_fd, into + done, size_t(wanted - done), off_t(at));
                if (got < 0 && errno == EINTR)
                    continue;
                // Zero bytes before the known size mean that the file has become shorter since it
                // was opened. errno says nothing in that case, so EIO is reported.
                if (got <= 0)
                    return fail(got < 0 ? errno : EIO);
                done += zip_uint64_t(got);
                continue;
            }
            m_window.resize(qsizetype(kWindow));
            const ssize_t got = ::pread(m_fd, m_window.data(), size_t(kWindow), off_t(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                // An empty window matches no position, so the contents of a failed fill are not
                // served later.
                m_window.clear();
                return fail(got < 0 ? errno : EIO);
            }
            // A short read is kept as a shorter window, and the loop fetches more if the request
            // needs it.
            m_window.resize(qsizetype(got));
            m_windowStart = at;
        }
        // The position moves only when the whole request has succeeded, so a failed read leaves it
        // where it was.
        m_offset += done;
        return zip_int64_t(done);
    }

    // Keeps the error for the ZIP_SOURCE_ERROR command that libzip sends afterwards, and returns
    // the -1 that tells it to ask.
    zip_int64_t fail(int error)
    {
        zip_error_set(&m_error, ZIP_ER_READ, error);
        return -1;
    }

    // The single entry point libzip calls. What `data` and `length` mean depends on the command,
    // and -1 reports failure.
    static zip_int64_t callback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* self = static_cast<ArchiveReadSource*>(userdata);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            // Opening only rewinds. The window stays valid, as it is tied to file offsets and not
            // to the reading position.
            self->m_offset = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return self->read(static_cast<char*>(data), length);
        case ZIP_SOURCE_CLOSE:
            // The descriptor stays open, because libzip may open the source again; it is closed
            // when the object is deleted.
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = self->m_size;
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->m_error, data, length);
        case ZIP_SOURCE_FREE:
            delete self;
            return 0;
        case ZIP_SOURCE_SEEK: {
            // The helper works out the new position from libzip's seek arguments. It rejects one
            // outside the archive and records the error in m_error.
            const zip_int64_t offset =
                zip_source_seek_compute_offset(self->m_offset, self->m_size, data, length, &self->m_error);
            if (offset < 0)
                return -1;
            self->m_offset = zip_uint64_t(offset);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return zip_int64_t(self->m_offset);
        case ZIP_SOURCE_SUPPORTS:
            // libzip asks for this list to learn what the source can do. Opening an archive needs
            // a seekable source, hence seek, tell and stat; there are no write commands, so it is
            // read-only. The -1 ends the list.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&self->m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    int m_fd;
    // The size when the archive was opened, which bounds reads and seeks.
    zip_uint64_t m_size;
    zip_uint64_t m_offset = 0;
    QByteArray m_window;
    // File offset of the window's first byte. The window covers m_windowStart up to, but not
    // including, m_windowStart plus its size.
    zip_uint64_t m_windowStart = 0;
    zip_error_t m_error;
};

// Why an archive is refused, with the user's own name for it.
struct ArchiveRefusalContext {
    QString zipPath;
    QString shownName;
    // Builds the error without throwing it, so a check reads as "throw refuse(reason)".
    ProcessingError operator()(ArchiveRefusal why) const { return ArchiveRefusals::error(why, zipPath, shownName); }
};

// Reads every name and refuses the archive before anything is written.
QList<ExtractionEntry> planExtraction(zip_t* archive, const ArchiveRefusalContext& refuse,
                                      const ArchiveService::Limits& limits, int outputDescriptor)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0)
        throw refuse(ArchiveRefusal::damaged);
    // Tested before the loop, so an archive with too many entries is turned away without looking
    // at any of them.
    if (count > limits.maxEntries)
        throw refuse(ArchiveRefusal::tooLarge);
    static const QRegularExpression drivePrefix(QStringLiteral("^[A-Za-z]:"));
    QList<ExtractionEntry> entries;
    QSet<QString> seen;
    // These tables are keyed by the parts joined with "/". They are filled in the first pass and
    // used in the second, since an entry may come before the link or file its path runs through.
    QHash<QString, ExtractionEntry::Kind> kinds;
    QHash<QString, QByteArray> links;
    qint64 totalBytes = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)
            || !(stat.valid & ZIP_STAT_SIZE))
            throw refuse(ArchiveRefusal::damaged);
        // Encryption and compression method are checked for each entry here, so one unreadable
        // member refuses the whole archive before extraction starts instead of stopping it
        // halfway.
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            throw refuse(ArchiveRefusal::encrypted);
        if ((stat.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(stat.comp_method, 0))
            throw refuse(ArchiveRefusal::unsupportedMethod);
        QString name = QString::fromUtf8(stat.name);
        // Replaced before the checks, so that a ".." between backslashes is split off and found
        // like any other.
        name.replace(u'\\', u'/');
        ExtractionEntry entry;
        entry.index = zip_uint64_t(i);
        entry.size = stat.size;
        if (name.endsWith(u'/')) {
            entry.kind = ExtractionEntry::Kind::folder;
            // Without its slash "a/" gets the same key as a file "a", and the two count as
            // duplicates.
            name.chop(1);
        }
        // Only relative names pass: "/" is empty after the chop, "/x" is absolute and "C:/x"
        // starts with a drive.
        if (name.isEmpty() || name.startsWith(u'/') || name.contains(drivePrefix) || name.contains(QChar(0)))
            throw refuse(ArchiveRefusal::unsafe);
        entry.parts = name.split(u'/');
        for (const QString& part : std::as_const(entry.parts)) {
            if (part.isEmpty() || part == u"." || part == u"..")
                throw refuse(ArchiveRefusal::unsafe);
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // The upper half holds a Unix mode only if the entry was made on Unix. For other systems,
        // or a mode of 0, the kind given by the name and the default permissions stay.
        if (zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &system, &attributes) == 0
            && system == ZIP_OPSYS_UNIX && (attributes >> 16) != 0) {
            // For example, 0x81ED0000 gives 0100755, a regular file with mode 0755. A regular
            // type, or none, leaves the kind that the name gave.
            const mode_t unixMode = mode_t(attributes >> 16);
            if (S_ISLNK(unixMode))
                entry.kind = ExtractionEntry::Kind::link;
            else if (S_ISDIR(unixMode))
                entry.kind = ExtractionEntry::Kind::folder;
            else if (!S_ISREG(unixMode) && (unixMode & S_IFMT) != 0)
                throw refuse(ArchiveRefusal::unsafe); // devices, FIFOs and sockets
            // setuid, setgid and sticky bits are dropped; the owner can always read and write.
            // The umask applies when the entry is created, as it does for any new file.
            entry.mode = (unixMode & 0777) | 0600;
        }
        if (entry.kind == ExtractionEntry::Kind::folder)
            entry.mode |= 0700;
        const QString key = entry.parts.join(u'/');
        // A second entry of one name would write over the first.
        if (seen.contains(key))
            throw refuse(ArchiveRefusal::duplicateName);
        seen.insert(key);
        if (entry.kind == ExtractionEntry::Kind::link) {
            if (entry.size == 0 || qint64(entry.size) > extractionLinkTargetLimit)
                throw refuse(ArchiveRefusal::unsafe);
            const auto target = readLinkTarget(archive, entry.index, entry.size);
            if (!target)
                throw refuse(ArchiveRefusal::damaged);
            entry.linkTarget = *target;
            links.insert(key, *target);
        }
        kinds.insert(key, entry.kind);
        // Each size is capped at one above the limit before it is added, so the sum cannot
        // overflow. With a limit of 100, an entry declaring 2^63 bytes counts as 101 and is
        // refused on the next line.
        totalBytes += qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(limits.maxTotalBytes) + 1));
        if (totalBytes > limits.maxTotalBytes)
            throw refuse(ArchiveRefusal::tooLarge);
        entries.append(std::move(entry));
    }
    // Nothing may lie below a file or a link of the archive, and every link must stay inside.
    for (const ExtractionEntry& entry : std::as_const(entries)) {
        // For a/b/c this looks at "a" and "a/b". A parent with no entry of its own is accepted and
        // gets created during extraction.
        for (qsizetype depth = 1; depth < entry.parts.size(); ++depth) {
            const auto kind = kinds.constFind(entry.parts.mid(0, depth).join(u'/'));
            if (kind != kinds.constEnd() && *kind != ExtractionEntry::Kind::folder)
                throw refuse(ArchiveRefusal::unsafe);
        }
        if (entry.kind == ExtractionEntry::Kind::link
            && !resolveInsideExtraction(entry.parts.mid(0, entry.parts.size() - 1), entry.linkTarget, links, 0))
            throw refuse(ArchiveRefusal::unsafe);
    }
    struct statvfs space {};
    if (::fstatvfs(outputDescriptor, &space) == 0) {
        // f_bavail counts the blocks open to ordinary users. The product is taken in long double
        // because it could overflow an integer. If fstatvfs fails, the estimate is skipped and a
        // full disk shows up as a write error.
        const long double freeBytes = (long double)space.f_bavail * (long double)space.f_frsize;
        if ((long double)totalBytes > freeBytes)
            throw FileSystemError::fromErrno(ENOSPC, refuse.zipPath);
        // A file system without a fixed number of inodes may report 0 in f_files, and the count is
        // not compared then.
        if (space.f_files != 0 && qint64(entries.size()) > qint64(space.f_favail))
            throw FileSystemError::fromErrno(ENOSPC, refuse.zipPath);
    }
    return entries;
}

// The open chain of folders from the extraction folder down to the folder the last entry went
// into. Archives list the entries of one folder together, so most entries reuse the chain and
// no folder is opened again from the top.
class ExtractionFolders {
public:
    // The root becomes the first handle of the chain and stays there, as the chain is not cut
    // below one element.
    explicit ExtractionFolders(DirectoryHandle root) { m_chain.push_back(std::move(root)); }

    // The folder of the first `depth` parts, opened or created (never through a link).
    const DirectoryHandle& folder(const QStringList& parts, qsizetype depth, mode_t newFolderMode = 0777)
    {
        // With a/b/c open and a/b/d wanted, `common` is 2: the handle of c is dropped and d is
        // opened from b. The returned reference points into m_chain, so it holds only until the
        // next call.
        qsizetype common = 0;
        while (common < depth && common < m_names.size() && m_names.at(common) == parts.at(common))
            ++common;
        m_names.resize(common);
        m_chain.resize(size_t(common) + 1);
        for (qsizetype i = common; i < depth; ++i) {
            // The given mode is for the last folder alone; parents created on the way get 0777
            // less the umask.
            DirectoryHandle next = m_chain.back().folderOrCreate(parts.at(i), i + 1 == depth ? newFolderMode : 0777);
            if (!next.isOpen())
                throw FileSystemError::fromErrno(next.error(), parts.mid(0, i + 1).join(u'/'));
            // Handle and name are added only after the open succeeded, so the two lists still
            // match when the line above throws.
            m_chain.push_back(std::move(next));
            m_names.append(parts.at(i));
        }
        return m_chain.back();
    }

private:
    // The first handle is the root, and the handle at i + 1 is the folder named m_names[i] inside
    // the handle at i.
    std::vector<DirectoryHandle> m_chain;
    QStringList m_names;
};

// Returns 0 or the errno of the failed write. write may take fewer bytes than it is given, so the
// loop goes on with the rest.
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

// Any code not named here becomes `damaged`, including "no error", so the result has a meaning
// only after a failure.
ArchiveRefusal refusalOfReaderError(zip_error_t* error)
{
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return ArchiveRefusal::encrypted;
    case ZIP_ER_COMPNOTSUPP:
        return ArchiveRefusal::unsupportedMethod;
    case ZIP_ER_NOZIP:
        return ArchiveRefusal::notZip;
    default:
        return ArchiveRefusal::damaged;
    }
}

// Writes one file entry straight under its name, created with the entry's mode (the umask
// applies), and removes it again unless the reader's checksum passed and the byte count matched
// the declared size. `buffer` is the run's one read buffer.
void extractFileEntry(zip_t* archive, const ExtractionEntry& entry, const DirectoryHandle& parent,
                      const ArchiveRefusalContext& refuse, const CancellationToken& cancel, QByteArray& buffer)
{
    const QByteArray name = QFile::encodeName(entry.parts.constLast());
    // Opened before the output file is created, so an entry that cannot be opened leaves no empty
    // file.
    zip_file_t* file = zip_fopen_index(archive, entry.index, 0);
    if (!file)
        throw refuse(refusalOfReaderError(zip_get_error(archive)));
    // O_EXCL and O_NOFOLLOW refuse a name that already exists, links included. Going through the
    // parent's descriptor avoids resolving the folder path again.
    FileDescriptor out(::openat(parent.descriptor(), name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, entry.mode));
    if (!out.isOpen()) {
        // Saved first, because zip_fclose may change errno.
        const int error = errno;
        zip_fclose(file);
        throw FileSystemError::fromErrno(error, entry.parts.join(u'/'));
    }
    zip_uint64_t total = 0;
    int writeError = 0;
    // The ways to stop early are noted here and in the neighbouring variables instead of thrown at
    // once, so closing and removing the file happen in one place.
    std::optional<ArchiveRefusal> damaged;
    bool cancelled = false;
    for (;;) {
        // Asked once per buffer, so even a very large entry stops soon after a cancel.
        if (cancel.isCancelled()) {
            cancelled = true;
            break;
        }
        const zip_int64_t read = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        // libzip reports a checksum mismatch here too, when it reaches the end of the data.
        if (read < 0) {
            damaged = refusalOfReaderError(zip_file_get_error(file));
            break;
        }
        if (read == 0)
            break;
        total += zip_uint64_t(read);
        if (total > entry.size) { // more than declared: stop before writing it
            damaged = ArchiveRefusal::damaged;
            break;
        }
        writeError = writeAllBytes(out.get(), buffer.constData(), qsizetype(read));
        if (writeError)
            break;
    }
    zip_fclose(file);
    // Catches data that ends early, such as 80 bytes where 100 were declared.
    if (!damaged && !cancelled && !writeError && total != entry.size)
        damaged = ArchiveRefusal::damaged;
    // Closed by hand because some file systems report a failed write only at close. Exchange and
    // release take the descriptor out of the wrapper first, so it is not closed a second time.
    if (!damaged && !cancelled && !writeError && ::close(std::exchange(out, FileDescriptor()).release()) != 0)
        writeError = errno;
    // After an early stop the file may still be open here; on Unix its name can be removed all the
    // same.
    if (damaged || cancelled || writeError) {
        ::unlinkat(parent.descriptor(), name.constData(), 0);
        if (cancelled)
            throw OperationCancelled();
        if (writeError)
            throw FileSystemError::fromErrno(writeError, entry.parts.join(u'/'));
        throw refuse(*damaged);
    }
}

// Writes the target just as the archive holds it, after planExtraction has followed it and found
// it inside. That check also refused targets with a NUL, so the C string passed here is the whole
// target.
void extractLinkEntry(const ExtractionEntry& entry, const DirectoryHandle& parent)
{
    // Made under its own name with O_EXCL semantics: symlinkat never replaces what is there.
    if (::symlinkat(entry.linkTarget.constData(), parent.descriptor(),
                    QFile::encodeName(entry.parts.constLast()).constData())
        != 0)
        throw FileSystemError::fromErrno(errno, entry.parts.join(u'/'));
}

// Walks the tree and adds to the one summary and set that all levels share. Names that start with
// a dot are skipped along with everything below them, and links are neither counted nor followed.
void collectSummary(const DirectoryHandle& folder, const QString& path, ArchiveResultSummary& summary,
                    QSet<QString>& types)
{
    const auto entries = folder.entries();
    // EIO takes the place of an errno of 0, which would read as success.
    if (!entries)
        throw FileSystemError::fromErrno(errno ? errno : EIO, path);
    for (const DirectoryHandle::Entry& entry : *entries) {
        if (entry.name.startsWith(u'.'))
            continue;
        const QString childPath = QDir(path).filePath(entry.name);
        if (entry.kind == DirectoryHandle::Kind::file) {
            ++summary.fileCount;
            summary.totalByteCount += std::max<qint64>(0, entry.size);
            // Only the part after the last dot counts, so "a.tar.gz" is listed as GZ.
            const QString suffix = QFileInfo(entry.name).suffix();
            if (!suffix.isEmpty())
                types.insert(suffix.toUpper());
            summary.filePaths.append(childPath);
        } else if (entry.kind == DirectoryHandle::Kind::folder) {
            // Opened through the parent's handle rather than by path; childPath serves for the
            // results and for errors.
            const DirectoryHandle child = folder.folder(entry.name);
            if (!child.isOpen())
                throw FileSystemError::fromErrno(child.error(), childPath);
            collectSummary(child, childPath, summary, types);
        }
    }
}

} // namespace

constexpr EnumText<ArchiveRefusal> refusalMessageKeys[] = {
    {ArchiveRefusal::notZip, u"archive.refused.not-zip.format"},
    {ArchiveRefusal::damaged, u"archive.refused.damaged.format"},
    {ArchiveRefusal::encrypted, u"archive.refused.encrypted.format"},
    {ArchiveRefusal::unsafe, u"archive.refused.unsafe.format"},
    {ArchiveRefusal::duplicateName, u"archive.refused.duplicate.format"},
    {ArchiveRefusal::tooLarge, u"archive.refused.too-large.format"},
    {ArchiveRefusal::unsupportedMethod, u"archive.refused.unsupported.format"},
};

QString ArchiveRefusals::messageKey(ArchiveRefusal refusal)
{
    return EnumTexts::text(refusalMessageKeys, refusal);
}

// The error carries the real path, while its text uses the name the user knows. It is returned,
// not thrown.
ProcessingError ArchiveRefusals::error(ArchiveRefusal refusal, const QString& zipPath, const QString& shownName)
{
    return ProcessingError::unreadableFile(zipPath).withReason(
        AppLocalization::format(messageKey(refusal), {shownName}));
}

// Counts what is on disk in the folder, not the entries of the archive it came from.
ArchiveResultSummary ArchiveResultSummary::extractedFolder(const QString& folderPath)
{
    const DirectoryHandle folder = DirectoryHandle::open(folderPath);
    if (!folder.isOpen())
        throw FileSystemError::fromErrno(folder.error(), folderPath);
    ArchiveResultSummary summary;
    QSet<QString> types;
    collectSummary(folder, folderPath, summary, types);
    summary.fileTypes = QStringList(types.begin(), types.end());
    // The set has no fixed order, so the types are sorted to give the same list each time.
    std::sort(summary.fileTypes.begin(), summary.fileTypes.end());
    // Sorted by file name alone, so "b/a.txt" comes before "a/b.txt". The stable sort keeps equal
    // names from different folders in the order of the walk.
    std::stable_sort(summary.filePaths.begin(), summary.filePaths.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).fileName() < QFileInfo(b).fileName();
    });
    return summary;
}

ArchiveService::ArchiveService(FileExportService exporter, Limits limits)
    : m_exporter(std::move(exporter)), m_limits(limits)
{
}

// Returns one name per input in the same order, which zip relies on when it pairs them by index.
// Names are compared in lower case, so they also stay apart where case is ignored: "a.txt",
// "A.txt", "a.txt" become "a.txt", "A (1).txt", "a (2).txt".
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

// Turns each listed character into "-", so "a/b: c" becomes "a-b- c". The result can be empty,
// which zip replaces with a default name.
QString ArchiveService::sanitizeFileName(const QString& name)
{
    QString cleaned = name;
    for (const QChar c : QStringLiteral("/\\?%*|\"<>:"))
        cleaned.replace(c, u'-');
    return cleaned.trimmed();
}

// Blocks until the archive is complete and returns its path. Adding items only queues them;
// reading, writing, progress and most of the waiting happen inside zip_close.
QString ArchiveService::zip(const QStringList& inputPaths, const QString& wishedName, const CancellationToken& cancel,
                            const Progress& progress, const QStringList& names) const
{
    if (inputPaths.isEmpty())
        throw ProcessingError::noInput();
    QStringList fileNames;
    // The given names count only when there is exactly one per input; otherwise the files' own
    // names are used.
    for (qsizetype i = 0; i < inputPaths.size(); ++i)
        fileNames.append(names.size() == inputPaths.size() ? names.at(i) : QFileInfo(inputPaths.at(i)).fileName());
    const QStringList entryNames = uniqueEntryNames(fileNames);

    QString cleaned = sanitizeFileName(wishedName);
    if (cleaned.isEmpty())
        cleaned = QStringLiteral("archive");
    const QString finalPath = m_exporter.filePath(cleaned + u'-' + archiveFreshUuid() + QStringLiteral(".zip"));
    // A name the next start removes when this program never got to finish it.
    const QString temporaryPath = m_exporter.filePath(OutputLeftovers::temporaryName(QStringLiteral("archive")));
    const QByteArray temporaryEncoded = QFile::encodeName(temporaryPath);

    int openError = 0;
    // ZIP_EXCL makes the open fail if the temporary name already exists.
    ArchiveHandleGuard guard{zip_open(temporaryEncoded.constData(), ZIP_CREATE | ZIP_EXCL, &openError)};
    if (!guard.archive) {
        // A failed zip_open returns just a code and no archive to ask, so the message is built
        // from the code.
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const QString message = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw FileSystemError(message, temporaryPath);
    }
    QList<PackedFile> packed;
    for (qsizetype i = 0; i < inputPaths.size(); ++i) {
        // Nothing has been written at this point, so throwing is enough: the guard discards the
        // queued entries.
        cancel.throwIfCancelled();
        addPackedItem(guard.archive, inputPaths.at(i), entryNames.at(i), fileNames.at(i), packed);
    }
    ArchivePackContext context{&cancel, &progress};
    zip_register_cancel_callback_with_state(
        guard.archive,
        [](zip_t*, void* state) { return static_cast<ArchivePackContext*>(state)->cancel->isCancelled() ? 1 : 0; },
        nullptr, &context);
    // The 0.01 asks libzip to report in steps of about one percent.
    if (progress)
        zip_register_progress_callback_with_state(
            guard.archive, 0.01,
            [](zip_t*, double done, void* state) { (*static_cast<ArchivePackContext*>(state)->progress)(done); },
            nullptr, &context);
    if (zip_close(guard.archive) != 0) {
        // Copied before anything else, as the text belongs to the archive handle. The causes are
        // then tried from the most specific: a cancel, a changed input, a missing input, and last
        // libzip's own message.
        const QString message = QString::fromUtf8(zip_strerror(guard.archive));
        QFile::remove(temporaryPath);
        if (cancel.isCancelled())
            throw OperationCancelled();
        // An input cut while it was packed is told as such, by name.
        checkPackedFilesUnchanged(packed);
        // A file that went away after the pick is the user's file being unreadable.
        for (const QString& path : inputPaths)
            if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
                throw ProcessingError::unreadableFile(path);
        throw FileSystemError(message, finalPath);
    }
    guard.archive = nullptr;
    // Catches a cancel that came after libzip had asked for the last time.
    if (cancel.isCancelled()) {
        QFile::remove(temporaryPath);
        throw OperationCancelled();
    }
    try {
        // Compared only after zip_close, because that is when the files were read, and before the
        // rename, so an archive with a changed input does not get its final name.
        checkPackedFilesUnchanged(packed);
    } catch (...) {
        QFile::remove(temporaryPath);
        throw;
    }
    // The archive gets its final name only when complete. A result other than 0 is an errno value,
    // for instance when that name exists.
    const int moved = FileOperations::renameNoReplace(temporaryPath, finalPath);
    if (moved != 0) {
        QFile::remove(temporaryPath);
        throw FileSystemError::fromErrno(moved, finalPath);
    }
    return finalPath;
}

// Returns the path of the new folder. An empty shownName means that messages use the archive's own
// file name.
QString ArchiveService::extract(const QString& zipPath, const CancellationToken& cancel, const Progress& progress,
                                const QString& shownName) const
{
    const ArchiveRefusalContext refuse{zipPath, shownName.isEmpty() ? QFileInfo(zipPath).fileName() : shownName};
    const DirectoryHandle output = DirectoryHandle::open(m_exporter.directoryPath());
    if (!output.isOpen())
        throw FileSystemError::fromErrno(output.error(), m_exporter.directoryPath());

    // The archive is opened (never waiting on a FIFO or device) and every entry checked before
    // the folder is made, so a refused archive leaves nothing behind.
    struct stat sourceInfo {};
    const FileDescriptor source = RegularFileInput::open(NativePath::fromText(zipPath), refuse.shownName, &sourceInfo);
    // An empty file would read as an archive without entries.
    if (sourceInfo.st_size == 0)
        throw refuse(ArchiveRefusal::notZip);
    // Has to look at the raw bytes, since the names libzip gives out no longer show the NUL.
    if (archiveNamesHoldNul(source.get(), qint64(sourceInfo.st_size)))
        throw refuse(ArchiveRefusal::unsafe);
    zip_error_t openError;
    zip_error_init(&openError);
    zip_source_t* zipSource = ArchiveReadSource::create(source.get(), qint64(sourceInfo.st_size), &openError);
    zip_error_fini(&openError);
    // errno is set when dup failed; ENOMEM is used when it is 0.
    if (!zipSource)
        throw FileSystemError::fromErrno(errno ? errno : ENOMEM, zipPath);
    zip_error_init(&openError);
    // ZIP_CHECKCONS makes libzip compare the entries' local headers with the central directory and
    // refuse an archive where they disagree.
    ArchiveHandleGuard guard{zip_open_from_source(zipSource, ZIP_RDONLY | ZIP_CHECKCONS, &openError)};
    // Worked out whether or not the open succeeded, but used only when there is no archive.
    ArchiveRefusal openRefusal = refusalOfReaderError(&openError);
    // The reader's consistency check stops at a second entry of one name, which would write
    // over the first.
    if (zip_error_code_zip(&openError) == ZIP_ER_EXISTS)
        openRefusal = ArchiveRefusal::duplicateName;
    // A file that begins as a ZIP does but has no readable directory (cut short) is damaged.
    char head[4] = {};
    if (openRefusal == ArchiveRefusal::notZip && preadArchiveBytes(source.get(), 0, head, 4)
        && QByteArrayView(head, 4) == QByteArrayView("PK\x03\x04", 4))
        openRefusal = ArchiveRefusal::damaged;
    zip_error_fini(&openError);
    if (!guard.archive) {
        // A successful open takes the source over; after a failed one it is still ours to free.
        zip_source_free(zipSource);
        throw refuse(openRefusal);
    }
    const QList<ExtractionEntry> entries = planExtraction(guard.archive, refuse, m_limits, output.descriptor());

    const QString folderName = QStringLiteral("extracted-") + archiveFreshUuid();
    // Only a folder made by this call is accepted, because the cleanup below removes it with
    // everything in it.
    bool created = false;
    DirectoryHandle folder = output.folderOrCreate(folderName, 0777, &created);
    if (!folder.isOpen() || !created)
        throw FileSystemError::fromErrno(folder.isOpen() ? EEXIST : folder.error(), m_exporter.filePath(folderName));
    const QString folderPath = m_exporter.filePath(folderName);

    // A run that fails or is cancelled leaves no folder and no partial file behind.
    try {
        // The handle moves into the chain, so `folder` must not be used after this.
        ExtractionFolders folders(std::move(folder));
        // Written in steps of 32 KiB: measured here, writes of 256 KiB and more into the page
        // cache cost the system two to three times as much for the same bytes.
        QByteArray buffer(32 << 10, Qt::Uninitialized);
        qsizetype done = 0;
        for (const ExtractionEntry& entry : entries) {
            cancel.throwIfCancelled();
            if (entry.kind == ExtractionEntry::Kind::folder) {
                folders.folder(entry.parts, entry.parts.size(), entry.mode);
            } else {
                // Creates parents that have no entry of their own. The reference is used up before
                // the next call to folder(), which may invalidate it.
                const DirectoryHandle& parent = folders.folder(entry.parts, entry.parts.size() - 1);
                if (entry.kind == ExtractionEntry::Kind::file)
                    extractFileEntry(guard.archive, entry, parent, refuse, cancel, buffer);
                else
                    extractLinkEntry(entry, parent);
            }
            ++done;
            // Progress counts entries and not bytes: the third of four reports 0.75, whatever
            // their sizes. An archive without entries reports none.
            if (progress)
                progress(double(done) / double(entries.size()));
        }
    } catch (...) {
        // The chain of open folders is already destroyed here, as it was local to the try block.
        // The removal goes through the handle of the output folder.
        output.removeAll(folderName);
        throw;
    }
    return folderPath;
}
