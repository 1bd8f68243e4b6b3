/*
 * Checks the enhancement filter chain on small pictures built in memory: which steps a set of
 * values switches on, and how the pixels move. The tests draw a card, render it through
 * ImageEnhancementChain::apply and compare measures such as mean, quantile or chroma before and
 * after, asking for a direction and a minimum change where exact colours do not matter. Exact
 * equality is kept for what must not vary, such as grey output, alpha, pixels far from an edge,
 * and parallel against serial renders. The preset table is checked here too, because its values
 * feed several of the tests.
 */
#include "Features/Enhancement/ImageEnhancementChain.h"
#include "Features/Enhancement/ImageEnhancementSettings.h"

#include <QImage>
#include <QList>
#include <QtConcurrent/QtConcurrentMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using Chain = ImageEnhancementChain::Step;
using Preset = ImageEnhancementPreset;

// --- Cards ------------------------------------------------------------------------------------

QImage greyCard(int value, int width = 32, int height = 24)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(value, value, value));
    return image;
}

// A left-to-right grey ramp over every level, with a gentle vertical change so rows differ.
QImage gradientCard(int width = 256, int height = 48)
{
    // At the default width of 256 the level equals x, and y % 3 - 1 shifts the rows by -1, 0 or 1;
    // the clamp holds the ends within 0 to 255. The width must be at least 2, as width - 1 is the
    // divisor.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = std::clamp(x * 255 / (width - 1) + (y % 3) - 1, 0, 255);
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

// Six mid-toned colour patches side by side, away from the clipping ends.
QImage colourCard()
{
    static const QRgb patches[] = {qRgb(180, 70, 60),  qRgb(70, 160, 80),  qRgb(60, 90, 190),
                                   qRgb(190, 170, 70), qRgb(150, 80, 170), qRgb(80, 170, 170)};
    QImage image(6 * 16, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, patches[x / 16]);
    return image;
}

// A vertical edge between two tinted mid-greys.
QImage edgeCard()
{
    // Columns 0 to 31 are dark and 32 to 63 light. On both sides blue is 10 above green and red 10
    // below it, so a change of tint shows up as a changed difference.
    QImage image(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, x < 32 ? qRgb(90, 100, 110) : qRgb(150, 160, 170));
    return image;
}

// The colour card with an alpha that climbs by 5 per column and wraps: 0 at x 0, 255 at x 51, 4 at
// x 52.
QImage alphaCard()
{
    // ARGB32 stores colours without multiplying them by alpha, so they survive even where alpha is
    // 0.
    QImage image = colourCard().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (image.pixel(x, y) & 0x00ffffffu) | (QRgb((x * 5) % 256) << 24));
    return image;
}

// --- Measures ---------------------------------------------------------------------------------

double luma(QRgb p)
{
    // The weights add up to 1, so a grey pixel of level v has a luma of v.
    return 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
}

std::vector<double> lumas(const QImage& image)
{
    std::vector<double> values;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            values.push_back(luma(image.pixel(x, y)));
    std::sort(values.begin(), values.end());
    return values;
}

// Picks from the sorted lumas by position, without interpolating; q runs from 0 to 1 and the image
// must have pixels. On the 256 by 48 ramp a q of 0.75 gives index 9215 of 12288 values.
double quantile(const QImage& image, double q)
{
    const std::vector<double> values = lumas(image);
    return values[size_t(q * double(values.size() - 1))];
}

double meanOf(const QImage& image, const std::function<double(QRgb)>& measure)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += measure(image.pixel(x, y));
    return sum / (double(image.width()) * image.height());
}

// The gap between the strongest and weakest channel: 0 for a grey, 120 for the patch (180, 70,
// 60).
double chroma(QRgb p)
{
    return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)});
}

// Walks the size of a, so b must be at least as large; the callers assert equal sizes first. Alpha
// counts like a colour channel.
int largestChannelDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

// Starts from neutral so that a row states only the values it is about and the other adjustments
// stay out of the result.
ImageEnhancementSettings with(const std::function<void(ImageEnhancementSettings&)>& change)
{
    ImageEnhancementSettings settings = ImageEnhancementSettings::neutral();
    change(settings);
    return settings;
}

// --- Presets and steps --------------------------------------------------------------------------

