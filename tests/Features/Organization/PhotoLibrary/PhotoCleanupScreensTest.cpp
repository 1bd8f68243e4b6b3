/*
 * Runs the photo cleanup screens as real widgets over a fake library, with clicks on controls
 * found by their object names. The fixture supplies that library, also as the shared one, and
 * settings in a temporary folder. Scans, thumbnails and deletions finish through worker threads
 * and posted events, so the tests settle the screen after an action and only then read widgets or
 * the model's state. Deletions pass through a question whose buttons the tests press themselves.
 * Some steps also save a picture of the screen.
 */
#include "Features/Organization/PhotoLibrary/AlbumSceneCleanupView.h"
#include "Features/Organization/PhotoLibrary/HighResolutionPhotoView.h"
#include "Features/Organization/PhotoLibrary/PhotoLibrarySafeDeleteBanner.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanControlHeader.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewItemRow.h"
#include "Features/Organization/PhotoLibrary/ScreenshotReviewView.h"
#include "Features/ToolDestinationRouter.h"
#include "Core/Services/SettingsStore.h"
#include "Support/FakePhotoLibrary.h"
#include "Support/Screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Lets background work and its effects on the widgets finish. Each round waits for the thread
// pool, delivers the posted results and then carries out deferred deletions, which processEvents()
// alone does not do; without that, findChildren() would still return widgets waiting to be
// deleted. Four rounds allow a result to start further work, but this is a fixed number and not a
// wait until all is idle.
void settleScreens()
{
    for (int i = 0; i < 4; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QImage cleanupThumbnail(const QColor& color)
{
    QImage image(160, 160, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The alert a failed run shows, once it is open.
QMessageBox* openAlert()
{
    // Matched by object name as well as type, because a screen's own delete question is a message
    // box too. Returns null when no alert is open.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget);
            box && box->objectName() == QStringLiteral("processing-error-alert") && box->isVisible())
            return box;
    return nullptr;
}

// Gives each test its own library and settings, so no selection, scan or permission carries over
// to the next one.
class PhotoCleanupScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.ini")));
        // The screens and the thumbnail loading use this same object, so a picture set on an entry
        // is the one its row or tile can show.
        m_library = std::make_shared<FakePhotoLibrary>();
        // Thumbnails come from the shared library.
        PhotoLibrary::setShared(m_library);
    }
    void TearDown() override
    {
        // Boxes left open by a test that stopped early are closed here, so that the next test's
        // search for an alert can't find them.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget))
                widget->close();
        // Comes before the shared library is removed, so thumbnail work that is still running can
        // finish with the library it started with.
        settleScreens();
        PhotoLibrary::setShared(nullptr);
    }

    // Declared before the settings and therefore destroyed after them, so the folder still exists
    // while the store shuts down.
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::shared_ptr<FakePhotoLibrary> m_library;
    // Read once per test, so all ages within it are measured from the same moment.
    const QDateTime m_now = QDateTime::currentDateTime();
};

// Takes the short video screen from its unscanned state to a finished deletion. Of five videos
// three are listed: the one of 60 seconds is too long and the one without a readable length can't
// be judged, yet both count as scanned, hence "5 · found: 3".
TEST_F(PhotoCleanupScreensTest, SceneScreenListsScansSelectsAndDeletesAfterItsQuestion)
{
    m_library->addVideo(QStringLiteral("short"), m_now.addDays(-1), 3.0).image = cleanupThumbnail(QColor(80, 140, 220));
    FakePhotoLibrary::Entry& sized = m_library->addVideo(QStringLiteral("sized"), m_now.addDays(-3), 4.5);
    sized.image = cleanupThumbnail(QColor(220, 120, 90));
    // Sizes are shown in decimal units, so 2,500,000 bytes must appear as "2.5 MB" in the row.
    sized.resources = {{PhotoAssetResourceType::video, QStringLiteral("sized.mp4"), 2'500'000}};
    m_library->addVideo(QStringLiteral("undated"), std::nullopt, 2.0).image = cleanupThumbnail(QColor(120, 200, 120));
    m_library->addVideo(QStringLiteral("long"), m_now.addDays(-2), 60.0);
    // NaN stands for a length that can't be read; it must not be taken for a short one.
    m_library->addVideo(QStringLiteral("unreadable-length"), m_now.addDays(-4), std::nan(""));

    // Declared before the view, so it is destroyed after it and outlives the screen that shows its
    // progress.
    AlbumSceneScanRunner runner(AlbumSceneFilter::shortVideos, m_library, m_settings.get());
    auto* model = new AlbumSceneCleanupModel(AlbumSceneFilter::shortVideos, &runner, m_library, m_settings.get());
    AlbumSceneCleanupView view(model, nullptr);
    view.resize(760, 1100);
    view.show();
    settleScreens();
    // Nothing scanned yet: the header offers the start, nothing is listed.
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("album-scene-cleanup-list"))->isVisible());
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("album-scene-cleanup-empty"))->isVisible());

    model->startOrResume();
    // The worker's results reach the runner through events on this thread, so waiting and
    // delivering alternate until the runner reports that it has stopped. Waiting alone would leave
    // isScanning() true.
    while (runner.isScanning()) {
        runner.waitForWorker();
        QApplication::processEvents();
    }
    settleScreens();
    const QList<PhotoReviewItemRow*> rows = view.findChildren<PhotoReviewItemRow*>();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("scan-summary-detail"))->text(),
              QStringLiteral("Items scanned: 5 · found: 3"));
    QStringList lines;
    // Collects the texts in this fixed order, so the checks by index below don't depend on how the
    // screen sorts its rows.
    for (const QString& id : {QStringLiteral("short"), QStringLiteral("sized"), QStringLiteral("undated")}) {
        for (PhotoReviewItemRow* row : rows)
            if (row->identifier() == id)
                lines << row->findChild<QLabel*>(QStringLiteral("photo-review-row-secondary"))->text();
    }
    EXPECT_TRUE(lines[0].contains(QStringLiteral("3.0"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("2.5 MB"))) << lines[1].toStdString();
    PhotoReviewItemRow* undated = nullptr;
    for (PhotoReviewItemRow* row : rows)
        if (row->identifier() == QStringLiteral("undated"))
            undated = row;
    ASSERT_TRUE(undated);
    EXPECT_EQ(undated->findChild<QLabel*>(QStringLiteral("photo-review-row-primary"))->text(),
              QStringLiteral("Unknown date"));

    auto* deleteButton = view.findChild<QPushButton*>(QStringLiteral("album-scene-cleanup-delete"));
    EXPECT_FALSE(deleteButton->isEnabled());
    // Leaves the undated row out, so that exactly one row must survive the deletion.
    for (PhotoReviewItemRow* row : rows)
        if (row->identifier() != QStringLiteral("undated"))
            QTest::mouseClick(row->selectionButton(), Qt::LeftButton);
    settleScreens();
    EXPECT_EQ(model->state().selectedIDs.size(), 2);
    EXPECT_TRUE(deleteButton->isEnabled());
    saveScreenshot(&view, QStringLiteral("album-scene-cleanup-selected"));

    // Nothing goes before the screen's own question is answered.
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    QMessageBox* question = view.confirmation();
    ASSERT_TRUE(question);
    // Pressing the delete button may only open the question; the library must not have been asked
    // for anything yet.
    EXPECT_TRUE(m_library->deletionCalls().isEmpty());
    question->findChild<QPushButton*>(QStringLiteral("album-scene-cleanup-confirm-delete"))->click();
    settleScreens();
    // Both videos go in a single request to the library, not one request each.
    ASSERT_EQ(m_library->deletionCalls().size(), 1);
    EXPECT_EQ(view.findChildren<PhotoReviewItemRow*>().size(), 1);
    EXPECT_TRUE(model->state().showSafeDeleteBanner);
    auto* banner = view.findChild<PhotoLibrarySafeDeleteBanner*>();
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisible());
    // Brings the banner to its final look, so the saved picture doesn't depend on how far it had
    // appeared.
    banner->finishAppearance();
    saveScreenshot(&view, QStringLiteral("album-scene-cleanup-after-delete"));
}

