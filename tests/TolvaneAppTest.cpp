/*
 * Starts the whole application on a history file in a temporary folder and drives it as a user
 * would, through menu actions looked up by object name, the toolbar's language menu and simulated
 * keys. A choice is written to the shared settings store, the window is then rebuilt around a new
 * root view, and the tests read the outcome from the store, the new view, the menu texts and Qt's
 * own translations. Because a rebuild replaces the root view, pointers taken before it have to be
 * fetched again or held in a QPointer. The settings store is shared by the process, and several
 * tests expect to begin with no language stored in it.
 */
#include "TolvaneApp.h"

#include "Core/Localization/QtTranslations.h"
#include "Core/Services/SettingsStore.h"
#include "Features/Home/DesktopRootView.h"
#include "Features/Home/ToolCard.h"
#include "Features/Home/ToolPageView.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Gives a test a running, shown application. Tests click through trigger() and read results
// through action(), textSize() or the root view.
class TolvaneAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The history path lies inside m_dir, so nothing is kept after the test; a second
        // TolvaneApp given the same path sees what the first one stored.
        m_app = std::make_unique<TolvaneApp>(m_dir.filePath(QStringLiteral("history.sqlite")));
        m_app->show();
        QApplication::processEvents();
    }
    // Looks below the menu bar by object name and returns null for an unknown name, which
    // trigger() reports as a failure.
    QAction* action(const QString& name) const { return m_app->window()->menuBar()->findChild<QAction*>(name); }
    void trigger(const QString& name)
    {
        // Looked up afresh at each click, so an action replaced by an earlier rebuild is not used.
        // ASSERT_TRUE leaves just this helper: on an unknown name the click is skipped, the
        // failure is recorded and the calling test goes on.
        QAction* a = action(name);
        ASSERT_TRUE(a) << name.toStdString();
        a->trigger();
        // Lets queued work, such as the rebuild that follows a changed setting, run before the
        // caller looks at the window.
        QApplication::processEvents();
    }
    QString textSize() const { return SettingsStore::shared().string(QStringLiteral("app.interface.text.size")); }

    // Declared before m_app because members are destroyed in reverse order: the application goes
    // first, then the folder holding its history file.
    QTemporaryDir m_dir;
    std::unique_ptr<TolvaneApp> m_app;
};

} // namespace

TEST_F(TolvaneAppTest, WindowOpensAtLeastMinimumSizeWithIdentity)
{
    EXPECT_GE(m_app->window()->minimumWidth(), 960);
    EXPECT_GE(m_app->window()->minimumHeight(), 640);
    // The identity joins language and text size with an underscore. A language written straight to
    // the store goes in unchecked, so "klingon" gives "klingon_standard".
    EXPECT_EQ(TolvaneApp::identity(), u"system_standard");
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("klingon"));
    EXPECT_EQ(TolvaneApp::identity(), u"klingon_standard");
}

TEST_F(TolvaneAppTest, TextSizeMenuSteps)
{
    // Four steps up from compact: the largest size is listed twice because a further step at the
    // top must leave it as it is.
    const char* larger[] = {"standard", "large", "extraLarge", "extraLarge"};
    trigger(QStringLiteral("menu-text-size-compact"));
    for (const char* expected : larger) {
        trigger(QStringLiteral("menu-text-size-larger"));
        EXPECT_EQ(textSize(), QString::fromUtf8(expected));
    }
    // A stored size that is no known step must still lead to a valid one: smaller from "huge"
    // gives compact.
    SettingsStore::shared().setString(QStringLiteral("app.interface.text.size"), QStringLiteral("huge"));
    QApplication::processEvents();
    trigger(QStringLiteral("menu-text-size-smaller"));
    EXPECT_EQ(textSize(), u"compact");
    trigger(QStringLiteral("menu-text-size-reset"));
    EXPECT_EQ(textSize(), u"standard");
    EXPECT_EQ(action(QStringLiteral("menu-text-size-reset"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    // The action may carry several shortcuts, so the list is searched; Ctrl+= serves keyboards
    // where plus shares a key with the equals sign.
    EXPECT_TRUE(
        action(QStringLiteral("menu-text-size-larger"))->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Equal)));
}

TEST_F(TolvaneAppTest, LanguageMenuMarksTheStoredLanguage)
{
    // The mark is part of the action's text: a tick and two spaces when current, four spaces
    // otherwise.
    EXPECT_TRUE(action(QStringLiteral("menu-language-system"))->text().startsWith(u"✓  "));
    EXPECT_TRUE(action(QStringLiteral("menu-language-en"))->text().startsWith(u"    English"));
    trigger(QStringLiteral("menu-language-en"));
    EXPECT_EQ(SettingsStore::shared().string(QStringLiteral("app.language")), u"en");
    EXPECT_EQ(TolvaneApp::identity(), u"en_standard");
    EXPECT_TRUE(action(QStringLiteral("menu-language-en"))->text().startsWith(u"✓  "));
    EXPECT_FALSE(action(QStringLiteral("menu-language-system"))->text().startsWith(u"✓"));
    // A value that is no language: nothing is marked.
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("zh-hans"));
    QApplication::processEvents();
    // The stored "zh-hans" differs from the menu's "zh-Hans" in case alone, so this also checks
    // that languages are compared with case.
    for (const char* raw : {"system", "zh-Hans", "zh-Hant", "en"})
        EXPECT_FALSE(action(QStringLiteral("menu-language-") + QString::fromUtf8(raw))->text().startsWith(u"✓")) << raw;
}

