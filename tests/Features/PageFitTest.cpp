// Every page of the window fits its view at the window's smallest size, in every interface
// language and at every text size: no control lies past the edge of the page or of a box around
// it where no scroll bar leads to it. Every sidebar page and every router id with a screen is
// opened, so a new screen is covered by its router row alone. And the screens' modes are the
// app's own segmented control (screenshots of them are kept for a person to look at).

#include "Core/Localization/AppLanguage.h"
#include "Core/Models/AppInterfaceTextSize.h"
#include "Core/Models/ToolDefinition.h"
#include "Core/Services/SettingsStore.h"
#include "Features/Home/DesktopRootView.h"
#include "Features/ToolDestinationRouter.h"
#include "Support/KeyboardDriver.h"
#include "Shared/Components/SegmentedControl.h"
#include "Support/FileDialogAnswer.h"
#include "Support/RealWait.h"
#include "Support/ScreenFixtureWorld.h"
#include "Support/Screenshot.h"
#include "Support/TestEnvironment.h"
#include "Support/VideoTestFiles.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

namespace {

// One page to check: `name` starts each problem reported for it, and `open` brings the page up in
// a window that already exists.
struct FitPage {
    QString name;
    std::function<void(DesktopRootView&)> open;
};

// The list comes from the sidebar and the router themselves, so it needs no upkeep here. Ids
// without a screen are left out, as they would only show the placeholder.
QList<FitPage> fitPages()
{
    QList<FitPage> list;
    // The lambdas run after this loop has ended, so they capture the destination, and below the
    // id, by value.
    for (const SidebarDestination& destination : SidebarDestination::allDestinations())
        list.append({QStringLiteral("page ") + destination.rawString(),
                     [destination](DesktopRootView& root) { root.selectDestination(destination); }});
    for (const QString& id : ToolDestinationRouter::knownIds()) {
        if (!ToolDestinationRouter::hasScreen(id))
            continue;
        list.append({QStringLiteral("tool ") + id, [id](DesktopRootView& root) {
                         // Not every router id has a tool definition; those without one are opened
                         // from the page of all tools. The sidebar destination is chosen first,
                         // then the tool is opened over it.
                         const auto entry = ToolDefinition::lookup(id);
                         root.selectDestination(entry ? SidebarDestination::category(entry->category)
                                                      : SidebarDestination::allTools());
                         root.openTool(id);
                     }});
    }
    return list;
}

// Decides by type only; the caller checks that the widget is really visible. Buttons, fields,
// combo boxes, spin boxes and sliders count, and so do labels with text and whatever else the Tab
// key can reach.
bool isShownControl(const QWidget* widget)
{
    // A scroll bar is an abstract slider too, so it would pass this test; it is excluded because
    // it is the means of reaching a control, not a control to be reached.
    if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
        || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QAbstractSlider*>(widget))
        return !qobject_cast<const QScrollBar*>(widget);
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().isEmpty();
    return (widget->focusPolicy() & Qt::TabFocus) != 0;
}

// Where `control` sticks out of a box around it (up to `page`) that shows no scroll bar
// leading to the part outside; empty when every part of it can be seen.
QString cutOffBy(const QWidget* control, const QWidget* page)
{
    // `r` starts in the control's own coordinates and is moved into those of each box on the way
    // up. A control at x 10 in a box that itself lies at x 50 has its left edge at 10 in the first
    // round and at 60 in the second.
    QRect r = control->rect();
    const QWidget* child = control;
    for (const QWidget* box = control->parentWidget(); box; box = box->parentWidget()) {
        r.translate(child->pos());
        bool scrollsAcross = false;
        bool scrollsDown = false;
        // Contents of a scroll area are children of its viewport, so the box to recognise is the
        // viewport and the scroll bars belong to its parent. Each visible bar excuses only its own
        // direction: a page that scrolls down must still fit across.
        if (auto* scroll = qobject_cast<const QAbstractScrollArea*>(box->parentWidget());
            scroll && scroll->viewport() == box) {
            scrollsAcross = scroll->horizontalScrollBar()->isVisible();
            scrollsDown = scroll->verticalScrollBar()->isVisible();
        }
        const QRect inside = box->rect();
        // One pixel over the edge is tolerated. right() and bottom() name the last pixel inside
        // for both rectangles, so they compare like with like.
        const int slack = 1;
        if (!scrollsAcross && (r.left() < inside.left() - slack || r.right() > inside.right() + slack))
            return QStringLiteral("%1 px wide at x %2 in \"%3\" (%4 px wide)")
                .arg(r.width())
                .arg(r.x())
                .arg(KeyboardDriver::describe(box))
                .arg(inside.width());
        if (!scrollsDown && (r.top() < inside.top() - slack || r.bottom() > inside.bottom() + slack))
            return QStringLiteral("%1 px high at y %2 in \"%3\" (%4 px high)")
                .arg(r.height())
                .arg(r.y())
                .arg(KeyboardDriver::describe(box))
                .arg(inside.height());
        // Only the part visible in this box is carried outwards, since outer boxes cannot cut off
        // what is already scrolled away. A control 30 px high at y 500 in a viewport 400 px high
        // with a vertical bar leaves nothing here, so the walk ends and the control counts as
        // reachable.
        r = r.intersected(inside);
        // The page itself is still checked as a box before the walk stops; the window's widgets
        // around it are not looked at.
        if (r.isEmpty() || box == page)
            break;
        child = box;
    }
    return {};
}

