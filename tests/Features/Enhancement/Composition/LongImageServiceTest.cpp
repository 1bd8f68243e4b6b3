#include "Features/Enhancement/Composition/LongImageService.h"

#include "Core/Services/ProcessingError.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    LongImageService service() const { return LongImageService(FileExportService(m_dir.filePath(QStringLiteral("out")))); }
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

    EXPECT_DOUBLE_EQ(LongImageService::automaticOverlap(top, top.size(), bottom, bottom.size(), kShotWidth), kStatusBarRows + 200.0);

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
    for (const Row& row : {Row{-5, 400, 0}, Row{0, 400, 0}, Row{120, 400, 120}, Row{400, 400, 399},
                           Row{9999, 250.6, 249}})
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
    EXPECT_EQ(errorOf({thread, thread, thread, thread}, {Seam::preserve(), Seam::preserve(), Seam::preserve()}).errorCase(),
              ProcessingError::Case::InvalidImageDimensions);
    // One such strip alone is fine.
    EXPECT_EQ(sizeOf(service().stitch({thread}, {}, Layout::Vertical)), QSize(1, 5000));
    EXPECT_TRUE(QDir(m_dir.filePath(QStringLiteral("out"))).entryList(QDir::Files).size() == 1);
}

} // namespace
