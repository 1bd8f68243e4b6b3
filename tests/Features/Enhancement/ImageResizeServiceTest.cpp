/*
 * Checks the resize export from its geometry up to the JPEG on disk. The geometry tests call
 * sourceRect() and rotate() directly with worked pixel values. The fixture tests write photos to a
 * temporary folder and send them through run(), which gets its export service from a factory.
 * Painted colours tell which pixels were taken and which way they turned, and the listing of the
 * export folder shows whether a refused job left a file behind.
 */
#include "Features/Enhancement/ImageResizeService.h"

#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/ProcessingError.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ImageTestFiles;

namespace {

// The two colours lie 220 apart in red, far beyond the tolerance of near(), so neither can pass
// for the other.
const QColor resizeInsideColor{20, 200, 40};
const QColor resizeCornerColor{240, 230, 20};

class ImageResizeServiceTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    // Returns a factory, not a service, so nothing is constructed until run() calls it. The folder
    // is copied into the lambda.
    std::function<FileExportService()> exporter() const
    {
        return [folder = outputFolder()] { return FileExportService(folder); };
    }
    // Hidden and system entries are listed too, so a leftover temporary file would count as an
    // output.
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    // The turns come before the box here but after it in the Job aggregate. The default box starts
    // at 0.05 and spans 0.9 on both axes.
    ImageResizeService::Job job(const QString& input, qint64 width, qint64 height, int turns = 0,
                                CropBox box = CropBox{}) const
    {
        return {input, width, height, box, turns};
    }

    QTemporaryDir m_dir;
};

// Only a ProcessingError is turned into its case; another exception type passes through and fails
// the test. When nothing is thrown the failure is recorded here, and NoInput is returned merely to
// have a value.
ProcessingError::Case resizeErrorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const ProcessingError& e) {
        return e.errorCase();
    }
    ADD_FAILURE() << "no ProcessingError";
    return ProcessingError::Case::NoInput;
}

// JPEG is lossy, so colours are compared channel by channel, each less than 40 away.
bool near(QRgb actual, const QColor& expected)
{
    return std::abs(qRed(actual) - expected.red()) < 40 && std::abs(qGreen(actual) - expected.green()) < 40
           && std::abs(qBlue(actual) - expected.blue()) < 40;
}

TEST(ImageResizeGeometryTest, SourceRectCarriesTheTurnedBoxBack)
{
    struct Row {
        QSize upright;
        int turns;
        // Fractions of the turned picture: 0.25 of the width is 1000 pixels for an unturned 4000 x
        // 3000 photo, but 750 after one turn.
        CropBox box;
        QRect expected;
    };
    const CropBox centred{};
    // The quarter-by-half box at the top left shows the mapping. After a half turn it comes from
    // the bottom right: 4000 - 1000 = 3000 and 3000 - 1500 = 1500. After one turn it comes from
    // the bottom left, at y = 3000 - 750 = 2250. Turns count modulo four in both directions, so 5
    // acts as 1 and -1 as 3.
    const Row rows[] = {
        // Turned 3000 x 4000: pixels 150-2850 across, 200-3800 down, which lie at x 200-3800 and
        // y 150-2850 of the unturned photo.
        {QSize(4000, 3000), 1, centred, QRect(200, 150, 3600, 2700)},
        {QSize(4000, 3000), 0, centred, QRect(200, 150, 3600, 2700)},
        {QSize(4000, 3000), 2, {QPointF(0, 0), QSizeF(0.25, 0.5)}, QRect(3000, 1500, 1000, 1500)},
        {QSize(4000, 3000), 3, {QPointF(0, 0), QSizeF(0.25, 0.5)}, QRect(2000, 0, 2000, 750)},
        {QSize(4000, 3000), 1, {QPointF(0, 0), QSizeF(0.25, 0.5)}, QRect(0, 2250, 2000, 750)},
        {QSize(4000, 3000), 5, {QPointF(0, 0), QSizeF(0.25, 0.5)}, QRect(0, 2250, 2000, 750)},
        {QSize(4000, 3000), -1, {QPointF(0, 0), QSizeF(0.25, 0.5)}, QRect(2000, 0, 2000, 750)},
        // Edges between pixels widen outward: left 100.5 becomes 100, right 300.2 becomes 301.
        {QSize(1000, 10), 0, {QPointF(0.1005, 0), QSizeF(0.1997, 1)}, QRect(100, 0, 201, 10)},
        // Outside the picture nothing is left.
        {QSize(1000, 10), 0, {QPointF(1, 0), QSizeF(0.2, 1)}, QRect()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ImageResizeService::sourceRect(row.upright, row.turns, row.box), row.expected) << row.turns;
}

TEST(ImageResizeGeometryTest, QuarterTurnsMovePixelsExactly)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    // One marked corner is enough to tell the direction: a clockwise turn takes (0, 0) to the top
    // right, (1, 0) of the 2 x 3 result.
    image.setPixelColor(0, 0, Qt::red);
    const QImage once = ImageResizeService::rotate(image, 1);
    ASSERT_EQ(once.size(), QSize(2, 3));
    EXPECT_EQ(once.pixelColor(1, 0), QColor(Qt::red));
    EXPECT_EQ(ImageResizeService::rotate(image, 2).size(), QSize(3, 2));
    EXPECT_EQ(ImageResizeService::rotate(image, 3).size(), QSize(2, 3));
    // One turn and three more make a full circle. The comparison covers the whole image, so a turn
    // that resampled pixels would fail it.
    EXPECT_EQ(ImageResizeService::rotate(once, 3), image);
}

