/*
 * Cuts real picture files into tiles and checks their sizes, order, names and exact contents, as
 * well as what is left after a refusal or a failure. Expected tiles are worked out separately from
 * the source picture, by the same whole-pixel division the service must follow. All files live in
 * a temporary folder, with the output in its own subfolder so that it can be checked for
 * leftovers.
 */
#include "Features/Enhancement/Composition/GridSliceService.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ProcessingError.h"
#include "Support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class GridSliceServiceTest : public ::testing::Test {
protected:
    QString save(const QString& name, const QImage& image)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // One flat colour is enough where a test looks at sizes or errors and not at contents.
    QString solid(const QString& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        return save(name, image);
    }
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    GridSliceService service() const { return GridSliceService(FileExportService(outputFolder())); }
    // The value returned after a missing error is a placeholder to satisfy the return type; the
    // recorded failure is what fails the test.
    ProcessingError errorOf(const QString& path, int columns, int rows, bool square = false)
    {
        try {
            service().slice(path, columns, rows, square);
        } catch (const ProcessingError& e) {
            return e;
        }
        ADD_FAILURE() << "no error";
        return ProcessingError::unableToWrite();
    }
    QTemporaryDir m_dir;
};

TEST_F(GridSliceServiceTest, EveryAcceptedGridCutsEqualTiles)
{
    const QString picture = solid(QStringLiteral("photo.png"), 1200, 900);
    struct Row {
        int columns, rows;
        QSize tile;
    };
    for (const Row& row : {Row{2, 1, {600, 900}}, Row{3, 1, {400, 900}}, Row{2, 2, {600, 450}}, Row{3, 2, {400, 450}},
                           Row{3, 3, {400, 300}}, Row{4, 4, {300, 225}}}) {
        // Every call writes into the same folder, so the returned paths are checked and not the
        // folder's contents.
        const QStringList tiles = service().slice(picture, row.columns, row.rows, false);
        ASSERT_EQ(tiles.size(), row.columns * row.rows);
        for (const QString& tile : tiles)
            EXPECT_EQ(QImageReader(tile).size(), row.tile) << row.columns << "x" << row.rows;
    }
    // The centred square of a 1200 × 900 picture has a side of 900, which makes each tile 300 ×
    // 300 instead of 400 × 300.
    const QStringList squares = service().slice(picture, 3, 3, true);
    EXPECT_EQ(QImageReader(squares.first()).size(), QSize(300, 300));
    // 1000 / 3 is 333 with one pixel over. The spare pixel is dropped, so the last tile is no
    // larger than the others.
    const QStringList odd = service().slice(solid(QStringLiteral("odd.png"), 1000, 1000), 3, 3, false);
    EXPECT_EQ(QImageReader(odd.last()).size(), QSize(333, 333));
}

TEST_F(GridSliceServiceTest, TilesComeInReadingOrderFromTheCentredSquare)
{
    // 1201 × 800: the square starts at x = 200; a column of its own colour every 100 pixels
    // tells where each tile was cut.
    QImage image(1201, 800, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        // Hue grows by 30 with each stripe, so stripe 4, from x = 400, has hue 120. It repeats
        // only at x = 1200, which lies outside the square.
        for (int x = 0; x < 1201; x += 100)
            painter.fillRect(x, 0, 100, 800, QColor::fromHsv((x / 100) * 30 % 360, 255, 255));
        painter.fillRect(200, 600, 800, 200, Qt::white); // the bottom quarter of the square
    }
    const QString picture = save(QStringLiteral("wide.png"), image);
    const QStringList tiles = service().slice(picture, 4, 4, true);
    ASSERT_EQ(tiles.size(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^grid-%1-[0-9A-F-]{36}\\.jpg$").arg(i + 1, 2, 10, QLatin1Char('0')))
                .match(QFileInfo(tiles[i]).fileName())
                .hasMatch())
            << tiles[i].toStdString();
    }
    // Tile 2 (second column) starts at x = 200 + 200 = 400 of the picture.
    const QImage second(tiles[1]);
    // The sampled pixel lies at x = 400 + 50 = 450, in stripe 4. A crop starting at the left edge
    // would put it at 250, in stripe 2 with hue 60, far beyond the tolerance of 8.
    const QColor expected = QColor::fromHsv(4 * 30, 255, 255);
    EXPECT_NEAR(QColor(second.pixel(50, 100)).hsvHue(), expected.hsvHue(), 8);
    // The last row of tiles is the white bottom.
    EXPECT_GT(qGray(QImage(tiles[12]).pixel(100, 100)), 240);
    // Index 11 ends the third row, just above the white band, and index 12 opens the fourth.
    // Together they show that the numbering goes along the rows and not down the columns.
    EXPECT_LT(qGray(QImage(tiles[11]).pixel(100, 100)), 240);
}

