#include "Features/Organization/PhotoLibrary/PhotoLibraryAnalysisService.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/ImagePerceptualHash.h"

#include <QCalendar>
#include <QLocale>
#include <QMap>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace PhotoLibraryAnalysisService {

qint64 totalBytes(const QList<PhotoLibraryCandidate>& candidates)
{
    qint64 total = 0;
    for (const PhotoLibraryCandidate& candidate : candidates) {
        if (candidate.byteCount <= 0)
            continue;
        if (total > std::numeric_limits<qint64>::max() - candidate.byteCount)
            return std::numeric_limits<qint64>::max();
        total += candidate.byteCount;
    }
    return total;
}

namespace {
// Undated photos count as taken in the distant past, so they sort before every dated one.
bool olderThan(const PhotoLibraryCandidate& a, const PhotoLibraryCandidate& b)
{
    if (!a.creationDate || !b.creationDate)
        return !a.creationDate && b.creationDate;
    return *a.creationDate < *b.creationDate;
}
} // namespace

QList<SimilarPhotoGroup> similarGroups(const QList<PhotoLibraryCandidate>& candidates, qint64 maximumDistance,
                                       double maximumTimeInterval)
{
    // Instants as milliseconds, once per photo: comparing QDateTimes in local time goes through
    // the time zone rules on every comparison, which dominates grouping a large library.
    // Likewise the usual 8-byte fingerprints as one word, compared with one population count.
    struct Entry {
        const PhotoLibraryCandidate* candidate;
        std::optional<qint64> ms; // the capture instant; none for undated and file-time photos
        qint64 fileMs;            // orders photos without a capture date among themselves
        std::optional<quint64> word;
    };
    QList<Entry> sorted;
    sorted.reserve(candidates.size());
    for (const PhotoLibraryCandidate& candidate : candidates) {
        Entry entry{&candidate, std::nullopt, std::numeric_limits<qint64>::min(), std::nullopt};
        if (candidate.creationDate) {
            // Photos copied in together share their file times; that makes them no
            // near-duplicates, so such a date opens no time window: the photo is compared by
            // its content alone, as an undated one is.
            if (PhotoDateSources::isCaptureDate(candidate.dateSource))
                entry.ms = candidate.creationDate->toMSecsSinceEpoch();
            else
                entry.fileMs = candidate.creationDate->toMSecsSinceEpoch();
        }
        if (candidate.fingerprint && candidate.fingerprint->size() == 8) {
            quint64 word = 0;
            std::memcpy(&word, candidate.fingerprint->constData(), 8);
            entry.word = word;
        }
        sorted.append(entry);
    }
    // Photos without a capture date count as taken in the distant past, so they sort before every
    // dated one (among themselves by file time) and, as seeds, reach every photo.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        if (!a.ms || !b.ms)
            return (!a.ms && b.ms) || (!a.ms && !b.ms && a.fileMs < b.fileMs);
        return *a.ms < *b.ms;
    });
    if (sorted.size() < 2)
        return {};

    const double maximumMs = maximumTimeInterval * 1000.0;
    QList<bool> marked(sorted.size(), false);
    QList<SimilarPhotoGroup> groups;
    for (qsizetype s = 0; s < sorted.size(); ++s) {
        const Entry& seed = sorted[s];
        if (marked[s] || !seed.candidate->fingerprint)
            continue;
        SimilarPhotoGroup group;
        group.candidates.append(*seed.candidate);
        QList<qsizetype> members;
        for (qsizetype k = s + 1; k < sorted.size(); ++k) {
            if (marked[k])
                continue;
            const Entry& other = sorted[k];
            // Dates only grow from here on, so nothing later can be close enough.
            if (seed.ms && other.ms && double(*other.ms - *seed.ms) > maximumMs)
                break;
            if (!other.candidate->fingerprint)
                continue;
            // Compared with the seed only, so a group never drifts away from its seed.
            const qint64 distance =
                seed.word && other.word
                    ? qint64(std::popcount(*seed.word ^ *other.word))
                    : ImagePerceptualHash::hammingDistance(*seed.candidate->fingerprint, *other.candidate->fingerprint);
            if (distance <= maximumDistance) {
                group.candidates.append(*other.candidate);
                members.append(k);
            }
        }
        if (group.candidates.size() < 2)
            continue;
        marked[s] = true;
        for (qsizetype k : members)
            marked[k] = true;
        groups.append(group);
    }

    std::stable_sort(groups.begin(), groups.end(), [](const SimilarPhotoGroup& a, const SimilarPhotoGroup& b) {
        return a.reclaimableBytes() > b.reclaimableBytes();
    });
    return groups;
}

QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

namespace {

// "2024年3月", "March 2024": the date pattern comes from the chosen language's table and the
// month's name from its locale.
QString monthTitle(const QCalendar::YearMonthDay& parts, const QCalendar& calendar)
{
    const QDate first = calendar.dateFromParts(parts.year, parts.month, 1);
    if (!first.isValid())
        return QString::number(parts.year) + QLatin1Char('-') + QString::number(parts.month);
    return AppLocalization::selectedLocale().toString(
        first, AppLocalization::string(QStringLiteral("photo.month-group.title.pattern")), calendar);
}

} // namespace

QList<PhotoLibraryMonthGroup> monthGroups(const QList<PhotoLibraryCandidate>& candidates, const QTimeZone& timeZone,
                                          const QCalendar& calendar)
{
    // Keyed by the month's first instant; the map's order is oldest first.
    QMap<QDateTime, PhotoLibraryMonthGroup> months;
    for (const PhotoLibraryCandidate& candidate : candidates) {
        const QDateTime local = candidate.creationDate.value_or(distantPast()).toTimeZone(timeZone);
        const QDate day = local.date();
        const QCalendar::YearMonthDay parts = calendar.partsFromDate(day);
        QDateTime key = distantPast();
        const QDate first = calendar.dateFromParts(parts.year, parts.month, 1);
        if (first.isValid()) {
            const QDateTime start(first, QTime(0, 0), timeZone);
            if (start.isValid())
                key = start;
        }
        auto it = months.find(key);
        if (it == months.end()) {
            PhotoLibraryMonthGroup group;
            group.date = key;
            const QCalendar::YearMonthDay keyParts = calendar.partsFromDate(key.toTimeZone(timeZone).date());
            group.title = monthTitle(keyParts, calendar);
            it = months.insert(key, group);
        }
        it->candidates.append(candidate);
    }

    QList<PhotoLibraryMonthGroup> groups;
    groups.reserve(months.size());
    for (auto it = months.begin(); it != months.end(); ++it) {
        PhotoLibraryMonthGroup group = it.value();
        std::stable_sort(
            group.candidates.begin(), group.candidates.end(),
            [](const PhotoLibraryCandidate& a, const PhotoLibraryCandidate& b) { return olderThan(b, a); });
        groups.prepend(group);
    }
    return groups;
}

} // namespace PhotoLibraryAnalysisService
