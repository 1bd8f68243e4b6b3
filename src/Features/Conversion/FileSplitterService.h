#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileExportService.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Cuts one file into numbered parts of a fixed size and joins parts back into one file, each
// run in a new folder of the output folder ("split-<UUID>", "merged-<UUID>"), written under a
// hidden name and renamed when all it holds is whole. Plain byte
// copies in steps of at most 1 MiB, so memory stays flat whatever the size. A run that fails
// or is cancelled removes its folder with everything it wrote; the picked files are only read.
class FileSplitterService {
public:
    // Fraction done (0…1), the current part counted from 1, the number of parts; called on
    // the working thread.
    using Progress = std::function<void(double, qint64, qint64)>;

    // Bytes moved per step (between cancellation checks); copies through this process use
    // a smaller buffer, which stays in the processor's cache.
    static constexpr qint64 chunkBytes = 1 << 20;
    static constexpr qint64 bufferBytes = 128 << 10;

    explicit FileSplitterService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

    // The parts in order. Throws ProcessingError: unreadableFile for a missing or unreadable
    // source, one that changed while it was read (or since it was picked at `pickedSize`
    // bytes), or a part size below 1; noInput for an empty source; unableToWrite, naming the
    // output folder, when writing fails; OperationCancelled when cancelled. The parts appear
    // in their folder all at once, when every one is whole.
    QStringList splitFile(const QString& path, qint64 partSizeBytes, const Progress& onProgress = {},
                          const CancellationToken& cancel = {}, std::optional<qint64> pickedSize = std::nullopt) const;
    // Joins the parts in natural order of their names (".part99" before ".part100"; equal
    // names keep their given order). Throws like splitFile; noInput for an empty list; a set
    // of numbered parts with a gap, or one that does not start at 1, is refused (unreadableFile
    // naming the missing part) before anything is written. A part whose size differs from the
    // one in `pickedSizes` (by path), or that changes while it is read, fails the join naming it.
    QString mergeParts(const QStringList& paths, const Progress& onProgress = {}, const CancellationToken& cancel = {},
                       const QHash<QString, qint64>& pickedSizes = {}) const;

    // "<source name>.part01" … ".part99", ".part100" …
    static QString partFileName(const QString& sourceName, qint64 number);
    // The name of the first part missing from numbered parts ("a.bin.part03", "a.bin.003"):
    // numbers run from 1 without a gap. nullopt when none is missing, or when a name carries
    // no part number (such files are joined as given).
    static std::optional<QString> missingPartName(const QStringList& paths);
    // The text before the last ".part" of the first part's name; "merged-" and the whole name
    // when there is none, or when that would leave no usable name ("", ".", "..").
    static QString mergedFileName(const QString& firstPartName);

private:
    FileExportService m_exporter;
};
