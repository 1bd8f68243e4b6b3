/*
 * Turns a tool id into a widget. The id must have a row in the tools' table; if it has no builder
 * yet, the library of its family is loaded, which is expected to register one. The handed files
 * are then cut down to what the row takes, and the builder is called. Wherever this path ends
 * without a widget, the placeholder takes its place, and either one gets the keyboard-dismiss
 * action. The builders and the problems found on registration sit in two static stores that
 * registerScreens fills and the other functions read.
 */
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
    // Made on first use, so the table exists for whichever library registers first.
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
    // The screen owns the action, so both go together. The focused widget is looked up when the
    // action fires, so fields created later are covered too.
    auto* done = new QAction(AppLocalization::string(QStringLiteral("common.done")), screen);
    done->setObjectName(QStringLiteral("keyboard-dismiss"));
    QObject::connect(done, &QAction::triggered, [] {
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
    });
    screen->addAction(done);
}

// The screens are built by their family's library, loaded the first time one is asked for.
bool factoryReady(const QString& id)
{
    if (!registeredScreens().contains(id))
        ToolLibrary::ensureLoaded(ToolDestinationRouter::family(id));
    // Looks again instead of relying on the load: the library may fail to load, or registration
    // may have refused this builder.
    return registeredScreens().contains(id);
}

// The screen of a table row, built with what it takes of `handed`; none without a builder.
QWidget* routedScreen(const QString& id, const HandedFiles& handed, QWidget* parent)
{
    // Unknown ids stop here, before a library is loaded for them; family() would answer Common for
    // such an id.
    const ToolDescriptor* row = ToolDescriptors::find(id);
    if (!row || !factoryReady(id))
        return nullptr;
    const ToolDestinationRouter::ScreenFactory make = registeredScreens().value(id);
    if (!make)
        return nullptr;
    // With three files handed over, None passes no files and no owner, First passes file 0 with
    // the owner, and All passes the three as they are. mid(0, 1) of an empty list is empty, so a
    // screen opened without files needs no case of its own.
    switch (row->takes) {
    case ToolFilesTaken::None:
        return make(HandedFiles{}, parent);
    case ToolFilesTaken::First:
        return make(HandedFiles{handed.files.mid(0, 1), handed.owner}, parent);
    case ToolFilesTaken::All:
        return make(handed, parent);
    }
    // A `takes` value without a case above ends here and gets the placeholder.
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

// An id missing from the map counts as Common. A tool built in another library therefore needs an
// entry here as well, or registerScreens refuses its builder.
ToolLibrary::Family ToolDestinationRouter::family(const QString& id)
{
    using F = ToolLibrary::Family;
    // The tools whose screens need more than the common library; every other id is built there.
    static const QHash<QString, F> families{
        {QStringLiteral("video-slimming"), F::Media},
        {QStringLiteral("video-to-audio"), F::Media},
        {QStringLiteral("video-to-gif"), F::Media},
        {QStringLiteral("live-photo"), F::Media},
        {QStringLiteral("settings"), F::Media}, // the photo library's folder and access
        {QStringLiteral("scan-ocr"), F::Vision},
        {QStringLiteral("scan-correct"), F::Vision},
        {QStringLiteral("image-enhance"), F::Vision},
        {QStringLiteral("image-resize"), F::Vision},
        {QStringLiteral("image-watermark-privacy"), F::Vision},
        {QStringLiteral("privacy-redaction"), F::Vision},
        {QStringLiteral("image-annotation"), F::Vision},
        {QStringLiteral("smart-erase"), F::Vision},
        {QStringLiteral("image-background-removal"), F::Vision},
        {QStringLiteral("background-replacement"), F::Vision},
        {QStringLiteral("qr-code"), F::Vision},
        {QStringLiteral("barcode-generator"), F::Vision},
        {QStringLiteral("local-transfer"), F::Vision}, // its address as a QR code
        {QStringLiteral("photo-library-overview"), F::Photos},
        {QStringLiteral("similar-photos"), F::Photos},
        {QStringLiteral("blur-photo-review"), F::Photos},
        {QStringLiteral("burst-photo-review"), F::Photos},
        {QStringLiteral("screenshot-review"), F::Photos},
        {QStringLiteral("high-resolution-photos"), F::Photos},
        {QStringLiteral("mac-app-uninstaller"), F::System},
        {QStringLiteral("mac-startup-items"), F::System},
    };
    return families.value(id, F::Common);
}

bool ToolDestinationRouter::screenLoaded(const QString& id)
{
    return ToolLibrary::isLoaded(family(id));
}

// The checks run in order and a builder gets at most one problem. For example, "qr-code"
// registered with Family::System is reported and not stored, because family() says Vision. Of two
// builders for one id the first stays. A null builder is passed over without a message here;
// registrationProblems names its id once the family is loaded.
QStringList ToolDestinationRouter::registerScreens(ToolLibrary::Family family, const QList<Screen>& screens)
{
    QStringList problems;
    // A reference, so each insert is seen by the next round and a duplicate within the same list
    // is found too.
    QHash<QString, ScreenFactory>& registered = registeredScreens();
    for (const Screen& screen : screens) {
        if (!ToolDescriptors::find(screen.id))
            problems << QStringLiteral("a screen for the unknown id \"%1\"").arg(screen.id);
        else if (registered.contains(screen.id))
            problems << QStringLiteral("two screens for \"%1\"").arg(screen.id);
        else if (ToolDestinationRouter::family(screen.id) != family)
            problems << QStringLiteral("the screen for \"%1\" is in another family's library").arg(screen.id);
        else if (screen.make)
            registered.insert(screen.id, screen.make);
    }
    registeredProblems() << problems;
    return problems;
}

QStringList ToolDestinationRouter::registrationProblems()
{
    // Works on a copy: the missing builders are found afresh on each call and do not pile up in
    // the stored list.
    QStringList problems = registeredProblems();
    for (const QString& id : ToolDescriptors::ids())
        if (!registeredScreens().contains(id) && ToolLibrary::isLoaded(family(id)))
            problems << QStringLiteral("no screen for \"%1\"").arg(id);
    return problems;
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
    // The name is cut from the path text: "/tmp/a/long.png" gives "long.png". No owner goes along,
    // so the caller has to keep the file in place while the screen needs it.
    return destinationWithFiles(id, {PickedFile{path, QFileInfo(path).fileName()}}, parent);
}

QWidget* ToolDestinationRouter::destinationWithFiles(const QString& id, const QList<PickedFile>& files, QWidget* parent,
                                                     std::shared_ptr<void> owner)
{
    // The temporary HandedFiles ends with this statement; after that the owner lives on only
    // through copies held by the screen or the caller.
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
