#include "Features/Conversion/FileSplitterService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileDescriptor.h"
#include "Core/Services/NativePath.h"
#include "Core/Services/NaturalOrder.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/OutputLeftovers.h"
#include "Core/Services/SteadyFileReader.h"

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

// A write that fails says why, naming the folder (a full disk among them).
ProcessingError splitterWriteError(const FileSystemError& error)
{
    return ProcessingError::unableToWriteTo(error.path(), error.errorNumber());
}

// Bytes from the reader to the end of `output`; a write that fails is told about `folder`.
qint64 copyOut(SteadyFileReader& reader, int output, qint64 length, const QString& folder)
{
    try {
        return reader.copyTo(output, length, folder);
    } catch (const FileSystemError& e) {
        if (e.path() != folder)
            throw;
        throw splitterWriteError(e);
    }
}

// The run's own folder in the output folder, written under a hidden name and given its final
// name only when every file in it is whole; unless committed, it goes with everything in it,
// so a failed, cancelled or killed run leaves nothing that looks finished.
class SplitterRunFolder {
public:
    SplitterRunFolder(const QString& outputFolder, const QString& word)
    try : m_folder(outputFolder, word + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {
    } catch (const FileSystemError& e) {
        throw splitterWriteError(e);
    }

    // A new file inside, never through a link and never over an existing one.
    FileDescriptor create(const QString& name) const
    {
        FileDescriptor file(::openat(m_folder.folder().descriptor(), QFile::encodeName(name).constData(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!file.isOpen())
            throw splitterWriteError(FileSystemError::fromErrno(errno, m_folder.finalPath()));
        return file;
    }
    QString filePath(const QString& name) const { return m_folder.finalFilePath(name); }
    QString path() const { return m_folder.finalPath(); }
    void keep()
    {
        try {
            m_folder.commit();
        } catch (const FileSystemError& e) {
            throw splitterWriteError(e);
        }
    }

private:
    OutputLeftovers::HiddenFolder m_folder;
};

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

// A close that fails may have lost data that was written, so it fails the run.
void closeSplitterOutput(FileDescriptor& file, const QString& folder)
{
    if (::close(file.release()) != 0 && errno != EINTR)
        throw splitterWriteError(FileSystemError::fromErrno(errno, folder));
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
                                           const CancellationToken& cancel, std::optional<qint64> pickedSize) const
{
    if (partSizeBytes <= 0)
        throw ProcessingError::unreadableFile(path);
    SteadyFileReader source(path, {}, pickedSize);
    const qint64 size = source.size();
    const double parts = std::ceil(double(std::max<qint64>(size, 1)) / double(partSizeBytes));
    const qint64 expectedParts =
        std::max<qint64>(1, qint64(std::min(parts, double(std::numeric_limits<qint64>::max() / 2))));

    SplitterRunFolder folder(m_exporter.directoryPath(), QStringLiteral("split-"));
    const QString sourceName = QFileInfo(path).fileName();
    QStringList written;
    qint64 total = 0;
    qint64 reported = 0;
    // The reader holds the file to the size it had when opened, so the parts follow from it and
    // none is ever empty.
    for (qint64 partNumber = 1; total < size; ++partNumber) {
        const QString name = partFileName(sourceName, partNumber);
        FileDescriptor part = folder.create(name);
        written.append(folder.filePath(name));
        const qint64 end = std::min(size, total + std::min(partSizeBytes, size - total));
        while (total < end) {
            cancel.throwIfCancelled();
            total += copyOut(source, part.get(), std::min(end - total, chunkBytes), folder.path());
            // One report per MiB at most, and one as each part is complete.
            if (onProgress && (total >= end || total - reported >= chunkBytes)) {
                reported = total;
                onProgress(std::min(double(total) / double(size), 1.0), partNumber,
                           std::max(expectedParts, partNumber));
            }
        }
        closeSplitterOutput(part, folder.path());
    }
    // Nothing followed the size it had, and it was not rewritten meanwhile.
    char probe = 0;
    source.read(&probe, 1);
    if (written.isEmpty())
        throw ProcessingError::noInput();
    folder.keep();
    return written;
}

QString FileSplitterService::mergeParts(const QStringList& paths, const Progress& onProgress,
                                        const CancellationToken& cancel,
                                        const QHash<QString, qint64>& pickedSizes) const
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
    const qint64 count = ordered.size();
    for (qint64 i = 0; i < count; ++i) {
        const auto picked = pickedSizes.constFind(ordered[i]);
        // Each part is held to the size it had when it was picked.
        SteadyFileReader part(ordered[i], {},
                              picked != pickedSizes.constEnd() ? std::optional<qint64>(*picked) : std::nullopt);
        for (;;) {
            cancel.throwIfCancelled();
            if (copyOut(part, merged.get(), chunkBytes, folder.path()) == 0)
                break;
        }
        if (onProgress)
            onProgress(double(i + 1) / double(count), i + 1, count);
    }
    closeSplitterOutput(merged, folder.path());
    folder.keep();
    return folder.filePath(name);
}
