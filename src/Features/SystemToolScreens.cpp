// The screens of the system family: installed applications and autostart entries (libflatpak, GLib). Built into
// libtolvane_system_ui.so, which ToolLibrary loads the first time one of them opens.
#include "Features/ToolScreens.h"

#include "Features/Organization/AppUninstaller/AppUninstallerView.h"
#include "Features/Organization/StartupItems/StartupItemsView.h"

#include <QLoggingCategory>
#include <QWidget>

namespace {
Q_LOGGING_CATEGORY(lcSystemScreens, "tolvane.tool-screens.system")
} // namespace

const QList<ToolDestinationRouter::Screen>& ToolScreens::systemScreens()
{
    using In = const HandedFiles&;
    // clang-format off
    static const QList<ToolDestinationRouter::Screen> list{
        {QStringLiteral("mac-app-uninstaller"), [](In, QWidget* p) -> QWidget* { return new AppUninstallerView(nullptr, p); }},
        {QStringLiteral("mac-startup-items"), [](In, QWidget* p) -> QWidget* { return new StartupItemsView(nullptr, p); }},
    };
    // clang-format on
    return list;
}

extern "C" Q_DECL_EXPORT void tolvane_system_screens_install(bool programSetUp)
{
    for (const QString& problem :
         ToolDestinationRouter::registerScreens(ToolLibrary::Family::System, ToolScreens::systemScreens()))
        qCWarning(lcSystemScreens) << "screen registration:" << problem;
    Q_UNUSED(programSetUp);
}
