/*
 * Drives the main window as a user would, with clicks, keys and notifications, and checks the page
 * shown, the selected destination, the open tool and the stored selection. Two states run side by
 * side: a destination selected in the sidebar and a tool that may lie over it; closing the tool
 * returns to the destination. The selection is kept in the shared SettingsStore and read when a
 * root is built. Some work is queued, so many actions are followed by processEvents() or a timed
 * wait. The last suite needs a process in which the tools' library isn't loaded yet.
 */
#include "Features/Home/DesktopRootView.h"

#include "Features/Documents/PDFPasswordView.h"
#include "Platform/Notifications/ToolFileHandoff.h"
#include "Support/PDFTestFiles.h"

#include "Core/Localization/AppLanguage.h"
#include "Core/Localization/AppLocalization.h"
#include "Core/Models/ToolDescriptor.h"
#include "Core/Services/SettingsStore.h"
#include "Features/Home/RecentItemsView.h"
#include "Features/Home/SidebarItemButton.h"
#include "Features/Home/SidebarView.h"
#include "Features/Home/ToolPageView.h"
#include "Features/ToolDestinationRouter.h"
#include "Platform/Modules/ToolLibrary.h"
#include "Platform/Notifications/NotificationHub.h"
#include "Shared/Components/ImageZoomPreviewScreen.h"
#include "Shared/Components/LineLimitedLabel.h"
#include "Shared/Components/PDFPreviewSheet.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/ResultFixtureFiles.h"
#include "Shared/Components/TappableImagePreview.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"
#include "Support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using D = SidebarDestination;

// Reads the name a screen reader would announce, which may differ from the raw text set on the
// widget, as with a doubled ampersand.
QString accessibleName(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

class RootViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = std::make_unique<DesktopRootView>();
        m_root->resize(1100, 720);
        m_root->show();
        // Shortcuts and keyboard focus work only in an active window, so the root is made one
        // before any key is sent.
        QApplication::setActiveWindow(m_root.get());
        QApplication::processEvents();
    }
    // Sends an arbitrary object under the name the root listens for; events are then run so that
    // the opened page is in place when the caller looks.
    void post(const QVariant& object)
    {
        NotificationHub::shared().post(QStringLiteral("OpenToolNotification"), object);
        QApplication::processEvents();
    }
    QString pageName() const { return m_root->currentPage()->objectName(); }
    QString stored() const { return SettingsStore::shared().string(QStringLiteral("mac.selected.destination")); }
    // Null while a plain destination page shows, which is how tests tell that a tool page is open.
    ToolPageView* toolPage() const { return qobject_cast<ToolPageView*>(m_root->currentPage()); }
    // Escape as the keyboard sends it: to the widget that has the focus, else the active window.
    void pressEscape()
    {
        // Falls back from the focused widget to the active window and then to the root's window,
        // so the key goes to a sheet or alert when one is on top.
        QWidget* target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow() ? QApplication::activeWindow() : m_root->window();
        QTest::keyClick(target, Qt::Key_Escape);
        QApplication::processEvents();
    }

    std::unique_ptr<DesktopRootView> m_root;
};

} // namespace

// With nothing stored the dashboard is chosen. A category prefix without an id names no category
// and falls back to all tools; a second root is needed because the stored value is read at
// construction.
TEST_F(RootViewTest, StartsOnTheStoredDestinationOrTheDashboard)
{
    EXPECT_EQ(m_root->selectedDestination(), D::homeDashboard());
    EXPECT_EQ(pageName(), u"page-homeDashboard");
    SettingsStore::shared().setString(QStringLiteral("mac.selected.destination"), QStringLiteral("category:"));
    DesktopRootView again;
    EXPECT_EQ(again.selectedDestination(), D::allTools());
    EXPECT_EQ(again.currentPage()->objectName(), u"page-allTools");
}

