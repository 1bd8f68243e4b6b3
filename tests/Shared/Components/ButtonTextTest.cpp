#include "Shared/Components/ButtonText.h"

#include "Shared/Components/PrimaryToolActionButton.h"

#include <QAccessible>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {
QString accessibleName(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}
} // namespace

TEST(ButtonText, TextsFromDataShowAsWrittenOnButtonsAndMenus)
{
    const QString texts[] = {
        QStringLiteral("Cleanup & Maintenance"),
        QStringLiteral("A&&B"),
        QStringLiteral("&"),
        QStringLiteral("trailing &"),
        QStringLiteral("Tom & Jerry & Co.png"),
        QStringLiteral("清理与维护"),
        QString(),
    };
    for (const QString& text : texts) {
        const QString escaped = ButtonText::escaped(text);
        EXPECT_EQ(ButtonText::shown(escaped), text) << text.toStdString();
        // Qt's own reading of the text: no mnemonic, and the name a screen reader speaks.
        EXPECT_TRUE(QKeySequence::mnemonic(escaped).isEmpty()) << text.toStdString();
        QPushButton button(escaped);
        EXPECT_EQ(accessibleName(&button), text) << text.toStdString();
        QMenu menu;
        menu.addAction(escaped);
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(&menu)->child(0);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text(QAccessible::Name), text) << text.toStdString();
    }
    // A lone "&" written by hand still marks a mnemonic and is not shown.
    EXPECT_EQ(ButtonText::shown(QStringLiteral("&Open")), u"Open");
}

TEST(ButtonText, ThePrimaryActionDrawsAndNamesATitleWithAnAmpersand)
{
    // A title that is no key is shown as given.
    PrimaryToolActionButton button(QStringLiteral("Merge & Split"), QStringLiteral("doc"), Qt::blue);
    EXPECT_EQ(ButtonText::shown(button.text()), u"Merge & Split");
    EXPECT_EQ(accessibleName(&button), u"Merge & Split");
    EXPECT_TRUE(QKeySequence::mnemonic(button.text()).isEmpty());
}