// What makes a page too wide: the innermost shown widgets that ask for more width than `width`.
QStringList widestParts(QWidget* page, int width)
{
    // A widget's least width is the larger of its layout's hint and a minimum set by hand; either
    // alone can push the page out. Hidden widgets take no part.
    const auto tooWide = [width](const QWidget* w) {
        return w->isVisible() && std::max(w->minimumSizeHint().width(), w->minimumWidth()) > width;
    };
    QStringList parts;
    for (const QWidget* w : page->findChildren<QWidget*>()) {
        if (!tooWide(w))
            continue;
        const QList<QWidget*> children = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Only a widget with no direct child that is too wide is reported, so its ancestors do not
        // repeat the same problem. At 800 px, a row asking for 850 with children of 400 and 430 is
        // named, but the page holding the row is not.
        if (std::none_of(children.begin(), children.end(), tooWide)) {
            // The chain of widest parts inside it.
            QStringList inside;
            // Goes from the reported widget to its widest visible child, then to that child's
            // widest, until there is none. The path leads to the label or button that most likely
            // sets the width, even though no single part exceeds the limit.
            for (const QWidget* at = w;;) {
                const QWidget* widest = nullptr;
                for (const QWidget* child : at->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (child->isVisible()
                        && (!widest || child->minimumSizeHint().width() > widest->minimumSizeHint().width()))
                        widest = child;
                if (!widest)
                    break;
                inside << QStringLiteral("%1 %2")
                              .arg(KeyboardDriver::describe(widest))
                              .arg(widest->minimumSizeHint().width());
                at = widest;
            }
            parts << QStringLiteral("%1 asks for %2 px (%3)")
                         .arg(KeyboardDriver::describe(w))
                         .arg(std::max(w->minimumSizeHint().width(), w->minimumWidth()))
                         .arg(inside.join(QStringLiteral(", ")));
        }
    }
    return parts;
}

// A bounded wait until the page's layout has stopped changing (lists that load, first samples).
void waitForSteadyLayout(QWidget* page)
{
    // Ends after two rounds in a row equal to the one before, so a page with visible widgets that
    // is steady from the start takes three rounds, about 30 ms. After 40 rounds it returns anyway
    // without failing, so a page that keeps moving is measured as it then stands.
    QList<QRect> last;
    for (int round = 0, unchanged = 0; round < 40 && unchanged < 2; ++round) {
        QTest::qWait(10);
        QList<QRect> now;
        // Positions are taken relative to the page, so a widget also counts as moved when only a
        // box around it has shifted.
        for (const QWidget* w : page->findChildren<QWidget*>())
            if (w->isVisible())
                now << QRect(w->mapTo(page, QPoint(0, 0)), w->size());
        unchanged = now == last ? unchanged + 1 : 0;
        last = now;
    }
}

// The parameter is the language code and the text size; each pair runs as a test of its own.
class PageFit : public ::testing::TestWithParam<std::tuple<const char*, AppInterfaceTextSize>> {};

} // namespace

