#include "TolvaneApp.h"

#include "Features/Home/MacDesktopRootView.h"
#include "Features/Home/MacToolPageView.h"
#include "Platform/Settings/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class TolvaneAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app = std::make_unique<TolvaneApp>(m_dir.filePath(QStringLiteral("history.sqlite")));
        m_app->show();
        QApplication::processEvents();
    }
    QAction* action(const QString& name) const { return m_app->window()->menuBar()->findChild<QAction*>(name); }
    void trigger(const QString& name)
    {
        QAction* a = action(name);
        ASSERT_TRUE(a) << name.toStdString();
        a->trigger();
        QApplication::processEvents();
    }
    QString textSize() const { return SettingsStore::shared().string(QStringLiteral("app.interface.text.size")); }

    QTemporaryDir m_dir;
    std::unique_ptr<TolvaneApp> m_app;
};

} // namespace

TEST_F(TolvaneAppTest, WindowOpensAtLeastMinimumSizeWithIdentity)
{
    EXPECT_GE(m_app->window()->minimumWidth(), 960);
    EXPECT_GE(m_app->window()->minimumHeight(), 640);
    EXPECT_EQ(TolvaneApp::identity(), u"system_standard");
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("klingon"));
    EXPECT_EQ(TolvaneApp::identity(), u"klingon_standard");
}

TEST_F(TolvaneAppTest, TextSizeMenuSteps)
{
    const char* larger[] = {"standard", "large", "extraLarge", "extraLarge"};
    trigger(QStringLiteral("menu-text-size-compact"));
    for (const char* expected : larger) {
        trigger(QStringLiteral("menu-text-size-larger"));
        EXPECT_EQ(textSize(), QString::fromUtf8(expected));
    }
    SettingsStore::shared().setString(QStringLiteral("app.interface.text.size"), QStringLiteral("huge"));
    QApplication::processEvents();
    trigger(QStringLiteral("menu-text-size-smaller"));
    EXPECT_EQ(textSize(), u"compact");
    trigger(QStringLiteral("menu-text-size-reset"));
    EXPECT_EQ(textSize(), u"standard");
    EXPECT_EQ(action(QStringLiteral("menu-text-size-reset"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_TRUE(action(QStringLiteral("menu-text-size-larger"))->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Equal)));
}

TEST_F(TolvaneAppTest, LanguageMenuMarksTheStoredLanguage)
{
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
    for (const char* raw : {"system", "zh-Hans", "zh-Hant", "en"})
        EXPECT_FALSE(action(QStringLiteral("menu-language-") + QString::fromUtf8(raw))->text().startsWith(u"✓")) << raw;
}

TEST_F(TolvaneAppTest, ToolbarMenuWritesOnlyAChange)
{
    auto* menu = m_app->rootView()->findChild<QToolButton*>(QStringLiteral("language-switcher-menu"));
    ASSERT_TRUE(menu);
    QAction* system = menu->menu()->findChild<QAction*>(QStringLiteral("language-item-system"));
    EXPECT_TRUE(system->isChecked());
    QPointer<MacDesktopRootView> before = m_app->rootView();
    system->trigger(); // already current: nothing written, nothing rebuilt
    QApplication::processEvents();
    EXPECT_FALSE(SettingsStore::shared().contains(QStringLiteral("app.language")));
    EXPECT_EQ(m_app->rootView(), before.data());
    menu->menu()->findChild<QAction*>(QStringLiteral("language-item-zh-Hant"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(SettingsStore::shared().string(QStringLiteral("app.language")), u"zh-Hant");
    auto* rebuilt = m_app->rootView()->findChild<QToolButton*>(QStringLiteral("language-switcher-menu"));
    EXPECT_EQ(rebuilt->text(), u"🌐 繁體中文");
}

TEST_F(TolvaneAppTest, RebuildKeepsTheDestinationAndDropsToolAndSearch)
{
    MacDesktopRootView* root = m_app->rootView();
    root->selectDestination(MacSidebarDestination::recent());
    root->setSearchText(QStringLiteral("pdf"));
    root->openTool(QStringLiteral("image-format"));
    trigger(QStringLiteral("menu-text-size-larger"));
    MacDesktopRootView* rebuilt = m_app->rootView();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->selectedDestination(), MacSidebarDestination::recent());
    EXPECT_FALSE(rebuilt->activeToolID());
    EXPECT_TRUE(rebuilt->searchText().isEmpty());
    EXPECT_TRUE(rebuilt->findChild<QLineEdit*>(QStringLiteral("sidebar-search-field"))->text().isEmpty());

    // A restart reads the same destination.
    m_app.reset();
    TolvaneApp again(m_dir.filePath(QStringLiteral("history.sqlite")));
    EXPECT_EQ(again.rootView()->selectedDestination(), MacSidebarDestination::recent());
    EXPECT_FALSE(again.rootView()->activeToolID());
}

TEST(TolvaneAppStart, DamagedHistoryStopsStartUp)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, '\x42'));
    f.close();
    EXPECT_THROW(TolvaneApp app(path), HistoryStoreError);
}
