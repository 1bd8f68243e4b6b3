#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/JunkCleanerService.h"
#include "Core/Services/OutputLeftovers.h"
#include "Core/Services/RemovalGuard.h"
#include "Core/Services/RunJournal.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "TolvaneApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

namespace {

// The program's own options: --help and --version, answered on the terminal.
void addOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        AppLocalization::format(QStringLiteral("command-line.description"), {QStringLiteral(TOLVANE_VERSION)}));
    parser.addHelpOption();
    parser.addVersionOption();
}

// Answers --help and --version before anything connects to the display (a core application
// needs none), so they work on a terminal without a desktop. A command line with other options
// (Qt's own, such as -platform) is read again once the application has taken its own out.
void answerPlainRequests(int argc, char** argv)
{
    QCoreApplication core(argc, argv);
    QCommandLineParser parser;
    addOptions(parser);
    if (!parser.parse(QCoreApplication::arguments()))
        return;
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication::setOrganizationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION));
    answerPlainRequests(argc, argv);
    QApplication app(argc, argv);
    {
        // Unknown options are refused with the reason; --help and --version after Qt's own.
        QCommandLineParser parser;
        addOptions(parser);
        parser.process(app);
    }
    SharedImageProcessingContext::installImageAllocationLimit();
    // The menu entry's name (app.tolvane.Tolvane.desktop): Wayland compositors match the window
    // to it by this id; on X11 the window's class is the application name, the entry's
    // StartupWMClass.
    QApplication::setDesktopFileName(QStringLiteral("app.tolvane.Tolvane"));
    // The installed icon (hicolor theme) for window managers that draw the window's own icon;
    // a program run from the build folder has none and keeps the default.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("app.tolvane.Tolvane")));
    // Copies of picked files that an earlier run could not remove when it ended; the whole
    // outputs of runs that never ended go into the history, their hidden, unfinished ones go.
    WorkingCopyFolder::removeLeftovers();
    RunJournal::settleAbandoned(HistoryContainer::defaultDatabasePath());
    OutputLeftovers::removeAbandoned({FileExportService::livePath(), FileExportService::temporaryRoot()});
    // The junk cleaner removes files only inside the user's home (and folders the user picks).
    RemovalGuard::setAllowedRoots({JunkCleanerService::realUserHomeURL().toLocalFile()});
    return TolvaneApp::run(app);
}
