#include "Platform/PhotoLibrary/PhotoFileMetadata.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Platform/Media/MediaFile.h"
#include "Platform/PhotoLibrary/CameraMakerNote.h"
#include "Platform/PhotoLibrary/PhotoThumbnailRenderer.h"
#include "Core/Models/ProcessingResultKind.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringTokenizer>
#include <QTimeZone>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <cmath>

namespace {

// The side of the picture decoded to tell whether a file's pixels decode at all.
constexpr int kDecodeCheckSide = 16;

const QSet<QString>& imageSuffixes()
{
    static const QSet<QString> suffixes{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("gif"),
                                        QStringLiteral("webp"), QStringLiteral("tiff")};
    return suffixes;
}

const QSet<QString>& videoSuffixes()
{
    static const QSet<QString> suffixes{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v")};
    return suffixes;
}

bool startsWithAny(const QString& name, std::initializer_list<QString> prefixes)
{
    for (const QString& prefix : prefixes)
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

// Identifiers and names taken from a file: sound text of sensible length, else nothing.
constexpr qsizetype kMaxTextLength = 256;

QString cleanText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() > kMaxTextLength)
        return {};
    for (const QChar c : trimmed)
        if (c.category() == QChar::Other_Control)
            return {};
    return trimmed;
}

// ---------------------------------------------------------------- dates

// EXIF keeps the camera's wall-clock time, "YYYY:MM:DD HH:MM:SS"; the fraction and the UTC
// offset sit in tags of their own. Without an offset the time is read as local time.
QDateTime exifDate(const QString& dateTime, const QString& subSeconds, const QString& offset)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{4})[:-](\d{2})[:-](\d{2})[ T](\d{2}):(\d{2}):(\d{2}))"));
    const QRegularExpressionMatch match = pattern.match(dateTime);
    if (!match.hasMatch())
        return {};
    const auto number = [&match](int group) { return match.capturedView(group).toInt(); };
    int milliseconds = 0;
    static const QRegularExpression fraction(QStringLiteral(R"(^\s*(\d{1,3}))"));
    if (const QRegularExpressionMatch digits = fraction.match(subSeconds); digits.hasMatch())
        milliseconds = digits.captured(1).leftJustified(3, u'0').toInt();
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6), milliseconds);
    if (!date.isValid() || !time.isValid())
        return {};

    static const QRegularExpression zone(QStringLiteral(R"(^\s*([+-])(\d{2}):(\d{2})\s*$)"));
    const QRegularExpressionMatch zoneMatch = zone.match(offset);
    const int hours = zoneMatch.hasMatch() ? zoneMatch.captured(2).toInt() : 0;
    const int minutes = zoneMatch.hasMatch() ? zoneMatch.captured(3).toInt() : 0;
    QDateTime result;
    if (zoneMatch.hasMatch() && hours <= 14 && minutes < 60) {
        const int seconds = (hours * 3600 + minutes * 60) * (zoneMatch.captured(1) == u"-" ? -1 : 1);
        result = QDateTime(date, time, QTimeZone(seconds));
    } else {
        result = QDateTime(date, time);
    }
    return result.isValid() ? result : QDateTime();
}

// Capture times that cameras, phones and screenshot tools write into file names. Each pattern
// matches from the start of the base name (anything may follow the time: "_Chrome", " (1)")
// and names its fields; "ap" marks a 12-hour clock.
struct NameDatePattern {
    const char* pattern;
    bool utc; // the naming writes UTC rather than the wall clock
};

