#include "Features/Enhancement/Composition/LongImageService.h"

#include "Core/Services/ProcessingError.h"
#include "Features/Enhancement/Composition/ScrollingPageFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

using Seam = LongImageService::SeamMode;
using Layout = LongImageService::Layout;

constexpr int kShotWidth = 320;
constexpr int kStatusBarRows = 60;
constexpr int kBandRows = 10; // the page changes colour every ten rows, the detector's sample step

// A long page of ten-row bands in random colours, with a gradient across each band.
QImage scrollingPage(int height)
{
    QImage image(kShotWidth, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int band = 0; band * kBandRows < height; ++band) {
        const QColor colour(random.bounded(256), random.bounded(256), random.bounded(256));
        for (int y = band * kBandRows; y < std::min(height, (band + 1) * kBandRows); ++y)
            for (int x = 0; x < kShotWidth; ++x)
                image.setPixel(x, y, colour.darker(100 + x / 4).rgb());
    }
    return image;
}

// A screenshot: a fixed header (a status bar) above page rows [from, from + rows).
QImage statusBarShot(const QImage& source, int from, int rows)
{
    QImage shot(kShotWidth, kStatusBarRows + rows, QImage::Format_RGB32);
    QPainter painter(&shot);
    painter.fillRect(0, 0, kShotWidth, kStatusBarRows, QColor(250, 250, 250));
    painter.fillRect(10, 20, 120, 20, QColor(20, 20, 20));
    painter.drawImage(QPoint(0, kStatusBarRows), source.copy(0, from, kShotWidth, rows));
    return shot;
}

// The picture as a JPEG of that quality shows it.
QImage throughJpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return QImage::fromData(bytes, "JPEG");
}

// Rows of `result` that show the page row above or below their own better than their own: a
// lost or repeated row moves every text row after it by one. JPEG, twice (a shared screenshot,
// then the long image), leaves rows in place a little apart from the original, and rows of a
// blank stretch fit anywhere: neither counts.
int rowsOutOfPlace(const QImage& result, const QImage& expected)
{
    using ScrollingPageFixture::rowDifference;
    int off = 0;
    for (int y = 1; y + 1 < expected.height(); ++y) {
        const double own = rowDifference(result, y, expected, y);
        const double neighbour =
            std::min(rowDifference(result, y, expected, y - 1), rowDifference(result, y, expected, y + 1));
        off += own > 3.0 && own > neighbour + 1.0;
    }
    return off;
}

bool stripPixelClose(QRgb a, QRgb b, int tolerance = 24)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

class LongImageServiceTest : public ::testing::Test {
protected:
    QString save(const QString& name, const QImage& image)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    QString solid(const QString& name, int width, int height, QColor colour = Qt::darkCyan)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        return save(name, image);
    }
    LongImageService service() const
    {
        return LongImageService(FileExportService(m_dir.filePath(QStringLiteral("out"))));
    }
    QSize sizeOf(const QString& path) const { return QImageReader(path).size(); }
    ProcessingError errorOf(const QStringList& paths, const QList<Seam>& seams, Layout layout = Layout::Vertical)
    {
        try {
            service().stitch(paths, seams, layout);
        } catch (const ProcessingError& e) {
            return e;
        }
        ADD_FAILURE() << "no error";
        return ProcessingError::unableToWrite();
    }

    QTemporaryDir m_dir;
};

TEST_F(LongImageServiceTest, HidesTheHeaderAndTheOverlapAndContinuesRightAfterThem)
{
    const QImage source = scrollingPage(1200);
    // Page rows 400…600 appear in both shots.
    const QString first = save(QStringLiteral("a.png"), statusBarShot(source, 0, 600));
    const QString second = save(QStringLiteral("b.png"), statusBarShot(source, 400, 600));
    const QImage top(first), bottom(second);

    EXPECT_DOUBLE_EQ(LongImageService::automaticOverlap(top, top.size(), bottom, bottom.size(), kShotWidth),
                     kStatusBarRows + 200.0);

    const QString output = service().stitch({first, second}, {Seam::automatic()}, Layout::Vertical);
    const QImage result(output);
    ASSERT_EQ(result.size(), QSize(kShotWidth, 660 + 660 - 260));
    // The first shot whole, then the page from row 600 on: no second header, no repeated rows.
    for (int y : {kStatusBarRows + 5, 405, 655, 665, 705, 905, 1055}) {
        const int pageRow = y - kStatusBarRows;
        EXPECT_TRUE(stripPixelClose(result.pixel(160, y), source.pixel(160, pageRow))) << "row " << y;
    }
}

