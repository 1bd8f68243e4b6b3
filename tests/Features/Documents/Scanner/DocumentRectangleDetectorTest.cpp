#include "Features/Documents/Scanner/DocumentRectangleDetector.h"
#include "Support/DeskScene.h"
#include "Support/DocumentPhotoGenerator.h"
#include "Support/HeldBackScenes.h"

#include <QImage>

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

namespace DocumentRectangleDetectorTestCases {

namespace Generator = DocumentPhotoGenerator;
namespace Detector = DocumentRectangleDetector;

Generator::Corners cornersOf(const DocumentQuad& quad)
{
    return {quad.topLeft, quad.topRight, quad.bottomRight, quad.bottomLeft};
}

std::optional<DocumentQuad> detectDocument(const QImage& image, ScanMode mode = ScanMode::document)
{
    return Detector::detect(image, Detector::defaultMaxDimension, Detector::defaultContrastLevels(),
                            ImageOrientation::up, mode);
}

TEST(DocumentRectangleDetectorTest, PreparationReducesLargePicturesOnly)
{
    const struct {
        QSize size;
        double maxDimension;
        QSize prepared;
    } cases[] = {
        {{4000, 3000}, 1400, {1400, 1050}}, {{1000, 800}, 1400, {1000, 800}}, {{1280, 720}, 1400, {1280, 720}},
        {{1920, 1080}, 1400, {1400, 788}},  {{1, 5000}, 1400, {1, 1400}},     {{3000, 4000}, 1400, {1050, 1400}},
    };
    for (const auto& c : cases) {
        QImage picture(c.size, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        const QImage prepared = Detector::preparedImage(picture, c.maxDimension);
        EXPECT_EQ(prepared.size(), c.prepared) << c.size.width() << "x" << c.size.height();
        if (c.prepared == c.size) {
            EXPECT_EQ(prepared.cacheKey(), picture.cacheKey()) << "a picture no larger is used as it is";
        }
    }
    // Reduced pictures are opaque: transparency becomes white paper.
    QImage clear(2800, 100, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QImage prepared = Detector::preparedImage(clear, 1400);
    EXPECT_FALSE(prepared.hasAlphaChannel());
    EXPECT_EQ(prepared.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_TRUE(Detector::preparedImage(QImage(), 1400).isNull());
    EXPECT_TRUE(Detector::preparedImage(clear, 0).isNull());

    EXPECT_EQ(Detector::cameraFrameOrientation(1920, 1080), ImageOrientation::right);
    EXPECT_EQ(Detector::cameraFrameOrientation(1080, 1920), ImageOrientation::up);
    EXPECT_EQ(Detector::cameraFrameOrientation(1000, 1000), ImageOrientation::up);
}

TEST(DocumentRectangleDetectorTest, ACentredSheetIsFoundCornerForCorner)
{
    const Generator::Photo photo = Generator::centredSheet(QSize(1600, 1200));
    const std::optional<DocumentQuad> found = detectDocument(photo.image);
    ASSERT_TRUE(found.has_value());
    EXPECT_LE(Generator::largestCornerError(cornersOf(*found), *photo.sheet), 0.02);
    EXPECT_TRUE(found->isConvex());
    for (const QPointF& p : cornersOf(*found)) {
        EXPECT_GE(p.x(), 0);
        EXPECT_LE(p.x(), 1);
        EXPECT_GE(p.y(), 0);
        EXPECT_LE(p.y(), 1);
    }
    // Clockwise from the upper left.
    EXPECT_LT(found->topLeft.x(), found->topRight.x());
    EXPECT_LT(found->topRight.y(), found->bottomRight.y());
    EXPECT_GT(found->bottomRight.x(), found->bottomLeft.x());

    // The same through the asynchronous entry, and in pixel formats other than 32-bit colour.
    QFuture<std::optional<DocumentQuad>> later = Detector::detectAsync(photo.image, ScanMode::document);
    EXPECT_EQ(later.result(), found);
    for (QImage::Format format :
         {QImage::Format_Grayscale8, QImage::Format_RGBA64, QImage::Format_ARGB32, QImage::Format_Indexed8}) {
        const std::optional<DocumentQuad> other = detectDocument(photo.image.convertToFormat(format));
        ASSERT_TRUE(other.has_value()) << format;
        EXPECT_LE(Generator::largestCornerError(cornersOf(*other), *photo.sheet), 0.02) << format;
    }
}

TEST(DocumentRectangleDetectorTest, BlankDesksHaveNoDocument)
{
    for (int i = 0; i < 3; ++i) {
        const Generator::Photo photo = Generator::blankPhoto(11, i, QSize(1200, 900));
        EXPECT_FALSE(detectDocument(photo.image).has_value()) << photo.name.toStdString();
        EXPECT_FALSE(detectDocument(photo.image, ScanMode::page).has_value()) << photo.name.toStdString();
    }
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::white);
    QImage needle(1, 5000, QImage::Format_RGB32);
    needle.fill(Qt::white);
    for (const QImage& picture : {QImage(), dot, needle}) {
        EXPECT_FALSE(detectDocument(picture).has_value());
        EXPECT_FALSE(Detector::detectInCameraFrame(picture, ScanMode::document).has_value());
    }
}

TEST(DocumentRectangleDetectorTest, AnOpenBookInPageModeGivesOnePage)
{
    // The spread is centred: either page may be the one, but it is one page, not the spread.
    const Generator::BookPhoto centred = Generator::openBook(QSize(1200, 1200));
    const std::optional<DocumentQuad> page = detectDocument(centred.image, ScanMode::page);
    ASSERT_TRUE(page.has_value());
    const double toLeft = Generator::largestCornerError(cornersOf(*page), centred.leftPage);
    const double toRight = Generator::largestCornerError(cornersOf(*page), centred.rightPage);
    EXPECT_LE(std::min(toLeft, toRight), 0.03) << toLeft << " " << toRight;
    // Shifted right, the left page lies nearer the centre and is the one.
    const Generator::BookPhoto shifted = Generator::openBook(QSize(1200, 1200), 0.06);
    const std::optional<DocumentQuad> left = detectDocument(shifted.image, ScanMode::page);
    ASSERT_TRUE(left.has_value());
    EXPECT_LE(Generator::largestCornerError(cornersOf(*left), shifted.leftPage), 0.03);
    // The document mode finds the whole spread.
    const std::optional<DocumentQuad> spread = detectDocument(centred.image);
    ASSERT_TRUE(spread.has_value());
    EXPECT_LE(Generator::largestCornerError(cornersOf(*spread), centred.spread), 0.03);
}

TEST(DocumentRectangleDetectorTest, ALandscapeCameraFrameIsAnalysedAsAnUprightPortrait)
{
    // A portrait photo of a sheet, delivered by the sensor turned a quarter counter-clockwise
    // (landscape); analysed turned back, the outline matches the portrait photo.
    const Generator::Photo portrait = Generator::centredSheet(QSize(1080, 1440));
    const QImage sensorFrame = portrait.image.transformed(QTransform().rotate(-90));
    ASSERT_EQ(sensorFrame.size(), QSize(1440, 1080));
    const std::optional<DocumentQuad> found = Detector::detectInCameraFrame(sensorFrame, ScanMode::document);
    ASSERT_TRUE(found.has_value());
    EXPECT_LE(Generator::largestCornerError(cornersOf(*found), *portrait.sheet), 0.02);
    // Told the frame is upright, the outline is in the frame's own coordinates.
    const std::optional<DocumentQuad> asIs =
        Detector::detectInCameraFrame(sensorFrame, ScanMode::document, ImageOrientation::up);
    ASSERT_TRUE(asIs.has_value());
    EXPECT_NEAR(asIs->topLeft.x(), found->topRight.y(), 0.02);
    EXPECT_NEAR(asIs->topLeft.y(), 1 - found->topRight.x(), 0.02);
}

TEST(DocumentRectangleDetectorTest, BookSpreadsOnRealDesksAreSplitInLandscapeAndPortraitPhotos)
{
    // An open A4 book (two pages side by side, 1.41 wide to 1 high) taken from above: in a 4:3
    // landscape frame, the usual camera and webcam frame, it measures 1.06 in normalised units, in
    // a 16:9 frame 0.8, in a 3:4 portrait frame 1.89; only measured in pixels is it the wide spread
    // it is.
    const struct {
        QSize size;
        double widthShare;
    } shapes[] = {{{4000, 3000}, 0.8}, {{3000, 4000}, 0.9}, {{1920, 1080}, 0.65}};
    // On fallen leaves, a busy brown desk.
    const QString desk = DeskScene::deskPaths().first();
    int split = 0, total = 0;
    for (const auto& shape : shapes) {
        const DeskScene::BookScene book = DeskScene::openBookOnDesk(desk, shape.size, shape.widthShare, 31);
        ASSERT_FALSE(book.image.isNull()) << desk.toStdString() << " (scripts/install-deps.sh installs it)";
        const std::string name = QStringLiteral("%1x%2").arg(shape.size.width()).arg(shape.size.height()).toStdString();
        ++total;
        const std::optional<DocumentQuad> page = detectDocument(book.image, ScanMode::page);
        EXPECT_TRUE(page.has_value()) << name;
        if (!page)
            continue;
        const double toLeft = Generator::largestCornerError(cornersOf(*page), book.leftPage);
        const double toRight = Generator::largestCornerError(cornersOf(*page), book.rightPage);
        EXPECT_LE(std::min(toLeft, toRight), 0.04) << name << ": " << toLeft << " " << toRight;
        split += std::min(toLeft, toRight) <= 0.04 ? 1 : 0;
    }
    std::printf("book spreads split: %d of %d\n", split, total);
}

TEST(DocumentRectangleDetectorTest, APageJustBeyondTheFrameIsFoundWithThatCornerAtTheEdge)
{
    // A phone held a little too close: one corner of the page leaves the 12 MP photo by 1 to 4 %
    // of its size. The page is found with that corner clamped to the edge.
    const struct {
        const char* name;
        size_t corner; // 0 top left … 3 bottom right, clockwise
        double beyond;
    } cases[] = {
        {"top left 1 %", 0, 0.01},
        {"top right 2.5 %", 1, 0.025},
        {"bottom right 4 %", 2, 0.04},
        {"bottom left 2 %", 3, 0.02},
    };
    int found = 0, total = 0;
    for (const auto& c : cases) {
        // A portrait A4 page turned about 7°, its upper corner on the named side higher, moved up
        // or down until the named corner lies `beyond` past the edge; the others stay inside.
        const bool leansLeft = c.corner == 0 || c.corner == 2;
        Generator::Corners corners = leansLeft ? Generator::Corners{QPointF(0.30, 0.06), QPointF(0.72, 0.11),
                                                                    QPointF(0.69, 0.91), QPointF(0.27, 0.86)}
                                               : Generator::Corners{QPointF(0.28, 0.11), QPointF(0.70, 0.06),
                                                                    QPointF(0.73, 0.86), QPointF(0.31, 0.91)};
        const double y = corners[c.corner].y();
        const double dy = c.corner < 2 ? -(y + c.beyond) : 1 + c.beyond - y;
        for (QPointF& p : corners)
            p.ry() += dy;
        const DeskScene::Scene scene = DeskScene::pageOnDesk(DeskScene::deskPaths().at(total % 2), QSize(4000, 3000),
                                                             corners, 40 + quint32(total));
        ASSERT_FALSE(scene.image.isNull());
        ++total;
        const std::optional<DocumentQuad> quad = detectDocument(scene.image);
        EXPECT_TRUE(quad.has_value()) << c.name;
        if (!quad)
            continue;
        Generator::Corners expected = corners;
        for (QPointF& p : expected)
            p = QPointF(std::clamp(p.x(), 0.0, 1.0), std::clamp(p.y(), 0.0, 1.0));
        const double error = Generator::largestCornerError(cornersOf(*quad), expected);
        EXPECT_LE(error, 0.025) << c.name;
        found += error <= 0.025 ? 1 : 0;
    }
    std::printf("pages beyond the frame found: %d of %d\n", found, total);
}

TEST(DocumentRectangleDetectorTest, ABookIsSplitAndAPageLyingSidewaysIsNeverHalved)
{
    // A fixed sample of the held-back set on packaged photographs (the bench prints the whole
    // table): an open book in a portrait 12 MP frame, where it covers too little for a sheet of the
    // document search, and an A4 page turned a quarter, as wide as a spread.
    for (int index = 0; index < 2; ++index) {
        const HeldBackScenes::SheetScene scene = HeldBackScenes::sheetScene(HeldBackScenes::Half::heldBack, index);
        ASSERT_FALSE(scene.image.isNull()) << "scripts/install-deps.sh installs the wallpapers";
        const std::string name = scene.name.toStdString();
        const std::optional<DocumentQuad> found = detectDocument(scene.image, ScanMode::page);
        ASSERT_TRUE(found.has_value()) << name;
        const Generator::Corners corners = Generator::namedClockwise(cornersOf(*found));
        if (scene.book) {
            EXPECT_LE(std::min(Generator::largestCornerError(corners, scene.leftPage),
                               Generator::largestCornerError(corners, scene.rightPage)),
                      0.04)
                << name;
        } else {
            EXPECT_LE(Generator::largestCornerError(corners, scene.sheet), 0.04) << name << " was cut";
        }
    }
}

TEST(DocumentRectangleDetectorTest, PagesOfTheWideSetRunningPastTheFrameAreOutlinedUpToIt)
{
    // A fixed sample of the held-back set (the bench prints the whole table): one page past one side
    // of a frame, one past two; on other photographs than the desks above. The frame stands for the
    // side that is not in the picture; nothing beside the page is outlined.
    for (int index : {0, 1, 2, 3}) {
        const HeldBackScenes::EdgeScene scene = HeldBackScenes::pastFrameScene(HeldBackScenes::Half::heldBack, index);
        ASSERT_FALSE(scene.image.isNull()) << "scripts/install-deps.sh installs the wallpapers";
        const std::string name = scene.name.toStdString();
        for (const ScanMode mode : {ScanMode::document, ScanMode::page}) {
            const std::optional<DocumentQuad> found = detectDocument(scene.image, mode);
            ASSERT_TRUE(found.has_value()) << name;
            EXPECT_LE(Generator::largestCornerError(Generator::namedClockwise(cornersOf(*found)), scene.visible), 0.03)
                << name;
        }
    }
}

} // namespace DocumentRectangleDetectorTestCases