// With access denied the content is hidden, and starting a scan from the model does nothing
// either, so the refusal doesn't rest on a hidden button.
TEST_F(PhotoCleanupScreensTest, SceneScreenWithoutAccessShowsOnlyTheAccessButton)
{
    m_library->setStatus(PhotoAuthorizationStatus::denied);
    AlbumSceneScanRunner runner(AlbumSceneFilter::selfies, m_library, m_settings.get());
    AlbumSceneCleanupView view(
        new AlbumSceneCleanupModel(AlbumSceneFilter::selfies, &runner, m_library, m_settings.get()), nullptr);
    view.resize(760, 700);
    view.show();
    settleScreens();
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("album-scene-cleanup-access"))->isVisible());
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("album-scene-cleanup-content"))->isVisible());
    view.model().startOrResume();
    EXPECT_FALSE(runner.isScanning());
}

// Granting access from the screen must make the model read the album again. If it kept the state
// from before the answer, the header could not offer a start with the two photos counted.
TEST_F(PhotoCleanupScreensTest, GrantingAccessReadsTheSceneAgainSoTheStartIsOffered)
{
    m_library->addPhoto(QStringLiteral("me-1"), m_now.addDays(-1));
    m_library->addPhoto(QStringLiteral("me-2"), m_now.addDays(-2));
    // The selfie scene takes its photos from this smart album, so adding them to the library alone
    // would not be enough.
    m_library->setAlbum(PhotoSmartAlbum::selfPortraits, QStringList{"me-1", "me-2"});
    m_library->setStatus(PhotoAuthorizationStatus::notDetermined);
    // Has to be set before the click, because it is the answer the library gives when the button
    // asks for access.
    m_library->setRequestAnswer(PhotoAuthorizationStatus::authorized);
    AlbumSceneScanRunner runner(AlbumSceneFilter::selfies, m_library, m_settings.get());
    AlbumSceneCleanupView view(
        new AlbumSceneCleanupModel(AlbumSceneFilter::selfies, &runner, m_library, m_settings.get()), nullptr);
    view.resize(760, 700);
    view.show();
    settleScreens();
    QTest::mouseClick(view.findChild<QAbstractButton*>(QStringLiteral("album-scene-cleanup-access-button")),
                      Qt::LeftButton);
    settleScreens();
    EXPECT_TRUE(view.model().state().hasAccess());
    auto* header = view.findChild<PhotoLibraryScanControlHeader*>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->state().kind, PhotoLibraryScanHeaderState::Kind::notStarted);
    EXPECT_EQ(header->state().totalCount, 2);
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("album-scene-cleanup-empty"))->isVisible());
}

