// Every tool of the window walked with the keyboard alone, the way a keyboard-only user and a
// screen reader meet it: the tool is found with Ctrl+F and opened with Return, the keyboard
// lands in the tool, Tab visits every control and leaves every text box, each segmented
// control is one radio group whose Tab stop is its selected choice, Escape and the Back button
// (pressed with Return) give the keyboard back to where the tool was opened; and every tool with
// a result is run to it by keyboard, the result's first action taking the keyboard.

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/MarkupFont.h"
#include "Features/Home/DesktopRootView.h"
#include "Features/Organization/AppUninstaller/AppUninstallerCard.h"
#include "Features/Organization/SystemTweaks/SystemTweaksService.h"
#include "Features/Home/SidebarItemButton.h"
#include "Features/Home/SidebarView.h"
#include "Features/Home/ToolGalleryFilter.h"
#include "Features/Home/ToolGalleryView.h"
#include "Features/Home/ToolPageView.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/AccessibleRoles.h"
#include "Shared/Components/KeyboardAccess.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Support/FileDialogAnswer.h"
#include "Support/KeyboardDriver.h"
#include "Support/PDFTestFiles.h"
#include "Support/RealSubjectComposites.h"
#include "Support/RealWait.h"
#include "Support/ScreenReading.h"
#include "Support/ScreenFixtureWorld.h"
#include "Support/Screenshot.h"
#include "Support/TestEnvironment.h"
#include "Support/VideoTestFiles.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

namespace {

using KeyboardDriver::describe;
using KeyboardDriver::press;

QStringList describeAll(const QList<QWidget*>& widgets)
{
    QStringList names;
    for (const QWidget* w : widgets)
        names << describe(w);
    return names;
}

QString textOf(const QWidget* box)
{
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(box))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(box))
        return rich->toPlainText();
    return {};
}

// The segmented controls of a screen: their containers and their choices.
struct ChoiceGroupSeen {
    QWidget* container;
    QList<QAbstractButton*> choices;
};

QList<ChoiceGroupSeen> choiceGroups(QWidget* screen)
{
    QList<ChoiceGroupSeen> groups;
    for (QWidget* container : screen->findChildren<QWidget*>()) {
        if (!container->isVisible() || !container->property(AccessibleRoles::kChoiceGroupProperty).toBool())
            continue;
        ChoiceGroupSeen group{container, {}};
        for (QAbstractButton* choice : container->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
            if (choice->isVisible() && choice->isCheckable())
                group.choices << choice;
        groups << group;
    }
    return groups;
}

// Lets a screen finish its first work (scans that fill it): waits, bounded, until its Tab stops
// have stopped changing.
void settleTabStops(QWidget* screen)
{
    QList<QWidget*> last;
    int unchanged = 0;
    for (int round = 0; round < 100 && unchanged < 4; ++round) {
        QTest::qWait(25);
        const QList<QWidget*> now = KeyboardDriver::tabStops(screen);
        unchanged = now == last ? unchanged + 1 : 0;
        last = now;
    }
}

// The last control a screen reader was told has the focus.
QPointer<QObject> s_lastAccessibleFocus;
void recordAccessibleFocus(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::Focus)
        s_lastAccessibleFocus = event->object();
}

// Records the focus notices screen readers get, for as long as it lives.
class AccessibleFocusRecorder {
public:
    AccessibleFocusRecorder() { m_previous = QAccessible::installUpdateHandler(recordAccessibleFocus); }
    ~AccessibleFocusRecorder() { QAccessible::installUpdateHandler(m_previous); }
    QObject* last() const { return s_lastAccessibleFocus; }

private:
    QAccessible::UpdateHandler m_previous = nullptr;
};

// Whether `widget` is wholly inside the viewports of every scrolling page around it.
bool wholeInView(const QWidget* widget)
{
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        const auto* scroll = qobject_cast<const QScrollArea*>(w);
        if (!scroll)
            continue;
        const QRect inViewport(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
        if (!scroll->viewport()->rect().contains(inViewport))
            return false;
    }
    return true;
}

// The window as a keyboard user finds it: shown, active, on the all-tools gallery.
class KeyboardWindow {
protected:
    void openWindow()
    {
        KeyboardAccess::install();
        m_root = std::make_unique<DesktopRootView>();
        m_root->resize(1280, 860);
        m_root->show();
        QApplication::setActiveWindow(m_root.get());
        m_root->selectDestination(SidebarDestination::allTools());
        QApplication::processEvents();
    }
    void closeWindow()
    {
        m_root.reset();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens the tool from the search field (Ctrl+F, its title, Return) when the search finds
    // it first, else from its card (Return on the focused card). Returns where it was opened.
    QWidget* openByKeyboard(const QString& id)
    {
        press(Qt::Key_F, Qt::ControlModifier);
        QLineEdit* search = m_root->sidebar()->searchField();
        EXPECT_EQ(QApplication::focusWidget(), search) << "Ctrl+F does not reach the search field";
        const QString title = ToolDefinition::lookup(id)->title();
        KeyboardDriver::type(title);
        const QList<ToolDefinition> found = ToolGalleryFilter::filteredTools(DesktopRootView::allTools(), title);
        if (found.isEmpty() || found.first().id != id) {
            press(Qt::Key_Escape); // clears the search, the gallery shows every card again
            auto* card = m_root->currentPage()->findChild<QWidget*>(QStringLiteral("tool-card-") + id);
            if (!card)
                return nullptr;
            card->setFocus(Qt::TabFocusReason);
        }
        QWidget* origin = QApplication::focusWidget();
        press(Qt::Key_Return);
        QTest::qWait(20);
        return origin;
    }

    ToolPageView* toolPage() const { return qobject_cast<ToolPageView*>(m_root->currentPage()); }

    std::unique_ptr<DesktopRootView> m_root;
};

class ToolKeyboard : public ::testing::TestWithParam<QString>, protected KeyboardWindow {
protected:
    void SetUp() override { openWindow(); }
    void TearDown() override { closeWindow(); }
};

class WindowKeyboard : public ::testing::Test, protected KeyboardWindow {
protected:
    void SetUp() override { openWindow(); }
    void TearDown() override { closeWindow(); }
};

} // namespace

