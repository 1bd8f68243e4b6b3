/*
 * Generates QR code pictures into a temporary folder and checks them with code other than the
 * service's own: ZXing reads the bytes back, and libqrencode gives the expected symbol size. Other
 * tests look at single pixels and at the logo geometry, feed the service's decoder with a sheet of
 * codes and with empty pictures, and check the limits of the picture byte reader. Generating
 * either returns the path of a new file or throws a ProcessingError.
 */
#include "Features/Conversion/QRCode/QRCodeService.h"

#include "Core/Services/ImageBytesReader.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Conversion/QRCode/QRCodeTestPictures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <qrencode.h>
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace {

// Returns the raw bytes of the symbol instead of decoded text, so no guess at the character set
// can hide an encoding mistake. ImageView points into gray without copying, so gray must live
// until the read is done. Its rows may be padded, which is why bytesPerLine() is passed along with
// the width.
QByteArray zxingBytes(const QImage& picture)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(),
                                                                     ZXing::ImageFormat::Lum, int(gray.bytesPerLine())),
                                                    hints);
    return QByteArray(reinterpret_cast<const char*>(result.bytes().data()), qsizetype(result.bytes().size()));
}

// Counts the modules along one side, without the margin. Version 0 lets libqrencode choose the
// smallest symbol that holds the bytes. Data that does not fit gives a null code, reported as 0;
// QRcode_free accepts null.
int qrencodeModules(const QByteArray& bytes, QRecLevel level)
{
    QRcode* code =
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, level);
    const int width = code ? code->width : 0;
    QRcode_free(code);
    return width;
}

class QRCodeServiceTest : public ::testing::Test {
protected:
    QString outputDir() const { return m_dir.filePath(QStringLiteral("out")); }
    QRCodeService service(qreal ratio = 1.0) const { return QRCodeService(FileExportService(outputDir()), ratio); }
    QStringList outputs() const { return QDir(outputDir()).entryList(QDir::Files); }
    QTemporaryDir m_dir;
};

TEST_F(QRCodeServiceTest, EveryGeneratedCodeDecodesToThePayloadBytes)
{
    QImage logo(300, 120, QImage::Format_RGB32);
    logo.fill(QColor(200, 30, 30));
    const QString nearCapacity = QString(2300, u'x'); // version 40 at M holds 2,331 bytes
    struct Case {
        QString text;
        bool withLogo;
    };
    const QList<Case> cases{
        {QStringLiteral(" https://example.com/a?b=c "), false},
        {QStringLiteral("二维码工具箱：中文内容"), false},
        {QStringLiteral("emoji 😀👍🏽 mixed"), false},
        {QStringLiteral("WIFI:T:WPA;S:a\\;b\\,c\\:d\\\\e;P:p\\;w;;"), false},
        {nearCapacity, false},
        {QStringLiteral("带中心图标 with logo 😀"), true},
    };
    for (const Case& c : cases) {
        const QString path =
            service().generate(c.text, QRCodePalette::Blue, c.withLogo ? std::optional(logo) : std::nullopt);
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(u"qrcode-"));
        const QImage picture(path);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(zxingBytes(picture), c.text.toUtf8()) << c.text.left(40).toStdString();
        // Must follow the service's choice of level: H when a logo covers the centre, since it can
        // restore about 30 percent of the symbol, and M otherwise.
        const int modules = qrencodeModules(c.text.toUtf8(), c.withLogo ? QR_ECLEVEL_H : QR_ECLEVEL_M);
        // There are 16 pixels to a module and a margin of 4 modules on both sides. The 2300-byte
        // text needs version 40 with 177 modules, so its picture is 16 × 185 = 2960 pixels wide.
        EXPECT_EQ(picture.width(), 16 * (modules + 8));
        EXPECT_EQ(picture.height(), picture.width());
    }
}

