/*
 * Pins the image fingerprint down to its single bits and checks the distance between two
 * fingerprints. The picture is reduced to 9 columns by 8 rows, and each of the 8 neighbouring
 * pairs in a row gives one bit, set where the left pixel is brighter, which makes 8 bytes. Simple
 * pictures with known gradients give the expected bytes. A separate measure of detail decides
 * whether a picture is distinctive enough to be given a fingerprint for matching.
 */
#include "Features/Organization/PhotoLibrary/ImagePerceptualHash.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>

namespace {

using ImagePerceptualHash::Fingerprint;

// Each value passes through quint8 first, so bytes from 0x80 upward keep their bit pattern even
// where char is signed.
Fingerprint bytes(std::initializer_list<int> values)
{
    Fingerprint print;
    for (int value : values)
        print.append(char(quint8(value)));
    return print;
}

// Brightness as a function of the column, the same on every row.
QImage horizontalGradient(int width, int height, bool falling)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        // Integer steps from 0 in the first column to 255 in the last, so the width must be at
        // least 2 to avoid dividing by zero.
        const int level = 255 * x / (width - 1);
        const int gray = falling ? 255 - level : level;
        for (int y = 0; y < height; ++y)
            image.setPixel(x, y, qRgb(gray, gray, gray));
    }
    return image;
}

QImage solid(QRgb colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Only a drop in brightness sets a bit. Equal neighbours and rising ones both give 0, so flat
// pictures share the all-zero hash with a rising gradient. The tall, narrow case shows that the
// picture's proportions don't matter.
TEST(ImagePerceptualHashTest, KnownImagesHashToKnownBytes)
{
    const struct {
        const char* name;
        QImage image;
        quint8 everyByte;
    } cases[] = {
        {"white", solid(qRgb(255, 255, 255)), 0},
        {"black", solid(qRgb(0, 0, 0)), 0},
        {"mid gray", solid(qRgb(120, 120, 120)), 0},
        {"falling left to right", horizontalGradient(90, 40, true), 255},
        {"rising left to right", horizontalGradient(90, 40, false), 0},
        {"falling, tall and narrow", horizontalGradient(27, 200, true), 255},
    };
    for (const auto& c : cases) {
        const std::optional<Fingerprint> hash = ImagePerceptualHash::make(c.image);
        ASSERT_TRUE(hash) << c.name;
        EXPECT_EQ(*hash, Fingerprint(8, char(c.everyByte))) << c.name;
    }
}

// Mirroring turns every drop into a rise, so all 8 x 8 = 64 bits differ. This holds only without
// equal neighbours, which give 0 in both directions.
TEST(ImagePerceptualHashTest, MirroringInvertsAStrictGradient)
{
    const QImage falling = horizontalGradient(90, 40, true);
    const auto hash = ImagePerceptualHash::make(falling);
    const auto mirrored = ImagePerceptualHash::make(falling.mirrored(true, false));
    ASSERT_TRUE(hash && mirrored);
    EXPECT_EQ(ImagePerceptualHash::hammingDistance(*hash, *mirrored), 64);
}

TEST(ImagePerceptualHashTest, RowsAreTopFirstAndBitsLeastSignificantFirst)
{
    // At the hash's own size nothing is resampled: row r darkens once, between columns r and
    // r + 1, and the top row also between columns 6 and 7.
    QImage image(9, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 9; ++x) {
            // In row r the columns 0 to r are 200 and the rest 100, so the only drop falls between
            // columns r and r + 1 and sets bit r.
            const int gray = x <= y ? 200 : 100;
            image.setPixel(x, y, qRgb(gray, gray, gray));
        }
    }
    image.setPixel(7, 0, qRgb(50, 50, 50));
    image.setPixel(8, 0, qRgb(50, 50, 50));
    const auto hash = ImagePerceptualHash::make(image);
    ASSERT_TRUE(hash);
    // The top row drops at columns 0 and 6, which gives 0x01 + 0x40 = 0x41. The others hold a
    // single bit that moves up by one per row, from 0x02 to 0x80, so swapped rows or reversed bits
    // would both show.
    const Fingerprint expected = bytes({0x41, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80});
    EXPECT_EQ(*hash, expected);
}

