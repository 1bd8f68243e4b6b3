/*
 * Turns a history record into the words, symbol and tint that stand for it. Title, symbol and tint
 * first ask the tool catalogue for the record's tool id; when it is unknown, title and symbol go
 * by the file extension and the tint is one fixed blue. metadataLine() joins the results of
 * sizeText() and dateText() in a localized pattern.
 */
#include "Features/Home/RecentFileDescription.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Core/Models/ToolDefinition.h"
#include "Shared/AppTheme.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace {

// Takes what follows the last dot: "Scan.PDF" gives "pdf" and "a.tar.gz" gives "gz". A name
// without a dot gives an empty text, which matches none of the lists below.
QString lowerSuffixOf(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

// The comparison is exact, so candidates have to be written in lower case, like the extension from
// lowerSuffixOf().
bool isOneOf(const QString& extension, std::initializer_list<const char16_t*> list)
{
    for (const char16_t* candidate : list)
        if (extension == QStringView(candidate))
            return true;
    return false;
}

// A category left out of this table gets the archive box from categorySymbol().
constexpr EnumText<ProcessedFileCategory> recentCategorySymbols[] = {
    {ProcessedFileCategory::All, u"square.grid.2x2"}, {ProcessedFileCategory::Documents, u"doc.richtext"},
    {ProcessedFileCategory::Images, u"photo"},        {ProcessedFileCategory::Videos, u"video"},
    {ProcessedFileCategory::Others, u"archivebox"},
};

} // namespace

// The file name is the last resort, so the title is not left blank for an unlisted type:
// "memo.wav" from an unknown tool is titled "memo.wav".
QString RecentFileDescription::operationTitle(const ProcessedItem& item)
{
    if (const auto tool = ToolDefinition::lookup(item.toolID()))
        return AppLocalization::string(tool->titleKey);
    const QString extension = lowerSuffixOf(item.filePath());
    if (extension == u"pdf")
        return AppLocalization::string(QStringLiteral("recent.type.pdf"));
    if (isOneOf(extension, {u"jpg", u"jpeg", u"png", u"heic", u"gif"}))
        return AppLocalization::string(QStringLiteral("recent.type.image"));
    if (isOneOf(extension, {u"mp4", u"mov", u"m4v"}))
        return AppLocalization::string(QStringLiteral("recent.type.video"));
    if (extension == u"zip")
        return AppLocalization::string(QStringLiteral("recent.type.zip"));
    return item.fileName();
}

QString RecentFileDescription::iconSystemName(const ProcessedItem& item)
{
    if (const auto tool = ToolDefinition::lookup(item.toolID()))
        return tool->systemImage;
    return fileIcon(item.filePath());
}

QString RecentFileDescription::fileIcon(const QString& path)
{
    const QString extension = lowerSuffixOf(path);
    if (isOneOf(extension, {u"jpg", u"jpeg", u"png", u"heic", u"gif"}))
        return QStringLiteral("photo");
    if (extension == u"pdf")
        return QStringLiteral("doc.richtext");
    if (isOneOf(extension, {u"mp4", u"mov", u"m4v"}))
        return QStringLiteral("video");
    if (isOneOf(extension, {u"m4a", u"mp3", u"wav"}))
        return QStringLiteral("waveform");
    if (extension == u"zip")
        return QStringLiteral("archivebox");
    return QStringLiteral("doc");
}

QColor RecentFileDescription::iconTint(const ProcessedItem& item)
{
    if (const auto tool = ToolDefinition::lookup(item.toolID()))
        return AppTheme::accent(tool->category);
    return AppTheme::srgb(0.18, 0.48, 0.96);
}

QString RecentFileDescription::categorySymbol(ProcessedFileCategory category)
{
    const QString name = EnumTexts::text(recentCategorySymbols, category);
    return name.isEmpty() ? QStringLiteral("archivebox") : name;
}

// A negative size counts as zero. 1,500,000 bytes come out as 1.5 MB in an English locale.
QString RecentFileDescription::sizeText(qint64 bytes)
{
    // Decimal units with one decimal, as the file manager writes them.
    return QLocale::system().formattedDataSize(std::max<qint64>(bytes, 0), 1, QLocale::DataSizeSIFormat);
}

QString RecentFileDescription::dateText(const QDateTime& dateTime)
{
    const QLocale locale = QLocale::system();
    // QLocale has no abbreviated style: take the long date without the weekday and with
    // the month's short name ("MMMM d, yyyy" → "MMM d, yyyy").
    QString dateFormat = locale.dateFormat(QLocale::LongFormat);
    // Takes the comma, plain or full-width, and the spaces along with the weekday: "dddd, MMMM d,
    // yyyy" becomes "MMMM d, yyyy", with no stray comma in front. Being static, the pattern is
    // compiled once.
    static const QRegularExpression weekday(QStringLiteral("\\s*dddd[,，]?\\s*"));
    dateFormat.replace(weekday, QString());
    dateFormat.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // Date and time both come from this one local value, so a record made near midnight shows the
    // day and hour of the user's own time zone.
    const QDateTime local = dateTime.toLocalTime();
    return locale.toString(local.date(), dateFormat.trimmed()) + u' '
           + locale.toString(local.time(), QLocale::ShortFormat);
}

QString RecentFileDescription::metadataLine(qint64 bytes, const QDateTime& createdAt)
{
    return AppLocalization::format(QStringLiteral("recent.file-metadata.format"),
                                   {sizeText(bytes), dateText(createdAt)});
}
