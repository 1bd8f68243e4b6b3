// The keyboard rules every screen shares: Return presses the focused button of every kind,
// the focus ring shows around custom-painted controls while the keyboard is in use, text boxes
// let Tab go, segmented choices are one radio group, and a run that disables the focused
// control does not throw the keyboard out of its screen.

#include "Shared/Components/KeyboardAccess.h"
#include "Shared/Components/ChoiceGroup.h"
#include "Shared/Components/DocumentImportActionButton.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/SegmentedControl.h"
#include "Support/KeyboardDriver.h"
#include "Support/Screenshot.h"

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using KeyboardDriver::press;

namespace {

// A window holding `controls` one under the other, shown and active.
class ControlWindow : public QWidget {
public:
    ControlWindow()
    {
        KeyboardAccess::install();
        m_column = new QVBoxLayout(this);
        resize(420, 360);
    }
    template <class W>
    W* add(W* control)
    {
        m_column->addWidget(control);
        return control;
    }
    void open()
    {
        show();
        QApplication::setActiveWindow(this);
        QApplication::processEvents();
    }

private:
    QVBoxLayout* m_column;
};

} // namespace

TEST(KeyboardAccess, ReturnPressesTheFocusedButtonOfEveryKind)
{
    ControlWindow window;
    QList<QAbstractButton*> buttons{
        window.add(
            new PrimaryToolActionButton(QStringLiteral("Start Compressing"), QStringLiteral("bolt.fill"), Qt::blue)),
        window.add(new PhotoPickerCard(QStringLiteral("Choose Photos"), QStringLiteral("From files"), Qt::blue)),
        window.add(new DocumentImportActionButton(QStringLiteral("Choose PDF"), QStringLiteral("doc"))),
        window.add(new QPushButton(QStringLiteral("Clear"))),
    };
    auto* disabled = window.add(new QPushButton(QStringLiteral("Compare")));
    window.open();
    for (QAbstractButton* button : buttons) {
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        button->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        press(Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(clicked.count(), 2) << KeyboardDriver::describe(button).toStdString() << " "
                                      << button->metaObject()->className();
        QSignalSpy modified(button, &QAbstractButton::clicked);
        press(Qt::Key_Return, Qt::ShiftModifier); // a shortcut's, not a press
        EXPECT_EQ(modified.count(), 0);
    }
    disabled->setFocus(Qt::TabFocusReason);
    disabled->setEnabled(false);
    QSignalSpy none(disabled, &QAbstractButton::clicked);
    QTest::keyClick(disabled, Qt::Key_Return);
    EXPECT_EQ(none.count(), 0);
}

// The custom-painted controls that showed nothing when focused now show the ring (the pixels
// around them change), from Tab, and lose it again on a click.
TEST(KeyboardAccess, FocusedControlsShowTheRingWhileTheKeyboardIsInUse)
{
    ControlWindow window;
    auto* primary = window.add(
        new PrimaryToolActionButton(QStringLiteral("Start Compressing"), QStringLiteral("bolt.fill"), Qt::blue));
    auto* picker =
        window.add(new PhotoPickerCard(QStringLiteral("Select Images"), QStringLiteral("JPEG, PNG"), Qt::blue));
    auto* flat = window.add(new QPushButton(QStringLiteral("By size")));
    flat->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    auto* other = window.add(new QLineEdit);
    window.open();
    for (QWidget* control : QList<QWidget*>{primary, picker, flat}) {
        other->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(other, Qt::LeftButton);
        const QRect area = control->geometry().adjusted(-5, -5, 5, 5);
        const QImage before = window.grab(area).toImage();
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_TRUE(KeyboardAccess::ringShownAround(control)) << control->metaObject()->className();
        EXPECT_NE(window.grab(area).toImage(), before) << control->metaObject()->className();
    }
    saveScreenshot(&window, QStringLiteral("keyboard-focus-ring"));
    QTest::mouseClick(flat, Qt::LeftButton);
    EXPECT_FALSE(KeyboardAccess::ringShownAround(QApplication::focusWidget()));
}

TEST(KeyboardAccess, TabLeavesATextBoxAndCtrlTabTypesATab)
{
    ControlWindow window;
    auto* first = window.add(new QPlainTextEdit);
    auto* clear = window.add(new QPushButton(QStringLiteral("Clear")));
    window.open();
    first->setFocus(Qt::TabFocusReason);
    KeyboardDriver::type(QStringLiteral("left"));
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), clear);
    EXPECT_EQ(first->toPlainText(), QStringLiteral("left"));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), first);
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_EQ(first->toPlainText(), QStringLiteral("left\t"));
}