TEST_F(TolvaneAppTest, QtsOwnTextsFollowTheChosenLanguage)
{
    // One language with the button texts, locale and Qt catalogue expected after choosing it. The
    // English catalogue is empty because Qt's built-in texts are English already.
    struct Case {
        const char* raw;
        const char* save;
        const char* open;
        const char* locale;
        const char* catalogue;
    };
    const Case cases[] = {
        {"zh-Hans", "保存", "打开", "zh_CN", "zh-Hans"},
        {"zh-Hant", "儲存", "開啟", "zh_TW", "zh-Hant"},
        {"en", "Save", "Open", "en_US", ""},
    };
    for (const Case& c : cases) {
        trigger(QStringLiteral("menu-language-") + QString::fromUtf8(c.raw));
        EXPECT_EQ(QtTranslations::installedLanguage(), QString::fromUtf8(c.catalogue)) << c.raw;
        EXPECT_EQ(QLocale().name(), QString::fromUtf8(c.locale)) << c.raw;
        // Built after the switch, since a button box takes its button texts from the translators
        // installed at that moment.
        QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Open);
        EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), QString::fromUtf8(c.save)) << c.raw;
        EXPECT_EQ(box.button(QDialogButtonBox::Open)->text(), QString::fromUtf8(c.open)) << c.raw;
    }
    // A folder without Qt's catalogues: the texts stay English and the language still applies.
    const QString shipped = QtTranslations::directory();
    // The temporary folder holds no catalogues. The loop ended on English, so choosing zh-Hans
    // next is a real change and makes the application look for one.
    QtTranslations::setDirectory(m_dir.path());
    trigger(QStringLiteral("menu-language-zh-Hans"));
    EXPECT_TRUE(QtTranslations::installedLanguage().isEmpty());
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Save).buttons().first()->text(), u"Save");
    EXPECT_EQ(QLocale().name(), u"zh_CN");
    // The directory is shared by the process, so later tests need the original back. The checks
    // above are EXPECTs, which do not leave the test before this line.
    QtTranslations::setDirectory(shipped);
}

TEST_F(TolvaneAppTest, AtTheDefaultSizeEveryGalleryTitleShowsWhole)
{
    for (const char* raw : {"en", "zh-Hans", "zh-Hant"}) {
        trigger(QStringLiteral("menu-language-") + QString::fromUtf8(raw));
        // Selected after the language switch, on the root view that the rebuild made.
        m_app->rootView()->selectDestination(SidebarDestination::allTools());
        QApplication::processEvents();
        const QList<ToolCard*> cards = m_app->rootView()->findChildren<ToolCard*>();
        // Without cards the loop below would check nothing and still pass.
        ASSERT_FALSE(cards.isEmpty()) << raw;
        for (ToolCard* card : cards)
            EXPECT_FALSE(card->isTitleElided()) << raw << " " << card->objectName().toStdString();
        saveScreenshot(m_app->window(), QStringLiteral("window-default-size-all-tools-") + QString::fromUtf8(raw));
    }
    // At the smallest window some English titles are cut; the pointer still reads them whole.
    trigger(QStringLiteral("menu-language-en"));
    m_app->window()->resize(m_app->window()->minimumSize());
    QApplication::processEvents();
    int cut = 0;
    for (ToolCard* card : m_app->rootView()->findChildren<ToolCard*>()) {
        if (card->isTitleElided()) {
            ++cut;
            EXPECT_EQ(card->toolTip(), card->accessibleName()) << card->objectName().toStdString();
        } else {
            EXPECT_TRUE(card->toolTip().isEmpty()) << card->objectName().toStdString();
        }
    }
    // Makes sure the branch for cut titles really ran at the minimum size.
    EXPECT_GT(cut, 0);
}

