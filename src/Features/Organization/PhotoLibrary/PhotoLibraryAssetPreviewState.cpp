/*
 * Keeps the preview's paging position and reads or rewrites the mark of the item on screen. The
 * constructor copies the identifier list and picks the starting page; from then on only
 * setCurrentIndex moves the position. Title and marks both go through currentID, which settles the
 * empty-list case for them. Marks are not cached here: each query or toggle asks the binding for
 * the set again.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetPreviewState.h"

#include "Core/Localization/AppLocalization.h"

#include <algorithm>

PhotoLibrarySelectionBinding PhotoLibrarySelectionBinding::to(QSet<QString>* selection)
{
    // Both lambdas hold the bare pointer, while get returns a copy, so editing its result changes
    // nothing until set is called.
    return {[selection] { return *selection; }, [selection](const QSet<QString>& ids) { *selection = ids; }};
}

namespace PhotoLibraryPreviewPages {

PhotoLibraryPreviewPageKind kind(const std::optional<PhotoAsset>& asset)
{
    if (!asset)
        return PhotoLibraryPreviewPageKind::photo;
    // Tested before the Live Photo check, so a video asset is a video whatever isLivePhoto() says.
    if (asset->mediaType == PhotoAssetMediaType::video)
        return PhotoLibraryPreviewPageKind::video;
    if (asset->isLivePhoto())
        return PhotoLibraryPreviewPageKind::livePhoto;
    return PhotoLibraryPreviewPageKind::photo;
}

QString kindTitleKey(const PhotoAsset& asset)
{
    if (asset.mediaType == PhotoAssetMediaType::video)
        return L10N_KEY("photo.video-preview.title");
    if (asset.isLivePhoto())
        return L10N_KEY("photo.live-photo.title");
    return L10N_KEY("photo.preview.title");
}

} // namespace PhotoLibraryPreviewPages

PhotoLibraryAssetPreviewState::PhotoLibraryAssetPreviewState(const PhotoLibraryPreviewItem& item,
                                                             std::optional<PhotoLibrarySelectionBinding> selection)
    : m_identifiers(item.allIdentifiers), m_currentIndex(startingIndex(item)), m_selection(std::move(selection))
{
}

int PhotoLibraryAssetPreviewState::startingIndex(const PhotoLibraryPreviewItem& item)
{
    // indexOf gives -1 for an identifier that is not in the list, which max turns into 0. An empty
    // list also starts at 0, and currentID then returns nothing.
    return std::max(0, int(item.allIdentifiers.indexOf(item.identifier)));
}

bool PhotoLibraryAssetPreviewState::setCurrentIndex(int index)
{
    // Refusing the current index lets a caller take true as a real page change.
    if (index < 0 || index >= count() || index == m_currentIndex)
        return false;
    m_currentIndex = index;
    return true;
}

std::optional<QString> PhotoLibraryAssetPreviewState::currentID() const
{
    if (m_identifiers.isEmpty())
        return std::nullopt;
    if (m_currentIndex >= 0 && m_currentIndex < count())
        return m_identifiers.at(m_currentIndex);
    return m_identifiers.first();
}

QString PhotoLibraryAssetPreviewState::title(const std::optional<PhotoAsset>& currentAsset) const
{
    if (count() >= 2)
        return QString::number(m_currentIndex + 1) + QStringLiteral(" / ") + QString::number(count());
    if (!currentID() || !currentAsset)
        return QString();
    return AppLocalization::string(PhotoLibraryPreviewPages::kindTitleKey(*currentAsset));
}

bool PhotoLibraryAssetPreviewState::isCurrentMarked() const
{
    const std::optional<QString> id = currentID();
    return m_selection && id && m_selection->get().contains(*id);
}

bool PhotoLibraryAssetPreviewState::toggleCurrentMark()
{
    const std::optional<QString> id = currentID();
    if (!m_selection || !id)
        return false;
    // The edit happens on a copy that is written back whole, so set is called once per toggle.
    // With {a, b} and b on screen, {a} is written and false returned.
    QSet<QString> ids = m_selection->get();
    const bool marked = ids.contains(*id);
    if (marked)
        ids.remove(*id);
    else
        ids.insert(*id);
    m_selection->set(ids);
    return !marked;
}
