#include "Features/Enhancement/Annotation/ImageAnnotationService.h"

#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/MarkupFont.h"
#include "Core/Services/ProcessingError.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace ImageTestFiles;

namespace {

const QColor kAnnotationRed(255, 59, 48);
const QColor kAnnotationBlue(0, 122, 255);

QImage solidPicture(int width, int height, const QColor& color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Red across x, green down y: every pixel tells where it came from.
QImage gradientPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / (width - 1), y * 255 / (height - 1), 90));
    return image;
}

bool isRedInk(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 128;
}

int redRun(const QImage& image, int x, int y0, int y1)
{
    int count = 0;
    for (int y = y0; y <= y1; ++y)
        count += isRedInk(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// Mean of one channel over whole pixels of a rectangle.
double channelMean(const QImage& image, const QRect& rect, int (*channel)(QRgb))
{
    double sum = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            sum += channel(image.pixel(x, y));
    return sum / double(rect.width() * rect.height());
}

bool isUniform(const QImage& image, const QRect& rect)
{
    const QRgb first = image.pixel(rect.topLeft());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

} // namespace

TEST(ImageAnnotationServiceTest, ArrowShaftScalesWithTheStrokeButTheHeadDoesNot)
{
    // 700 wide: line width 5 · s, head 24 at 30° either side of the shaft.
    const QImage white = solidPicture(700, 400, Qt::white);
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const QImage out = ImageAnnotationService::renderImage(
            white, {AnnotationLayer::arrow({0.1, 0.5}, {0.9, 0.5}, kAnnotationRed, scale)});
        ASSERT_EQ(out.size(), white.size());
        EXPECT_NEAR(redRun(out, 350, 180, 220), 5 * scale, 1);
        // The two strokes of the head, halfway along, and nothing past 1.5 head lengths.
        const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
        EXPECT_TRUE(isRedInk(out.pixel(int(630 - 12 * c), int(200 + 12 * s)))) << "lower stroke";
        EXPECT_TRUE(isRedInk(out.pixel(int(630 - 12 * c), int(200 - 12 * s)))) << "upper stroke";
        EXPECT_EQ(out.pixel(int(630 - 36 * c), int(200 + 36 * s)), qRgb(255, 255, 255));
        // Round caps reach half a line width past the end, no further.
        EXPECT_EQ(out.pixel(640, 200), qRgb(255, 255, 255));
    }
    // A zero-length arrow still draws its cap and head without trouble.
    const QImage dot =
        ImageAnnotationService::renderImage(white, {AnnotationLayer::arrow({0.5, 0.5}, {0.5, 0.5}, kAnnotationRed, 1)});
    EXPECT_TRUE(isRedInk(dot.pixel(350, 200)));
}

TEST(ImageAnnotationServiceTest, HighlightIsTranslucentOnceWhereItOverlapsItself)
{
    const QImage white = solidPicture(700, 400, Qt::white);
    // Out and back along the same line: every pixel is covered twice by the one path.
    const QImage out = ImageAnnotationService::renderImage(
        white, {AnnotationLayer::highlight({{0.2, 0.5}, {0.8, 0.5}, {0.2, 0.5}}, kAnnotationRed, 1)});
    const QRgb middle = out.pixel(350, 200);
    EXPECT_NEAR(qRed(middle), 255, 2);
    EXPECT_NEAR(qGreen(middle), 59 * 0.45 + 255 * 0.55, 3);
    EXPECT_NEAR(qBlue(middle), 48 * 0.45 + 255 * 0.55, 3);
    // 20 wide at 700: the edge is 10 from the line.
    EXPECT_EQ(out.pixel(350, 212), qRgb(255, 255, 255));
    // No points, or one point, draw nothing.
    for (const QList<QPointF>& points : {QList<QPointF>{}, QList<QPointF>{{0.5, 0.5}}})
        EXPECT_EQ(ImageAnnotationService::renderImage(white, {AnnotationLayer::highlight(points, kAnnotationRed, 1)}),
                  ImageAnnotationService::renderImage(white, {}));
}

TEST(ImageAnnotationServiceTest, TextInkFillsItsMeasuredBounds)
{
    const QImage white = solidPicture(700, 400, Qt::white);
    const AnnotationLayer text =
        AnnotationLayer::text(QStringLiteral("注意此处\nAnnotation 标注 🙂"), {0.1, 0.2}, kAnnotationBlue);
    const QImage out = ImageAnnotationService::renderImage(white, {text});
    const QRectF bounds = text.pixelBounds(white.size());
    const QRect ink = inkBounds(out, 200);
    ASSERT_FALSE(ink.isNull());
    // Inside the box but for the outline's half width, and spanning most of it.
    EXPECT_GE(ink.left(), bounds.left() - 2);
    EXPECT_GE(ink.top(), bounds.top() - 2);
    EXPECT_LE(ink.right(), bounds.right() + 2);
    EXPECT_LE(ink.bottom(), bounds.bottom() + 2);
    EXPECT_GT(ink.width(), 0.85 * bounds.width());
    EXPECT_GT(ink.height(), 0.6 * bounds.height());
}

TEST(ImageAnnotationServiceTest, ALongTextWithBreaksAndEmojiStaysInItsBounds)
{
    QString words;
    while (words.size() < 10000)
        words += QStringLiteral("标注 text 🙂 注意\n");
    words.truncate(10000);
    const QImage white = solidPicture(800, 600, Qt::white);
    const AnnotationLayer text = AnnotationLayer::text(words, {0.05, 0.05}, kAnnotationRed);
    const QRectF bounds = text.pixelBounds(white.size());
    EXPECT_GT(bounds.height(), 100 * 42); // hundreds of lines
    const QImage out = ImageAnnotationService::renderImage(white, {text});
    const QRect ink = inkBounds(out, 200);
    ASSERT_FALSE(ink.isNull());
    EXPECT_GE(ink.left(), bounds.left() - 2);
    EXPECT_LE(ink.right(), bounds.right() + 2);
    EXPECT_GE(ink.bottom(), 560); // the text runs off the bottom of the picture
}

TEST(ImageAnnotationServiceTest, BadgeOnAWidePicture)
{
    // 3,000 wide: radius 100, a white ring of 2, a white label of size 110 in the middle.
    const QImage black = solidPicture(3000, 400, Qt::black);
    const QImage out =
        ImageAnnotationService::renderImage(black, {AnnotationLayer::number(12, {0.5, 0.5}, kAnnotationBlue)});
    EXPECT_EQ(QColor(out.pixel(1590, 200)), kAnnotationBlue);
    EXPECT_GT(qGray(out.pixel(1600, 200)), 150) << "ring";
    EXPECT_EQ(out.pixel(1603, 200), qRgb(0, 0, 0));
    QRect label;
    for (int y = 120; y < 280; ++y)
        for (int x = 1420; x < 1580; ++x)
            if (qRed(out.pixel(x, y)) > 200 && std::hypot(x - 1500, y - 200) < 90)
                label |= QRect(x, y, 1, 1);
    ASSERT_FALSE(label.isNull());
    EXPECT_NEAR(label.center().x(), 1500, 8);
    EXPECT_NEAR(label.center().y(), 200, 12);
    EXPECT_NEAR(label.height(), 110 * 0.72, 15); // the digits' height in this face
}

TEST(ImageAnnotationServiceTest, MosaicBlocksAreMeansOfTheSource)
{
    const struct {
        QSize picture;
        QRectF rect;
        QSize grid;
    } cases[] = {
        // Block max(3000 / 45, 16) ≈ 66.7: 1200 × 900 holds 18 × 13 blocks.
        {{4000, 3000}, {0.1, 0.1, 0.3, 0.3}, {18, 13}},
        // Block 16 (400 / 45 ≈ 8.9 is raised): 300 × 200 holds 18 × 12.
        {{600, 400}, {0.1, 0.1, 0.5, 0.5}, {18, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture.width());
        const QImage source = noisyImage(c.picture.width(), c.picture.height());
        const QImage out = ImageAnnotationService::renderImage(source, {AnnotationLayer::mosaic(c.rect)});
        const QRectF area(c.rect.x() * c.picture.width(), c.rect.y() * c.picture.height(),
                          c.rect.width() * c.picture.width(), c.rect.height() * c.picture.height());
        const double bw = area.width() / c.grid.width(), bh = area.height() / c.grid.height();
        for (const QPoint& block : {QPoint(0, 0), QPoint(c.grid.width() / 2, c.grid.height() / 3),
                                    QPoint(c.grid.width() - 1, c.grid.height() - 1)}) {
            const QRect inside(int(std::ceil(area.x() + block.x() * bw)) + 1,
                               int(std::ceil(area.y() + block.y() * bh)) + 1, int(bw) - 3, int(bh) - 3);
            EXPECT_TRUE(isUniform(out, inside)) << block.x() << "," << block.y();
            EXPECT_NEAR(qRed(out.pixel(inside.center())), channelMean(source, inside, qRed), 3);
            EXPECT_NEAR(qGreen(out.pixel(inside.center())), channelMean(source, inside, qGreen), 3);
        }
        // Outside the area the picture is untouched.
        EXPECT_EQ(out.pixel(int(area.left()) - 2, int(area.top()) - 2),
                  source.pixel(int(area.left()) - 2, int(area.top()) - 2));
        EXPECT_EQ(out.pixel(int(area.right()) + 2, int(area.center().y())),
                  source.pixel(int(area.right()) + 2, int(area.center().y())));
    }
}

TEST(ImageAnnotationServiceTest, MosaicShowsTheSourceNotEarlierLayersAndOnlyOnThePicture)
{
    const QImage white = solidPicture(600, 400, Qt::white);
    // An arrow under a mosaic disappears inside it; a later one is drawn over it.
    const QImage out = ImageAnnotationService::renderImage(
        white, {AnnotationLayer::arrow({0.1, 0.5}, {0.9, 0.5}, kAnnotationRed, 1),
                AnnotationLayer::mosaic(QRectF(0.4, 0.4, 0.2, 0.2)),
                AnnotationLayer::arrow({0.5, 0.1}, {0.5, 0.9}, kAnnotationBlue, 1)});
    EXPECT_EQ(out.pixel(270, 200), qRgb(255, 255, 255));
    EXPECT_TRUE(isRedInk(out.pixel(200, 200)));
    EXPECT_EQ(QColor(out.pixel(300, 190)), kAnnotationBlue);

    const QImage noisy = noisyImage(600, 400);
    // Entirely off the picture: nothing changes; half off: only the inside half.
    EXPECT_EQ(ImageAnnotationService::renderImage(noisy, {AnnotationLayer::mosaic(QRectF(1.1, 0.2, 0.3, 0.3))}),
              ImageAnnotationService::renderImage(noisy, {}));
    const QImage half =
        ImageAnnotationService::renderImage(noisy, {AnnotationLayer::mosaic(QRectF(0.9, 0.5, 0.4, -0.3))});
    EXPECT_TRUE(isUniform(half, QRect(543, 83, 12, 12)));
    EXPECT_EQ(half.pixel(530, 100), noisy.pixel(530, 100));
}

TEST(ImageAnnotationServiceTest, TurnedMosaicIsClippedToItsShapeWithUprightBlocks)
{
    const QImage noisy = noisyImage(600, 400);
    // 300 × 200 turned by 45°: its bounding box is (123, 23) to (477, 377), 22 blocks of 16.09.
    const QImage out = ImageAnnotationService::renderImage(
        noisy,
        {AnnotationLayer::transformed(AnnotationLayer::mosaic(QRectF(0.25, 0.25, 0.5, 0.5)), {{0, 0}, 1, M_PI / 4})});
    EXPECT_TRUE(isUniform(out, QRect(302, 202, 12, 12))) << "one upright block";
    EXPECT_EQ(out.pixel(130, 30), noisy.pixel(130, 30)) << "a corner of the box outside the turned shape";
    EXPECT_EQ(out.pixel(470, 370), noisy.pixel(470, 370));
}

TEST(ImageAnnotationServiceTest, LensMagnifiesWithinItsLimitsAndTurnsWithItsLayer)
{
    // Red grows across x only: the red at a point of the lens tells which column it shows.
    const QImage source = gradientPicture(1000, 600);
    const auto redAt = [](const QImage& image, int x, int y) { return double(qRed(image.pixel(x, y))); };
    const auto sourceRed = [](double x) { return x * 255 / 999; };
    const struct {
        double zoomScale;
        double effective;
    } zooms[] = {{10, 5}, {2, 2}, {1, 1.2}};
    for (const auto& z : zooms) {
        SCOPED_TRACE(z.zoomScale);
        const QImage out = ImageAnnotationService::renderImage(
            source, {AnnotationLayer::magnifier({0.5, 0.5}, 0.3, z.zoomScale, kAnnotationBlue)});
        // 100 right of the centre shows the column 100 / z right of it.
        EXPECT_NEAR(redAt(out, 600, 300), sourceRed(500 + 100 / z.effective), 2);
        // R = 0.3 · 600 = 180, ring b = 12: white ring on the circle, coloured one at R − b.
        EXPECT_EQ(out.pixel(680, 300), qRgb(255, 255, 255));
        EXPECT_EQ(QColor(out.pixel(668, 300)), kAnnotationBlue);
        // Outside, the picture.
        EXPECT_EQ(out.pixel(700, 300), source.pixel(700, 300));
    }
    // Scale 2 doubles the radius, not the magnification or the rings; a quarter turn shows
    // the column right of the centre below it.
    const QImage turned = ImageAnnotationService::renderImage(
        source, {AnnotationLayer::transformed(AnnotationLayer::magnifier({0.5, 0.5}, 0.3, 2, kAnnotationBlue),
                                              {{0, 0}, 2, M_PI / 2})});
    EXPECT_NEAR(redAt(turned, 500, 400), sourceRed(550), 2);
    EXPECT_NEAR(redAt(turned, 600, 300), sourceRed(500), 2);
    EXPECT_EQ(turned.pixel(860, 300), qRgb(255, 255, 255));
    EXPECT_EQ(QColor(turned.pixel(848, 300)), kAnnotationBlue);
    // Other layers never show in a lens.
    const QImage covered = ImageAnnotationService::renderImage(
        source, {AnnotationLayer::arrow({0.45, 0.5}, {0.55, 0.5}, kAnnotationRed, 1),
                 AnnotationLayer::magnifier({0.5, 0.5}, 0.3, 2, kAnnotationBlue)});
    EXPECT_NEAR(redAt(covered, 520, 300), sourceRed(510), 2);
    EXPECT_GT(qGreen(covered.pixel(520, 300)), 120);
}

TEST(ImageAnnotationServiceTest, NoLayersGiveThePictureBack)
{
    const QImage noisy = noisyImage(120, 80);
    const QImage out = ImageAnnotationService::renderImage(noisy, {});
    ASSERT_EQ(out.size(), noisy.size());
    for (int y = 0; y < 80; y += 7)
        for (int x = 0; x < 120; x += 11)
            EXPECT_EQ(out.pixel(x, y), noisy.pixel(x, y));
}

class ImageAnnotationRenderTest : public ::testing::Test {
protected:
    QString output() const { return m_dir.filePath(QStringLiteral("out")); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QStringList outputs() const { return QDir(output()).entryList(QDir::Files | QDir::Hidden); }
    QString render(const QString& path, const QList<AnnotationLayer>& layers)
    {
        return ImageAnnotationService(FileExportService(output())).render(path, layers);
    }

    QTemporaryDir m_dir;
};

TEST_F(ImageAnnotationRenderTest, WritesAnUprightJpegWithoutTheInputsMetadata)
{
    // The layers lie on the upright picture, whatever turn the file asks for.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString input = file(QStringLiteral("turned-%1.jpg").arg(orientation));
        ASSERT_TRUE(writeOrientedJpeg(input, markedImage(200, 120), orientation));
        QImageReader turned(input);
        turned.setAutoTransform(true);
        const QImage upright = turned.read();
        const QString path = render(input, {AnnotationLayer::rectangle(QRectF(0.25, 0.25, 0.5, 0.5), Qt::green, 1)});
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^annotated-[0-9A-F-]{36}\\.jpg$"))
                        .match(QFileInfo(path).fileName())
                        .hasMatch());
        QImageReader reader(path);
        reader.setAutoTransform(false);
        const QImage out = reader.read();
        ASSERT_EQ(out.size(), upright.size());
        const int w = out.width(), h = out.height();
        // The marker where the upright picture has it, the box's left edge at a quarter.
        EXPECT_EQ(isMarker(out.pixel(2, 2)), isMarker(upright.pixel(2, 2)));
        EXPECT_EQ(isMarker(out.pixel(w - 3, h - 3)), isMarker(upright.pixel(w - 3, h - 3)));
        const QRgb edge = out.pixel(w / 4, h / 2);
        EXPECT_GT(qGreen(edge), 150);
        EXPECT_LT(qRed(edge), 120);
        // Nothing of the input's EXIF (camera, date, orientation) or XMP comes along.
        auto image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()));
        image->readMetadata();
        EXPECT_TRUE(image->exifData().empty());
        EXPECT_TRUE(image->xmpData().empty());
        EXPECT_TRUE(image->iptcData().empty());
    }
}

