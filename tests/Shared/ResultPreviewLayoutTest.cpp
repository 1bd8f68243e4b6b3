/*
 * Checks the sizing arithmetic behind result previews and the text form of byte counts. Image and
 * PDF heights, grid columns, checkerboard cells, zoom and picture placement are pure calculations,
 * so those tests only compare inputs with expected numbers, mostly at the bounds. The byte count
 * test also depends on the chosen language and on a real file in a temporary folder.
 */
#include "Shared/ByteCountFormatter.h"
#include "Shared/ResultPreviewLayout.h"
#include "Support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ResultPreviewLayout;

TEST(ResultPreviewLayout, ImageHeightFollowsTheProportionsWithinTheirBounds)
{
    struct Case {
        int width, height;
        double expected;
    };
    // The raw height is 340 × height ÷ width. It is then held between 200 and 300 for pictures
    // wider than tall, and between 420 and 500 for the others. A 3000 × 1000 picture gives 113.3
    // and is raised to 200, while a square gives 340 and is raised to 420.
    const Case cases[] = {
        {1000, 1000, 420},     // square: the upright floor
        {1000, 3000, 500},     // very tall: the upright ceiling
        {3000, 1000, 200},     // very wide: the landscape floor
        {4000, 3000, 255},     // 340 × 0.75
        {3000, 4000, 453.333}, // 340 × 1.333
        {1000, 999, 300},      // just landscape: capped at 300, not 420
        {0, 500, 280},         // no width: as without a summary
        {-5, 500, 280},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(imageHeight(c.width, c.height), c.expected, 0.01) << c.width << "×" << c.height;
    EXPECT_EQ(imageHeight(std::nullopt), 280);
    EXPECT_NEAR(imageHeight(ImageResultSummary{4000, 3000, 10}), 255, 1e-9);
}

TEST(ResultPreviewLayout, PdfHeightFollowsThePageShape)
{
    struct Case {
        double ratio, expected;
    };
    // The ratio is page height over width, again times 340: 1.414 gives 480.76. Upright and square
    // pages stay between 460 and 520, so 11 ÷ 8.5 gives 440 and is raised to 460. Landscape pages
    // get at least 240, which 0.7066 only just passes.
    const Case cases[] = {
        {1.414, 480.76}, {11.0 / 8.5, 460}, {2.0, 520}, {1.0, 460}, {0.5, 240}, {0.7066, 240.244}, {0.1, 240},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(pdfHeight(c.ratio), c.expected, 0.01) << c.ratio;
    // Without a summary the height is the same as for a ratio of 1.414.
    EXPECT_NEAR(pdfHeight(std::nullopt), 480.76, 1e-9);
    EXPECT_NEAR(pdfHeight(PDFResultSummary{3, 100, 0.5}), 240, 1e-9);
}

TEST(ResultPreviewLayout, GridColumnsWidenOnceAPdfIsAmongTheResults)
{
    EXPECT_EQ(gridMinimumColumnWidth({}), 84);
    EXPECT_EQ(gridMinimumColumnWidth({"/o/a.png", "/o/b.jpg", "/o/c.heic"}), 84);
    // One PDF is enough to widen the columns, and its extension is matched in any letter case.
    EXPECT_EQ(gridMinimumColumnWidth({"/o/a.png", "/o/b.jpg", "/o/c.heic", "/o/d.PDF"}), 96);
    // Only the last extension counts, so a zipped PDF is not treated as one.
    EXPECT_EQ(gridMinimumColumnWidth({"/o/report.pdf.zip", "/o/a.webp"}), 84);

    // The count is (width + gap) ÷ (column + gap), rounded down but at least 1, so a view narrower
    // than one column still gets one. For 400 px that is 408 ÷ 104 = 3.9, hence 3.
    EXPECT_EQ(gridColumnCount(0, 84, 8), 1);
    EXPECT_EQ(gridColumnCount(83, 84, 8), 1);
    EXPECT_EQ(gridColumnCount(176, 84, 8), 2); // 84 + 8 + 84
    EXPECT_EQ(gridColumnCount(175, 84, 8), 1);
    EXPECT_EQ(gridColumnCount(400, 96, 8), 3);
}

TEST(ResultPreviewLayout, CheckerboardCoversTheAreaFromAWhiteCorner)
{
    // Cells are 16 px wide and high and partial cells count: 100 ÷ 16 = 6.25 needs 7 columns and
    // 40 ÷ 16 = 2.5 needs 3 rows.
    const CheckerboardGrid grid = checkerboardGrid(QSizeF(100, 40));
    EXPECT_EQ(grid.columns, 7);
    EXPECT_EQ(grid.rows, 3);
    EXPECT_TRUE(checkerboardCellIsWhite(0, 0));
    EXPECT_FALSE(checkerboardCellIsWhite(0, 1));
    EXPECT_FALSE(checkerboardCellIsWhite(1, 0));
    // A cell is white when row plus column is even, here 2 + 6 = 8.
    EXPECT_TRUE(checkerboardCellIsWhite(2, 6));
    // Exact multiples of 16 add no extra cell.
    EXPECT_EQ(checkerboardGrid(QSizeF(32, 16)).columns, 2);
    EXPECT_EQ(checkerboardGrid(QSizeF(32, 16)).rows, 1);
    EXPECT_EQ(checkerboardGrid(QSizeF(100, 0)).rows, 0);
    // An area without height has no columns either, although it is 100 px wide.
    EXPECT_EQ(checkerboardGrid(QSizeF(100, 0)).columns, 0);
}

TEST(ResultPreviewLayout, ZoomStaysBetweenFittedAndFiveTimes)
{
    EXPECT_EQ(clampZoom(0.2), 1.0);
    EXPECT_EQ(clampZoom(1.0), 1.0);
    EXPECT_EQ(clampZoom(3.3), 3.3);
    EXPECT_EQ(clampZoom(5.0), 5.0);
    EXPECT_EQ(clampZoom(12), 5.0);
    // NaN fails every ordered comparison, so it needs a defined result: the fitted size.
    EXPECT_EQ(clampZoom(std::nan("")), 1.0);
}

TEST(ResultPreviewLayout, FittedImageIsCentredWithEqualBars)
{
    // A wide picture in a tall view: bars above and below.
    const QRectF wide = fittedRect(QRectF(0, 0, 400, 800), QSizeF(2000, 1000));
    // The smaller scale wins: 400 ÷ 2000 = 0.2 gives 400 × 200, and the 600 px left over are split
    // into two bars of 300.
    EXPECT_EQ(wide, QRectF(0, 300, 400, 200));
    // A tall picture in a wide view: bars left and right.
    EXPECT_EQ(fittedRect(QRectF(0, 0, 800, 400), QSizeF(100, 200)), QRectF(300, 0, 200, 400));
    // Filling takes the larger scale, 84 ÷ 100 = 0.84. The picture becomes 168 px wide and hangs
    // over by 42 px on each side, hence the negative x.
    EXPECT_EQ(filledRect(QRectF(0, 0, 84, 84), QSizeF(200, 100)), QRectF(-42, 0, 168, 84));
    // An empty view or an image without a size gives an empty rectangle, not a division by zero.
    EXPECT_TRUE(fittedRect(QRectF(0, 0, 0, 300), QSizeF(100, 100)).isEmpty());
    EXPECT_TRUE(fittedRect(QRectF(0, 0, 300, 300), QSizeF()).isEmpty());
}

TEST(ByteCountFormatter, WritesSizesInDecimalUnits)
{
    TestEnvironment::useLanguage(QStringLiteral("en"));
    EXPECT_EQ(ByteCountFormatter::fileString(0), QStringLiteral("0 bytes"));
    EXPECT_EQ(ByteCountFormatter::fileString(512), QStringLiteral("512 bytes"));
    EXPECT_EQ(ByteCountFormatter::fileString(1'234'567), QStringLiteral("1.2 MB"));
    // A negative size is written as zero.
    EXPECT_EQ(ByteCountFormatter::fileString(-3), QStringLiteral("0 bytes"));
    EXPECT_EQ(ByteCountFormatter::fileString(1), QStringLiteral("1 byte"));
    // Memory sizes step up at 1024, not at 1000, so 1023 is still written in bytes.
    EXPECT_EQ(ByteCountFormatter::memoryString(1023), QStringLiteral("1023 bytes"));
    EXPECT_EQ(ByteCountFormatter::memoryString(1024), QStringLiteral("1.0 kB"));
    TestEnvironment::useLanguage(QStringLiteral("zh-Hant"));
    EXPECT_EQ(ByteCountFormatter::fileString(512), QStringLiteral("512 位元組"));
    TestEnvironment::useLanguage(QStringLiteral("en"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2500, 'x'));
    // Closing flushes the buffered bytes, so the size read from disk is the full 2500.
    file.close();
    EXPECT_EQ(ByteCountFormatter::fileSize(path), 2500);
    // A missing file and a folder both count as 0 bytes, so 0 does not prove that an empty file
    // exists.
    EXPECT_EQ(ByteCountFormatter::fileSize(dir.filePath(QStringLiteral("missing"))), 0);
    EXPECT_EQ(ByteCountFormatter::fileSize(dir.path()), 0);
    EXPECT_EQ(ByteCountFormatter::fileSizeString(path), ByteCountFormatter::fileString(2500));
}