TEST(ImageResizeGeometryTest, NoPixelFormatMakesATurnFail)
{
    // A turn that gave nothing back would lose the photo; a picture of every pixel format turns,
    // its top-left pixel moving to the top right.
    for (int f = QImage::Format_Mono; f < QImage::NImageFormats; ++f) {
        const auto format = QImage::Format(f);
        QImage image(5, 3, QImage::Format_ARGB32);
        image.fill(Qt::white);
        // Black on white can still be told apart in the one-bit and grey formats.
        image.setPixelColor(0, 0, Qt::black);
        image = image.convertToFormat(format);
        if (image.isNull())
            continue; // a format Qt cannot make at all
        const QImage turned = ImageResizeService::rotate(image, 1);
        ASSERT_FALSE(turned.isNull()) << f;
        EXPECT_EQ(turned.size(), QSize(3, 5)) << f;
        // Output (x', y') takes source (y', 2 - x').
        EXPECT_EQ(turned.pixel(2, 0), image.pixel(0, 0)) << f;
        // The opposite corner by the same rule: x' = 0 and y' = 4 take source (4, 2).
        EXPECT_EQ(turned.pixel(0, 4), image.pixel(4, 2)) << f;
    }
    EXPECT_TRUE(ImageResizeService::rotate(QImage(), 1).isNull());
}

TEST_F(ImageResizeServiceTest, ExportsTheTurnedBoxAtExactlyTheTypedSize)
{
    // 400 x 300 photo: inside the pixels that one turn and the centred box select it is green
    // with a yellow corner at the unturned top left; outside it is red.
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(markerColor);
    const QRect selected = ImageResizeService::sourceRect(photo.size(), 1, CropBox{});
    // The painting below relies on this rectangle, so it is pinned to numbers first; otherwise a
    // wrong sourceRect() would paint and cut the same wrong area. Turned, the photo is 300 x 400,
    // so the margins are 15 and 20, which lie at y and x of the unturned photo.
    ASSERT_EQ(selected, QRect(20, 15, 360, 270));
    QPainter(&photo).fillRect(selected, resizeInsideColor);
    QPainter(&photo).fillRect(QRect(selected.topLeft(), QSize(40, 40)), resizeCornerColor);
    ASSERT_TRUE(photo.save(path("photo.png")));

    // The selected 360 x 270 pixels become 270 x 360 after the turn, so this size needs no
    // scaling. The 40-pixel corner then covers x 230-269 and y 0-39, where (262, 8) is sampled.
    const QString output = ImageResizeService::run(exporter(), job(path("photo.png"), 270, 360, 1));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\Aresized-[0-9A-F-]{36}\\.jpg\\z"))
                    .match(QFileInfo(output).fileName())
                    .hasMatch())
        << output.toStdString();
    const QImage result(output);
    ASSERT_EQ(result.size(), QSize(270, 360));
    // No red from outside the box at any edge; the unturned top left is now the top right.
    for (const QPoint p : {QPoint(2, 2), QPoint(2, 357), QPoint(150, 357), QPoint(267, 357), QPoint(267, 180)})
        EXPECT_TRUE(near(result.pixel(p), resizeInsideColor)) << p.x() << "," << p.y();
    EXPECT_TRUE(near(result.pixel(262, 8), resizeCornerColor));
    EXPECT_EQ(outputs(), QStringList{QFileInfo(output).fileName()});
}