const NameDatePattern kNameDatePatterns[] = {
    // Android screenshots: "Screenshot_20250101-101010", older ones "Screenshot_2014-01-02-10-11-12";
    // KDE's: "Screenshot_20250101_101010".
    {R"(^Screenshot_(?<y>\d{4})(?<mo>\d{2})(?<d>\d{2})[-_](?<h>\d{2})(?<mi>\d{2})(?<s>\d{2})(?!\d))", false},
    {R"(^Screenshot_(?<y>\d{4})-(?<mo>\d{2})-(?<d>\d{2})-(?<h>\d{2})-(?<mi>\d{2})-(?<s>\d{2})(?!\d))", false},
    // Android cameras: "IMG_20240102_030405", "VID_20240102_030405", "PANO_…", "MVIMG_…".
    {R"(^(?:IMG|VID|PANO|MVIMG)_)"
     R"((?<y>\d{4})(?<mo>\d{2})(?<d>\d{2})_(?<h>\d{2})(?<mi>\d{2})(?<s>\d{2})(?!\d))",
     false},
    // Pixel phones: "PXL_20240102_030405123", in UTC, with milliseconds.
    {R"(^PXL_(?<y>\d{4})(?<mo>\d{2})(?<d>\d{2})_(?<h>\d{2})(?<mi>\d{2})(?<s>\d{2})(?<ms>\d{3})(?!\d))", true},
    // Samsung cameras: "20240102_030405".
    {R"(^(?<y>\d{4})(?<mo>\d{2})(?<d>\d{2})_(?<h>\d{2})(?<mi>\d{2})(?<s>\d{2})(?!\d))", false},
    // macOS and WhatsApp: "Screenshot 2024-01-02 at 10.11.12", "Screen Shot 2020-01-02 at 1.02.03 PM"
    // (newer macOS puts a narrow space before PM), "WhatsApp Image 2024-01-02 at 10.11.12".
    {R"(^(?:Screenshot|Screen Shot|Screen Recording|WhatsApp Image|WhatsApp Video) )"
     R"((?<y>\d{4})-(?<mo>\d{2})-(?<d>\d{2}) at (?<h>\d{1,2})\.(?<mi>\d{2})\.(?<s>\d{2})(?!\d))"
     R"((?:[\s\x{00A0}\x{202F}]?(?<ap>AM|PM)\b)?)",
     false},
    // macOS in Chinese: "截屏2026-11-02 10.11.12", "录屏2026-11-02 10.11.12", "屏幕快照 2019-01-02 下午3.04.05".
    {R"(^(?:\x{622A}\x{5C4F}|\x{5F55}\x{5C4F}|\x{5C4F}\x{5E55}\x{5FEB}\x{7167}|\x{5C4F}\x{5E55}\x{5F55}\x{5236})\s?(?<y>\d{4})-(?<mo>\d{2})-(?<d>\d{2})\s)"
     R"((?<ap>\x{4E0A}\x{5348}|\x{4E0B}\x{5348})?(?<h>\d{1,2})\.(?<mi>\d{2})\.(?<s>\d{2})(?!\d))",
     false},
    // GNOME: "Screenshot from 2024-01-02 10-11-12".
    {R"(^Screenshot from (?<y>\d{4})-(?<mo>\d{2})-(?<d>\d{2}) (?<h>\d{2})-(?<mi>\d{2})-(?<s>\d{2})(?!\d))", false},
    // Windows: "Screenshot 2024-01-02 101112", "屏幕截图 2024-01-02 101112".
    {R"(^(?:Screenshot|\x{5C4F}\x{5E55}\x{622A}\x{56FE}) (?<y>\d{4})-(?<mo>\d{2})-(?<d>\d{2}) (?<h>\d{2})(?<mi>\d{2})(?<s>\d{2})(?!\d))",
     false},
};

// No camera or phone named files before this year; earlier "dates" are other numbers.
constexpr int kFirstNameDateYear = 1990;

