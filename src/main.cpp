#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/JunkCleanerService.h"
#include "Core/Services/OutputLeftovers.h"
#include "Core/Services/RemovalGuard.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "TolvaneApp.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SharedImageProcessingContext::installImageAllocationLimit();
    QApplication::setOrganizationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION));
    // The menu entry's name (app.tolvane.Tolvane.desktop): Wayland compositors match the window
    // to it by this id; on X11 the window's class is the application name, the entry's
    // StartupWMClass.
    QApplication::setDesktopFileName(QStringLiteral("app.tolvane.Tolvane"));
    // The installed icon (hicolor theme) for window managers that draw the window's own icon;
    // a program run from the build folder has none and keeps the default.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("app.tolvane.Tolvane")));
    // Copies of picked files that an earlier run could not remove when it ended, and the
    // hidden, unfinished outputs of runs that never ended.
    WorkingCopyFolder::removeLeftovers();
    OutputLeftovers::removeAbandoned({FileExportService::livePath(), FileExportService::temporaryRoot()});
    // The junk cleaner removes files only inside the user's home (and folders the user picks).
    RemovalGuard::setAllowedRoots({JunkCleanerService::realUserHomeURL().toLocalFile()});
    return TolvaneApp::run(app);
}