TEST_F(ImageAnnotationRenderTest, ReadsEveryKindOfPictureAndDropsPngText)
{
    QList<QPair<QString, QImage>> inputs;
    QImage grey = noisyImage(64, 48).convertToFormat(QImage::Format_Grayscale8);
    QImage deep = noisyImage(64, 48).convertToFormat(QImage::Format_RGBA64);
    QImage alpha(64, 48, QImage::Format_ARGB32);
    alpha.fill(Qt::transparent);
    inputs << qMakePair(QStringLiteral("grey.png"), grey) << qMakePair(QStringLiteral("deep.png"), deep)
           << qMakePair(QStringLiteral("alpha.png"), alpha)
           << qMakePair(QStringLiteral("one.png"), solidPicture(1, 1, Qt::red))
           << qMakePair(QStringLiteral("tall.png"), solidPicture(1, 5000, Qt::red));
    for (const auto& [name, image] : inputs) {
        SCOPED_TRACE(name.toStdString());
        QImageWriter writer(file(name));
        writer.setText(QStringLiteral("Comment"), QStringLiteral("secret note"));
        ASSERT_TRUE(writer.write(image));
        const QString path = render(
            file(name), {AnnotationLayer::mosaic(QRectF(0, 0, 1, 1)), AnnotationLayer::number(1, {0.5, 0.5}, Qt::red)});
        const QImage out(path);
        EXPECT_EQ(out.size(), image.size());
        EXPECT_TRUE(out.textKeys().isEmpty());
        auto meta = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()));
        meta->readMetadata();
        EXPECT_TRUE(meta->comment().empty());
        EXPECT_TRUE(meta->exifData().empty());
    }
    // Transparency ends on white, as the screen shows it.
    const QString clear = render(file(QStringLiteral("alpha.png")), {});
    EXPECT_GT(qGray(QImage(clear).pixel(30, 20)), 250);

    // A CMYK JPEG and a HEIC picture named ".png" are read by their content.
    ASSERT_TRUE(writeCmykJpeg(file(QStringLiteral("cmyk.jpg")), markedImage(40, 30)));
    EXPECT_EQ(QImage(render(file(QStringLiteral("cmyk.jpg")), {})).size(), QSize(40, 30));
    if (canEncodeHeic()) {
        ASSERT_TRUE(writeHeic(file(QStringLiteral("photo.png")), markedImage(64, 48), heif_orientation_normal));
        EXPECT_EQ(QImage(render(file(QStringLiteral("photo.png")), {})).size(), QSize(64, 48));
    }
}

TEST_F(ImageAnnotationRenderTest, RefusesWhatIsNoReadablePictureAndWritesNothing)
{
    ASSERT_TRUE(writeText(file(QStringLiteral("notes.png")), "no picture at all"));
    ASSERT_TRUE(writePngHeaderOnly(file(QStringLiteral("huge.png")), 60000, 60000));
    ASSERT_TRUE(markedImage(300, 200).save(file(QStringLiteral("cut.jpg")), "JPEG", 90));
    ASSERT_TRUE(truncateFile(file(QStringLiteral("cut.jpg")), 600));
    for (const QString& name : {QStringLiteral("notes.png"), QStringLiteral("huge.png"), QStringLiteral("cut.jpg"),
                                QStringLiteral("missing.png")}) {
        SCOPED_TRACE(name.toStdString());
        try {
            render(file(name), {AnnotationLayer::mosaic(QRectF(0, 0, 1, 1))});
            ADD_FAILURE() << "rendered";
        } catch (const ProcessingError& error) {
            EXPECT_EQ(error, ProcessingError::unreadableFile(file(name)));
        }
    }
    EXPECT_TRUE(outputs().isEmpty());
}