TEST_P(ToolKeyboard, IsReachedRunAndLeftWithoutAMouse)
{
    const QString id = GetParam();
    ScreenFixtureWorld world(QStringLiteral("notes.pdf"));
    QWidget* origin = openByKeyboard(id);
    ASSERT_TRUE(origin) << "no card to open " << id.toStdString();
    ASSERT_EQ(m_root->activeToolID().value_or(QString()), id) << "Return did not open the tool";
    ToolPageView* page = toolPage();
    ASSERT_TRUE(page);
    QWidget* screen = page->screen();
    QWidget* first = QApplication::focusWidget();
    settleTabStops(screen);
    if (QApplication::focusWidget() != first) // the screen rebuilt what held the keyboard
        first = QApplication::focusWidget();
    ASSERT_TRUE(first);
    EXPECT_TRUE(screen->isAncestorOf(first) || first == static_cast<QWidget*>(page->backButton()))
        << "the keyboard is on " << describe(first).toStdString() << ", not in the tool";

    saveScreenshot(m_root.get(), QStringLiteral("keyboard-open-") + id);

    // Tab goes round the whole window and comes back: nothing keeps it, every control is met.
    QHash<QWidget*, QString> boxTexts;
    for (QWidget* stop : KeyboardDriver::tabStops(screen))
        if (KeyboardDriver::isTextBox(stop))
            boxTexts.insert(stop, textOf(stop));
    const QList<QWidget*> visited = KeyboardDriver::tabCycle();
    ASSERT_FALSE(visited.isEmpty());
    EXPECT_EQ(visited.last(), first) << "Tab is kept at " << describe(visited.last()).toStdString() << " after "
                                     << describeAll(visited.mid(0, 12)).join(u", ").toStdString();
    QList<QWidget*> missed;
    for (QWidget* stop : KeyboardDriver::tabStops(screen))
        if (!visited.contains(stop))
            missed << stop;
    EXPECT_TRUE(missed.isEmpty()) << "Tab never reaches: " << describeAll(missed).join(u", ").toStdString();
    for (auto it = boxTexts.begin(); it != boxTexts.end(); ++it)
        EXPECT_EQ(textOf(it.key()), it.value()) << describe(it.key()).toStdString() << " took Tab as text";

    // Each segmented control: one Tab stop, on its selected choice, spoken as a checked radio
    // button in a named group; the arrow keys move the selection along.
    for (const ChoiceGroupSeen& group : choiceGroups(screen)) {
        QAccessibleInterface* container = QAccessible::queryAccessibleInterface(group.container);
        ASSERT_TRUE(container);
        EXPECT_EQ(container->role(), QAccessible::Grouping) << describe(group.container).toStdString();
        EXPECT_FALSE(container->text(QAccessible::Name).isEmpty()) << describe(group.container).toStdString();
        QList<QWidget*> stops;
        for (QAbstractButton* choice : group.choices) {
            QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(choice);
            EXPECT_EQ(reading->role(), QAccessible::RadioButton) << describe(choice).toStdString();
            EXPECT_EQ(bool(reading->state().checked), choice->isChecked()) << describe(choice).toStdString();
            if (visited.contains(choice))
                stops << choice;
        }
        const auto checked = std::find_if(group.choices.begin(), group.choices.end(),
                                          [](QAbstractButton* choice) { return choice->isChecked(); });
        if (checked == group.choices.end() || !(*checked)->isEnabled())
            continue;
        EXPECT_EQ(stops, QList<QWidget*>{*checked}) << describe(group.container).toStdString() << ": Tab stops "
                                                    << describeAll(stops).join(u", ").toStdString();
        const qsizetype at = group.choices.indexOf(*checked);
        if (at + 1 < group.choices.size() && group.choices.at(at + 1)->isEnabled()) {
            (*checked)->setFocus(Qt::TabFocusReason);
            press(group.choices.at(at + 1)->x() > (*checked)->x() ? Qt::Key_Right : Qt::Key_Down);
            EXPECT_TRUE(group.choices.at(at + 1)->isChecked()) << describe(group.container).toStdString();
            EXPECT_EQ(QApplication::focusWidget(), group.choices.at(at + 1)) << describe(group.container).toStdString();
            EXPECT_TRUE(group.choices.at(at + 1)->focusPolicy() & Qt::TabFocus);
            EXPECT_FALSE((*checked)->focusPolicy() & Qt::TabFocus);
        }
    }

    // Escape returns to where the tool was opened; Return there opens it again, and Return on
    // the Back button (one Shift+Tab before the tool) leaves it for the same place.
    first->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Escape);
    EXPECT_FALSE(m_root->activeToolID().has_value()) << "Escape did not close the tool";
    QWidget* back = QApplication::focusWidget();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back == origin || back->objectName() == origin->objectName())
        << "Escape left the keyboard on " << describe(back).toStdString() << ", opened from "
        << describe(origin).toStdString();
    press(Qt::Key_Return);
    ASSERT_EQ(m_root->activeToolID().value_or(QString()), id);
    page = toolPage();
    page->backButton()->setFocus(Qt::BacktabFocusReason);
    press(Qt::Key_Return);
    EXPECT_FALSE(m_root->activeToolID().has_value()) << "Return on Back did not close the tool";
    back = QApplication::focusWidget();
    EXPECT_TRUE(back && (back == origin || back->objectName() == origin->objectName()))
        << "Back left the keyboard on " << describe(back).toStdString();
}

