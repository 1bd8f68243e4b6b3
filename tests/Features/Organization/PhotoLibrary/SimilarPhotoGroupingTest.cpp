/*
 * Checks how photos are gathered into groups of look-alikes by fingerprint distance and time gap.
 * The helpers build candidates from a bit count and an offset in seconds, run the grouping with
 * fixed limits and reduce the result to lists of ids. Photos are taken in date order; the first
 * free one becomes a seed, and later ones join by comparison with that seed. The finished groups
 * are then ordered by the bytes that deleting all but the seed would free.
 */
#include "Features/Organization/PhotoLibrary/SimilarPhotoGrouping.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using ImagePerceptualHash::Fingerprint;

// UTC keeps the offsets in seconds free of local clock changes.
const QDateTime kStart = QDateTime(QDate(2024, 3, 15), QTime(10, 0), Qt::UTC);

// A fingerprint differing from the all-zero one in exactly `bits` bits.
Fingerprint withBits(int bits)
{
    // Eight bytes give 64 bits, so `bits` must not exceed 64.
    Fingerprint print(8, 0);
    // Bits are filled from the lowest up, so two such fingerprints differ by the difference of
    // their counts: withBits(4) and withBits(8) are 4 bits apart.
    for (int i = 0; i < bits; ++i)
        print[i / 8] |= quint8(1u << (i % 8));
    return print;
}

SimilarityCandidate photo(const QString& id, std::optional<double> seconds, std::optional<Fingerprint> print,
                          qint64 bytes = 0)
{
    std::optional<QDateTime> date;
    // Offsets are stored in milliseconds, so that 300.5 seconds stays distinct from 300.
    if (seconds)
        date = kStart.addMSecs(qint64(*seconds * 1000));
    return SimilarityCandidate{id, date, bytes, print};
}

QList<QStringList> idsOf(const QList<SimilarityGroup>& groups)
{
    QList<QStringList> ids;
    for (const SimilarityGroup& group : groups) {
        QStringList members;
        for (const SimilarityCandidate& c : group.candidates)
            members.append(c.id);
        ids.append(members);
    }
    return ids;
}

QList<SimilarityGroup> group(const QList<SimilarityCandidate>& candidates)
{
    // The tests below rely on these limits: at most 5 differing bits and at most 300 seconds.
    return SimilarPhotoGrouping::similarGroups(candidates, 5, 300);
}

TEST(SimilarPhotoGroupingTest, BothLimitsAreInclusive)
{
    const struct {
        int bits;
        double seconds;
        bool grouped;
    } cases[] = {
        {4, 0, true}, {5, 0, true}, {6, 0, false},
        {5, 299, true}, {5, 300, true}, {5, 300.5, false}, {5, 301, false},
        {4, 301, false}, {6, 299, false},
    };
    for (const auto& c : cases) {
        const auto groups = group({photo("a", 0, withBits(0)), photo("b", c.seconds, withBits(c.bits))});
        // A photo without a partner forms no group, so a failed match gives an empty result and
        // not two groups of one.
        EXPECT_EQ(groups.size(), c.grouped ? 1 : 0) << c.bits << " bits, " << c.seconds << " s";
    }
}

// In the second case X is 4 bits from B but 8 from the seed A, so it stays out; B is already
// taken, which leaves X alone and ungrouped. In the first case C is 250 seconds from B but 350
// from A.
TEST(SimilarPhotoGroupingTest, MembersAreComparedWithTheSeedOnly)
{
    const struct {
        const char* name;
        QList<SimilarityCandidate> input;
        QList<QStringList> expected;
    } cases[] = {
        {"the time window stops the scan; the late photo seeds alone",
         {photo("C", 350, withBits(0)), photo("B", 100, withBits(0)), photo("A", 0, withBits(0))},
         {{"A", "B"}}},
        {"close to a member but not to the seed: joins a later group",
         {photo("A", 0, withBits(0)), photo("B", 10, withBits(4)), photo("X", 20, withBits(8))},
         {{"A", "B"}}},
        {"a photo far from the first seed groups with a later one",
         {photo("A", 0, withBits(0)), photo("B", 10, withBits(20)), photo("C", 20, withBits(0)),
          photo("D", 30, withBits(20))},
         {{"A", "C"}, {"B", "D"}}},
        {"no fingerprint, never grouped",
         {photo("A", 0, std::nullopt), photo("B", 1, withBits(0)), photo("C", 2, std::nullopt),
          photo("D", 3, withBits(1))},
         {{"B", "D"}}},
        {"a fingerprint of another length never matches",
         {photo("A", 0, Fingerprint(8, 0)), photo("B", 1, Fingerprint(7, 0))}, {}},
        {"undated photos group whatever the gap and sort first",
         {photo("D", 1000, withBits(0)), photo("U1", std::nullopt, withBits(0)),
          photo("U2", std::nullopt, withBits(1))},
         {{"U1", "U2", "D"}}},
        {"a single photo", {photo("A", 0, withBits(0))}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(group(c.input)), c.expected) << c.name;
}

// Only photos after the seed count. A and B hold 9010 bytes but free just 10, while C and D free
// 500 and so come first.
TEST(SimilarPhotoGroupingTest, LargestReclaimableGroupsComeFirstAndTiesKeepSeedOrder)
{
    const struct {
        const char* name;
        QList<SimilarityCandidate> input;
        QList<QStringList> expected;
    } cases[] = {
        {"the later group frees more",
         {photo("A", 0, withBits(0), 9000), photo("B", 1, withBits(0), 10), photo("C", 1000, withBits(30), 1),
          photo("D", 1001, withBits(30), 500)},
         {{"C", "D"}, {"A", "B"}}},
        {"unmeasured sizes keep the oldest seed first",
         {photo("C", 1000, withBits(30)), photo("D", 1001, withBits(30)), photo("A", 0, withBits(0)),
          photo("B", 1, withBits(0))},
         {{"A", "B"}, {"C", "D"}}},
        {"negative sizes count as nothing",
         {photo("A", 0, withBits(0)), photo("B", 1, withBits(0), -50), photo("C", 1000, withBits(30)),
          photo("D", 1001, withBits(30), 1)},
         {{"C", "D"}, {"A", "B"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(group(c.input)), c.expected) << c.name;
}

// The first size belongs to the seed and is left out. Negative sizes add nothing, and a sum beyond
// the largest qint64 stops at that value instead of overflowing, as in the last case.
TEST(SimilarPhotoGroupingTest, ReclaimableBytesLeaveTheSeedOut)
{
    const struct {
        QList<qint64> sizes;
        qint64 reclaimable;
    } cases[] = {
        {{}, 0},
        {{700}, 0},
        {{700, 20, 30}, 50},
        {{0, -5, 30}, 30},
        {{0, std::numeric_limits<qint64>::max(), 1}, std::numeric_limits<qint64>::max()},
    };
    for (const auto& c : cases) {
        SimilarityGroup g;
        for (qint64 size : c.sizes)
            g.candidates.append(photo("x", 0, std::nullopt, size));
        EXPECT_EQ(g.reclaimableBytes(), c.reclaimable) << c.sizes.size();
    }
}

} // namespace
