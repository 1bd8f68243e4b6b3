/*
 * Runs the preview dialog and its photo, video and live photo pages as real widgets, with key,
 * wheel and mouse events, against a fake photo library. The fixture fills the fake and installs it
 * as the shared library before a test builds its pages, and removes it afterwards. Assets, images
 * and movies arrive through the event loop, so a test first waits for a page to resolve, then
 * looks at its content, then waits for the image or playback phase it needs. Screenshots are saved
 * at the main stages.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetPreview.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryLivePhotoPreviewView.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryMediaAssetView.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryThumbnail.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryVideoPreviewView.h"
#include "Features/Organization/PhotoLibrary/VideoPlaybackProgressHelper.h"
#include "Features/Organization/PhotoLibrary/ZoomablePhotoLibraryAsset.h"
#include "Support/FakePhotoLibrary.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"
#include "Support/VideoTestFiles.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using Phase = PhotoLibraryVideoPlaybackModel::Phase;

// A small landscape, so screenshots show where the photo sits.
QImage scenery(QSize size, QColor sky, QColor ground)
{
    // A new QImage has undefined pixels; the gradient covers the whole rectangle before anything
    // else is drawn. Shapes are placed as shares of the size, so the same drawing serves portrait
    // and landscape. At 640 by 480 the yellow disc is centred at (480, 144) with a radius of 57.6.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, sky.lighter(130));
    gradient.setColorAt(1, sky);
    p.fillRect(image.rect(), gradient);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 120));
    p.drawEllipse(QPointF(size.width() * 0.75, size.height() * 0.3), size.height() * 0.12, size.height() * 0.12);
    p.setBrush(ground);
    p.drawEllipse(QRectF(-size.width() * 0.2, size.height() * 0.6, size.width() * 0.9, size.height() * 0.8));
    p.setBrush(ground.darker(120));
    p.drawEllipse(QRectF(size.width() * 0.35, size.height() * 0.65, size.width() * 0.9, size.height() * 0.8));
    return image;
}

// Mouse events with buttons held and distinct times, as a real drag delivers them; the pointer
// moves on the screen, whatever the widget under it does.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButtons buttons,
               Qt::MouseButton button = Qt::LeftButton)
{
    // Static, so time keeps growing from one drag to the next and no two events share a timestamp.
    // The local position is worked out anew from the global one for each event, because the widget
    // may have moved since the last.
    static quint64 timestamp = 1000;
    QMouseEvent event(type, widget->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    event.setTimestamp(timestamp += 16);
    QApplication::sendEvent(widget, &event);
}

// The start is turned into a screen position once, before the press, so a page that follows the
// pointer does not distort the path. Multiplying before dividing keeps the last move exactly at
// the end: a drag by (60, 40) moves through (15, 10), (30, 20), (45, 30) and (60, 40). The release
// then happens where the last move ended.
void drag(QWidget* widget, QPoint from, QPoint by)
{
    const QPoint start = widget->mapToGlobal(from);
    sendMouse(widget, QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        sendMouse(widget, QEvent::MouseMove, start + by * step / 4, Qt::LeftButton, Qt::NoButton);
    sendMouse(widget, QEvent::MouseButtonRelease, start + by, Qt::NoButton);
}

// Gives each test a fresh fake library with one photo, one video and one live photo. Tests change
// an entry before building the preview that should see the change.
class PhotoLibraryAssetPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_library->addPhoto(QStringLiteral("photo-1"), std::nullopt).image =
            scenery({640, 480}, QColor(70, 130, 200), QColor(60, 140, 80));
        m_library->addVideo(QStringLiteral("video-1"), std::nullopt, 12).image =
            scenery({640, 360}, QColor(40, 60, 120), QColor(120, 100, 60));
        // Held by reference so that the image, subtype and movie set below reach the entry stored
        // in the library.
        auto& live = m_library->addPhoto(QStringLiteral("live-1"), std::nullopt);
        live.image = scenery({480, 640}, QColor(200, 120, 90), QColor(90, 110, 70));
        live.asset.mediaSubtypes = PhotoAssetMediaSubtype::photoLive;
        m_movie = m_dir.filePath(QStringLiteral("live.mp4"));
        VideoTestFiles::MovieOptions movieOptions;
        movieOptions.fill = QColor(200, 120, 90);
        // The live photo needs a real movie file on disk; if it cannot be written, the test stops
        // here and not later in a wait for playback.
        ASSERT_TRUE(VideoTestFiles::writeVideo(m_movie, movieOptions));
        live.movie = QUrl::fromLocalFile(m_movie);
        PhotoLibrary::setShared(m_library);
    }
    // The shared pointer outlives the fixture, so it is cleared here; otherwise the next user of
    // the shared library would still find this test's fake.
    void TearDown() override { PhotoLibrary::setShared(nullptr); }

    // A null page gives false, so a missing page fails the caller's assertion and is not
    // dereferenced. Page content is read after this wait, because which view a page holds depends
    // on its asset.
    static bool waitForResolved(PhotoLibraryMediaAssetView* page)
    {
        return page && RealWait::until([page] { return page->isAssetResolved(); });
    }

    // Removes its files when the fixture is destroyed. Members go in reverse order, so the
    // fixture's reference to the library is dropped before the movie file disappears.
    QTemporaryDir m_dir;
    QString m_movie;
    std::shared_ptr<FakePhotoLibrary> m_library = std::make_shared<FakePhotoLibrary>();
};

} // namespace

TEST_F(PhotoLibraryAssetPreviewTest, ZoomablePhotoPinchesDragsAndSpringsBack)
{
    ZoomablePhotoLibraryAsset page(QStringLiteral("photo-1"));
    page.resize(400, 300);
    page.show();
    ASSERT_TRUE(RealWait::until([&] { return page.thumbnail()->hasImage(); }));
    EXPECT_EQ(page.accessibleDescription(), AppLocalization::string(QStringLiteral("photo.zoom-hint")));
    // One request, at a fixed 2048 by 2048 although the page is 400 by 300, so the picture has
    // pixels to spare when zoomed.
    ASSERT_EQ(m_library->requests().size(), 1);
    EXPECT_EQ(m_library->requests().first().targetSize, QSize(2048, 2048));
    EXPECT_EQ(m_library->requests().first().contentMode, PhotoImageContentMode::aspectFit);

    // Fitted, a drag moves nothing.
    drag(&page, {200, 150}, {60, 40});
    EXPECT_EQ(page.thumbnail()->geometry(), page.rect());

    // Ctrl + wheel is a pinch: four notches scale by 1.2⁴ around the centre.
    QWheelEvent wheel(QPointF(200, 150), page.mapToGlobal(QPointF(200, 150)), QPoint(), QPoint(0, 480), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    // The angle delta of 480 is four notches of 120 each, and 1.2 multiplied by itself four times
    // is 2.0736. The zoom changes as soon as the event is handled, but it becomes the settled zoom
    // only when the pinch is over, which a wheel does not announce; hence the wait.
    QApplication::sendEvent(&page, &wheel);
    EXPECT_NEAR(page.zoomState().zoom(), 2.0736, 1e-9);
    ASSERT_TRUE(RealWait::until([&] { return !page.zoomState().isPinching(); }));
    EXPECT_NEAR(page.zoomState().settledZoom(), 2.0736, 1e-9);
    // 400 × 2.0736 is 829.44, and a widget has a whole number of pixels, so one pixel of
    // difference is allowed.
    EXPECT_NEAR(page.thumbnail()->width(), 400 * 2.0736, 1);
    // The wheel was turned over (200, 150), the middle of the page, so the photo grows evenly and
    // its centre stays.
    EXPECT_EQ(page.thumbnail()->geometry().center(), page.rect().center());

    // At this zoom the photo reaches about 214 pixels past the page on the left and right and 161
    // above and below, so a drag by (30, -20) still leaves the page covered. The photo's centre
    // moves by the full distance.
    drag(&page, {200, 150}, {30, -20});
    EXPECT_EQ(page.zoomState().settledPan(), QPointF(30, -20));
    EXPECT_EQ(page.thumbnail()->geometry().center(), page.rect().center() + QPoint(30, -20));
    EXPECT_TRUE(page.property(ZoomablePhotoLibraryAsset::kClaimsDragProperty).toBool());

    QTest::mouseDClick(&page, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // The state jumps to its resting values at once while the picture is still moving back. The
    // geometry is therefore compared only after the animation has ended.
    EXPECT_EQ(page.zoomState().zoom(), 1.0);
    EXPECT_EQ(page.zoomState().pan(), QPointF());
    EXPECT_TRUE(page.isResetAnimating());
    ASSERT_TRUE(RealWait::until([&] { return !page.isResetAnimating(); }));
    EXPECT_EQ(page.thumbnail()->geometry(), page.rect());
}

TEST_F(PhotoLibraryAssetPreviewTest, PagesThroughAPhotoAVideoAndALivePhotoAndMarksOne)
{
    QSet<QString> selection{QStringLiteral("elsewhere")};
    int selectionWrites = 0;
    // The getter hands out the caller's current set and the setter replaces it, counting the
    // writes. Both capture by reference, so the set and the counter are declared before the
    // preview and outlive it.
    PhotoLibrarySelectionBinding binding{[&] { return selection; },
                                         [&](const QSet<QString>& ids) { selection = ids, ++selectionWrites; }};
    PhotoLibraryAssetPreview preview(
        {QStringLiteral("photo-1"), {QStringLiteral("photo-1"), QStringLiteral("video-1"), QStringLiteral("live-1")}},
        binding);
    preview.resize(900, 640);
    preview.show();
    preview.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview, RealWait::ceilingMs));

    // The controls are looked up by object name, so these strings must match the names given in
    // the dialog. A renamed control comes back null and stops the test at the assertion below.
    auto* title = preview.findChild<QLabel*>(QStringLiteral("preview-title"));
    auto* mark = preview.findChild<QPushButton*>(QStringLiteral("preview-mark-button"));
    auto* dots = preview.findChild<QWidget*>(QStringLiteral("preview-page-dots"));
    ASSERT_TRUE(title && mark && dots);
    EXPECT_EQ(title->text(), QStringLiteral("1 / 3"));
    EXPECT_TRUE(dots->isVisible());
    ASSERT_TRUE(waitForResolved(preview.pageAt(0)));
    EXPECT_EQ(preview.pageAt(0)->pageKind(), PhotoLibraryPreviewPageKind::photo);
    // Resolving the asset and receiving its image are separate steps, so the image needs a wait of
    // its own.
    ASSERT_TRUE(RealWait::until([&] {
        auto* zoomable = qobject_cast<ZoomablePhotoLibraryAsset*>(preview.pageAt(0)->content());
        return zoomable && zoomable->thumbnail()->hasImage();
    }));

    // Marking writes the current identifier into the caller's set, and only that one.
    ASSERT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->text(), AppLocalization::string(QStringLiteral("photo.mark-cleanup")));
    EXPECT_EQ(mark->accessibleName(), AppLocalization::string(QStringLiteral("标记清理")));
    mark->click();
    EXPECT_EQ(selection, (QSet<QString>{QStringLiteral("elsewhere"), QStringLiteral("photo-1")}));
    EXPECT_EQ(mark->text(), AppLocalization::string(QStringLiteral("photo.marked-for-cleanup")));
    EXPECT_EQ(mark->accessibleName(), AppLocalization::string(QStringLiteral("已选待清理")));
    EXPECT_FALSE(saveScreenshot(&preview, QStringLiteral("photo-preview-photo")).isEmpty());

    // The arrow key turns to the video, which becomes the active page.
    QTest::keyClick(&preview, Qt::Key_Right);
    EXPECT_EQ(preview.currentIndex(), 1);
    EXPECT_EQ(title->text(), QStringLiteral("2 / 3"));
    // The label follows the current page: photo-1 is marked, video-1 is not, so the unmarked text
    // is back without a click.
    EXPECT_EQ(mark->text(), AppLocalization::string(QStringLiteral("photo.mark-cleanup")));
    ASSERT_TRUE(waitForResolved(preview.pageAt(1)));
    EXPECT_TRUE(preview.pageAt(1)->isActive());
    EXPECT_FALSE(preview.pageAt(0)->isActive());
    // The cast also checks the choice of view: it gives null if the page built something other
    // than a video view for this asset.
    auto* video = qobject_cast<PhotoLibraryVideoPreviewView*>(preview.pageAt(1)->content());
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->model()->isActive());
    // The fake's movie file does not exist: the page ends failed, and stands.
    ASSERT_TRUE(RealWait::until([&] { return video->model()->phase() == Phase::failed; }));
    QTest::qWait(300); // let the page's appearance settle before the picture
    EXPECT_FALSE(saveScreenshot(&preview, QStringLiteral("photo-preview-video")).isEmpty());

    QTest::keyClick(&preview, Qt::Key_Right);
    EXPECT_EQ(title->text(), QStringLiteral("3 / 3"));
    ASSERT_TRUE(waitForResolved(preview.pageAt(2)));
    auto* live = qobject_cast<PhotoLibraryLivePhotoPreviewView*>(preview.pageAt(2)->content());
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(RealWait::until([&] { return live->hasLivePhoto(); }));
    // Loading the live photo asks for one playback. This page is current, so the request is
    // carried out straight away and both counters read 1.
    EXPECT_EQ(live->playbackTrigger(), 1);
    EXPECT_EQ(live->lastTrigger(), 1);
    // The video page is no longer current: it does not play.
    EXPECT_FALSE(video->model()->isActive());
    EXPECT_FALSE(video->model()->isPlaying());
    // The one-second movie plays once (where this machine can play it), then the still is back.
    ASSERT_TRUE(RealWait::until([&] { return !live->isPlayingMovie(); }));
    EXPECT_FALSE(saveScreenshot(&preview, QStringLiteral("photo-preview-live-photo")).isEmpty());

    // The last page is an end: no wrap.
    QTest::keyClick(&preview, Qt::Key_Right);
    EXPECT_EQ(preview.currentIndex(), 2);

    // A sideways drag on the page goes back one page.
    drag(live, {450, 300}, {260, 10});
    EXPECT_EQ(preview.currentIndex(), 1);
    EXPECT_EQ(title->text(), QStringLiteral("2 / 3"));
    EXPECT_FALSE(live->isActive());
    // A drag shorter than a page share springs back to the same page.
    ASSERT_TRUE(RealWait::until([&] { return preview.pageAt(1)->x() == 0; }));
    drag(video, {450, 300}, {-60, 0});
    EXPECT_EQ(preview.currentIndex(), 1);

    EXPECT_EQ(selection, (QSet<QString>{QStringLiteral("elsewhere"), QStringLiteral("photo-1")}));
    // The count stays at one after three key presses and two drags: only the click on the mark
    // button wrote to the selection.
    EXPECT_EQ(selectionWrites, 1);
    preview.findChild<QPushButton*>(QStringLiteral("preview-close"))->click();
    EXPECT_FALSE(preview.isVisible());
    // Closing ends the dialog as rejected even though an item was marked. The mark was written
    // when clicked and does not depend on the dialog's result.
    EXPECT_EQ(preview.result(), QDialog::Rejected);
}

TEST_F(PhotoLibraryAssetPreviewTest, SingleVideoHasNoPagerNamesItsKindAndRetriesAFailedLoad)
{
    m_library->entry(QStringLiteral("video-1")).movie = QUrl(); // the library has no movie for it
    PhotoLibraryAssetPreview preview({QStringLiteral("video-1"), {QStringLiteral("video-1")}});
    preview.resize(800, 600);
    preview.show();
    ASSERT_TRUE(waitForResolved(preview.pageAt(0)));
    EXPECT_EQ(preview.title(), AppLocalization::string(QStringLiteral("photo.video-preview.title")));
    EXPECT_FALSE(preview.findChild<QWidget*>(QStringLiteral("preview-page-dots"))->isVisible());
    // The dots are hidden because there is a single item, the button because no selection binding
    // was given. Both widgets still exist, so the lookups are not null.
    EXPECT_FALSE(preview.findChild<QWidget*>(QStringLiteral("preview-mark-button"))->isVisible());

    auto* video = qobject_cast<PhotoLibraryVideoPreviewView*>(preview.pageAt(0)->content());
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->model()->isActive());
    ASSERT_TRUE(RealWait::until([&] { return video->model()->phase() == Phase::failed; }));
    auto* error = video->findChild<QLabel*>(QStringLiteral("video-error-text"));
    auto* retry = video->findChild<QPushButton*>(QStringLiteral("video-retry"));
    ASSERT_TRUE(error && retry);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("no movie")); // the library's own words
    EXPECT_EQ(retry->text(), AppLocalization::string(QStringLiteral("photo.rescan")));
    EXPECT_FALSE(video->findChild<QWidget*>(QStringLiteral("video-controls-bar"))->isVisible());

    // The phase returns to loading within the click itself, so the next three checks need no wait.
    // The label found earlier is hidden and not replaced, which keeps the pointer usable. The
    // entry still has no movie, so the second attempt fails as well.
    retry->click();
    EXPECT_EQ(video->model()->phase(), Phase::loading);
    EXPECT_TRUE(video->findChild<QWidget*>(QStringLiteral("video-loading"))->isVisible());
    EXPECT_FALSE(error->isVisible());
    ASSERT_TRUE(RealWait::until([&] { return video->model()->phase() == Phase::failed; }));
    EXPECT_FALSE(saveScreenshot(&preview, QStringLiteral("photo-preview-video-failed")).isEmpty());
}

TEST_F(PhotoLibraryAssetPreviewTest, VideoPageShowsTheDimmedStillWhileTheMovieLoads)
{
    // A library still downloading the movie: it never answers during the test.
    struct DownloadingLibrary : FakePhotoLibrary {
        // The callback is dropped without being called, so the model gets neither a movie nor an
        // error and stays in the loading phase. Other requests still go to the base class, which
        // lets the still image arrive.
        void requestPlayerItem(const PhotoAsset&, std::function<void(const PhotoPlayerItemResult&)>) override
        {
            ++playerRequests;
        }
        int playerRequests = 0;
    };
    auto library = std::make_shared<DownloadingLibrary>();
    library->add(m_library->entry(QStringLiteral("video-1")));
    // Takes the place of the fixture's library before the preview is built, so that the pages send
    // their requests here, where they are counted.
    PhotoLibrary::setShared(library);

    PhotoLibraryAssetPreview preview({QStringLiteral("video-1"), {QStringLiteral("video-1")}});
    preview.resize(800, 600);
    preview.show();
    ASSERT_TRUE(waitForResolved(preview.pageAt(0)));
    auto* video = qobject_cast<PhotoLibraryVideoPreviewView*>(preview.pageAt(0)->content());
    ASSERT_NE(video, nullptr);
    auto* still = video->findChild<PhotoLibraryThumbnail*>(QStringLiteral("video-loading-thumbnail"));
    ASSERT_NE(still, nullptr);
    ASSERT_TRUE(RealWait::until([&] { return still->hasImage(); }));
    // The latest request is the one for the still, which asks for 1024 by 1024, a smaller picture
    // than the zoomable photo page requests.
    EXPECT_EQ(library->requests().last().targetSize, QSize(1024, 1024));
    // Showing the page must ask for the movie once; a second request would mean a second download.
    EXPECT_EQ(library->playerRequests, 1);
    EXPECT_EQ(video->model()->phase(), Phase::loading);
    EXPECT_TRUE(video->findChild<QWidget*>(QStringLiteral("video-loading"))->isVisible());
    EXPECT_EQ(video->findChild<QLabel*>(QStringLiteral("video-loading-text"))->text(),
              AppLocalization::string(QStringLiteral("photo.video-loading")));
    EXPECT_FALSE(video->findChild<QWidget*>(QStringLiteral("video-central-button"))->isVisible());
    EXPECT_FALSE(saveScreenshot(&preview, QStringLiteral("photo-preview-video-loading")).isEmpty());
}

TEST_F(PhotoLibraryAssetPreviewTest, VideoPageWithAPlayableMovie)
{
    // Whether this machine can play it or not, the page ends ready or failed, never stuck.
    const QString path = m_dir.filePath(QStringLiteral("clip.mp4"));
    VideoTestFiles::MovieOptions movieOptions;
    movieOptions.width = 320;
    movieOptions.height = 180;
    movieOptions.frames = 50;
    ASSERT_TRUE(VideoTestFiles::writeVideo(path, movieOptions));
    m_library->entry(QStringLiteral("video-1")).movie = QUrl::fromLocalFile(path);
    // The clip replaces the movie the fake had for this entry, and the asset is given the two
    // seconds that the total label must show as "00:02".
    m_library->entry(QStringLiteral("video-1")).asset.duration = 2;

    PhotoLibraryAssetPreview preview({QStringLiteral("video-1"), {QStringLiteral("video-1")}});
    preview.resize(800, 600);
    preview.show();
    ASSERT_TRUE(waitForResolved(preview.pageAt(0)));
    auto* video = qobject_cast<PhotoLibraryVideoPreviewView*>(preview.pageAt(0)->content());
    ASSERT_NE(video, nullptr);
    // Waits for the end of loading and not for a ready player, because a machine without a
    // suitable decoder ends in the failed phase. The playback checks run only in the ready case.
    ASSERT_TRUE(RealWait::until([&] { return video->model()->phase() != Phase::loading; }));
    PhotoLibraryVideoPlaybackModel* model = video->model();
    if (model->phase() == Phase::ready) {
        // The player's reports drive the page: position, pause, end.
        EXPECT_TRUE(model->isPlaying());
        EXPECT_EQ(video->findChild<QLabel*>(QStringLiteral("video-total"))->text(), QStringLiteral("00:02"));
        // Lets playback move on before the pause, so the elapsed time comes from a running player
        // and not from the start position.
        ASSERT_TRUE(RealWait::until([&] { return model->currentTime() >= 0.8; }));
        model->togglePlayPause();
        EXPECT_TRUE(video->findChild<QWidget*>(QStringLiteral("video-controls-bar"))->isVisible());
        // The pause lands somewhere past 0.8 seconds, not at an exact point, so the label is
        // compared with the model's own time and not with a fixed text.
        EXPECT_EQ(video->findChild<QLabel*>(QStringLiteral("video-elapsed"))->text(),
                  VideoPlaybackProgressHelper::formatTime(model->currentTime()));
        QTest::qWait(300); // the last frame and the controls' fade settle before the picture
        EXPECT_FALSE(saveScreenshot(&preview, QStringLiteral("photo-preview-video-player")).isEmpty());
        // The second toggle resumes playback, which then has to run to the end by itself.
        model->togglePlayPause();
        ASSERT_TRUE(RealWait::until([&] { return model->didReachEnd(); }));
        EXPECT_FALSE(model->isPlaying());
        // At the end the central button carries the replay symbol in its "symbol" property, so the
        // property is read instead of the drawn icon.
        EXPECT_EQ(video->findChild<QWidget*>(QStringLiteral("video-central-button"))->property("symbol"),
                  QStringLiteral("arrow.counterclockwise.circle.fill"));
        EXPECT_FALSE(saveScreenshot(&preview, QStringLiteral("photo-preview-video-ended")).isEmpty());
    } else {
        EXPECT_FALSE(saveScreenshot(&preview, QStringLiteral("photo-preview-video-player")).isEmpty());
    }
    preview.close();
    // Closing the dialog must release the player. The dialog object lives until the end of the
    // test, so its view and model can still be read here.
    EXPECT_EQ(video->model()->player(), nullptr);
}

TEST_F(PhotoLibraryAssetPreviewTest, EmptyListAndMissingAsset)
{
    QSet<QString> selection;
    PhotoLibraryAssetPreview empty({QStringLiteral("photo-1"), {}}, PhotoLibrarySelectionBinding::to(&selection));
    empty.show();
    EXPECT_EQ(empty.title(), QString());
    // With an empty list there is no page to wait for, so the checks follow directly after show.
    // Closing must still work.
    EXPECT_EQ(empty.pageAt(0), nullptr);
    EXPECT_FALSE(empty.findChild<QWidget*>(QStringLiteral("preview-mark-button"))->isVisible());
    empty.findChild<QPushButton*>(QStringLiteral("preview-close"))->click();
    EXPECT_FALSE(empty.isVisible());

    // Unlike the empty list, this one has an identifier, but the library has no asset for it. A
    // page is built and resolves to no asset.
    PhotoLibraryAssetPreview missing({QStringLiteral("gone"), {QStringLiteral("gone")}},
                                     PhotoLibrarySelectionBinding::to(&selection));
    missing.show();
    ASSERT_TRUE(waitForResolved(missing.pageAt(0)));
    EXPECT_EQ(missing.pageAt(0)->asset(), std::nullopt);
    // No asset counts as a photo, so the page gets the zoomable view. The title is empty because a
    // single item is named by its asset.
    EXPECT_NE(qobject_cast<ZoomablePhotoLibraryAsset*>(missing.pageAt(0)->content()), nullptr);
    EXPECT_EQ(missing.title(), QString());
    // Marking still works on the identifier.
    EXPECT_TRUE(missing.findChild<QWidget*>(QStringLiteral("preview-mark-button"))->isVisible());
}

TEST_F(PhotoLibraryAssetPreviewTest, LivePhotoPlaysOnlyWhenCurrentAndKeepsTheStillWhenItCannotLoad)
{
    PhotoAsset asset = m_library->entry(QStringLiteral("live-1")).asset;
    // The last argument says whether the page is current. It starts as false here, so loading and
    // playing can be observed apart.
    PhotoLibraryLivePhotoPreviewView page(asset, QStringLiteral("live-1"), false);
    page.resize(400, 500);
    page.show();
    EXPECT_TRUE(page.stillPage()->isVisible());
    auto* badge = page.findChild<QPushButton*>(QStringLiteral("live-photo-badge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    ASSERT_TRUE(RealWait::until([&] { return page.hasLivePhoto(); }));
    // The live photo takes the place of the still once it has loaded.
    EXPECT_FALSE(page.stillPage()->isVisible());
    // Loaded while another page is current: the playback waits for this page.
    EXPECT_EQ(page.playbackTrigger(), 1);
    // The first counter rises when a playback is asked for, the second takes its value when that
    // playback is carried out. The pair 1 and 0 means that one request is waiting.
    EXPECT_EQ(page.lastTrigger(), 0);
    page.setActive(true);
    // Becoming current carries out the waiting request at once, without raising the first counter
    // again.
    EXPECT_EQ(page.lastTrigger(), 1);
    badge->click();
    // A click on the badge asks for one more playback. The page is current, so the second counter
    // follows at once.
    EXPECT_EQ(page.playbackTrigger(), 2);
    EXPECT_EQ(page.lastTrigger(), 2);
    // Back on screen, it is requested and played again.
    page.hide();
    page.show();
    // The live photo is loaded again after the page returns, so the third playback comes through
    // the event loop and has to be waited for.
    ASSERT_TRUE(RealWait::until([&] { return page.playbackTrigger() == 3; }));
    EXPECT_EQ(page.lastTrigger(), 3);

    // Changed only now, after the first page has loaded and played with the movie in place.
    m_library->entry(QStringLiteral("live-1")).movie = QUrl(); // the movie cannot be had
    PhotoLibraryLivePhotoPreviewView failing(asset, QStringLiteral("live-1"), true);
    failing.resize(400, 500);
    failing.show();
    QCoreApplication::processEvents(); // the fake answers at once, through the event loop
    EXPECT_FALSE(failing.hasLivePhoto());
    EXPECT_TRUE(failing.stillPage()->isVisible());
    auto* failingBadge = failing.findChild<QPushButton*>(QStringLiteral("live-photo-badge"));
    failingBadge->click();
    // The failed load asked for no playback, so the click makes the first request. It is counted,
    // but with no live photo to play nothing starts, and the still stays as it was.
    EXPECT_EQ(failing.playbackTrigger(), 1);
    EXPECT_EQ(failing.playbackStarts(), 0);
}