// The search field's keys: Return opens the first match, Down moves into the results, Escape
// clears the text first and leaves the field where it is.
TEST_F(WindowKeyboard, SearchFieldOpensMovesAndClears)
{
    press(Qt::Key_F, Qt::ControlModifier);
    QLineEdit* search = m_root->sidebar()->searchField();
    ASSERT_EQ(QApplication::focusWidget(), search);
    const QString title = ToolDefinition::lookup(QStringLiteral("text-diff"))->title();
    KeyboardDriver::type(title);
    press(Qt::Key_Down);
    QWidget* card = QApplication::focusWidget();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->objectName(),
              QStringLiteral("tool-card-")
                  + ToolGalleryFilter::filteredTools(DesktopRootView::allTools(), title).first().id);
    search->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Escape);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), search);
    press(Qt::Key_Return); // nothing typed: nothing opens
    EXPECT_FALSE(m_root->activeToolID().has_value());
}

// Up and Down in the gallery keep the column; Left and Right step through the cards.
TEST_F(WindowKeyboard, GalleryArrowsMoveByRows)
{
    const QList<ToolDefinition> tools = DesktopRootView::allTools();
    auto* first = m_root->currentPage()->findChild<QWidget*>(QStringLiteral("tool-card-") + tools.at(0).id);
    ASSERT_TRUE(first);
    ToolGalleryView* gallery = nullptr;
    for (QWidget* w = first->parentWidget(); w && !gallery; w = w->parentWidget())
        gallery = qobject_cast<ToolGalleryView*>(w);
    ASSERT_TRUE(gallery);
    const int columns = gallery->columnCount();
    ASSERT_GE(columns, 2) << "the window is wide enough for two columns";
    first->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    QWidget* below = QApplication::focusWidget();
    ASSERT_TRUE(below && below != first);
    EXPECT_EQ(below->x(), first->x()) << "Down left the column";
    EXPECT_GT(below->y(), first->y());
    EXPECT_EQ(below->objectName(), QStringLiteral("tool-card-") + tools.at(columns).id);
    press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), first);
    press(Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("tool-card-") + tools.at(1).id);
    press(Qt::Key_Up); // the top row: stays
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("tool-card-") + tools.at(1).id);
}

// The sidebar's rows: the shown page's row reads as checked and is the sidebar's Tab stop;
// Return on a row opens its page.
TEST_F(WindowKeyboard, SidebarRowsSayWhichPageIsShownAndOpenWithReturn)
{
    SidebarView* sidebar = m_root->sidebar();
    auto* shown = qobject_cast<QAbstractButton*>(sidebar->row(SidebarDestination::allTools()));
    auto* recent = qobject_cast<QAbstractButton*>(sidebar->row(SidebarDestination::recent()));
    ASSERT_TRUE(shown && recent);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(shown)->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(recent)->state().checked);
    EXPECT_TRUE(shown->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(recent->focusPolicy() & Qt::TabFocus);
    recent->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    EXPECT_EQ(m_root->selectedDestination(), SidebarDestination::recent());
    saveScreenshot(m_root.get(), QStringLiteral("keyboard-sidebar-row"));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(recent)->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(shown)->state().checked);
    EXPECT_TRUE(recent->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(shown->focusPolicy() & Qt::TabFocus);
    // The pane around the rows is no Tab stop of its own.
    auto* rows = sidebar->findChild<QWidget*>(QStringLiteral("sidebar-rows"));
    ASSERT_TRUE(rows);
    EXPECT_FALSE(rows->focusPolicy() & Qt::TabFocus);
}

// An app of the uninstaller is a row the keyboard reaches: it reads as the app's name, size and
// protection, Return opens its leftovers, and the leftovers are check boxes Tab reaches.
TEST(AppUninstallerKeyboard, AnAppIsARowWithReachableLeftovers)
{
    KeyboardAccess::install();
    InstalledAppItem app;
    app.id = QStringLiteral("org.example.Editor");
    app.name = QStringLiteral("Editor");
    app.mainSize = 4 << 20;
    app.isSystemApp = true;
    AppResidualItem cache;
    cache.id = QStringLiteral("cache");
    cache.path = QStringLiteral("/home/user/.cache/editor");
    cache.size = 1 << 20;
    app.residuals = {cache};
    AppUninstallerCard::Display display;
    display.expanded = true;
    display.ticked = {cache.id};
    AppUninstallerCard card(app, display);
    card.resize(640, 240);
    card.show();
    QApplication::setActiveWindow(&card);

    auto* row = card.findChild<QAbstractButton*>(QStringLiteral("app-card-row"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->focusPolicy() & Qt::TabFocus);
    const QString name = QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name);
    EXPECT_TRUE(name.contains(app.name) && name.contains(ByteCountFormatter::fileString(app.totalSize()))
                && name.contains(AppLocalization::string(QStringLiteral("app-uninstaller.system-protected"))))
        << name.toStdString();
    QSignalSpy expand(&card, &AppUninstallerCard::expandToggled);
    row->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    EXPECT_EQ(expand.count(), 1);

    auto* tick = card.findChild<QAbstractButton*>(QStringLiteral("app-residual-tick"));
    ASSERT_TRUE(tick);
    const QList<QWidget*> visited = KeyboardDriver::tabCycle();
    EXPECT_TRUE(visited.contains(tick)) << describeAll(visited).join(u", ").toStdString();
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(tick);
    EXPECT_EQ(reading->role(), QAccessible::CheckBox);
    EXPECT_TRUE(reading->state().checked);
}

