/*
 * Drives one set of bulk selection controls through a table of selection states and checks what is
 * on screen and what each button does. For each row the test sets the state, collects the visible
 * buttons by object name, clicks the expected ones and compares the recorded calls with those the
 * state should allow. One widget serves the whole table, so a row also checks that nothing lingers
 * from the row before it.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryBulkSelectionControls.h"

#include "Core/Localization/AppLocalization.h"
#include "Support/Screenshot.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(PhotoLibraryBulkSelectionControls, ShowsClearAndDeleteOnlyForASelection)
{
    struct Case {
        const char* name;
        bool empty;
        bool deletable;
        int count;
        QStringList buttons;
        QString deleteText;
    };
    const QString deleteWord = AppLocalization::string(QStringLiteral("common.delete"));
    // Button names stand in alphabetical order because the names found on screen are sorted before
    // the comparison. The last row is a selection counted as 0: delete stays on offer, but its
    // text is the bare word without a number.
    const QList<Case> cases = {
        {"empty", true, true, 0, {QStringLiteral("select-all-button")}, deleteWord},
        {"selection-without-delete",
         false,
         false,
         3,
         {QStringLiteral("clear-selection-button"), QStringLiteral("select-all-button")},
         {}},
        {"selection",
         false,
         true,
         3,
         {QStringLiteral("bulk-delete-button"), QStringLiteral("clear-selection-button"),
          QStringLiteral("select-all-button")},
         AppLocalization::format(QStringLiteral("common.delete.format"), {3})},
        {"selection-counted-zero",
         false,
         true,
         0,
         {QStringLiteral("bulk-delete-button"), QStringLiteral("clear-selection-button"),
          QStringLiteral("select-all-button")},
         deleteWord},
    };

    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* controls = new PhotoLibraryBulkSelectionControls;
    column->addWidget(controls);
    page.resize(420, 60);
    page.show();
    QStringList calls;
    controls->setSelectAllTitle(QStringLiteral("全选建议删除"));
    controls->setSelectAll([&] { calls.append(QStringLiteral("selectAll")); });
    controls->setClearSelection([&] { calls.append(QStringLiteral("clear")); });

    for (const Case& c : cases) {
        controls->setSelectionEmpty(c.empty);
        controls->setSelectedCount(c.count);
        // A null action withdraws delete. The second row does this after the first has set an
        // action, and the third sets one again.
        if (c.deletable)
            controls->setDeleteAction([&] { calls.append(QStringLiteral("delete")); });
        else
            controls->setDeleteAction(nullptr);
        saveScreenshot(&page, QStringLiteral("photo-bulk-selection-") + QLatin1String(c.name));

        QStringList shown;
        // findChildren() returns hidden buttons too, so isVisibleTo() picks out the ones that are
        // shown within the controls.
        for (QPushButton* button : controls->findChildren<QPushButton*>())
            if (button->isVisibleTo(controls))
                shown.append(button->objectName());
        shown.sort();
        EXPECT_EQ(shown, c.buttons) << c.name;
        auto* remove = controls->findChild<QPushButton*>(QStringLiteral("bulk-delete-button"));
        if (!c.deleteText.isEmpty()) {
            EXPECT_EQ(remove->text(), c.deleteText) << c.name;
        }

        calls.clear();
        for (const QString& name : c.buttons)
            controls->findChild<QPushButton*>(name)->click();
        QStringList expected{QStringLiteral("selectAll")};
        if (!c.empty)
            expected.append(QStringLiteral("clear"));
        if (!c.empty && c.deletable)
            expected.append(QStringLiteral("delete"));
        // Clicks follow the button names, so a full selection records delete, clear, selectAll,
        // while the expected list is built the other way round. Sorting both compares which calls
        // were made and how often, not their order.
        calls.sort();
        expected.sort();
        EXPECT_EQ(calls, expected) << c.name;
    }
    EXPECT_EQ(controls->findChild<QPushButton*>(QStringLiteral("select-all-button"))->text(), u"全选建议删除");
    EXPECT_EQ(controls->findChild<QPushButton*>(QStringLiteral("clear-selection-button"))->text(),
              AppLocalization::string(QStringLiteral("common.clear")));
}
