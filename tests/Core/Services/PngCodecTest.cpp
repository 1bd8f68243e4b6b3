/*
 * Checks reduced-size PNG decoding and quick PNG encoding against results worked out separately.
 * For decoding, writePng packs a drawn picture into rows of the wanted kind and writePngRows
 * stores them through libpng; the decoded result is then compared with boxMean, computed from the
 * same source. Damaged, foreign and unreadable paths must give no image. For encoding, the bytes
 * are read back with Qt's own decoder and compared pixel by pixel.
 */
#include "Core/Services/PngCodec.h"

#include "Core/Services/ImageTestFiles.h"

#include <QBuffer>
#include <QColorSpace>
#include <QTemporaryDir>

#include <png.h>
#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The kind decides both the header fields and the byte layout of a row, so a new kind needs a
// branch in each of the two switches of writePng.
enum class Kind { Rgb, Rgba, Grey, PaletteWithClear, Rgb16 };

// libpng reports errors by a long jump: nothing here changes after it is armed.
bool writePngRows(std::FILE* file, png_bytep* rows, QSize size, int depth, int colorType, bool interlaced,
                  const std::vector<png_color>* palette)
{
    // The null callbacks leave libpng's default error handling, which jumps back to the setjmp
    // below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 when first called and non-zero when libpng jumps back after an error. The
    // structures are freed on both ways out; the file stays open for the caller to close.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), depth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency must be set before png_write_info, which writes the chunks that
    // precede the image data. The single tRNS entry makes palette entry 0 clear; PNG treats
    // entries without one as opaque.
    if (palette) {
        png_set_PLTE(png, info, palette->data(), int(palette->size()));
        png_byte clear = 0;
        png_set_tRNS(png, info, &clear, 1, nullptr);
    }
    png_write_info(png, info);
    // Takes the whole picture and runs all the Adam7 passes itself, so the rows are prepared alike
    // for plain and interlaced files.
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Writes `image` (ARGB32) as a PNG of `kind` with libpng, which Qt cannot do for interlaced,
// palette-with-transparency or 16-bit files.
bool writePng(const QString& path, const QImage& source, Kind kind, bool interlaced)
{
    // RGBA8888 stores its bytes as red, green, blue, alpha on every platform, which is what the
    // p[0] to p[3] accesses below rely on.
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    const int w = image.width(), h = image.height();
    // Here channels counts the bytes per pixel in a row, not the colour channels: 16-bit RGB needs
    // 3 * 2 = 6, so a row of 75 pixels takes 450 bytes.
    int colorType = PNG_COLOR_TYPE_RGB, depth = 8, channels = 3;
    switch (kind) {
    case Kind::Rgb:
        break;
    case Kind::Rgba:
        colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        channels = 4;
        break;
    case Kind::Grey:
        colorType = PNG_COLOR_TYPE_GRAY;
        channels = 1;
        break;
    case Kind::PaletteWithClear:
        colorType = PNG_COLOR_TYPE_PALETTE;
        channels = 1;
        break;
    case Kind::Rgb16:
        depth = 16;
        channels = 6;
        break;
    }
    // Palette: the first 255 colours seen, the rest mapped to entry 0; entry 0 is clear.
    std::vector<png_color> palette(1, png_color{0, 0, 0});
    std::vector<std::vector<png_byte>> rows(size_t(h), std::vector<png_byte>(size_t(w) * channels));
    for (int y = 0; y < h; ++y) {
        const uchar* p = image.constScanLine(y);
        png_byte* out = rows[size_t(y)].data();
        for (int x = 0; x < w; ++x, p += 4) {
            switch (kind) {
            case Kind::Rgb:
                out[3 * x] = p[0];
                out[3 * x + 1] = p[1];
                out[3 * x + 2] = p[2];
                break;
            case Kind::Rgba:
                std::copy(p, p + 4, out + 4 * x);
                break;
            case Kind::Grey:
                // One channel is enough because the caller has already turned the source grey,
                // making all three equal.
                out[x] = p[0];
                break;
            case Kind::Rgb16:
                // Writing the byte twice scales it exactly: 255 becomes 65535 and v becomes v *
                // 257. Reducing to eight bits gives v back, and the order of the two bytes does
                // not matter.
                for (int c = 0; c < 3; ++c)
                    out[6 * x + 2 * c] = out[6 * x + 2 * c + 1] = p[c];
                break;
            case Kind::PaletteWithClear: {
                png_byte index = 0;
                if (p[3] != 0) {
                    // The search starts at 1 because entry 0 is black but clear; an opaque black
                    // pixel matched to it would vanish.
                    for (size_t i = 1; i < palette.size(); ++i)
                        if (palette[i].red == p[0] && palette[i].green == p[1] && palette[i].blue == p[2])
                            index = png_byte(i);
                    // The limit keeps the index within a byte, the last one being 255. The test
                    // picture stays far below it, with 4 bands * 7 blue steps plus white, or 29
                    // opaque colours at most.
                    if (index == 0 && palette.size() < 256) {
                        index = png_byte(palette.size());
                        palette.push_back({p[0], p[1], p[2]});
                    }
                }
                out[x] = index;
                break;
            }
            }
        }
    }
    // These point into the row buffers, so rows must not be resized or destroyed until libpng has
    // finished.
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    const bool written = writePngRows(file, pointers.data(), QSize(w, h), depth, colorType, interlaced,
                                      kind == Kind::PaletteWithClear ? &palette : nullptr);
    // fclose comes first in the expression so that the file is closed even after a failed write.
    // Its result counts too, because buffered data may fail to reach the disk only at this point.
    return std::fclose(file) == 0 && written;
}

// Four bands of colour, a diagonal and a clear corner: blocks mix colours and transparency.
QImage testPicture(int w, int h, bool clearCorner)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Splits the width into bands 0 to 3: with w = 75, x = 18 gives 72 / 75 = 0 and x = 19
            // gives 76 / 75 = 1.
            const int band = x * 4 / w;
            QRgb c = qRgb(band * 80, 255 - band * 60, (x + y) % 7 * 36);
            if (x == y)
                c = qRgb(255, 255, 255);
            // Tested after the diagonal so that the corner is clear throughout. At 75 x 41 it
            // covers x < 25 and y < 13, so with a shrink of 3 the blocks starting at x = 24 or y =
            // 12 mix clear and coloured pixels.
            if (clearCorner && x < w / 3 && y < h / 3)
                c = qRgba(0, 0, 0, 0);
            image.setPixel(x, y, c);
        }
    return image;
}

