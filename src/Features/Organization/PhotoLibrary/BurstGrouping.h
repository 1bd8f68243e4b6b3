#pragma once

#include "Features/Organization/PhotoLibrary/BestPhotoPick.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

enum class BurstDiscoveryMode { nativeOnly, includingRapidShots };

enum class BurstPhotoGroupSource { nativeBurst, rapidShots };

namespace BurstDiscoveryModes {
QList<BurstDiscoveryMode> allCases();
QString rawValue(BurstDiscoveryMode mode);
std::optional<BurstDiscoveryMode> fromRawValue(QStringView raw);
} // namespace BurstDiscoveryModes

namespace BurstPhotoGroupSources {
QString rawValue(BurstPhotoGroupSource source);
std::optional<BurstPhotoGroupSource> fromRawValue(QStringView raw);
} // namespace BurstPhotoGroupSources

// One photo handed to burst grouping; the measure is absent when its thumbnail could not be
// read, which leaves the photo out of any group.
struct BurstShot {
    QString assetID;
    std::optional<QDateTime> creationDate;
    std::optional<QString> burstIdentifier; // set by the library for native bursts; may be empty
    std::optional<PhotoQualityMeasure> measure;

    bool operator==(const BurstShot&) const = default;
};

// One set of near-identical shots and the one to keep.
struct BurstPhotoGroup {
    QList<BurstShot> candidates;
    QString recommendedAssetID;
    BurstPhotoGroupSource source = BurstPhotoGroupSource::nativeBurst;
    QString identifier;

    // Without an identifier the group is named after its source and its members' sorted ids,
    // so the same set of photos keeps its name across scans whatever their dates.
    static BurstPhotoGroup make(const QList<BurstShot>& candidates, const QString& recommendedAssetID,
                                BurstPhotoGroupSource source, const std::optional<QString>& identifier);

    bool operator==(const BurstPhotoGroup&) const = default;
};

namespace BurstGrouping {

// Native bursts first, ordered by identifier; then, when rapid shots are wanted, chains of
// dated photos outside any native burst whose consecutive gaps are at most maximumInterval
// seconds, in the order the chains begin.
QList<BurstPhotoGroup> burstGroups(const QList<BurstShot>& inputs, BurstDiscoveryMode mode,
                                   double maximumInterval);

} // namespace BurstGrouping
