/*
 * Drives the junk cleaner screen through its real widgets over a fixture home and checks what it
 * shows, what it selects and what ends up on disk. The fixture writes known files and builds a
 * view over a real service; the tests then click controls that they look up by object name. Scans
 * and cleanings finish asynchronously, so a test checks the busy state right after a click and
 * waits for the model to go idle before it reads results. The two routing tests at the end need no
 * fixture and check that the tool page and the router lead to this screen.
 */
#include "Features/Organization/JunkCleaner/JunkCleanerView.h"
#include "Core/Localization/AppLocalization.h"
#include "Core/Services/JunkCleanerService.h"
#include "Core/Services/JunkFixtureHome.h"
#include "Features/Home/ToolPageView.h"
#include "Features/Organization/JunkCleaner/JunkActionBar.h"
#include "Features/Organization/JunkCleaner/JunkCleanerScreenModel.h"
#include "Features/Organization/JunkCleaner/JunkFeedbackCard.h"
#include "Features/Organization/JunkCleaner/JunkGroupCard.h"
#include "Features/Organization/JunkCleaner/JunkItemRow.h"
#include "Features/Organization/JunkCleaner/JunkPressableArea.h"
#include "Features/Organization/JunkCleaner/JunkSafetyBadge.h"
#include "Features/Organization/JunkCleaner/JunkSelectionMark.h"
#include "Features/ToolDestinationRouter.h"
#include "Shared/Components/JunkCleanConfirmationDialog.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class JunkCleanerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This folder, the shader cache and the editor cache below make up the three rows of the
        // appCaches group that the first test counts.
        h.file(QStringLiteral(".cache/thumbnails/large/a1.png"), 420000);
        h.file(QStringLiteral(".cache/mesa_shader_cache/index"), 1800000);
        // The explicit 0 sets this entry apart from the other two caches: it is listed but not
        // preselected, which makes the group partly checked at the start.
        h.file(QStringLiteral(".cache/editor/swap.tmp"), 2000, 0);
        h.file(QStringLiteral(".local/state/app/app.log"), 64000);
        h.file(QStringLiteral("Downloads/debian-12.iso"), 3000000);
        h.file(QStringLiteral(".local/share/Trash/files/old.txt"), 1200);
        // A trashed file is a pair, the data under files and a record of the same name plus
        // .trashinfo under info, so the fixture writes both.
        h.file(QStringLiteral(".local/share/Trash/info/old.txt.trashinfo"), 60);
        // Projects is the folder the scope test picks; its two files give that narrower scan
        // something to find.
        h.file(QStringLiteral("Projects/build/out.log"), 500);
        h.file(QStringLiteral("Projects/setup.iso"), 700);
        // The service asks for the environment through a lambda that reads this member, so env has
        // to be set before a scan and has to outlive the service.
        env = h.environment();
        service = std::make_shared<JunkCleanerService>([this] { return env; });
    }

    JunkCleanerView* makeView(JunkCleanerView::FolderPicker picker = {})
    {
        auto* model = new JunkCleanerScreenModel(JunkCleanerJobs::forService(service));
        // An empty string stands for a cancelled choice, so a test that passes no picker never
        // opens a real folder dialog.
        if (!picker)
            picker = [](QWidget*) { return QString(); };
        view.reset(new JunkCleanerView(model, picker));
        view->resize(900, 1100);
        // Showing starts the first scan, so makeView returns with the model busy and callers wait
        // before they read results.
        view->show();
        return view.get();
    }

    // Serves scans and cleanings alike, because it looks only at the model's busy flag. Callers
    // assert the result, so a wait that gives up ends the test before it reads a half-finished
    // state.
    bool waitIdle() const
    {
        return RealWait::until([this] { return !view->model()->isBusy(); });
    }

    // Searches all descendants and gives null unless both the type and the object name match.
    // Object names are therefore a contract between the screen and these tests and have to change
    // together.
    template <typename T>
    T* find(const QString& name) const
    {
        return view->findChild<T*>(name);
    }

    // A missing label gives an empty string, so the caller's comparison fails with a readable
    // message and no null pointer is followed.
    QString labelText(const QString& name) const
    {
        auto* label = find<QLabel>(name);
        return label ? label->text() : QString();
    }

    // Members are destroyed in reverse order: the view goes first, then the service, then the
    // environment that the service's lambda reads, then the home. Reordering them would let the
    // service outlive what it reads.
    JunkFixtureHome h;
    JunkEnvironment env;
    std::shared_ptr<JunkCleanerService> service;
    std::unique_ptr<JunkCleanerView> view;
};

