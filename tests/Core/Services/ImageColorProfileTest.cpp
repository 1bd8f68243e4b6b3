// Pictures with colour profiles read through the one reading path of the tools: their colours
// reach sRGB (compared with Qt's own conversion of the picture the file was made from), and
// a PNG's gAMA/cHRM alone gain no profile.

#include "Core/Services/ImageColorProfile.h"
#include "Core/Services/ImageConversionService.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ImageTestFiles.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace ImageColorProfileTestCases {

// Saturated bands and a grey ramp: what a wide-gamut profile changes most and least.
QImage saturatedPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    const QRgb bands[] = {qRgb(230, 30, 30),  qRgb(30, 200, 40),  qRgb(30, 60, 220),
                          qRgb(240, 200, 20), qRgb(20, 180, 200), qRgb(200, 40, 180)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           y < height * 3 / 4 ? bands[x * 6 / width]
                                              : qRgb(x * 255 / width, x * 255 / width, x * 255 / width));
    return image;
}

// Mean difference per channel, the first scaled to the second's size.
double meanDifference(const QImage& expected, const QImage& actual)
{
    const QImage a = expected.scaled(actual.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    const QImage b = actual.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * b.width() * b.height());
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A PNG's chunk types in order.
QList<QByteArray> pngChunks(const QByteArray& png)
{
    QList<QByteArray> types;
    qsizetype at = 8;
    while (at + 8 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        types << png.mid(at + 4, 4);
        at += 12 + qsizetype(length);
    }
    return types;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, 0);
    qToBigEndian<quint32>(value, bytes.data());
    return bytes;
}

// The PNG of `image` (untagged) with gAMA `gamma` (in 1/100000) and sRGB's cHRM after its header.
QByteArray pngWithGamma(const QImage& image, quint32 gamma)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray chrm = bigEndian(31270) + bigEndian(32900) + bigEndian(64000) + bigEndian(33000) + bigEndian(30000)
                            + bigEndian(60000) + bigEndian(15000) + bigEndian(6000);
    const qsizetype afterHeader = 8 + 25;
    return png.left(afterHeader) + ImageTestFiles::pngChunk("gAMA", bigEndian(gamma))
           + ImageTestFiles::pngChunk("cHRM", chrm) + png.mid(afterHeader);
}

class ImageColorProfileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(ImageColorProfileTest, ProfiledPicturesAreReadAsTheirSRgbColoursByEveryEntryPoint)
{
    const QImage picture = saturatedPicture(600, 400);
    const auto tagged = [&](QColorSpace::NamedColorSpace space) {
        QImage image = picture;
        image.setColorSpace(space);
        return image;
    };
    struct Kind {
        const char* name;
        QString file;
        QImage truth;   // the picture as sRGB shows it
        double allowed; // mean difference the encoding leaves
        QSize uprightSize;
    };
    // ProPhoto RGB is the ROMM space; Qt writes each profile into the file it saves.
    const QList<std::tuple<const char*, QColorSpace::NamedColorSpace, const char*>> profiled = {
        {"Adobe RGB JPEG", QColorSpace::AdobeRgb, "JPEG"}, {"Display P3 JPEG", QColorSpace::DisplayP3, "JPEG"},
        {"ROMM JPEG", QColorSpace::ProPhotoRgb, "JPEG"},   {"Adobe RGB PNG", QColorSpace::AdobeRgb, "PNG"},
        {"Display P3 PNG", QColorSpace::DisplayP3, "PNG"}, {"ROMM PNG", QColorSpace::ProPhotoRgb, "PNG"},
    };
    QList<Kind> kinds;
    for (const auto& [name, space, format] : profiled) {
        const QString file = path(QString::fromLatin1(name).replace(u' ', u'-') + u'.' + QLatin1String(format));
        ASSERT_TRUE(tagged(space).save(file, format, 95)) << name;
        ASSERT_TRUE(fileBytes(file).contains(std::string_view(format) == "JPEG" ? "ICC_PROFILE" : "iCCP")) << name;
        kinds.append({name, file, tagged(space).convertedToColorSpace(QColorSpace::SRgb),
                      std::string_view(format) == "JPEG" ? 2.5 : 0.6, picture.size()});
    }
    // A phone's HEIC with a Display P3 profile, where this machine can write one.
    if (ImageTestFiles::canEncodeHeic()) {
        const QString heic = path(QStringLiteral("phone-p3.heic"));
        ASSERT_TRUE(ImageTestFiles::writeHeic(heic, picture, heif_orientation_normal, {},
                                              QColorSpace(QColorSpace::DisplayP3).iccProfile()));
        kinds.append({"Display P3 HEIC", heic, tagged(QColorSpace::DisplayP3).convertedToColorSpace(QColorSpace::SRgb),
                      3.0, picture.size()});
    }
    // A turned photo with a profile: upright and converted.
    const QString turned = path(QStringLiteral("turned-p3.jpg"));
    ASSERT_TRUE(tagged(QColorSpace::DisplayP3).save(turned, "JPEG", 95));
    ASSERT_TRUE(ImageTestFiles::setExifOrientation(turned, 6));
    kinds.append(
        {"Display P3 JPEG, EXIF 6", turned,
         tagged(QColorSpace::DisplayP3).convertedToColorSpace(QColorSpace::SRgb).transformed(QTransform().rotate(90)),
         2.5, picture.size().transposed()});

