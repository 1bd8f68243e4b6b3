/*
 * Drives a shown main window through clicks, keys, notifications and direct calls, then reads back
 * the page on show, the selected destination, the open tool and the stored setting. Two pieces of
 * state are kept apart: the destination selected in the sidebar, which is also saved, and a tool
 * page laid over it, which leaves that selection alone. The settings store and the notification
 * hub are shared by the whole process, so a destination saved through one window is there for the
 * next one built.
 */
#include "Features/Home/MacDesktopRootView.h"
#include "Features/Home/MacSidebarItemButton.h"
#include "Features/Home/MacSidebarView.h"
#include "Features/Home/MacToolPageView.h"
#include "Platform/Notifications/NotificationHub.h"
#include "Platform/Settings/SettingsStore.h"
#include "Support/Screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using D = MacSidebarDestination;

class RootViewTest : public ::testing::Test {
protected:
    // Shortcuts and focus checks need an active window, so the window is shown and activated, and
    // pending events are run, before the test body starts.
    void SetUp() override
    {
        m_root = std::make_unique<MacDesktopRootView>();
        m_root->resize(1100, 720);
        m_root->show();
        QApplication::setActiveWindow(m_root.get());
        QApplication::processEvents();
    }
    // Runs the event loop after posting, so that work the window has queued is done by the time
    // the caller checks the page.
    void post(const QVariant& object)
    {
        NotificationHub::shared().post(QStringLiteral("OpenToolNotification"), object);
        QApplication::processEvents();
    }
    QString pageName() const { return m_root->currentPage()->objectName(); }
    QString stored() const { return SettingsStore::shared().string(QStringLiteral("mac.selected.destination")); }
    // Null when the current page is not a tool page. ASSERT_TRUE(toolPage()) therefore doubles as
    // the check that a tool is showing, and has to come before the pointer is used.
    MacToolPageView* toolPage() const { return qobject_cast<MacToolPageView*>(m_root->currentPage()); }

    std::unique_ptr<MacDesktopRootView> m_root;
};

} // namespace

// The first check needs a store that holds no other destination at the time SetUp builds the
// window.
TEST_F(RootViewTest, StartsOnTheStoredDestinationOrTheDashboard)
{
    EXPECT_EQ(m_root->selectedDestination(), D::homeDashboard());
    EXPECT_EQ(pageName(), u"page-homeDashboard");
    // The value has the category prefix but names no category. A second window is needed because
    // m_root chose its page before this was written; the new one falls back to all tools, not to
    // the dashboard.
    SettingsStore::shared().setString(QStringLiteral("mac.selected.destination"), QStringLiteral("category:"));
    MacDesktopRootView again;
    EXPECT_EQ(again.selectedDestination(), D::allTools());
    EXPECT_EQ(again.currentPage()->objectName(), u"page-allTools");
}