TEST_F(JunkCleanerViewTest, ShowingScansOnceAndListsGroupsWithBadgesAndRows)
{
    makeView();
    // No wait comes between showing and these checks, so the scanning state and the controls that
    // follow it have to be up to date when makeView returns.
    EXPECT_TRUE(view->model()->state().isScanning) << "the first showing scans by itself";
    EXPECT_TRUE(find<QWidget>(QStringLiteral("junk-scanning-card"))->isVisible());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("junk-start-button"))->isVisible());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("junk-scope-menu-button"))->isEnabled());
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("junk-scanning-card"))->isVisible());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("junk-result-section"))->isVisible());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("junk-start-button"))->isVisible());

    JunkGroupCard* caches = view->groupCard(QStringLiteral("appCaches"));
    JunkGroupCard* installers = view->groupCard(QStringLiteral("leftoverInstallers"));
    ASSERT_TRUE(caches);
    ASSERT_TRUE(installers);
    EXPECT_EQ(caches->findChild<JunkSafetyBadge*>()->level(), JunkSafetyLevel::safeToClean);
    EXPECT_EQ(installers->findChild<JunkSafetyBadge*>()->level(), JunkSafetyLevel::reviewNeeded);
    // Items that need review start unselected, in contrast to the caches, which are safe to clean.
    EXPECT_EQ(installers->groupMark()->mark(), JunkSelectionMark::Mark::none);
    // The cache in use is listed but left out, so the group is only partly selected.
    EXPECT_EQ(caches->groupMark()->mark(), JunkSelectionMark::Mark::some);
    EXPECT_TRUE(caches->rows().isEmpty()) << "closed cards build no rows";

    // Opening the card is what builds its rows, so they can be fetched only after this click.
    caches->expandControl()->click();
    ASSERT_EQ(caches->rows().size(), 3);
    int marked = 0;
    for (JunkItemRow* row : caches->rows())
        marked += row->isMarked() ? 1 : 0;
    // Thumbnails and the shader cache are preselected and the editor cache is not: 2 of 3.
    EXPECT_EQ(marked, 2);
    for (JunkItemRow* row : caches->rows())
        if (!row->isMarked())
            row->click();
    EXPECT_EQ(caches->groupMark()->mark(), JunkSelectionMark::Mark::all);
    caches->selectionControl()->click();
    EXPECT_EQ(caches->groupMark()->mark(), JunkSelectionMark::Mark::none);
    // Starts from an empty selection and fills the group again, so the screenshot below shows
    // marked rows.
    caches->selectionControl()->click();

    auto* scroll = find<QScrollArea>(QStringLiteral("junk-scroll"));
    scroll->widget()->adjustSize();
    QWidget* page = scroll->widget();
    // The page is given its full preferred height so that the picture also holds what the scroll
    // area would cut off.
    page->resize(900, page->sizeHint().height());
    saveScreenshot(page, QStringLiteral("junk-cleaner-scan-result"));

    // Shown again with a result: no new scan.
    view->hide();
    view->show();
    // The first showing raised this flag before it returned, so reading it at once is enough to
    // notice a second scan.
    EXPECT_FALSE(view->model()->state().isScanning);
}

