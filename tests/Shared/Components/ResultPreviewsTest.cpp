/*
 * Tests the preview widgets on their own, without a result card around them: pictures, the zoom
 * screen, PDF pages and thumbnails, sound, video and the button look. A small host window gives a
 * widget a known size, so expected rectangles can be worked out by hand. Files are loaded in the
 * background, so a test creates the widget, hosts it and polls until loading has ended before it
 * reads the outcome. For several widgets "loaded" also covers failure; a symbol, a notice or an
 * unavailable flag then tells the two apart.
 */
#include "Core/Localization/AppLocalization.h"
#include "Shared/Components/AudioResultPreview.h"
#include "Shared/Components/ImageZoomPreviewScreen.h"
#include "Shared/Components/PDFPreview.h"
#include "Shared/Components/ResultActionButtonStyle.h"
#include "Shared/Components/ResultFixtureFiles.h"
#include "Shared/Components/TappableImagePreview.h"
#include "Shared/Components/TappablePDFThumbnailPreview.h"
#include "Shared/Components/TransparencyCheckerboard.h"
#include "Shared/Components/VideoResultPreview.h"
#include "Shared/Components/ZoomableImageView.h"
#include "Support/PDFTestFiles.h"
#include "Support/RealWait.h"

#include <QApplication>
#include <QLabel>
#include <QPdfDocument>
#include <QPointer>
#include <QWheelEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
// A window holding one widget at a fixed size.
struct Host {
    QWidget window;
    // The window becomes the parent of `content`, so callers pass a widget made with `new` and do
    // not delete it.
    explicit Host(QWidget* content, QSize size = QSize(300, 300))
    {
        auto* layout = new QVBoxLayout(&window);
        // Without margins the content fills the window, so `size` is also the size of the widget
        // under test.
        layout->setContentsMargins(0, 0, 0, 0);
        content->setParent(&window);
        layout->addWidget(content);
        window.resize(size);
        window.show();
        QApplication::processEvents();
    }
};
} // namespace

TEST(TransparencyCheckerboard, PaintsWhiteAndGreyCellsFromTheTopLeft)
{
    TransparencyCheckerboard board;
    // The points below fit cells of 16 pixels. 100 / 16 leaves a seventh column 4 pixels wide and
    // 40 / 16 a third row 8 high, so the cut-off cells at the edges are covered too. A cell is
    // white when row plus column is even: (98, 38) lies in row 2, column 6, and (90, 38) in row 2,
    // column 5.
    board.resize(100, 40);
    const QImage image = board.grab().toImage();
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::white));
    EXPECT_LT(image.pixelColor(20, 4).lightness(), 255);    // second column is grey
    EXPECT_LT(image.pixelColor(4, 20).lightness(), 255);    // second row is grey
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white)); // the diagonal is white again
    EXPECT_EQ(image.pixelColor(98, 38), QColor(Qt::white)); // the last, partial cell (2, 6)
    EXPECT_LT(image.pixelColor(90, 38).lightness(), 255);   // and its grey neighbour (2, 5)
}

TEST(TappableImagePreview, PngGetsTheCheckerboardOtherFormatsDoNot)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        bool backdrop;
    };
    // The capital letters in "result.PNG" check that the file extension is compared without regard
    // to case.
    for (const Case c : {Case{"result.PNG", true}, Case{"photo.jpg", false}, Case{"scan.jpeg", false}}) {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        // All three are drawn with a transparent half, but JPEG cannot store it. What decides
        // about the backdrop is therefore the format and not the drawing call.
        ASSERT_TRUE(ResultFixtureFiles::writeImage(path, 200, 100, true)) << c.name;
        auto* preview = new TappableImagePreview(path, TappableImagePreview::ContentMode::Fit);
        Host host(preview);
        ASSERT_TRUE(RealWait::until([&] { return preview->isLoaded(); })) << c.name;
        EXPECT_EQ(preview->imagePreview()->usesTransparencyBackdrop(), c.backdrop) << c.name;
        // Fit keeps the whole picture inside: 300 × 150 centred vertically.
        EXPECT_EQ(preview->imagePreview()->imageRect(), QRectF(0, 75, 300, 150)) << c.name;
    }
}

