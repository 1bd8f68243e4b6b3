/*
 * Checks a service that lays out two sides of an ID card on a 1654 x 2339 page, can draw a red
 * watermark over it, and writes the page as a JPEG or a PDF. The static calls for layout,
 * rendering and watermark are tested first, on in-memory pictures. The export tests then run the
 * whole path into a temporary folder and read the files back, taking their sampling points from
 * the same layout call. Small helpers make flat test cards, compare colours with a tolerance,
 * count watermark pixels and pull the embedded pictures out of a PDF.
 */
#include "Core/Services/FileExportService.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Documents/IDDocumentScanService.h"
#include "Support/PDFTestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace IDDocumentScanServiceTestCases {

using Service = IDDocumentScanService;

QImage solid(QSize size, const QColor& color)
{
    // A QImage made from a size starts with uninitialised pixels, so the fill is what makes the
    // picture predictable.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Compares channel by channel, since scaling and JPEG coding shift colours a little. With the
// default of 40, (240, 40, 40) still counts as Qt::red: the differences are 15, 40 and 40.
bool near(const QColor& a, const QColor& b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels clearly red and not grey, in the rows around `y` (the watermark's pale red on white).
int reddish(const QImage& page, int y, int halfBand)
{
    int count = 0;
    // The band is cut off at the page edges and leaves out its last row: y = 654 with a half band
    // of 60 covers rows 594 to 713. Stepping x by 2 samples half the columns, so the thresholds in
    // the tests are sample counts, not full pixel counts.
    for (int row = std::max(0, y - halfBand); row < std::min(page.height(), y + halfBand); ++row)
        for (int x = 0; x < page.width(); x += 2) {
            const QColor c = page.pixelColor(x, row);
            // A pale red such as (255, 200, 200) passes, with red 55 above green and green equal
            // to blue. White fails because its green is not below 215, and a grey fails because
            // red and green are equal.
            if (c.red() > 200 && c.green() < 215 && c.red() - c.green() > 40 && std::abs(c.green() - c.blue()) < 30)
                ++count;
        }
    return count;
}

struct PageImage {
    QSizeF mediaBox;
    QImage picture;
    QByteArray filter;
};

// Reads each page's box and its picture straight from the PDF objects. It relies on the page
// holding its picture under the name /Im0, with /Filter given as a single name rather than an
// array.
QList<PageImage> readPages(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    QList<PageImage> pages;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        PageImage read;
        QPDFObjectHandle box = page.getObjectHandle().getKey("/MediaBox");
        // Items 2 and 3 are the upper right corner, which equals width and height as long as the
        // box starts at 0, 0.
        read.mediaBox = QSizeF(box.getArrayItem(2).getNumericValue(), box.getArrayItem(3).getNumericValue());
        QPDFObjectHandle image = page.getObjectHandle().getKey("/Resources").getKey("/XObject").getKey("/Im0");
        read.filter = QByteArray::fromStdString(image.getDict().getKey("/Filter").getName());
        // The raw stream is taken without decoding. Under /DCTDecode those bytes are a complete
        // JPEG, so QImage can read them directly. The QByteArray copies them out of the buffer.
        const auto raw = image.getRawStreamData();
        read.picture =
            QImage::fromData(QByteArray(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize())));
        pages << read;
    }
    return pages;
}

TEST(IDDocumentScanServiceTest, PageGeometry)
{
    // The wanted width is 674.2 times the scale, with the scale held between 0.6 and 2: 3.0 and
    // infinity give the same row as 2.0, while 0.5 and minus infinity give 674.2 x 0.6 = 404.52.
    // NaN falls back to 1.0. The height is the width divided by 1.5852, and the cards are centred
    // at 28% and 72% of the page height, so at scale 1 the front top is 654.92 - 212.66 = 442.26.
    const struct {
        double scale;
        double width, height, front, back;
    } cases[] = {
        {1.0, 674.2019047619048, 425.31031085156746, 442.26484457421634, 1471.4248445742162},
        {2.0, 1348.4038095238095, 850.6206217031349, 229.6096891484326, 1258.7696891484325},
        {3.0, 1348.4038095238095, 850.6206217031349, 229.6096891484326, 1258.7696891484325},
        {std::numeric_limits<double>::infinity(), 1348.4038095238095, 850.6206217031349, 229.6096891484326,
         1258.7696891484325},
        {0.5, 404.5211428571428, 404.5211428571428 / 1.5852, 0.28 * 2339 - 404.5211428571428 / 1.5852 / 2,
         0.72 * 2339 - 404.5211428571428 / 1.5852 / 2},
        {-std::numeric_limits<double>::infinity(), 404.5211428571428, 404.5211428571428 / 1.5852,
         0.28 * 2339 - 404.5211428571428 / 1.5852 / 2, 0.72 * 2339 - 404.5211428571428 / 1.5852 / 2},
        {std::nan(""), 674.2019047619048, 425.31031085156746, 442.26484457421634, 1471.4248445742162},
    };
    for (const auto& c : cases) {
        const Service::Layout l = Service::layout(c.scale);
        SCOPED_TRACE(c.scale);
        EXPECT_NEAR(l.width, c.width, 1e-9);
        EXPECT_NEAR(l.height, c.height, 1e-9);
        // Cards are centred across the page whatever the scale; at scale 1 this is (1654 - 674.2)
        // / 2 = 489.9.
        EXPECT_NEAR(l.left, (1654 - c.width) / 2, 1e-9);
        EXPECT_NEAR(l.front.top(), c.front, 1e-9);
        EXPECT_NEAR(l.back.top(), c.back, 1e-9);
        EXPECT_LE(l.front.bottom(), l.back.top()) << "the cards never overlap";
        EXPECT_NEAR(l.single.center().y(), 2339 / 2.0, 1e-9);
    }
    EXPECT_NEAR(Service::layout(1).left, 489.8990476190476, 1e-9);
    // The font size follows the page width here: 1654 x 0.042 = 69.468.
    EXPECT_NEAR(Service::watermarkFontSize(QSize(1654, 2339)), 69.468, 1e-9);
}

TEST(IDDocumentScanServiceTest, CardsLandInTheirPlaces)
{
    // A portrait card (top half red, bottom half blue) is turned clockwise: blue left, red right.
    QImage portrait = solid({300, 500}, Qt::red);
    // Only the lower half is painted over. A clockwise turn carries the bottom edge to the left
    // and the top edge to the right, so a turn the other way would swap the two colours tested
    // below.
    for (int y = 250; y < 500; ++y)
        for (int x = 0; x < 300; ++x)
            portrait.setPixelColor(x, y, Qt::blue);
    const QImage square = solid({1000, 1000}, Qt::darkGreen);
    const QImage page = Service::renderedImage({portrait, square}, 1.0);
    ASSERT_EQ(page.size(), QSize(1654, 2339));
    const Service::Layout l = Service::layout(1.0);
    const QPoint frontCentre = l.front.center().toPoint(), backCentre = l.back.center().toPoint();
    EXPECT_TRUE(near(page.pixelColor(frontCentre.x() - 200, frontCentre.y()), Qt::blue));
    EXPECT_TRUE(near(page.pixelColor(frontCentre.x() + 200, frontCentre.y()), Qt::red));
    // A card-like picture covers the whole card place (up to the rounded corner).
    EXPECT_TRUE(near(page.pixelColor(int(l.front.left()) + 30, frontCentre.y()), Qt::blue));
    // A square is fitted inside, white bands left and right.
    EXPECT_TRUE(near(page.pixelColor(backCentre), Qt::darkGreen));
    // The fitted square is about 425 wide in a place 674 wide, which leaves a band of roughly 124
    // on either side; 20 pixels in is well inside it.
    EXPECT_TRUE(near(page.pixelColor(int(l.back.left()) + 20, backCentre.y()), Qt::white));
    // Outside the cards: white paper; the corner of a card is rounded off.
    EXPECT_EQ(page.pixelColor(40, 40), QColor(Qt::white));
    // This is the middle of the page, in the gap between the front card, ending near 868, and the
    // back card, starting near 1471.
    EXPECT_EQ(page.pixelColor(827, 1170), QColor(Qt::white));
    EXPECT_TRUE(near(page.pixelColor(int(l.front.left()) + 3, int(l.front.top()) + 3), Qt::white, 60));

    // An empty list of cards still gives a page, with nothing drawn at its centre.
    EXPECT_EQ(Service::renderedImage({}, 1.0).pixelColor(827, 1170), QColor(Qt::white));
    const QImage one = Service::renderedImage({solid({856, 540}, Qt::red)}, 1.0);
    EXPECT_TRUE(near(one.pixelColor(827, 1170), Qt::red)) << "one card is centred";
}

TEST(IDDocumentScanServiceTest, WatermarkLinesAndHostileTexts)
{
    // White cards on white paper leave the watermark as the one possible source of red, so the
    // pixel counts below need no correction for the cards.
    const QImage plain = Service::renderedImage({solid({856, 540}, Qt::white), solid({856, 540}, Qt::white)}, 0.6);
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral(" \n\t\r\n ")})
        EXPECT_EQ(Service::applyWatermark(blank, plain).cacheKey(), plain.cacheKey());

    const QImage marked = Service::applyWatermark(QStringLiteral("  仅供办理业务使用 COPY  "), plain);
    ASSERT_EQ(marked.size(), plain.size());
    // The two watermark lines run at the heights of the card centres, rows 654 and 1684.
    EXPECT_GT(reddish(marked, int(0.28 * 2339), 60), 200);
    EXPECT_GT(reddish(marked, int(0.72 * 2339), 60), 200);
    EXPECT_EQ(reddish(marked, int(0.5 * 2339), 60), 0) << "two lines, nothing between them";
    EXPECT_EQ(reddish(plain, int(0.28 * 2339), 60), 0);
    // The picture is kept for looking at by eye. Neither the folder creation nor the save is
    // checked, so a failure here does not fail the test.
    QDir().mkpath(QStringLiteral(TOLVANE_SCREENSHOT_DIR));
    marked.save(QDir(QStringLiteral(TOLVANE_SCREENSHOT_DIR)).filePath(QStringLiteral("id-document-page.png")));

    // An overlong word without a break, emoji, right-to-left scripts and embedded line breaks.
    // Each must keep the page size and still leave some mark on the page.
    const QString hostile[] = {QString(10000, u'W'), QStringLiteral("🪪🔒✅"), QStringLiteral("שלום עולם مرحبا"),
                               QStringLiteral("a\nb\nc")};
    for (const QString& text : hostile) {
        const QImage page = Service::applyWatermark(text, plain);
        EXPECT_EQ(page.size(), plain.size());
        EXPECT_NE(page, plain) << text.left(8).toStdString();
    }
}

