#include "Platform/Vision/BarcodeReader.h"

#include "Features/Conversion/QRCode/QRCodeHardSet.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>

#define ZX_USE_UTF8
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/ZXVersion.h>

#include <algorithm>

namespace {

// A printed symbol as a camera sees it: ink a little lighter than black, paper a little darker
// than white, `module` pixels a module, linear codes `barHeight` pixels tall.
QImage printedSymbol(ZXing::BarcodeFormat format, const std::string& contents, int module, int barHeight = 0)
{
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(format).setMargin(0).encode(contents, 0, 0);
    const int quiet = format == ZXing::BarcodeFormat::DataMatrix ? 2 : 10;
    const int rows = barHeight ? 1 : matrix.height();
    QImage symbol((matrix.width() + 2 * quiet) * module, barHeight ? barHeight : (rows + 2 * quiet) * module,
                  QImage::Format_RGB32);
    symbol.fill(QColor(238, 236, 230));
    QPainter painter(&symbol);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < matrix.width(); ++x)
            if (matrix.get(x, y))
                painter.fillRect((x + quiet) * module, barHeight ? 0 : (y + quiet) * module, module,
                                 barHeight ? barHeight : module, QColor(28, 28, 32));
    return symbol;
}

struct Placed {
    QImage symbol;
    QPointF centre;
    double angle = 0;
    double lean = 0; // perspective: how much the far edge of the card is foreshortened
};

// A photo of printed codes: a grey table, each symbol on its card (turned, in perspective), a
// light falloff, sensor grain and JPEG compression at `quality`.
QImage photographed(QSize size, const QList<Placed>& symbols, int quality, int grain = 4)
{
    QImage photo(size, QImage::Format_RGB32);
    photo.fill(QColor(128, 122, 112));
    QPainter painter(&photo);
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    for (const Placed& placed : symbols) {
        const QRectF rect(placed.symbol.rect());
        QTransform turn;
        turn.translate(placed.centre.x(), placed.centre.y());
        turn.rotate(placed.angle);
        turn.translate(-rect.width() / 2, -rect.height() / 2);
        QPolygonF corners = turn.map(QPolygonF(rect)).mid(0, 4);
        corners[1] += (corners[2] - corners[1]) * placed.lean;
        corners[2] -= (corners[2] - corners[3]) * placed.lean / 2;
        QTransform warp;
        QTransform::quadToQuad(QPolygonF(rect).mid(0, 4), corners, warp);
        painter.setTransform(warp);
        painter.drawImage(0, 0, placed.symbol);
    }
    painter.resetTransform();
    QLinearGradient falloff(0, 0, size.width(), size.height());
    falloff.setColorAt(0, QColor(0, 0, 0, 0));
    falloff.setColorAt(1, QColor(0, 0, 0, 70));
    painter.fillRect(photo.rect(), falloff);
    painter.end();
    QRandomGenerator grainSource(size.width());
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int n = int(grainSource.bounded(2 * grain + 1)) - grain;
            const auto add = [n](int v) { return std::clamp(v + n, 0, 255); };
            line[x] = qRgb(add(qRed(line[x])), add(qGreen(line[x])), add(qBlue(line[x])));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", quality);
    return QImage::fromData(jpeg, "JPEG");
}

QImage ean13(const std::string& contents, int module, int barHeight)
{
    return printedSymbol(ZXing::BarcodeFormat::EAN13, contents, module, barHeight);
}

// Photos with EAN-13 codes, most of which the library's own multi-symbol read (1.4) meets twice
// and so aborts the process on.
struct EanPhoto {
    const char* name;
    QImage photo;
    QList<QByteArray> payloads; // sorted
};

QImage twoCopiesOfOneCodeAndAnother()
{
    return photographed({2400, 1800},
                        {{ean13("4006381333931", 4, 260), {600, 400}, 3},
                         {ean13("4006381333931", 4, 260), {1700, 500}, -4, 0.05},
                         {ean13("9780201379624", 3, 200), {900, 1300}, 8}},
                        70);
}

QList<EanPhoto> eanPhotos()
{
    return {
        {"turned 160 degrees, JPEG 50",
         photographed({2400, 1800}, {{ean13("4006381333931", 4, 260), {1400, 1000}, 160, 0.06}}, 50),
         {"4006381333931"}},
        {"two copies of one code and another",
         twoCopiesOfOneCodeAndAnother(),
         {"4006381333931", "4006381333931", "9780201379624"}},
        {"small code in a 12 MP frame",
         photographed({4000, 3000}, {{ean13("5901234123457", 3, 150), {1900, 1600}, 2}}, 80),
         {"5901234123457"}},
    };
}

