#pragma once

#include "Features/ToolDestinationRouter.h"

#include <QList>

// The tools' screens, built by id: the factories behind ToolDestinationRouter, which each family's
// library registers when it is loaded (ToolLibrary), with what the running program sets up there
// (the photo library's access dialog and Recently Deleted links, the PDF maker of image
// conversion, the Recently Deleted expiry). One list per library, each defined in it.
namespace ToolScreens {
const QList<ToolDestinationRouter::Screen>& commonScreens(); // libtolvane_ui
const QList<ToolDestinationRouter::Screen>& mediaScreens();  // libtolvane_media_ui
const QList<ToolDestinationRouter::Screen>& visionScreens(); // libtolvane_vision_ui
const QList<ToolDestinationRouter::Screen>& photosScreens(); // libtolvane_photos_ui
const QList<ToolDestinationRouter::Screen>& systemScreens(); // libtolvane_system_ui
} // namespace ToolScreens
