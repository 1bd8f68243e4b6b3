#include "Features/Organization/PhotoLibrary/BurstGrouping.h"

#include <QMap>

#include <algorithm>

namespace BurstDiscoveryModes {

QList<BurstDiscoveryMode> allCases()
{
    return {BurstDiscoveryMode::nativeOnly, BurstDiscoveryMode::includingRapidShots};
}

QString rawValue(BurstDiscoveryMode mode)
{
    switch (mode) {
    case BurstDiscoveryMode::nativeOnly:
        return QStringLiteral("nativeOnly");
    case BurstDiscoveryMode::includingRapidShots:
        return QStringLiteral("includingRapidShots");
    }
    return {};
}

std::optional<BurstDiscoveryMode> fromRawValue(QStringView raw)
{
    for (BurstDiscoveryMode mode : allCases()) {
        if (raw == rawValue(mode))
            return mode;
    }
    return std::nullopt;
}

} // namespace BurstDiscoveryModes

namespace BurstPhotoGroupSources {

QString rawValue(BurstPhotoGroupSource source)
{
    switch (source) {
    case BurstPhotoGroupSource::nativeBurst:
        return QStringLiteral("nativeBurst");
    case BurstPhotoGroupSource::rapidShots:
        return QStringLiteral("rapidShots");
    }
    return {};
}

std::optional<BurstPhotoGroupSource> fromRawValue(QStringView raw)
{
    for (BurstPhotoGroupSource source : {BurstPhotoGroupSource::nativeBurst, BurstPhotoGroupSource::rapidShots}) {
        if (raw == rawValue(source))
            return source;
    }
    return std::nullopt;
}

} // namespace BurstPhotoGroupSources

BurstPhotoGroup BurstPhotoGroup::make(const QList<BurstShot>& candidates, const QString& recommendedAssetID,
                                      BurstPhotoGroupSource source, const std::optional<QString>& identifier)
{
    BurstPhotoGroup group{candidates, recommendedAssetID, source, {}};
    if (identifier) {
        group.identifier = *identifier;
    } else {
        QStringList ids;
        for (const BurstShot& shot : candidates)
            ids.append(shot.assetID);
        std::sort(ids.begin(), ids.end());
        ids.prepend(BurstPhotoGroupSources::rawValue(source));
        group.identifier = ids.join(QLatin1Char('-'));
    }
    return group;
}

namespace BurstGrouping {

namespace {

// Unreadable shots drop out one by one instead of spoiling the set; the keeper is the first
// of the best, so ties favour the set's own order.
std::optional<BurstPhotoGroup> groupOf(const QList<BurstShot>& members, BurstPhotoGroupSource source,
                                       const std::optional<QString>& identifier)
{
    if (members.size() < 2)
        return std::nullopt;
    QList<BurstShot> scored;
    QList<PhotoQualityMeasure> measures;
    for (const BurstShot& shot : members) {
        if (!shot.measure)
            continue;
        scored.append(shot);
        measures.append(*shot.measure);
    }
    if (scored.size() < 2)
        return std::nullopt;
    const qsizetype best = BestPhotoPick::bestIndex(measures).value_or(0);
    return BurstPhotoGroup::make(scored, scored[best].assetID, source, identifier);
}

QList<BurstPhotoGroup> nativeBurstGroups(const QList<BurstShot>& inputs)
{
    // Keyed by burst id; the groups' identifiers share one prefix, so this order is theirs.
    QMap<QString, QList<BurstShot>> bursts;
    for (const BurstShot& shot : inputs) {
        if (shot.burstIdentifier)
            bursts[*shot.burstIdentifier].append(shot);
    }
    QList<BurstPhotoGroup> groups;
    for (auto it = bursts.cbegin(); it != bursts.cend(); ++it) {
        if (auto group = groupOf(it.value(), BurstPhotoGroupSource::nativeBurst, QStringLiteral("native-") + it.key()))
            groups.append(*group);
    }
    return groups;
}

QList<BurstPhotoGroup> rapidShotGroups(const QList<BurstShot>& inputs, double maximumInterval)
{
    QList<BurstShot> dated;
    for (const BurstShot& shot : inputs) {
        if (shot.creationDate)
            dated.append(shot);
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const BurstShot& a, const BurstShot& b) { return *a.creationDate < *b.creationDate; });

    QList<QList<BurstShot>> chains;
    for (const BurstShot& shot : dated) {
        // Each gap is measured from the chain's last shot, so a chain may outgrow the interval.
        if (!chains.isEmpty()) {
            const double gap = chains.last().last().creationDate->msecsTo(*shot.creationDate) / 1000.0;
            if (gap <= maximumInterval) {
                chains.last().append(shot);
                continue;
            }
        }
        chains.append({shot});
    }

    QList<BurstPhotoGroup> groups;
    for (const QList<BurstShot>& chain : chains) {
        if (auto group = groupOf(chain, BurstPhotoGroupSource::rapidShots, std::nullopt))
            groups.append(*group);
    }
    return groups;
}

} // namespace

QList<BurstPhotoGroup> burstGroups(const QList<BurstShot>& inputs, BurstDiscoveryMode mode, double maximumInterval)
{
    QList<BurstPhotoGroup> groups = nativeBurstGroups(inputs);
    if (mode == BurstDiscoveryMode::nativeOnly)
        return groups;
    // Shots the library already marks as a burst never chain, even when their burst is too
    // small to form a group.
    QList<BurstShot> unmarked;
    for (const BurstShot& shot : inputs) {
        if (!shot.burstIdentifier)
            unmarked.append(shot);
    }
    groups.append(rapidShotGroups(unmarked, maximumInterval));
    return groups;
}

} // namespace BurstGrouping
