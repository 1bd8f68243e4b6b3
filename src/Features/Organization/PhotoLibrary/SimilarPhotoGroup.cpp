/*
 * Derives a group's identity, freed bytes and undated count from its candidates, and converts the
 * group to and from JSON. Nothing is cached, so the results follow the current members and their
 * order.
 */
#include "Features/Organization/PhotoLibrary/SimilarPhotoGroup.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryAnalysisService.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>

namespace {
const QString groupKeyCandidates = QStringLiteral("candidates");
} // namespace

QString SimilarPhotoGroup::id() const
{
    QStringList ids;
    for (const PhotoLibraryCandidate& candidate : candidates)
        ids.append(candidate.id);
    // Ids a and b give "a-b"; a reordered or shortened group therefore counts as a different one.
    return ids.join(QLatin1Char('-'));
}

qint64 SimilarPhotoGroup::reclaimableBytes() const
{
    if (candidates.size() < 2)
        return 0;
    // Skips the seed at index 0, which stays in the library.
    return PhotoLibraryAnalysisService::totalBytes(candidates.mid(1));
}

qsizetype SimilarPhotoGroup::withoutCaptureDateCount() const
{
    return std::count_if(candidates.begin(), candidates.end(), [](const PhotoLibraryCandidate& candidate) {
        return !candidate.creationDate || !PhotoDateSources::isCaptureDate(candidate.dateSource);
    });
}

QJsonObject SimilarPhotoGroup::toJson() const
{
    QJsonArray array;
    for (const PhotoLibraryCandidate& candidate : candidates)
        array.append(candidate.toJson());
    return QJsonObject{{groupKeyCandidates, array}};
}

std::optional<SimilarPhotoGroup> SimilarPhotoGroup::fromJson(const QJsonValue& value)
{
    const QJsonValue raw = value.toObject().value(groupKeyCandidates);
    if (!value.isObject() || !raw.isArray())
        return std::nullopt;
    SimilarPhotoGroup group;
    for (const QJsonValue& element : raw.toArray()) {
        const auto candidate = PhotoLibraryCandidate::fromJson(element);
        // One unreadable candidate rejects the whole group instead of shortening it, since a
        // missing first member would change the seed.
        if (!candidate)
            return std::nullopt;
        group.candidates.append(*candidate);
    }
    return group;
}