// Walks through the grid, a month's own delete question, the list layout and a time filter. Two of
// the four screenshots share the current month, so there are three month sections.
TEST_F(PhotoCleanupScreensTest, ScreenshotScreenGridListMonthsAndTheMonthQuestion)
{
    QStringList album;
    const QDate today = m_now.date();
    const QList<std::pair<QString, QDateTime>> shots{
        {QStringLiteral("this-1"), QDateTime(today, QTime(9, 0))},
        {QStringLiteral("this-2"), QDateTime(today, QTime(8, 0))},
        {QStringLiteral("two-months"), QDateTime(today.addMonths(-2), QTime(9, 0))},
        {QStringLiteral("old"), QDateTime(today.addYears(-2), QTime(9, 0))},
    };
    // Changes both the colour and the size of each entry. It runs 60, 100, 140, 180, so 200 -
    // shade stays at 20 or above and remains a valid colour value.
    int shade = 60;
    for (const auto& [id, taken] : shots) {
        FakePhotoLibrary::Entry& entry = m_library->addPhoto(id, taken, 128, {1170, 2532});
        entry.image = cleanupThumbnail(QColor(shade, 120, 200 - shade));
        entry.resources = {{PhotoAssetResourceType::photo, id + QStringLiteral(".png"), 1'000'000 + shade}};
        shade += 40;
        album << id;
    }
    m_library->setAlbum(PhotoSmartAlbum::screenshots, album);

    auto* model = new ScreenshotReviewModel(m_library, m_settings.get());
    ScreenshotReviewView view(model, nullptr);
    view.resize(760, 1300);
    view.show();
    settleScreens();
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("screenshot-review-count"))->text(),
              QStringLiteral("4 screenshots"));
    ASSERT_EQ(view.monthSections().size(), 3);
    EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("select-all-button"))->text(),
              QStringLiteral("Select Shown (4)"));
    QList<QAbstractButton*> tiles;
    for (QAbstractButton* tile : view.findChildren<QAbstractButton*>(QStringLiteral("screenshot-tile")))
        tiles << tile;
    ASSERT_EQ(tiles.size(), 4);

    // A month's select button, then its delete button asks about that month with its own size.
    QWidget* thisMonth = view.monthSections().first();
    QTest::mouseClick(thisMonth->findChild<QPushButton*>(QStringLiteral("screenshot-month-select")), Qt::LeftButton);
    // Selects one photo outside the month as well. The month's button must still say 2 and its
    // question must count only its own photos, while three are selected in all.
    model->toggle(QStringLiteral("old"));
    settleScreens();
    auto* monthDelete = thisMonth->findChild<QPushButton*>(QStringLiteral("screenshot-month-delete"));
    EXPECT_TRUE(monthDelete->isVisible());
    EXPECT_EQ(monthDelete->text(), QStringLiteral("2"));
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("photo-delete-bar"))->isVisible());
    saveScreenshot(&view, QStringLiteral("screenshot-review-grid"));

    QTest::mouseClick(monthDelete, Qt::LeftButton);
    settleScreens();
    ASSERT_TRUE(view.confirmation());
    // The two photos of this month have 1,000,060 + 1,000,100 bytes, which is shown as 2.0 MB;
    // counting the old one too would give 3.0 MB.
    EXPECT_TRUE(view.confirmation()->informativeText().contains(QStringLiteral("2.0 MB")))
        << view.confirmation()->informativeText().toStdString();
    view.confirmation()->findChild<QPushButton*>(QStringLiteral("screenshot-review-confirm-cancel"))->click();
    settleScreens();
    // Cancelling has to clear the target, otherwise the model would still hold a pending deletion.
    EXPECT_FALSE(model->state().deleteTarget);

    // The list: one row per screenshot with its pixel size.
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("screenshot-review-layout")), Qt::LeftButton);
    settleScreens();
    EXPECT_TRUE(view.findChildren<QAbstractButton*>(QStringLiteral("screenshot-tile")).isEmpty());
    const QList<PhotoReviewItemRow*> rows = view.findChildren<PhotoReviewItemRow*>();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.first()->findChild<QLabel*>(QStringLiteral("photo-review-row-primary"))->text(),
              QStringLiteral("1170 × 2532"));
    EXPECT_EQ(model->state().selectedIDs.size(), 3); // switching layouts keeps the selection
    saveScreenshot(&view, QStringLiteral("screenshot-review-list"));

    // A filter that hides a selected screenshot: the question names it.
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("screenshot-review-filter-1")), Qt::LeftButton);
    // Asks about the whole selection and not just the visible part. The two photos of this month
    // are still shown and the one from two years ago isn't, hence "1" in the text.
    model->askToDeleteAll();
    settleScreens();
    ASSERT_TRUE(view.confirmation());
    EXPECT_TRUE(
        view.confirmation()->informativeText().contains(QStringLiteral("Not shown under the current time range: 1.")))
        << view.confirmation()->informativeText().toStdString();
    view.confirmation()->findChild<QPushButton*>(QStringLiteral("screenshot-review-confirm-cancel"))->click();
}

