#include "Core/Services/ImageColorProfile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QPointF>

#include <png.h>

#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <map>

namespace {

// A JPEG's ICC profile, split over APP2 "ICC_PROFILE" segments numbered 1…count, read up to the
// first scan; empty when there is none or its pieces do not add up.
QByteArray jpegIccProfile(QFile& file)
{
    const auto byteAt = [&file]() -> int {
        char c = 0;
        return file.getChar(&c) ? int(uchar(c)) : -1;
    };
    if (byteAt() != 0xFF || byteAt() != 0xD8)
        return {};
    static const QByteArray iccSignature("ICC_PROFILE\0", 12);
    std::map<int, QByteArray> pieces;
    int count = 0;
    for (int segments = 0; segments < 4096; ++segments) {
        if (byteAt() != 0xFF)
            return {};
        int marker = byteAt();
        while (marker == 0xFF)
            marker = byteAt();
        if (marker < 0 || marker == 0xDA || marker == 0xD9)
            break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a length
        const int high = byteAt();
        const int low = byteAt();
        if (high < 0 || low < 0 || (high << 8 | low) < 2)
            return {};
        const qint64 length = (high << 8 | low) - 2;
        const qint64 next = file.pos() + length;
        if (marker == 0xE2 && length > 14 && file.peek(12) == iccSignature) {
            const QByteArray segment = file.read(length);
            if (segment.size() != length)
                return {};
            const int number = uchar(segment[12]);
            const int total = uchar(segment[13]);
            if (number < 1 || total < 1 || number > total || (count != 0 && total != count))
                return {};
            count = total;
            pieces[number] = segment.mid(14);
        }
        if (!file.seek(next))
            return {};
    }
    if (count == 0 || int(pieces.size()) != count)
        return {};
    QByteArray profile;
    for (const auto& [number, piece] : pieces)
        profile += piece;
    return profile;
}

// What a PNG's header chunks say of its colours.
struct PngColourChunks {
    QByteArray iccProfile;
    bool sRgb = false;
    double gamma = 0;                                    // the gAMA value (1/2.2 is 0.45455); 0 when absent
    std::optional<std::array<double, 8>> chromaticities; // cHRM: white, red, green, blue (x, y)
};

void iccPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}
void iccPngWarning(png_structp, png_const_charp) {}

// Reads the chunks before the image data. Arms its own jump: no object with a destructor lives here.
bool readPngColourHeader(png_structp png, png_infop info, std::FILE* file)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_read_info(png, info);
    return true;
}

std::optional<PngColourChunks> pngColourChunks(const QString& path)
{
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, iccPngError, iccPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::optional<PngColourChunks> chunks;
    if (png && info && readPngColourHeader(png, info, file)) {
        PngColourChunks read;
        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        if (png_get_iCCP(png, info, &name, &compression, &profile, &length) == PNG_INFO_iCCP && profile && length > 0)
            read.iccProfile = QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length));
        read.sRgb = png_get_valid(png, info, PNG_INFO_sRGB) != 0;
        double gamma = 0;
        if (png_get_gAMA(png, info, &gamma) == PNG_INFO_gAMA)
            read.gamma = gamma;
        std::array<double, 8> c{};
        if (png_get_cHRM(png, info, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]) == PNG_INFO_cHRM)
            read.chromaticities = c;
        chunks = read;
    }
    if (png)
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    std::fclose(file);
    return chunks;
}

bool startsAsJpeg(QFile& file)
{
    return file.peek(2) == QByteArray("\xFF\xD8", 2);
}

bool startsAsPng(QFile& file)
{
    return file.peek(8) == QByteArray("\x89PNG\r\n\x1A\n", 8);
}

// A usable space other than sRGB.
std::optional<QColorSpace> otherThanSRgb(const QColorSpace& space)
{
    if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb))
        return std::nullopt;
    return space;
}

} // namespace

namespace ImageColorProfile {

std::optional<QColorSpace> declaredColorSpace(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (startsAsJpeg(file)) {
        const QByteArray profile = jpegIccProfile(file);
        return profile.isEmpty() ? std::nullopt : otherThanSRgb(QColorSpace::fromIccProfile(profile));
    }
    if (!startsAsPng(file))
        return std::nullopt;
    file.close();
    const std::optional<PngColourChunks> chunks = pngColourChunks(path);
    if (!chunks)
        return std::nullopt;
    // A profile or an sRGB chunk outranks gAMA and cHRM, as the format orders them.
    if (!chunks->iccProfile.isEmpty())
        return otherThanSRgb(QColorSpace::fromIccProfile(chunks->iccProfile));
    if (chunks->sRgb || chunks->gamma <= 0)
        return std::nullopt;
    // gAMA 1/2.2 is what writers store for sRGB pictures; read as a pure power curve it would
    // darken every shadow, so it stays sRGB. Another exponent (a linear 1.0 file) is converted.
    const double exponent = 1.0 / chunks->gamma;
    if (std::abs(exponent - 2.2) < 0.05)
        return std::nullopt;
    if (const auto& c = chunks->chromaticities) {
        const QColorSpace space(QPointF((*c)[0], (*c)[1]), QPointF((*c)[2], (*c)[3]), QPointF((*c)[4], (*c)[5]),
                                QPointF((*c)[6], (*c)[7]), QColorSpace::TransferFunction::Gamma, float(exponent));
        if (space.isValid())
            return space;
    }
    return otherThanSRgb(QColorSpace(QColorSpace::Primaries::SRgb, float(exponent)));
}

void convertToSRgb(QImage& image, const QString& path)
{
    if (image.isNull())
        return;
    QFile file(path);
    const bool ownHeader = file.open(QIODevice::ReadOnly) && (startsAsJpeg(file) || startsAsPng(file));
    file.close();
    // The readers of other formats (TIFF, WebP) attach the profile they found.
    const std::optional<QColorSpace> source = ownHeader ? declaredColorSpace(path) : otherThanSRgb(image.colorSpace());
    image.setColorSpace(QColorSpace());
    const bool grey = image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16;
    if (!source || grey)
        return;
    image.setColorSpace(*source);
    image.convertToColorSpace(QColorSpace::SRgb);
    image.setColorSpace(QColorSpace());
}

} // namespace ImageColorProfile