QDateTime nameDate(const QRegularExpressionMatch& match, bool utc)
{
    const auto number = [&match](QStringView group) {
        const QStringView digits = match.capturedView(group);
        return digits.isEmpty() ? 0 : digits.toInt(); // at most four digits: no overflow
    };
    int hour = number(u"h");
    if (const QStringView ap = match.capturedView(u"ap"); !ap.isEmpty()) {
        if (hour < 1 || hour > 12)
            return {};
        const bool afternoon = ap.compare(u"PM", Qt::CaseInsensitive) == 0 || ap == u"\u4E0B\u5348" /* 下午 */;
        hour = hour % 12 + (afternoon ? 12 : 0);
    }
    const QDate date(number(u"y"), number(u"mo"), number(u"d"));
    const QTime time(hour, number(u"mi"), number(u"s"), number(u"ms"));
    if (!date.isValid() || date.year() < kFirstNameDateYear || !time.isValid())
        return {};
    const QDateTime result = utc ? QDateTime(date, time, QTimeZone::utc()) : QDateTime(date, time);
    // A file is named when it is written, so a name from the future is no capture time; a
    // day's grace covers a phone whose clock or time zone was off.
    if (!result.isValid() || result > QDateTime::currentDateTimeUtc().addDays(1))
        return {};
    return result;
}

