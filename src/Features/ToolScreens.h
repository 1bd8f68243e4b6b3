#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The tools' screens, built by id: the factories behind ToolDestinationRouter, which the
// tools' library registers when it is loaded (ToolLibrary).
namespace ToolScreens {
// A new screen for the id; none for an id without one.
QWidget* make(const QString& id, QWidget* parent);
// The screen of a tool that takes a file another screen hands it; other ids as make.
QWidget* makeWithFile(const QString& id, const QString& path, QWidget* parent);
// The ids that have a screen, in the router's order.
QStringList ids();
// What the running program sets up once the tools are there: the photo library's access
// dialog and Recently Deleted links, the PDF maker of image conversion, the Recently Deleted
// expiry.
void installProgramSetUp();
} // namespace ToolScreens
