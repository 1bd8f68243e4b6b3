/*
 * Tests the overview screen from the access request, through counting, to opening a scene page and
 * coming back. The screen takes its library from PhotoLibrary::setShared(), so a library has to be
 * in place before open() builds the view. Showing the view with access granted starts a reading on
 * another thread, whose result later reaches the labels; the tests therefore wait for the view to
 * settle before they read metrics or badges. Most tests use a scripted library that counts its
 * fetches, and the last one puts a real folder library in its place.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryOverviewView.h"
#include "Core/Localization/AppLocalization.h"
#include "Core/Services/SettingsStore.h"
#include "Features/Organization/PhotoLibrary/AlbumSceneCleanupView.h"
#include "Features/ToolDestinationRouter.h"
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Support/FakePhotoLibrary.h"
#include "Support/FolderLibraryFixture.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"
#include "Support/VideoTestFiles.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

namespace {

// A scripted library that also counts its fetches, and can hold one image fetch until released
// (with the answer it had when the fetch began) to deliver a stale reading late.
class CountingPhotoLibrary : public FakePhotoLibrary {
public:
    QList<PhotoAsset> fetchAssets(std::optional<PhotoAssetMediaType> mediaType,
                                  const PhotoFetchOptions& options) const override
    {
        // Counted before the fetch itself, so a fetch that is still being held is already
        // included.
        ++fetches;
        QList<PhotoAsset> result = FakePhotoLibrary::fetchAssets(mediaType, options);
        // exchange() claims the hold for one image fetch and clears it in the same step, so a
        // second reading passes straight through. The result was taken above, before the wait,
        // which is what makes it stale by the time it is returned.
        if (mediaType == PhotoAssetMediaType::image && holdNext.exchange(false)) {
            std::unique_lock lock(gateMutex);
            held = true;
            gate.notify_all();
            // The predicate covers a wakeup without cause, and also a release() that came before
            // the wait began.
            gate.wait(lock, [this] { return released; });
        }
        return result;
    }
    using FakePhotoLibrary::fetchAssets;

    std::optional<QList<PhotoAsset>> fetchSmartAlbumAssets(PhotoSmartAlbum album,
                                                           const PhotoFetchOptions& options) const override
    {
        ++fetches;
        return FakePhotoLibrary::fetchSmartAlbumAssets(album, options);
    }

    // Blocks the calling thread until a fetch is parked, so that fetch has to run on another
    // thread. Set holdNext before the reading starts; otherwise nothing ever sets held and this
    // does not return.
    void waitUntilHeld()
    {
        std::unique_lock lock(gateMutex);
        gate.wait(lock, [this] { return held; });
    }
    // Opens the gate for good: released is not set back, so a later hold on the same library would
    // not stop.
    void release()
    {
        std::lock_guard lock(gateMutex);
        released = true;
        gate.notify_all();
    }

    // Atomic because fetches run off the test's thread while the test reads the number, and
    // mutable because the fetch methods are const.
    mutable std::atomic<int> fetches{0};
    mutable std::atomic_bool holdNext{false};

private:
    // Guards held and released, which the fetching thread and the test thread both use through the
    // one condition variable.
    mutable std::mutex gateMutex;
    mutable std::condition_variable gate;
    mutable bool held = false;
    bool released = false;
};

// Gives each test a granted-by-default style of set-up: a filled library made shared, and a view
// that is only built when the test calls open(). Tests that need another access status set it on
// the library first.
class PhotoLibraryOverviewViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = std::make_shared<CountingPhotoLibrary>();
        const QDateTime now = QDateTime::currentDateTime();
        // 10 photos and 3 videos; of them only "yesterday" and "29-days" are of the last 30 days.
        library->addPhoto(QStringLiteral("yesterday"), now.addDays(-1));
        library->addPhoto(QStringLiteral("29-days"), now.addDays(-29));
        // One hour past the limit. addDays() steps back by calendar days, as the screen's own
        // limit does, so a clock change within the month does not shift this photo to the other
        // side.
        library->addPhoto(QStringLiteral("30-days-1-hour"), now.addDays(-30).addSecs(-3600));
        for (int i = 0; i < 7; ++i)
            library->addPhoto(QStringLiteral("old-%1").arg(i), now.addDays(-100 - i));
        library->addVideo(QStringLiteral("clip"), now.addDays(-45), 3);
        library->addVideo(QStringLiteral("movie"), now.addDays(-60), 300);
        // Also one of the 3 videos, so it counts for the recordings scene and again for the short
        // videos scene.
        library->addVideo(QStringLiteral("recording"), now.addDays(-61), 20);
        library->setAlbum(PhotoSmartAlbum::screenRecordings, QStringList{QStringLiteral("recording")});
        // An album that exists but is empty, which must show as 0 items.
        library->setAlbum(PhotoSmartAlbum::selfPortraits, QStringList{});
        library->setAlbum(PhotoSmartAlbum::screenshots, QStringList{QStringLiteral("old-0"), QStringLiteral("old-1")});
        PhotoLibrary::setShared(library);
    }

    // The order matters: the view goes first so that it starts no more readings, then work still
    // running in the pool is waited for, and only then is the shared library taken away.
    void TearDown() override
    {
        view.reset();
        QThreadPool::globalInstance()->waitForDone();
        PhotoLibrary::setShared(nullptr);
    }

    // Replaces an earlier view, if there is one. The fixture keeps ownership; the returned pointer
    // is valid until the next open() or view.reset().
    PhotoLibraryOverviewView* open()
    {
        view.reset(new PhotoLibraryOverviewView);
        view->resize(860, 1300);
        view->show();
        return view.get();
    }

    // Waits until no reading is running. That is also true of a view that never started one, so
    // tests follow this with a check of the metrics or of the fetch count.
    bool settled() const
    {
        return RealWait::until([this] { return !view->isRefreshing(); });
    }

    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return view->findChild<T*>(name);
    }

    // A missing tile gives an empty string instead of a crash, so this can be polled inside
    // RealWait::until().
    QString metric(const QString& name) const
    {
        QWidget* tile = find(QStringLiteral("photo-library-metric-") + name);
        return tile ? tile->findChild<QLabel*>(QStringLiteral("photo-library-metric-value"))->text() : QString();
    }

    QWidget* sceneRow(AlbumSceneFilter scene) const
    {
        return find(QStringLiteral("photo-library-scene-") + AlbumSceneFilters::rawValue(scene));
    }

    // Returns the badge's text and its style name. The row and its badge must exist, since neither
    // is checked here.
    std::pair<QString, QString> badge(AlbumSceneFilter scene) const
    {
        QWidget* row = sceneRow(scene);
        QWidget* badge = row->findChild<QWidget*>(QStringLiteral("photo-library-scene-badge"));
        return {badge->findChild<QLabel*>(QStringLiteral("photo-library-scene-badge-text"))->text(),
                badge->property("badgeStyle").toString()};
    }

    // Returns nothing because ASSERT_TRUE can only be used in a void function. A failed check ends
    // this helper, not the test that called it.
    void pressAccessButton()
    {
        auto* button = find<QAbstractButton>(QStringLiteral("photo-library-access-button"));
        ASSERT_TRUE(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    std::shared_ptr<CountingPhotoLibrary> library;
    std::unique_ptr<PhotoLibraryOverviewView> view;
};

// The badge text for a known count, built from the same localized format in any language. The cast
// matches the %lld in the key.
QString items(qint64 count)
{
    return AppLocalization::format(QStringLiteral("%lld 项"), {qlonglong(count)});
}

} // namespace

TEST_F(PhotoLibraryOverviewViewTest, AccessNotDecidedShowsTheRequestAndGrantingShowsTheCounts)
{
    library->setStatus(PhotoAuthorizationStatus::notDetermined);
    library->setRequestAnswer(PhotoAuthorizationStatus::authorized);
    // The answer arrives from another thread, so the test has to wait for the state to change
    // instead of checking it straight after the press.
    library->setDeliveryThread(FakePhotoLibrary::Thread::background);
    open();
    EXPECT_EQ(view->windowTitle(), AppLocalization::string(QStringLiteral("相册概览")));
    EXPECT_TRUE(view->findChild<ToolScreenHero*>());
    EXPECT_TRUE(find(QStringLiteral("photo-library-access-button"))->isVisible());
    auto* note = find<QLabel>(QStringLiteral("photo-library-access-note"));
    ASSERT_TRUE(note && note->isVisible());
    EXPECT_EQ(note->text(), AppLocalization::string(
                                QStringLiteral("授权后，你可以查看照片与视频概览。应用不会上传或自动删除任何内容。")));
    EXPECT_FALSE(find(QStringLiteral("photo-library-overview-section"))->isVisible());
    // Lets queued events run first, so a reading that had merely been posted would show up in the
    // two checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->isRefreshing());
    EXPECT_EQ(library->fetches, 0) << "nothing is read before access is granted";

    saveScreenshot(view.get(), QStringLiteral("photo-library-overview-request"));

    pressAccessButton();
    ASSERT_TRUE(RealWait::until([this] { return view->state().showsOverview(); }));
    ASSERT_TRUE(settled());
    // Makes sure the background delivery has finished before the number of requests is compared.
    library->waitForDeliveries();
    EXPECT_EQ(library->accessRequests(), 1);
    EXPECT_FALSE(find(QStringLiteral("photo-library-access-request"))->isVisible());
    EXPECT_TRUE(find(QStringLiteral("photo-library-overview-section"))->isVisible());
    EXPECT_EQ(metric(QStringLiteral("photos")), QStringLiteral("10"));
    EXPECT_EQ(metric(QStringLiteral("videos")), QStringLiteral("3"));
    EXPECT_EQ(metric(QStringLiteral("recent")), QStringLiteral("2")) << "30 days and 1 hour ago is not recent";

    // Titles in the chosen language (English here), in scene order, with the looked-up badges.
    const QStringList titles{QStringLiteral("Screen Recordings"),
                             QStringLiteral("Very Short Videos"),
                             QStringLiteral("QR Codes and Barcodes"),
                             QStringLiteral("Receipts and IDs"),
                             QStringLiteral("Selfies"),
                             QStringLiteral("Screenshots from the Last 30 Days")};
    // index() ties each scene to its place in the titles list above, so a new or moved scene needs
    // the same change there.
    for (AlbumSceneFilter scene : AlbumSceneFilters::allCases) {
        QWidget* row = sceneRow(scene);
        ASSERT_TRUE(row) << AlbumSceneFilters::rawValue(scene).toStdString();
        EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("photo-library-scene-title"))->text(),
                  AppLocalization::string(titles[AlbumSceneFilters::index(scene)]));
    }
    // Scenes without a count show this invitation to open them and scan, in place of a number.
    const QString scan = AppLocalization::string(QStringLiteral("点入识别"));
    using P = std::pair<QString, QString>;
    EXPECT_EQ(badge(AlbumSceneFilter::screenRecordings), P(items(1), QStringLiteral("positive")));
    EXPECT_EQ(badge(AlbumSceneFilter::shortVideos), P(items(3), QStringLiteral("positive")));
    EXPECT_EQ(badge(AlbumSceneFilter::qrCodes), P(scan, QStringLiteral("unrecognized")));
    EXPECT_EQ(badge(AlbumSceneFilter::documents), P(scan, QStringLiteral("unrecognized")));
    // The empty album gives a real 0 with its own style, not the invitation used for an unknown
    // count.
    EXPECT_EQ(badge(AlbumSceneFilter::selfies), P(items(0), QStringLiteral("empty")));
    EXPECT_EQ(badge(AlbumSceneFilter::recentScreenshots), P(items(2), QStringLiteral("positive")));
}

TEST_F(PhotoLibraryOverviewViewTest, DenialKeepsTheRequestAndAskingAgainChangesNothing)
{
    library->setStatus(PhotoAuthorizationStatus::notDetermined);
    library->setRequestAnswer(PhotoAuthorizationStatus::denied);
    open();
    pressAccessButton();
    ASSERT_TRUE(RealWait::until([this] { return view->state().authorization == PhotoAuthorizationStatus::denied; }));
    EXPECT_TRUE(find(QStringLiteral("photo-library-access-request"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("photo-library-overview-section"))->isVisible());

    // The scripted answer is still denied, so the second press goes through the whole request
    // again and ends in the same state.
    pressAccessButton();
    QCoreApplication::processEvents();
    EXPECT_EQ(library->accessRequests(), 2) << "each press asks again";
    EXPECT_EQ(view->state().authorization, PhotoAuthorizationStatus::denied);
    EXPECT_TRUE(find(QStringLiteral("photo-library-access-request"))->isVisible());
    EXPECT_FALSE(view->isRefreshing());
    EXPECT_EQ(library->fetches, 0);
}

TEST_F(PhotoLibraryOverviewViewTest, GrantedAccessCountsWhenShownAndASceneRowOpensItsPageInside)
{
    // Limited access is enough: the overview shows and counts without a request.
    library->setStatus(PhotoAuthorizationStatus::limited);
    open();
    EXPECT_FALSE(find(QStringLiteral("photo-library-access-request"))->isVisible());
    ASSERT_TRUE(settled());
    EXPECT_EQ(metric(QStringLiteral("photos")), QStringLiteral("10"));

    QWidget* row = sceneRow(AlbumSceneFilter::selfies);
    QTest::mouseClick(row, Qt::LeftButton);
    // The scene opens as a page inside this view, and the overview's scroll area is hidden
    // meanwhile, not destroyed.
    QWidget* page = view->openedScene();
    ASSERT_TRUE(page);
    auto* scene = page->findChild<AlbumSceneCleanupView*>();
    ASSERT_TRUE(scene);
    EXPECT_TRUE(scene->isVisible());
    EXPECT_EQ(scene->property("albumScene").toString(), QStringLiteral("selfies"));
    EXPECT_FALSE(find(QStringLiteral("photo-library-overview-scroll"))->isVisible());
    saveScreenshot(view.get(), QStringLiteral("photo-library-overview-scene"));

    // Back on the overview the counts are read again: items went away meanwhile.
    library->remove(QStringLiteral("old-6"));
    // Taken before going back, so a higher number afterwards proves a new reading. Removing old-6
    // leaves 9 of the 10 photos.
    const int fetchesBefore = library->fetches;
    auto* back = page->findChild<QPushButton*>(QStringLiteral("photo-library-scene-back"));
    ASSERT_TRUE(back);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_FALSE(view->openedScene());
    EXPECT_TRUE(find(QStringLiteral("photo-library-overview-scroll"))->isVisible());
    ASSERT_TRUE(settled());
    EXPECT_GT(library->fetches, fetchesBefore);
    EXPECT_EQ(metric(QStringLiteral("photos")), QStringLiteral("9"));

    // Escape goes back from a scene as the back button does.
    QTest::mouseClick(sceneRow(AlbumSceneFilter::selfies), Qt::LeftButton);
    // Stops here if no page opened, because the key press on the next line needs it as its target.
    ASSERT_TRUE(view->openedScene());
    QTest::keyClick(view->openedScene(), Qt::Key_Escape);
    EXPECT_FALSE(view->openedScene());
}

TEST_F(PhotoLibraryOverviewViewTest, AnOlderReadingThatEndsLateIsDropped)
{
    // Has to be set before open(), which starts the reading that is meant to be held.
    library->holdNext = true;
    open(); // the first reading stops inside its photo fetch, having seen 10 photos
    library->waitUntilHeld();
    // The held fetch already has its list of 10, so these five can only appear in a later reading:
    // 10 + 5 = 15.
    for (int i = 0; i < 5; ++i)
        library->addPhoto(QStringLiteral("new-%1").arg(i), QDateTime::currentDateTime());
    view->hide();
    view->show(); // shown again: a second reading sees 15
    // The newer result must be on screen before the old one is released; otherwise the two would
    // not arrive in the wrong order.
    ASSERT_TRUE(RealWait::until([this] { return metric(QStringLiteral("photos")) == u"15"; }));
    library->release();
    // First the old reading runs to its end in the pool, then any result it posted to this thread
    // is handled. Only after both steps does a metric of 15 show that the 10 was dropped.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(metric(QStringLiteral("photos")), QStringLiteral("15"));
    EXPECT_FALSE(view->isRefreshing());
}

TEST_F(PhotoLibraryOverviewViewTest, RouterBuildsTheScreen)
{
    // The router returns a widget without a parent here, so the test owns it and deletes it.
    std::unique_ptr<QWidget> screen(ToolDestinationRouter::destination(QStringLiteral("photo-library-overview")));
    EXPECT_TRUE(qobject_cast<PhotoLibraryOverviewView*>(screen.get()));
    EXPECT_TRUE(ToolDestinationRouter::hasScreen(QStringLiteral("photo-library-overview")));
}

// The overview over a real folder library: a few photos written by QImage (two of them dated
// two months back), a screenshot, and two short movies, one of them a screen recording.
TEST_F(PhotoLibraryOverviewViewTest, OverviewOfAFolderLibraryScreenshot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("Pictures"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Trip")));
    const QList<QColor> colours{QColor(40, 120, 200), QColor(220, 140, 60), QColor(90, 170, 90), QColor(200, 80, 120)};
    for (int i = 0; i < colours.size(); ++i) {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(colours[i]);
        // The temporary painter is gone at the end of this statement, so painting has ended before
        // the image is saved.
        QPainter(&image).fillRect(100, 100, 200, 150, Qt::white);
        const QString path = folder + QStringLiteral("/Trip/IMG_%1.jpg").arg(1000 + i);
        ASSERT_TRUE(image.save(path, "JPEG"));
        if (i < 2) {
            QFile file(path);
            // setFileTime() needs an open file. It is called after the image has been written,
            // because a later write would move the modification time to now again.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-60), QFileDevice::FileModificationTime));
        }
    }
    QImage shot(390, 844, QImage::Format_RGB32);
    shot.fill(Qt::lightGray);
    ASSERT_TRUE(shot.save(folder + QStringLiteral("/Screenshot 2024-05-01 at 10.00.00.png"), "PNG"));
    VideoTestFiles::MovieOptions clip;
    clip.frames = 50;
    ASSERT_TRUE(VideoTestFiles::writeVideo(folder + QStringLiteral("/VID_0001.mp4"), clip));
    ASSERT_TRUE(VideoTestFiles::writeVideo(folder + QStringLiteral("/Screencast 2024-05-02.mp4"), clip));

    // The index and settings live in the temporary folder, next to the pictures but outside the
    // library folder.
    SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    const FolderPhotoLibrary::Options options = FolderLibraryFixture::granted(folder, QDir(dir.path()), &settings);
    // Replaces the scripted library from SetUp() and must come before open().
    PhotoLibrary::setShared(std::make_shared<FolderPhotoLibrary>(options));

    open();
    ASSERT_TRUE(settled());
    // Four pictures in Trip and the screenshot make 5 photos. Of the 7 items in all, 3 are old,
    // which leaves 4 recent: two pictures and both movies, so the 2024 in the screencast's name
    // does not make it old.
    EXPECT_EQ(metric(QStringLiteral("photos")), QStringLiteral("5"));
    EXPECT_EQ(metric(QStringLiteral("videos")), QStringLiteral("2"));
    // The two back-dated photos are old, and so is the screenshot, taken in 2024 by its name.
    EXPECT_EQ(metric(QStringLiteral("recent")), QStringLiteral("4"));
    EXPECT_EQ(badge(AlbumSceneFilter::shortVideos).first, items(2));
    // The screenshot counts although it is dated 2024, since this scene counts the whole album.
    EXPECT_EQ(badge(AlbumSceneFilter::recentScreenshots).first, items(1));
    EXPECT_EQ(badge(AlbumSceneFilter::screenRecordings).first, items(1));

    auto* scroll = find<QScrollArea>(QStringLiteral("photo-library-overview-scroll"));
    // Makes the window as tall as the scrolled content wants to be, so that the screenshot shows
    // all of it.
    view->resize(860, scroll->widget()->sizeHint().height());
    QCoreApplication::processEvents();
    EXPECT_FALSE(saveScreenshot(view.get(), QStringLiteral("photo-library-overview")).isEmpty());
    // Done here and not left to TearDown(): dir and settings are locals and are destroyed when
    // this body ends, which is before TearDown() runs.
    view.reset();
    QThreadPool::globalInstance()->waitForDone();
    PhotoLibrary::setShared(nullptr); // before the folder and its index go
}