TEST_P(PageFit, EveryPageFitsTheSmallestWindow)
{
    const auto [language, textSize] = GetParam();
    // Language and text size are stored before the window is built, so that its pages are laid out
    // with them from the start.
    SettingsStore::shared().setString(AppLanguages::settingsKey, QString::fromLatin1(language));
    SettingsStore::shared().setString(AppInterfaceTextSizes::settingsKey, AppInterfaceTextSizes::rawValue(textSize));
    ScreenFixtureWorld world(QStringLiteral("notes.pdf"));
    auto root = std::make_unique<DesktopRootView>();
    // The smallest size is read from the window itself, so the test follows any change to that
    // minimum.
    root->resize(root->minimumSize());
    root->show();
    QApplication::setActiveWindow(root.get());

    QStringList problems;
    int pages = 0;
    for (const FitPage& page : fitPages()) {
        page.open(*root);
        QWidget* shown = root->currentPage();
        ASSERT_TRUE(shown) << page.name.toStdString();
        waitForSteadyLayout(shown);
        ++pages;
        const qsizetype before = problems.size();
        for (QWidget* control : shown->findChildren<QWidget*>()) {
            // Skips what cannot be cut off on this page: hidden or empty widgets, and those in a
            // window of their own, whose position has nothing to do with the page.
            if (!control->isVisible() || control->size().isEmpty() || control->window() != root.get()
                || !isShownControl(control))
                continue;
            if (const QString cut = cutOffBy(control, shown); !cut.isEmpty())
                problems << page.name + QStringLiteral(": ") + KeyboardDriver::describe(control) + QStringLiteral(" ")
                                + cut;
        }
        // The width hints are added only for a page that has just gained a problem, and they help
        // to find its cause. They are listed for a control cut off in height as well, where there
        // may be none to list.
        if (problems.size() > before)
            for (const QString& part : widestParts(shown, shown->width()))
                problems << page.name + QStringLiteral(": too wide: ") + part;
    }
    // The window is taken down while the fixture world still exists. Objects waiting on
    // deleteLater() are not removed by processEvents() here, outside a running event loop, so
    // their deletion is sent explicitly.
    root.reset();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Guards against an empty or shortened page list, with which the test would pass without
    // checking much.
    EXPECT_GT(pages, 40);
    EXPECT_TRUE(problems.isEmpty()) << problems.size() << " controls out of view:\n"
                                    << problems.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndTextSizes, PageFit,
                         ::testing::Combine(::testing::Values("en", "zh-Hans", "zh-Hant"),
                                            ::testing::ValuesIn(AppInterfaceTextSizes::allCases())));

// The screens that choose a mode, a level or a filter do it with the app's segmented control,
// whose segments keep the names the screens had.
TEST(AppControls, ModesAreTheAppsSegmentedControl)
{
    // The settings store is shared by the whole process, and a PageFit run may have left another
    // language in it.
    SettingsStore::shared().setString(AppLanguages::settingsKey, QStringLiteral("en"));
    ScreenFixtureWorld world(QStringLiteral("notes.pdf"));
    QTemporaryDir dir{TestEnvironment::home() + QStringLiteral("/segments-XXXXXX")};
    const QString video = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(VideoTestFiles::writeVideo(video, VideoTestFiles::MovieOptions{}));
    DesktopRootView root;
    root.resize(DesktopRootView::defaultWindowSize());
    root.show();
    // Each row gives a tool id and the object names that must belong to segmented controls on its
    // screen.
    const struct {
        const char* tool;
        QStringList controls;
    } screens[] = {
        {"pdf-merge-split", {QStringLiteral("pdf-merge-split-mode")}},
        {"pdf-password", {QStringLiteral("pdf-password-mode")}},
        {"zip-tool", {QStringLiteral("zip-tool-mode")}},
        {"file-splitter-merger",
         {QStringLiteral("file-splitter-merger-tab"), QStringLiteral("file-splitter-merger-preset")}},
        {"video-to-gif", {QStringLiteral("video-to-gif-preset")}},
        {"mac-startup-items", {QStringLiteral("startup-filter")}},
    };
    for (const auto& screen : screens) {
        const QString id = QString::fromLatin1(screen.tool);
        SCOPED_TRACE(screen.tool);
        root.openTool(id);
        QWidget* page = root.currentPage();
        ASSERT_TRUE(page);
        // This screen shows its presets only after a video has been chosen. The answer to the file
        // dialog must be in place before the click that opens the dialog.
        if (id == u"video-to-gif") {
            FileDialogAnswer answer(video);
            auto* drop = page->findChild<QAbstractButton*>(QStringLiteral("video-to-gif-drop"));
            ASSERT_TRUE(drop);
            drop->click();
            ASSERT_TRUE(RealWait::until([&answer] { return answer.finished(); }));
            // The dialog closing does not mean the video has been read, so the presets are awaited
            // separately.
            EXPECT_TRUE(RealWait::until([page] {
                auto* presets = page->findChild<QWidget*>(QStringLiteral("video-to-gif-preset"));
                return presets && presets->isVisible();
            }));
        }
        waitForSteadyLayout(page);
        for (const QString& name : screen.controls) {
            // The search asks for the type as well as the name, so a different widget under the
            // same name gives null and fails here.
            auto* control = page->findChild<SegmentedControl*>(name);
            ASSERT_TRUE(control) << name.toStdString() << " is no segmented control";
            ASSERT_GE(control->count(), 2);
            // Each segment must be a direct child of the control, not a button placed elsewhere
            // and merely listed by it.
            for (int i = 0; i < control->count(); ++i)
                EXPECT_EQ(control->segment(i)->parentWidget(), control);
        }
        EXPECT_FALSE(saveScreenshot(&root, QStringLiteral("segmented-") + id).isEmpty());
        // Closes the tool so that the next one starts from the window without a tool open.
        root.closeTool();
    }
}
