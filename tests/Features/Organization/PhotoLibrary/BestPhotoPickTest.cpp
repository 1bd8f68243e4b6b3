#include "Features/Organization/PhotoLibrary/BestPhotoPick.h"

#include <gtest/gtest.h>

namespace {

TEST(BestPhotoPickTest, ValueIsSharpnessLessExposureLessFacePenalty)
{
    const struct {
        PhotoQualityMeasure measure;
        double value;
    } cases[] = {
        {{0.5, 0.1, std::nullopt}, 0.4},
        {{0.5, 0.1, 0.2}, 0.4},  // a well shown face costs nothing
        {{0.5, 0.1, 0.05}, 0.37}, // 0.03 short of a good face
        {{0.5, 0.1, 0.0}, 0.32},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.measure.bestPhotoValue(), c.value, 1e-12);
}

TEST(BestPhotoPickTest, TheFirstOfEqualsWins)
{
    const PhotoQualityMeasure good{0.6, 0.1, std::nullopt};
    const PhotoQualityMeasure poor{0.2, 0.1, std::nullopt};
    const struct {
        QList<PhotoQualityMeasure> measures;
        std::optional<qsizetype> best;
    } cases[] = {
        {{}, std::nullopt},
        {{poor}, 0},
        {{poor, good, good}, 1},
        {{good, good}, 0},
        {{poor, poor, good}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BestPhotoPick::bestIndex(c.measures), c.best) << c.measures.size();
}

TEST(BestPhotoPickTest, EveryGroupKeepsAtMostOnePhoto)
{
    const PhotoQualityMeasure good{0.6, 0.1, std::nullopt};
    const PhotoQualityMeasure poor{0.2, 0.1, std::nullopt};
    const QList<BestPhotoPickGroup> groups{
        // b is the sharper photo
        {{QStringLiteral("a"), QStringLiteral("b")}, {{QStringLiteral("a"), poor}, {QStringLiteral("b"), good}}, false},
        // every photo deleted before the pick: the oldest stays
        {{QStringLiteral("c"), QStringLiteral("d")}, {}, false},
        // the measurement failed: the oldest stays even though e was measured
        {{QStringLiteral("d2"), QStringLiteral("e")}, {{QStringLiteral("e"), good}}, true},
        // an empty group adds nothing
        {{}, {}, false},
        // a tie keeps the earlier photo
        {{QStringLiteral("f"), QStringLiteral("g")}, {{QStringLiteral("f"), good}, {QStringLiteral("g"), good}}, false},
    };
    const QSet<QString> expected{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d2"), QStringLiteral("f")};
    EXPECT_EQ(BestPhotoPick::recommendedSimilarPhotoIDs(groups), expected);
    EXPECT_TRUE(BestPhotoPick::recommendedSimilarPhotoIDs({}).isEmpty());
}

} // namespace