TEST(ImageEnhancementPresetTest, TableOrderRawValuesAndTitles)
{
    // The order matters: a preset's enum value is its index in this list.
    const QStringList raw{QStringLiteral("还原"), QStringLiteral("清晰"), QStringLiteral("通透"),
                          QStringLiteral("暖色"), QStringLiteral("冷色"), QStringLiteral("胶片"),
                          QStringLiteral("日系"), QStringLiteral("鲜明"), QStringLiteral("电影"),
                          QStringLiteral("复古"), QStringLiteral("黑白")};
    const QList<Preset>& cases = ImageEnhancementPresets::allCases();
    ASSERT_EQ(cases.size(), raw.size());
    for (int i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(int(cases[i]), i);
        EXPECT_EQ(ImageEnhancementPresets::rawValue(cases[i]), raw[i]);
        EXPECT_EQ(ImageEnhancementPresets::fromRawValue(raw[i]), cases[i]);
        EXPECT_EQ(ImageEnhancementPresets::titleKey(cases[i]), QStringLiteral("image-enhancement.preset.") + raw[i]);
        EXPECT_NE(ImageEnhancementPresets::title(cases[i]), ImageEnhancementPresets::titleKey(cases[i]));
    }
    // Only a whole raw value matches: this is the first half of an existing one, and the next is
    // an English name.
    EXPECT_FALSE(ImageEnhancementPresets::fromRawValue(u"黑"));
    EXPECT_FALSE(ImageEnhancementPresets::fromRawValue(u"monochrome"));
    EXPECT_EQ(ImageEnhancementPresets::settings(Preset::Original), ImageEnhancementSettings::neutral());
    const ImageEnhancementSettings cinematic = ImageEnhancementPresets::settings(Preset::Cinematic);
    // The braces fill the fields in declaration order, so reordering the struct would change what
    // this line compares.
    EXPECT_EQ(cinematic, (ImageEnhancementSettings{-0.02f, 1.3f, 0.95f, 7200, 0.85f, 0.2f, 0.7f}));
}

TEST(ImageEnhancementChainTest, StepsRunOnlyAwayFromNeutral)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // ColorControls is expected in each row, even the neutral one. Temperature drops out at 6500
    // K, highlights and shadows share one step that either can switch on, and sharpening needs a
    // value above zero.
    const struct {
        const char* name;
        ImageEnhancementSettings settings;
        QList<Chain> steps;
    } rows[] = {
        {"neutral", ImageEnhancementSettings::neutral(), {Chain::ColorControls}},
        {"warm",
         ImageEnhancementPresets::settings(Preset::Warm),
         {Chain::ColorControls, Chain::Temperature, Chain::HighlightsShadows, Chain::Sharpening}},
        {"cool",
         ImageEnhancementPresets::settings(Preset::Cool),
         {Chain::ColorControls, Chain::Temperature, Chain::HighlightsShadows, Chain::Sharpening}},
        {"vibrant at 6500 K",
         ImageEnhancementPresets::settings(Preset::Vibrant),
         {Chain::ColorControls, Chain::HighlightsShadows, Chain::Sharpening}},
        {"shadows only", with([](auto& s) { s.shadows = 0.1f; }), {Chain::ColorControls, Chain::HighlightsShadows}},
        {"highlights only",
         with([](auto& s) { s.highlights = 0.9f; }),
         {Chain::ColorControls, Chain::HighlightsShadows}},
        {"negative sharpness", with([](auto& s) { s.sharpness = -0.5f; }), {Chain::ColorControls}},
        {"non-finite values",
         with([&](auto& s) {
             // These non-finite values must read as neutral, so none of the optional steps runs.
             s.temperature = nan;
             s.highlights = infinity;
             s.shadows = -infinity;
             s.sharpness = nan;
         }),
         {Chain::ColorControls}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ImageEnhancementChain::steps(row.settings), row.steps) << row.name;
}

// --- Pixels -------------------------------------------------------------------------------------

TEST(ImageEnhancementChainTest, NeutralAndNonFiniteSettingsLeaveEveryCardAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ImageEnhancementSettings allNaN{nan, nan, nan, nan, nan, nan, nan};
    const QList<QImage> cards{greyCard(0), greyCard(128), greyCard(255), gradientCard(), colourCard(), alphaCard()};
    // All-NaN settings must behave like neutral ones and not spread into the pixels.
    for (const ImageEnhancementSettings& settings : {ImageEnhancementSettings::neutral(), allNaN}) {
        for (int i = 0; i < cards.size(); ++i) {
            const QImage out = ImageEnhancementChain::apply(cards[i], settings);
            ASSERT_EQ(out.size(), cards[i].size()) << i;
            // One level of difference is allowed for rounding.
            EXPECT_LE(largestChannelDifference(out, cards[i]), 1) << "card " << i;
        }
    }
}