TEST_F(JunkCleanerViewTest, CleanButtonConfirmsWithPathsThenCleansAndShowsSuccess)
{
    makeView();
    ASSERT_TRUE(waitIdle());
    auto* bar = find<JunkActionBar>(QStringLiteral("junk-action-bar"));
    // Clearing first proves that the button follows the selection; selecting all then adds the
    // installer image, which is not preselected.
    find<JunkPressableArea>(QStringLiteral("junk-select-none"))->click();
    EXPECT_FALSE(bar->cleanButton()->isEnabled());
    find<JunkPressableArea>(QStringLiteral("junk-select-all"))->click();
    ASSERT_TRUE(bar->cleanButton()->isEnabled());
    // Taken before the dialog opens, to compare with the dialog's own list afterwards.
    const QStringList paths = view->model()->selectedPaths();

    bar->cleanButton()->click();
    JunkCleanConfirmationDialog* dialog = view->confirmationDialog();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->detailsShown());
    dialog->detailsButton()->click();
    EXPECT_TRUE(dialog->detailsShown());
    // The dialog writes one path per line, and comparing whole lists checks the order as well as
    // the content.
    EXPECT_EQ(dialog->findChild<QPlainTextEdit*>(QStringLiteral("junk-confirm-paths"))->toPlainText().split('\n'),
              paths);
    dialog->resize(560, dialog->sizeHint().height());
    saveScreenshot(dialog, QStringLiteral("junk-cleaner-confirmation"));
    // With the dialog open nothing has been removed yet; only the confirm button below starts the
    // cleaning.
    EXPECT_TRUE(QFileInfo::exists(h.path(QStringLiteral("Downloads/debian-12.iso"))));

    dialog->confirmButton()->click();
    // Read before any wait, while the cleaning is still under way; after waitIdle these states
    // would be gone.
    EXPECT_TRUE(view->model()->state().isCleaning);
    EXPECT_TRUE(find<QWidget>(QStringLiteral("junk-cleaning-card"))->isVisible());
    EXPECT_FALSE(bar->cleanButton()->isVisible()) << "the strip replaces the button";
    EXPECT_FALSE(find<QWidget>(QStringLiteral("junk-select-all"))->isEnabled());
    ASSERT_TRUE(waitIdle());

    auto* success = find<JunkFeedbackCard>(QStringLiteral("junk-success-card"));
    EXPECT_TRUE(success->isVisible());
    EXPECT_FALSE(success->message().isEmpty());
    EXPECT_EQ(success->kind(), JunkFeedbackCard::Kind::success);
    EXPECT_FALSE(find<QLabel>(QStringLiteral("junk-feedback-details"))->isVisible()) << "nothing stayed";
    EXPECT_FALSE(QFileInfo::exists(h.path(QStringLiteral(".cache/mesa_shader_cache"))));
    // Installer images go to the Trash rather than away for good.
    EXPECT_FALSE(QFileInfo::exists(h.path(QStringLiteral("Downloads/debian-12.iso"))));
    // Gone from Downloads and present here under the same name: the two checks together tell a
    // move from a deletion.
    EXPECT_TRUE(QFileInfo::exists(h.path(QStringLiteral(".local/share/Trash/files/debian-12.iso"))));
    auto* scroll = find<QScrollArea>(QStringLiteral("junk-scroll"));
    QWidget* page = scroll->widget();
    page->resize(900, page->sizeHint().height());
    saveScreenshot(page, QStringLiteral("junk-cleaner-success"));

    success->closeButton()->click();
    EXPECT_FALSE(success->isVisible());
}

// The selection is fixed first and two of its paths are deleted behind the model's back, so the
// cleaning meets entries that the scan still lists.
TEST_F(JunkCleanerViewTest, APartialCleaningListsEachItemThatStayedInTheCard)
{
    makeView();
    ASSERT_TRUE(waitIdle());
    find<JunkPressableArea>(QStringLiteral("junk-select-all"))->click();
    // Gone before the cleaning reaches them: the cleaning can only report them.
    const QString thumbnails = h.path(QStringLiteral(".cache/thumbnails"));
    // The listed item is the thumbnails folder itself, not the picture inside it, so the whole
    // folder has to go to make the item fail.
    ASSERT_TRUE(view->model()->selectedPaths().contains(thumbnails));
    QDir(thumbnails).removeRecursively();
    const QString log = h.path(QStringLiteral(".local/state/app/app.log"));
    QFile::remove(log);
    find<JunkActionBar>(QStringLiteral("junk-action-bar"))->cleanButton()->click();
    ASSERT_TRUE(view->confirmationDialog());
    view->confirmationDialog()->confirmButton()->click();
    ASSERT_TRUE(waitIdle());

    auto* card = find<JunkFeedbackCard>(QStringLiteral("junk-success-card"));
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(card->kind(), JunkFeedbackCard::Kind::partial);
    // The 2 counts the thumbnails folder and the log, the two paths deleted above.
    EXPECT_TRUE(card->message().contains(QStringLiteral("2 could not be removed"))) << card->message().toStdString();
    auto* details = find<QLabel>(QStringLiteral("junk-feedback-details"));
    EXPECT_TRUE(details->isVisible());
    // One line per failure, path then reason, with the cache before the log; a change in the order
    // of the failures breaks this comparison.
    EXPECT_EQ(details->text().split(QLatin1Char('\n')), (QStringList{thumbnails + QStringLiteral(" — no longer there"),
                                                                     log + QStringLiteral(" — no longer there")}));
    EXPECT_TRUE(card->toolTip().isEmpty()) << "the card itself says it, not a tooltip";
    QWidget* page = find<QScrollArea>(QStringLiteral("junk-scroll"))->widget();
    page->resize(900, page->sizeHint().height());
    saveScreenshot(card, QStringLiteral("junk-cleaner-partial-card"));
    saveScreenshot(page, QStringLiteral("junk-cleaner-partial"));
}

