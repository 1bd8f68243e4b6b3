#pragma once

#include "Core/Models/RawValue.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityCandidate.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// What burst grouping looks for; the order is the order the choice is offered in.
enum class BurstDiscoveryMode { nativeOnly, includingRapidShots };

// Where a burst group came from. The raw values are the stored form and must not change.
enum class BurstPhotoGroupSource { nativeBurst, rapidShots };

struct BurstDiscoveryModes : EnumRawValues<BurstDiscoveryModes, BurstDiscoveryMode> {
    static constexpr EnumText<BurstDiscoveryMode> rawValues[] = {
        {BurstDiscoveryMode::nativeOnly, u"nativeOnly"},
        {BurstDiscoveryMode::includingRapidShots, u"includingRapidShots"},
    };
    static QList<BurstDiscoveryMode> allCases();
};

struct BurstPhotoGroupSources : EnumRawValues<BurstPhotoGroupSources, BurstPhotoGroupSource> {
    static constexpr EnumText<BurstPhotoGroupSource> rawValues[] = {
        {BurstPhotoGroupSource::nativeBurst, u"nativeBurst"},
        {BurstPhotoGroupSource::rapidShots, u"rapidShots"},
    };
    static QList<BurstPhotoGroupSource> allCases();
};

// One set of near-identical shots and the one to keep. Groups are found by
// PhotoQualityAnalysisService::burstGroups.
struct BurstPhotoGroup {
    QList<PhotoQualityCandidate> candidates; // at least two: native bursts in input order, rapid shots by date
    QString recommendedAssetID;              // the keeper, one of the candidates
    BurstPhotoGroupSource source = BurstPhotoGroupSource::nativeBurst;
    QString identifier; // the group's identity in lists

    // Without an identifier the group is named after its source and its members' sorted ids,
    // so the same set of photos keeps its name across scans whatever their dates.
    static BurstPhotoGroup make(const QList<PhotoQualityCandidate>& candidates, const QString& recommendedAssetID,
                                BurstPhotoGroupSource source, const std::optional<QString>& identifier);

    const QString& id() const { return identifier; }

    QJsonObject toJson() const;
    // Nothing when a required key is missing or any value (a candidate included) has the wrong form.
    static std::optional<BurstPhotoGroup> fromJson(const QJsonValue& value);

    bool operator==(const BurstPhotoGroup&) const = default;
};