// A photo eight times the output is decoded at an eighth (JPEG by its decoder's scale, PNG by
// averaging blocks): the same box, turned the same way, at exactly the typed size.
TEST_F(ImageResizeServiceTest, ALargePhotoIsDecodedOnlyAsLargeAsTheOutputNeeds)
{
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(markerColor);
    const QRect selected = ImageResizeService::sourceRect(photo.size(), 1, CropBox{});
    QPainter(&photo).fillRect(selected, resizeInsideColor);
    // The box is 1440 x 1080 here, and 135 x 180 is an eighth of it once turned. This corner
    // shrinks to 20 pixels, x 115-134 and y 0-19 of the result.
    QPainter(&photo).fillRect(QRect(selected.topLeft(), QSize(160, 160)), resizeCornerColor);
    for (const char* format : {"png", "jpg"}) {
        SCOPED_TRACE(format);
        const QString source = path(QStringLiteral("large.") + QLatin1String(format));
        // With no format given, Qt goes by the file's suffix. The quality keeps the JPEG's colours
        // close; PNG is lossless whatever the number.
        ASSERT_TRUE(photo.save(source, nullptr, 95));
        const QImage result(ImageResizeService::run(exporter(), job(source, 135, 180, 1)));
        ASSERT_EQ(result.size(), QSize(135, 180));
        for (const QPoint p : {QPoint(3, 3), QPoint(3, 176), QPoint(70, 176), QPoint(131, 176), QPoint(131, 90)})
            EXPECT_TRUE(near(result.pixel(p), resizeInsideColor)) << p.x() << "," << p.y();
        EXPECT_TRUE(near(result.pixel(128, 6), resizeCornerColor));
    }
}

TEST_F(ImageResizeServiceTest, EveryAllowedSizeComesOutExactly)
{
    ASSERT_TRUE(markedImage(64, 48).save(path("small.png")));
    // Both ends of the allowed range, 1 and 4096, and shapes unlike the 4:3 source: the picture is
    // fitted to the typed size, not the size to the picture.
    const QSize sizes[] = {QSize(4096, 4096), QSize(1, 1), QSize(1000, 500), QSize(1, 4096)};
    for (const QSize size : sizes) {
        const QString output = ImageResizeService::run(exporter(), job(path("small.png"), size.width(), size.height()));
        EXPECT_EQ(QImageReader(output).size(), size);
        EXPECT_EQ(QImageReader(output).format(), "jpeg");
    }
}

