/*
 * Sorts files into kinds, size tiers and age bands, and supplies the stable raw strings, display
 * titles and symbols for each. Kinds are driven by one table that serves both classification and
 * naming, while tiers and ages use switches for their limits and small arrays for their raw
 * strings. The passes functions are pure predicates that take a size or a date, so a caller can
 * combine them freely. The item methods at the end derive display text from the stored path.
 */
#include "Features/Organization/DiskTools/LargeFileRecords.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/RemovalGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// Typed qint64 so that products such as 1024 * kLargeFileMiB are computed in 64 bits; 2 GiB and
// above would overflow a 32-bit int.
constexpr qint64 kLargeFileMiB = 1024 * 1024;

struct LargeFileKindRow {
    FileKind kind;
    const char* raw;
    const char* titleKey;
    const char* symbol;
    QStringList extensions;
};

// Built once on first use, so references to its rows stay valid for later callers.
const QList<LargeFileKindRow>& largeFileKindRows()
{
    static const QList<LargeFileKindRow> rows = {
        {FileKind::all, "all", "common.all", "line.3.horizontal.decrease.circle", {}},
        {FileKind::video,
         "video",
         "large-file.kind.video",
         "film",
         {"mp4", "mov", "m4v", "avi", "mkv", "wmv", "flv", "webm", "hevc", "m2v"}},
        {FileKind::installer, "installer", "large-file.kind.installer", "shippingbox", {"dmg", "pkg", "iso", "app"}},
        {FileKind::archive,
         "archive",
         "large-file.kind.archive",
         "archivebox",
         {"zip", "gz", "bz2", "tar", "rar", "7z", "xz", "tgz", "lzma"}},
        {FileKind::document,
         "document",
         "large-file.kind.document",
         "doc.richtext",
         {"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "pages", "numbers", "key", "txt", "rtf", "epub", "csv",
          "md"}},
        {FileKind::audio,
         "audio",
         "large-file.kind.audio",
         "waveform",
         {"mp3", "aac", "m4a", "flac", "wav", "ogg", "opus", "aiff", "wma"}},
        {FileKind::other, "other", "large-file.kind.other", "doc", {}},
    };
    return rows;
}

// Looks the row up by position, so the table order must match the numeric values of FileKind. A
// new kind needs its row at the same index, or names and symbols shift to the wrong kind.
const LargeFileKindRow& largeFileKindRow(FileKind kind)
{
    return largeFileKindRows().at(int(kind));
}

} // namespace

QString LargeFileKinds::rawValue(FileKind kind)
{
    return QString::fromLatin1(largeFileKindRow(kind).raw);
}
QString LargeFileKinds::titleKey(FileKind kind)
{
    return QString::fromLatin1(largeFileKindRow(kind).titleKey);
}
QString LargeFileKinds::title(FileKind kind)
{
    return AppLocalization::string(titleKey(kind));
}
QString LargeFileKinds::systemImage(FileKind kind)
{
    return QString::fromLatin1(largeFileKindRow(kind).symbol);
}

const QList<FileKind>& LargeFileKinds::allCases()
{
    static const QList<FileKind> cases = {FileKind::all,      FileKind::video, FileKind::installer, FileKind::archive,
                                          FileKind::document, FileKind::audio, FileKind::other};
    return cases;
}

// Only the text after the last dot counts, ignoring case: "backup.tar.GZ" gives "gz" and so
// archive. A trailing dot leaves an empty extension, which no row lists, so the result is other.
// FileKind::all is never returned because its list is empty.
FileKind LargeFileKinds::classify(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return FileKind::other;
    const QString extension = fileName.mid(dot + 1).toLower();
    for (const LargeFileKindRow& row : largeFileKindRows())
        if (row.extensions.contains(extension))
            return row.kind;
    return FileKind::other;
}

QString LargeFileTiers::rawValue(FileSizeTier tier)
{
    // Indexed by the enum value, so the order here must follow FileSizeTier.
    static const char* raws[] = {"all", "huge", "large", "medium", "small"};
    return QString::fromLatin1(raws[int(tier)]);
}

