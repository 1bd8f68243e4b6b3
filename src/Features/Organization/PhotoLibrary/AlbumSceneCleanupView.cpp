#include "Features/Organization/PhotoLibrary/AlbumSceneCleanupView.h"

#include "Features/ComingSoonView.h"

QWidget* AlbumSceneCleanupView::create(AlbumSceneFilter filter, QWidget* parent) {
    auto* page = new ComingSoonView(parent);
    page->setProperty("albumScene", AlbumSceneFilters::rawValue(filter));
    return page;
}