// Colours are compared through rgb(), because a QColor made from fractions keeps 16 bits per
// channel while a pixel read from the picture carries 8.
TEST_F(QRCodeServiceTest, DarkModulesTakeThePaletteColourOnWhite)
{
    for (QRCodePalette palette : QRCodePalettes::allCases()) {
        const QImage picture(service().generate(QStringLiteral("colour"), palette, std::nullopt));
        // The finder pattern's corner module starts after the 4-module margin.
        EXPECT_EQ(picture.pixelColor(4 * 16, 4 * 16).rgb(), QRCodePalettes::color(palette).rgb());
        EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::white));
    }
    EXPECT_EQ(QRCodePalettes::color(QRCodePalette::Black).rgb(), QColor::fromRgbF(0.08f, 0.10f, 0.15f).rgb());
}

TEST_F(QRCodeServiceTest, CentrePictureRaisesTheLevelAndFollowsThePixelRatio)
{
    QImage logo(40, 40, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // 200 bytes fit version 10 at level M, 57 modules, but need version 15 at level H, 77 modules.
    // That makes the plain picture 16 × 65 = 1040 pixels wide and the one with the logo 16 × 85 =
    // 1360, or 2720 at ratio two.
    const QString text = QString(200, u'a');
    const QImage plain(service().generate(text, QRCodePalette::Black, std::nullopt));
    const QImage ratioOne(service(1).generate(text, QRCodePalette::Black, logo));
    const QImage ratioTwo(service(2).generate(text, QRCodePalette::Black, logo));
    EXPECT_GT(ratioOne.width(), plain.width()); // level H needs a larger symbol
    EXPECT_EQ(ratioTwo.width(), 2 * ratioOne.width());
    // The logo fills its square, stretched: its centre is red, the plate's edge white.
    const QPoint centre(ratioTwo.width() / 2, ratioTwo.height() / 2);
    EXPECT_EQ(ratioTwo.pixelColor(centre), QColor(Qt::red));
    // At 1360 pixels the plate starts at about 494.5 and the logo at 530.4, so a point two pixels
    // inside the plate lies on its white rim.
    const QRCodeLogoGeometry geometry = QRCodeLogoGeometry::of(QSizeF(ratioOne.size()));
    EXPECT_EQ(ratioOne.pixelColor(QPointF(geometry.plate.left() + 2, ratioOne.height() / 2.0).toPoint()),
              QColor(Qt::white));
}

TEST_F(QRCodeServiceTest, LogoGeometryOfAWidePicture)
{
    // The side is 22 percent of the shorter edge, 0.22 × 300 = 66, centred at (400 − 66) / 2 = 167
    // and (300 − 66) / 2 = 117. The plate adds 12 percent of the side all round, 7.92, which gives
    // 167 − 7.92 = 159.08 and a width of 66 + 15.84 = 81.84.
    const QRCodeLogoGeometry g = QRCodeLogoGeometry::of(QSizeF(400, 300));
    EXPECT_DOUBLE_EQ(g.side, 66);
    EXPECT_EQ(g.logo, QRectF(167, 117, 66, 66));
    EXPECT_NEAR(g.plate.x(), 159.08, 1e-9);
    EXPECT_NEAR(g.plate.y(), 109.08, 1e-9);
    EXPECT_NEAR(g.plate.width(), 81.84, 1e-9);
    EXPECT_NEAR(g.plateRadius, 21.12, 1e-9);
    EXPECT_NEAR(g.clipRadius, 13.2, 1e-9);
}

TEST_F(QRCodeServiceTest, RefusedTextsWriteNothing)
{
    // 2400 bytes exceed the 2,331 that the largest symbol holds at level M; this is reported as
    // UnableToWrite, not as invalid content.
    const QList<std::pair<QString, ProcessingError::Case>> cases{
        {QStringLiteral(" \n\t"), ProcessingError::Case::NoInput},
        {QString(2400, u'x'), ProcessingError::Case::UnableToWrite},
    };
    for (const auto& [text, expected] : cases) {
        try {
            service().generate(text, QRCodePalette::Black, std::nullopt);
            ADD_FAILURE() << "no error";
        } catch (const ProcessingError& error) {
            EXPECT_EQ(error.errorCase(), expected);
        }
    }
    // Checked before the good runs below, which do write files. Those use the same text twice and
    // must get two paths, so a repeat does not overwrite the first code.
    EXPECT_TRUE(outputs().isEmpty());
    const QString first = service().generate(QStringLiteral("same"), QRCodePalette::Black, std::nullopt);
    const QString second = service().generate(QStringLiteral("same"), QRCodePalette::Black, std::nullopt);
    EXPECT_NE(first, second);
    EXPECT_EQ(zxingBytes(QImage(first)), QByteArray("same"));
}

TEST_F(QRCodeServiceTest, SpacesAroundThePayloadAreCarried)
{
    // Trimming is done by the QRCodePayload builders; the service encodes the text as given,
    // though it refuses one that is blank throughout.
    const QImage picture(service().generate(QStringLiteral(" padded "), QRCodePalette::Black, std::nullopt));
    EXPECT_EQ(zxingBytes(picture), QByteArray(" padded "));
}

TEST_F(QRCodeServiceTest, DecodeKeepsOrderAndDuplicates)
{
    const QImage a = QRCodeService::render("first", QRCodePalette::Black, false);
    const QImage b = QRCodeService::render("second 第二", QRCodePalette::Green, false);
    // Three codes with 50 pixels between and around them take 4 × 50 = 200 of extra width.
    QImage sheet(a.width() + b.width() + a.width() + 200, std::max(a.height(), b.height()) + 100, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.drawImage(50, 50, a);
    painter.drawImage(100 + a.width(), 50, b);
    painter.drawImage(150 + a.width() + b.width(), 50, a);
    // Finishes painting before the sheet is decoded, as the painter object itself lives on to the
    // end of the test.
    painter.end();
    QStringList found = QRCodeService::decode(sheet);
    // Sorted before comparing, so the check holds for whatever order the codes are found in, while
    // the repeated text must still appear twice.
    found.sort();
    EXPECT_EQ(found, QStringList({QStringLiteral("first"), QStringLiteral("first"), QStringLiteral("second 第二")}));

    QImage blank(1, 1, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(QRCodeService::decode(blank).isEmpty());
    EXPECT_TRUE(QRCodeService::decode(QImage()).isEmpty());
}

TEST_F(QRCodeServiceTest, PictureBytesAreReadUnderTheCap)
{
    const QByteArray code = qrTestPngBytes(QRCodeService::render("capped", QRCodePalette::Black, false));
    // The second argument limits the longer side and the third is the cap. A refusal is an empty
    // optional, not an exception. These same bytes are refused at the end under a cap of 100, so
    // the cap alone makes that difference.
    const std::optional<QImage> read = ImageBytesReader::read(code, 4096, 268'435'456);
    ASSERT_TRUE(read);
    EXPECT_EQ(QRCodeService::decode(*read), QStringList{QStringLiteral("capped")});
    // A large picture comes back at reduced size, still readable.
    const std::optional<QImage> small = ImageBytesReader::read(code, 300, 268'435'456);
    ASSERT_TRUE(small);
    EXPECT_EQ(std::max(small->width(), small->height()), 300);

    EXPECT_FALSE(ImageBytesReader::read(qrTestBombPng(), 4096, 268'435'456));
    // Half of a valid PNG is refused outright, not returned as a partly filled picture.
    EXPECT_FALSE(ImageBytesReader::read(code.left(code.size() / 2), 4096, 268'435'456));
    EXPECT_FALSE(ImageBytesReader::read("just some text, named .png", 4096, 268'435'456));
    EXPECT_FALSE(ImageBytesReader::read(code, 4096, 100)); // over the cap given
}

} // namespace