TEST_F(GridSliceServiceTest, EachTileIsItsPartOfThePictureEncoded)
{
    // A packaged photo read as it is (opaque, tiles read in place) and turned into grey,
    // half-transparent and palette pictures (grey in place, the others copied out first), at a
    // size no grid divides. Every tile must hold the same bytes as its part cut out and encoded
    // alone, and the tiles read back by Qt's reader must lie where they were cut.
    const QString photo = QStringLiteral("/usr/share/backgrounds/mate/nature/GreenMeadow.jpg");
    const QImage original = QImage(photo).scaled(1001, 778).convertToFormat(QImage::Format_RGB32);
    // An absent photo yields a null image that stays null through scaling and conversion, so the
    // test stops here instead of comparing empty pictures.
    ASSERT_FALSE(original.isNull());
    QImage holed = original.convertToFormat(QImage::Format_ARGB32);
    // The alpha runs through all values from 0 to 255 along the diagonals, so fully clear,
    // half-clear and opaque pixels all occur in the block.
    for (int y = 100; y < 500; ++y)
        for (int x = 200; x < 700; ++x)
            holed.setPixel(x, y, qRgba(qRed(holed.pixel(x, y)), 0, 0, (x + y) % 256));
    const struct {
        QString path;
        int columns, rows;
        bool square;
    } cases[] = {
        {photo, 4, 4, false},
        {photo, 3, 2, true},
        {save(QStringLiteral("grey.png"), original.convertToFormat(QImage::Format_Grayscale8)), 3, 3, true},
        {save(QStringLiteral("holed.png"), holed), 2, 2, false},
        {save(QStringLiteral("palette.png"), original.convertToFormat(QImage::Format_Indexed8)), 3, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QFileInfo(c.path).fileName().toStdString() + " " + std::to_string(c.columns) + "x"
                     + std::to_string(c.rows) + (c.square ? " square" : ""));
        // The expected picture starts from the normalized image, and the crop is repeated here.
        // For 1001 × 778 the side is 778 and the left offset is 223 / 2 = 111.
        QImage source = ImageFileRenderer::normalizedImage(c.path);
        if (c.square) {
            const int side = std::min(source.width(), source.height());
            source = source.copy((source.width() - side) / 2, (source.height() - side) / 2, side, side);
        }
        const QSize tile(source.width() / c.columns, source.height() / c.rows);
        const QStringList tiles = service().slice(c.path, c.columns, c.rows, c.square);
        ASSERT_EQ(tiles.size(), c.columns * c.rows);
        // JPEG holds no transparency, so the pixels read back are compared with the picture laid
        // on white.
        const QImage flat = ImageFileWriter::flattenedOnWhite(source).convertToFormat(QImage::Format_RGB32);
        for (int i = 0; i < tiles.size(); ++i) {
            // The remainder gives the column and the quotient the row. In a grid of three columns
            // tile 4 is at column 1, row 1, so with 259 pixel tiles it starts at (259, 259).
            const QRect part(QPoint(i % c.columns * tile.width(), i / c.columns * tile.height()), tile);
            QFile file(tiles[i]);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Comparing inside EXPECT_TRUE keeps a failure from printing the whole encoded file.
            EXPECT_TRUE(
                file.readAll()
                == ImageFileWriter::encode(source.copy(part), StillImageFormat::Jpeg, GridSliceService::jpegQuality))
                << "tile " << i + 1;
            const QImage read = QImage(tiles[i]).convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(read.size(), tile);
            const QImage expected = flat.copy(part);
            // A 64-bit sum is needed for large photos: at up to 765 per pixel, a 32-bit one could
            // overflow from about 2.8 million pixels.
            qint64 difference = 0;
            for (int y = 0; y < tile.height(); ++y)
                for (int x = 0; x < tile.width(); ++x) {
                    const QRgb a = read.pixel(x, y), b = expected.pixel(x, y);
                    difference +=
                        std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
                }
            // The mean difference per channel must stay under 6 of 255, which leaves room for
            // coding loss but not for a tile cut from elsewhere in a detailed photo. This also
            // covers faults that the byte comparison would share with the encoder.
            EXPECT_LT(double(difference) / (3.0 * tile.width() * tile.height()), 6.0) << "tile " << i + 1;
        }
    }
}

TEST_F(GridSliceServiceTest, RefusesOtherGridsUnreadAndTooSmallTiles)
{
    const QString missing = m_dir.filePath(QStringLiteral("missing.png"));
    // A grid not offered is refused before the (missing) file is looked at.
    EXPECT_EQ(errorOf(missing, 4, 2), ProcessingError::unreadableFile(missing));
    EXPECT_EQ(errorOf(missing, 1, 1), ProcessingError::unreadableFile(missing));
    // This grid is an offered one, so here the missing file itself is the cause, reported with the
    // same error.
    EXPECT_EQ(errorOf(missing, 3, 3), ProcessingError::unreadableFile(missing));
    // The file can be read, but 2 / 3 = 0 leaves no width for a tile, which has an error of its
    // own.
    EXPECT_EQ(errorOf(solid(QStringLiteral("thin.png"), 2, 50), 3, 1).errorCase(),
              ProcessingError::Case::InvalidImageDimensions);
    EXPECT_TRUE(QDir(outputFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(GridSliceServiceTest, AFailurePartWayTakesBackTheTilesWritten)
{
    // Flat tiles but a noisy last one, and a file size limit (a full disk) between the two.
    QImage image(900, 900, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // Only the bottom right tile of the 3 × 3 grid, from (600, 600), gets the noise. Noise
    // compresses badly, so that tile outgrows the limit while the flat ones stay small.
    for (int y = 600; y < 900; ++y)
        for (int x = 600; x < 900; ++x)
            image.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 256, (x * y * 31) % 256, (x ^ (y * 17)) % 256));
    const QString picture = save(QStringLiteral("noise.png"), image);
    // The picture, the folder and the service are all made before the limit applies, so that it
    // can affect only the slicing.
    QDir().mkpath(outputFolder());
    const GridSliceService slicer = service();
    // The outcome comes back as a number: 1 when slicing threw and 0 when it finished.
    const int outcome = runWithFileSizeLimit(20'000, [&] {
        try {
            slicer.slice(picture, 3, 3, false);
        } catch (const std::exception&) {
            return 1;
        }
        return 0;
    });
    EXPECT_EQ(outcome, 1);
    // Hidden files are included, so a partly written temporary file would be noticed as well as a
    // finished tile.
    EXPECT_TRUE(QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
