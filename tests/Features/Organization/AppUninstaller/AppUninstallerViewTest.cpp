/*
 * Shows the whole uninstaller view over a fixture home and checks the widgets a user would meet,
 * found by their object names. SetUp writes three applications and builds the view; each test then
 * shows it and waits until the model has loaded. Changes go in through the model or a button
 * click, pending events are handled, and the widgets are counted. The uninstall runs for real, but
 * only on files of the fixture.
 */
#include "Features/Organization/AppUninstaller/AppUninstallerView.h"
#include "Features/Organization/AppUninstaller/AppUninstallerCard.h"
#include "Features/Organization/AppUninstaller/AppUninstallerFixture.h"
#include "Features/Organization/AppUninstaller/AppUninstallerScreenModel.h"
#include "Shared/Components/JunkCleanConfirmationDialog.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
class AppUninstallerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString writer = home.file(QStringLiteral(".local/share/applications/writer.desktop"), 400);
        // With the cache and the settings folder below, these are the three leftovers the first
        // test expects under the writer.
        home.file(QStringLiteral(".local/share/Writer/library.db"), 120000);
        home.file(QStringLiteral(".cache/Writer/thumbs"), 30000);
        home.file(QStringLiteral(".config/shared-tool/settings"), 900);
        auto writerRecord = uninstallerRecord(QStringLiteral("文字处理"), writer, 400);
        writerRecord.fileName = QStringLiteral("writer");
        writerRecord.version = QStringLiteral("2.4");
        // Replaces the display name as alias. "Writer" leads to the data and cache folders, and
        // "shared-tool" is also an alias of Painter, which makes that settings folder shared.
        writerRecord.aliases = {QStringLiteral("Writer"), QStringLiteral("shared-tool")};
        const QString image = home.appImage(QStringLiteral("Applications/Painter.AppImage"), 5000);
        AppCatalogue::Record painter = uninstallerRecord(QStringLiteral("Painter & Co"), image, 5000);
        // The helper marks each record as a launcher, so the kind is corrected for the AppImage.
        painter.kind = AppCatalogue::Kind::appImage;
        painter.aliases = {QStringLiteral("shared-tool")};
        // The launcher holds 10 bytes while the record claims 2048000, the size the card works
        // with.
        auto calc = uninstallerRecord(QStringLiteral("Calculator"),
                                      home.file(QStringLiteral("usr/share/applications/calc.desktop"), 10), 2048000);
        calc.isProtected = true;
        calc.packageName = QStringLiteral("gnome-calculator");
        const auto dependencies = uninstallerDependencies(home, {writerRecord, painter, calc});
        view = std::make_unique<AppUninstallerView>(new AppUninstallerScreenModel(
            std::make_shared<AppUninstallerService>([dependencies] { return dependencies; })));
        view->resize(900, 900);
    }
    QList<AppUninstallerCard*> cards() const { return view->findChildren<AppUninstallerCard*>(); }
    // Found by display name once the list is loaded; before that the answer is empty. The id is
    // the path of the launcher, which the confirmation test relies on.
    QString writerId() const
    {
        for (const InstalledAppItem& app : view->model()->apps())
            if (app.name == QStringLiteral("文字处理"))
                return app.id;
        return {};
    }

    // Declared before the view, so it is destroyed after it and the folder outlives the widgets
    // and their model.
    UninstallerFixtureHome home;
    std::unique_ptr<AppUninstallerView> view;
};
} // namespace

TEST_F(AppUninstallerViewTest, ListsCardsWithBadgesAndOpensLeftovers)
{
    view->show();
    ASSERT_TRUE(RealWait::until([this] { return !view->model()->isLoading(); }));
    // Events still queued when loading ends are handled before the cards are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(cards().size(), 3);
    EXPECT_EQ(view->findChildren<QWidget*>(QStringLiteral("app-card-protected")).size(), 1);
    // The protected application has no uninstall button.
    EXPECT_EQ(view->findChildren<QPushButton*>(QStringLiteral("app-card-uninstall")).size(), 2);
    // A button may show only an icon, but then it needs an accessible name; having neither fails
    // here by object name.
    for (QPushButton* button : view->findChildren<QPushButton*>())
        EXPECT_FALSE(button->accessibleName().isEmpty() && button->text().isEmpty())
            << button->objectName().toStdString();

    view->model()->toggleExpanded(writerId());
    QCoreApplication::processEvents();
    const auto ticks = view->findChildren<QPushButton*>(QStringLiteral("app-residual-tick"));
    // All three belong to the writer, as no other card was opened. Painter leads to the shared
    // folder too but adds no tick.
    ASSERT_EQ(ticks.size(), 3);
    // The settings folder two applications lead to starts unticked and says so.
    EXPECT_EQ(view->findChildren<QLabel*>(QStringLiteral("app-residual-shared")).size(), 1);
    saveScreenshot(view.get(), "app-uninstaller-listed");
}

TEST_F(AppUninstallerViewTest, ConfirmsRunsAndShowsTheResult)
{
    view->show();
    ASSERT_TRUE(RealWait::until([this] { return !view->model()->isLoading(); }));
    QCoreApplication::processEvents();
    view->model()->requestUninstall(writerId());
    // The confirmation appears only after the running check has come back, so it is waited for.
    ASSERT_TRUE(RealWait::until([this] { return view->openConfirmation() != nullptr; }));
    // The application itself heads the list, ahead of its leftovers.
    EXPECT_EQ(view->openConfirmation()->listedPaths().first(), writerId());
    saveScreenshot(view->openConfirmation(), "app-uninstaller-confirm");
    view->openConfirmation()->confirmButton()->click();
    ASSERT_TRUE(RealWait::until([this] { return view->model()->uninstallResult().has_value(); }));
    QCoreApplication::processEvents();
    QWidget* modal = view->findChild<QWidget*>(QStringLiteral("app-uninstall-result"));
    // Stops the test here, because the pointer is used right below.
    ASSERT_NE(modal, nullptr);
    EXPECT_TRUE(modal->isVisible());
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("app-result-success")), nullptr);
    EXPECT_EQ(cards().size(), 2); // its card left with the application
    saveScreenshot(view.get(), "app-uninstaller-result");
    // Done both clears the result in the model and hides the window. The widget itself is kept, so
    // the pointer can still be asked.
    view->findChild<QPushButton*>(QStringLiteral("app-result-done"))->click();
    EXPECT_FALSE(view->model()->uninstallResult().has_value());
    EXPECT_FALSE(modal->isVisible());
}