TEST(TappableImagePreview, FillCoversTheTileAndAMissingFileTakesNoSpace)
{
    QTemporaryDir dir;
    const QString wide = dir.filePath(QStringLiteral("wide.jpg"));
    ASSERT_TRUE(ResultFixtureFiles::writeImage(wide, 400, 100));
    auto* fill = new TappableImagePreview(wide, TappableImagePreview::ContentMode::Fill);
    fill->setFixedSize(84, 84);
    Host host(fill);
    ASSERT_TRUE(RealWait::until([&] { return fill->isLoaded(); }));
    // Filling scales by the larger ratio: 84 / 100 = 0.84 makes the 400 × 100 picture 336 × 84.
    // The height fits exactly and 252 of the width hangs over the sides.
    const QRectF drawn = fill->imagePreview()->imageRect();
    EXPECT_TRUE(drawn.contains(QRectF(0, 0, 84, 84)));
    EXPECT_NEAR(drawn.height(), 84, 0.01);
    // Decoded near the shown size, not at the file's.
    EXPECT_LE(std::max(fill->image().width(), fill->image().height()), 400);

    // Two ways to fail: no file at all, and a file whose name promises a picture but whose content
    // is text. Both must end the same way.
    for (const QString& name : {QStringLiteral("missing.png"), QStringLiteral("notes.jpg")}) {
        const QString path = dir.filePath(name);
        if (name == u"notes.jpg") {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("text, not pixels");
        }
        auto* preview = new TappableImagePreview(path, TappableImagePreview::ContentMode::Fit);
        // Attached before the host runs events, since loading may fail as early as that.
        QSignalSpy unavailable(preview, &TappableImagePreview::unavailable);
        Host missingHost(preview);
        ASSERT_TRUE(RealWait::until([&] { return preview->isUnavailable(); })) << name.toStdString();
        // The widget hides itself, so its layout gives it no room.
        EXPECT_FALSE(preview->isVisible());
        EXPECT_EQ(unavailable.size(), 1);
    }
}

TEST(ImageZoomPreviewScreen, OpensOverTheWindowZoomsWithinLimitsAndCloses)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(ResultFixtureFiles::writeImage(path, 800, 200));
    auto* preview = new TappableImagePreview(path, TappableImagePreview::ContentMode::Fit);
    Host host(preview, QSize(400, 800));
    ASSERT_TRUE(RealWait::until([&] { return preview->isLoaded(); }));
    // A click on the preview opens the zoom screen as a child of the window, which is why it is
    // searched for there.
    preview->click();
    auto* screen = host.window.findChild<ImageZoomPreviewScreen*>(QStringLiteral("image-zoom-preview-screen"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->geometry(), host.window.rect());
    // The screen loads the picture for itself, so the preview being ready does not mean that the
    // screen is.
    ASSERT_TRUE(RealWait::until([&] { return screen->isLoaded(); }));
    EXPECT_FALSE(screen->isUnavailable());

    ZoomableImageView* view = screen->imageView();
    // A wide picture on a tall screen: centred with equal bars above and below.
    EXPECT_EQ(view->imageRect(), QRectF(0, 350, 400, 100));
    // The scale is held between 1 and 5, where 1 is the fitted size; 0.3 becomes 1 and 9 becomes
    // 5. At 5 the picture is 400 × 5 = 2000 wide.
    view->setZoomScale(0.3);
    EXPECT_EQ(view->zoomScale(), 1.0);
    view->setZoomScale(9);
    EXPECT_EQ(view->zoomScale(), 5.0);
    EXPECT_NEAR(view->imageRect().width(), 2000, 0.01);
    // The same picture keeps the zoom; a different one resets it.
    view->setImage(view->image());
    EXPECT_EQ(view->zoomScale(), 5.0);
    // A double click on an enlarged picture returns it to the fitted size.
    QTest::mouseDClick(view, Qt::LeftButton);
    EXPECT_EQ(view->zoomScale(), 1.0);
    // Zoomed in first, as the reset by a new picture could not be seen at a scale of 1.
    view->setZoomScale(2);
    view->setImage(QImage(10, 10, QImage::Format_RGB32));
    EXPECT_EQ(view->zoomScale(), 1.0);

    // Becomes null once the screen has been deleted, which shows that closing does more than hide
    // it.
    QPointer<ImageZoomPreviewScreen> guard(screen);
    screen->findChild<QPushButton*>(QStringLiteral("image-zoom-close"))->click();
    EXPECT_TRUE(RealWait::until([&] { return guard.isNull(); }));
}