// A null image yields an empty optional from all three functions, so callers have to check before
// they use the result.
TEST(ImagePerceptualHashTest, AnImageWithoutPixelsHasNoHash)
{
    EXPECT_FALSE(ImagePerceptualHash::make(QImage()));
    EXPECT_FALSE(ImagePerceptualHash::makeDistinctive(QImage()));
    EXPECT_FALSE(ImagePerceptualHash::detail(QImage()));
}

TEST(ImagePerceptualHashTest, NearFeaturelessPicturesHaveTooLittleDetailToFingerprint)
{
    // A phone screenshot, blank or a white page with lines of text, as the library's 72-pixel
    // thumbnail shows it.
    const auto page = [](int lines) {
        QImage image(1170, 2532, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font;
        font.setPixelSize(39);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // With 40 lines the last baseline lies at 253 + 39 * 58 = 2515, still inside the height of
        // 2532.
        for (int line = 0; line < lines; ++line)
            painter.drawText(98, 253 + line * 58, QStringLiteral("The quick brown fox jumps over the lazy dog, twice"));
        // Painting has to end before the image is scaled, so that the copy is taken from a
        // finished page.
        painter.end();
        // 72 / 1170 of the height 2532 is about 155.8, so 156 keeps the proportions although the
        // aspect ratio is ignored.
        return image.scaled(72, 156, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const QImage blank = page(0);
    const QImage twoLines = page(2);
    // The fault: their hashes lie within the near-duplicate distance of 5 bits.
    EXPECT_LE(
        ImagePerceptualHash::hammingDistance(*ImagePerceptualHash::make(blank), *ImagePerceptualHash::make(twoLines)),
        5);

    const struct {
        const char* name;
        QImage image;
        bool distinctive;
    } cases[] = {
        {"blank white", blank, false},
        {"blank black", solid(qRgb(0, 0, 0)), false},
        {"two lines of text", twoLines, false},
        {"a page full of text", page(40), true},
        {"a gradient", horizontalGradient(90, 40, true), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> detail = ImagePerceptualHash::detail(c.image);
        ASSERT_TRUE(detail);
        // The limit itself counts as enough detail.
        EXPECT_EQ(*detail >= ImagePerceptualHash::minimumDetail, c.distinctive) << *detail;
        const auto fingerprint = ImagePerceptualHash::makeDistinctive(c.image);
        EXPECT_EQ(fingerprint.has_value(), c.distinctive);
        if (fingerprint) {
            // The detail check only decides whether there is a fingerprint; when there is one, it
            // equals the plain hash.
            EXPECT_EQ(fingerprint, ImagePerceptualHash::make(c.image));
        }
    }
}

// Fingerprints of different lengths can't be compared and get the largest possible distance, which
// keeps them outside any near-duplicate limit. Two empty ones have distance 0. For 0x0f against
// 0xf0 all 8 bits differ, and the equal last bytes add nothing.
TEST(ImagePerceptualHashTest, HammingDistanceCountsDifferingBits)
{
    const qint64 never = std::numeric_limits<qint64>::max();
    const struct {
        Fingerprint a;
        Fingerprint b;
        qint64 distance;
    } cases[] = {
        {{}, {}, 0},
        {Fingerprint(8, 0), Fingerprint(8, 0), 0},
        {Fingerprint(8, 0), Fingerprint(8, char(255)), 64},
        {bytes({0x01, 0, 0, 0, 0, 0, 0, 0x80}), Fingerprint(8, 0), 2},
        {bytes({0x0f, 0, 0, 0, 0, 0, 0, 0x01}), bytes({0xf0, 0, 0, 0, 0, 0, 0, 0x01}), 8},
        {Fingerprint(8, 0), Fingerprint(7, 0), never},
        {Fingerprint(7, 0), Fingerprint(8, 0), never},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImagePerceptualHash::hammingDistance(c.a, c.b), c.distance) << c.a.size() << " vs " << c.b.size();
}

} // namespace
