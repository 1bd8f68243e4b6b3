#include "Features/Conversion/FileSplitterService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileDescriptor.h"
#include "Core/Services/NativePath.h"
#include "Core/Services/NaturalOrder.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/RegularFileInput.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The run's own folder in the output folder. Unless kept, it goes with everything in it, so a
// failed or cancelled run leaves nothing half written behind.
class SplitterRunFolder {
public:
    SplitterRunFolder(const QString& outputFolder, const QString& word)
        : m_parent(DirectoryHandle::open(outputFolder)),
          m_name(word + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
    {
        if (!m_parent.isOpen())
            throw ProcessingError::unableToWrite();
        bool created = false;
        m_folder = m_parent.folderOrCreate(m_name, 0755, &created);
        if (!m_folder.isOpen() || !created)
            throw ProcessingError::unableToWrite();
        m_path = QFileInfo(m_parent.path() + u'/' + m_name).filePath();
    }
    ~SplitterRunFolder()
    {
        if (!m_kept && m_folder.isOpen())
            m_parent.removeAll(m_name);
    }
    SplitterRunFolder(const SplitterRunFolder&) = delete;
    SplitterRunFolder& operator=(const SplitterRunFolder&) = delete;

    // A new file inside, never through a link and never over an existing one.
    FileDescriptor create(const QString& name) const
    {
        FileDescriptor file(::openat(m_folder.descriptor(), QFile::encodeName(name).constData(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!file.isOpen())
            throw ProcessingError::unableToWrite();
        return file;
    }
    QString filePath(const QString& name) const { return m_path + u'/' + name; }
    void keep() { m_kept = true; }

private:
    DirectoryHandle m_parent;
    DirectoryHandle m_folder;
    QString m_name;
    QString m_path;
    bool m_kept = false;
};

// Opens a picked file for reading; anything but a readable regular file is refused with its
// name and the reason, and a FIFO or device is never waited on.
FileDescriptor openSplitterInput(const QString& path, qint64* size)
{
    struct stat info {};
    FileDescriptor file = RegularFileInput::open(NativePath::fromText(path), QFileInfo(path).fileName(), &info);
    if (size)
        *size = qint64(info.st_size);
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return file;
}

// Where the part number sits in a part's name: after the last ".part" ("a.bin.part07") or as an
// extension of three or more digits ("a.bin.007"). A lone file whose extension only looks like
// a number ("notes.2024") counts as a part only when the number is zero-padded.
struct SplitterPartNumber {
    qint64 number = 0;
    qsizetype at = 0;    // where the digits begin
    qsizetype width = 0; // how many digits
};

std::optional<SplitterPartNumber> splitterPartNumber(const QString& name, bool severalParts)
{
    const auto digitsFrom = [&name](qsizetype at) -> std::optional<SplitterPartNumber> {
        const QStringView digits = QStringView(name).mid(at);
        if (digits.isEmpty() || digits.size() > 18
            || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        return SplitterPartNumber{digits.toLongLong(), at, digits.size()};
    };
    const qsizetype marker = name.lastIndexOf(QStringLiteral(".part"));
    if (marker >= 0)
        if (const auto number = digitsFrom(marker + 5))
            return number;
    const qsizetype dot = name.lastIndexOf(u'.');
    const auto number = dot > 0 ? digitsFrom(dot + 1) : std::nullopt;
    if (!number || number->width < 3 || (!severalParts && name.at(number->at) != u'0'))
        return std::nullopt;
    return number;
}

qint64 readSplitterChunk(int fd, char* buffer, qint64 wanted)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size_t(wanted));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            throw ProcessingError::unableToWrite();
    }
}

void writeSplitterChunk(int fd, const char* data, qint64 length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, size_t(length));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw ProcessingError::unableToWrite();
        }
        data += written;
        length -= written;
    }
}

// Moves up to `wanted` bytes from the read position of `in` to the end of `out`: in the
// kernel where the file systems allow it (no copy through this process, a shared extent on
// file systems that can), else through `buffer` in steps that stay in the processor's cache.
// Returns the bytes moved, 0 at the end of the input.
qint64 copySplitterBytes(int in, int out, qint64 wanted, QByteArray& buffer, bool& kernelCopy)
{
    while (kernelCopy) {
        const ssize_t moved = ::copy_file_range(in, nullptr, out, nullptr, size_t(wanted), 0);
        if (moved >= 0)
            return moved;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
            throw ProcessingError::unableToWrite();
        kernelCopy = false;
    }
    const qint64 got = readSplitterChunk(in, buffer.data(), std::min<qint64>(wanted, buffer.size()));
    writeSplitterChunk(out, buffer.constData(), got);
    return got;
}

// A close that fails may have lost data that was written, so it fails the run.
void closeSplitterOutput(FileDescriptor& file)
{
    if (::close(file.release()) != 0 && errno != EINTR)
        throw ProcessingError::unableToWrite();
}

} // namespace