TEST_F(LongImageServiceTest, FindsNothingBetweenFlatPicturesAndKeepsBothWhole)
{
    const QString a = solid(QStringLiteral("a.png"), 300, 500);
    const QString b = solid(QStringLiteral("b.png"), 300, 400);
    EXPECT_EQ(LongImageService::automaticOverlap(QImage(a), {300, 500}, QImage(b), {300, 400}, 300), 0.0);
    EXPECT_EQ(sizeOf(service().stitch({a, b}, {Seam::automatic()}, Layout::Vertical)), QSize(300, 900));
    EXPECT_EQ(sizeOf(service().stitch({a, b}, {Seam::preserve()}, Layout::Vertical)), QSize(300, 900));
}

TEST_F(LongImageServiceTest, ClampsOffsetsToTheFollowingPicture)
{
    struct Row {
        int n;
        double next;
        double cut;
    };
    for (const Row& row :
         {Row{-5, 400, 0}, Row{0, 400, 0}, Row{120, 400, 120}, Row{400, 400, 399}, Row{9999, 250.6, 249}})
        EXPECT_EQ(LongImageService::clampedOffset(row.n, row.next), row.cut) << row.n;

    const QString a = solid(QStringLiteral("a.png"), 300, 500);
    const QString b = solid(QStringLiteral("b.png"), 300, 400);
    EXPECT_EQ(sizeOf(service().stitch({a, b}, {Seam::offsetBy(-5)}, Layout::Vertical)), QSize(300, 900));
    EXPECT_EQ(sizeOf(service().stitch({a, b}, {Seam::offsetBy(120)}, Layout::Vertical)), QSize(300, 780));
    EXPECT_EQ(sizeOf(service().stitch({a, b}, {Seam::offsetBy(5000)}, Layout::Vertical)), QSize(300, 501));
}

TEST_F(LongImageServiceTest, ScalesEveryPictureToOneWidthWithinTheLimits)
{
    // Narrow pictures are enlarged to the widest one.
    const QString narrow = solid(QStringLiteral("narrow.png"), 400, 300);
    const QString wide = solid(QStringLiteral("wide.png"), 800, 300);
    EXPECT_EQ(sizeOf(service().stitch({narrow, wide}, {Seam::preserve()}, Layout::Vertical)), QSize(800, 900));
    // One picture wider than 2048 comes out exactly 2048 wide.
    const QString huge = solid(QStringLiteral("huge.jpg"), 4096, 1000);
    EXPECT_EQ(sizeOf(service().stitch({huge}, {}, Layout::Vertical)), QSize(2048, 500));
    // Tall pictures narrow the strip so that it stays within 16384.
    const QString tall = solid(QStringLiteral("tall.png"), 100, 10000);
    const QSize strip = sizeOf(service().stitch({tall, tall}, {Seam::preserve()}, Layout::Vertical));
    EXPECT_EQ(strip, QSize(81, 16200));
    EXPECT_EQ(LongImageService::acrossSize({{100, 10000}, {100, 10000}}, Layout::Vertical), 81);
}

TEST_F(LongImageServiceTest, HorizontalStripsKeepTheirOwnNameAndHeight)
{
    const QString a = solid(QStringLiteral("a.png"), 3000, 2500);
    const QString b = solid(QStringLiteral("b.png"), 1000, 2500, Qt::darkRed);
    const QString output = service().stitch({a, b}, {Seam::preserve()}, Layout::Horizontal);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^long-image-horizontal-[0-9A-F-]{36}\\.jpg$"))
                    .match(QFileInfo(output).fileName())
                    .hasMatch());
    EXPECT_EQ(sizeOf(output), QSize(3277, 2048)); // ⌈2457.6 + 819.2⌉
    const QImage result(output);
    EXPECT_TRUE(stripPixelClose(result.pixel(100, 100), QColor(Qt::darkCyan).rgb()));
    EXPECT_TRUE(stripPixelClose(result.pixel(3200, 100), QColor(Qt::darkRed).rgb()));
}

