#include "Features/ToolDestinationRouter.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/ComingSoonView.h"
#include "Platform/Modules/ToolLibrary.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

namespace {

ToolDestinationRouter::ScreenFactory g_make = nullptr;
ToolDestinationRouter::ScreenWithFileFactory g_makeWithFile = nullptr;

// The screens are built by the tools' library, loaded the first time one is asked for.
bool factoriesReady()
{
    if (!g_make)
        ToolLibrary::ensureLoaded();
    return g_make != nullptr;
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

} // namespace

void ToolDestinationRouter::setScreenFactories(ScreenFactory make, ScreenWithFileFactory makeWithFile)
{
    g_make = make;
    g_makeWithFile = makeWithFile;
}

QWidget* ToolDestinationRouter::placeholder(QWidget* parent)
{
    return new ComingSoonView(parent);
}

QWidget* ToolDestinationRouter::destination(const QString& id, QWidget* parent)
{
    QWidget* screen = nullptr;
    if (hasScreen(id) && factoriesReady())
        screen = g_make(id, parent);
    if (!screen)
        screen = placeholder(parent);
    attachKeyboardDismiss(screen);
    return screen;
}

QWidget* ToolDestinationRouter::destinationWithFile(const QString& id, const QString& path, QWidget* parent)
{
    QWidget* screen = nullptr;
    if (hasScreen(id) && factoriesReady())
        screen = g_makeWithFile(id, path, parent);
    if (!screen)
        screen = placeholder(parent);
    attachKeyboardDismiss(screen);
    return screen;
}

const QStringList& ToolDestinationRouter::knownIds()
{
    // Every id here has a screen in the tools' library (ToolScreens), in this order; the
    // catalogue asks at start, before that library is loaded.
    static const QStringList ids{
        QStringLiteral("image-to-pdf"),
        QStringLiteral("pdf-merge-split"),
        QStringLiteral("pdf-compress"),
        QStringLiteral("pdf-page-organizer"),
        QStringLiteral("pdf-signature-watermark"),
        QStringLiteral("pdf-password"),
        QStringLiteral("scan-ocr"),
        QStringLiteral("scan-correct"),
        QStringLiteral("image-enhance"),
        QStringLiteral("image-resize"),
        QStringLiteral("photo-library-overview"),
        QStringLiteral("similar-photos"),
        QStringLiteral("blur-photo-review"),
        QStringLiteral("burst-photo-review"),
        QStringLiteral("screenshot-review"),
        QStringLiteral("high-resolution-photos"),
        QStringLiteral("image-compress"),
        QStringLiteral("image-format"),
        QStringLiteral("long-image"),
        QStringLiteral("image-watermark-privacy"),
        QStringLiteral("qr-code"),
        QStringLiteral("batch-rename"),
        QStringLiteral("zip-tool"),
        QStringLiteral("large-file-discovery"),
        QStringLiteral("image-background-removal"),
        QStringLiteral("background-replacement"),
        QStringLiteral("grid-slice"),
        QStringLiteral("privacy-redaction"),
        QStringLiteral("image-annotation"),
        QStringLiteral("smart-erase"),
        QStringLiteral("collage"),
        QStringLiteral("video-slimming"),
        QStringLiteral("live-photo"),
        QStringLiteral("file-hash"),
        QStringLiteral("text-encoding"),
        QStringLiteral("video-to-audio"),
        QStringLiteral("barcode-generator"),
        QStringLiteral("file-splitter-merger"),
        QStringLiteral("local-transfer"),
        QStringLiteral("video-to-gif"),
        QStringLiteral("mac-junk-cleaner"),
        QStringLiteral("mac-system-monitor"),
        QStringLiteral("mac-app-uninstaller"),
        QStringLiteral("mac-startup-items"),
        QStringLiteral("mac-system-tweaks"),
        QStringLiteral("disk-duplicate-finder"),
        QStringLiteral("text-diff"),
        QStringLiteral("app-icon-generator"),
        QStringLiteral("settings"),
        QStringLiteral("recent"),
    };
    return ids;
}

bool ToolDestinationRouter::hasScreen(const QString& id)
{
    return knownIds().contains(id);
}