// A segmented control whose screen sets the selection itself: the Tab stop follows the checked
// choice, each choice reads as a radio button with its state, the group by its label.
TEST(KeyboardAccess, SegmentedChoicesAreOneRadioGroup)
{
    ControlWindow window;
    auto* before = window.add(new QPushButton(QStringLiteral("Before")));
    auto* segments = window.add(new QWidget);
    auto* row = new QHBoxLayout(segments);
    QList<QPushButton*> choices;
    for (const char* name : {"Light", "Standard", "Strong"}) {
        auto* choice = new QPushButton(QString::fromLatin1(name), segments);
        choice->setCheckable(true);
        row->addWidget(choice);
        choices << choice;
    }
    choices[1]->setChecked(true);
    ChoiceGroup::present(segments, choices, QStringLiteral("Compression level"));
    auto* after = window.add(new QPushButton(QStringLiteral("After")));
    window.open();

    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(segments);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Compression level"));
    before->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), choices[1]) << "the Tab stop is not the selected choice";
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(choices[1]);
    EXPECT_EQ(reading->role(), QAccessible::RadioButton);
    EXPECT_TRUE(reading->state().checked);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after) << "Tab stops on another choice of the group";

    press(Qt::Key_Backtab, Qt::ShiftModifier);
    press(Qt::Key_Right);
    EXPECT_TRUE(choices[2]->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), choices[2]);
    // The screen selects another choice itself: the Tab stop goes with it.
    choices[0]->setChecked(true);
    after->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), choices[0]);
}

// A run disables the button that started it: the keyboard waits in the screen, not in the next
// control of the window, and is back on the button when the run ends.
TEST(KeyboardAccess, ARunKeepsTheKeyboardInItsScreen)
{
    ControlWindow window;
    auto* outside = window.add(new QLineEdit);
    auto* scroll = window.add(new QScrollArea);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* start =
        new PrimaryToolActionButton(QStringLiteral("Start Scanning"), QStringLiteral("magnifyingglass"), Qt::blue);
    column->addWidget(start);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    window.open();
    ASSERT_NE(outside, nullptr);
    start->setFocus(Qt::TabFocusReason);
    start->setLoading(true);
    EXPECT_TRUE(scroll->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == scroll)
        << KeyboardDriver::describe(QApplication::focusWidget()).toStdString();
    start->setLoading(false);
    EXPECT_EQ(QApplication::focusWidget(), start);
}

// A dialog over the window: what had the keyboard is disabled and enabled again meanwhile (a pick
// in progress), which leaves the window nothing to hand the keyboard back to, so Qt falls back to
// its first control. The keyboard goes back to that control instead, while a control given the
// focus during the dialog keeps it.
TEST(KeyboardAccess, TheKeyboardComesBackFromADialogToWhatHadIt)
{
    for (const bool chosenMeanwhile : {false, true}) {
        SCOPED_TRACE(chosenMeanwhile);
        ControlWindow window;
        auto* first = window.add(new QLineEdit);
        auto* scroll = window.add(new QScrollArea);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* pick = new QPushButton(QStringLiteral("Choose PDF"));
        auto* other = new QPushButton(QStringLiteral("Other"));
        column->addWidget(other);
        column->addWidget(pick); // the last control: Qt moves the focus on from it to the first
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        window.open();
        pick->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), pick);

        QWidget dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QApplication::processEvents();
        pick->setEnabled(false);
        pick->setEnabled(true);
        if (chosenMeanwhile)
            other->setFocus(Qt::OtherFocusReason);
        dialog.hide();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
        QWidget* expected = chosenMeanwhile ? other : pick;
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << KeyboardDriver::describe(QApplication::focusWidget()).toStdString();
        EXPECT_NE(QApplication::focusWidget(), first);
    }
}

