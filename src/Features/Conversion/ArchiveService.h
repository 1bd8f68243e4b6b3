#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileExportService.h"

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
    QString zip(const QStringList& inputPaths, const QString& wishedName, const CancellationToken& cancel = {},
                const Progress& progress = {}) const;

    // Returns the new folder. Every entry name is checked before anything is written; a name
    // that would leave the folder, a link pointing out of it or used as a folder, a device or
    // FIFO, a duplicate, an encrypted entry, more entries or bytes than the limits or the disk
    // allow, all refuse the archive with ProcessingError::unreadableFile of the archive. An
    // entry appears under its name only after its checksum passed; setuid bits are dropped.
    // A failed run keeps the complete entries written so far; a cancelled one (throws
    // OperationCancelled) removes its folder.
    QString extract(const QString& zipPath, const CancellationToken& cancel = {},
                    const Progress& progress = {}) const;

    // The entry names `zip` gives to inputs with these file names.
    static QStringList uniqueEntryNames(const QStringList& fileNames);
    // Each of / \ ? % * | " < > : becomes "-", then white space is trimmed.
    static QString sanitizeFileName(const QString& name);

    const FileExportService& exporter() const { return m_exporter; }

private:
    FileExportService m_exporter;
    Limits m_limits;
};
