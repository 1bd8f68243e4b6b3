#pragma once

#include "Core/Services/GuardedFileRemoval.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

enum class FileKind { all, video, installer, archive, document, audio, other };
enum class FileSizeTier { all, huge, large, medium, small };
enum class FileAgeFilter { all, overYear, over6Months, overMonth };

namespace LargeFileKinds {
QString rawValue(FileKind kind);
const QList<FileKind>& allCases();
QString titleKey(FileKind kind);
QString title(FileKind kind);
QString systemImage(FileKind kind);
// By the lower-cased last extension; never `all`.
FileKind classify(const QString& fileName);
} // namespace LargeFileKinds

namespace LargeFileTiers {
QString rawValue(FileSizeTier tier);
const QList<FileSizeTier>& allCases();
QString label(FileSizeTier tier);
bool passes(FileSizeTier tier, qint64 size);
} // namespace LargeFileTiers

namespace LargeFileAges {
QString rawValue(FileAgeFilter filter);
const QList<FileAgeFilter>& allCases();
QString title(FileAgeFilter filter);
// `now` minus the date, in seconds, at least the filter's threshold; a file without a date
// passes every filter.
bool passes(FileAgeFilter filter, const std::optional<QDateTime>& modified, const QDateTime& now);
} // namespace LargeFileAges

// One file of 10 MiB or more. Its path is its identity in the list and the selection.
struct FileSpaceItem {
    QString url; // the path as shown; unique also for names that are not valid UTF-8
    qint64 size = 0;
    FileKind kind = FileKind::other;
    std::optional<QDateTime> modificationDate;
    ScannedFileIdentity identity;

    // Where the file lies below `root`: "/" directly in it, "a/b" in its folder a/b, else the
    // name of the file's folder. Compared component by component.
    QString relativePath(const QString& root) const;
    QString fileName() const;

    friend bool operator==(const FileSpaceItem& a, const FileSpaceItem& b)
    {
        return a.url == b.url && a.size == b.size && a.kind == b.kind && a.modificationDate == b.modificationDate;
    }
};