// The shared ring is the one sign of the focus: a focused button of any look (a segment, a
// tinted button of a style sheet, a plain one) draws itself exactly as it does unfocused.
TEST(KeyboardAccess, AFocusedButtonDrawsNoFocusFrameOfItsOwn)
{
    ControlWindow window;
    auto* segments = window.add(new SegmentedControl(QStringLiteral("look"), QStringLiteral("Look"),
                                                     {QStringLiteral("Colour"), QStringLiteral("Black & White")}));
    auto* tinted = window.add(new QPushButton(QStringLiteral("Choose a video")));
    tinted->setStyleSheet(QStringLiteral("QPushButton { color: teal; background: rgba(0,128,128,0.12); border: none;"
                                         " border-radius: 10px; padding: 10px 16px; }"));
    auto* plain = window.add(new QPushButton(QStringLiteral("Plain")));
    auto* elsewhere = window.add(new QLineEdit);
    window.open();
    press(Qt::Key_Tab); // the keyboard is in use: the ring shows
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(segments->segment(1)),
                                    static_cast<QAbstractButton*>(tinted), static_cast<QAbstractButton*>(plain)}) {
        elsewhere->setFocus(Qt::TabFocusReason);
        const QImage unfocused = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        EXPECT_TRUE(KeyboardAccess::ringShownAround(button)) << button->text().toStdString();
        EXPECT_EQ(button->grab().toImage(), unfocused) << button->text().toStdString() << " draws a focus frame";
    }
    saveScreenshot(&window, QStringLiteral("keyboard-one-focus-sign"));
}

// A result that appears hands the keyboard to its action, scrolled into view, even where the
// run parked the keyboard in the screen's text box meanwhile, and once the window is active
// again where it came while the window was not; a key typed into that box keeps the keyboard
// there.
TEST(KeyboardAccess, AResultTakesTheKeyboardUnlessTheUserTypesMeanwhile)
{
    enum class Meanwhile { Waited, Typed, WindowInactive };
    for (const Meanwhile meanwhile : {Meanwhile::Waited, Meanwhile::Typed, Meanwhile::WindowInactive}) {
        const bool typedMeanwhile = meanwhile == Meanwhile::Typed;
        SCOPED_TRACE(int(meanwhile));
        ControlWindow window;
        auto* scroll = window.add(new QScrollArea);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* name = new QLineEdit;
        auto* start =
            new PrimaryToolActionButton(QStringLiteral("Compare"), QStringLiteral("magnifyingglass"), Qt::blue);
        auto* card = new QWidget;
        auto* open = new QPushButton(QStringLiteral("Open"), card);
        (new QVBoxLayout(card))->addWidget(open);
        card->hide();
        column->addWidget(name);
        column->addWidget(start);
        column->addSpacing(900); // the result starts below the fold
        column->addWidget(card);
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        KeyboardAccess::handToResultWhenShown(card, [open] { return open; });
        window.open();
        start->setFocus(Qt::TabFocusReason);
        start->setLoading(true);
        ASSERT_EQ(QApplication::focusWidget(), name);
        if (typedMeanwhile)
            press(Qt::Key_A);
        if (meanwhile == Meanwhile::WindowInactive)
            QApplication::setActiveWindow(nullptr);
        card->show();
        QTest::qWait(20);
        if (meanwhile == Meanwhile::WindowInactive) {
            QApplication::setActiveWindow(&window);
            QTest::qWait(20);
        }
        if (typedMeanwhile) {
            EXPECT_EQ(QApplication::focusWidget(), name);
            continue;
        }
        EXPECT_EQ(QApplication::focusWidget(), open)
            << KeyboardDriver::describe(QApplication::focusWidget()).toStdString();
        const QRect inViewport(open->mapTo(scroll->viewport(), QPoint(0, 0)), open->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(inViewport));
    }
}

// The program's style reads the menu bar's extension arrow only when it is drawn; drawn, it is
// the base style's own arrow, for a bar too narrow for its menus as for the style's callers.
TEST(KeyboardAccess, TheMenuBarsExtensionArrowIsTheBaseStylesArrow)
{
    KeyboardAccess::install();
    auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(proxy, nullptr);
    QMenuBar bar;
    for (QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon deferred = QApplication::style()->standardIcon(which, nullptr, &bar);
        const QIcon base = proxy->baseStyle()->standardIcon(which, nullptr, &bar);
        ASSERT_FALSE(base.isNull());
        const QImage drawn = deferred.pixmap(QSize(16, 16)).toImage();
        ASSERT_FALSE(drawn.isNull()) << int(which);
        EXPECT_EQ(drawn, base.pixmap(QSize(16, 16)).toImage()) << int(which);
        EXPECT_EQ(deferred.actualSize(QSize(64, 64)), base.actualSize(QSize(64, 64))) << int(which);
    }
    // A bar made too narrow for its menus shows the extension button with that arrow.
    for (const char* title : {"Language", "Text Size", "Window", "Help"})
        bar.addMenu(QString::fromLatin1(title));
    bar.resize(60, 30);
    bar.show();
    QApplication::processEvents();
    auto* extension = bar.findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_NE(extension, nullptr);
    EXPECT_TRUE(extension->isVisible());
    EXPECT_FALSE(extension->icon().pixmap(QSize(16, 16)).isNull());
}