// Search typed on Home shows its matches: the gallery of every tool, filtered, with the keyboard
// still in the field; Down reaches the first match shown and Return opens it.
TEST_F(WindowKeyboard, SearchFromHomeShowsTheMatches)
{
    m_root->selectDestination(SidebarDestination::homeDashboard());
    QApplication::processEvents();
    press(Qt::Key_F, Qt::ControlModifier);
    QLineEdit* search = m_root->sidebar()->searchField();
    ASSERT_EQ(QApplication::focusWidget(), search);
    const QString title = ToolDefinition::lookup(QStringLiteral("text-diff"))->title();
    KeyboardDriver::type(title);
    EXPECT_EQ(QApplication::focusWidget(), search) << "typing left the field";
    const QString firstID = ToolGalleryFilter::filteredTools(DesktopRootView::allTools(), title).first().id;
    auto* card = m_root->currentPage()->findChild<QWidget*>(QStringLiteral("tool-card-") + firstID);
    ASSERT_TRUE(card) << "no match is shown";
    EXPECT_TRUE(card->isVisible());
    saveScreenshot(m_root.get(), QStringLiteral("keyboard-search-from-home"));
    press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), card);
    search->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    EXPECT_EQ(m_root->activeToolID().value_or(QString()), firstID);
}

namespace {

// What a run is given: a packaged photo (for a subject, a packaged drawing over a packaged
// landscape), or small files made here (a chat screenshot with a phone number and a mail
// address, in the packaged font).
enum class RunInput { Nothing, Photo, SubjectPhoto, ChatScreenshot, Pdf, Text, Video, SoundVideo };

class RunInputFiles {
public:
    // The path of `input`, made on first use.
    QString path(RunInput input)
    {
        const QString name =
            QStringList{{}, "meadow.jpg", "sign.png", "chat.png", "minutes.pdf", "minutes.txt", "clip.mp4", "talk.mp4"}
                .at(int(input));
        const QString path = m_dir.filePath(name);
        if (input == RunInput::Nothing || QFileInfo::exists(path))
            return path;
        switch (input) {
        case RunInput::Photo:
            QFile::copy(QStringLiteral("/usr/share/backgrounds/mate/nature/GreenMeadow.jpg"), path);
            break;
        case RunInput::SubjectPhoto: {
            // The sign over the mountains: a subject the shipped model can tell apart.
            const QList<SubjectScene> scenes = RealSubjectComposites::scenes();
            if (scenes.size() > 2)
                scenes.at(2).picture.save(path, "PNG");
            break;
        }
        case RunInput::ChatScreenshot: {
            QImage shot(720, 600, QImage::Format_RGB32);
            shot.fill(QColor(236, 239, 243));
            MarkupFont::makeDrawable(shot);
            QPainter painter(&shot);
            const QStringList lines{QStringLiteral("Call me: 13812345678"), QStringLiteral("Mail: li.na@example.com")};
            for (int i = 0; i < lines.size(); ++i) {
                const QRectF bubble(40, 60 + i * 220, 520, 110);
                painter.fillRect(bubble, Qt::white);
                painter.setPen(Qt::black);
                MarkupFont::drawLines(painter, lines[i], bubble.topLeft() + QPointF(24, 30), 32);
            }
            painter.end();
            shot.save(path, "PNG");
            break;
        }
        case RunInput::Pdf:
            PDFTestFiles::writeText(path, 2);
            break;
        case RunInput::Text: {
            QFile text(path);
            if (text.open(QIODevice::WriteOnly))
                text.write("Minutes of the meeting\nsecond line\n");
            break;
        }
        case RunInput::Video:
            VideoTestFiles::writeVideo(path, VideoTestFiles::MovieOptions{});
            break;
        case RunInput::SoundVideo: {
            VideoTestFiles::MovieOptions talk;
            talk.audioSampleRate = 44100;
            VideoTestFiles::writeVideo(path, talk);
            break;
        }
        case RunInput::Nothing:
            break;
        }
        return path;
    }

private:
    QTemporaryDir m_dir{TestEnvironment::home() + QStringLiteral("/runs-XXXXXX")};
};

// Presses Tab until `target` has the keyboard; false when Tab never reaches it.
bool tabTo(QWidget* target)
{
    for (int i = 0; i < 200 && QApplication::focusWidget() != target; ++i)
        press(Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

QWidget* shownChild(QWidget* screen, const char* name)
{
    auto* child = screen->findChild<QWidget*>(QString::fromLatin1(name));
    return child && child->isVisible() ? child : nullptr;
}

// A tool run from the search field to its result with the keyboard alone.
struct ResultRun {
    const char* tool;
    const char* pick; // opens the file dialog; "": the screen's photo picker card; nullptr: nothing to pick
    RunInput input;
    std::vector<const char*> runs; // pressed in turn: the last starts the run that makes the result
    // Typed before the run (box name, text), where the run needs words.
    std::vector<std::pair<const char*, QString>> typed = {};
    // The result's first action where the shared result card does not show it; nullptr: the card's.
    const char* firstAction = nullptr;
};

void PrintTo(const ResultRun& run, std::ostream* out)
{
    *out << run.tool;
}

// The visible result card of `screen`: the last one, where a run shows one after another.
QWidget* sharedCardAction(QWidget* screen)
{
    QWidget* action = nullptr;
    for (ProcessingResultCard* card : screen->findChildren<ProcessingResultCard*>())
        if (card->isVisible() && card->firstAction() && card->firstAction()->isVisible())
            action = card->firstAction();
    return action;
}

class RunKeyboard : public ::testing::TestWithParam<ResultRun>, protected KeyboardWindow {
protected:
    void SetUp() override { openWindow(); }
    void TearDown() override { closeWindow(); }
};

} // namespace

// A finished run hands the keyboard to its result's first action: that control has the focus,
// lies inside the page's view (the window is short: the result starts below the fold), reads
// as focused, and is the control screen readers were last told about.
TEST_P(RunKeyboard, HandsTheKeyboardToTheResult)
{
    const ResultRun& row = GetParam();
    ScreenFixtureWorld world(QStringLiteral("notes.pdf")); // a history to record in, an output folder
    RunInputFiles files;
    ASSERT_TRUE(openByKeyboard(QString::fromLatin1(row.tool)));
    ToolPageView* page = toolPage();
    ASSERT_TRUE(page);
    page->resize(page->width(), 600);
    QWidget* screen = page->screen();
    settleTabStops(screen);

    if (row.pick) {
        QWidget* pick = *row.pick ? shownChild(screen, row.pick) : screen->findChild<PhotoPickerCard*>();
        ASSERT_TRUE(pick) << "nothing to pick with";
        ASSERT_TRUE(tabTo(pick)) << "Tab never reaches " << describe(pick).toStdString();
        FileDialogAnswer answer(files.path(row.input));
        press(Qt::Key_Return);
        ASSERT_TRUE(RealWait::until([&answer] { return answer.finished(); }));
        ASSERT_TRUE(answer.answered()) << "no file dialog took the file";
        // The dialog is hidden when it is answered; its event loop returns, and the keyboard comes
        // back, a moment later (longer on a slow build). The desktop gives the window back its
        // activation once the dialog is gone; the offscreen platform leaves that to the program.
        EXPECT_TRUE(RealWait::until([&] {
            if (!QApplication::activeWindow())
                QApplication::setActiveWindow(m_root.get());
            return screen->isAncestorOf(QApplication::focusWidget());
        })) << "after the dialog the keyboard is on "
            << describe(QApplication::focusWidget()).toStdString();
    }
    for (const auto& [name, text] : row.typed) {
        QWidget* box = nullptr;
        ASSERT_TRUE(RealWait::until([&] { return (box = shownChild(screen, name)) != nullptr; })) << name;
        ASSERT_TRUE(tabTo(box)) << "Tab never reaches " << name;
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                press(Qt::Key_Return);
            KeyboardDriver::type(lines[i]);
        }
    }
    AccessibleFocusRecorder recorder;
    for (const char* name : row.runs) {
        QWidget* run = nullptr;
        ASSERT_TRUE(RealWait::until([&] { return (run = shownChild(screen, name)) && run->isEnabled(); }))
            << name << " is not there to press";
        ASSERT_TRUE(tabTo(run)) << "Tab never reaches " << name;
        press(Qt::Key_Return);
    }

    // The result, or an alert that says why there is none.
    QWidget* action = nullptr;
    const auto alerted = [] {
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(),
                           [](QWidget* window) { return window->isVisible() && qobject_cast<QDialog*>(window); });
    };
    ASSERT_TRUE(RealWait::until([&] {
        action = row.firstAction ? shownChild(screen, row.firstAction) : sharedCardAction(screen);
        return action || alerted();
    })) << "neither a result nor an alert";
    const bool resulted = action != nullptr;
    QStringList windows; // what else shows, for the message
    if (!resulted) {
        saveScreenshot(m_root.get(), QStringLiteral("keyboard-run-without-result-") + QString::fromLatin1(row.tool));
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window != m_root.get())
                for (const ScreenReading::Text& text : ScreenReading::read(window).texts)
                    windows << text.shown;
    }
    ASSERT_TRUE(resulted) << "no result; other windows show: " << windows.join(u" | ").toStdString();
    EXPECT_TRUE(RealWait::until([&] { return QApplication::focusWidget() == action; }))
        << "the keyboard is on " << describe(QApplication::focusWidget()).toStdString();
    settleTabStops(screen); // previews that load late have grown the card
    EXPECT_EQ(QApplication::focusWidget(), action) << describe(QApplication::focusWidget()).toStdString();
    EXPECT_TRUE(wholeInView(action)) << describe(action).toStdString() << " is out of view";
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(action)->state().focused) << describe(action).toStdString();
    // Qt tells screen readers only while an accessibility bus listens (none under the
    // offscreen platform).
    if (QAccessible::isActive()) {
        EXPECT_EQ(recorder.last(), action)
            << "screen readers were last told of "
            << (recorder.last() ? recorder.last()->objectName().toStdString() : "nothing");
    }
    saveScreenshot(m_root.get(), QStringLiteral("keyboard-after-run-") + QString::fromLatin1(row.tool));
    press(Qt::Key_Escape);
    EXPECT_FALSE(m_root->activeToolID().has_value()) << "Escape did not close the tool";
}