// Steps build on each other: settings is selected first, tools are opened over it, and the checks
// after a post rely on the page the previous step left.
TEST_F(RootViewTest, NotificationTable)
{
    QTest::mouseClick(m_root->findChild<SidebarItemButton*>(QStringLiteral("sidebar-row-settings")), Qt::LeftButton);
    ASSERT_EQ(stored(), u"settings");

    post(QStringLiteral("mac-junk-cleaner"));
    ASSERT_TRUE(toolPage());
    EXPECT_EQ(toolPage()->toolID(), u"mac-junk-cleaner");
    // Opening a tool leaves the sidebar selection alone, and the back button takes its label and
    // its target from that selection.
    EXPECT_EQ(m_root->selectedDestination(), D::settings());
    EXPECT_TRUE(m_root->sidebar()->row(D::settings())->isSelected());
    EXPECT_TRUE(toolPage()->backButton()->text().contains(D::settings().title()));
    QTest::mouseClick(toolPage()->backButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(pageName(), u"page-settings");

    // Objects that are no string, or no object: nothing changes.
    post(42);
    post(QVariant());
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
    ASSERT_TRUE(toolPage());
    EXPECT_TRUE(toolPage()->findChild<QWidget*>(QStringLiteral("coming-soon-placeholder")));

    // Another notification name is ignored.
    m_root->closeTool();
    // The tool was closed first, so an open tool after this could come only from the post under
    // the other name.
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
    QTest::mouseClick(m_root->sidebar()->row(D::homeDashboard()), Qt::LeftButton);
    EXPECT_FALSE(m_root->activeToolID());

    // A single typed space closes the tool; clearing the text changes nothing else.
    m_root->openTool(QStringLiteral("image-format"));
    QLineEdit* search = m_root->findChild<QLineEdit*>(QStringLiteral("sidebar-search-field"));
    // The text isn't trimmed before the change is acted on: one space counts as a search, closes
    // the tool and shows the clear button.
    QTest::keyClicks(search, QStringLiteral(" "));
    EXPECT_FALSE(m_root->activeToolID());
    EXPECT_EQ(m_root->searchText(), u" ");
    auto* clear = m_root->findChild<QWidget*>(QStringLiteral("sidebar-search-clear"));
    EXPECT_TRUE(clear->isVisible());
    // Reopened with the space still in the field, so clearing is the only change: going back to an
    // empty search must not close the tool.
    m_root->openTool(QStringLiteral("image-format"));
    search->clear();
    EXPECT_TRUE(m_root->activeToolID());
    EXPECT_FALSE(clear->isVisible());
}

TEST_F(RootViewTest, EscapeClosesAToolHoweverItWasOpened)
{
    const auto clickCard = [this](const QString& id) {
        m_root->selectDestination(D::allTools());
        QApplication::processEvents();
        m_root->findChild<QAbstractButton*>(QStringLiteral("tool-card-") + id)->click();
    };
    const auto quickTool = [this](const QString& id) {
        m_root->selectDestination(D::recent());
        QApplication::processEvents();
        m_root->findChild<QAbstractButton*>(QStringLiteral("quick-tool-") + id)->click();
    };
    // Each way of opening brings its own check for being open, because a quick tool is pushed
    // inside the history screen and doesn't count as the root's active tool.
    struct Case {
        const char* how;
        std::function<void()> open;
        std::function<bool()> isOpen;
    };
    // Looked up at each call, since selecting a destination or opening a tool can replace the
    // page.
    const auto recentPage = [this] { return m_root->findChild<RecentItemsView*>(); };
    const Case cases[] = {
        {"gallery card", [&] { clickCard(QStringLiteral("pdf-compress")); },
         [this] { return bool(m_root->activeToolID()); }},
        {"dashboard", [this] { m_root->openToolByRule(QStringLiteral("qr-code")); },
         [this] { return bool(m_root->activeToolID()); }},
        {"notification", [this] { post(QStringLiteral("image-format")); },
         [this] { return bool(m_root->activeToolID()); }},
        {"recent quick tool", [&] { quickTool(QStringLiteral("pdf-compress")); },
         [&] { return recentPage() && recentPage()->pushedPage(); }},
    };
    for (const Case& c : cases) {
        c.open();
        QApplication::processEvents();
        ASSERT_TRUE(c.isOpen()) << c.how;
        // Goes through the focused widget, so the key must reach the root's handling whichever
        // control had the focus after opening.
        pressEscape();
        EXPECT_FALSE(c.isOpen()) << c.how;
    }
    EXPECT_EQ(pageName(), u"page-recent"); // the quick tool went back to the history screen

    // The history screen opened as a tool: Escape first leaves its quick tool, then the tool.
    post(QStringLiteral("recent"));
    ASSERT_TRUE(toolPage());
    // This history screen sits inside a tool page, so two levels are open after the quick tool is
    // pushed: the push within the screen and the tool itself.
    auto* recent = toolPage()->findChild<RecentItemsView*>();
    ASSERT_TRUE(recent);
    recent->openQuickTool(QStringLiteral("scan-ocr"));
    ASSERT_TRUE(recent->pushedPage());
    // The pushed page may be the scan view itself or a wrapper around it.
    EXPECT_TRUE(recent->pushedPage()->objectName() == u"scan-ocr-view"
                || recent->pushedPage()->findChild<QWidget*>(QStringLiteral("scan-ocr-view")))
        << "the scan tool, not the placeholder";
    pressEscape();
    EXPECT_FALSE(recent->pushedPage());
    EXPECT_EQ(m_root->activeToolID(), u"recent");
    pressEscape();
    EXPECT_FALSE(m_root->activeToolID());
}

TEST_F(RootViewTest, EscapeOverAZoomedResultClosesOnlyTheZoom)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("result.png"));
    ASSERT_TRUE(ResultFixtureFiles::writeImage(image, 300, 200));
    m_root->openTool(QStringLiteral("image-format"));
    // The card is placed on the tool's screen by hand, so a result with a zoomable picture exists
    // without running a conversion.
    auto* card = new ProcessingResultCard({image}, QStringLiteral("Done"), std::nullopt, {}, toolPage()->screen());
    card->show();
    auto* preview = card->findChild<TappableImagePreview*>();
    ASSERT_TRUE(preview);
    // The picture may load after the card is shown, so the click waits for it.
    ASSERT_TRUE(RealWait::until([&] { return preview->isLoaded(); }));
    preview->setFocus();
    preview->click();
    // Searched from the window down, wherever the zoom was attached. The QPointer turns null when
    // the zoom is deleted, which is what the wait after Escape looks for.
    QPointer<ImageZoomPreviewScreen> zoom = m_root->window()->findChild<ImageZoomPreviewScreen*>();
    ASSERT_TRUE(zoom);
    ASSERT_TRUE(RealWait::until([&] { return zoom->isLoaded(); }));
    saveScreenshot(m_root.get(), QStringLiteral("window-tool-zoomed-result"));

    pressEscape();
    EXPECT_TRUE(RealWait::until([&] { return zoom.isNull(); }));
    EXPECT_EQ(m_root->activeToolID(), u"image-format"); // the tool under it stays open
    pressEscape();
    EXPECT_FALSE(m_root->activeToolID());

    // Sheets and alerts are windows of their own and take Escape themselves.
    struct Sheet {
        const char* name;
        std::function<QWidget*()> open;
    };
    const QString pdf = dir.filePath(QStringLiteral("result.pdf"));
    ASSERT_TRUE(ResultFixtureFiles::writePdf(pdf, 1));
    const Sheet sheets[] = {
        {"error alert", [this] { return ProcessingErrorView::present(toolPage(), ProcessingError::unableToWrite()); }},
        {"PDF sheet",
         [this, pdf]() -> QWidget* {
             auto* pdfCard =
                 new ProcessingResultCard({pdf}, QStringLiteral("Done"), std::nullopt, {}, toolPage()->screen());
             pdfCard->openPDF(pdf);
             return pdfCard->pdfSheet();
         }},
    };
    for (const Sheet& sheet : sheets) {
        // The last Escape above closed the tool, so it has to be opened again before a sheet can
        // lie over it.
        m_root->openTool(QStringLiteral("image-format"));
        QPointer<QWidget> open = sheet.open();
        ASSERT_TRUE(open) << sheet.name;
        // Escape must wait for this: until the sheet is the active window, pressEscape() could
        // send the key to the root and close the tool.
        ASSERT_TRUE(RealWait::until([&] { return QApplication::activeWindow() == open; })) << sheet.name;
        pressEscape();
        // A sheet may be deleted on closing or only hidden; both count as closed.
        EXPECT_TRUE(RealWait::until([&] { return open.isNull() || !open->isVisible(); })) << sheet.name;
        EXPECT_EQ(m_root->activeToolID(), u"image-format") << sheet.name;
    }
}

