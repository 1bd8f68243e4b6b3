/*
 * Checks the collage geometry, the in-memory drawing and the JPEG export at three levels. The grid
 * tests compare computed cell rectangles with hand-worked numbers, the drawing test samples pixels
 * of the returned image, and the fixture tests go through real files in a temporary folder.
 * Colours are compared with a tolerance because scaling and JPEG coding shift them slightly. The
 * refusal test also looks at the output folder, so an error that left a file behind would fail it.
 */
#include "Features/Enhancement/Composition/CollageService.h"

#include "Core/Services/ProcessingError.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The tolerance applies to each channel on its own, so 30 absorbs coding loss while pure red,
// green, blue and white stay far apart. Alpha is ignored.
bool collagePixelClose(QRgb a, const QColor& b, int tolerance = 30)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance
           && std::abs(qBlue(a) - b.blue()) <= tolerance;
}

QImage solidPhoto(int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(CollageServiceGridTest, CellsFollowTheTemplateAndTheSpacing)
{
    struct Row {
        int count;
        CollageTemplate canvas;
        double spacing;
        int columns, rows;
        double margin, cellWidth, cellHeight;
    };
    // A cell is the canvas less two margins and the inner gaps, divided by the count. For the
    // square, (1080 - 2 × 12 - 12) / 2 = 522. The poster rows differ in margin: with spacing 12 it
    // stays at 56, giving (1080 - 112 - 12) / 2 = 478, while spacing 60 exceeds that and becomes
    // the margin itself.
    const Row rows[] = {
        {4, CollageTemplate::Square, 12, 2, 2, 12, 522, 522},
        {4, CollageTemplate::Poster, 12, 2, 2, 56, 478, 613},
        {4, CollageTemplate::Poster, 60, 2, 2, 60, 450, 585},
        {5, CollageTemplate::Square, 0, 3, 2, 0, 360, 540},
        {1, CollageTemplate::Landscape, 10, 1, 1, 10, 1180, 780},
        {9, CollageTemplate::Portrait, 0, 3, 3, 0, 800.0 / 3, 400},
    };
    for (const Row& row : rows) {
        const CollageService::Grid g = CollageService::grid(row.count, row.canvas, row.spacing);
        EXPECT_EQ(g.columns, row.columns) << row.count;
        EXPECT_EQ(g.rows, row.rows) << row.count;
        EXPECT_DOUBLE_EQ(g.margin, row.margin);
        EXPECT_DOUBLE_EQ(g.cellWidth, row.cellWidth);
        EXPECT_DOUBLE_EQ(g.cellHeight, row.cellHeight);
    }
    const CollageService::Grid square = CollageService::grid(4, CollageTemplate::Square, 12);
    // Cells are numbered from zero along the rows. Cell 1 starts at margin + width + spacing = 12
    // + 522 + 12 = 546, and cell 2 opens the second row.
    EXPECT_EQ(square.cell(1, 12), QRectF(546, 12, 522, 522));
    EXPECT_EQ(square.cell(2, 12), QRectF(12, 546, 522, 522));
    EXPECT_EQ(square.cell(3, 12), QRectF(546, 546, 522, 522));
}

TEST(CollageServiceGridTest, TemplatesKeepTheirRawValues)
{
    for (CollageTemplate t : CollageTemplates::allCases())
        EXPECT_EQ(CollageTemplates::fromRawValue(CollageTemplates::rawValue(t)), t);
    EXPECT_FALSE(CollageTemplates::fromRawValue(u"Square"));
    EXPECT_EQ(CollageTemplates::titleKey(CollageTemplate::Poster), QStringLiteral("collage.template.poster"));
}

TEST(CollageServiceDrawingTest, PhotosCoverTheirCellsCentredAndEmptyCellsKeepTheBackground)
{
    // A tall photo: a red middle band between blue ends, so a centred crop shows red only.
    QImage tall(100, 400, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    QPainter(&tall).fillRect(0, 100, 100, 200, Qt::red);
    // A wide photo: green middle, yellow sides.
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::yellow);
    QPainter(&wide).fillRect(100, 0, 200, 100, Qt::green);

    const QList<QImage> photos{tall, wide, tall, wide, tall};
    // In a 400 × 400 cell the tall photo is scaled by 4 to 400 × 1600 and its middle 400 rows are
    // kept, which are source rows 150 to 250. The red band covers 100 to 300, so blue near the top
    // or bottom of the cell would mean an off-centre or squeezed photo.
    const QImage collage = CollageService::renderImage(photos, CollageTemplate::Landscape, 0, 0, Qt::white);
    ASSERT_EQ(collage.size(), QSize(1200, 800));
    // 3 × 2 grid of 400 × 400 cells: a tall photo in a square cell is cropped top and bottom.
    EXPECT_TRUE(collagePixelClose(collage.pixel(200, 10), Qt::red));
    EXPECT_TRUE(collagePixelClose(collage.pixel(200, 390), Qt::red));
    EXPECT_TRUE(collagePixelClose(collage.pixel(410, 200), Qt::green));
    EXPECT_TRUE(collagePixelClose(collage.pixel(790, 200), Qt::green));
    // The sixth cell stays white.
    EXPECT_TRUE(collagePixelClose(collage.pixel(1000, 600), Qt::white));

    // Rounded corners leave the background in each cell's corner; a negative radius does not.
    const QImage rounded =
        CollageService::renderImage({solidPhoto(10, 10, Qt::red)}, CollageTemplate::Square, 0, 40, Qt::white);
    // With radius 40 the corner arc is centred at (40, 40). Pixel (1, 1) lies about 54 away from
    // it, outside the arc, so the background must show there.
    EXPECT_TRUE(collagePixelClose(rounded.pixel(1, 1), Qt::white));
    EXPECT_TRUE(collagePixelClose(rounded.pixel(540, 540), Qt::red));
    const QImage square =
        CollageService::renderImage({solidPhoto(10, 10, Qt::red)}, CollageTemplate::Square, 0, -8, Qt::white);
    EXPECT_TRUE(collagePixelClose(square.pixel(1, 1), Qt::red));
}

class CollageServiceTest : public ::testing::Test {
protected:
    QString save(const QString& name, const QImage& image)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // The output folder is a subfolder, which keeps the test's input pictures out of the check for
    // written files.
    CollageService service() const { return CollageService(FileExportService(m_dir.filePath(QStringLiteral("out")))); }
    QTemporaryDir m_dir;
};

TEST_F(CollageServiceTest, WritesOneJpegOfTheCanvasInTheGivenOrder)
{
    const QString red = save(QStringLiteral("red.png"), solidPhoto(300, 200, Qt::red));
    const QString blue = save(QStringLiteral("blue.jpg"), solidPhoto(2000, 3000, Qt::blue));
    // Blue is passed first although red was saved first, so the left and right samples below would
    // swap if the order came from anything but the list.
    const QString output = service().render({blue, red}, CollageTemplate::Poster, 12, 14);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^collage-[0-9A-F-]{36}\\.jpg$"))
                    .match(QFileInfo(output).fileName())
                    .hasMatch());
    const QImage collage(output);
    ASSERT_EQ(collage.size(), QSize(1080, 1350));
    EXPECT_TRUE(collagePixelClose(collage.pixel(300, 675), Qt::blue));
    EXPECT_TRUE(collagePixelClose(collage.pixel(780, 675), Qt::red));
    // A margin equal to the spacing of 12 would put this point inside the blue photo, even with
    // the corner radius of 14.
    EXPECT_TRUE(collagePixelClose(collage.pixel(20, 20), Qt::white)); // the poster's margin
}

