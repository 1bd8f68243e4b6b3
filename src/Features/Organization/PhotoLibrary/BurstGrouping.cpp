// The burst records, and the burst grouping of PhotoQualityAnalysisService, which scores the
// members with the service's own scoring and picks keepers by its best-photo rule.
#include "Features/Organization/PhotoLibrary/BurstGrouping.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryJson.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityAnalysisService.h"

#include <QJsonArray>
#include <QMap>

#include <algorithm>

namespace {
const QString keyCandidates = QStringLiteral("candidates");
const QString keyRecommended = QStringLiteral("recommendedAssetID");
const QString keySource = QStringLiteral("source");
const QString keyIdentifier = QStringLiteral("identifier");

} // namespace

QList<BurstDiscoveryMode> BurstDiscoveryModes::allCases()
{
    return EnumTexts::cases(BurstDiscoveryModes::rawValues);
}

QList<BurstPhotoGroupSource> BurstPhotoGroupSources::allCases()
{
    return EnumTexts::cases(BurstPhotoGroupSources::rawValues);
}

BurstPhotoGroup BurstPhotoGroup::make(const QList<PhotoQualityCandidate>& candidates, const QString& recommendedAssetID,
                                      BurstPhotoGroupSource source, const std::optional<QString>& identifier)
{
    BurstPhotoGroup group{candidates, recommendedAssetID, source, {}};
    if (identifier) {
        group.identifier = *identifier;
    } else {
        QStringList ids;
        for (const PhotoQualityCandidate& candidate : candidates)
            ids.append(candidate.assetID);
        std::sort(ids.begin(), ids.end());
        ids.prepend(BurstPhotoGroupSources::rawValue(source));
        group.identifier = ids.join(QLatin1Char('-'));
    }
    return group;
}

QJsonObject BurstPhotoGroup::toJson() const
{
    QJsonArray array;
    for (const PhotoQualityCandidate& candidate : candidates)
        array.append(candidate.toJson());
    QJsonObject object;
    object.insert(keyCandidates, array);
    object.insert(keyRecommended, recommendedAssetID);
    object.insert(keySource, BurstPhotoGroupSources::rawValue(source));
    object.insert(keyIdentifier, identifier);
    return object;
}

std::optional<BurstPhotoGroup> BurstPhotoGroup::fromJson(const QJsonValue& value)
{
    using namespace PhotoLibraryJson;
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue rawCandidates = object.value(keyCandidates);
    const auto recommended = readString(object.value(keyRecommended));
    const auto rawSource = readString(object.value(keySource));
    const auto source = rawSource ? BurstPhotoGroupSources::fromRawValue(*rawSource) : std::nullopt;
    const auto identifier = readString(object.value(keyIdentifier));
    if (!rawCandidates.isArray() || !recommended || !source || !identifier)
        return std::nullopt;
    BurstPhotoGroup group{{}, *recommended, *source, *identifier};
    for (const QJsonValue& element : rawCandidates.toArray()) {
        auto candidate = PhotoQualityCandidate::fromJson(element);
        if (!candidate)
            return std::nullopt;
        group.candidates.append(std::move(*candidate));
    }
    return group;
}

QList<BurstPhotoGroup> PhotoQualityAnalysisService::burstGroups(const QList<PhotoQualityInput>& inputs,
                                                                BurstDiscoveryMode discoveryMode,
                                                                double maximumInterval) const
{
    QList<BurstPhotoGroup> groups = nativeBurstGroups(inputs);
    if (discoveryMode == BurstDiscoveryMode::nativeOnly)
        return groups;
    // Photos the library already marks as a burst never chain, even when their burst is too
    // small to form a group.
    QList<PhotoQualityInput> unmarked;
    for (const PhotoQualityInput& input : inputs) {
        if (!input.burstIdentifier)
            unmarked.append(input);
    }
    groups.append(rapidShotGroups(unmarked, maximumInterval));
    return groups;
}

// Unreadable members drop out one by one instead of spoiling the set; the keeper is the first
// of the best, so ties favour the set's own order.
std::optional<BurstPhotoGroup> PhotoQualityAnalysisService::scoredGroup(const QList<PhotoQualityInput>& members,
                                                                        BurstPhotoGroupSource source,
                                                                        const std::optional<QString>& identifier) const
{
    if (members.size() < 2)
        return std::nullopt;
    QList<PhotoQualityCandidate> scored;
    for (const PhotoQualityInput& member : members) {
        if (auto candidate = scoreIfReadable(member))
            scored.append(std::move(*candidate));
    }
    if (scored.size() < 2)
        return std::nullopt;
    const qsizetype best = bestCandidateIndex(scored).value_or(0);
    return BurstPhotoGroup::make(scored, scored[best].assetID, source, identifier);
}

QList<BurstPhotoGroup> PhotoQualityAnalysisService::nativeBurstGroups(const QList<PhotoQualityInput>& inputs) const
{
    // Keyed by burst id; the groups' identifiers share one prefix, so this order is theirs.
    QMap<QString, QList<PhotoQualityInput>> bursts;
    for (const PhotoQualityInput& input : inputs) {
        if (input.burstIdentifier)
            bursts[*input.burstIdentifier].append(input);
    }
    QList<BurstPhotoGroup> groups;
    for (auto it = bursts.cbegin(); it != bursts.cend(); ++it) {
        if (auto group =
                scoredGroup(it.value(), BurstPhotoGroupSource::nativeBurst, QStringLiteral("native-") + it.key()))
            groups.append(std::move(*group));
    }
    return groups;
}

QList<BurstPhotoGroup> PhotoQualityAnalysisService::rapidShotGroups(const QList<PhotoQualityInput>& inputs,
                                                                    double maximumInterval) const
{
    // Only a capture date says that photos were taken together: photos dated by their file
    // time (copied in together, seconds apart) never chain.
    QList<PhotoQualityInput> dated;
    for (const PhotoQualityInput& input : inputs) {
        if (input.captureDate())
            dated.append(input);
    }
    std::stable_sort(dated.begin(), dated.end(), [](const PhotoQualityInput& a, const PhotoQualityInput& b) {
        return *a.creationDate < *b.creationDate;
    });

    QList<QList<PhotoQualityInput>> chains;
    for (const PhotoQualityInput& input : dated) {
        // Each gap is measured from the chain's last photo, so a chain may outgrow the interval.
        if (!chains.isEmpty()) {
            const double gap = chains.last().last().creationDate->msecsTo(*input.creationDate) / 1000.0;
            if (gap <= maximumInterval) {
                chains.last().append(input);
                continue;
            }
        }
        chains.append({input});
    }

    QList<BurstPhotoGroup> groups;
    for (const QList<PhotoQualityInput>& chain : chains) {
        if (auto group = scoredGroup(chain, BurstPhotoGroupSource::rapidShots, std::nullopt))
            groups.append(std::move(*group));
    }
    return groups;
}
