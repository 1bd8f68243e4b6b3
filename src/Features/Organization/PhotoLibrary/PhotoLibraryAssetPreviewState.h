#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryPreviewItem.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A two-way reference to a review screen's selection (the local identifiers marked for
// deletion): the preview reads it and writes the whole set back, so the screen can redraw.
struct PhotoLibrarySelectionBinding {
    std::function<QSet<QString>()> get;
    std::function<void(const QSet<QString>&)> set;

    // Reads and writes `selection` in place; it must outlive the binding.
    static PhotoLibrarySelectionBinding to(QSet<QString>* selection);
};

// Which page shows an asset.
enum class PhotoLibraryPreviewPageKind { photo, video, livePhoto };

namespace PhotoLibraryPreviewPages {
// Videos get the video page, Live Photos the Live Photo page, every other photo and a missing
// or not yet known asset the zoomable photo page.
PhotoLibraryPreviewPageKind kind(const std::optional<PhotoAsset>& asset);
// The key of the title for one item of that kind.
QString kindTitleKey(const PhotoAsset& asset);
} // namespace PhotoLibraryPreviewPages

// The paging and marking logic of the full-screen preview, apart from its widgets: the
// fixed list of identifiers, the page on screen (no wrapping at the ends), its title and the
// mark of the current item in the caller's selection.
class PhotoLibraryAssetPreviewState {
public:
    PhotoLibraryAssetPreviewState(const PhotoLibraryPreviewItem& item,
                                  std::optional<PhotoLibrarySelectionBinding> selection);

    // The position of the first identifier equal to `item.identifier`, else 0.
    static int startingIndex(const PhotoLibraryPreviewItem& item);

    const QStringList& identifiers() const { return m_identifiers; }
    int count() const { return int(m_identifiers.size()); }
    int currentIndex() const { return m_currentIndex; }
    // Moves to a page of the list; false (and no change) outside it or when already there.
    bool setCurrentIndex(int index);
    bool canShowPrevious() const { return m_currentIndex > 0; }
    bool canShowNext() const { return m_currentIndex + 1 < count(); }

    // The identifier on screen: the one at the current index, the first one when the index is
    // out of range, none for an empty list.
    std::optional<QString> currentID() const;

    // "3 / 5" with two or more pages; otherwise the looked-up kind title of the current asset,
    // empty when there is no current asset.
    QString title(const std::optional<PhotoAsset>& currentAsset) const;

    bool hasSelectionBinding() const { return m_selection.has_value(); }
    bool showsMarkingButton() const { return hasSelectionBinding() && currentID().has_value(); }
    bool isCurrentMarked() const;
    // Marks the current item when it is not marked, unmarks it when it is; other members of
    // the selection stay. Returns the new marked state (false without a selection).
    bool toggleCurrentMark();

private:
    QStringList m_identifiers;
    int m_currentIndex = 0;
    std::optional<PhotoLibrarySelectionBinding> m_selection;
};