QList<QByteArray> sortedBytes(const QList<BarcodeReader::Reading>& readings)
{
    QList<QByteArray> bytes;
    for (const BarcodeReader::Reading& reading : readings)
        bytes << reading.bytes;
    std::sort(bytes.begin(), bytes.end());
    return bytes;
}

QList<QByteArray> readBytes(const QImage& image, BarcodeReader::Symbologies symbologies)
{
    QList<QByteArray> bytes;
    for (const BarcodeReader::Reading& reading : BarcodeReader::read(image, symbologies))
        bytes << reading.bytes;
    return bytes;
}

} // namespace

// Every code of every hard group comes back with exactly its bytes (also the ones that are not
// UTF-8), and the pictures without a code give nothing.
TEST(BarcodeReaderTest, ReadsEveryGroupOfTheHardSetExactlyAndInventsNothing)
{
    for (const QRCodeHardPicture& picture : QRCodeHardSet::make(3)) {
        const QList<QByteArray> wanted =
            picture.payload.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{picture.payload};
        EXPECT_EQ(readBytes(picture.image, BarcodeReader::Symbologies::qrCode), wanted) << picture.name.toStdString();
    }
}

// The photo scene asks for any symbology: the retries serve it too, and they find no barcode in
// the pictures without one.
TEST(BarcodeReaderTest, AnySymbologyReadsFaintAndInvertedCodesToo)
{
    for (const QRCodeHardPicture& picture : QRCodeHardSet::make(2)) {
        if (picture.group != u"low-contrast" && picture.group != u"inverted" && picture.group != u"none")
            continue;
        EXPECT_EQ(!BarcodeReader::read(picture.image, BarcodeReader::Symbologies::any).isEmpty(),
                  !picture.payload.isEmpty())
            << picture.name.toStdString();
    }
}

TEST(BarcodeReaderTest, TransparentPartsCountAsWhitePaper)
{
    // Dark modules on a transparent ground: read as black on white, not black on black.
    const QByteArray payload("transparent ground");
    QImage code = QRCodeHardSet::codePicture(payload, 8, 0, 255).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < code.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(code.scanLine(y));
        for (int x = 0; x < code.width(); ++x)
            if (qGray(line[x]) == 255)
                line[x] = qRgba(0, 0, 0, 0);
    }
    EXPECT_EQ(readBytes(code, BarcodeReader::Symbologies::qrCode), QList<QByteArray>{payload});
}

TEST(BarcodeReaderTest, ContrastStretchSpreadsTheMiddleAndLeavesFullOrFlatPictures)
{
    QImage faint(100, 100, QImage::Format_Grayscale8);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            faint.scanLine(y)[x] = uchar(x < 50 ? 120 : 140);
    const QImage stretched = BarcodeReader::contrastStretched(faint);
    EXPECT_EQ(stretched.pixelColor(10, 10), QColor(0, 0, 0));
    EXPECT_EQ(stretched.pixelColor(90, 10), QColor(255, 255, 255));

    QImage flat(40, 40, QImage::Format_Grayscale8);
    flat.fill(uchar(90));
    EXPECT_EQ(BarcodeReader::contrastStretched(flat).constBits(), flat.constBits());
    // More than a hundredth at each end: already spans the range.
    QImage full = faint.copy();
    for (int x = 0; x < 100; ++x) {
        full.scanLine(0)[x] = full.scanLine(1)[x] = 0;
        full.scanLine(2)[x] = full.scanLine(3)[x] = 255;
    }
    EXPECT_EQ(BarcodeReader::contrastStretched(full).constBits(), full.constBits());
}

TEST(BarcodeReaderTest, NullAndNonGrayInputReadNothing)
{
    EXPECT_TRUE(BarcodeReader::read(QImage(), BarcodeReader::Symbologies::any).isEmpty());
    const QImage rgb = QRCodeHardSet::codePicture("x", 8, 0, 255).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(BarcodeReader::readGray(rgb, BarcodeReader::Symbologies::any), QList<BarcodeReader::Reading>());
}

// Where a code stands is its modules' box in the picture's pixels, also when only the
// half-size retry reads it.
TEST(BarcodeReaderTest, ReadingsSayWhereTheCodeStands)
{
    const QImage code = QRCodeHardSet::codePicture("where am I", 6, 0, 255);
    QImage page(500, 400, QImage::Format_Grayscale8);
    page.fill(255);
    QPainter(&page).drawImage(QPoint(170, 90), code);
    QRect dark;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.constScanLine(y)[x] < 128)
                dark |= QRect(x, y, 1, 1);
    const QList<BarcodeReader::Reading> readings = BarcodeReader::read(page, BarcodeReader::Symbologies::any);
    ASSERT_EQ(readings.size(), 1);
    const QRectF box = readings.first().box;
    EXPECT_NEAR(box.left(), dark.left(), 3);
    EXPECT_NEAR(box.top(), dark.top(), 3);
    EXPECT_NEAR(box.right(), dark.right() + 1, 3);
    EXPECT_NEAR(box.bottom(), dark.bottom() + 1, 3);
}