// The premultiplied mean of each block, as the reduction must give it.
QImage boxMean(const QImage& source, int shrink)
{
    // Averaging premultiplied values weights each colour by its alpha, so clear pixels do not
    // darken the colour of their block. For this format pixel and setPixel handle the stored
    // premultiplied values directly.
    const QImage p = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Rounds up so that a partial block still gets a pixel: 75 x 41 with a shrink of 17 gives 5 x
    // 3.
    const int ow = (p.width() + shrink - 1) / shrink, oh = (p.height() + shrink - 1) / shrink;
    QImage out(ow, oh, QImage::Format_ARGB32_Premultiplied);
    for (int oy = 0; oy < oh; ++oy)
        for (int ox = 0; ox < ow; ++ox) {
            long sum[4] = {}, n = 0;
            // Blocks are cut off at the picture's edge and n counts only real pixels. With a
            // shrink of 17 the last block spans x 68 to 74 and y 34 to 40, so its mean divides by
            // 49, not 289.
            for (int y = oy * shrink; y < std::min(p.height(), (oy + 1) * shrink); ++y)
                for (int x = ox * shrink; x < std::min(p.width(), (ox + 1) * shrink); ++x, ++n) {
                    const QRgb c = p.pixel(x, y);
                    sum[0] += qRed(c), sum[1] += qGreen(c), sum[2] += qBlue(c), sum[3] += qAlpha(c);
                }
            // Adding n / 2 rounds to the nearest integer: a sum of 10 over 4 pixels gives 12 / 4 =
            // 3.
            const auto mean = [n](long s) { return int((s + n / 2) / n); };
            out.setPixel(ox, oy, qRgba(mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3])));
        }
    return out;
}