// In Qt a single & in button text marks the next letter as a shortcut and isn't drawn, so it has
// to be doubled for display. The test checks that screen readers still get the plain name and that
// no shortcut arises by accident.
TEST_F(RootViewTest, AnAmpersandInACategoryNameShowsAsWritten)
{
    bool sawAmpersand = false;
    for (ToolCategory c : ToolCategories::allCases()) {
        const QString title = ToolCategories::title(c);
        // Keeps the test from passing without having met an ampersand in a title.
        sawAmpersand = sawAmpersand || title.contains(u'&');
        EXPECT_EQ(accessibleName(m_root->sidebar()->row(D::category(c))), title);
        m_root->selectDestination(D::category(c));
        m_root->openTool(QStringLiteral("pdf-compress"));
        QApplication::processEvents();
        QPushButton* back = toolPage()->backButton();
        EXPECT_EQ(accessibleName(back), AppLocalization::format(QStringLiteral("mac.back-to.format"), {title}));
        EXPECT_TRUE(QKeySequence::mnemonic(back->text()).isEmpty()) << title.toStdString();
        if (c == ToolCategory::Organization)
            saveScreenshot(back, QStringLiteral("window-back-button-ampersand"));
    }
    EXPECT_TRUE(sawAmpersand); // "Cleanup & Maintenance" in English
}