INSTANTIATE_TEST_SUITE_P(
    Tools, RunKeyboard,
    ::testing::Values(
        ResultRun{"text-diff",
                  nullptr,
                  RunInput::Nothing,
                  {"text-diff-compare-button"},
                  {{"text-diff-original-editor", QStringLiteral("one\ntwo\nthree")},
                   {"text-diff-modified-editor", QStringLiteral("one\n2\nthree")}},
                  "text-diff-copy-button"},
        ResultRun{"qr-code",
                  nullptr,
                  RunInput::Nothing,
                  {"qr-generate-button"},
                  {{"qr-content-editor", QStringLiteral("https://example.org")}}},
        ResultRun{"barcode-generator",
                  nullptr,
                  RunInput::Nothing,
                  {"barcode-generate-button"},
                  {{"barcode-text-field", QStringLiteral("TOLVANE-0042")}}},
        ResultRun{"image-to-pdf", "image-to-pdf-pick-files", RunInput::Photo, {"image-to-pdf-generate"}},
        ResultRun{"scan-ocr", "scan-ocr-pick-photos", RunInput::Photo, {"scan-ocr-create-pdf"}},
        ResultRun{"pdf-merge-split", "pdf-merge-split-import", RunInput::Pdf, {"pdf-merge-split-action"}},
        ResultRun{"pdf-compress", "pdf-compression-import", RunInput::Pdf, {"pdf-compression-action"}},
        ResultRun{"pdf-page-organizer", "pdf-organizer-import", RunInput::Pdf, {"pdf-organizer-export"}},
        ResultRun{"pdf-password",
                  "pdf-password-import",
                  RunInput::Pdf,
                  {"pdf-password-action"},
                  {{"pdf-password-field", QStringLiteral("Tolvane-42!")},
                   {"pdf-password-confirmation", QStringLiteral("Tolvane-42!")}}},
        ResultRun{"pdf-signature-watermark",
                  "pdf-signature-watermark-import",
                  RunInput::Pdf,
                  {"pdf-signature-watermark-export"},
                  {{"pdf-signature-watermark-text", QStringLiteral("DRAFT")}}},
        ResultRun{"image-enhance", "image-enhance-picker", RunInput::Photo, {"image-enhance-action"}},
        ResultRun{"image-resize", "", RunInput::Photo, {"image-resize-action"}},
        ResultRun{"image-compress", "", RunInput::Photo, {"image-compress-action"}},
        ResultRun{"image-format", "", RunInput::Photo, {"image-format-action"}},
        ResultRun{"grid-slice", "", RunInput::Photo, {"grid-slice-action"}},
        ResultRun{"collage", "", RunInput::Photo, {"collage-action"}},
        ResultRun{"long-image", "", RunInput::Photo, {"long-image-action"}},
        ResultRun{"image-watermark-privacy", "image-watermark-picker", RunInput::Photo, {"image-watermark-export"}},
        ResultRun{"privacy-redaction",
                  "privacy-redaction-picker",
                  RunInput::ChatScreenshot,
                  {"privacy-redaction-select-all", "privacy-redaction-export"}},
        ResultRun{"image-background-removal", "", RunInput::SubjectPhoto, {"image-background-removal-action"}},
        ResultRun{"background-replacement",
                  "background-replacement-picker",
                  RunInput::SubjectPhoto,
                  {"background-replacement-cutout-action", "background-replacement-export"}},
        ResultRun{"batch-rename", "batch-rename-select-files", RunInput::Text, {"batch-rename-action"}},
        ResultRun{"zip-tool", "zip-tool-picker", RunInput::Text, {"zip-tool-action"}},
        ResultRun{"file-hash", "file-hash-pick", RunInput::Text, {}, {}, "file-hash-copy-all"},
        ResultRun{"text-encoding", "text-encoding-pick-button", RunInput::Text, {"text-encoding-convert-button"}},
        ResultRun{"video-to-audio", "video-to-audio-file", RunInput::SoundVideo, {"video-to-audio-action"}},
        ResultRun{"file-splitter-merger",
                  "file-splitter-merger-split-pick",
                  RunInput::Text,
                  {"file-splitter-merger-split-action"}},
        ResultRun{"video-slimming",
                  "video-slimming-drop",
                  RunInput::Video,
                  {"video-slimming-run"},
                  {},
                  "video-slimming-reveal"},
        ResultRun{
            "scan-correct", "scan-correct-drop", RunInput::Photo, {"scan-correct-run"}, {}, "scan-correct-reveal"},
        ResultRun{
            "video-to-gif", "video-to-gif-drop", RunInput::Video, {"video-to-gif-action"}, {}, "video-to-gif-reveal"},
        ResultRun{
            "app-icon-generator", "app-icon-drop-zone", RunInput::Photo, {"app-icon-action"}, {}, "app-icon-reveal"}),
    [](const ::testing::TestParamInfo<ResultRun>& info) {
        return QString::fromLatin1(info.param.tool).replace(u'-', u'_').toStdString();
    });

