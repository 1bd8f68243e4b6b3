#include "Features/ToolDestinationRouter.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/ToolDescriptor.h"
#include "Features/ComingSoonView.h"
#include "Platform/Modules/ToolLibrary.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QWidget>

namespace {

// The registered builders by id, and what the check found; written once, on the GUI thread,
// when the tools' library loads.
QHash<QString, ToolDestinationRouter::ScreenFactory>& registeredScreens()
{
    static QHash<QString, ToolDestinationRouter::ScreenFactory> screens;
    return screens;
}

QStringList& registeredProblems()
{
    static QStringList problems;
    return problems;
}

// Ends text editing wherever the focus is (the "Done" key above on-screen keyboards).
void attachKeyboardDismiss(QWidget* screen)
{
    auto* done = new QAction(AppLocalization::string(QStringLiteral("common.done")), screen);
    done->setObjectName(QStringLiteral("keyboard-dismiss"));
    QObject::connect(done, &QAction::triggered, [] {
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
    });
    screen->addAction(done);
}

// The screens are built by the tools' library, loaded the first time one is asked for.
bool factoriesReady()
{
    if (registeredScreens().isEmpty())
        ToolLibrary::ensureLoaded();
    return !registeredScreens().isEmpty();
}

// The screen of a table row, built with what it takes of `handed`; none without a builder.
QWidget* routedScreen(const QString& id, const HandedFiles& handed, QWidget* parent)
{
    const ToolDescriptor* row = ToolDescriptors::find(id);
    if (!row || !factoriesReady())
        return nullptr;
    const ToolDestinationRouter::ScreenFactory make = registeredScreens().value(id);
    if (!make)
        return nullptr;
    switch (row->takes) {
    case ToolFilesTaken::None:
        return make(HandedFiles{}, parent);
    case ToolFilesTaken::First:
        return make(HandedFiles{handed.files.mid(0, 1), handed.owner}, parent);
    case ToolFilesTaken::All:
        return make(handed, parent);
    }
    return nullptr;
}

QWidget* withKeyboardDismiss(QWidget* screen, QWidget* parent)
{
    if (!screen)
        screen = ToolDestinationRouter::placeholder(parent);
    attachKeyboardDismiss(screen);
    return screen;
}

} // namespace

QStringList ToolDestinationRouter::registerScreens(const QList<Screen>& screens)
{
    QStringList ids;
    QHash<QString, ScreenFactory>& registered = registeredScreens();
    registered.clear();
    for (const Screen& screen : screens) {
        ids << screen.id;
        if (screen.make && ToolDescriptors::find(screen.id))
            registered.insert(screen.id, screen.make);
    }
    registeredProblems() = ToolDescriptors::registrationProblems(ids);
    return registeredProblems();
}

QStringList ToolDestinationRouter::registrationProblems()
{
    return registeredProblems();
}

QWidget* ToolDestinationRouter::placeholder(QWidget* parent)
{
    return new ComingSoonView(parent);
}

QWidget* ToolDestinationRouter::destination(const QString& id, QWidget* parent)
{
    return withKeyboardDismiss(routedScreen(id, HandedFiles{}, parent), parent);
}

QWidget* ToolDestinationRouter::destinationWithFile(const QString& id, const QString& path, QWidget* parent)
{
    return destinationWithFiles(id, {PickedFile{path, QFileInfo(path).fileName()}}, parent);
}

QWidget* ToolDestinationRouter::destinationWithFiles(const QString& id, const QList<PickedFile>& files, QWidget* parent,
                                                     std::shared_ptr<void> owner)
{
    return withKeyboardDismiss(routedScreen(id, HandedFiles{files, std::move(owner)}, parent), parent);
}

const QStringList& ToolDestinationRouter::knownIds()
{
    // The catalogue asks at start, before the tools' library is loaded.
    return ToolDescriptors::ids();
}

bool ToolDestinationRouter::hasScreen(const QString& id)
{
    return ToolDescriptors::find(id) != nullptr;
}
