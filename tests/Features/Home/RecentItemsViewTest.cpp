/*
 * Works the recent files screen through clicks, keys, menus and dialogs, and checks the outcome in
 * the view, its controller, the files on disk and the history. A test first writes and records
 * files, then calls open(), so that the screen starts from a history already filled. Saving,
 * revealing and sharing are routed to small local functions, so nothing reaches a real photo
 * library or file manager. Dialogs, thumbnails and the save toast may come late, so the tests poll
 * for them instead of checking at once.
 */
#include "Features/Home/RecentItemsView.h"
#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Features/Home/RecentFileRow.h"
#include "Features/Home/RecentItemsController.h"
#include "Features/Home/RecentItemsListModel.h"
#include "Features/Home/RecentToast.h"
#include "Features/Home/StoredResultDetailView.h"
#include "Features/ToolDestinationRouter.h"
#include "Shared/Components/FileThumbnailLoader.h"
#include "Shared/Components/ResultFixtureFiles.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class RecentViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_output = FileExportService::live().directoryPath();
        m_container = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        HistoryContainer::setShared(m_container.get());
    }
    // The order matters: the view goes first, while the history it works on still exists, and the
    // shared container is cleared before the fixture's members are destroyed.
    void TearDown() override
    {
        m_view.reset();
        // waitForTopLevel() searches the windows of the whole application by name, so a dialog
        // left over from one test could be taken for one of the next.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w) || qobject_cast<QInputDialog*>(w))
                w->deleteLater();
        QApplication::processEvents();
        HistoryContainer::setShared(nullptr);
        // An empty path would name the working folder: never remove that.
        if (!m_output.isEmpty())
            QDir(m_output).removeRecursively();
    }
    // Only builds the path; nothing is created. Tests use it to record files that do not exist.
    QString file(const QString& name) const { return QDir(m_output).filePath(name); }
    // Writes history records and leaves the disk alone, so history and files can be made to
    // disagree.
    void record(const QStringList& paths, const QString& tool = QStringLiteral("pdf-compress"))
    {
        ProcessingHistoryStore(m_container->mainContext()).record(paths, tool);
    }
    // Writes 2048 bytes of filler whatever the extension, which will do where only the file's
    // presence and name count. The parent folder must exist; the file is closed when f goes out of
    // scope.
    void writeBytes(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(2048, 'x'));
    }
    // Call it after recording, as tests rely on the items being there once it returns. The fixture
    // keeps ownership of the view; the returned pointer is valid until TearDown().
    RecentItemsView* open()
    {
        m_view = std::make_unique<RecentItemsView>();
        RecentItemsView::Services services;
        // Logs the paths and reports full success: a true flag, the number of paths, the saved
        // paths and an empty last list. The function captures the fixture, which outlives the
        // view.
        services.save = [this](const QStringList& paths) {
            m_saved += paths;
            return PhotoLibrarySaveResult{true, int(paths.size()), paths, {}};
        };
        services.reveal = [this](const QString& path) { m_revealed.append(path); };
        services.share = [](QWidget*, const QStringList&) {};
        // Set before the view is shown, so that no action on the screen can run with other
        // services.
        m_view->setServices(services);
        m_view->resize(760, 640);
        m_view->show();
        QApplication::processEvents();
        return m_view.get();
    }
    // Needs an open view. Searches items(), the controller's full list, and returns null when no
    // file has that name; after a rename only the new name finds the item.
    ProcessedItemPtr itemNamed(const QString& name)
    {
        for (const auto& item : m_view->controller()->items())
            if (item->fileName() == name)
                return item;
        return nullptr;
    }
    // Polls until a visible window has this object name and is a T. A window of another type casts
    // to null, so the search goes on. Returns null when the wait runs out, so callers assert on
    // the result.
    template <typename T>
    T* waitForTopLevel(const QString& objectName)
    {
        T* found = nullptr;
        (void)RealWait::until([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == objectName && w->isVisible())
                    found = qobject_cast<T*>(w);
            return found != nullptr;
        });
        return found;
    }

    QTemporaryDir m_dir;
    QString m_output;
    std::unique_ptr<HistoryContainer> m_container;
    std::unique_ptr<RecentItemsView> m_view;
    QStringList m_saved;
    QStringList m_revealed;
};

} // namespace