TEST_F(JunkCleanerViewTest, ScopeMenuPicksAFolderAndCancellingTheDialogDeletesNothing)
{
    const QString projects = h.path(QStringLiteral("Projects"));
    QString picked = projects;
    // The picker captures picked by reference, so changing the variable later changes what the
    // next choice returns.
    makeView([&picked](QWidget*) { return picked; });
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(labelText(QStringLiteral("junk-scope-badge")), AppLocalization::string(QStringLiteral("系统推荐")));

    QAction* folder = view->scopeMenu()->findChild<QAction*>(QStringLiteral("junk-scope-folder"));
    ASSERT_TRUE(folder);
    folder->trigger();
    EXPECT_EQ(view->model()->state().customFolder, projects);
    EXPECT_EQ(labelText(QStringLiteral("junk-scope-badge")), AppLocalization::string(QStringLiteral("自定义")));
    EXPECT_TRUE(labelText(QStringLiteral("junk-scope-description")).endsWith(projects));
    // Choosing a folder starts a new scan, and the checks below need the result of that one.
    ASSERT_TRUE(waitIdle());

    ASSERT_TRUE(view->model()->state().scanResult);
    // With nothing found, select-all would select nothing and Clean would have no dialog to open,
    // so an empty scan ends the test here.
    ASSERT_GT(view->model()->state().scanResult->totalItemsCount, 0);
    find<JunkPressableArea>(QStringLiteral("junk-select-all"))->click();
    find<JunkActionBar>(QStringLiteral("junk-action-bar"))->cleanButton()->click();
    ASSERT_TRUE(view->confirmationDialog());
    view->confirmationDialog()->cancelButton()->click();
    EXPECT_FALSE(view->model()->state().showConfirmClean);
    EXPECT_TRUE(QFileInfo::exists(h.path(QStringLiteral("Projects/setup.iso"))));

    picked.clear(); // the picker cancelled
    folder->trigger();
    EXPECT_EQ(view->model()->state().customFolder, projects);
    // A cancelled choice keeps the earlier folder and starts no scan.
    EXPECT_FALSE(view->model()->isBusy());

    view->scopeMenu()->findChild<QAction*>(QStringLiteral("junk-scope-whole"))->trigger();
    // The custom folder is an optional value, and choosing the whole scope empties it instead of
    // storing another path.
    EXPECT_FALSE(view->model()->state().customFolder);
    ASSERT_TRUE(waitIdle());
}