TEST(ImageEnhancementChainTest, EachAdjustmentMovesTheCardTheRightWay)
{
    const QImage grey = greyCard(128);
    const QImage gradient = gradientCard();
    const QImage colours = colourCard();
    // The floor of 1 keeps a pixel without blue from dividing by zero. A neutral grey has a ratio
    // of 1.
    const auto redOverBlue = [](QRgb p) { return double(qRed(p)) / std::max(1, qBlue(p)); };
    const auto channelMean = [](QRgb p) { return (qRed(p) + qGreen(p) + qBlue(p)) / 3.0; };
    // The distance between the quartiles. On the plain ramp it is 191 - 63 = 128 levels, so the
    // contrast rows ask for more than about 166 or less than about 90.
    const auto spread = [](const QImage& image) { return quantile(image, 0.75) - quantile(image, 0.25); };

    struct Row {
        const char* name;
        QImage card;
        ImageEnhancementSettings settings;
        std::function<bool(const QImage& before, const QImage& after)> holds;
    };
    const Row rows[] = {
        {"warm raises R/B on grey", grey, ImageEnhancementPresets::settings(Preset::Warm),
         [&](auto& b, auto& a) { return meanOf(a, redOverBlue) > meanOf(b, redOverBlue) + 0.05; }},
        {"cool lowers R/B on grey", grey, ImageEnhancementPresets::settings(Preset::Cool),
         [&](auto& b, auto& a) { return meanOf(a, redOverBlue) < meanOf(b, redOverBlue) - 0.05; }},
        {"3000 K is warmer than 5200 K", grey, with([](auto& s) { s.temperature = 3000; }),
         [&](auto&, auto& a) {
             // Compared with a second render, not with the card: the lower temperature must give
             // the higher red to blue ratio.
             const QImage warm =
                 ImageEnhancementChain::apply(greyCard(128), with([](auto& s) { s.temperature = 5200; }));
             return meanOf(a, redOverBlue) > meanOf(warm, redOverBlue);
         }},
        {"saturation up widens chroma", colours, with([](auto& s) { s.saturation = 1.5f; }),
         [&](auto& b, auto& a) { return meanOf(a, chroma) > meanOf(b, chroma) * 1.3; }},
        {"saturation down narrows chroma", colours, with([](auto& s) { s.saturation = 0.5f; }),
         [&](auto& b, auto& a) { return meanOf(a, chroma) < meanOf(b, chroma) * 0.7; }},
        {"saturation down keeps luma", colours, with([](auto& s) { s.saturation = 0.0f; }),
         [&](auto& b, auto& a) { return std::abs(meanOf(a, luma) - meanOf(b, luma)) < 1.0; }},
        {"contrast up spreads the ramp", gradient, with([](auto& s) { s.contrast = 1.5f; }),
         [&](auto& b, auto& a) { return spread(a) > spread(b) * 1.3; }},
        {"contrast down gathers the ramp", gradient, with([](auto& s) { s.contrast = 0.6f; }),
         [&](auto& b, auto& a) { return spread(a) < spread(b) * 0.7; }},
        {"contrast turns about mid-grey", greyCard(128), with([](auto& s) { s.contrast = 2.0f; }),
         [&](auto& b, auto& a) { return std::abs(meanOf(a, channelMean) - meanOf(b, channelMean)) <= 1.0; }},
        {"brightness up lifts the mean", gradient, with([](auto& s) { s.brightness = 0.1f; }),
         [&](auto& b, auto& a) { return meanOf(a, channelMean) > meanOf(b, channelMean) + 20; }},
        {"brightness down lowers the mean", gradient, with([](auto& s) { s.brightness = -0.1f; }),
         [&](auto& b, auto& a) { return meanOf(a, channelMean) < meanOf(b, channelMean) - 20; }},
        {"highlights below 1 lower the top quantiles", gradient, with([](auto& s) { s.highlights = 0.6f; }),
         [&](auto& b, auto& a) {
             // The bright end must fall, with the larger margin asked nearer the top, while the
             // dark end may move by 2 levels at most. On this card the 0.9 quantile starts at 230.
             return quantile(a, 0.9) < quantile(b, 0.9) - 5 && quantile(a, 0.75) < quantile(b, 0.75) - 3
                    && std::abs(quantile(a, 0.05) - quantile(b, 0.05)) <= 2;
         }},
        {"shadows above 0 raise the bottom quantiles", gradient, with([](auto& s) { s.shadows = 0.5f; }),
         [&](auto& b, auto& a) {
             return quantile(a, 0.1) > quantile(b, 0.1) + 5 && quantile(a, 0.25) > quantile(b, 0.25) + 3
                    && std::abs(quantile(a, 0.95) - quantile(b, 0.95)) <= 2;
         }},
    };
    for (const Row& row : rows) {
        const QImage after = ImageEnhancementChain::apply(row.card, row.settings);
        EXPECT_TRUE(row.holds(row.card, after)) << row.name;
    }
}

