#include "Features/Organization/PhotoLibrary/PhotoLibraryScanTask.h"

namespace PhotoLibraryScanTasks {

namespace {
// Indexed by the enumeration. The two scans nobody runs still get distinct names so that no
// key could ever be shared by accident.
const std::array<QString, count>& rawValues()
{
    static const std::array<QString, count> values{
        QStringLiteral("similarPhotos"),     QStringLiteral("blurryPhotos"),     QStringLiteral("burstPhotos"),
        QStringLiteral("nativeBurstPhotos"), QStringLiteral("rapidBurstPhotos"), QStringLiteral("largeMedia"),
        QStringLiteral("screenshots"),       QStringLiteral("screenRecordings"), QStringLiteral("shortVideos"),
        QStringLiteral("qrCodes"),           QStringLiteral("documents"),        QStringLiteral("selfies"),
        QStringLiteral("recentScreenshots")};
    return values;
}
} // namespace

QString rawValue(PhotoLibraryScanTask task)
{
    return rawValues().at(std::size_t(task));
}

std::optional<PhotoLibraryScanTask> fromRawValue(const QString& raw)
{
    for (int i = 0; i < count; ++i) {
        if (rawValues().at(std::size_t(i)) == raw)
            return PhotoLibraryScanTask(i);
    }
    return std::nullopt;
}

} // namespace PhotoLibraryScanTasks
