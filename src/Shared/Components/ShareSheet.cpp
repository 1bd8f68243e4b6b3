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

QMenu* ShareSheet::createMenu(QWidget* parent, const QStringList& paths)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("share-menu"));
    const QColor iconColor = AppTheme::ink();

    QAction* copy = menu->addAction(SymbolImage::icon(QStringLiteral("doc.on.doc"), iconColor),
                                    ButtonText::escaped(AppLocalization::string(QStringLiteral("share.copy"))));
    copy->setObjectName(QStringLiteral("share-copy"));
    QObject::connect(copy, &QAction::triggered, [paths] {
        QGuiApplication::clipboard()->setMimeData(ShareActions::clipboardData(paths).release());
    });

    QAction* open = menu->addAction(SymbolImage::icon(QStringLiteral("arrow.up.forward.app"), iconColor),
                                    ButtonText::escaped(AppLocalization::string(QStringLiteral("share.open"))));
    open->setObjectName(QStringLiteral("share-open"));
    QObject::connect(open, &QAction::triggered, [paths] {
        for (const QUrl& url : ShareActions::fileUrls(paths))
            QDesktopServices::openUrl(url);
    });

    QList<QAction*> actions{copy, open};
    if (const QString mailer = ShareActions::mailProgram(); !mailer.isEmpty()) {
        QAction* mail = menu->addAction(SymbolImage::icon(QStringLiteral("envelope"), iconColor),
                                        ButtonText::escaped(AppLocalization::string(QStringLiteral("share.mail"))));
        mail->setObjectName(QStringLiteral("share-mail"));
        QObject::connect(mail, &QAction::triggered,
                         [mailer, paths] { QProcess::startDetached(mailer, ShareActions::mailDraftArguments(paths)); });
        actions << mail;
    }
    for (QAction* action : actions)
        action->setEnabled(!paths.isEmpty());
    return menu;
}

void ShareSheet::present(QWidget* anchor, const QStringList& paths)
{
    QMenu* menu = createMenu(anchor, paths);
    // The menu's actions copy the paths they need, so it can go as soon as it closes.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    const QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos();
    menu->popup(at);
}

QMenu* ShareSheet::createTextMenu(QWidget* parent, const QString& text)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("share-text-menu"));
    const QColor iconColor = AppTheme::ink();
    QAction* copy = menu->addAction(SymbolImage::icon(QStringLiteral("doc.on.doc"), iconColor),
                                    ButtonText::escaped(AppLocalization::string(QStringLiteral("share.copy"))));
    copy->setObjectName(QStringLiteral("share-copy"));
    QObject::connect(copy, &QAction::triggered, [text] { QGuiApplication::clipboard()->setText(text); });
    if (const QString mailer = ShareActions::mailProgram(); !mailer.isEmpty()) {
        QAction* mail = menu->addAction(SymbolImage::icon(QStringLiteral("envelope"), iconColor),
                                        ButtonText::escaped(AppLocalization::string(QStringLiteral("share.mail"))));
        mail->setObjectName(QStringLiteral("share-mail"));
        QObject::connect(mail, &QAction::triggered, [mailer, text] {
            QProcess::startDetached(mailer, ShareActions::mailTextDraftArguments(text));
        });
    }
    return menu;
}

void ShareSheet::presentText(QWidget* anchor, const QString& text)
{
    QMenu* menu = createTextMenu(anchor, text);
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    const QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos();
    menu->popup(at);
}