TEST_F(RootViewTest, SearchFieldAndLanguageMenuWorkFromKeyboardAndScreenReader)
{
    auto* search = m_root->findChild<QLineEdit*>(QStringLiteral("sidebar-search-field"));
    EXPECT_EQ(accessibleName(search), search->placeholderText());
    search->setText(QStringLiteral("pdf"));
    EXPECT_EQ(accessibleName(m_root->findChild<QWidget*>(QStringLiteral("sidebar-search-clear"))),
              AppLocalization::string(QStringLiteral("mac.search-clear")));
    search->clear();

    // Tab from the search field reaches the globe button.
    auto* globe = m_root->findChild<QToolButton*>(QStringLiteral("language-switcher-menu"));
    search->setFocus(Qt::TabFocusReason);
    // Tab moves the focus one widget at a time; the cap of 40 presses ends the loop if the button
    // can't be reached, and the assertion then fails.
    for (int presses = 0; presses < 40 && QApplication::focusWidget() != globe; ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), globe);
    EXPECT_EQ(accessibleName(globe), AppLocalization::string(QStringLiteral("settings.language.title")));

    // Space opens the menu on the current language; a screen reader finds every entry by
    // name, the current one checked; arrows and Return choose another.
    QMenu* menu = globe->menu();
    QStringList names;
    QString active;
    bool currentChecked = false;
    // Queued before the key press because the open menu runs its own event loop: keyClick()
    // returns only after the menu has closed, so everything done in the menu must happen in this
    // callback.
    QTimer::singleShot(0, menu, [&] {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(menu);
        EXPECT_EQ(list->text(QAccessible::Name), AppLocalization::string(QStringLiteral("settings.language.title")));
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* entry = list->child(i);
            if (entry->role() != QAccessible::MenuItem)
                continue;
            names << entry->text(QAccessible::Name);
            if (entry->text(QAccessible::Name) == AppLanguages::displayName(AppLanguage::System))
                currentChecked = entry->state().checked;
        }
        // Read before the Down key moves it; the menu must open on the current language, System.
        active = menu->activeAction() ? menu->activeAction()->text() : QString();
        // From System, one step down reaches the next entry, stored as zh-Hans. Return triggers it
        // and closes the menu, which lets the Space key press return.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(globe, Qt::Key_Space);
    QStringList expected;
    for (AppLanguage language : AppLanguages::allCases())
        expected << AppLanguages::displayName(language);
    // Comparing whole lists checks the order of the entries as well as their names.
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(currentChecked);
    EXPECT_EQ(active, AppLanguages::displayName(AppLanguage::System));
    EXPECT_EQ(SettingsStore::shared().string(QStringLiteral("app.language")), u"zh-Hans");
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
    // The stored selection must stay on the category, or the next start would open on the monitor
    // page.
    EXPECT_EQ(stored(), D::category(ToolCategory::Organization).rawString());
}