// System Tweaks is left with one Escape whatever the keyboard did there: from the screen, from
// its tabs and controls, after a switch was flipped, after a rescue action (its banner shows),
// after keep-awake was started, and after the control that had the keyboard went while another
// window was in front.
TEST_F(WindowKeyboard, SystemTweaksIsLeftWithOneEscape)
{
    const auto focusOn = [](QWidget* screen, const QString& name) {
        auto* control = screen->findChild<QWidget*>(name);
        return control && control->isVisible() && control->isEnabled() && tabTo(control);
    };
    // The tabs are one radio group: Tab reaches the chosen one, the arrows move the choice.
    const auto chooseTab = [&](QWidget* screen, int index) {
        QAbstractButton* chosen = nullptr;
        for (int i = 0; i < 5 && !chosen; ++i)
            if (auto* tab = screen->findChild<QAbstractButton*>(QStringLiteral("system-tweaks-tab-%1").arg(i));
                tab && tab->isChecked())
                chosen = tab;
        if (!chosen || !tabTo(chosen))
            return false;
        const int at = chosen->objectName().back().digitValue();
        for (int i = at; i != index; i += index > at ? 1 : -1)
            press(index > at ? Qt::Key_Right : Qt::Key_Left);
        return QApplication::focusWidget()
               == screen->findChild<QWidget*>(QStringLiteral("system-tweaks-tab-%1").arg(index));
    };
    const struct {
        const char* name;
        std::function<void(QWidget*)> steps;
        bool settles = true; // false: Escape while the screen still reads the system's settings
    } cases[] = {
        {"at once", [](QWidget*) {}, false},
        {"as opened", [](QWidget*) {}},
        {"after Tab round the window", [](QWidget*) { KeyboardDriver::tabCycle(); }},
        {"from every tab",
         [&](QWidget* screen) {
             for (int tab = 1; tab < 5; ++tab)
                 ASSERT_TRUE(chooseTab(screen, tab)) << tab;
         }},
        {"after a switch was flipped",
         [&](QWidget* screen) {
             ASSERT_TRUE(chooseTab(screen, 2));
             for (const char* name :
                  {"system-tweaks-hidden-switch", "system-tweaks-folders-switch", "system-tweaks-path-switch"})
                 if (focusOn(screen, QString::fromLatin1(name))) {
                     press(Qt::Key_Space);
                     break;
                 }
         }},
        {"after a rescue action",
         [&](QWidget* screen) {
             ASSERT_TRUE(chooseTab(screen, 4));
             ASSERT_TRUE(focusOn(screen, QStringLiteral("system-tweaks-rescue-clipboard-button")));
             press(Qt::Key_Return);
             ASSERT_TRUE(RealWait::until([screen] {
                 auto* banner = screen->findChild<QWidget*>(QStringLiteral("system-tweaks-banner"));
                 return banner && banner->isVisible();
             }));
         }},
        {"after keep-awake started",
         [&](QWidget* screen) {
             ASSERT_TRUE(chooseTab(screen, 1));
             ASSERT_TRUE(focusOn(screen, QStringLiteral("system-tweaks-duration-0")));
             press(Qt::Key_Return);
         }},
        // The keyboard on the banner's close button, another window in front, the banner goes
        // meanwhile: back in the window the keyboard stays in the screen, not in the search
        // field that still holds the tool's name (where Escape clears the search first).
        {"after its focused control went while another window was in front",
         [&](QWidget* screen) {
             ASSERT_TRUE(chooseTab(screen, 4));
             ASSERT_TRUE(focusOn(screen, QStringLiteral("system-tweaks-rescue-clipboard-button")));
             press(Qt::Key_Return);
             QWidget* close = nullptr;
             ASSERT_TRUE(RealWait::until([&] {
                 close = screen->findChild<QWidget*>(QStringLiteral("junk-feedback-close"));
                 return close && close->isVisible();
             }));
             ASSERT_TRUE(focusOn(screen, QStringLiteral("junk-feedback-close")));
             QWidget* root = screen->window();
             QApplication::setActiveWindow(nullptr);
             SystemTweaksService::shared().clearFeedback();
             ASSERT_FALSE(close->isVisible());
             QApplication::setActiveWindow(root);
             QApplication::processEvents();
             EXPECT_TRUE(screen->isAncestorOf(QApplication::focusWidget()))
                 << "back in the window the keyboard is on " << describe(QApplication::focusWidget()).toStdString();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_root->selectDestination(SidebarDestination::allTools());
        QApplication::processEvents();
        ASSERT_TRUE(openByKeyboard(QStringLiteral("mac-system-tweaks")));
        ToolPageView* page = toolPage();
        ASSERT_TRUE(page);
        if (c.settles)
            settleTabStops(page->screen());
        c.steps(page->screen());
        if (c.settles)
            settleTabStops(page->screen());
        press(Qt::Key_Escape);
        EXPECT_FALSE(m_root->activeToolID().has_value()) << "one Escape left the tool open; the keyboard is on "
                                                         << describe(QApplication::focusWidget()).toStdString();
        if (m_root->activeToolID())
            press(Qt::Key_Escape);
        if (auto* stop = QApplication::focusWidget(); stop && stop->objectName() == u"system-tweaks-caffeine-stop")
            press(Qt::Key_Return);
    }
    SystemTweaksService::shared().stopCaffeine();
}

// Screens whose lists load after they open: the keyboard waits on Back, then moves to the
// screen's first control once the list is there.
TEST_F(WindowKeyboard, ScreensWhoseListsLoadLateTakeTheKeyboardOnceTheyAreThere)
{
    ScreenFixtureWorld world(QStringLiteral("notes.pdf"));
    for (const char* tool : {"mac-junk-cleaner", "mac-app-uninstaller", "mac-startup-items"}) {
        SCOPED_TRACE(tool);
        m_root->selectDestination(SidebarDestination::allTools());
        QApplication::processEvents();
        ASSERT_TRUE(openByKeyboard(QString::fromLatin1(tool)));
        ToolPageView* page = toolPage();
        ASSERT_TRUE(page);
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->screen()->isAncestorOf(QApplication::focusWidget()); }, 60000))
            << "the keyboard stays on " << describe(QApplication::focusWidget()).toStdString();
        press(Qt::Key_Escape);
    }
}