TEST_F(LongImageServiceTest, HorizontalDetectorFindsTheOverlapAcrossTheJoint)
{
    const QImage source = scrollingPage(1200);
    const QTransform turn = QTransform().rotate(-90); // the page's top becomes its left edge
    const QString first = save(QStringLiteral("a.png"), statusBarShot(source, 0, 600).transformed(turn));
    const QString second = save(QStringLiteral("b.png"), statusBarShot(source, 400, 600).transformed(turn));
    const QString output = service().stitch({first, second}, {Seam::automatic()}, Layout::Horizontal);
    EXPECT_EQ(sizeOf(output), QSize(1060, kShotWidth));
}

TEST_F(LongImageServiceTest, RefusesBadInputNamingTheFile)
{
    const QString good = solid(QStringLiteral("good.png"), 200, 200);
    EXPECT_EQ(errorOf({}, {}).errorCase(), ProcessingError::Case::NoInput);
    EXPECT_EQ(errorOf({good, good}, {}).errorCase(), ProcessingError::Case::NoInput);
    EXPECT_EQ(errorOf({good}, {Seam::preserve()}).errorCase(), ProcessingError::Case::NoInput);

    const QString text = m_dir.filePath(QStringLiteral("notes.jpg"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    EXPECT_EQ(errorOf({good, text}, {Seam::automatic()}), ProcessingError::unreadableFile(text));
    const QString missing = m_dir.filePath(QStringLiteral("missing.png"));
    EXPECT_EQ(errorOf({missing, good}, {Seam::preserve()}), ProcessingError::unreadableFile(missing));

    // Four 1×5000 strips cannot share 16384 pixels at any whole width.
    const QString thread = solid(QStringLiteral("thread.png"), 1, 5000);
    EXPECT_EQ(
        errorOf({thread, thread, thread, thread}, {Seam::preserve(), Seam::preserve(), Seam::preserve()}).errorCase(),
        ProcessingError::Case::InvalidImageDimensions);
    // One such strip alone is fine.
    EXPECT_EQ(sizeOf(service().stitch({thread}, {}, Layout::Vertical)), QSize(1, 5000));
    EXPECT_TRUE(QDir(m_dir.filePath(QStringLiteral("out"))).entryList(QDir::Files).size() == 1);
}

// Screenshots of a text document and of a photo feed, cut at several overlaps with and without
// the status bar, some passed on as JPEG: every joint hides exactly the bar and the shared rows,
// in output pixels.
TEST_F(LongImageServiceTest, FindsTheExactSeamBetweenScreenshotsOfTextAndPhotos)
{
    using namespace ScrollingPageFixture;
    struct Row {
        const char* page;
        Cut cut;
        int jpegQuality = 0; // 0: as drawn
    };
    const QList<Row> rows{
        {"text", {4, 320, true}},      {"text", {4, 1220, true}},     {"text", {4, 480, true}},
        {"text", {4, 160, true}},      {"text", {4, 320, false}},     {"text", {4, 1220, false}},
        {"text", {4, 700, false}},     {"text", {4, 1800, true}, 75}, {"text", {4, 320, false}, 92},
        {"photo", {4, 320, true}},     {"photo", {4, 1220, true}},    {"photo", {4, 560, false}},
        {"photo", {4, 160, true}, 92},
    };
    int tallest = 0;
    for (const Row& row : rows)
        tallest = std::max(tallest, row.cut.pageHeight());
    const QImage text = textPage(tallest);
    const QImage photos = photoPage(tallest);
    ASSERT_FALSE(photos.isNull()) << "a photograph of " << feedPhotoPaths().join(QStringLiteral(", ")).toStdString()
                                  << " cannot be read (scripts/install-deps.sh installs mate-backgrounds)";
    int exact = 0;
    int joints = 0;
    std::ostringstream wrong;
    for (const Row& row : rows) {
        QList<QImage> shots = screenshots(QLatin1String(row.page) == QLatin1String("text") ? text : photos, row.cut);
        if (row.jpegQuality)
            for (QImage& shot : shots)
                shot = throughJpeg(shot, row.jpegQuality);
        for (int i = 0; i + 1 < shots.size(); ++i, ++joints) {
            const double cut = LongImageService::automaticOverlap(shots[i], shots[i].size(), shots[i + 1],
                                                                  shots[i + 1].size(), pageWidth);
            if (cut == row.cut.seamCut())
                ++exact;
            else
                wrong << row.page << (row.jpegQuality ? " as JPEG" : "") << " overlap " << row.cut.overlap
                      << (row.cut.withStatusBar ? " with bar" : "") << ", joint " << i + 1 << ": " << cut << " for "
                      << row.cut.seamCut() << "\n";
        }
    }
    EXPECT_EQ(exact, joints) << wrong.str();
}

// The whole run on screenshots saved as a phone saves them (PNG) and as a chat passes them on
// (JPEG), top to bottom and left to right: the long image is the page, each row once.
TEST_F(LongImageServiceTest, StitchedScreenshotsShowEveryPageRowOnce)
{
    using namespace ScrollingPageFixture;
    struct Row {
        const char* page;
        Cut cut;
        const char* suffix;
        Layout layout;
    };
    const QList<Row> rows{
        {"text", {4, 320, true}, "png", Layout::Vertical},
        {"photo", {3, 1220, true}, "jpg", Layout::Vertical},
        {"text", {3, 480, false}, "jpg", Layout::Horizontal},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.page) + " " + row.suffix + " overlap " + std::to_string(row.cut.overlap));
        const bool text = QLatin1String(row.page) == QLatin1String("text");
        const QImage page = text ? textPage(row.cut.pageHeight()) : photoPage(row.cut.pageHeight());
        ASSERT_FALSE(page.isNull());
        const bool across = row.layout == Layout::Horizontal;
        QStringList paths;
        const QList<QImage> shots = screenshots(page, row.cut);
        for (qsizetype i = 0; i < shots.size(); ++i) {
            // Left to right: the page's top turned to the left edge.
            const QImage shot = across ? shots[i].transformed(QTransform().rotate(-90)) : shots[i];
            paths << save(QStringLiteral("%1-%2.%3").arg(QLatin1String(row.page)).arg(i).arg(QLatin1String(row.suffix)),
                          shot);
        }
        const QList<Seam> seams(paths.size() - 1, Seam::automatic());
        QImage result(service().stitch(paths, seams, row.layout));
        if (across)
            result = result.transformed(QTransform().rotate(90));
        result = result.convertToFormat(QImage::Format_RGB32);
        const QImage expected = expectedStitch(page, row.cut);
        ASSERT_EQ(result.size(), expected.size());
        EXPECT_EQ(rowsOutOfPlace(result, expected), 0);
        // The measure sees one row lost in the middle (and the last one doubled to keep the size).
        QImage shifted = expected.copy();
        for (int y = expected.height() / 2; y + 1 < expected.height(); ++y)
            std::memcpy(shifted.scanLine(y), expected.constScanLine(y + 1), size_t(expected.bytesPerLine()));
        EXPECT_GT(rowsOutOfPlace(shifted, expected), 100);
    }
}