TEST_F(RootViewTest, NotificationTable)
{
    // Moves the window off its starting page, so that the checks below can tell an untouched
    // selection from one reset to the dashboard.
    QTest::mouseClick(m_root->findChild<MacSidebarItemButton*>(QStringLiteral("sidebar-row-settings")), Qt::LeftButton);
    ASSERT_EQ(stored(), u"settings");

    post(QStringLiteral("mac-junk-cleaner"));
    ASSERT_TRUE(toolPage());
    EXPECT_EQ(toolPage()->toolID(), u"mac-junk-cleaner");
    // The tool page covers settings without replacing it: selection, sidebar row and back label
    // still name settings, and that is the page Back returns to.
    EXPECT_EQ(m_root->selectedDestination(), D::settings());
    EXPECT_TRUE(m_root->sidebar()->row(D::settings())->isSelected());
    EXPECT_TRUE(toolPage()->backButton()->text().contains(D::settings().title()));
    QTest::mouseClick(toolPage()->backButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(pageName(), u"page-settings");

    // Objects that are no string, or no object: nothing changes.
    post(42);
    post(QVariant());
    // 42 would convert to the text "42", and any string opens a tool page, so the window has to
    // test the type of the object, not whether it converts.
    EXPECT_EQ(pageName(), u"page-settings");
    post(QStringLiteral("other-notification-object"));
    ASSERT_TRUE(toolPage()); // any string opens a tool page

    // The monitor id selects the monitor page and closes the tool.
    post(QStringLiteral("mac-system-monitor"));
    EXPECT_FALSE(m_root->activeToolID());
    EXPECT_EQ(m_root->selectedDestination(), D::systemMonitor());
    EXPECT_EQ(stored(), u"systemMonitor");

    // The empty id opens the placeholder with a back button.
    post(QString());
    // An empty id still counts as an open tool, so an empty string cannot serve as the sign that
    // none is open.
    ASSERT_TRUE(toolPage());
    EXPECT_TRUE(toolPage()->findChild<QWidget*>(QStringLiteral("coming-soon-placeholder")));

    // Another notification name is ignored.
    m_root->closeTool();
    // The object would open a tool under the right name, so the name alone must make the window
    // ignore it. Without closeTool() first, the page of the empty id would still be open at the
    // last check.
    NotificationHub::shared().post(QStringLiteral("SomethingElse"), QStringLiteral("image-format"));
    QApplication::processEvents();
    EXPECT_FALSE(m_root->activeToolID());
}

TEST_F(RootViewTest, EscapeAndRowsCloseTheToolTypingToo)
{
    m_root->openTool(QStringLiteral("image-format"));
    QTest::keyClick(m_root.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_root->activeToolID());
    QTest::keyClick(m_root.get(), Qt::Key_Escape); // nothing open: nothing happens
    EXPECT_EQ(pageName(), u"page-homeDashboard");

    // Clicking the row that is already selected closes the tool.
    m_root->openTool(QStringLiteral("image-format"));
    // The selection does not change here, so closing the tool cannot hang on a change of
    // selection.
    QTest::mouseClick(m_root->sidebar()->row(D::homeDashboard()), Qt::LeftButton);
    EXPECT_FALSE(m_root->activeToolID());

    // A single typed space closes the tool; clearing the text changes nothing else.
    m_root->openTool(QStringLiteral("image-format"));
    QLineEdit* search = m_root->findChild<QLineEdit*>(QStringLiteral("sidebar-search-field"));
    // The text counts as typed, without trimming: one space is a search, and it also brings up the
    // clear button.
    QTest::keyClicks(search, QStringLiteral(" "));
    EXPECT_FALSE(m_root->activeToolID());
    EXPECT_EQ(m_root->searchText(), u" ");
    auto* clear = m_root->findChild<QWidget*>(QStringLiteral("sidebar-search-clear"));
    EXPECT_TRUE(clear->isVisible());
    m_root->openTool(QStringLiteral("image-format"));
    // Going from " " to empty is a change of text too, yet the tool stays open: only text that is
    // not empty closes it.
    search->clear();
    EXPECT_TRUE(m_root->activeToolID());
    EXPECT_FALSE(clear->isVisible());
}

TEST_F(RootViewTest, GalleryCardOpensItsToolAndKeepsTheSelection)
{
    m_root->selectDestination(D::category(ToolCategory::Organization));
    QApplication::processEvents();
    auto* card = m_root->findChild<QAbstractButton*>(QStringLiteral("tool-card-mac-system-monitor"));
    ASSERT_TRUE(card);
    card->click();
    QApplication::processEvents();
    // From a gallery the monitor opens as a tool page, not as the monitor destination.
    ASSERT_TRUE(toolPage());
    EXPECT_EQ(toolPage()->toolID(), u"mac-system-monitor");
    EXPECT_EQ(m_root->selectedDestination(), D::category(ToolCategory::Organization));
    // The same id sent as a notification selects and stores the monitor destination; here the
    // stored value must remain the category.
    EXPECT_EQ(stored(), D::category(ToolCategory::Organization).rawString());
}

TEST_F(RootViewTest, ShortcutsSelectDestinations)
{
    struct Case {
        QKeySequence keys;
        D destination;
    };
    // The dashboard comes last because it is the starting selection: in first place, its selection
    // check would pass even if Ctrl+1 did nothing.
    const Case cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_2), D::systemMonitor()}, {QKeySequence(Qt::CTRL | Qt::Key_3), D::allTools()},
        {QKeySequence(Qt::CTRL | Qt::Key_4), D::recent()},        {QKeySequence(Qt::CTRL | Qt::Key_Comma), D::settings()},
        {QKeySequence(Qt::CTRL | Qt::Key_1), D::homeDashboard()},
    };
    for (const Case& c : cases) {
        m_root->openTool(QStringLiteral("qr-code"));
        QTest::keySequence(m_root.get(), c.keys);
        EXPECT_EQ(m_root->selectedDestination(), c.destination) << c.keys.toString().toStdString();
        EXPECT_FALSE(m_root->activeToolID());
        EXPECT_EQ(stored(), c.destination.rawString());
    }
    // Ctrl+F focuses the search field while a tool is open.
    m_root->openTool(QStringLiteral("qr-code"));
    QTest::keySequence(m_root.get(), QKeySequence::Find);
    EXPECT_TRUE(m_root->findChild<QLineEdit*>(QStringLiteral("sidebar-search-field"))->hasFocus());
}

TEST_F(RootViewTest, SidebarCountsMatchThePlaceholderNumber)
{
    const auto tools = MacDesktopRootView::allTools();
    EXPECT_EQ(m_root->sidebar()->row(D::allTools())->count(), 39);
    // A row's count is optional and is dereferenced in the loop, so every category row must have
    // one. A tool left out of the categories, or listed in two of them, would move the sum away
    // from 39.
    int sum = 0;
    for (ToolCategory c : ToolCategories::allCases())
        sum += *m_root->sidebar()->row(D::category(c))->count();
    EXPECT_EQ(sum, 39);
    EXPECT_TRUE(m_root->findChild<QLineEdit*>(QStringLiteral("sidebar-search-field"))->placeholderText().contains(u"39"));
}

TEST_F(RootViewTest, EveryDestinationPageLooksRight)
{
    for (const D& d : D::allDestinations()) {
        m_root->selectDestination(d);
        QApplication::processEvents();
        EXPECT_TRUE(m_root->sidebar()->row(d)->isSelected());
        // toolCategory() is optional, so it is dereferenced only once the kind is known to be
        // Category.
        const QString name = d.kind() == D::Kind::Category
                                 ? QStringLiteral("window-category-") + ToolCategories::id(*d.toolCategory())
                                 : QStringLiteral("window-") + d.rawString();
        EXPECT_FALSE(saveScreenshot(m_root.get(), name).isEmpty());
    }
    m_root->selectDestination(D::category(ToolCategory::Documents));
    m_root->openTool(QStringLiteral("pdf-compress"));
    QApplication::processEvents();
    EXPECT_TRUE(toolPage()->backButton()->text().contains(ToolCategories::title(ToolCategory::Documents)));
    saveScreenshot(m_root.get(), QStringLiteral("window-tool-page"));
    m_root->selectDestination(D::allTools());
    m_root->setSearchText(QStringLiteral("pdf"));
    QApplication::processEvents();
    saveScreenshot(m_root.get(), QStringLiteral("window-all-tools-search-pdf"));
}
