/*
 * Checks the share menu from three sides: which actions it offers, what its copy action leaves on
 * the clipboard, and where it pops up and when it is deleted. Two tests build the menu with
 * createMenu and own it themselves, while the third goes through present and finds the menu again
 * as a child of the anchor. Menus and actions are looked up by object name, so those names are
 * part of what is tested.
 */
#include "Shared/Components/ShareSheet.h"
#include "Platform/Desktop/ShareActions.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {
QStringList actionNames(const QMenu* menu)
{
    QStringList names;
    for (const QAction* action : menu->actions())
        names << action->objectName();
    return names;
}
} // namespace

TEST(ShareSheet, OffersCopyOpenAndMailOnlyWhenThereAreFiles)
{
    QWidget parent;
    // The mail entry depends on the machine, so the expected list is built from the same lookup
    // and the test holds with or without a mail program.
    const bool hasMailer = !ShareActions::mailProgram().isEmpty();
    QStringList expected{QStringLiteral("share-copy"), QStringLiteral("share-open")};
    if (hasMailer)
        expected << QStringLiteral("share-mail");

    for (const QStringList& paths :
         {QStringList{QStringLiteral("/tmp/a.png"), QStringLiteral("/tmp/b.png")}, QStringList{}}) {
        std::unique_ptr<QMenu> menu(ShareSheet::createMenu(&parent, paths));
        EXPECT_EQ(menu->objectName(), u"share-menu");
        EXPECT_EQ(actionNames(menu.get()), expected);
        for (const QAction* action : menu->actions()) {
            // An empty path list must keep the same entries and only disable them.
            EXPECT_EQ(action->isEnabled(), !paths.isEmpty()) << action->objectName().toStdString();
            EXPECT_FALSE(action->text().isEmpty());
        }
    }
}

TEST(ShareSheet, CopyPutsTheFilesOnTheClipboard)
{
    QWidget parent;
    const QStringList paths{QStringLiteral("/tmp/out/a b.png"), QStringLiteral("/tmp/out/c.mp4")};
    std::unique_ptr<QMenu> menu(ShareSheet::createMenu(&parent, paths));
    QAction* copy = menu->findChild<QAction*>(QStringLiteral("share-copy"));
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Stops here on a wrong count, because the next line indexes the list.
    ASSERT_EQ(data->urls().size(), 2);
    EXPECT_EQ(data->urls()[0].toLocalFile(), paths[0]);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("x-special/gnome-copied-files")));
}

TEST(ShareSheet, PresentPopsUpBelowTheAnchorAndGoesAwayWhenClosed)
{
    QWidget window;
    auto* anchor = new QPushButton(QStringLiteral("Share"), &window);
    anchor->move(20, 30);
    window.resize(300, 200);
    window.show();
    ShareSheet::present(anchor, {QStringLiteral("/tmp/a.png")});
    QPointer<QMenu> menu = anchor->findChild<QMenu*>(QStringLiteral("share-menu"));
    ASSERT_FALSE(menu.isNull());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos().y(), anchor->mapToGlobal(QPoint(0, anchor->height())).y());
    menu->hide();
    // A deferred delete normally waits for the event loop, which does not run here, so it is
    // delivered by hand; the QPointer then turns null if the menu was destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isNull());
}
