/*
 * Generates barcode pictures through the service and checks them from outside: ZXing reads the
 * text back, and single pixels and sizes confirm the margins, the quiet zone and the colours.
 * Texts that cannot be encoded must end in the right error and leave no file behind. Output goes
 * to a temporary folder that belongs to the running test.
 */
#include "Features/Conversion/QRCode/BarcodeService.h"

#include "Core/Services/ProcessingError.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace {

// The view given to ZXing borrows the pixels, so `gray` must live until the read is done. The line
// length is passed because QImage pads lines to four bytes: 50 gray pixels take 52. Without a code
// the text is empty.
QString readCode128(const QImage& picture)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Code128);
    const ZXing::Result result = ZXing::ReadBarcode(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(),
                                                                     ZXing::ImageFormat::Lum, int(gray.bytesPerLine())),
                                                    hints);
    return QString::fromStdString(result.text());
}

// The mask drops the alpha byte, so 0xFF123456 and 0x00123456 count as equal. Both loops include
// the last row and column, since `bottom()` and `right()` of a QRect lie inside it.
int pixelsOfColour(const QImage& image, const QRect& area, QRgb colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

class BarcodeServiceTest : public ::testing::Test {
protected:
    QString outputDir() const { return m_dir.filePath(QStringLiteral("out")); }
    BarcodeService service(qreal ratio = 1.0) const { return BarcodeService(FileExportService(outputDir()), ratio); }
    QTemporaryDir m_dir;
};

TEST_F(BarcodeServiceTest, CanvasCaptionAndBarsReadBackTheTrimmedText)
{
    const QString text = QStringLiteral("  SF1083928172\n");
    // Rendered from the trimmed text as the measure for the full picture: if the white space were
    // encoded too, the width would differ.
    const QImage bars = BarcodeService::renderBars("SF1083928172", Qt::black);
    for (bool caption : {false, true}) {
        const QString path = service().generate(text, caption, BarcodePalette::DarkRed);
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(u"barcode-"));
        const QImage picture(path);
        EXPECT_EQ(picture.width(), bars.width() + 48);
        // A margin of 24 on each side makes 48, and the caption adds 36: bars 128 high give 176
        // without it and 212 with it.
        EXPECT_EQ(picture.height(), bars.height() + (caption ? 84 : 48));
        EXPECT_EQ(readCode128(picture), QStringLiteral("SF1083928172"));
        const QRgb red = BarcodePalettes::color(BarcodePalette::DarkRed).rgb();
        EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
        // Starts 6 pixels below the bars: with bars 128 high it covers rows 158 to 183.
        const QRect captionBand(24, 24 + bars.height() + 6, bars.width(), 26);
        if (caption) {
            EXPECT_GT(pixelsOfColour(picture, captionBand, red), 50); // the caption is drawn in the bar colour
        }
    }
    // The quiet zone is ten modules of eight pixels on each side.
    for (int x = 0; x < 80; ++x) {
        EXPECT_EQ(bars.pixel(x, 0) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(bars.pixel(bars.width() - 1 - x, 0) & 0xFFFFFF, 0xFFFFFFu);
    }
    EXPECT_EQ(bars.pixel(80, 0) & 0xFFFFFF, 0u); // the start and stop patterns begin and end with a bar
    // The last 80 columns are quiet zone, so counting 81 back from the width lands on the final
    // column of the stop pattern.
    EXPECT_EQ(bars.pixel(bars.width() - 81, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(bars.height(), 32 * 4);
}

TEST_F(BarcodeServiceTest, PixelRatioScalesTheWholePicture)
{
    const QImage one(service(1).generate(QStringLiteral("EMP882910"), true, BarcodePalette::Blue));
    const QImage two(service(2).generate(QStringLiteral("EMP882910"), true, BarcodePalette::Blue));
    // Twice the size exactly, so the margins and the caption have to scale along with the bars.
    EXPECT_EQ(two.size(), one.size() * 2);
    EXPECT_EQ(readCode128(two), QStringLiteral("EMP882910"));
}

TEST_F(BarcodeServiceTest, RefusedTextsWriteNothing)
{
    using C = ProcessingError::Case;
    // A tab is trimmed at the ends but refused in the middle. The control character is written as
    // two literals because B is a hex digit: "\x01B" would be the single character 0x1B.
    const QList<std::pair<QString, C>> cases{
        {QString(), C::NoInput},
        {QStringLiteral(" \t\n"), C::NoInput},
        {QStringLiteral("caf\u00e9"), C::InvalidQRCodeContent},
        {QStringLiteral("A中B"), C::InvalidQRCodeContent},
        {QStringLiteral("A😀"), C::InvalidQRCodeContent},
        {QStringLiteral("A\tB"), C::InvalidQRCodeContent},
        {QStringLiteral("A\x01"
                        "B"),
         C::InvalidQRCodeContent},
    };
    for (const auto& [text, expected] : cases) {
        try {
            service().generate(text, true, BarcodePalette::Black);
            // Reached when nothing was thrown; the loop still goes on to the remaining texts.
            ADD_FAILURE() << text.toStdString();
        } catch (const ProcessingError& error) {
            EXPECT_EQ(error.errorCase(), expected) << text.toStdString();
        }
    }
    EXPECT_TRUE(QDir(outputDir()).entryList(QDir::Files).isEmpty());
    // White space outside ASCII at either end is trimmed, not refused.
    EXPECT_EQ(readCode128(QImage(service().generate(QStringLiteral("\u3000ABC\u00a0"), false, BarcodePalette::Black))),
              QStringLiteral("ABC"));
}

} // namespace
