#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ProcessingError.h"

#include <QString>
#include <QStringList>

#include <functional>

// What an extracted folder holds: regular files below it (hidden items skipped), their total
// size, their distinct upper-cased extensions and their paths sorted by file name.
struct ArchiveResultSummary {
    qint64 fileCount = 0;
    qint64 totalByteCount = 0;
    QStringList fileTypes;
    QStringList filePaths;

    // Throws FileSystemError when a folder cannot be listed.
    static ArchiveResultSummary extractedFolder(const QString& folderPath);
    friend bool operator==(const ArchiveResultSummary&, const ArchiveResultSummary&) = default;
};

// Bounds an archive must keep before anything of it is written.
struct ArchiveLimits {
    qint64 maxEntries = 1'000'000;
    qint64 maxTotalBytes = qint64(64) << 30;
};

// Why an archive is not extracted.
enum class ArchiveRefusal {
    notZip,            // no ZIP archive at all
    damaged,           // a broken directory, a checksum or size that does not match
    encrypted,         // entries that need a password
    unsafe,            // names or links leaving the folder, devices, FIFOs
    duplicateName,     // two entries of one name: the second would write over the first
    tooLarge,          // more entries or bytes than the limits
    unsupportedMethod, // a compression method the reader does not have
};

namespace ArchiveRefusals {
QString messageKey(ArchiveRefusal refusal);
// ProcessingError::unreadableFile of the archive, its reason naming the file as `shownName`.
ProcessingError error(ArchiveRefusal refusal, const QString& zipPath, const QString& shownName);
} // namespace ArchiveRefusals

// Packs files and folders into a new ZIP of stored entries, or extracts a ZIP into a new
// "extracted-<UUID>" folder, both inside the exporter's folder. Inputs are never changed.
class ArchiveService {
public:
    using Limits = ArchiveLimits;
    // Fraction done, 0…1; called on the working thread.
    using Progress = std::function<void(double)>;

    explicit ArchiveService(FileExportService exporter, Limits limits = {});

    // Returns the new archive "<clean name>-<UUID>.zip". Entries are named after the inputs,
    // numbered " (N)" when a name repeats regardless of letter case; folders bring their
    // contents; links are stored as links. Throws ProcessingError::noInput for no inputs,
    // ProcessingError::unreadableFile for an input that is gone or not a file, folder or link,
    // FileSystemError when writing fails, OperationCancelled when cancelled. Nothing is left
    // behind on any failure.
    // `names` are the inputs' own names (the picked files', when the paths are working copies);
    // the paths' file names when empty.
    QString zip(const QStringList& inputPaths, const QString& wishedName, const CancellationToken& cancel = {},
                const Progress& progress = {}, const QStringList& names = {}) const;

    // Returns the new folder. Every entry is checked before the folder is made: a name that
    // would leave the folder, a link pointing out of it or used as a folder, a device or FIFO,
    // a duplicate, an encrypted entry, more entries or bytes than the limits, a damaged
    // directory or no ZIP at all refuse the archive with ProcessingError::unreadableFile whose
    // reason says which (ArchiveRefusal), naming the archive as `shownName` (its file name when
    // empty); a disk too small for it is a FileSystemError. Entries are created with their own
    // permission bits under the umask (setuid, setgid and sticky dropped). A run that fails
    // later (a checksum that does not match) or is cancelled (throws OperationCancelled)
    // removes its folder.
    QString extract(const QString& zipPath, const CancellationToken& cancel = {}, const Progress& progress = {},
                    const QString& shownName = {}) const;

    // The entry names `zip` gives to inputs with these file names.
    static QStringList uniqueEntryNames(const QStringList& fileNames);
    // Each of / \ ? % * | " < > : becomes "-", then white space is trimmed.
    static QString sanitizeFileName(const QString& name);

    const FileExportService& exporter() const { return m_exporter; }

private:
    FileExportService m_exporter;
    Limits m_limits;
};