TEST_F(CollageServiceTest, RefusesCountsAndUnreadablePhotosWithoutWriting)
{
    const QString red = save(QStringLiteral("red.png"), solidPhoto(30, 20, Qt::red));
    const QString missing = m_dir.filePath(QStringLiteral("missing.png"));
    // Returns the error so that its case and path can be compared. When nothing is thrown, the
    // failure is recorded and the returned value merely satisfies the return type.
    auto errorOf = [this](const QStringList& paths) {
        try {
            service().render(paths, CollageTemplate::Square, 12, 14);
        } catch (const ProcessingError& e) {
            return e;
        }
        ADD_FAILURE() << "no error";
        return ProcessingError::unableToWrite();
    };
    EXPECT_EQ(errorOf({}).errorCase(), ProcessingError::Case::NoInput);
    // Ten paths are refused before any is read: the missing ones would otherwise be named.
    QStringList ten(10, missing);
    EXPECT_EQ(errorOf(ten).errorCase(), ProcessingError::Case::NoInput);
    EXPECT_EQ(errorOf({red, missing, red}), ProcessingError::unreadableFile(missing));
    // A folder that was never created also lists as empty, so this holds whether or not the
    // service got as far as making it.
    EXPECT_TRUE(QDir(m_dir.filePath(QStringLiteral("out"))).entryList(QDir::Files).isEmpty());
}

} // namespace