TEST(IDDocumentScanServiceTest, ExportsReadBack)
{
    QTemporaryDir dir;
    const Service service{FileExportService(dir.path())};
    const QImage front = solid({856, 540}, QColor(200, 40, 40)), back = solid({856, 540}, QColor(40, 40, 200));

    const QString jpeg = service.exportDocument(front, back, IDScanOutput::image, QStringLiteral("COPY"), 1.0);
    EXPECT_TRUE(QFileInfo(jpeg).fileName().startsWith(QStringLiteral("id-document-")));
    EXPECT_TRUE(jpeg.endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(QFileInfo(jpeg).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    QImageReader reader(jpeg);
    const QImage decoded = reader.read();
    EXPECT_EQ(decoded.size(), QSize(1654, 2339));
    // The JPEG must carry its resolution: 200 dots per inch makes 1654 pixels 8.27 inches, the
    // width of A4. Qt stores dots per metre, hence the factor and the tolerance for rounding.
    EXPECT_NEAR(decoded.dotsPerMeterX() * 0.0254, 200, 0.5);
    // Beside the watermark, which crosses the card's centre.
    const QPointF backSide = Service::layout(1).back.center() - QPointF(Service::layout(1).width * 0.4, 0);
    EXPECT_TRUE(near(decoded.pixelColor(backSide.toPoint()), QColor(40, 40, 200), 20));

    // A blank watermark writes the plain page, byte for byte.
    const auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(bytes(service.exportDocument(front, back, IDScanOutput::image, QStringLiteral(" \n "), 1.0)),
              bytes(service.exportDocument(front, back, IDScanOutput::image, QString(), 1.0)));

    const QString combined = service.exportDocument(front, back, IDScanOutput::onePagePDF, QString(), 1.0);
    EXPECT_TRUE(QFileInfo(combined).fileName().startsWith(QStringLiteral("id-document-combined-")));
    // Scale 2.0 leaves room for the watermark checks on these pages. A card 850.6 high centred at
    // 1169.5 spans rows 744 to 1595, while the bands counted below end at 733 and begin at 1604,
    // so they lie on white paper.
    const QString twoPage = service.exportDocument(front, back, IDScanOutput::twoPagePDF, QStringLiteral("COPY"), 2.0);
    EXPECT_TRUE(QFileInfo(twoPage).fileName().startsWith(QStringLiteral("id-document-two-page-")));
    EXPECT_EQ(PDFTestFiles::popplerPageCount(combined), 1);
    EXPECT_EQ(PDFTestFiles::popplerPageCount(twoPage), 2);

    const QList<PageImage> one = readPages(combined);
    ASSERT_EQ(one.size(), 1);
    EXPECT_NEAR(one[0].mediaBox.width(), 595.276, 0.5); // A4 in whole points
    EXPECT_NEAR(one[0].mediaBox.height(), 841.89, 0.5);
    EXPECT_EQ(one[0].filter, "/DCTDecode");
    EXPECT_EQ(one[0].picture.size(), QSize(1654, 2339));
    EXPECT_TRUE(near(one[0].picture.pixelColor(Service::layout(1).front.center().toPoint()), QColor(200, 40, 40), 20));

    const QList<PageImage> two = readPages(twoPage);
    ASSERT_EQ(two.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QImage& picture = two[i].picture;
        EXPECT_TRUE(near(picture.pixelColor(827, 1170), i == 0 ? QColor(200, 40, 40) : QColor(40, 40, 200), 20))
            << "each side centred on its page";
        EXPECT_GT(reddish(picture, int(0.28 * 2339), 80), 50);
        EXPECT_GT(reddish(picture, int(0.72 * 2339), 80), 50);
    }
    // Only the outputs are left: no working copies or temporary files.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5);
}

TEST(IDDocumentScanServiceTest, AFolderThatCannotBeWrittenLeavesNothing)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("out"));
    // The service is built before the folder is replaced, so the obstacle is met during the export
    // and not during construction.
    const Service service{FileExportService(folder)};
    // The output folder became a file: nothing can be written into it (even by root).
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QImage card = solid({856, 540}, Qt::gray);
    // The same obstacle surfaces as two error types: the image export throws FileSystemError,
    // while both PDF exports throw ProcessingError with UnableToWrite. Callers that handle one
    // output kind must not assume the same type for the other.
    EXPECT_THROW(service.exportDocument(card, card, IDScanOutput::image, QString(), 1), FileSystemError);
    for (IDScanOutput output : {IDScanOutput::onePagePDF, IDScanOutput::twoPagePDF}) {
        try {
            service.exportDocument(card, card, output, QString(), 1);
            ADD_FAILURE() << "written into a file";
        } catch (const ProcessingError& error) {
            EXPECT_EQ(error.errorCase(), ProcessingError::Case::UnableToWrite);
        }
    }
    // Hidden entries are listed too, so a temporary file left beside the blocked folder would show
    // up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("out")}));
}

} // namespace IDDocumentScanServiceTestCases
