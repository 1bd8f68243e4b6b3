/*
 * Checks how candidates are gathered into similar-photo groups and month sections, with hand-built
 * data and no photo library behind it. Small builders turn a second offset and a bit count into a
 * candidate, so the time gap and fingerprint distance of two photos can be read straight from a
 * test table. The similarity tables run through group(), which fixes the limits at 5 bits and 300
 * seconds, and idsOf() reduces the result to nested id lists that compare in one step. The month
 * tests set the interface language before they build sections, because the titles follow it.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryAnalysisService.h"
#include "Features/Organization/PhotoLibrary/ImagePerceptualHash.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using ImagePerceptualHash::Fingerprint;

// Fixed and in UTC, so offsets from it don't depend on the machine's zone or a clock change.
const QDateTime kStart = QDateTime(QDate(2024, 3, 15), QTime(10, 0), QTimeZone::utc());

// A fingerprint differing from the all-zero one in exactly `bits` bits.
Fingerprint withBits(int bits)
{
    // Eight zero bytes hold 64 bits, so `bits` must not exceed 64. Bits fill up from the first
    // byte: withBits(10) gives 0xFF, 0x03 and six zeros. Two such prints share their low bits, so
    // withBits(4) and withBits(20) differ in exactly 16.
    Fingerprint print(8, 0);
    for (int i = 0; i < bits; ++i)
        print[i / 8] = char(quint8(print[i / 8]) | quint8(1u << (i % 8)));
    return print;
}

PhotoLibraryCandidate photo(const QString& id, std::optional<double> seconds, std::optional<Fingerprint> print,
                            qint64 bytes = 0)
{
    // Stays empty when no offset is given, which makes an undated photo. Offsets are turned into
    // milliseconds so that 300.5 seconds keeps its half second.
    std::optional<QDateTime> date;
    if (seconds)
        date = kStart.addMSecs(qint64(*seconds * 1000));
    return PhotoLibraryCandidate{id, date, bytes, print, std::nullopt, 0};
}

// A photo whose only date is its file time: copied in, not taken, at that moment.
PhotoLibraryCandidate copiedIn(const QString& id, double seconds, const Fingerprint& print)
{
    // The date is filled in as for a taken photo and just its source differs, so a test can show
    // that the source decides whether the date counts.
    PhotoLibraryCandidate candidate = photo(id, seconds, print);
    candidate.dateSource = PhotoDateSource::fileTime;
    return candidate;
}

// Keeps the order of groups and of members, so comparing the result checks the sorting too.
QList<QStringList> idsOf(const QList<SimilarPhotoGroup>& groups)
{
    QList<QStringList> ids;
    for (const SimilarPhotoGroup& group : groups) {
        QStringList members;
        for (const PhotoLibraryCandidate& c : group.candidates)
            members.append(c.id);
        ids.append(members);
    }
    return ids;
}

QList<SimilarPhotoGroup> group(const QList<PhotoLibraryCandidate>& candidates)
{
    return PhotoLibraryAnalysisService::similarGroups(candidates, 5, 300);
}

TEST(SimilarPhotoGroupsTest, BothLimitsAreInclusive)
{
    // The 300.5 row shows that gaps aren't cut to whole seconds before the comparison. The rows 4
    // bits at 301 s and 6 bits at 299 s show that meeting one limit doesn't make up for missing
    // the other.
    const struct {
        int bits;
        double seconds;
        bool grouped;
    } cases[] = {
        {4, 0, true},      {5, 0, true},    {6, 0, false},   {5, 299, true},  {5, 300, true},
        {5, 300.5, false}, {5, 301, false}, {4, 301, false}, {6, 299, false},
    };
    for (const auto& c : cases) {
        const auto groups = group({photo("a", 0, withBits(0)), photo("b", c.seconds, withBits(c.bits))});
        // Two photos that don't match give no group at all, not two groups of one.
        EXPECT_EQ(groups.size(), c.grouped ? 1 : 0) << c.bits << " bits, " << c.seconds << " s";
    }
}

TEST(SimilarPhotoGroupsTest, MembersAreComparedWithTheSeedOnly)
{
    // In the second row B is 4 bits from A and X is 4 from B, but X is 8 from A, over the limit of
    // 5; left without a partner, X appears nowhere. In the first row C is 250 s from B but 350 s
    // from A. In the row with D, F and E the dated photos are 400 s apart and still share a group,
    // because the seed F has a file time and sets no time window.
    const struct {
        const char* name;
        QList<PhotoLibraryCandidate> input;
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
         {photo("A", 0, Fingerprint(8, 0)), photo("B", 1, Fingerprint(7, 0))},
         {}},
        {"photos dated by their file time group by content alone, oldest file first",
         {copiedIn("F2", 90000, withBits(1)), copiedIn("F1", 0, withBits(0)), photo("C", 2, withBits(40)),
          photo("D", 3, withBits(41))},
         {{"F1", "F2"}, {"C", "D"}}},
        {"a file-time photo joins dated ones whatever their dates",
         {photo("D", 100000, withBits(0)), copiedIn("F", 0, withBits(1)), photo("E", 100400, withBits(0))},
         {{"F", "D", "E"}}},
        {"a file time shared with unlike photos groups nothing",
         {copiedIn("F1", 0, withBits(0)), copiedIn("F2", 0, withBits(30))},
         {}},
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

TEST(SimilarPhotoGroupsTest, LargestReclaimableGroupsComeFirstAndTiesKeepSeedOrder)
{
    // In the first row A and B hold 9010 bytes together but free just B's 10, while C and D free
    // 500, so the smaller pair leads. In the last row B's -50 counts as 0 and loses to D's single
    // byte.
    const struct {
        const char* name;
        QList<PhotoLibraryCandidate> input;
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

TEST(SimilarPhotoGroupsTest, ReclaimableBytesLeaveTheSeedOut)
{
    // The first size belongs to the seed, which is kept: 700, 20, 30 frees 20 + 30 = 50. In the
    // last row the sum would pass the largest qint64, so it has to stop there instead of
    // overflowing.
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
        // Filled by hand, because similarGroups() returns no group for empty, single or
        // unfingerprinted input.
        SimilarPhotoGroup g;
        for (qint64 size : c.sizes)
            g.candidates.append(photo("x", 0, std::nullopt, size));
        EXPECT_EQ(g.reclaimableBytes(), c.reclaimable) << c.sizes.size();
    }
}

TEST(SimilarPhotoGroupsTest, GroupIdentityJoinsMemberIds)
{
    SimilarPhotoGroup g;
    EXPECT_EQ(g.id(), QString());
    g.candidates = {photo("A/L0/001", 0, withBits(0)), photo("B/L0/001", 1, withBits(0))};
    EXPECT_EQ(g.id(), QStringLiteral("A/L0/001-B/L0/001"));
}

PhotoLibraryCandidate dated(const char* id, const QDateTime& date)
{
    return PhotoLibraryCandidate{QString::fromUtf8(id), date, 0, std::nullopt, std::nullopt, 0};
}

QStringList titles(const QList<PhotoLibraryMonthGroup>& groups)
{
    QStringList list;
    for (const PhotoLibraryMonthGroup& g : groups)
        list.append(g.title);
    return list;
}

TEST(MonthGroupsTest, SectionsByMonthNewestFirstWithNewestPhotosFirst)
{
    // Shanghai is eight hours ahead of UTC, so 16:30 UTC becomes 00:30 the next day. The assertion
    // stops the test where the system has no data for this zone, since the month borders below
    // would mean nothing.
    const QTimeZone shanghai("Asia/Shanghai");
    ASSERT_TRUE(shanghai.isValid());
    const QList<PhotoLibraryCandidate> input{
        dated("early-march", QDateTime(QDate(2024, 3, 2), QTime(9, 0), shanghai)),
        PhotoLibraryCandidate{QStringLiteral("undated"), std::nullopt, 0, std::nullopt, std::nullopt, 0},
        dated("february", QDateTime(QDate(2024, 2, 29), QTime(23, 0), shanghai)),
        dated("mid-march", QDateTime(QDate(2024, 3, 15), QTime(9, 0), shanghai)),
        // 16:30 UTC on 31 March is already April in Shanghai.
        dated("april-there", QDateTime(QDate(2024, 3, 31), QTime(16, 30), QTimeZone::utc())),
    };
    TestEnvironment::useLanguage(QStringLiteral("zh-Hans"));
    const auto groups = PhotoLibraryAnalysisService::monthGroups(input, shanghai);
    // The undated photo lands in January of year 1, which puts its section last. This must stop on
    // failure, as the checks below index into four sections.
    ASSERT_EQ(titles(groups), (QStringList{"2024年4月", "2024年3月", "2024年2月", "0001年1月"}));
    TestEnvironment::useLanguage(QStringLiteral("en"));
    EXPECT_EQ(titles(PhotoLibraryAnalysisService::monthGroups(input, shanghai)),
              (QStringList{"April 2024", "March 2024", "February 2024", "January 0001"}));
    // A section is dated midnight on the first of its month, in the zone passed in.
    EXPECT_EQ(groups[1].date, QDateTime(QDate(2024, 3, 1), QTime(0, 0), shanghai));
    ASSERT_EQ(groups[1].candidates.size(), 2);
    EXPECT_EQ(groups[1].candidates[0].id, QStringLiteral("mid-march"));
    EXPECT_EQ(groups[1].candidates[1].id, QStringLiteral("early-march"));
    EXPECT_EQ(groups[3].candidates.first().id, QStringLiteral("undated"));
    EXPECT_LT(groups[3].date, groups[2].date);
    EXPECT_TRUE(PhotoLibraryAnalysisService::monthGroups({}).isEmpty());
}

TEST(MonthGroupsTest, EqualDatesKeepInputOrder)
{
    TestEnvironment::useLanguage(QStringLiteral("en"));
    // One instant for all three photos, so sorting by date can't tell them apart and must leave
    // them as they came.
    const QDateTime when(QDate(2023, 12, 24), QTime(20, 0), QTimeZone::utc());
    const auto groups = PhotoLibraryAnalysisService::monthGroups({dated("a", when), dated("b", when), dated("c", when)},
                                                                 QTimeZone::utc());
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].title, QStringLiteral("December 2023"));
    QStringList ids;
    for (const auto& c : groups[0].candidates)
        ids.append(c.id);
    EXPECT_EQ(ids, (QStringList{"a", "b", "c"}));
}

} // namespace