    const struct {
        const char* name;
        std::function<QImage(const QString&)> read;
    } entryPoints[] = {
        {"normalizedImage", [](const QString& f) { return ImageFileRenderer::normalizedImage(f); }},
        {"normalizedImageCovering",
         [](const QString& f) { return ImageFileRenderer::normalizedImageCovering(f, QSize(150, 150)); }},
        {"downsampledImage",
         [](const QString& f) { return SharedImageProcessingContext::downsampledImage(f, 200).value_or(QImage()); }},
        {"format converter to PNG",
         [this](const QString& f) {
             return QImage(ImageConversionService(FileExportService(dir.filePath(QStringLiteral("out"))))
                               .convert(f, ImageOutputFormat::Png));
         }},
        {"format converter to JPEG",
         [this](const QString& f) {
             return QImage(ImageConversionService(FileExportService(dir.filePath(QStringLiteral("out"))))
                               .convert(f, ImageOutputFormat::Jpeg));
         }},
    };
    for (const Kind& kind : kinds) {
        // The fixture shows the fault: its pixels as stored are far from what sRGB shows.
        QImage asStored(kind.file);
        asStored.setColorSpace(QColorSpace());
        if (!asStored.isNull() && std::string_view(kind.name).find("EXIF") == std::string_view::npos) {
            ASSERT_GT(meanDifference(kind.truth, asStored), 8.0) << kind.name;
        }
        if (std::string_view(kind.name).find("HEIC") == std::string_view::npos) {
            EXPECT_TRUE(ImageColorProfile::declaredColorSpace(kind.file)) << kind.name;
        }
        for (const auto& entry : entryPoints) {
            SCOPED_TRACE(std::string(kind.name) + " × " + entry.name);
            const QImage read = entry.read(kind.file);
            ASSERT_FALSE(read.isNull());
            // Upright: the shape of the upright picture, within a pixel of rounding.
            EXPECT_LE(std::abs(read.width() * kind.uprightSize.height() - read.height() * kind.uprightSize.width()),
                      std::max(kind.uprightSize.width(), kind.uprightSize.height()));
            // Reduced reads and a second JPEG encoding allow a little more.
            const bool reduced = read.size() != kind.uprightSize;
            const bool reencoded = std::string_view(entry.name) == "format converter to JPEG";
            EXPECT_LT(meanDifference(kind.truth, read), kind.allowed + (reduced ? 1.5 : 0) + (reencoded ? 2.0 : 0));
            EXPECT_FALSE(read.colorSpace().isValid() && read.colorSpace() != QColorSpace(QColorSpace::SRgb));
        }
        // Pixels that need converting are never passed on as the stored bytes.
        EXPECT_FALSE(ImageFileRenderer::uprightJpegRecompressed(kind.file, 80)) << kind.name;
    }
    // The stored reading (no turn) converts too.
    const QImage stored = ImageFileRenderer::storedImage(turned);
    EXPECT_EQ(stored.size(), picture.size());
    EXPECT_LT(meanDifference(tagged(QColorSpace::DisplayP3).convertedToColorSpace(QColorSpace::SRgb), stored), 2.5);
}