// A page that repeats itself (one block over and over) gives several seams that fit equally well,
// and two unrelated photographs give none: both shots stay whole there, nothing guessed.
TEST_F(LongImageServiceTest, KeepsBothShotsWholeWhereNoSeamIsClearlyBest)
{
    using namespace ScrollingPageFixture;
    const Cut cut{2, 320, true};
    const QImage block = textPage(400, 5);
    QImage repeating(pageWidth, cut.pageHeight(), QImage::Format_RGB32);
    {
        QPainter painter(&repeating);
        for (int y = 0; y < repeating.height(); y += block.height())
            painter.drawImage(0, y, block);
    }
    const QList<QImage> shots = screenshots(repeating, cut);
    EXPECT_EQ(LongImageService::automaticOverlap(shots[0], shots[0].size(), shots[1], shots[1].size(), pageWidth), 0.0);
    const QString first = save(QStringLiteral("repeat-0.png"), shots[0]);
    const QString second = save(QStringLiteral("repeat-1.png"), shots[1]);
    EXPECT_EQ(sizeOf(service().stitch({first, second}, {Seam::automatic()}, Layout::Vertical)),
              QSize(pageWidth, 2 * shotHeight));

    const QImage meadow = QImage(feedPhotoPaths()[0]).scaledToWidth(pageWidth, Qt::SmoothTransformation);
    const QImage flower = QImage(feedPhotoPaths()[2]).scaledToWidth(pageWidth, Qt::SmoothTransformation);
    ASSERT_FALSE(meadow.isNull() || flower.isNull());
    EXPECT_EQ(LongImageService::automaticOverlap(meadow, meadow.size(), flower, flower.size(), pageWidth), 0.0);
}

} // namespace