// Photo screens that found nothing still give the keyboard somewhere to go in the screen: the
// empty state's message, or an action that looks again.
TEST_F(WindowKeyboard, PhotoScreensWithNothingFoundHaveAStopInTheScreen)
{
    ScreenFixtureWorld world(QStringLiteral("notes.pdf"));
    for (const char* tool : {"high-resolution-photos", "screenshot-review"}) {
        SCOPED_TRACE(tool);
        m_root->selectDestination(SidebarDestination::allTools());
        QApplication::processEvents();
        ASSERT_TRUE(openByKeyboard(QString::fromLatin1(tool)));
        ToolPageView* page = toolPage();
        ASSERT_TRUE(page);
        settleTabStops(page->screen());
        EXPECT_FALSE(KeyboardDriver::tabStops(page->screen()).isEmpty()) << "nothing in the screen takes the keyboard";
        saveScreenshot(m_root.get(), QStringLiteral("keyboard-nothing-found-") + QString::fromLatin1(tool));
        press(Qt::Key_Escape);
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolKeyboard, ::testing::ValuesIn([] {
                             std::vector<QString> ids;
                             // The monitor is a page of the sidebar, not a tool page; its row is tested there.
                             for (const ToolDefinition& tool : DesktopRootView::allTools())
                                 if (tool.id != u"mac-system-monitor")
                                     ids.push_back(tool.id);
                             return ids;
                         }()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             return QString(info.param).replace(u'-', u'_').toStdString();
                         });

// A tool opened from a quick card of the empty Recent Items page starts with the keyboard on its
// first control, as from Home or a gallery, not on the page's Back button.
TEST_F(WindowKeyboard, RecentQuickCardOpensWithTheKeyboardInTheTool)
{
    m_root->selectDestination(SidebarDestination::recent());
    QApplication::processEvents();
    QWidget* card = nullptr;
    for (QWidget* w : m_root->currentPage()->findChildren<QWidget*>())
        if (w->objectName().startsWith(u"quick-tool-") && w->isVisible()) {
            card = w;
            break;
        }
    ASSERT_TRUE(card) << "the empty Recent Items page shows no quick tool";
    card->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    auto* pushed = m_root->currentPage()->findChild<QWidget*>(QStringLiteral("recent-pushed-page"));
    ASSERT_TRUE(pushed && pushed->isVisible()) << "Return on " << describe(card).toStdString() << " opened nothing";
    auto* back = pushed->findChild<QWidget*>(QStringLiteral("recent-back-button"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(RealWait::until([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && pushed->isAncestorOf(focus) && focus != back;
    })) << "the keyboard is on "
        << describe(QApplication::focusWidget()).toStdString();
}

// Ctrl+F, "monitor", Return: the monitor page opens and the keyboard goes with it.
TEST_F(WindowKeyboard, SearchingTheMonitorOpensItWithTheKeyboard)
{
    ScreenFixtureWorld world(QStringLiteral("notes.pdf"));
    m_root->selectDestination(SidebarDestination::homeDashboard());
    QApplication::processEvents();
    press(Qt::Key_F, Qt::ControlModifier);
    QLineEdit* search = m_root->sidebar()->searchField();
    ASSERT_EQ(QApplication::focusWidget(), search);
    KeyboardDriver::type(QStringLiteral("monitor"));
    press(Qt::Key_Return);
    EXPECT_EQ(m_root->selectedDestination(), SidebarDestination::systemMonitor());
    EXPECT_NE(QApplication::focusWidget(), search) << "the keyboard stayed in the search field";
    EXPECT_TRUE(RealWait::until([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && m_root->currentPage() && m_root->currentPage()->isAncestorOf(focus);
    })) << "the keyboard is on "
        << describe(QApplication::focusWidget()).toStdString();
    // The monitor page (and Home, made while the fixture stood) sample the fixture's probe: the
    // test ends on a page without gauges, with the monitor off screen and its poller at rest,
    // or closing the window would wake a poller whose service is gone.
    const QPointer<QWidget> monitorPage = m_root->currentPage();
    m_root->selectDestination(SidebarDestination::allTools());
    EXPECT_TRUE(RealWait::until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !monitorPage || !monitorPage->isVisible();
    })) << "the monitor page stays on screen";
}

// Files picked in the ZIP tool load first: the picker says so and keeps the keyboard meanwhile,
// never handing it to the sidebar or the mode switch.
TEST_F(WindowKeyboard, ZipPickerKeepsTheKeyboardWhileFilesLoad)
{
    ScreenFixtureWorld world(QStringLiteral("notes.pdf"));
    QTemporaryDir dir{TestEnvironment::home() + QStringLiteral("/zip-pick-XXXXXX")};
    const QString file = dir.filePath(QStringLiteral("minutes.txt"));
    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(1 << 20, 'a'));
    text.close();
    ASSERT_TRUE(openByKeyboard(QStringLiteral("zip-tool")));
    ToolPageView* page = toolPage();
    ASSERT_TRUE(page);
    QWidget* screen = page->screen();
    auto* picker = screen->findChild<QWidget*>(QStringLiteral("zip-tool-picker"));
    ASSERT_TRUE(picker);
    ASSERT_TRUE(tabTo(picker));
    QList<QPointer<QWidget>> focusSeen;
    bool dialogDone = false;
    QObject watch; // ends the watching however the test ends
    QObject::connect(qApp, &QApplication::focusChanged, &watch, [&](QWidget*, QWidget* now) {
        if (dialogDone && now)
            focusSeen << now;
    });
    FileDialogAnswer answer(file);
    press(Qt::Key_Return);
    ASSERT_TRUE(RealWait::until([&answer] { return answer.finished(); }));
    ASSERT_TRUE(answer.answered());
    dialogDone = true;
    if (!QApplication::activeWindow())
        QApplication::setActiveWindow(m_root.get());
    EXPECT_TRUE(RealWait::until([&] { return shownChild(screen, "zip-tool-action") != nullptr; }))
        << "the picked file never loaded";
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), picker)
        << "the keyboard is on " << describe(QApplication::focusWidget()).toStdString();
    for (const QPointer<QWidget>& w : std::as_const(focusSeen))
        EXPECT_TRUE(!w || w == picker) << "while loading the keyboard went to " << describe(w).toStdString();
    // The tool works in the fixture's folders: it goes before the fixture does.
    m_root->closeTool();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