TEST_F(RecentViewTest, EmptyStateOpensQuickToolsOnItsOwnStack)
{
    // Records whose files are gone count as nothing, and are dropped once shown.
    record({file(QStringLiteral("vanished.pdf"))});
    open();
    ASSERT_TRUE(m_view->findChild<QWidget*>(QStringLiteral("recent-empty-state"))->isVisible());
    // Pruning is part of showing the screen: the record was there before open() and is gone from
    // the history right after it.
    EXPECT_TRUE(m_container->mainContext().fetchAll().isEmpty());
    saveScreenshot(m_view.get(), QStringLiteral("recent-empty-state"));

    auto* collage = m_view->findChild<QPushButton*>(QStringLiteral("quick-tool-collage"));
    ASSERT_TRUE(collage);
    QTest::mouseClick(collage, Qt::LeftButton);
    EXPECT_EQ(m_view->activeQuickToolID(), QStringLiteral("collage"));
    ASSERT_TRUE(m_view->pushedPage());
    QTest::mouseClick(m_view->findChild<QPushButton*>(QStringLiteral("recent-back-button")), Qt::LeftButton);
    // Back has to undo both halves of the click: the pushed page and the id of the active quick
    // tool.
    EXPECT_FALSE(m_view->pushedPage());
    EXPECT_FALSE(m_view->activeQuickToolID());
    EXPECT_TRUE(ToolDestinationRouter::hasScreen(QStringLiteral("recent")));
}

TEST_F(RecentViewTest, MixedKindsListWithThumbnailsAndBatchSave)
{
    ASSERT_TRUE(ResultFixtureFiles::writeImage(file(QStringLiteral("photo.png")), 600, 400));
    ASSERT_TRUE(ResultFixtureFiles::writePdf(file(QStringLiteral("report.pdf")), 2));
    ASSERT_TRUE(ResultFixtureFiles::writeMp4(file(QStringLiteral("clip.mp4"))));
    writeBytes(file(QStringLiteral("notes.txt")));
    record({file(QStringLiteral("report.pdf"))}, QStringLiteral("pdf-compress"));
    // With an unknown tool id, the video and the text file can be told apart only by the file
    // itself, not by the tool that made them.
    record({file(QStringLiteral("clip.mp4"))}, QStringLiteral("no-such-tool"));
    record({file(QStringLiteral("notes.txt"))}, QStringLiteral("no-such-tool"));
    record({file(QStringLiteral("photo.png"))}, QStringLiteral("image-background-removal"));
    open();
    auto* model = static_cast<RecentItemsListModel*>(m_view->listView()->model());
    ASSERT_EQ(model->rowCount(), 4);
    // Paints the rows before the wait below. A pending count of 0 also describes the moment before
    // any thumbnail was asked for, so waiting on an unpainted list could end too early.
    m_view->listView()->viewport()->repaint();
    ASSERT_TRUE(RealWait::until([&] {
        // Lets results that are queued for this thread be delivered while the wait is polling.
        QApplication::processEvents();
        return model->thumbnails()->pendingCount() == 0;
    }));
    // Images and PDFs get a thumbnail; a video or a text file never touches the decoder.
    for (int row = 0; row < 4; ++row) {
        const QString name = model->index(row).data().toString();
        const QImage thumb = model->index(row).data(RecentItemsListModel::ThumbnailRole).value<QImage>();
        const bool expected = name.endsWith(u".png") || name.endsWith(u".pdf");
        EXPECT_EQ(!thumb.isNull(), expected) << name.toStdString();
        if (!thumb.isNull()) {
            // The bound applies to the longer side, so a 600 by 400 image is judged by its width.
            EXPECT_LE(std::max(thumb.width(), thumb.height()), FileThumbnailLoader::kMaxPixelSize);
        }
    }
    saveScreenshot(m_view.get(), QStringLiteral("recent-mixed-list"));

    // Batch save: only the image and the video go to the photo library; the selection empties.
    QTest::mouseClick(m_view->findChild<QPushButton*>(QStringLiteral("recent-select-button")), Qt::LeftButton);
    QTest::mouseClick(m_view->findChild<QPushButton*>(QStringLiteral("recent-select-all")), Qt::LeftButton);
    EXPECT_EQ(m_view->controller()->selectedFilePaths().size(), 4);
    saveScreenshot(m_view.get(), QStringLiteral("recent-selection"));
    QTest::mouseClick(m_view->findChild<QPushButton*>(QStringLiteral("recent-batch-save")), Qt::LeftButton);
    // The toast marks the end of the save, so the log and the selection are read only after it
    // appears.
    ASSERT_TRUE(RealWait::until([&] { return m_view->toastMessage().has_value(); }));
    // Compared as sets because the order of saving is not part of the rule. The extra parentheses
    // keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(QSet<QString>(m_saved.begin(), m_saved.end()),
              (QSet<QString>{file(QStringLiteral("photo.png")), file(QStringLiteral("clip.mp4"))}));
    EXPECT_TRUE(m_view->controller()->selectedFilePaths().isEmpty());
    // Saving empties the selection but does not leave selection mode.
    EXPECT_TRUE(m_view->controller()->isSelecting());
}

