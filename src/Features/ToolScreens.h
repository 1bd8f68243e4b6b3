#pragma once

#include "Features/ToolDestinationRouter.h"

#include <QList>

// The tools' screens, built by id: the factories behind ToolDestinationRouter, which the
// tools' library registers when it is loaded (ToolLibrary).
namespace ToolScreens {
// One builder per routed id (ToolDescriptors), registered with the router when the library loads.
const QList<ToolDestinationRouter::Screen>& screens();
// What the running program sets up once the tools are there: the photo library's access
// dialog and Recently Deleted links, the PDF maker of image conversion, the Recently Deleted
// expiry.
void installProgramSetUp();
} // namespace ToolScreens
