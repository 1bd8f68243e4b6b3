/*
 * Checks that widgets can be taken out of a list at once yet destroyed later. A button clears the
 * list that holds it from inside its own click handler, and a second test discards a single
 * widget. Both watch the widget through a QPointer, which turns null on destruction, and run the
 * deferred deletions by hand.
 */
#include "Shared/Components/WidgetStyle.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// A list row's own button rebuilds the list, as remove buttons and tiles do: the row and its
// button leave the screen during the click and live until the click is over.
TEST(WidgetStyleClearLayout, RowButtonMayClearItsOwnListAndTheRowGoesOnceTheClickIsOver)
{
    QWidget list;
    auto* rows = new QVBoxLayout(&list);
    auto* nested = new QHBoxLayout;
    // The row sits in a nested layout, so clearing `rows` has to descend into sub-layouts to reach
    // it.
    rows->addLayout(nested);
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    auto* remove = new QPushButton(QStringLiteral("remove"), row);
    remove->setObjectName(QStringLiteral("row-remove"));
    rowLayout->addWidget(remove);
    nested->addWidget(row);
    list.show();

    QPointer<QWidget> rowAlive(row);
    bool rowStillThereInHandler = false;
    QObject::connect(remove, &QPushButton::clicked, &list, [&] {
        WidgetStyle::clearLayout(rows);
        rowStillThereInHandler = !rowAlive.isNull();
    });
    QSignalSpy released(remove, &QPushButton::released);
    QTest::mouseClick(remove, Qt::LeftButton);

    EXPECT_TRUE(rowStillThereInHandler);
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(rows->count(), 0);
    // The button can no longer be found under the list, so a rebuilt row may reuse its object
    // name.
    EXPECT_EQ(list.findChild<QPushButton*>(QStringLiteral("row-remove")), nullptr);
    ASSERT_FALSE(rowAlive.isNull());
    EXPECT_FALSE(rowAlive->isVisible());
    // deleteLater() only posts an event, and no event loop runs here to deliver it, so the test
    // sends it itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(rowAlive.isNull());
}

TEST(WidgetStyleClearLayout, DiscardTakesNothingOrAWidgetOffItsParent)
{
    // A null widget is accepted and ignored.
    WidgetStyle::discard(nullptr);
    QWidget parent;
    QPointer<QWidget> card(new QWidget(&parent));
    WidgetStyle::discard(card);
    EXPECT_TRUE(parent.findChildren<QWidget*>().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(card.isNull());
}