TEST_F(RecentViewTest, TheToastCarriesAGreenCheckMark)
{
    open();
    m_view->showToast(QStringLiteral("Renamed"));
    auto* toast = m_view->findChild<RecentToast*>(QStringLiteral("recent-toast"));
    ASSERT_TRUE(toast);
    ASSERT_TRUE(toast->isVisible());
    auto* check = toast->findChild<QLabel*>(QStringLiteral("recent-toast-check"));
    ASSERT_TRUE(check);
    const QImage drawn = check->grab().toImage();
    int green = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            // The condition adds 1 for a pixel with strong green and weak red and blue. More than
            // a quarter of the label must match: for a label of 20 by 20, that is over 100 pixels.
            green += c.green() > 150 && c.red() < 120 && c.blue() < 120;
        }
    EXPECT_GT(green, drawn.width() * drawn.height() / 4);
    // The capsule sits centred, 24 above the bottom edge.
    const QRect capsule = toast->capsuleRect().translated(toast->pos());
    EXPECT_NEAR(capsule.center().x(), m_view->width() / 2, 1);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. In a view 640 high
    // the last row is 639, so the capsule has to end at row 615.
    EXPECT_EQ(m_view->height() - 1 - capsule.bottom(), 24);
    saveScreenshot(m_view.get(), QStringLiteral("recent-toast"));
}

