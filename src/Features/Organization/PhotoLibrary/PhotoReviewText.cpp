#include "Features/Organization/PhotoLibrary/PhotoReviewText.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/ByteCountFormatter.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace PhotoReviewText {

QString date(const std::optional<QDateTime>& date, bool withTime)
{
    if (!date || !date->isValid())
        return AppLocalization::string(QStringLiteral("日期未知"));
    const QLocale locale = AppLocalization::selectedLocale();
    // QLocale has no abbreviated style: the long date without its weekday, with short month names.
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("\\s*dddd[,，]?\\s*"));
    format.replace(weekday, QString());
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    const QDateTime local = date->toLocalTime();
    QString text = locale.toString(local.date(), format.trimmed());
    if (withTime) {
        // Some locales' short time carries seconds; a list of photos does not need them.
        QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
        static const QRegularExpression seconds(QStringLiteral("[:.]ss"));
        timeFormat.remove(seconds);
        text += u' ' + locale.toString(local.time(), timeFormat);
    }
    return text;
}

QString seconds(double duration)
{
    // A duration that could not be read is shown as 0.0 rather than as "nan".
    const double value = std::isfinite(duration) && duration > 0 ? duration : 0.0;
    return AppLocalization::selectedLocale().toString(value, 'f', 1);
}

QString videoDetail(double duration, qint64 byteCount)
{
    if (byteCount < 1)
        return AppLocalization::format(QStringLiteral("album-cleanup.video-size-unavailable.format"),
                                       {seconds(duration)});
    return AppLocalization::format(QStringLiteral("album-cleanup.video-summary.format"),
                                   {seconds(duration), ByteCountFormatter::fileString(byteCount)});
}

QString pixelSizeWithMegapixels(qint64 width, qint64 height)
{
    const double megapixels = double(width) * double(height) / 1'000'000.0;
    return AppLocalization::format(
        QStringLiteral("%lld × %lld · %@ MP"),
        {qlonglong(width), qlonglong(height), AppLocalization::selectedLocale().toString(megapixels, 'f', 1)});
}

} // namespace PhotoReviewText