// Tiles are costly to create in large numbers, so a long library must begin with few and gain the
// rest while scrolling. The 480 screenshots lie three days apart and so spread over almost four
// years, about ten to a month.
TEST_F(PhotoCleanupScreensTest, ScreenshotTilesAreMadeAsTheirMonthsNearTheScreen)
{
    QStringList album;
    const QDateTime base(m_now.date(), QTime(10, 0));
    for (int i = 0; i < 480; ++i) {
        const QString id = QStringLiteral("shot-%1").arg(i);
        m_library->addPhoto(id, base.addDays(-3 * i), 128, {1170, 2532});
        album << id;
    }
    m_library->setAlbum(PhotoSmartAlbum::screenshots, album);
    ScreenshotReviewView view(new ScreenshotReviewModel(m_library, m_settings.get()), nullptr);
    view.resize(760, 900);
    view.show();
    settleScreens();
    const auto tiles = [&view] {
        return view.findChildren<QAbstractButton*>(QStringLiteral("screenshot-tile")).size();
    };
    EXPECT_GT(tiles(), 0);
    // The bound only has to lie well below 480; it shows that tiles are held back without fixing
    // how many months fit near the screen.
    EXPECT_LT(tiles(), 200);

    auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("screenshot-review-scroll"));
    // New tiles make the content longer, so each round scrolls to a new maximum. The cap of 200
    // rounds ends the loop if no more tiles appear, and the check below then fails instead of the
    // test hanging.
    for (int step = 0; step < 200 && tiles() < 480; ++step) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        settleScreens();
    }
    EXPECT_EQ(tiles(), 480);
    // A selection made before its tiles existed shows on them.
    view.model().selectFiltered();
    settleScreens();
    int marked = 0;
    // The mark is read from the tile's "selected" property, so this compares what the widgets were
    // told and not only the model's set of ids.
    for (QAbstractButton* tile : view.findChildren<QAbstractButton*>(QStringLiteral("screenshot-tile")))
        marked += tile->property("selected").toBool() ? 1 : 0;
    EXPECT_EQ(marked, 480);
}