TEST_F(ImageColorProfileTest, UntaggedAndSRgbPicturesAndAPngsGammaForSRgbStayAsTheyAre)
{
    const QImage picture = saturatedPicture(300, 200);
    const QString untagged = path(QStringLiteral("untagged.png"));
    ASSERT_TRUE(picture.save(untagged, "PNG"));
    QImage srgbTagged = picture;
    srgbTagged.setColorSpace(QColorSpace::SRgb);
    const QString srgb = path(QStringLiteral("srgb.jpg"));
    ASSERT_TRUE(srgbTagged.save(srgb, "JPEG", 95));
    ASSERT_TRUE(fileBytes(srgb).contains("ICC_PROFILE"));
    const QString gamma = path(QStringLiteral("gamma.png"));
    ASSERT_TRUE(ImageTestFiles::writeText(gamma, pngWithGamma(picture, 45455)));
    ASSERT_TRUE(pngChunks(fileBytes(gamma)).contains("gAMA"));

    for (const QString& file : {untagged, srgb, gamma}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(ImageColorProfile::declaredColorSpace(file));
        const QImage read = ImageFileRenderer::normalizedImage(file);
        EXPECT_LT(meanDifference(picture, read), file == srgb ? 2.0 : 0.01);
        EXPECT_FALSE(read.colorSpace().isValid());
        // Written again as PNG, it carries no profile: viewers show it as the input meant.
        EXPECT_FALSE(pngChunks(ImageFileWriter::encode(read, StillImageFormat::Png)).contains("iCCP"));
    }
    // The shadows in particular: gAMA 1/2.2 read as a pure power curve would darken them.
    const QImage gammaRead = ImageFileRenderer::normalizedImage(gamma);
    EXPECT_EQ(gammaRead.pixel(10, 190), picture.pixel(10, 190));

    // A gAMA of 1.0 describes linear values: those are converted (brightened), not kept.
    const QString linear = path(QStringLiteral("linear.png"));
    ASSERT_TRUE(ImageTestFiles::writeText(linear, pngWithGamma(picture, 100000)));
    ASSERT_TRUE(ImageColorProfile::declaredColorSpace(linear));
    const QImage linearRead = ImageFileRenderer::normalizedImage(linear);
    EXPECT_GT(qGray(linearRead.pixel(100, 190)), qGray(picture.pixel(100, 190)) + 20);
}

TEST_F(ImageColorProfileTest, KeptMetadataNamesTheColourSpaceThePixelsAreNowIn)
{
    // A camera's Adobe RGB photo says so in its EXIF (uncalibrated, interoperability "R03").
    QImage adobe = saturatedPicture(120, 80);
    adobe.setColorSpace(QColorSpace::AdobeRgb);
    const QString source = path(QStringLiteral("camera.jpg"));
    ASSERT_TRUE(adobe.save(source, "JPEG", 95));
    {
        auto image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(source).constData()));
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        exif["Exif.Photo.ColorSpace"] = uint16_t(0xFFFF);
        exif["Exif.Iop.InteroperabilityIndex"] = std::string("R03");
        exif["Exif.Image.Make"] = std::string("Tolvane Test Camera");
        image->setExifData(exif);
        image->writeMetadata();
    }
    const std::optional<ImageMetadata> metadata = ImageFileRenderer::metadataWithoutOrientation(source);
    ASSERT_TRUE(metadata);
    const QString output = path(QStringLiteral("output.jpg"));
    ImageFileWriter::write(ImageFileRenderer::normalizedImage(source), StillImageFormat::Jpeg, 90, output);
    ASSERT_TRUE(ImageFileRenderer::writeMetadata(output, *metadata));
    const std::optional<ImageMetadata> written = ImageFileRenderer::metadataWithoutOrientation(output);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->value(QStringLiteral("Exif.Photo.ColorSpace")), QStringLiteral("1"));
    EXPECT_EQ(written->value(QStringLiteral("Exif.Iop.InteroperabilityIndex")), QStringLiteral("R98"));
    EXPECT_EQ(written->value(QStringLiteral("Exif.Image.Make")), QStringLiteral("Tolvane Test Camera"));
}

} // namespace ImageColorProfileTestCases