TEST_F(RootViewTest, ShortcutsSelectDestinations)
{
    struct Case {
        QKeySequence keys;
        D destination;
    };
    // Ctrl+1 is tried last, after another destination has been selected; first in the list it
    // would find the dashboard selected already.
    const Case cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_2), D::systemMonitor()},
        {QKeySequence(Qt::CTRL | Qt::Key_3), D::allTools()},
        {QKeySequence(Qt::CTRL | Qt::Key_4), D::recent()},
        {QKeySequence(Qt::CTRL | Qt::Key_Comma), D::settings()},
        {QKeySequence(Qt::CTRL | Qt::Key_1), D::homeDashboard()},
    };
    for (const Case& c : cases) {
        // An open tool makes the shortcut do two things, select the destination and close the
        // tool.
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
    // The tools of the desktop list and the older-only tools, whose screens are all built.
    const int listed = int(DesktopRootView::allTools().size());
    EXPECT_EQ(listed, ToolDescriptors::listedCount());
    EXPECT_EQ(m_root->sidebar()->row(D::allTools())->count(), listed);
    // Equal sums mean the category counts neither miss a listed tool nor count one twice, short of
    // errors that cancel out.
    int sum = 0;
    for (ToolCategory c : ToolCategories::allCases())
        sum += *m_root->sidebar()->row(D::category(c))->count();
    EXPECT_EQ(sum, listed);
    EXPECT_TRUE(m_root->findChild<QLineEdit*>(QStringLiteral("sidebar-search-field"))
                    ->placeholderText()
                    .contains(QString::number(listed)));
}

// The built screens of the older list are reached like any other tool: from their category's
// gallery and from the sidebar search; those still without a screen stay out of the lists.
TEST_F(RootViewTest, OlderToolsWithScreensAreInTheGalleriesAndTheSearch)
{
    // Each id is paired with the category whose gallery must hold its card; the same tool is then
    // looked for by title in the search over all tools.
    const struct {
        const char* id;
        ToolCategory category;
    } reached[] = {{"image-enhance", ToolCategory::Enhancement},
                   {"zip-tool", ToolCategory::Conversion},
                   {"local-transfer", ToolCategory::Conversion},
                   {"blur-photo-review", ToolCategory::Organization},
                   {"burst-photo-review", ToolCategory::Organization},
                   {"photo-library-overview", ToolCategory::Organization},
                   {"grid-slice", ToolCategory::Enhancement},
                   {"collage", ToolCategory::Enhancement},
                   {"live-photo", ToolCategory::Enhancement},
                   {"image-background-removal", ToolCategory::Enhancement},
                   {"background-replacement", ToolCategory::Enhancement}};
    for (const auto& r : reached) {
        const QString id = QString::fromUtf8(r.id);
        m_root->selectDestination(D::category(r.category));
        QApplication::processEvents();
        auto* card = m_root->currentPage()->findChild<QAbstractButton*>(QStringLiteral("tool-card-") + id);
        ASSERT_TRUE(card) << r.id;
        card->click();
        QApplication::processEvents();
        ASSERT_TRUE(toolPage()) << r.id;
        EXPECT_EQ(toolPage()->toolID(), id);
        EXPECT_TRUE(ToolDestinationRouter::hasScreen(id));

        // The tool is closed and the destination switched, so the search runs over the full list
        // and not over the category's gallery.
        m_root->closeTool();
        m_root->selectDestination(D::allTools());
        m_root->setSearchText(ToolDefinition::lookup(id)->title());
        QApplication::processEvents();
        EXPECT_TRUE(m_root->currentPage()->findChild<QWidget*>(QStringLiteral("tool-card-") + id)) << r.id;
        // The search text outlives a round; left in place it would still be set when the next
        // gallery is opened.
        m_root->setSearchText(QString());
    }
    m_root->selectDestination(D::allTools());
    QApplication::processEvents();
    for (const ToolDefinition& older : ToolDefinition::firstRelease()) {
        // Older tools fall into three groups: those also in the desktop list, those with a screen,
        // and the rest. Only the rest must have no card.
        const bool inDesktopList =
            std::any_of(ToolDefinition::desktopRelease().begin(), ToolDefinition::desktopRelease().end(),
                        [&older](const ToolDefinition& t) { return t.id == older.id; });
        if (inDesktopList || ToolDestinationRouter::hasScreen(older.id))
            continue;
        EXPECT_FALSE(m_root->currentPage()->findChild<QWidget*>(QStringLiteral("tool-card-") + older.id))
            << older.id.toStdString();
    }
}