const QList<FileSizeTier>& LargeFileTiers::allCases()
{
    static const QList<FileSizeTier> cases = {FileSizeTier::all, FileSizeTier::huge, FileSizeTier::large,
                                              FileSizeTier::medium, FileSizeTier::small};
    return cases;
}

QString LargeFileTiers::label(FileSizeTier tier)
{
    switch (tier) {
    case FileSizeTier::all:
        return AppLocalization::string(QStringLiteral("large-file.tier.all"));
    case FileSizeTier::huge:
        return QStringLiteral("> 1 GB");
    case FileSizeTier::large:
        return QStringLiteral("500 MB \u2013 1 GB");
    case FileSizeTier::medium:
        return QStringLiteral("100 MB \u2013 500 MB");
    case FileSizeTier::small:
        return QStringLiteral("50 MB \u2013 100 MB");
    }
    return {};
}

// Bounds are binary units, with the lower end included and the upper end excluded, so no size fits
// two bands: exactly 500 MiB is large, not medium. Files under 50 MiB pass only the all tier.
bool LargeFileTiers::passes(FileSizeTier tier, qint64 size)
{
    switch (tier) {
    case FileSizeTier::all:
        return true;
    case FileSizeTier::huge:
        return size >= 1024 * kLargeFileMiB;
    case FileSizeTier::large:
        return size >= 500 * kLargeFileMiB && size < 1024 * kLargeFileMiB;
    case FileSizeTier::medium:
        return size >= 100 * kLargeFileMiB && size < 500 * kLargeFileMiB;
    case FileSizeTier::small:
        return size >= 50 * kLargeFileMiB && size < 100 * kLargeFileMiB;
    }
    return false;
}

QString LargeFileAges::rawValue(FileAgeFilter filter)
{
    static const char* raws[] = {"all", "overYear", "over6Months", "overMonth"};
    return QString::fromLatin1(raws[int(filter)]);
}

const QList<FileAgeFilter>& LargeFileAges::allCases()
{
    static const QList<FileAgeFilter> cases = {FileAgeFilter::all, FileAgeFilter::overYear, FileAgeFilter::over6Months,
                                               FileAgeFilter::overMonth};
    return cases;
}

QString LargeFileAges::title(FileAgeFilter filter)
{
    // The raw value is part of the localization key, so renaming one also requires renaming its
    // translation entry.
    return AppLocalization::string(QStringLiteral("large-file.age.") + rawValue(filter));
}

// Bands are cumulative, unlike the size tiers: a file 200 days old (17280000 s) passes over6Months
// and overMonth but not overYear.
bool LargeFileAges::passes(FileAgeFilter filter, const std::optional<QDateTime>& modified, const QDateTime& now)
{
    qint64 threshold = 0;
    switch (filter) {
    case FileAgeFilter::all:
        return true;
    case FileAgeFilter::overYear:
        // Thresholds are in seconds: 365, 180 and 30 days.
        threshold = 31536000;
        break;
    case FileAgeFilter::over6Months:
        threshold = 15552000;
        break;
    case FileAgeFilter::overMonth:
        threshold = 2592000;
        break;
    }
    // A file with an unknown date is kept under every filter rather than hidden.
    if (!modified || !modified->isValid())
        return true;
    // A modification time later than now gives a negative age and fails here.
    return double(modified->msecsTo(now)) / 1000.0 >= double(threshold);
}

QString FileSpaceItem::fileName() const
{
    return QFileInfo(url).fileName();
}

// Gives the containing folder, not the file: with root "/data", "/data/a/b/x.mov" yields "a/b".
QString FileSpaceItem::relativePath(const QString& root) const
{
    const QString folder = QFileInfo(url).path();
    const QString base = QDir::cleanPath(root);
    // Outside the root, just the folder's own name is shown, which avoids a path full of ".."
    // steps.
    if (!RemovalGuard::isSameOrInside(folder, base))
        return QFileInfo(folder).fileName();
    // Handled separately because relativeFilePath would return "." for the root itself.
    if (QDir::cleanPath(folder) == base)
        return QStringLiteral("/");
    return QDir(base).relativeFilePath(folder);
}
