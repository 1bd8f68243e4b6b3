#pragma once

#include <QString>

#include <array>
#include <optional>

// The resumable photo scans. The raw values name the scans in the stored keys and must not
// change. The scene scans (7 to 12) follow the order of the cleanup scenes.
enum class PhotoLibraryScanTask {
    similarPhotos,
    blurryPhotos,
    allBurstPhotos,
    nativeBurstPhotos,
    rapidBurstPhotos,
    largeMedia,
    screenshotPhotos,
    screenRecordings,
    shortVideos,
    qrCodes,
    documents,
    selfies,
    recentScreenshots,
};

namespace PhotoLibraryScanTasks {
inline constexpr int count = 13;
inline constexpr int firstSceneIndex = 7;

QString rawValue(PhotoLibraryScanTask task);
std::optional<PhotoLibraryScanTask> fromRawValue(const QString& raw);
} // namespace PhotoLibraryScanTasks