// The library's own read of several symbols with every format aborts on these photos (the
// assertion in its duplicate check); the reader reads each of their codes once, the two copies of
// one code as two, each box around its bars.
TEST(BarcodeReaderTest, PhotosWithLinearCodesReadWithoutEndingTheProgram)
{
    for (const EanPhoto& photo : eanPhotos()) {
        const QList<BarcodeReader::Reading> readings =
            BarcodeReader::read(photo.photo, BarcodeReader::Symbologies::any);
        EXPECT_EQ(sortedBytes(readings), photo.payloads) << photo.name;
        for (const BarcodeReader::Reading& reading : readings) {
            EXPECT_GT(reading.box.width(), 150) << photo.name;
            EXPECT_GT(reading.box.height(), 20) << photo.name;
        }
    }
}

// Small codes beside each other in a 12 MP frame: read one symbol at a time over the whole
// picture, the library stops at the first; tiles of the picture give the others, as the
// library's own read of several symbols finds them, and each code comes back once, its box
// around its bars.
TEST(BarcodeReaderTest, SmallLinearCodesSideBySideAreEachRead)
{
    using ZXing::BarcodeFormat;
    const QImage photo =
        photographed({4000, 3000},
                     {{printedSymbol(BarcodeFormat::Code128, "LOT-1000", 2, 70), {415, 704}, -16, 0.03},
                      {ean13("9780201379624", 2, 80), {1775, 666}, 6, 0.03},
                      {ean13("5901234123457", 2, 80), {2877, 686}, 13, 0.03}},
                     75);
    const QList<BarcodeReader::Reading> readings = BarcodeReader::read(photo, BarcodeReader::Symbologies::any);
    // A box covers its code's bars, not only the rows that read it (redaction covers the box).
    for (const BarcodeReader::Reading& reading : readings)
        EXPECT_GT(reading.box.height(), 65) << reading.bytes.constData();
    const QList<QByteArray> found = sortedBytes(readings);
    EXPECT_TRUE(found.contains("9780201379624"));
    EXPECT_TRUE(found.contains("5901234123457"));
    EXPECT_EQ(QSet<QByteArray>(found.begin(), found.end()).size(), found.size()) << "each code once";
    for (const QByteArray& bytes : found)
        EXPECT_TRUE(bytes == "LOT-1000" || bytes == "9780201379624" || bytes == "5901234123457") << bytes.constData();
}

#if ZXING_VERSION_MAJOR == 1 && ZXING_VERSION_MINOR == 4
TEST(BarcodeReaderDeathTest, TheLibrarysOwnMultiSymbolReadAbortsOnTheseLinearCodes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Two copies of one code (a small code in a large frame aborts too, more slowly).
    {
        const QImage gray = twoCopiesOfOneCodeAndAnother().convertToFormat(QImage::Format_Grayscale8);
        const auto readAll = [&gray] {
            ZXing::DecodeHints hints;
            hints.setTryHarder(true);
            hints.setTryRotate(true);
            hints.setTryDownscale(true);
            const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                        int(gray.bytesPerLine()));
            ZXing::ReadBarcodes(view, hints);
        };
        EXPECT_DEATH(readAll(), "lineCount");
    }
}
#endif

// Photographed Data Matrix codes the binarizing reader loses (small in a large frame, in
// perspective and strongly compressed, in grain, on a dim card) are read, each once.
TEST(BarcodeReaderTest, PhotographedDataMatrixCodesAreRead)
{
    using ZXing::BarcodeFormat;
    const struct {
        const char* name;
        QImage photo;
        QList<QByteArray> payloads; // sorted
    } cases[] = {
        {"small in a large frame",
         photographed({3000, 2250}, {{printedSymbol(BarcodeFormat::DataMatrix, "small 12345", 4), {1350, 1240}, 8}},
                      85),
         {"small 12345"}},
        {"perspective, JPEG 30",
         photographed(
             {1800, 1350},
             {{printedSymbol(BarcodeFormat::DataMatrix, "https://example.org/p/88", 8), {800, 700}, -12, 0.18}}, 30),
         {"https://example.org/p/88"}},
        {"grainy, two codes",
         photographed({1800, 1350},
                      {{printedSymbol(BarcodeFormat::DataMatrix, "lot A-17", 8), {500, 500}, -8, 0.05},
                       {printedSymbol(BarcodeFormat::DataMatrix, "lot B-18", 8), {1300, 800}, 25, 0.05}},
                      75, 18),
         {"lot A-17", "lot B-18"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sortedBytes(BarcodeReader::read(c.photo, BarcodeReader::Symbologies::any)), c.payloads) << c.name;
}