// Walks the size of the first image, so the second must be at least as large; the caller asserts
// equal sizes beforehand.
int largestDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

} // namespace

// Every kind of PNG, plain and interlaced, with blocks that do not divide the picture: each
// reduced pixel is the mean of its block.
TEST(PngCodec, ReducedPixelsAreTheMeansOfTheirBlocks)
{
    QTemporaryDir dir;
    struct Case {
        Kind kind;
        bool hasAlpha;
    };
    for (const Case c : {Case{Kind::Rgb, false}, Case{Kind::Rgba, true}, Case{Kind::Grey, false},
                         Case{Kind::PaletteWithClear, true}, Case{Kind::Rgb16, false}}) {
        for (const bool interlaced : {false, true}) {
            // 1 keeps every pixel, 17 leaves partial blocks on both axes, and 200 exceeds both
            // sides, so the whole picture becomes one pixel.
            for (const int shrink : {1, 3, 4, 17, 200}) {
                SCOPED_TRACE(testing::Message()
                             << "kind " << int(c.kind) << " interlaced " << interlaced << " shrink " << shrink);
                QImage source = testPicture(75, 41, c.hasAlpha);
                // The source itself is made grey, so boxMean averages the same values that the
                // file stores.
                if (c.kind == Kind::Grey)
                    source = source.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
                const QString path = dir.filePath(QStringLiteral("p.png"));
                ASSERT_TRUE(writePng(path, source, c.kind, interlaced));
                const std::optional<QImage> reduced = PngCodec::decodeReduced(path, shrink, 1'000'000);
                ASSERT_TRUE(reduced.has_value());
                const QImage expected = boxMean(source, shrink);
                ASSERT_EQ(reduced->size(), expected.size());
                EXPECT_EQ(reduced->hasAlphaChannel(), c.hasAlpha);
                // Compared in the premultiplied form that boxMean returns, with one level allowed
                // for rounding differences.
                EXPECT_LE(largestDifference(reduced->convertToFormat(QImage::Format_ARGB32_Premultiplied), expected),
                          1);
            }
        }
    }
}

TEST(PngCodec, RefusesWhatItCannotReadWhole)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.png"));
    ASSERT_TRUE(writePng(good, testPicture(64, 64, false), Kind::Rgb, true));
    EXPECT_TRUE(PngCodec::isPngFile(good));
    // The limit is 4095 for a picture of 4096 pixels. It applies to the source size, as the
    // reduced 16 x 16 result would fit easily.
    EXPECT_FALSE(PngCodec::decodeReduced(good, 4, 64 * 64 - 1).has_value()) << "more pixels than allowed";

    const QString cut = dir.filePath(QStringLiteral("cut.png"));
    ASSERT_TRUE(QFile::copy(good, cut));
    // Cutting off the last third loses image data, and the decoder must then give nothing rather
    // than a partly filled picture.
    ASSERT_TRUE(ImageTestFiles::truncateFile(cut, QFileInfo(cut).size() * 2 / 3));

    const QString text = dir.filePath(QStringLiteral("text.png"));
    ASSERT_TRUE(ImageTestFiles::writeText(text, "not a picture\n"));
    const QString fifo = dir.filePath(QStringLiteral("fifo.png"));
    // Opening a pipe for reading normally blocks until a writer appears, and none does here, so a
    // decoder that simply opened the path would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    for (const QString& path : {cut, text, fifo, dir.filePath(QStringLiteral("missing.png"))}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(PngCodec::decodeReduced(path, 4, 1'000'000).has_value());
    }
    EXPECT_FALSE(PngCodec::isPngFile(text));
}