TEST_F(RecentViewTest, RowsSpeakTheirCardAndTheKeyboardReachesThem)
{
    writeBytes(file(QStringLiteral("report.pdf")));
    record({file(QStringLiteral("report.pdf"))}, QStringLiteral("pdf-compress"));
    open();
    QListView* list = m_view->listView();
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(rows);
    QAccessibleInterface* row = nullptr;
    // The list's accessible children need not all be rows, so the search goes by role and stops at
    // the first list item.
    for (int i = 0; i < rows->childCount() && !row; ++i)
        if (rows->child(i)->role() == QAccessible::ListItem)
            row = rows->child(i);
    ASSERT_TRUE(row);
    // The expected texts are looked up by key, so the checks do not depend on the language in use.
    const QString title = AppLocalization::string(QStringLiteral("tool.pdf-compress.title"));
    EXPECT_TRUE(row->text(QAccessible::Name).startsWith(title + QStringLiteral(", report.pdf, ")))
        << row->text(QAccessible::Name).toStdString();
    EXPECT_EQ(row->text(QAccessible::Description), AppLocalization::string(QStringLiteral("recent.more-actions")));
    // Outside selection mode a row must not be announced as checkable; the same row becomes
    // checkable once the mode is on, as checked below.
    EXPECT_FALSE(row->state().checkable);

    // The painted controls' tool tips, and in selection mode a check box saying what a click does.
    EXPECT_EQ(RecentFileRow::partTitle(RecentFileRow::Part::More, false),
              AppLocalization::string(QStringLiteral("recent.more-actions")));
    EXPECT_EQ(RecentFileRow::partTitle(RecentFileRow::Part::Check, false),
              AppLocalization::string(QStringLiteral("recent.select-file")));
    EXPECT_EQ(RecentFileRow::partTitle(RecentFileRow::Part::Check, true),
              AppLocalization::string(QStringLiteral("recent.deselect")));
    m_view->controller()->setSelecting(true);
    const QModelIndex index = list->model()->index(0, 0);
    EXPECT_EQ(index.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(index.data(Qt::AccessibleDescriptionRole).toString(),
              AppLocalization::string(QStringLiteral("recent.select-file")));
    EXPECT_TRUE(list->model()->flags(index) & Qt::ItemIsUserCheckable);

    // Space toggles the row the keyboard is on; Return opens it outside selection mode.
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(index);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(m_view->controller()->isSelected(file(QStringLiteral("report.pdf"))));
    EXPECT_EQ(index.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(index.data(Qt::AccessibleDescriptionRole).toString(),
              AppLocalization::string(QStringLiteral("recent.deselect")));
    m_view->controller()->setSelecting(false);

    // The menu key opens the row's actions.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(4, 4), list->mapToGlobal(QPoint(4, 4)));
    // sendEvent() returns only when the handler has finished. The menu is expected to be open
    // right after it, so the handler has to show the menu without waiting for it to close.
    QApplication::sendEvent(list, &menuKey);
    QMenu* actions = nullptr;
    // More than one menu may carry this name, so the visible one is picked.
    for (QMenu* menu : m_view->findChildren<QMenu*>(QStringLiteral("recent-actions-menu")))
        if (menu->isVisible())
            actions = menu;
    ASSERT_TRUE(actions);
    // An open popup takes the keyboard input, so it is closed before Return is tried on the list.
    actions->close();

    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(m_view->pushedPage());
}

TEST_F(RecentViewTest, RenameAndDeleteFromTheScreen)
{
    writeBytes(file(QStringLiteral("a.pdf")));
    writeBytes(file(QStringLiteral("b.pdf")));
    record({file(QStringLiteral("a.pdf"))});
    record({file(QStringLiteral("b.pdf"))});
    open();

    // A refused name shows the write error in the alert.
    m_view->startRenaming(itemNamed(QStringLiteral("a.pdf")));
    auto* prompt = waitForTopLevel<QInputDialog>(QStringLiteral("recent-rename-prompt"));
    ASSERT_TRUE(prompt);
    // The prompt offers the full name with its extension, yet an answer without one is accepted:
    // "b" stands for b.pdf, which exists, and so the rename is refused.
    EXPECT_EQ(prompt->textValue(), u"a.pdf");
    prompt->setTextValue(QStringLiteral("b"));
    prompt->accept();
    ASSERT_TRUE(waitForTopLevel<QMessageBox>(QStringLiteral("processing-error-alert")));
    EXPECT_EQ(m_view->error()->errorCase(), ProcessingError::Case::UnableToWrite);

    // Skips the prompt and applies the name directly. The refused attempt left the file as it was,
    // so the item is still found under a.pdf.
    m_view->applyRename(itemNamed(QStringLiteral("a.pdf")), QStringLiteral("renamed"));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("renamed.pdf"))));
    EXPECT_TRUE(m_view->toastMessage().has_value());

    // Delete through the row menu and the confirmation; cancelling deletes nothing.
    QMenu* menu = m_view->createActionsMenu(itemNamed(QStringLiteral("b.pdf")), m_view.get());
    EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("recent-action-save"))); // no photo library for PDFs
    // Triggering the action does not need the menu on screen. The call must return while the
    // confirmation is still open, or the test could never press its buttons.
    menu->findChild<QAction*>(QStringLiteral("recent-action-delete"))->trigger();
    auto* confirm = waitForTopLevel<QMessageBox>(QStringLiteral("recent-delete-confirmation"));
    ASSERT_TRUE(confirm);
    confirm->findChild<QPushButton*>(QStringLiteral("recent-delete-cancel-button"))->click();
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("b.pdf"))));
    m_view->requestDeletion({itemNamed(QStringLiteral("b.pdf"))});
    // The cancelled dialog may still exist, but it is hidden, and waitForTopLevel() accepts
    // visible windows only.
    confirm = waitForTopLevel<QMessageBox>(QStringLiteral("recent-delete-confirmation"));
    ASSERT_TRUE(confirm);
    confirm->findChild<QPushButton*>(QStringLiteral("recent-delete-confirm-button"))->click();
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("b.pdf"))));
    // Two files were recorded and one deleted, which leaves renamed.pdf.
    EXPECT_EQ(m_view->controller()->items().size(), 1);
}

