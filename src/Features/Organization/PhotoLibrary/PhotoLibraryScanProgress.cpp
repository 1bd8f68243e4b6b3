/*
 * Converts scan progress to and from JSON and works out which photos a scan still has to visit.
 * Pending lists and batch updates both start from one flag per current photo, taken from sequence
 * ranges when the progress has them and otherwise from the earlier markers or counts. After a
 * batch, the flags and the batch are folded into fresh ranges and counts, which the caller has to
 * store. Reading is strict about ranges because the lookup is a binary search over them.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgress.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryJson.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace {
// These names are the stored format: renaming one of the two count keys would make progress
// already saved unreadable.
const QString progressKeyTotal = QStringLiteral("totalCount");
const QString progressKeyProcessed = QStringLiteral("processedCount");
const QString progressKeyNewest = QStringLiteral("newestProcessed");
const QString progressKeyOldest = QStringLiteral("oldestProcessed");
const QString progressKeySequences = QStringLiteral("processedSequences");
const QString progressKeyId = QStringLiteral("id");
const QString progressKeyDate = QStringLiteral("date");

using SequenceRange = PhotoLibraryScanProgress::SequenceRange;

QJsonObject entryJson(const PhotoLibraryScanEntry& entry)
{
    // The sequence is not written, so an entry read back carries 0 and can be matched only by id
    // or date.
    QJsonObject object{{progressKeyId, entry.id}};
    PhotoLibraryJson::insertDate(object, progressKeyDate, entry.date);
    return object;
}

std::optional<PhotoLibraryScanEntry> readEntry(const QJsonValue& value)
{
    // Looking up the id before the type check is harmless, since toObject() gives an empty object
    // for any other kind of value.
    const auto id = PhotoLibraryJson::readString(value.toObject().value(progressKeyId));
    if (!value.isObject() || !id)
        return std::nullopt;
    PhotoLibraryScanEntry entry{*id, std::nullopt, 0};
    if (!PhotoLibraryJson::readOptional(value.toObject(), progressKeyDate, entry.date, PhotoLibraryJson::readDate))
        return std::nullopt;
    return entry;
}

// Ranges as stored: pairs of positive integers, each first <= last, in ascending order and
// apart from each other. Anything else is nothing.
std::optional<QList<SequenceRange>> readRanges(const QJsonValue& value)
{
    // The size is checked first, so an oversized list is refused before any of its elements are
    // parsed.
    if (!value.isArray() || value.toArray().size() > PhotoLibraryScanProgress::maximumRangeCount)
        return std::nullopt;
    QList<SequenceRange> ranges;
    for (const QJsonValue& element : value.toArray()) {
        const QJsonArray pair = element.toArray();
        if (!element.isArray() || pair.size() != 2)
            return std::nullopt;
        const auto first = PhotoLibraryJson::readInteger(pair[0]);
        const auto last = PhotoLibraryJson::readInteger(pair[1]);
        // Each range must start after the previous one ends: 1–5 followed by 6–9 is accepted, 1–5
        // followed by 5–9 is not. The binary search in contains() depends on this order.
        if (!first || !last || *first < 1 || *last < *first || (!ranges.isEmpty() && *first <= ranges.last().last))
            return std::nullopt;
        ranges.append({*first, *last});
    }
    return ranges;
}

// Needs ascending, separate ranges. With 1–5 and 9–12, the number 7 lands on 9–12 and fails
// because 9 is above it, 10 lands there and passes, and 13 finds no range.
bool contains(const QList<SequenceRange>& ranges, qint64 sequence)
{
    // The first range that ends at or after the number.
    const auto it = std::lower_bound(ranges.cbegin(), ranges.cend(), sequence,
                                     [](const SequenceRange& range, qint64 value) { return range.last < value; });
    return it != ranges.cend() && it->first <= sequence;
}

// A missing date on either side gives false. An undated photo is therefore neither newer nor older
// than a marker when dates have to decide, and counts as processed.
bool isNewer(const std::optional<QDateTime>& date, const std::optional<QDateTime>& than)
{
    return date && than && *date > *than;
}

// Which photos of `current` a progress of the earlier forms counts as processed. With markers,
// the photos dated between them (a marker photo that is still there places the bound by its
// position). Without markers (the plain counts) the growth since then is taken to be new
// photos at the newest end.
QList<bool> earlierFormFlags(const PhotoLibraryScanProgress& stored, const QList<PhotoLibraryScanEntry>& current)
{
    const qsizetype size = current.size();
    QList<bool> flags(size, false);
    if (stored.newestProcessed && stored.oldestProcessed) {
        // Stays -1 when the marker photo is no longer in the list; that side then falls back to
        // comparing dates.
        qsizetype newestIndex = -1;
        qsizetype oldestIndex = -1;
        for (qsizetype i = 0; i < size; ++i) {
            if (current[i].id == stored.newestProcessed->id)
                newestIndex = i;
            if (current[i].id == stored.oldestProcessed->id)
                oldestIndex = i;
        }
        // The list runs newest first, so a smaller index means newer. Both marker photos are
        // themselves flagged as processed.
        for (qsizetype i = 0; i < size; ++i) {
            const bool newer =
                newestIndex >= 0 ? i < newestIndex : isNewer(current[i].date, stored.newestProcessed->date);
            const bool older =
                oldestIndex >= 0 ? i > oldestIndex : isNewer(stored.oldestProcessed->date, current[i].date);
            flags[i] = !newer && !older;
        }
        return flags;
    }
    // A total below 0 never comes from the reader; one above the current size means the library
    // shrank, so positions mean nothing any more: start over.
    if (stored.totalCount < 0 || stored.totalCount > size)
        return flags;
    // With 110 photos now, a stored total of 100 and 40 processed, grown is 10: indexes 0–9 are
    // new, 10–49 are flagged and 50–109 remain.
    const qsizetype grown = size - stored.totalCount;
    // The clamp keeps grown + processed within size, so the loop cannot write past the flags even
    // if the stored count is negative or above its total.
    const qsizetype processed = std::clamp<qint64>(stored.processedCount, 0, stored.totalCount);
    for (qsizetype i = grown; i < grown + processed; ++i)
        flags[i] = true;
    return flags;
}

// Gives one flag per photo, at the same index as in `current`. Ranges take precedence over markers
// and counts, even when the list of ranges is empty.
QList<bool> processedFlags(const std::optional<PhotoLibraryScanProgress>& stored,
                           const QList<PhotoLibraryScanEntry>& current)
{
    if (!stored)
        return QList<bool>(current.size(), false);
    if (!stored->processedSequences)
        return earlierFormFlags(*stored, current);
    QList<bool> flags(current.size(), false);
    // A photo whose sequence is 0 or less has no usable number and stays unprocessed here.
    for (qsizetype i = 0; i < current.size(); ++i)
        flags[i] = current[i].sequence > 0 && contains(*stored->processedSequences, current[i].sequence);
    return flags;
}
} // namespace

QJsonObject PhotoLibraryScanProgress::toJson() const
{
    QJsonObject object{{progressKeyTotal, totalCount}, {progressKeyProcessed, processedCount}};
    // The markers are written only as a pair, because the reader and the flag logic use them only
    // together.
    if (newestProcessed && oldestProcessed) {
        object.insert(progressKeyNewest, entryJson(*newestProcessed));
        object.insert(progressKeyOldest, entryJson(*oldestProcessed));
    }
    if (processedSequences) {
        QJsonArray ranges;
        for (const SequenceRange& range : *processedSequences)
            ranges.append(QJsonArray{range.first, range.last});
        object.insert(progressKeySequences, ranges);
    }
    return object;
}

std::optional<PhotoLibraryScanProgress> PhotoLibraryScanProgress::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto total = PhotoLibraryJson::readInteger(object.value(progressKeyTotal));
    const auto processed = PhotoLibraryJson::readInteger(object.value(progressKeyProcessed));
    if (!total || !processed || *total < 0)
        return std::nullopt;
    PhotoLibraryScanProgress progress{*total, *processed, std::nullopt, std::nullopt, std::nullopt};
    // An absent key means an earlier form and leaves the ranges unset, whereas a key with
    // malformed ranges rejects the whole progress.
    if (!PhotoLibraryJson::isAbsent(object, progressKeySequences)) {
        progress.processedSequences = readRanges(object.value(progressKeySequences));
        if (!progress.processedSequences)
            return std::nullopt;
    }
    const auto newest = readEntry(object.value(progressKeyNewest));
    const auto oldest = readEntry(object.value(progressKeyOldest));
    if (newest && oldest) {
        progress.newestProcessed = newest;
        progress.oldestProcessed = oldest;
    }
    return progress;
}

QList<PhotoLibraryScanEntry>
PhotoLibraryScanProgress::pendingPhotos(const std::optional<PhotoLibraryScanProgress>& stored,
                                        const QList<PhotoLibraryScanEntry>& current)
{
    // The same flags are the starting point of afterBatch(), so both agree on what was already
    // done.
    const QList<bool> flags = processedFlags(stored, current);
    QList<PhotoLibraryScanEntry> pending;
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (!flags[i])
            pending.append(current[i]);
    }
    return pending;
}

PhotoLibraryScanProgress PhotoLibraryScanProgress::afterBatch(const std::optional<PhotoLibraryScanProgress>& stored,
                                                              const QList<PhotoLibraryScanEntry>& current,
                                                              const QList<PhotoLibraryScanEntry>& batch)
{
    // Earlier work is carried over as flags, whichever form it was stored in, which is how an
    // older progress turns into ranges.
    QList<bool> flags = processedFlags(stored, current);
    QSet<QString> batchIds;
    for (const PhotoLibraryScanEntry& entry : batch)
        batchIds.insert(entry.id);

    // Every number of the current photos, processed or not; a range runs on over the numbers of
    // photos that are gone or not part of this scan, and stops only at a photo still to scan.
    QList<std::pair<qint64, bool>> numbers;
    numbers.reserve(current.size());
    // The count is rebuilt from the current photos rather than added to the stored one, so photos
    // that left the library drop out of it. The ranges start as an empty list, not as absent,
    // which marks the result as the sequence form.
    PhotoLibraryScanProgress progress{current.size(), 0, std::nullopt, std::nullopt, QList<SequenceRange>()};
    for (qsizetype i = 0; i < current.size(); ++i) {
        const bool processed = flags[i] || batchIds.contains(current[i].id);
        if (processed)
            ++progress.processedCount;
        if (current[i].sequence > 0)
            numbers.append({current[i].sequence, processed});
    }
    // `current` is in date order, but ranges need ascending numbers: a photo with an old date may
    // have joined late and carry a high number.
    std::sort(numbers.begin(), numbers.end());
    QList<SequenceRange>& ranges = *progress.processedSequences;
    bool open = false;
    // If 3, 4, 6 and 9 are processed and 7 is not, the ranges become 3–6 and 9–9; the missing 5 is
    // simply covered. The last range ends at the highest processed number, so photos with higher
    // numbers stay pending.
    for (const auto& [sequence, processed] : std::as_const(numbers)) {
        if (!processed) {
            open = false;
        } else if (open) {
            ranges.last().last = sequence;
        } else {
            ranges.append({sequence, sequence});
            open = true;
        }
    }
    return progress;
}