TEST_F(ImageResizeServiceTest, RefusesBadSizesFoldersAndInputs)
{
    ASSERT_TRUE(markedImage(64, 48).save(path("small.png")));
    const QString good = path("small.png");
    ASSERT_TRUE(writeText(path("file-in-the-way"), "x"));
    // A plain file stands where a parent folder is needed, so the output folder cannot be created.
    const auto blocked = [this] { return FileExportService(path("file-in-the-way") + QStringLiteral("/out")); };
    // The folder is made, then goes before the file is written: a full or vanished folder.
    const auto vanishing = [this] {
        FileExportService service(outputFolder());
        QDir(outputFolder()).removeRecursively();
        return service;
    };
    ASSERT_TRUE(writeText(path("not-an-image.jpg"), "these bytes are no picture"));
    // Only the header exists. Decoded at four bytes a pixel, such a picture would take 14.4 GB, so
    // the job has to end in an error instead.
    ASSERT_TRUE(writePngHeaderOnly(path("huge.png"), 60000, 60000));

    struct Row {
        const char* label;
        std::function<FileExportService()> folder;
        ImageResizeService::Job job;
        ProcessingError::Case expected;
    };
    using C = ProcessingError::Case;
    // The row with both a blocked folder and a width of 4097 fixes the order of the checks: the
    // factory's failure must win over the bad size.
    const Row rows[] = {
        {"too wide", exporter(), job(good, 4097, 100), C::InvalidImageDimensions},
        {"zero", exporter(), job(good, 0, 100), C::InvalidImageDimensions},
        {"negative", exporter(), job(good, 100, -5), C::InvalidImageDimensions},
        {"folder cannot be made", blocked, job(good, 100, 100), C::UnableToWrite},
        {"folder cannot be made beats a bad size", blocked, job(good, 4097, 100), C::UnableToWrite},
        {"folder gone", vanishing, job(good, 100, 100), C::UnableToWrite},
        {"not an image", exporter(), job(path("not-an-image.jpg"), 100, 100), C::UnreadableFile},
        {"header claims 60000 x 60000", exporter(), job(path("huge.png"), 100, 100), C::UnreadableFile},
        {"box outside the photo", exporter(), job(good, 100, 100, 0, {QPointF(1, 1), QSizeF(0.5, 0.5)}),
         C::UnableToWrite},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(resizeErrorOf([&] { ImageResizeService::run(row.folder, row.job); }), row.expected) << row.label;
        // Holds for the rows without a folder as well, since listing a missing folder gives an
        // empty list.
        EXPECT_TRUE(outputs().isEmpty()) << row.label;
    }
}

TEST_F(ImageResizeServiceTest, ExportsEveryKindOfPhoto)
{
    const QImage marked = markedImage(80, 60);
    ASSERT_TRUE(writeCmykJpeg(path("cmyk.jpg"), marked));
    ASSERT_TRUE(marked.convertToFormat(QImage::Format_RGBX64).save(path("deep.png")));
    ASSERT_TRUE(marked.convertToFormat(QImage::Format_Grayscale8).save(path("grey.png")));
    ASSERT_TRUE(marked.convertToFormat(QImage::Format_Indexed8).save(path("palette.png")));
    QImage clear(80, 60, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    ASSERT_TRUE(clear.save(path("clear.png")));
    // One pixel wide, the box covers 0.05 to 0.95 of that pixel. Widening outward to 0 and 1 keeps
    // it, where rounding inward would leave nothing.
    QImage thin(1, 5000, QImage::Format_RGB32);
    thin.fill(fillColor);
    ASSERT_TRUE(thin.save(path("thin.png")));
    // EXIF orientation 1 means upright, so 2 to 8 are the values that mirror or turn; from 5 on
    // they also swap width and height.
    for (int orientation = 2; orientation <= 8; ++orientation)
        ASSERT_TRUE(writeOrientedJpeg(path(QStringLiteral("exif-%1.jpg").arg(orientation)), marked, orientation));

    QStringList inputs{path("cmyk.jpg"), path("deep.png"), path("grey.png"), path("palette.png"), path("thin.png")};
    for (int orientation = 2; orientation <= 8; ++orientation)
        inputs.append(path(QStringLiteral("exif-%1.jpg").arg(orientation)));
    for (const QString& input : std::as_const(inputs)) {
        const QString output = ImageResizeService::run(exporter(), job(input, 120, 90, 1));
        EXPECT_EQ(QImageReader(output).size(), QSize(120, 90)) << input.toStdString();
    }
    // Transparency ends on white, as every JPEG the program writes.
    const QImage flattened(ImageResizeService::run(exporter(), job(path("clear.png"), 20, 20)));
    EXPECT_TRUE(near(flattened.pixel(10, 10), QColor(Qt::white)));
}

} // namespace