TEST_F(JunkCleanerViewTest, ControlsAreNamedSelectionsAreCheckBoxesAndTheScopeMenuTakesKeys)
{
    makeView();
    ASSERT_TRUE(waitIdle());
    const auto a11y = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); };

    // Chips and bars are named by the text they show.
    const struct {
        const char* name;
        QString shown;
    } named[] = {
        {"junk-select-all", AppLocalization::string(QStringLiteral("junk.select.all"))},
        {"junk-select-none", AppLocalization::string(QStringLiteral("junk.select.none"))},
        {"junk-start-button", AppLocalization::string(QStringLiteral("重新全面体检"))},
        {"junk-scope-menu-button", AppLocalization::string(QStringLiteral("更改范围"))},
        {"junk-clean-button", find<JunkActionBar>(QStringLiteral("junk-action-bar"))->buttonText()},
        {"junk-feedback-close", AppLocalization::string(QStringLiteral("common.close"))}, // a symbol alone
    };
    for (const auto& control : named) {
        auto* widget = find<QWidget>(QString::fromLatin1(control.name));
        ASSERT_TRUE(widget) << control.name;
        EXPECT_EQ(a11y(widget)->text(QAccessible::Name), control.shown) << control.name;
    }

    // A group's selection is a check box named by the group, partly checked here.
    JunkGroupCard* caches = view->groupCard(QStringLiteral("appCaches"));
    ASSERT_TRUE(caches);
    // The interface is fetched once and kept; each state() call returns a fresh value, so the
    // later checks see the effect of the clicks.
    QAccessibleInterface* group = a11y(caches->selectionControl());
    EXPECT_EQ(group->role(), QAccessible::CheckBox);
    EXPECT_TRUE(group->text(QAccessible::Name).startsWith(JunkCategoryTypes::title(JunkCategoryType::appCaches)))
        << group->text(QAccessible::Name).toStdString();
    EXPECT_TRUE(group->state().checkable);
    EXPECT_TRUE(group->state().checkStateMixed);
    group->actionInterface()->doAction(QAccessibleActionInterface::toggleAction()); // some → all
    EXPECT_TRUE(group->state().checked);
    EXPECT_FALSE(group->state().checkStateMixed);
    caches->selectionControl()->click(); // all → none
    EXPECT_FALSE(group->state().checked);
    EXPECT_TRUE(a11y(caches->expandControl())
                    ->text(QAccessible::Description)
                    .contains(JunkCategoryTypes::title(JunkCategoryType::appCaches)));

    // The group was cleared just above, so the rows are built unmarked and the first one can be
    // seen going from unchecked to checked.
    caches->expandControl()->click();
    ASSERT_FALSE(caches->rows().isEmpty());
    JunkItemRow* row = caches->rows().first();
    QAccessibleInterface* rowA11y = a11y(row);
    EXPECT_EQ(rowA11y->role(), QAccessible::CheckBox);
    EXPECT_FALSE(rowA11y->text(QAccessible::Name).isEmpty());
    EXPECT_FALSE(rowA11y->state().checked);
    row->click();
    EXPECT_TRUE(row->isMarked());
    EXPECT_TRUE(rowA11y->state().checked);

    // The scope menu: in the tab chain, a menu button, opened by Return, Space or its action.
    auto* scope = find<JunkPressableArea>(QStringLiteral("junk-scope-menu-button"));
    EXPECT_EQ(a11y(scope)->role(), QAccessible::ButtonMenu);
    EXPECT_TRUE(scope->focusPolicy() & Qt::TabFocus);
    bool inChain = false;
    // The focus chain is a ring, so the walk ends when it comes back to the view or has found the
    // button.
    for (QWidget* w = view->nextInFocusChain(); w != view.get() && !inChain; w = w->nextInFocusChain())
        inChain = w == scope;
    EXPECT_TRUE(inChain);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        scope->setFocus(Qt::TabFocusReason);
        QTest::keyClick(scope, key);
        EXPECT_TRUE(view->scopeMenu()->isVisible()) << key;
        // Closing the menu on each pass makes the next key prove that it opens the menu by itself.
        QTest::keyClick(view->scopeMenu(), Qt::Key_Escape);
        EXPECT_FALSE(view->scopeMenu()->isVisible());
    }
    a11y(scope)->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(view->scopeMenu()->isVisible());
    view->scopeMenu()->close();
}

TEST(JunkCleanerViewRouting, ToolPageShowsTheNavigationTitle)
{
    ToolPageView page(QStringLiteral("mac-junk-cleaner"), QStringLiteral("Back"));
    EXPECT_EQ(page.screen()->windowTitle(), AppLocalization::string(QStringLiteral("junk.nav.title")));
    EXPECT_EQ(page.titleLabel()->text(), AppLocalization::string(QStringLiteral("junk.nav.title")));
    EXPECT_FALSE(page.titleLabel()->isHidden());
    // The comparisons above would also hold if a missing translation gave back its key on both
    // sides; this one rules that out.
    EXPECT_NE(page.titleLabel()->text(), QStringLiteral("junk.nav.title")) << "the key is in the tables";
    page.resize(900, 700);
    saveScreenshot(&page, QStringLiteral("junk-cleaner-tool-page"));
}

TEST(JunkCleanerViewRouting, RouterBuildsTheScreen)
{
    std::unique_ptr<QWidget> screen(ToolDestinationRouter::destination(QStringLiteral("mac-junk-cleaner")));
    ASSERT_TRUE(screen);
    // The router may return the view itself or a page that contains it, and either is accepted.
    EXPECT_TRUE(screen->findChild<JunkCleanerView*>() || qobject_cast<JunkCleanerView*>(screen.get()));
}

} // namespace
