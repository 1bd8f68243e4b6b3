#pragma once

#include "Features/Organization/PhotoLibrary/AlbumSceneFilter.h"

#include <QDateTime>

#include <map>
#include <optional>

class PhotoLibrary;
class PhotoLibraryAssetLoader;

// The numbers of the photo library overview: photos, videos, items of the last 30 days and
// the size of each cleanup scene's source.
struct PhotoLibraryOverviewCounts {
    qint64 photoCount = 0;
    qint64 videoCount = 0;
    qint64 recentCount = 0;
    // A scene without an entry, or with an entry without a value, has no count from the
    // library (it can only be counted by analysing every image).
    std::map<AlbumSceneFilter, std::optional<qint64>> sceneCounts;

    std::optional<qint64> sceneCount(AlbumSceneFilter scene) const;
    bool operator==(const PhotoLibraryOverviewCounts&) const = default;
};

// How a scene row's count badge is drawn.
enum class PhotoLibrarySceneBadgeStyle {
    unrecognized, // no count: "点入识别", muted
    positive,     // a count above 0: green on green
    empty,        // a count of 0 or below: muted ink on the neutral capsule
};

namespace PhotoLibraryOverview {
inline constexpr int recentDays = 30;

// Where "the last 30 days" begin: the same wall-clock time 30 days earlier in the calendar of
// `now`'s time zone. Day arithmetic, not 30 × 24 hours, so a daylight-saving change in
// between does not move the boundary by an hour.
QDateTime recentSince(const QDateTime& now);

// Reads every count from the library: images, videos, items of any type created since
// `recentSince(now)`, and the loader's count of each scene in scene order. Blocks while the
// library lists its assets: call it off the GUI thread.
PhotoLibraryOverviewCounts fetchCounts(const PhotoLibrary& library, const PhotoLibraryAssetLoader& loader,
                                       const QDateTime& now);

PhotoLibrarySceneBadgeStyle badgeStyle(std::optional<qint64> count);
} // namespace PhotoLibraryOverview
