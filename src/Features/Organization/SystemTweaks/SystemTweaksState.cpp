#include "Features/Organization/SystemTweaks/SystemTweaksState.h"

#include <algorithm>

QList<CaffeineDuration> CaffeineDurations::all()
{
    return {CaffeineDuration::fifteenMinutes, CaffeineDuration::thirtyMinutes, CaffeineDuration::oneHour,
            CaffeineDuration::twoHours, CaffeineDuration::indefinite};
}

QString CaffeineDurations::titleKey(CaffeineDuration duration)
{
    switch (duration) {
    case CaffeineDuration::fifteenMinutes:
        return QStringLiteral("system-tweaks.caffeine-15m");
    case CaffeineDuration::thirtyMinutes:
        return QStringLiteral("system-tweaks.caffeine-30m");
    case CaffeineDuration::oneHour:
        return QStringLiteral("system-tweaks.caffeine-1h");
    case CaffeineDuration::twoHours:
        return QStringLiteral("system-tweaks.caffeine-2h");
    case CaffeineDuration::indefinite:
        break;
    }
    return QStringLiteral("system-tweaks.caffeine-indefinite");
}

QString formattedSeconds(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    const qint64 minutes = (seconds % 3600) / 60;
    const auto twoDigits = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (seconds < 3600)
        return twoDigits(minutes) + u':' + twoDigits(seconds % 60);
    return twoDigits(seconds / 3600) + u':' + twoDigits(minutes) + u':' + twoDigits(seconds % 60);
}
