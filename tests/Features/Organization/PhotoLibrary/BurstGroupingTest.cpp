#include "Features/Organization/PhotoLibrary/BurstGrouping.h"

#include <gtest/gtest.h>

namespace {

const QDateTime kStart = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
const PhotoQualityMeasure kPlain{0.3, 0.1, std::nullopt};
const PhotoQualityMeasure kSharp{0.9, 0.1, std::nullopt};

BurstShot shot(const QString& id, std::optional<double> seconds, std::optional<QString> burst = std::nullopt,
               std::optional<PhotoQualityMeasure> measure = kPlain)
{
    std::optional<QDateTime> date;
    if (seconds)
        date = kStart.addMSecs(qint64(*seconds * 1000));
    return BurstShot{id, date, burst, measure};
}

// Each group as "identifier: member ids | keeper".
QStringList describe(const QList<BurstPhotoGroup>& groups)
{
    QStringList lines;
    for (const BurstPhotoGroup& group : groups) {
        QStringList ids;
        for (const BurstShot& s : group.candidates)
            ids.append(s.assetID);
        lines.append(group.identifier + QStringLiteral(": ") + ids.join(QLatin1Char(' ')) + QStringLiteral(" | ")
                     + group.recommendedAssetID);
    }
    return lines;
}

TEST(BurstGroupingTest, NativeBurstsFollowTheLibrarysMarks)
{
    const struct {
        const char* name;
        QList<BurstShot> input;
        QStringList expected;
    } cases[] = {
        {"nothing", {}, {}},
        {"a burst of three; a single shot of another burst forms none",
         {shot("a", 0, "B1"), shot("x", 1, "B2"), shot("b", 1, "B1"), shot("c", 2, "B1")},
         {"native-B1: a b c | a"}},
        {"identifiers in string order, input order inside",
         {shot("p", 5, "B2"), shot("q", 6, "B10"), shot("r", 1, "B2"), shot("s", 0, "B10")},
         {"native-B10: q s | q", "native-B2: p r | p"}},
        {"an empty burst id is still a burst", {shot("a", 0, ""), shot("b", 1, "")}, {"native-: a b | a"}},
        {"undated shots of one burst group", {shot("a", std::nullopt, "B"), shot("b", std::nullopt, "B")},
         {"native-B: a b | a"}},
        {"an unreadable shot leaves a burst of two with none",
         {shot("a", 0, "B", kSharp), shot("b", 1, "B", std::nullopt)}, {}},
        {"an unreadable shot drops out of a larger burst",
         {shot("a", 0, "B"), shot("b", 1, "B", std::nullopt), shot("c", 2, "B", kSharp)}, {"native-B: a c | c"}},
        {"rapid shots are not looked for",
         {shot("a", 0), shot("b", 1), shot("c", 2), shot("d", 3), shot("e", 4)}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(BurstGrouping::burstGroups(c.input, BurstDiscoveryMode::nativeOnly, 2.0)), c.expected)
            << c.name;
}

TEST(BurstGroupingTest, RapidShotsChainWhileEveryGapIsWithinTheInterval)
{
    const struct {
        const char* name;
        QList<BurstShot> input;
        QStringList expected;
    } cases[] = {
        {"nothing", {}, {}},
        {"a chain spanning more than the interval; the straggler stays alone",
         {shot("d", 10), shot("c", 3.0), shot("a", 0), shot("b", 1.5)},
         {"rapidShots-a-b-c: a b c | a"}},
        {"exactly the interval joins", {shot("a", 0), shot("b", 2.0)}, {"rapidShots-a-b: a b | a"}},
        {"just over the interval does not", {shot("a", 0), shot("b", 2.001)}, {}},
        {"equal dates keep input order", {shot("y", 4), shot("x", 4)}, {"rapidShots-x-y: y x | y"}},
        {"identified by sorted ids whatever the dates", {shot("B/x", 0), shot("A/x", 1)},
         {"rapidShots-A/x-B/x: B/x A/x | B/x"}},
        {"undated shots never chain", {shot("a", std::nullopt), shot("b", std::nullopt), shot("c", 0)}, {}},
        {"a marked shot in between neither joins nor breaks the chain",
         {shot("a", 0), shot("m", 1, "B"), shot("b", 2)}, {"rapidShots-a-b: a b | a"}},
        {"a marked shot alone in its burst still never chains", {shot("a", 0), shot("m", 0.5, "B")}, {}},
        {"native groups come first, then chains in the order they begin",
         {shot("l", 100), shot("k", 99), shot("e", 0), shot("f", 1, std::nullopt, kSharp), shot("n1", 50, "N"),
          shot("n2", 51, "N")},
         {"native-N: n1 n2 | n1", "rapidShots-e-f: e f | f", "rapidShots-k-l: k l | k"}},
        {"an unreadable shot leaves the rest of its chain",
         {shot("a", 0), shot("b", 1, std::nullopt, std::nullopt), shot("c", 2)}, {"rapidShots-a-c: a c | a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(BurstGrouping::burstGroups(c.input, BurstDiscoveryMode::includingRapidShots, 2.0)),
                  c.expected)
            << c.name;
}

TEST(BurstGroupingTest, TheSameChainSeenLongerIsAnotherGroup)
{
    const QList<BurstShot> three{shot("a", 0), shot("b", 1), shot("c", 2)};
    const auto before = BurstGrouping::burstGroups(three, BurstDiscoveryMode::includingRapidShots, 2.0);
    const auto after =
        BurstGrouping::burstGroups(three + QList<BurstShot>{shot("d", 3)}, BurstDiscoveryMode::includingRapidShots, 2.0);
    ASSERT_EQ(before.size(), 1);
    ASSERT_EQ(after.size(), 1);
    EXPECT_NE(before.first().identifier, after.first().identifier);
}

TEST(BurstGroupingTest, GivenIdentifiersAreKept)
{
    const QList<BurstShot> members{shot("b", 0), shot("a", 1)};
    EXPECT_EQ(BurstPhotoGroup::make(members, QStringLiteral("b"), BurstPhotoGroupSource::nativeBurst,
                                    QStringLiteral("native-Z"))
                  .identifier,
              QStringLiteral("native-Z"));
    EXPECT_EQ(BurstPhotoGroup::make(members, QStringLiteral("b"), BurstPhotoGroupSource::nativeBurst, std::nullopt)
                  .identifier,
              QStringLiteral("nativeBurst-a-b"));
}

TEST(BurstGroupingTest, RawValuesRoundTripAndNothingElseDecodes)
{
    for (BurstDiscoveryMode mode : BurstDiscoveryModes::allCases())
        EXPECT_EQ(BurstDiscoveryModes::fromRawValue(BurstDiscoveryModes::rawValue(mode)), mode);
    EXPECT_EQ(BurstDiscoveryModes::rawValue(BurstDiscoveryMode::includingRapidShots), u"includingRapidShots");
    EXPECT_EQ(BurstPhotoGroupSources::fromRawValue(u"nativeBurst"), BurstPhotoGroupSource::nativeBurst);
    EXPECT_EQ(BurstPhotoGroupSources::fromRawValue(u"rapidShots"), BurstPhotoGroupSource::rapidShots);
    for (const char16_t* other : {u"native", u"RapidShots", u"", u"nativeOnly"})
        EXPECT_FALSE(BurstPhotoGroupSources::fromRawValue(other)) << QString::fromUtf16(other).toStdString();
}

} // namespace