TEST(ImageZoomPreviewScreen, AFileGoneUnreadableShowsTheNotice)
{
    QWidget window;
    window.resize(300, 300);
    window.show();
    auto* screen = ImageZoomPreviewScreen::present(&window, QStringLiteral("/nonexistent/gone.png"));
    // isLoaded() means that the attempt has ended, whether or not it gave a picture.
    ASSERT_TRUE(RealWait::until([&] { return screen->isLoaded(); }));
    EXPECT_TRUE(screen->isUnavailable());
    auto* notice = screen->findChild<QLabel*>(QStringLiteral("image-zoom-unavailable"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    // The close button has to stay, so that a screen without a picture can still be left.
    EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("image-zoom-close"))->isVisible());
}

TEST(ZoomableImageView, WheelZoomsAroundThePointerAndALayoutWithoutAreaDrawsNothing)
{
    // A square picture in a view of the same size covers it completely at scale 1, so a view
    // position is also a picture position before zooming.
    ZoomableImageView view(QImage(400, 400, QImage::Format_RGB32));
    view.resize(400, 400);
    view.show();
    const QPointF anchor(100, 100);
    // 120 is one notch of an ordinary wheel, so this is four notches at once, sent with Control
    // held down.
    QWheelEvent wheel(anchor, view.mapToGlobal(anchor), QPoint(), QPoint(0, 120 * 4), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_GT(view.zoomScale(), 1.0);
    // The image point under the pointer stays under it: (100, 100) is a quarter in.
    const QRectF r = view.imageRect();
    // The pointer was at 100 of 400 before zooming, so the same fraction, 0.25, must be found in
    // the enlarged rectangle.
    EXPECT_NEAR((anchor.x() - r.left()) / r.width(), 0.25, 0.01);
    // With a width of 0 there is nothing to fit into; the rectangle must come out empty rather
    // than from a division by zero.
    view.resize(0, 400);
    EXPECT_TRUE(view.imageRect().isEmpty());
}

TEST(TappablePDFThumbnailPreview, RendersTheFirstPageAndCountsPages)
{
    QTemporaryDir dir;
    const QString one = dir.filePath(QStringLiteral("one-page-report-with-a-very-long-name.pdf"));
    ASSERT_TRUE(ResultFixtureFiles::writePdf(one, 1, QPageSize(QPageSize::A4), QPageLayout::Landscape));
    int opened = 0;
    // The position is passed counting from 0 and shown counting from 1: index 2 reads "3.". The
    // action counts how often the tile was opened.
    auto* tile = new TappablePDFThumbnailPreview(one, 2, [&opened] { ++opened; });
    Host host(tile, QSize(120, 200));
    // The thumbnail and the summary with the page count are separate results, and either may
    // arrive first.
    ASSERT_TRUE(RealWait::until([&] { return !tile->thumbnail().isNull() && tile->isSummaryLoaded(); }));
    EXPECT_EQ(tile->pageCount(), 1);
    EXPECT_EQ(tile->positionText(), QStringLiteral("3."));
    // A landscape page fits 180 wide.
    EXPECT_NEAR(tile->thumbnail().deviceIndependentSize().width(), 180, 1);
    EXPECT_LT(tile->thumbnail().height(), tile->thumbnail().width());
    // Four pixels above the bottom edge is the file name and not the thumbnail; the click must
    // open the file from there as well.
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(10, tile->height() - 4)); // on the name
    EXPECT_EQ(opened, 1);

    const QString damaged = dir.filePath(QStringLiteral("damaged.pdf"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 nothing follows");
    }
    // Rendering is called directly here, so its null result for a damaged file is checked apart
    // from the tile.
    EXPECT_TRUE(TappablePDFThumbnailPreview::renderFirstPage(damaged).isNull());
    auto* broken = new TappablePDFThumbnailPreview(damaged, 0, [&opened] { ++opened; });
    Host brokenHost(broken, QSize(120, 200));
    ASSERT_TRUE(RealWait::until([&] { return broken->isSummaryLoaded(); }));
    // An unreadable file has no page count at all, which is different from a count of 0.
    EXPECT_FALSE(broken->pageCount().has_value());
    EXPECT_TRUE(broken->thumbnail().isNull());
    broken->click();
    // A damaged file can still be opened from its tile: the counter goes from 1 to 2.
    EXPECT_EQ(opened, 2);
}

// A page that cannot be drawn ends the spinner with a symbol: a lock when the file asks for
// its password, a page when it cannot be read at all.
TEST(TappablePDFThumbnailPreview, ALockedOrDamagedFileShowsASymbolInsteadOfSpinning)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
    const QString damaged = dir.filePath(QStringLiteral("damaged.pdf"));
    PDFTestFiles::writeDrawn(plain, 1);
    // The locked copy is made from the plain file, so that file has to be written first.
    PDFTestFiles::writeEncrypted(plain, locked, "secret", "secret");
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 nothing follows");
    }
    // Each file is paired with the symbol expected for it. The plain one expects none and shows
    // that a symbol does not appear by mistake.
    const std::pair<QString, QString> cases[] = {
        {locked, QStringLiteral("lock.doc")}, {damaged, QStringLiteral("doc")}, {plain, QString()}};
    for (const auto& [path, symbol] : cases) {
        auto* tile = new TappablePDFThumbnailPreview(path, 0, [] {});
        // Created before the host, whose event processing may already deliver the signal.
        QSignalSpy finished(tile, &TappablePDFThumbnailPreview::thumbnailLoaded);
        Host host(tile, QSize(120, 200));
        // The result may arrive while the host is still showing the tile.
        ASSERT_TRUE(RealWait::until([&] { return !finished.isEmpty(); })) << path.toStdString();
        EXPECT_EQ(tile->unavailableSymbol(), symbol) << path.toStdString();
        // Exactly one of the two is present: a thumbnail without a symbol or a symbol without a
        // thumbnail.
        EXPECT_EQ(tile->thumbnail().isNull(), !symbol.isEmpty());
    }
}

