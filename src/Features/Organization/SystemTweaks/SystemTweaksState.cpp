/*
 * Supplies the keep-awake durations on offer, the localization key that names a duration, and the
 * clock text for the seconds that remain.
 */
#include "Features/Organization/SystemTweaks/SystemTweaksState.h"

#include "Core/Models/RawValue.h"

#include <algorithm>

constexpr EnumText<CaffeineDuration> caffeineTitleKeys[] = {
    {CaffeineDuration::fifteenMinutes, u"system-tweaks.caffeine-15m"},
    {CaffeineDuration::thirtyMinutes, u"system-tweaks.caffeine-30m"},
    {CaffeineDuration::oneHour, u"system-tweaks.caffeine-1h"},
    {CaffeineDuration::twoHours, u"system-tweaks.caffeine-2h"},
    {CaffeineDuration::indefinite, u"system-tweaks.caffeine-indefinite"},
};

QList<CaffeineDuration> CaffeineDurations::all()
{
    return EnumTexts::cases(caffeineTitleKeys);
}

QString CaffeineDurations::titleKey(CaffeineDuration duration)
{
    // A value outside the list reads as the open-ended one.
    const QString key = EnumTexts::text(caffeineTitleKeys, duration);
    return key.isEmpty() ? QStringLiteral("system-tweaks.caffeine-indefinite") : key;
}

QString formattedSeconds(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    // Minutes within the current hour: 5400 seconds leave 1800 after the modulo, so 30, and the
    // result reads 01:30:00.
    const qint64 minutes = (seconds % 3600) / 60;
    // Pads to two digits at least; a longer number keeps its digits, so 100 hours read 100:00:00.
    const auto twoDigits = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    // 3599 still reads 59:59, and 3600 switches to 01:00:00.
    if (seconds < 3600)
        return twoDigits(minutes) + u':' + twoDigits(seconds % 60);
    return twoDigits(seconds / 3600) + u':' + twoDigits(minutes) + u':' + twoDigits(seconds % 60);
}
