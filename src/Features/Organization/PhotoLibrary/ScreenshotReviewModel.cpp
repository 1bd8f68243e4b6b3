/*
 * Keeps the list of screenshots with its time filter and selection, and takes a deletion from the
 * question to the closing banner. refreshCount fills the list from a worker, while the filtered
 * list and the month groups are worked out anew on each call. Selection changes made here end in
 * updateSelectedSize and delete questions in setTarget; both may wait for a measurement and drop
 * an answer that no longer fits. executeDelete acts only on a stored target, so one of the
 * askToDelete methods has to come first.
 */
#include "Features/Organization/PhotoLibrary/ScreenshotReviewModel.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryAnalysisService.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewJobs.h"

#include <utility>

ScreenshotReviewModel::ScreenshotReviewModel(std::shared_ptr<PhotoLibrary> library, SettingsStore* settings,
                                             QObject* parent)
    : PhotoSelectionReviewModel(std::move(library), settings, parent)
{
    // `this->` is required: the parameter `library` hides the method of that name and has already
    // been moved from.
    m_state.authorization = this->library()->authorizationStatus();
}

QDateTime ScreenshotReviewModel::now() const
{
    // When m_clock is set, it replaces the system clock for the time filter and also supplies the
    // time zone for the month groups.
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QList<HighResolutionPhoto> ScreenshotReviewModel::filteredCandidates() const
{
    return ScreenshotTimeFilters::apply(m_state.timeFilter, m_state.candidates, now());
}

QList<PhotoLibraryMonthGroup> ScreenshotReviewModel::monthGroups() const
{
    QList<PhotoLibraryCandidate> candidates;
    for (const HighResolutionPhoto& photo : filteredCandidates()) {
        // Only the id and the date are filled in; the other fields keep their defaults, so code
        // that receives a group should look up further details by id.
        PhotoLibraryCandidate candidate;
        candidate.id = photo.id;
        candidate.creationDate = photo.creationDate;
        candidates.append(candidate);
    }
    const QDateTime reference = now();
    return PhotoLibraryAnalysisService::monthGroups(candidates, reference.timeZone());
}

int ScreenshotReviewModel::hiddenSelectedCount() const
{
    QSet<QString> shown;
    for (const HighResolutionPhoto& photo : filteredCandidates())
        shown.insert(photo.id);
    int hidden = 0;
    // Selected ids that are no longer in the list do not count as hidden. With a, b and c
    // selected, only a shown and c gone from the list, the result is 1.
    for (const QString& id : m_state.selectedIDs)
        if (m_state.candidatesByID.contains(id) && !shown.contains(id))
            ++hidden;
    return hidden;
}

void ScreenshotReviewModel::refreshCount(bool showLoading)
{
    if (!m_state.hasAccess())
        return;
    // The worker holds its own reference to the library and builds a separate list. The model's
    // state is changed only in the second function, which runs on the GUI thread.
    readLibrary(
        m_state.isLoading, showLoading,
        [lib = library()] {
            // A missing screenshots album counts as none.
            const QList<PhotoAsset> assets =
                lib->fetchSmartAlbumAssets(PhotoSmartAlbum::screenshots, newestFirst()).value_or(QList<PhotoAsset>());
            QList<HighResolutionPhoto> photos;
            photos.reserve(assets.size());
            for (const PhotoAsset& asset : assets)
                photos.append(HighResolutionPhoto::from(asset));
            return photos;
        },
        [this](const QList<HighResolutionPhoto>& photos) {
            State& state = m_state;
            state.screenshotCount = photos.size();
            state.candidates = photos;
            state.candidatesByID.clear();
            for (const HighResolutionPhoto& photo : photos)
                state.candidatesByID.insert(photo.id, photo);
            // Screenshots that left the library leave the selection.
            const qsizetype selected = state.selectedIDs.size();
            state.selectedIDs.removeIf([&state](const QString& id) { return !state.candidatesByID.contains(id); });
            emit changed();
            // The step above can only remove ids, so comparing the sizes is enough to tell whether
            // the selection changed. Only then is the old total wrong and a new measurement
            // needed.
            if (state.selectedIDs.size() != selected)
                updateSelectedSize();
        });
}

void ScreenshotReviewModel::setTimeFilter(ScreenshotTimeFilter filter)
{
    // The selection stays: screenshots the new filter hides remain selected.
    m_state.timeFilter = filter;
    emit changed();
}

void ScreenshotReviewModel::toggleLayout()
{
    m_state.isGridView = !m_state.isGridView;
    emit changed();
}

void ScreenshotReviewModel::selectFiltered()
{
    QSet<QString> ids;
    for (const HighResolutionPhoto& photo : filteredCandidates())
        ids.insert(photo.id);
    // This replaces the selection instead of adding to it: screenshots selected earlier but hidden
    // by the current filter are deselected.
    m_state.selectedIDs = ids;
    updateSelectedSize();
}

void ScreenshotReviewModel::toggleMonth(const PhotoLibraryMonthGroup& group)
{
    // One selected screenshot is enough to make the toggle clear the month: with 1 of 5 selected
    // the first call leaves 0, and the next selects all 5.
    bool anySelected = false;
    for (const PhotoLibraryCandidate& candidate : group.candidates)
        anySelected = anySelected || m_state.selectedIDs.contains(candidate.id);
    for (const PhotoLibraryCandidate& candidate : group.candidates) {
        if (anySelected)
            m_state.selectedIDs.remove(candidate.id);
        else
            m_state.selectedIDs.insert(candidate.id);
    }
    updateSelectedSize();
}

void ScreenshotReviewModel::setSelectionFromPreview(const QSet<QString>& ids)
{
    if (ids == m_state.selectedIDs)
        return;
    // Measured like any other change: the bar must not offer an older selection's size.
    m_state.selectedIDs = ids;
    updateSelectedSize();
}

// Answers are matched by their ids, not by a counter. If the selection goes from {a} to {a, b} and
// back to {a}, either measurement of {a} may be used, while the one for {a, b} is dropped.
void ScreenshotReviewModel::updateSelectedSize()
{
    const QSet<QString> copy = m_state.selectedIDs;
    if (copy.isEmpty()) {
        m_state.estimatedBytes = 0;
        m_state.isMeasuringSelectedSize = false;
        emit changed();
        return;
    }
    // estimatedBytes still holds the previous total until the answer arrives; this flag marks it
    // as out of date, and setTarget relies on that before reusing the number.
    m_state.isMeasuringSelectedSize = true;
    emit changed();
    PhotoReviewJobs::measure(
        copy, this,
        [this](const QSet<QString>& ids, qint64 bytes) {
            // A total for a selection that has changed since is dropped.
            if (ids != m_state.selectedIDs)
                return;
            m_state.estimatedBytes = bytes;
            m_state.isMeasuringSelectedSize = false;
            emit changed();
        },
        injectedLibrary());
}

void ScreenshotReviewModel::setTarget(const PhotoLibraryDeleteTarget& target)
{
    m_state.deleteTarget = target;
    m_state.targetBytes.reset();
    // Raised before the shortcut below, so that a late answer to an earlier question cannot
    // overwrite a size taken from the selection.
    const quint64 generation = ++m_targetGeneration;
    // The measured size of the whole selection serves a question about the whole selection.
    if (target.kind == PhotoLibraryDeleteTarget::Kind::all && target.ids == m_state.selectedIDs
        && !m_state.isMeasuringSelectedSize) {
        m_state.targetBytes = m_state.estimatedBytes;
        emit changed();
        return;
    }
    emit changed();
    PhotoReviewJobs::measure(
        target.ids, this,
        [this, generation](const QSet<QString>&, qint64 bytes) {
            // The generation catches a newer or cancelled question. executeDelete clears the
            // target without raising it, so the second test is what drops an answer that comes
            // after the deletion was confirmed.
            if (generation != m_targetGeneration || !m_state.deleteTarget)
                return;
            m_state.targetBytes = bytes;
            emit changed();
        },
        injectedLibrary());
}

void ScreenshotReviewModel::askToDeleteAll()
{
    if (m_state.selectedIDs.isEmpty() || m_state.isDeleting)
        return;
    setTarget(PhotoLibraryDeleteTarget::all(m_state.selectedIDs));
}

void ScreenshotReviewModel::askToDeleteMonth(const PhotoLibraryMonthGroup& group)
{
    if (m_state.isDeleting)
        return;
    // Only the selected part of the month is asked about: with 2 of 5 selected, the target holds 2
    // ids.
    QSet<QString> ids;
    for (const PhotoLibraryCandidate& candidate : group.candidates)
        if (m_state.selectedIDs.contains(candidate.id))
            ids.insert(candidate.id);
    if (ids.isEmpty())
        return;
    setTarget(PhotoLibraryDeleteTarget::group(group.title, ids));
}

void ScreenshotReviewModel::cancelDelete()
{
    m_state.deleteTarget.reset();
    m_state.targetBytes.reset();
    // Without this step, a measurement still running for the cancelled question could fill in the
    // size of a question asked later.
    ++m_targetGeneration;
    emit changed();
}

void ScreenshotReviewModel::executeDelete()
{
    if (!m_state.deleteTarget || m_state.isDeleting)
        return;
    // The ids are copied because resetting the target destroys them, and the count and size
    // because the callback runs after the target is gone. A size not yet measured is recorded as
    // 0.
    const QSet<QString> ids = m_state.deleteTarget->ids;
    const int count = int(ids.size());
    const qint64 bytes = m_state.targetBytes.value_or(0);
    m_state.deleteTarget.reset();
    deletePhotos(ids, QString::fromLatin1(kToolID), [this, count, bytes] {
        // The base class has already taken the deleted ids out of the selection, so this measures
        // only what is left. The list still contains the deleted screenshots until the read
        // started by refreshCount is applied.
        updateSelectedSize();
        refreshCount();
        m_state.lastDeletedCount = count;
        m_state.lastDeletedBytes = bytes;
        m_state.showSafeDeleteBanner = true;
        emit changed();
    });
}

void ScreenshotReviewModel::openPreview(const QString& id, const QStringList& pageIDs)
{
    // Without page ids the preview gets a single page, the tapped screenshot itself, so its page
    // list is never empty.
    m_state.previewingItem = PhotoLibraryPreviewItem{id, pageIDs.isEmpty() ? QStringList{id} : pageIDs};
    emit changed();
}

void ScreenshotReviewModel::closePreview()
{
    m_state.previewingItem.reset();
    emit changed();
}

void ScreenshotReviewModel::dismissBanner()
{
    m_state.showSafeDeleteBanner = false;
    emit changed();
}