TEST_F(TolvaneAppTest, ToolbarMenuWritesOnlyAChange)
{
    auto* menu = m_app->rootView()->findChild<QToolButton*>(QStringLiteral("language-switcher-menu"));
    ASSERT_TRUE(menu);
    QAction* system = menu->menu()->findChild<QAction*>(QStringLiteral("language-item-system"));
    EXPECT_TRUE(system->isChecked());
    // A QPointer turns null when its object is deleted, so comparing it later shows whether the
    // view was rebuilt.
    QPointer<DesktopRootView> before = m_app->rootView();
    system->trigger(); // already current: nothing written, nothing rebuilt
    QApplication::processEvents();
    EXPECT_FALSE(SettingsStore::shared().contains(QStringLiteral("app.language")));
    EXPECT_EQ(m_app->rootView(), before.data());
    menu->menu()->findChild<QAction*>(QStringLiteral("language-item-zh-Hant"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(SettingsStore::shared().string(QStringLiteral("app.language")), u"zh-Hant");
    // The earlier button belonged to the replaced root view, so the new view is searched again.
    auto* rebuilt = m_app->rootView()->findChild<QToolButton*>(QStringLiteral("language-switcher-menu"));
    EXPECT_EQ(rebuilt->text(), u"🌐 繁體中文");
}

TEST_F(TolvaneAppTest, ChoosingFromTheGlobeMenuByKeyboardRebuildsTheWindow)
{
    // The choice replaces the root view that holds the menu while the menu is still at work.
    QPointer<DesktopRootView> before = m_app->rootView();
    auto* globe = before->findChild<QToolButton*>(QStringLiteral("language-switcher-menu"));
    QMenu* menu = globe->menu();
    // Queued before the key press because opening the menu does not return until it closes; the
    // timer fires inside the menu's own event loop. With the menu as context, the call is dropped
    // if the menu dies first.
    QTimer::singleShot(0, menu, [menu] {
        QTest::keyClick(menu, Qt::Key_Down); // from the current System entry
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(globe, Qt::Key_Space);
    EXPECT_EQ(SettingsStore::shared().string(QStringLiteral("app.language")), u"zh-Hant");
    // The old view may be deleted some time after the choice, so the test waits for it instead of
    // checking at once.
    EXPECT_TRUE(RealWait::until([&] { return before.isNull(); }));
    ASSERT_TRUE(m_app->rootView());
    EXPECT_EQ(m_app->rootView()->findChild<QToolButton*>(QStringLiteral("language-switcher-menu"))->text(),
              u"🌐 繁體中文");
}

TEST_F(TolvaneAppTest, RebuildKeepsTheDestinationAndDropsToolAndSearch)
{
    DesktopRootView* root = m_app->rootView();
    root->selectDestination(SidebarDestination::recent());
    root->setSearchText(QStringLiteral("pdf"));
    root->openTool(QStringLiteral("image-format"));
    // Any change that rebuilds the window would do here; root must not be used after it.
    trigger(QStringLiteral("menu-text-size-larger"));
    DesktopRootView* rebuilt = m_app->rootView();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->selectedDestination(), SidebarDestination::recent());
    EXPECT_FALSE(rebuilt->activeToolID());
    EXPECT_TRUE(rebuilt->searchText().isEmpty());
    EXPECT_TRUE(rebuilt->findChild<QLineEdit*>(QStringLiteral("sidebar-search-field"))->text().isEmpty());

    // A restart reads the same destination.
    m_app.reset();
    // The first application is closed before the second opens the same file. From here m_app is
    // empty, so action() and trigger() cannot be used.
    TolvaneApp again(m_dir.filePath(QStringLiteral("history.sqlite")));
    EXPECT_EQ(again.rootView()->selectedDestination(), SidebarDestination::recent());
    EXPECT_FALSE(again.rootView()->activeToolID());
}

// File > Quit (Ctrl+Q) closes the window, which ends the program as its close button does.
TEST_F(TolvaneAppTest, QuitInTheFileMenuClosesTheWindow)
{
    QAction* quit = action(QStringLiteral("menu-file-quit"));
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_FALSE(quit->text().isEmpty());
    ASSERT_TRUE(m_app->window()->isVisible());
    // The test's own process goes on: closing the last window must not end it here.
    const bool quitsOnClose = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    trigger(QStringLiteral("menu-file-quit"));
    // trigger() has already processed the events of the close while the setting was off, so the
    // old value can return now.
    QApplication::setQuitOnLastWindowClosed(quitsOnClose);
    EXPECT_FALSE(m_app->window()->isVisible());
}

// Uses no fixture, because the constructor itself is under test and has to fail. The repeated byte
// lacks the header an SQLite file starts with.
TEST(TolvaneAppStart, DamagedHistoryStopsStartUp)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, '\x42'));
    // Closing writes out the buffered bytes before the application opens the file.
    f.close();
    EXPECT_THROW(TolvaneApp app(path), HistoryStoreError);
}