// Makes one removal fail in a batch of two and checks that no record loses its file and no
// selection is lost.
TEST_F(RecentViewTest, FailedBatchDeleteShowsUnableToWriteAndKeepsDiskAndHistoryInStep)
{
    writeBytes(file(QStringLiteral("first.pdf")));
    QDir().mkpath(file(QStringLiteral("locked")));
    const QString second = file(QStringLiteral("locked/second.pdf"));
    writeBytes(second);
    record({file(QStringLiteral("first.pdf"))});
    record({second});
    // The immutable flag stops even root from deleting the file, which permission bits would not.
    // Setting it takes privileges and a file system that supports it; a refusal, or a system
    // without the command, gives a result other than 0 and skips the test.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), second}) != 0)
        GTEST_SKIP() << "needs chattr +i to make a removal fail";
    open();
    m_view->controller()->setSelecting(true);
    m_view->controller()->toggleSelectAll();
    m_view->controller()->requestDeletion(m_view->controller()->selectedItems());
    // The controller already holds the pending items, so this call runs the deletion without the
    // confirmation dialog.
    m_view->deletePendingItems();
    // The flag is taken off before the next assertion, which may end the test early. TearDown()
    // could not remove the output folder while the file is immutable.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), second});
    ASSERT_TRUE(waitForTopLevel<QMessageBox>(QStringLiteral("processing-error-alert")));
    EXPECT_EQ(m_view->error()->errorCase(), ProcessingError::Case::UnableToWrite);
    // Newest first: the second went first and failed, so both remain, on disk and in the history.
    HistoryContainer reopened(m_container->databasePath());
    for (const auto& item : reopened.mainContext().fetchAll())
        EXPECT_TRUE(QFile::exists(item->filePath())) << item->fileName().toStdString();
    EXPECT_EQ(m_view->controller()->selectedFilePaths().size(), 2); // kept for another try
}

TEST_F(RecentViewTest, StoredResultReopensTheCardOrSaysTheFileIsGone)
{
    ASSERT_TRUE(ResultFixtureFiles::writeImage(file(QStringLiteral("result.png")), 800, 500));
    record({file(QStringLiteral("result.png"))}, QStringLiteral("image-background-removal"));
    open();
    const ProcessedItemPtr item = itemNamed(QStringLiteral("result.png"));
    m_view->openItem(item);
    auto* detail = qobject_cast<StoredResultDetailView*>(m_view->pushedPage());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(detail->card());
    EXPECT_EQ(detail->card()->paths(), QStringList{file(QStringLiteral("result.png"))});
    QApplication::processEvents();
    saveScreenshot(m_view.get(), QStringLiteral("recent-stored-result"));

    m_view->popPage();
    QFile::remove(file(QStringLiteral("result.png")));
    // The same item object is used again after its file was removed, so the screen has to look at
    // the disk on opening instead of trusting what it found the first time.
    m_view->openItem(item);
    detail = qobject_cast<StoredResultDetailView*>(m_view->pushedPage());
    ASSERT_TRUE(detail);
    // The page is pushed in both cases; a missing card together with the notice widget tells that
    // the file is gone.
    EXPECT_FALSE(detail->card());
    EXPECT_TRUE(detail->findChild<QWidget*>(QStringLiteral("stored-result-unavailable")));

    ProcessedItem unknown(QStringLiteral("/nowhere/x.pdf"), QStringLiteral("no-such-tool"),
                          QDateTime::currentDateTime(), 0);
    StoredResultDetailView fallback(
        std::make_shared<ProcessedItem>(unknown.filePath(), unknown.toolID(), unknown.createdAt(), 0));
    // No tool title exists for an unknown id, so the page is titled with the file name.
    EXPECT_EQ(fallback.navigationTitle(), u"x.pdf");
}
