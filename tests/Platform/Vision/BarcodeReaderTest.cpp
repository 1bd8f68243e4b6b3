#include "Platform/Vision/BarcodeReader.h"

#include "Features/Conversion/QRCode/QRCodeHardSet.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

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
