/*
 * Checks the table behind the social crop presets: output sizes, raw values, card titles and
 * symbol names. Most checks walk allCases(), whose order is part of what is tested, because the
 * expected sizes and titles are listed in that same order. A preset that is added or moved
 * therefore needs its row and its title here at the same position.
 */
#include "Features/Enhancement/SocialCropPreset.h"

#include "Platform/Symbols/SymbolImage.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(SocialCropPresetTest, PresetSizesFollowTheirRatios)
{
    struct Row {
        SocialCropPreset preset;
        qint64 width;
        qint64 height;
    };
    const Row rows[] = {
        {SocialCropPreset::Square, 1080, 1080},       {SocialCropPreset::ThreeByFour, 1080, 1440},
        {SocialCropPreset::FourByFive, 1080, 1350},   {SocialCropPreset::NineBySixteen, 1080, 1920},
        {SocialCropPreset::SixteenByNine, 1080, 608}, // 607.5 rounds away from zero
        {SocialCropPreset::TwoByThree, 1080, 1620},   {SocialCropPreset::FourByThree, 1440, 1080},
    };
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(SocialCropPresets::allCases().size(), qsizetype(std::size(rows)));
    for (qsizetype i = 0; i < qsizetype(std::size(rows)); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(SocialCropPresets::allCases()[i], row.preset);
        EXPECT_EQ(SocialCropPresets::outputWidth(row.preset), row.width);
        // The height is derived from the width by the ratio: 4:5 gives 1080 × 5 / 4 = 1350.
        EXPECT_EQ(SocialCropPresets::outputHeight(row.preset, row.width), row.height)
            << SocialCropPresets::rawValue(row.preset).toStdString();
    }
}

TEST(SocialCropPresetTest, TinyAndNonPositiveWidthsGiveAtLeastOnePixel)
{
    // 1 × 9 / 16 = 0.56 rounds to 1, and the 9:16 case below gives 1 × 16 / 9 = 1.78, so 2.
    EXPECT_EQ(SocialCropPresets::outputHeight(SocialCropPreset::SixteenByNine, 1), 1);
    EXPECT_EQ(SocialCropPresets::outputHeight(SocialCropPreset::NineBySixteen, 1), 2);
    for (const SocialCropPreset preset : SocialCropPresets::allCases()) {
        // The ratio would give 0 or a negative height here; the floor of one pixel applies
        // instead.
        EXPECT_EQ(SocialCropPresets::outputHeight(preset, 0), 1);
        EXPECT_EQ(SocialCropPresets::outputHeight(preset, -1080), 1);
    }
}

TEST(SocialCropPresetTest, RawValuesMatchExactly)
{
    for (const SocialCropPreset preset : SocialCropPresets::allCases())
        EXPECT_EQ(SocialCropPresets::fromRawValue(SocialCropPresets::rawValue(preset)), preset);
    EXPECT_EQ(SocialCropPresets::fromRawValue(u"fourByThree"), SocialCropPreset::FourByThree);
    // Matching is case-sensitive and does not trim spaces, and an empty text is no preset either.
    for (const char16_t* text : {u"Square", u" square", u"square ", u""})
        EXPECT_FALSE(SocialCropPresets::fromRawValue(text).has_value());
}

} // namespace

namespace {
TEST(SocialCropPresetTest, CardTitleIsTheLabelsFirstPiece)
{
    const QStringList titles{QStringLiteral("社交通用头像"), QStringLiteral("小红书笔记"),
                             QStringLiteral("Instagram"),    QStringLiteral("抖音"),
                             QStringLiteral("微信公众号"),   QStringLiteral("6寸相片冲印"),
                             QStringLiteral("数码相机")};
    QStringList actual;
    for (const SocialCropPreset preset : SocialCropPresets::allCases())
        actual.append(SocialCropPresets::cardTitle(preset));
    // Comparing whole lists checks the number and the order of the titles as well as their
    // wording.
    EXPECT_EQ(actual, titles);
}

TEST(SocialCropPresetTest, EverySymbolHasAnImage)
{
    // The names come from the table, so the sources' symbol scan does not see them.
    for (const SocialCropPreset preset : SocialCropPresets::allCases())
        EXPECT_TRUE(SymbolImage::hasMapping(SocialCropPresets::symbolName(preset)))
            << SocialCropPresets::symbolName(preset).toStdString();
}
} // namespace