// The three big photos have 12, 15 and 18 million pixels and are listed; the small one has about
// one million and is not. After a failed deletion the alert opens, and closing it clears the error
// but keeps the selection, so the user can try again at once.
TEST_F(PhotoCleanupScreensTest, HighResolutionScreenShowsAFailedDeletion)
{
    for (int i = 0; i < 3; ++i)
        m_library->addPhoto(QStringLiteral("big-%1").arg(i), m_now.addDays(-i), 90 + 40 * i, {4000 + 1000 * i, 3000})
            .image = cleanupThumbnail(QColor(90 + 40 * i, 150, 120));
    m_library->addPhoto(QStringLiteral("small"), m_now, 128, {1200, 900});
    auto* model = new HighResolutionPhotoModel(m_library, m_settings.get());
    HighResolutionPhotoView view(model, nullptr);
    view.resize(760, 1000);
    view.show();
    settleScreens();
    EXPECT_EQ(view.findChildren<PhotoReviewItemRow*>().size(), 3);
    auto* deleteButton = view.findChild<QPushButton*>(QStringLiteral("high-resolution-delete"));
    EXPECT_FALSE(deleteButton->isEnabled());
    QTest::mouseClick(view.findChildren<PhotoReviewItemRow*>().first()->selectionButton(), Qt::LeftButton);
    EXPECT_TRUE(deleteButton->isEnabled());
    saveScreenshot(&view, QStringLiteral("high-resolution-photos"));

    // Set before the confirmation, so the library itself refuses and the error takes the whole way
    // back through the model to the alert.
    m_library->setDeletionOutcome(FakePhotoLibrary::DeletionOutcome::failureWithError);
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    ASSERT_TRUE(view.confirmation());
    view.confirmation()->findChild<QPushButton*>(QStringLiteral("high-resolution-confirm-delete"))->click();
    settleScreens();
    QMessageBox* alert = openAlert();
    ASSERT_TRUE(alert);
    // Closing the alert is what clears the model's error, so the state is read only after the
    // events have been handled.
    alert->close();
    settleScreens();
    EXPECT_FALSE(model->state().error);
    EXPECT_EQ(model->state().selectedIDs.size(), 1);
    EXPECT_TRUE(deleteButton->isEnabled());
}

// A tool's id serves both as the key for the router and as the object name of the screen it
// builds, so the two must stay equal.
TEST_F(PhotoCleanupScreensTest, RouterBuildsBothReviews)
{
    for (const char* id : {"high-resolution-photos", "screenshot-review"}) {
        EXPECT_TRUE(ToolDestinationRouter::hasScreen(QString::fromLatin1(id))) << id;
        // Built without a parent, so nothing else would delete the screen; the smart pointer does
        // so at the end of each round.
        std::unique_ptr<QWidget> screen(ToolDestinationRouter::destination(QString::fromLatin1(id), nullptr));
        EXPECT_EQ(screen->objectName(), QString::fromLatin1(id));
    }
}

} // namespace
