#pragma once

#include "Features/Organization/PhotoLibrary/AlbumSceneFilter.h"

class QWidget;

// The scene cleanup screen of one scene, opened from a row of the photo library overview.
// Until that screen is part of the program this builds the "coming soon" page, so the rows
// already lead somewhere; the overview only ever builds it through `create`.
class AlbumSceneCleanupView {
public:
    // A new screen for `filter`, in its initial state; it does no work until shown. The
    // page carries the scene's raw value in its "albumScene" property.
    static QWidget* create(AlbumSceneFilter filter, QWidget* parent = nullptr);
};