TEST(ImageEnhancementChainTest, MonochromeGivesGreyOnEveryCard)
{
    for (const QImage& card : {colourCard(), gradientCard(), alphaCard(), edgeCard()}) {
        const QImage out = ImageEnhancementChain::apply(card, ImageEnhancementPresets::settings(Preset::Monochrome));
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const QRgb p = out.pixel(x, y);
                // Exact equality, without the one level allowed elsewhere. The assertion ends the
                // test at the first tinted pixel instead of reporting each of them.
                ASSERT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << x << "," << y;
            }
    }
}

TEST(ImageEnhancementChainTest, SharpeningRaisesEdgeContrastAndKeepsChroma)
{
    const QImage card = edgeCard();
    const QImage out = ImageEnhancementChain::apply(card, with([](auto& s) { s.sharpness = 1.0f; }));
    // Half way down the 32 rows. The edge lies between columns 31 and 32, where green is 100 and
    // 160, so the two checks ask for less than 95 and more than 165.
    const int row = 16;
    // Across the edge the step grows: the dark side darker, the light side lighter.
    EXPECT_LT(qGreen(out.pixel(31, row)), qGreen(card.pixel(31, row)) - 5);
    EXPECT_GT(qGreen(out.pixel(32, row)), qGreen(card.pixel(32, row)) + 5);
    // Far from the edge nothing moves.
    EXPECT_EQ(out.pixel(4, row), card.pixel(4, row));
    EXPECT_EQ(out.pixel(60, row), card.pixel(60, row));
    // Every channel moves by the same amount, so the colour differences stay.
    for (int x = 0; x < card.width(); ++x) {
        // On this card red minus green starts at -10 and blue minus green at 10 throughout; a
        // channel clipped at 0 or 255 would break that.
        const QRgb a = card.pixel(x, row), b = out.pixel(x, row);
        EXPECT_EQ(qRed(b) - qGreen(b), qRed(a) - qGreen(a)) << x;
        EXPECT_EQ(qBlue(b) - qGreen(b), qBlue(a) - qGreen(a)) << x;
    }
}

TEST(ImageEnhancementChainTest, OddShapesGreyAndAlphaPicturesGoThroughEveryStep)
{
    const ImageEnhancementSettings film = ImageEnhancementPresets::settings(Preset::Film); // all four steps
    QImage grey8(40, 30, QImage::Format_Grayscale8);
    grey8.fill(100);
    // The shapes of 1 by 1, 1 by 37 and 53 by 1 leave pixels without neighbours on some sides,
    // which matters to any step that looks around a pixel.
    const QList<QImage> pictures{greyCard(90, 1, 1), greyCard(90, 1, 37), greyCard(90, 53, 1), grey8, alphaCard()};
    for (const QImage& picture : pictures) {
        const QImage out = ImageEnhancementChain::apply(picture, film);
        ASSERT_EQ(out.size(), picture.size());
        EXPECT_EQ(out.hasAlphaChannel(), picture.hasAlphaChannel());
        // Both pictures are read in the render's format, and a difference above 0 proves that the
        // look was applied and not just a copy returned.
        EXPECT_GT(largestChannelDifference(out, picture.convertToFormat(out.format())), 0);
    }
    const QImage alpha = alphaCard();
    const QImage out = ImageEnhancementChain::apply(alpha, film);
    // One row is enough, since the alpha of this card depends on x alone.
    for (int x = 0; x < alpha.width(); ++x)
        ASSERT_EQ(qAlpha(out.pixel(x, 3)), qAlpha(alpha.pixel(x, 3))) << x;
    EXPECT_TRUE(ImageEnhancementChain::apply(QImage(), film).isNull());
}

TEST(ImageEnhancementChainTest, RendersOnSeveralThreadsEqualSerialOnes)
{
    QImage photo(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 5) % 256, (x * y) % 256));
    // Three rounds of the 11 presets make 33 jobs, so equal presets can also run side by side.
    QList<Preset> jobs;
    for (int round = 0; round < 3; ++round)
        jobs += ImageEnhancementPresets::allCases();
    QList<QImage> serial;
    for (Preset preset : jobs)
        serial.append(ImageEnhancementChain::apply(photo, ImageEnhancementPresets::settings(preset)));
    // Results come back in the order of jobs, so index i compares the same preset on both sides.
    // The call blocks, which keeps photo alive for the workers that read it by reference.
    const QList<QImage> parallel = QtConcurrent::blockingMapped(jobs, [&photo](Preset preset) {
        return ImageEnhancementChain::apply(photo, ImageEnhancementPresets::settings(preset));
    });
    ASSERT_EQ(parallel.size(), serial.size());
    for (int i = 0; i < serial.size(); ++i)
        EXPECT_EQ(parallel[i], serial[i]) << i;
}

} // namespace
