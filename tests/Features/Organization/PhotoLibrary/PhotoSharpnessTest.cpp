#include "Features/Organization/PhotoLibrary/PhotoSharpness.h"

#include "BlurPhotoFixture.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityAnalysisService.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Blocks of 8 pixels in mid tones: crisp edges every way.
QImage blocks(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[x] = uchar(60 + ((x / 8) * 7 + (y / 8) * 13) % 5 * 30);
    return image;
}

// Whether the review rule (no face, nothing clipped) calls the picture blurry.
bool suggested(const QImage& image)
{
    const PhotoSharpness measured = PhotoSharpness::measure(image);
    PhotoQualityScore score{measured.value, 0, std::nullopt};
    score.judged = measured.judged;
    return PhotoQualityAnalysisService::isSuggested(score);
}

} // namespace

// (Motion blur is held to on the real photographs below: a synthetic pattern has texture every
// way in every tile, which photographs do not.)
TEST(PhotoSharpnessTest, BlurLowersTheValueAndFlatnessIsNotJudged)
{
    const QImage sharp = blocks(640, 480);
    QImage gradient(640, 480, QImage::Format_Grayscale8);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            gradient.scanLine(y)[x] = uchar(40 + x * 150 / 640);
    // Upright stripes with crisp edges: texture one way only, and that way sharp.
    QImage stripes(640, 480, QImage::Format_Grayscale8);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            stripes.scanLine(y)[x] = uchar((x / 6) % 2 ? 190 : 60);
    struct Case {
        const char* name;
        QImage image;
        bool judged;
        bool suggested;
    };
    const QList<Case> cases{
        {"sharp blocks", sharp, true, false},
        {"gaussian sigma 3", BlurPhotoFixture::gaussianBlurred(sharp, 3), true, true},
        {"sharp stripes", stripes, true, false},
        {"one gray level", blocks(640, 480).copy(0, 0, 4, 4).scaled(640, 480), false, false},
        {"a soft gradient", gradient, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PhotoSharpness::measure(c.image).judged, c.judged) << c.name;
        EXPECT_EQ(suggested(c.image), c.suggested) << c.name;
    }
    EXPECT_GT(PhotoSharpness::measure(sharp).value,
              PhotoSharpness::measure(BlurPhotoFixture::gaussianBlurred(sharp, 2)).value);
    EXPECT_EQ(PhotoSharpness::measure(QImage()), PhotoSharpness{});
}

TEST(PhotoSharpnessTest, TheRenderingIsGrayAndNeverLargerThanItsSide)
{
    const QImage large = PhotoSharpness::rendering(blocks(3000, 2000));
    EXPECT_EQ(large.size(), QSize(1024, 682));
    EXPECT_EQ(large.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(PhotoSharpness::rendering(blocks(300, 200)).size(), QSize(300, 200));
    // Transparent parts count as white paper.
    QImage clear(64, 64, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_EQ(PhotoSharpness::rendering(clear).pixelColor(5, 5), QColor(Qt::white));
}

// Real photographs with planted blur, their untouched copies and flat sharp pictures: the rule
// finds the blurred ones and leaves the sharp and flat ones alone, as a person would.
TEST(PhotoSharpnessTest, LabelledPhotographsMeetPrecisionAndRecall)
{
    const QList<BlurPhotoFixture::Picture> set = BlurPhotoFixture::make(false);
    qsizetype photos = 0;
    int truePositives = 0, falsePositives = 0, missed = 0;
    QStringList wrong;
    for (const BlurPhotoFixture::Picture& picture : set) {
        photos += picture.label == BlurPhotoFixture::Label::sharp;
        const bool flagged = suggested(picture.image);
        if (BlurPhotoFixture::counts(picture)) {
            flagged ? ++truePositives : ++missed;
            if (!flagged)
                wrong << QStringLiteral("missed ") + picture.name;
        } else if (flagged && picture.label != BlurPhotoFixture::Label::blurred) {
            ++falsePositives;
            wrong << QStringLiteral("flagged ") + picture.name;
        }
        if (picture.label == BlurPhotoFixture::Label::flat) {
            EXPECT_FALSE(flagged) << picture.name.toStdString();
        }
    }
    ASSERT_GE(photos, 20) << "the photographs of mate-backgrounds, lomiri-wallpapers-16.04 and ukui-wallpapers are "
                             "missing (scripts/install-deps.sh)";
    const double precision = double(truePositives) / std::max(1, truePositives + falsePositives);
    const double recall = double(truePositives) / std::max(1, truePositives + missed);
    EXPECT_GE(precision, 0.9) << wrong.join(u", ").toStdString();
    EXPECT_GE(recall, 0.8) << wrong.join(u", ").toStdString();
}