TEST_F(RootViewTest, EveryDestinationPageLooksRight)
{
    for (const D& d : D::allDestinations()) {
        m_root->selectDestination(d);
        QApplication::processEvents();
        EXPECT_TRUE(m_root->sidebar()->row(d)->isSelected());
        // One language button per window, whatever page it shows.
        int languageButtons = 0;
        // Hidden pages may keep buttons of the same name, so visible ones are counted, not found
        // ones.
        for (QWidget* button : m_root->findChildren<QWidget*>(QStringLiteral("language-switcher-menu")))
            languageButtons += button->isVisible() ? 1 : 0;
        EXPECT_EQ(languageButtons, 1) << d.rawString().toStdString();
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

TEST_F(RootViewTest, ALockedPDFRefusalOpensThePasswordToolWithTheFile)
{
    QTemporaryDir dir;
    const QString locked = dir.filePath(QStringLiteral("Contract.pdf"));
    ASSERT_TRUE(ResultFixtureFiles::writePdf(dir.filePath(QStringLiteral("plain.pdf")), 1));
    // Encrypted from the plain file just written. lockedPDF() is given this path, which is how the
    // alert can name the file and hand it over.
    PDFTestFiles::writeEncrypted(dir.filePath(QStringLiteral("plain.pdf")), locked, "user", "owner");

    m_root->openTool(QStringLiteral("pdf-compress"));
    // A QPointer, because the alert may be deleted once its button has been clicked.
    QPointer<ProcessingErrorView> alert = ProcessingErrorView::present(toolPage(), ProcessingError::lockedPDF(locked));
    ASSERT_TRUE(alert && alert->openPasswordToolButton());
    EXPECT_TRUE(alert->informativeText().contains(u"Contract.pdf"));
    alert->openPasswordToolButton()->click();
    QApplication::processEvents();
    ASSERT_EQ(m_root->activeToolID(), u"pdf-password");
    auto* view = m_root->currentPage()->findChild<PDFPasswordView*>();
    ASSERT_TRUE(view);
    // The file reaches the password screen by handoff and may show up in its model later, so the
    // wait comes first.
    ASSERT_TRUE(RealWait::until([&] { return view->model()->state().inputURL.has_value(); }));
    EXPECT_EQ(view->model()->state().mode, PDFPasswordMode::Unlock);
    // An empty handoff shows that the screen has already taken the file, so opening the tool again
    // won't bring it back.
    EXPECT_FALSE(ToolFileHandoff::take(QStringLiteral("pdf-password"))) << "taken once";

    // Other refusals offer nothing more.
    ProcessingErrorView other(ProcessingError::invalidPDF());
    EXPECT_FALSE(other.openPasswordToolButton());
}

// At the size the window opens at, the longest category name (English "Cleanup &
// Maintenance") is shown whole on Home's category card and in the sidebar.
TEST_F(RootViewTest, CategoryNamesFitAtTheDefaultWindowSize)
{
    // Language and destination must be set before the new root is built, since both are read while
    // it is being built.
    TestEnvironment::useLanguage(QStringLiteral("en"));
    SettingsStore::shared().setString(QStringLiteral("mac.selected.destination"), D::homeDashboard().rawString());
    // Replaces the fixture's window. make_unique builds the new root before the assignment
    // destroys the old one, so two exist for a moment.
    m_root = std::make_unique<DesktopRootView>();
    m_root->resize(DesktopRootView::defaultWindowSize());
    m_root->show();
    QApplication::processEvents();
    QTest::qWait(50);
    for (ToolCategory c : ToolCategories::allCases()) {
        const QString title = ToolCategories::title(c);
        // shownTitle() is compared with the full title, so a shortened row fails here.
        EXPECT_EQ(m_root->sidebar()->row(D::category(c))->shownTitle(), title) << title.toStdString();
        auto* card =
            m_root->currentPage()->findChild<QWidget*>(QStringLiteral("home-category-") + ToolCategories::id(c));
        ASSERT_TRUE(card) << title.toStdString();
        // A long title may wrap: joining the visible lines with spaces restores it only if no part
        // was cut off.
        bool whole = false;
        for (auto* label : card->findChildren<LineLimitedLabel*>())
            if (label->text() == title)
                whole = label->visibleLines(label->width()).join(u' ') == title;
        EXPECT_TRUE(whole) << title.toStdString() << " is cut on the home card";
    }
    saveScreenshot(m_root.get(), QStringLiteral("window-default-size-home-en"));
    // Selected, the row's title is drawn in a heavier weight.
    for (ToolCategory c : ToolCategories::allCases()) {
        m_root->selectDestination(D::category(c));
        QApplication::processEvents();
        EXPECT_EQ(m_root->sidebar()->row(D::category(c))->shownTitle(), ToolCategories::title(c));
    }
    m_root->selectDestination(D::category(ToolCategory::Organization));
    QApplication::processEvents();
    saveScreenshot(m_root.get(), QStringLiteral("window-default-size-cleanup-en"));
}

namespace {
// Paints of the "opening" sign, with whether the tools' library was loaded as it was painted.
class OpeningSignWatch : public QObject {
public:
    struct Paint {
        QString text;
        bool libraryLoaded;
    };
    QList<Paint> paints;

protected:
    // Installed on the application, the filter sees an event before the widget handles it, so the
    // library state is noted just ahead of the drawing. Returning false lets the paint go on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == u"tool-opening-text")
            if (auto* label = qobject_cast<QLabel*>(watched))
                paints.append({label->text(), ToolLibrary::isLoaded()});
        return false;
    }
};
} // namespace

// The first tool opened loads the tools' library, which takes a moment on a busy machine: the
// page shows what is opening, painted before the load starts, and the tool replaces it.
// (Its own suite, so its process has not loaded the library yet.)
TEST(FirstToolOpening, SaysWhatIsOpeningBeforeTheToolsLoad)
{
    // The first load can be watched only in a process where it hasn't happened yet, so the test is
    // skipped, not failed, if another came first.
    if (ToolLibrary::isLoaded())
        GTEST_SKIP() << "an earlier test of this process loaded the tools' library";
    DesktopRootView root;
    root.resize(1100, 760);
    root.show();
    QApplication::processEvents();
    OpeningSignWatch watch;
    qApp->installEventFilter(&watch);
    const QString id = QStringLiteral("text-diff");
    root.openTool(id);
    // The test runs no events between installing and removing the filter, so the recorded paints
    // come from within openTool() itself.
    qApp->removeEventFilter(&watch);
    ASSERT_FALSE(watch.paints.isEmpty()) << "nothing said the tool was opening";
    EXPECT_FALSE(watch.paints.first().libraryLoaded) << "the sign was painted only after the load";
    EXPECT_TRUE(watch.paints.first().text.contains(ToolDefinition::lookup(id)->title()))
        << watch.paints.first().text.toStdString();
    EXPECT_TRUE(ToolLibrary::isLoaded());
    EXPECT_EQ(root.activeToolID().value_or(QString()), id);
    // Lets the page finish the swap before the sign is looked for.
    QApplication::processEvents();
    EXPECT_EQ(root.findChild<QWidget*>(QStringLiteral("tool-opening")), nullptr) << "the sign stays";
    // Loaded once: later tools open without it.
    root.closeTool();
    watch.paints.clear();
    qApp->installEventFilter(&watch);
    root.openTool(QStringLiteral("file-hash"));
    qApp->removeEventFilter(&watch);
    // With the library loaded there is nothing to wait for, so no sign may be painted at all.
    EXPECT_TRUE(watch.paints.isEmpty());
}
