/*
 * Picks the large photos out of the newest images and keeps a selection over them.
 * refreshCandidates gives readLibrary two functions: one fetches and filters, the other puts the
 * outcome into the state and emits changed(). Deletion takes two steps, askToDelete and then
 * deleteSelected, which reads the library again once the deletion has answered.
 */
#include "Features/Organization/PhotoLibrary/HighResolutionPhotoModel.h"

#include <algorithm>
#include <utility>

HighResolutionPhotoModel::HighResolutionPhotoModel(std::shared_ptr<PhotoLibrary> library, SettingsStore* settings,
                                                   QObject* parent)
    : PhotoSelectionReviewModel(std::move(library), settings, parent)
{
    m_state.authorization = this->library()->authorizationStatus();
}

QList<HighResolutionPhoto> HighResolutionPhotoModel::candidatesAmong(const QList<PhotoAsset>& newestImages)
{
    QList<HighResolutionPhoto> found;
    for (const PhotoAsset& asset : newestImages.mid(0, kFetchLimit)) {
        const HighResolutionPhoto photo = HighResolutionPhoto::from(asset);
        // The limit is inclusive: 4000 x 3000 is exactly 12,000,000 and stays, 3999 x 3000 is
        // 11,997,000 and drops out.
        if (photo.width > 0 && photo.height > 0 && photo.pixelCount() >= kMinimumPixels)
            found.append(photo);
    }
    // Equal sizes keep their order, the newer first.
    std::stable_sort(found.begin(), found.end(), [](const HighResolutionPhoto& a, const HighResolutionPhoto& b) {
        return a.pixelCount() > b.pixelCount();
    });
    // Cut only after sorting, so that the 200 kept are the largest and not the newest.
    return found.mid(0, kListCap);
}

void HighResolutionPhotoModel::refreshCandidates(bool showLoading)
{
    if (!m_state.hasAccess())
        return;
    // The reading function captures the library and not this; the state is touched only in the
    // second function.
    readLibrary(
        m_state.isLoading, showLoading,
        [lib = library()] {
            const QList<PhotoAsset> images =
                lib->fetchAssets(PhotoAssetMediaType::image, newestFirst()).mid(0, kFetchLimit);
            // The count is taken before the size filter, so it says how many images were looked
            // at, 500 at most.
            return std::make_pair(candidatesAmong(images), images.size());
        },
        [this](const std::pair<QList<HighResolutionPhoto>, qsizetype>& read) {
            const auto& [candidates, scanned] = read;
            m_state.candidates = candidates;
            m_state.scannedCount = scanned;
            // Photos that left the list leave the selection.
            QSet<QString> listed;
            for (const HighResolutionPhoto& photo : candidates)
                listed.insert(photo.id);
            m_state.selectedIDs.intersect(listed);
            emit changed();
        });
}

void HighResolutionPhotoModel::selectAll()
{
    m_state.selectedIDs.clear();
    for (const HighResolutionPhoto& photo : std::as_const(m_state.candidates))
        m_state.selectedIDs.insert(photo.id);
    emit changed();
}

void HighResolutionPhotoModel::askToDelete()
{
    if (m_state.selectedIDs.isEmpty())
        return;
    m_state.showingDeleteConfirmation = true;
    emit changed();
}

void HighResolutionPhotoModel::cancelDelete()
{
    m_state.showingDeleteConfirmation = false;
    emit changed();
}

void HighResolutionPhotoModel::deleteSelected()
{
    m_state.showingDeleteConfirmation = false;
    // A second confirmation during a running deletion starts nothing, but the lowered flag still
    // has to be announced.
    if (m_state.selectedIDs.isEmpty() || m_state.isDeleting) {
        emit changed();
        return;
    }
    deletePhotos(m_state.selectedIDs, QString::fromLatin1(kToolID), [this] {
        emit changed();
        refreshCandidates();
    });
}