TEST(PDFPreview, ShowsAllPagesFittedAndSurvivesAMissingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.pdf"));
    ASSERT_TRUE(ResultFixtureFiles::writePdf(path, 2));
    auto* preview = new PDFPreview(path);
    Host host(preview);
    ASSERT_TRUE(RealWait::until([&] { return preview->isLoaded(); }));
    EXPECT_EQ(preview->document()->pageCount(), 2);
    EXPECT_EQ(preview->view()->pageMode(), QPdfView::PageMode::MultiPage);
    EXPECT_EQ(preview->view()->zoomMode(), QPdfView::ZoomMode::FitToWidth);

    EXPECT_TRUE(preview->unavailableSymbol().isEmpty());
    EXPECT_TRUE(preview->view()->isVisible());

    auto* missing = new PDFPreview(dir.filePath(QStringLiteral("missing.pdf")));
    Host missingHost(missing);
    // A missing file counts as loaded too once the attempt is over, so the wait ends; the symbol
    // then tells failure from success.
    ASSERT_TRUE(RealWait::until([&] { return missing->isLoaded(); }));
    EXPECT_EQ(missing->document()->pageCount(), 0);
    EXPECT_EQ(missing->unavailableSymbol(), QStringLiteral("doc"));
    // The page view gives way to the symbol, so no empty page area is left on show.
    EXPECT_FALSE(missing->view()->isVisible());
}

TEST(PDFPreview, ALockedFileShowsALockAndAnEmptyPathOpensNothing)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
    PDFTestFiles::writeDrawn(plain, 2);
    PDFTestFiles::writeEncrypted(plain, locked, "secret", "secret");
    auto* preview = new PDFPreview(locked);
    Host host(preview);
    ASSERT_TRUE(RealWait::until([&] { return preview->isLoaded(); }));
    EXPECT_EQ(preview->unavailableSymbol(), QStringLiteral("lock.doc"));
    auto* symbol = preview->findChild<QLabel*>(QStringLiteral("pdf-preview-unavailable"));
    ASSERT_NE(symbol, nullptr);
    EXPECT_TRUE(symbol->isVisible());
    // The symbol is a picture to the eye, so a screen reader needs this name to say what is wrong.
    EXPECT_FALSE(symbol->accessibleName().isEmpty());

    // The same preview given a readable file shows its pages again.
    preview->setPath(plain);
    // This wait relies on setPath() dropping the loaded state; otherwise it would end at once on
    // the outcome of the locked file.
    ASSERT_TRUE(RealWait::until([&] { return preview->isLoaded(); }));
    EXPECT_EQ(preview->document()->pageCount(), 2);
    EXPECT_TRUE(preview->unavailableSymbol().isEmpty());
    EXPECT_TRUE(preview->view()->isVisible());
    EXPECT_FALSE(symbol->isVisible());

    preview->setPath(QString());
    // An empty path leaves nothing to load, so the preview is ready at once and without a wait. It
    // shows no symbol either, unlike a path whose file is missing.
    EXPECT_TRUE(preview->isLoaded());
    EXPECT_EQ(preview->document()->pageCount(), 0);
    EXPECT_TRUE(preview->unavailableSymbol().isEmpty());
}