TEST(PngCodec, KeepsTheColourProfile)
{
    QTemporaryDir dir;
    QImage image = testPicture(40, 40, false).convertToFormat(QImage::Format_RGB32);
    image.setColorSpace(QColorSpace::DisplayP3);
    const QString path = dir.filePath(QStringLiteral("p3.png"));
    ASSERT_TRUE(image.save(path));
    const std::optional<QImage> reduced = PngCodec::decodeReduced(path, 2, 1'000'000);
    ASSERT_TRUE(reduced.has_value());
    EXPECT_EQ(reduced->colorSpace(), QColorSpace(QColorSpace::DisplayP3));
}

// The quick writer's file reads back as the same pixels in every format a picture comes in (the
// alpha of a translucent one kept, premultiplied ones converted), with its density and, beside
// sRGB, its colour profile; a photo is not much larger than at zlib's fastest level.
TEST(PngCodec, QuickFilesReadBackAsTheSamePixels)
{
    QImage noisy = ImageTestFiles::noisyImage(123, 45).convertToFormat(QImage::Format_ARGB32);
    // Every third column gets its own alpha. Pixel (0, 0) is fully clear yet has blue 90, and in
    // ARGB32 that hidden colour must survive as well.
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); x += 3)
            noisy.setPixel(x, y, qRgba(x % 256, y * 5 % 256, 90, (x * 7 + y) % 256));
    // The two densities differ so that swapped axes would show.
    noisy.setDotsPerMeterX(5905);
    noisy.setDotsPerMeterY(2953);
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Grayscale8, QImage::Format_RGB888,
          QImage::Format_ARGB32_Premultiplied, QImage::Format_Indexed8}) {
        SCOPED_TRACE(int(format));
        const QImage picture = noisy.convertToFormat(format);
        const QByteArray bytes = PngCodec::encodeQuick(picture);
        QImage back;
        ASSERT_TRUE(back.loadFromData(bytes, "PNG"));
        EXPECT_EQ(back.hasAlphaChannel(), picture.hasAlphaChannel());
        EXPECT_EQ(back.dotsPerMeterX(), 5905);
        EXPECT_EQ(back.dotsPerMeterY(), 2953);
        // Taken from the converted picture, not from noisy, because formats such as Grayscale8 and
        // Indexed8 lose detail before the encoder sees them.
        const QImage expected = picture.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(back.size(), expected.size());
        back.convertTo(QImage::Format_ARGB32);
        // Counting the differing pixels gives one failure per format instead of one per pixel.
        int differing = 0;
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x)
                differing += back.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }

    QImage wide = noisy.convertToFormat(QImage::Format_RGB32);
    wide.setColorSpace(QColorSpace::DisplayP3);
    QImage back;
    ASSERT_TRUE(back.loadFromData(PngCodec::encodeQuick(wide), "PNG"));
    EXPECT_EQ(back.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    wide.setColorSpace(QColorSpace::SRgb);
    ASSERT_TRUE(back.loadFromData(PngCodec::encodeQuick(wide), "PNG"));
    // For sRGB the file may carry the profile or leave it out; any other valid profile fails.
    EXPECT_FALSE(back.colorSpace().isValid() && back.colorSpace() != QColorSpace(QColorSpace::SRgb));
    EXPECT_TRUE(PngCodec::encodeQuick(QImage()).isEmpty());

    // A real photo: within a tenth of what zlib's fastest level with every filter gives.
    QImage photo(QStringLiteral("/usr/share/backgrounds/mate/nature/Blinds.jpg"));
    // The comparison needs this wallpaper on the machine; without it the test fails here rather
    // than being skipped.
    ASSERT_FALSE(photo.isNull());
    photo.convertTo(QImage::Format_RGB32);
    QByteArray fastest;
    QBuffer buffer(&fastest);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    // Qt's PNG writer turns the quality into a zlib level: (100 - 80) * 9 / 91 gives 1.
    ASSERT_TRUE(photo.save(&buffer, "PNG", 80));
    EXPECT_LT(PngCodec::encodeQuick(photo).size(), fastest.size() * 11 / 10);
}