QString FileSplitterService::partFileName(const QString& sourceName, qint64 number)
{
    return sourceName + QStringLiteral(".part") + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

std::optional<QString> FileSplitterService::missingPartName(const QStringList& paths)
{
    QSet<qint64> numbers;
    std::optional<SplitterPartNumber> first;
    QString firstName;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        const auto number = splitterPartNumber(name, paths.size() > 1);
        // Files that carry no part number are joined as given.
        if (!number)
            return std::nullopt;
        if (!first || number->number < first->number) {
            first = number;
            firstName = name;
        }
        numbers.insert(number->number);
    }
    if (!first)
        return std::nullopt;
    const qint64 last = *std::max_element(numbers.cbegin(), numbers.cend());
    for (qint64 wanted = 1; wanted <= last; ++wanted)
        if (!numbers.contains(wanted))
            return firstName.left(first->at)
                   + QStringLiteral("%1").arg(wanted, int(first->width), 10, QLatin1Char('0'));
    return std::nullopt;
}

QString FileSplitterService::mergedFileName(const QString& firstPartName)
{
    const qsizetype marker = firstPartName.lastIndexOf(QStringLiteral(".part"));
    const QString stem = marker < 0 ? QString() : firstPartName.left(marker);
    if (stem.isEmpty() || stem == u'.' || stem == QStringLiteral(".."))
        return QStringLiteral("merged-") + firstPartName;
    return stem;
}

QStringList FileSplitterService::splitFile(const QString& path, qint64 partSizeBytes, const Progress& onProgress,
                                           const CancellationToken& cancel) const
{
    if (partSizeBytes <= 0)
        throw ProcessingError::unreadableFile(path);
    qint64 size = 0;
    FileDescriptor source = openSplitterInput(path, &size);
    const double parts = std::ceil(double(std::max<qint64>(size, 1)) / double(partSizeBytes));
    const qint64 expectedParts =
        std::max<qint64>(1, qint64(std::min(parts, double(std::numeric_limits<qint64>::max() / 2))));

    SplitterRunFolder folder(m_exporter.directoryPath(), QStringLiteral("split-"));
    const QString sourceName = QFileInfo(path).fileName();
    QByteArray buffer(qsizetype(std::min(bufferBytes, partSizeBytes)), Qt::Uninitialized);
    bool kernelCopy = true;
    QStringList written;
    FileDescriptor part;
    qint64 partNumber = 1;
    qint64 inPart = 0;
    qint64 total = 0;
    qint64 reported = 0;
    for (;;) {
        cancel.throwIfCancelled();
        // The next part is created only once its first byte is there, so an input that ends
        // on a part boundary leaves no empty part behind.
        if (!part.isOpen()) {
            char probe = 0;
            const qint64 got = readSplitterChunk(source.get(), &probe, 1);
            if (got == 0)
                break;
            const QString name = partFileName(sourceName, partNumber);
            part = folder.create(name);
            written.append(folder.filePath(name));
            writeSplitterChunk(part.get(), &probe, 1);
            inPart = 1;
            total += 1;
        }
        bool atEnd = false;
        if (inPart < partSizeBytes) {
            const qint64 got = copySplitterBytes(source.get(), part.get(), std::min(partSizeBytes - inPart, chunkBytes),
                                                 buffer, kernelCopy);
            atEnd = got == 0;
            inPart += got;
            total += got;
        }
        const bool partDone = inPart >= partSizeBytes || atEnd;
        // One report per MiB at most, and one as each part is complete.
        if (onProgress && size > 0 && (partDone || total - reported >= chunkBytes)) {
            reported = total;
            onProgress(std::min(double(total) / double(size), 1.0), partNumber, std::max(expectedParts, partNumber));
        }
        if (partDone) {
            closeSplitterOutput(part);
            inPart = 0;
            ++partNumber;
            if (atEnd)
                break;
        }
    }
    if (part.isOpen())
        closeSplitterOutput(part);
    if (written.isEmpty())
        throw ProcessingError::noInput();
    folder.keep();
    return written;
}

QString FileSplitterService::mergeParts(const QStringList& paths, const Progress& onProgress,
                                        const CancellationToken& cancel) const
{
    if (paths.isEmpty())
        throw ProcessingError::noInput();
    QStringList ordered = paths;
    NaturalOrder::sortPathsByFileName(ordered);
    if (const auto missing = missingPartName(ordered))
        throw ProcessingError::unreadableFile(QFileInfo(ordered.first()).dir().filePath(*missing))
            .withReason(AppLocalization::format(QStringLiteral("file-tools.merge.missing-part.format"), {*missing}));
    const QString name = mergedFileName(QFileInfo(ordered.first()).fileName());

    SplitterRunFolder folder(m_exporter.directoryPath(), QStringLiteral("merged-"));
    FileDescriptor merged = folder.create(name);
    QByteArray buffer(bufferBytes, Qt::Uninitialized);
    bool kernelCopy = true;
    const qint64 count = ordered.size();
    for (qint64 i = 0; i < count; ++i) {
        FileDescriptor part = openSplitterInput(ordered[i], nullptr);
        for (;;) {
            cancel.throwIfCancelled();
            if (copySplitterBytes(part.get(), merged.get(), chunkBytes, buffer, kernelCopy) == 0)
                break;
        }
        if (onProgress)
            onProgress(double(i + 1) / double(count), i + 1, count);
    }
    closeSplitterOutput(merged);
    folder.keep();
    return folder.filePath(name);
}