TEST(AudioResultPreview, StatesTheDurationOrThatItIsUnknown)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("song.wav"));
    ASSERT_TRUE(ResultFixtureFiles::writeWav(wav, 3.5));
    auto* audio = new AudioResultPreview(wav);
    Host host(audio, QSize(360, 100));
    ASSERT_TRUE(RealWait::until([&] { return audio->isLoaded(); }));
    // Built in two steps like the text on screen: the duration is formatted first and then put
    // into the summary sentence.
    const QString expected =
        AppLocalization::format(QStringLiteral("result.audio-summary.format"),
                                {AppLocalization::format(QStringLiteral("result.audio-duration.format"), {3.5})});
    EXPECT_EQ(audio->summaryText(), expected);
    EXPECT_EQ(audio->width(), 360);

    // The name says sound but the content is text, so no duration can be read from it.
    const QString fake = dir.filePath(QStringLiteral("voice.m4a"));
    {
        QFile file(fake);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no sound here");
    }
    auto* unknown = new AudioResultPreview(fake);
    Host unknownHost(unknown, QSize(360, 100));
    ASSERT_TRUE(RealWait::until([&] { return unknown->isLoaded(); }));
    // The widget still reports itself as loaded and says that the duration is unknown, instead of
    // showing a number such as 0.
    EXPECT_TRUE(
        unknown->summaryText().contains(AppLocalization::string(QStringLiteral("result.audio-duration-unknown"))));
    // A duration that is not finite gets the same words, and never reaches the number format.
    EXPECT_EQ(AudioResultPreview::durationText(std::numeric_limits<double>::infinity()),
              AppLocalization::string(QStringLiteral("result.audio-duration-unknown")));
}

TEST(VideoResultPreview, AMissingFileShowsThePlaceholderWithoutFailing)
{
    auto* video = new VideoResultPreview(QStringLiteral("/nonexistent/clip.mp4"));
    Host host(video, QSize(360, 300));
    ASSERT_TRUE(RealWait::until([&] { return video->isUnavailable(); }));
    // The placeholder keeps the height of a playable video, so the layout does not jump when
    // loading fails.
    EXPECT_EQ(video->height(), VideoResultPreview::kHeight);
    EXPECT_FALSE(video->isPlayable());
    // The play button stays in place but cannot be pressed, and the file name remains visible to
    // say which result is meant.
    EXPECT_FALSE(video->findChild<QPushButton*>(QStringLiteral("video-play-pause"))->isEnabled());
    EXPECT_TRUE(video->findChild<QLabel*>(QStringLiteral("video-result-name"))->isVisible());
}

TEST(ResultActionButtonStyle, ProminentFillsWithTheTintBorderedWashesIt)
{
    QPushButton prominent(QStringLiteral("Save"));
    QPushButton bordered(QStringLiteral("Share"));
    prominent.setMinimumHeight(42);
    const QColor tint(0, 150, 140);
    ResultActionButtonStyle::apply(&prominent, true, tint);
    ResultActionButtonStyle::apply(&bordered, false, tint);
    EXPECT_TRUE(ResultActionButtonStyle::isProminent(&prominent));
    EXPECT_FALSE(ResultActionButtonStyle::isProminent(&bordered));
    prominent.resize(120, 42);
    bordered.resize(120, 42);
    // (60, 3) is halfway across and close to the top edge, above the centred caption, so the
    // sample is the fill and not the text.
    const QColor prominentFill = prominent.grab().toImage().pixelColor(60, 3);
    const QColor borderedFill = bordered.grab().toImage().pixelColor(60, 3);
    // The tint's green is 150; the tolerance of 3 allows for small rounding in painting.
    EXPECT_NEAR(prominentFill.green(), 150, 3);
    EXPECT_GT(borderedFill.lightness(), prominentFill.lightness());
    // The look leaves the button's own size alone.
    EXPECT_EQ(prominent.minimumHeight(), 42);
    EXPECT_EQ(prominent.text(), QStringLiteral("Save"));
}