// ISO 8601 as containers write it: "2024-05-01T10:00:00.000000Z" (FFmpeg's creation_time) or
// "2023-07-14T10:20:30+0200" (QuickTime's creation date, whose offset has no colon).
QDateTime isoDate(const QString& text)
{
    QString normalized = text.trimmed();
    static const QRegularExpression compactOffset(QStringLiteral(R"((T[\d:.]+[+-]\d{2})(\d{2})$)"));
    normalized.replace(compactOffset, QStringLiteral("\\1:\\2"));
    QDateTime date = QDateTime::fromString(normalized, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(normalized, Qt::ISODate);
    return date.isValid() ? date : QDateTime();
}

// ---------------------------------------------------------------- images

// exiv2 shows an undefined value (the maker note) as its bytes in decimal, space separated.
QByteArray bytesFromDecimalText(const QString& text)
{
    // A maker note lives in one EXIF block; anything beyond a few hundred KiB is no maker note.
    constexpr qsizetype kMaxBytes = 256 * 1024;
    QByteArray bytes;
    for (const QStringView token : QStringTokenizer(text, u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint value = token.toUInt(&ok);
        if (!ok || value > 255 || bytes.size() >= kMaxBytes)
            return {};
        bytes.append(char(value));
    }
    return bytes;
}

// A user comment as exiv2 shows it, without its "charset=…" or "lang=…" prefix and padding.
QString commentText(const QString& shown)
{
    static const QRegularExpression prefix(QStringLiteral(R"(^(charset=("[^"]*"|\S+)|lang="[^"]*")\s*)"));
    QString text = shown;
    text.remove(prefix);
    text.remove(QChar(u'\0'));
    return text.trimmed();
}

void readImage(const QString& path, PhotoFileMetadata& facts)
{
    const std::optional<ImageResultSummary> summary = ImageResultSummary::read(path);
    if (!summary)
        return; // not an image we can read: no size and no date rather than a guess
    // A header that reads is not enough: a file cut short in its picture data would be listed
    // as a blank tile. Only a file whose pixels decode (at the smallest size) is a photo here.
    if (!PhotoThumbnailRenderer::render(path, false, QSize(kDecodeCheckSide, kDecodeCheckSide),
                                        PhotoImageContentMode::aspectFit))
        return;
    facts.pixelWidth = summary->pixelWidth;
    facts.pixelHeight = summary->pixelHeight;
    facts.decodable = true;

    const std::optional<ImageMetadata> metadata = ImageFileRenderer::metadataWithoutOrientation(path);
    if (!metadata)
        return;
    const auto value = [&metadata](const char* key) { return metadata->value(QString::fromLatin1(key)); };
    facts.creationDate = exifDate(value("Exif.Photo.DateTimeOriginal"), value("Exif.Photo.SubSecTimeOriginal"),
                                  value("Exif.Photo.OffsetTimeOriginal"));
    if (const std::optional<CameraMakerNote> note =
            CameraMakerNote::parse(bytesFromDecimalText(value("Exif.Photo.MakerNote")))) {
        facts.burstId = note->burstId;
        facts.contentIdentifier = note->contentIdentifier;
    }
    facts.isSelfPortrait = PhotoFileMetadata::namesFrontCamera(cleanText(value("Exif.Photo.LensModel")));
    // The phone marks its screenshots in the EXIF user comment (PNG screenshots carry it in XMP).
    for (const char* key : {"Exif.Photo.UserComment", "Xmp.exif.UserComment"})
        if (commentText(value(key)).compare(u"Screenshot", Qt::CaseInsensitive) == 0)
            facts.isScreenshot = true;
}

// ---------------------------------------------------------------- videos

QString metadataValue(const AVFormatContext* context, const AVStream* stream, const char* key)
{
    for (const AVDictionary* dictionary : {context->metadata, stream ? stream->metadata : nullptr})
        if (const AVDictionaryEntry* entry = dictionary ? av_dict_get(dictionary, key, nullptr, 0) : nullptr)
            if (const QString text = cleanText(QString::fromUtf8(entry->value)); !text.isEmpty())
                return text;
    return {};
}

std::optional<double> durationOf(const AVFormatContext* context, const AVStream* stream)
{
    double seconds = NAN;
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        seconds = double(context->duration) / AV_TIME_BASE;
    else if (stream && stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && stream->time_base.num > 0
             && stream->time_base.den > 0)
        seconds = double(stream->duration) * av_q2d(stream->time_base);
    // A damaged or hostile header can claim any length; no movie of a photo library runs for
    // months, and a sane bound keeps byte estimates and time texts made from it in range.
    constexpr double kLongestMovieSeconds = 1e7;
    if (!std::isfinite(seconds) || seconds < 0 || seconds > kLongestMovieSeconds)
        return std::nullopt;
    return seconds;
}

// Whether the track's display matrix turns the picture by a quarter turn.
bool isQuarterTurned(const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return false;
    const double degrees = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (!std::isfinite(degrees))
        return false;
    const long quarters = std::lround(degrees / 90.0);
    return std::abs(degrees - double(quarters) * 90.0) < 1.0 && quarters % 2 != 0;
}

void readVideo(const QString& path, PhotoFileMetadata& facts)
{
    const MediaFile::FormatContext context = MediaFile::openHeader(path);
    if (!context)
        return;

    int streamIndex = av_find_best_stream(context.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const auto hasSize = [&] {
        return streamIndex >= 0 && context->streams[streamIndex]->codecpar->width > 0
               && context->streams[streamIndex]->codecpar->height > 0;
    };
    // The movie header usually says everything; only when it does not are frames looked at.
    if (!hasSize() || !durationOf(context.get(), streamIndex >= 0 ? context->streams[streamIndex] : nullptr)) {
        if (avformat_find_stream_info(context.get(), nullptr) >= 0)
            streamIndex = av_find_best_stream(context.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    }
    const AVStream* stream = streamIndex >= 0 ? context->streams[streamIndex] : nullptr;

    facts.durationSeconds = durationOf(context.get(), stream);
    facts.decodable = stream && facts.durationSeconds;
    if (hasSize()) {
        facts.pixelWidth = stream->codecpar->width;
        facts.pixelHeight = stream->codecpar->height;
        if (isQuarterTurned(stream))
            std::swap(facts.pixelWidth, facts.pixelHeight);
    }
    facts.creationDate = isoDate(metadataValue(context.get(), stream, "com.apple.quicktime.creationdate"));
    if (!facts.creationDate.isValid())
        facts.creationDate = isoDate(metadataValue(context.get(), stream, "creation_time"));
    facts.contentIdentifier = metadataValue(context.get(), stream, "com.apple.quicktime.content.identifier");
    const QString lensModel = metadataValue(context.get(), stream, "com.apple.quicktime.camera.lens_model");
    const QString camera = metadataValue(context.get(), stream, "com.apple.quicktime.camera.identifier");
    facts.isSelfPortrait =
        PhotoFileMetadata::namesFrontCamera(lensModel) || camera.compare(u"Front", Qt::CaseInsensitive) == 0;
}

} // namespace

PhotoFileMetadata PhotoFileMetadata::read(const QString& path)
{
    const QFileInfo info(path);
    const QString baseName = info.completeBaseName();
    PhotoFileMetadata facts;
    facts.kind = isVideoFileName(path) ? PhotoMediaKind::video : PhotoMediaKind::photo;
    const bool image = facts.kind == PhotoMediaKind::photo;
    try {
        if (image)
            readImage(path, facts);
        else
            readVideo(path, facts);
    } catch (...) {
        // A damaged file keeps whatever was read before the failure; it must not stop the
        // caller's walk over the rest of the library.
    }
    if (facts.creationDate.isValid()) {
        facts.dateSource = PhotoDateSource::metadata;
    } else if (const QDateTime named = dateFromName(baseName); named.isValid()) {
        facts.creationDate = named;
        facts.dateSource = PhotoDateSource::fileName;
    } else if (!image || facts.pixelWidth > 0) {
        // A picture that could not be read at all gets no date rather than a guess; a movie
        // the container reader refuses still has its file time.
        facts.creationDate = info.lastModified();
        facts.dateSource = PhotoDateSource::fileTime;
    }
    if (facts.burstId.isEmpty())
        facts.burstId = burstIdFromName(baseName);
    facts.isScreenshot = image && (facts.isScreenshot || isScreenshotName(baseName));
    facts.isScreenRecording = !image && isScreenRecordingName(baseName);
    return facts;
}

bool PhotoFileMetadata::isImageFileName(const QString& fileName)
{
    return imageSuffixes().contains(QFileInfo(fileName).suffix().toLower());
}

bool PhotoFileMetadata::isVideoFileName(const QString& fileName)
{
    return videoSuffixes().contains(QFileInfo(fileName).suffix().toLower());
}

bool PhotoFileMetadata::isScreenshotName(const QString& baseName)
{
    return startsWithAny(baseName, {QStringLiteral("Screenshot"), QStringLiteral("Screen Shot"), L10N_VERBATIM("截屏"),
                                    L10N_VERBATIM("屏幕截图")});
}

bool PhotoFileMetadata::isScreenRecordingName(const QString& baseName)
{
    return startsWithAny(baseName, {QStringLiteral("Screen Recording"), QStringLiteral("Screencast"),
                                    L10N_VERBATIM("录屏"), L10N_VERBATIM("屏幕录制")});
}

QString PhotoFileMetadata::burstIdFromName(const QString& baseName)
{
    static const QRegularExpression burst(QStringLiteral("_BURST([0-9A-Za-z]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = burst.match(baseName);
    if (!match.hasMatch())
        return {};
    // Cameras put the burst's own number after the marker; without one the shared prefix
    // is what ties the shots together.
    const QString tag = match.captured(1);
    return tag.isEmpty() ? baseName.left(match.capturedStart()) : tag;
}

QDateTime PhotoFileMetadata::dateFromName(const QString& baseName)
{
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> compiled;
        for (const NameDatePattern& entry : kNameDatePatterns)
            compiled.append(
                QRegularExpression(QString::fromUtf8(entry.pattern), QRegularExpression::CaseInsensitiveOption));
        return compiled;
    }();
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        const QRegularExpressionMatch match = patterns[i].match(baseName);
        if (match.hasMatch())
            return nameDate(match, kNameDatePatterns[i].utc);
    }
    return {};
}

bool PhotoFileMetadata::namesFrontCamera(const QString& lensModel)
{
    static const QRegularExpression front(QStringLiteral(R"(\bfront\b.*\bcamera\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return front.match(lensModel).hasMatch();
}
