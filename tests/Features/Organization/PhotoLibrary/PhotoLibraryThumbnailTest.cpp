/*
 * Drives real thumbnail widgets against a fake photo library and checks their state, their
 * requests and the pixels they paint. The fixture installs the fake as the shared library before a
 * widget is created; showing a widget then leads to an asset look-up, an image request and a
 * delivery that may come from another thread. Tests call settle() to let that chain run out before
 * they read the widget or the library's request log. Teardown waits in the same way before it
 * takes the shared library away.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryThumbnail.h"

#include "Shared/AppTheme.h"
#include "Support/FakePhotoLibrary.h"
#include "Support/Screenshot.h"

#include <QApplication>
#include <QGridLayout>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {
// Blends a colour over opaque white, channel by channel. A channel of 46 at opacity 0.12 gives
// 5.52 + 224.4 = 229.92, rounded to 230.
QColor blendThumbnailOnWhite(const QColor& c, double opacity)
{
    const auto mix = [&](int v) { return int(std::lround(v * opacity + 255 * (1 - opacity))); };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

// Compares red, green and blue separately and ignores alpha. The tolerance absorbs rounding in
// blending and scaling: at the default of 3, a channel of 230 matches 227 to 233.
bool within(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The widget painted on white.
QImage thumbnailOnWhite(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // DrawChildren without DrawWindowBackground keeps the window background out of the picture, so
    // areas the thumbnail leaves unpainted show the white fill.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

class PhotoLibraryThumbnailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = std::make_shared<FakePhotoLibrary>();
        PhotoLibrary::setShared(library);
    }
    void TearDown() override
    {
        // Work still running could reach for the shared library, so it has to end before the
        // pointer is cleared.
        settle();
        PhotoLibrary::setShared(nullptr);
    }

    // Lets the asset look-ups and the library's deliveries finish, then hands their
    // results to the widgets.
    void settle()
    {
        // The pool is drained first because a look-up must end before the request that follows
        // from it can be delivered.
        QThreadPool::globalInstance()->waitForDone();
        library->waitForDeliveries();
        // Results reach the widgets through this thread's event loop; the second pass picks up
        // what the first one left queued.
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // Builds a thumbnail with a 160 × 160 target, sizes it to 80 × 80 and shows it, because
    // loading starts on show and not in the constructor. No events are processed here, so a spy
    // attached after the return still catches loadFinished.
    std::unique_ptr<PhotoLibraryThumbnail> shown(const QString& id, bool badge = false,
                                                 PhotoImageContentMode mode = PhotoImageContentMode::aspectFill)
    {
        auto thumbnail = std::make_unique<PhotoLibraryThumbnail>(id, QSize(160, 160), mode, badge);
        thumbnail->resize(80, 80);
        thumbnail->show();
        return thumbnail;
    }

    // The same object the widgets reach through PhotoLibrary, kept here so that tests can add
    // photos and read what was requested.
    std::shared_ptr<FakePhotoLibrary> library;
};
} // namespace

TEST_F(PhotoLibraryThumbnailTest, UnknownIdentifierShowsThePlaceholderWithoutBadge)
{
    auto thumbnail = shown(QStringLiteral("missing"), true);
    QSignalSpy finished(thumbnail.get(), &PhotoLibraryThumbnail::loadFinished);
    settle();
    // The signal is due after a failed look-up as well, so code waiting for the load is not left
    // hanging.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(thumbnail->hasImage());
    EXPECT_FALSE(thumbnail->isLivePhoto());
    EXPECT_FALSE(thumbnail->isBadgeShown());
    EXPECT_FALSE(thumbnail->isLoading());
    EXPECT_TRUE(library->requests().isEmpty()); // no asset, no image request
    const QImage painted = thumbnailOnWhite(thumbnail.get());
    // The background is the green at 12 % opacity. Sampling close to two opposite corners of the
    // 80-pixel square shows that it fills the widget, well clear of the symbol.
    const QColor placeholder = blendThumbnailOnWhite(AppTheme::srgb(0.18, 0.66, 0.57), 0.12);
    EXPECT_TRUE(within(painted.pixelColor(3, 3), placeholder)) << painted.pixelColor(3, 3).name().toStdString();
    EXPECT_TRUE(within(painted.pixelColor(76, 76), placeholder));
    // The photo symbol sits in the middle, in the full green.
    int symbolPixels = 0;
    // Scans the 400 pixels around the centre. The wide tolerance of 40 accepts antialiased edges,
    // and the threshold of 20 hits does not depend on the symbol's exact shape.
    for (int y = 30; y < 50; ++y)
        for (int x = 30; x < 50; ++x)
            symbolPixels += within(painted.pixelColor(x, y), AppTheme::srgb(0.18, 0.66, 0.57), 40) ? 1 : 0;
    EXPECT_GT(symbolPixels, 20);
}

TEST_F(PhotoLibraryThumbnailTest, LoadsTheFinalImageOnceWhateverTheDeliveryOrder)
{
    struct Case {
        const char* name;
        FakePhotoLibrary::Delivery delivery;
        FakePhotoLibrary::Thread thread;
    };
    // Three delivery patterns, each on the caller's thread and on another one; the widget must end
    // up with the same image in all six.
    const Case cases[] = {
        {"final", FakePhotoLibrary::Delivery::final, FakePhotoLibrary::Thread::caller},
        {"final from another thread", FakePhotoLibrary::Delivery::final, FakePhotoLibrary::Thread::background},
        {"degraded then final", FakePhotoLibrary::Delivery::degradedThenFinal, FakePhotoLibrary::Thread::caller},
        {"degraded then final, other thread", FakePhotoLibrary::Delivery::degradedThenFinal,
         FakePhotoLibrary::Thread::background},
        {"two finals", FakePhotoLibrary::Delivery::twoFinals, FakePhotoLibrary::Thread::caller},
        {"two finals, other thread", FakePhotoLibrary::Delivery::twoFinals, FakePhotoLibrary::Thread::background},
    };
    int index = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("photo-%1").arg(index++);
        // The delivery pattern is set on the new entry before the widget is shown, because the
        // request can follow at once.
        library->addPhoto(id, QDateTime::currentDateTimeUtc(), 200).delivery = c.delivery;
        library->setDeliveryThread(c.thread);
        auto thumbnail = shown(id);
        QSignalSpy finished(thumbnail.get(), &PhotoLibraryThumbnail::loadFinished);
        settle();
        EXPECT_EQ(finished.count(), 1) << c.name;
        ASSERT_TRUE(thumbnail->hasImage()) << c.name;
        // The full image (96 × 72), never the degraded preview or the second, red final.
        EXPECT_EQ(thumbnail->image().size(), QSize(96, 72)) << c.name;
        EXPECT_EQ(thumbnail->image().pixelColor(10, 10), QColor(200, 200, 200)) << c.name;
        EXPECT_FALSE(thumbnail->isLoading()) << c.name;
    }

    const QList<FakePhotoLibrary::Request> requests = library->requests();
    // One request per case: neither a degraded preview nor a second final makes the widget ask
    // again.
    ASSERT_EQ(requests.size(), int(std::size(cases)));
    const FakePhotoLibrary::Request& first = requests.first();
    EXPECT_EQ(first.targetSize, QSize(160, 160));
    EXPECT_EQ(first.contentMode, PhotoImageContentMode::aspectFill);
    EXPECT_EQ(first.options.deliveryMode, PhotoImageDeliveryMode::highQualityFormat);
    EXPECT_EQ(first.options.resizeMode, PhotoImageResizeMode::fast);
    EXPECT_TRUE(first.options.networkAccessAllowed);
    // The widgets were destroyed at the end of their rounds, and destroying one whose load is
    // complete cancels nothing.
    EXPECT_TRUE(library->cancelledRequests().isEmpty());
}

TEST_F(PhotoLibraryThumbnailTest, FitLeavesBandsAndFillCoversTheBounds)
{
    library->addPhoto(QStringLiteral("wide"), std::nullopt, 60);
    auto fit = shown(QStringLiteral("wide"), false, PhotoImageContentMode::aspectFit);
    auto fill = shown(QStringLiteral("wide"), false, PhotoImageContentMode::aspectFill);
    settle();
    ASSERT_TRUE(fit->hasImage() && fill->hasImage());
    // The two loads run side by side, so their requests come in either order.
    QList<PhotoImageContentMode> modes;
    for (const FakePhotoLibrary::Request& request : library->requests())
        modes.append(request.contentMode);
    EXPECT_TRUE(modes.contains(PhotoImageContentMode::aspectFit) && modes.contains(PhotoImageContentMode::aspectFill));
    // A 4:3 image in a square: fitted it leaves bands above and below, filled it covers all.
    const QImage fitted = thumbnailOnWhite(fit.get());
    const QImage filled = thumbnailOnWhite(fill.get());
    // At 80 pixels wide a 4:3 image is 60 high, which leaves 10 white rows above and below: y = 2
    // lies in a band, y = 40 in the photo.
    EXPECT_EQ(fitted.pixelColor(40, 2), QColor(Qt::white));
    EXPECT_TRUE(within(fitted.pixelColor(40, 40), QColor(60, 60, 60)));
    // To cover the square the image grows to about 107 × 80 and loses its sides, so points near
    // the edges show the photo's grey.
    EXPECT_TRUE(within(filled.pixelColor(40, 2), QColor(60, 60, 60)));
    EXPECT_TRUE(within(filled.pixelColor(1, 78), QColor(60, 60, 60)));
}

TEST_F(PhotoLibraryThumbnailTest, LivePhotoBadgeOnlyWhenAsked)
{
    library->addPhoto(QStringLiteral("live"), std::nullopt, 230).asset.mediaSubtypes =
        PhotoAssetMediaSubtype::photoLive;
    library->addPhoto(QStringLiteral("still"), std::nullopt, 230);
    // The live flag comes from the asset, while the badge also needs the constructor's argument.
    // The three widgets cover both together, the flag alone and the argument alone.
    auto withBadge = shown(QStringLiteral("live"), true);
    auto withoutBadge = shown(QStringLiteral("live"), false);
    auto plain = shown(QStringLiteral("still"), true);
    settle();

    EXPECT_TRUE(withBadge->isLivePhoto());
    EXPECT_TRUE(withBadge->isBadgeShown());
    EXPECT_TRUE(withoutBadge->isLivePhoto());
    EXPECT_FALSE(withoutBadge->isBadgeShown());
    EXPECT_FALSE(plain->isLivePhoto());
    EXPECT_FALSE(plain->isBadgeShown());
    // The badge: a dark disc 4 points in from the top-leading corner.
    const QColor badgeEdge = thumbnailOnWhite(withBadge.get()).pixelColor(6, 12);
    // The photo is a light grey of 230, so a lightness below 120 at this point has to come from
    // the badge.
    EXPECT_LT(badgeEdge.lightness(), 120);
    EXPECT_TRUE(within(thumbnailOnWhite(withoutBadge.get()).pixelColor(6, 12), QColor(230, 230, 230)));

    QWidget grid;
    auto* layout = new QGridLayout(&grid);
    layout->setSpacing(8);
    // These three are created with plain new because addWidget hands them to the grid, which
    // deletes them when it goes out of scope.
    auto* placeholder =
        new PhotoLibraryThumbnail(QStringLiteral("missing"), QSize(160, 160), PhotoImageContentMode::aspectFill, true);
    library->addPhoto(QStringLiteral("fit"), std::nullopt, 90);
    auto* fit =
        new PhotoLibraryThumbnail(QStringLiteral("fit"), QSize(160, 160), PhotoImageContentMode::aspectFit, false);
    auto* live =
        new PhotoLibraryThumbnail(QStringLiteral("live"), QSize(160, 160), PhotoImageContentMode::aspectFill, true);
    int column = 0;
    for (PhotoLibraryThumbnail* t : {placeholder, fit, live}) {
        t->setFixedSize(96, 96);
        layout->addWidget(t, 0, column++);
    }
    grid.show();
    settle();
    saveScreenshot(&grid, QStringLiteral("photo-library-thumbnails"));
}

TEST_F(PhotoLibraryThumbnailTest, ChangingTheIdentifierCancelsTheRunningRequest)
{
    // Such a request stays open until it is cancelled, which holds the widget in its loading state
    // for as long as the test needs.
    library->addPhoto(QStringLiteral("slow"), std::nullopt, 40).delivery =
        FakePhotoLibrary::Delivery::onlyWhenCancelled;
    library->addPhoto(QStringLiteral("next"), std::nullopt, 220);
    library->addPhoto(QStringLiteral("first"), std::nullopt, 120);

    auto thumbnail = shown(QStringLiteral("first"));
    settle();
    ASSERT_TRUE(thumbnail->hasImage());

    thumbnail->setIdentifier(QStringLiteral("slow"));
    settle();
    ASSERT_EQ(library->requests().size(), 2);
    // Taken now, because the next identifier adds a further request and last() would then name
    // that one.
    const PhotoImageRequestID slow = library->requests().last().id;
    EXPECT_TRUE(thumbnail->isLoading());
    // The earlier image stays until the new one arrives.
    EXPECT_EQ(thumbnail->image().pixelColor(0, 0), QColor(120, 120, 120));

    thumbnail->setIdentifier(QStringLiteral("next"));
    // Checked before settle(): the cancellation happens inside setIdentifier() and does not wait
    // for the new image.
    EXPECT_EQ(library->cancelledRequests(), QList<PhotoImageRequestID>{slow});
    settle();
    ASSERT_EQ(library->requests().size(), 3);
    EXPECT_EQ(library->requests().last().assetID, u"next");
    // The cancelled request's empty answer does not replace the new image.
    EXPECT_EQ(thumbnail->image().pixelColor(0, 0), QColor(220, 220, 220));
    EXPECT_FALSE(thumbnail->isLoading());

    // The same identifier again changes nothing.
    thumbnail->setIdentifier(QStringLiteral("next"));
    settle();
    EXPECT_EQ(library->requests().size(), 3);
}

TEST_F(PhotoLibraryThumbnailTest, HidingOrDestroyingCancelsAndShowingAgainReloads)
{
    library->addPhoto(QStringLiteral("slow"), std::nullopt, 40).delivery =
        FakePhotoLibrary::Delivery::onlyWhenCancelled;
    auto thumbnail = shown(QStringLiteral("slow"));
    settle();
    ASSERT_EQ(library->requests().size(), 1);

    thumbnail->hide();
    // Hiding cancels at once, before any events are processed.
    EXPECT_EQ(library->cancelledRequests().size(), 1);
    settle();
    // The cancelled request brought no image and does not count as a finished load, which is why
    // showing the widget again below makes a second request.
    EXPECT_FALSE(thumbnail->hasImage());

    thumbnail->show();
    settle();
    ASSERT_EQ(library->requests().size(), 2);
    thumbnail.reset();
    // One cancellation from the hide, one from destroying the widget in the middle of its second
    // load.
    EXPECT_EQ(library->cancelledRequests().size(), 2);

    // A thumbnail hidden before it was shown loads nothing; once loaded, showing again
    // does not ask the library a second time.
    library->addPhoto(QStringLiteral("quick"), std::nullopt, 90);
    // Created without show(), so the request count stays at 2. The first show raises it to 3, and
    // hiding and showing after the load keep it there.
    PhotoLibraryThumbnail idle(QStringLiteral("quick"), QSize(64, 64), PhotoImageContentMode::aspectFill, false);
    settle();
    EXPECT_EQ(library->requests().size(), 2);
    idle.show();
    settle();
    EXPECT_TRUE(idle.hasImage());
    idle.hide();
    idle.show();
    settle();
    EXPECT_EQ(library->requests().size(), 3);
}
