/*
 * Builds popup menus that hand files or a piece of text to the clipboard, the desktop's default
 * applications or a mail program. Creating a menu is separate from showing it: the create
 * functions only return a menu, and the present functions pass it on to be popped up and deleted
 * after it hides. Each action carries its own copy of the paths or text, so nothing refers back to
 * the caller's data once the menu is open.
 */
#include "Shared/Components/ShareSheet.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Desktop/ShareActions.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"

#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QWidget>

namespace {
// A menu entry showing `symbol` and the text of `key`, named `objectName`, that runs `run`.
template <typename Run>
QAction* addShareAction(QMenu* menu, const QString& symbol, const QString& key, const QString& objectName, Run run)
{
    QAction* action =
        menu->addAction(SymbolImage::icon(symbol, AppTheme::ink()), ButtonText::escaped(AppLocalization::string(key)));
    action->setObjectName(objectName);
    // No receiver object is given, so the connection lasts as long as the action, which the menu
    // owns.
    QObject::connect(action, &QAction::triggered, std::move(run));
    return action;
}

// Shows `menu` under `anchor` (at the pointer without one). The menu's actions copy what they
// need, so it can go as soon as it closes.
void popShareMenu(QMenu* menu, QWidget* anchor)
{
    // Deletion is deferred to the event loop because a picked entry's triggered signal can come
    // after aboutToHide; deleting at once would lose it.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // The point (0, height) is the anchor's bottom left corner, so the menu opens directly beneath
    // it.
    const QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos();
    menu->popup(at);
}
} // namespace

QMenu* ShareSheet::createMenu(QWidget* parent, const QStringList& paths)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("share-menu"));
    // The clipboard takes ownership of the mime data, hence the release from the smart pointer.
    QAction* copy = addShareAction(
        menu, QStringLiteral("doc.on.doc"), L10N_KEY("share.copy"), QStringLiteral("share-copy"),
        [paths] { QGuiApplication::clipboard()->setMimeData(ShareActions::clipboardData(paths).release()); });
    QAction* open = addShareAction(menu, QStringLiteral("arrow.up.forward.app"), L10N_KEY("share.open"),
                                   QStringLiteral("share-open"), [paths] {
                                       for (const QUrl& url : ShareActions::fileUrls(paths))
                                           QDesktopServices::openUrl(url);
                                   });
    QList<QAction*> actions{copy, open};
    // The mailer is looked up once, while the menu is built, and captured for the later click. It
    // is started detached so that it can outlive this application.
    if (const QString mailer = ShareActions::mailProgram(); !mailer.isEmpty())
        actions << addShareAction(
            menu, QStringLiteral("envelope"), L10N_KEY("share.mail"), QStringLiteral("share-mail"),
            [mailer, paths] { QProcess::startDetached(mailer, ShareActions::mailDraftArguments(paths)); });
    // Without paths the entries stay visible but greyed out.
    for (QAction* action : actions)
        action->setEnabled(!paths.isEmpty());
    return menu;
}

void ShareSheet::present(QWidget* anchor, const QStringList& paths)
{
    // The anchor is also the menu's parent, so an anchor destroyed while the menu is open takes
    // the menu with it.
    popShareMenu(createMenu(anchor, paths), anchor);
}

QMenu* ShareSheet::createTextMenu(QWidget* parent, const QString& text)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("share-text-menu"));
    addShareAction(menu, QStringLiteral("doc.on.doc"), L10N_KEY("share.copy"), QStringLiteral("share-copy"),
                   [text] { QGuiApplication::clipboard()->setText(text); });
    if (const QString mailer = ShareActions::mailProgram(); !mailer.isEmpty())
        addShareAction(menu, QStringLiteral("envelope"), L10N_KEY("share.mail"), QStringLiteral("share-mail"),
                       [mailer, text] { QProcess::startDetached(mailer, ShareActions::mailTextDraftArguments(text)); });
    return menu;
}

void ShareSheet::presentText(QWidget* anchor, const QString& text)
{
    popShareMenu(createTextMenu(anchor, text), anchor);
}
