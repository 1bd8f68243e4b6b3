/*
 * Checks how photos become burst groups, by a shared burst identifier or by closeness in time, and
 * how those groups are named and stored. Small builders turn an id, an offset in seconds and a
 * kind of picture into an input. The inputs go through a newly made service with a joining
 * interval of 2.0 seconds, and each resulting group is flattened to one line of text that the case
 * tables compare. Group order, member order, identifier and keeper are therefore checked together.
 * The later tests cover the identifier rules, the JSON form and the raw values of the enums.
 */
#include "Features/Organization/PhotoLibrary/BurstGrouping.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityAnalysisService.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Answers "no face" for every picture, so face detection adds nothing that could tip the choice of
// a keeper and the thumbnails alone decide it.
class NoFaces : public PhotoFaceDetector {
public:
    // An empty optional means that no face was found, which is distinct from a face with an area
    // of zero.
    std::optional<double> largestFaceArea(const QImage&) const override { return std::nullopt; }
};

// Fixed in UTC, so the offsets added to it give the same gaps whatever the time zone or daylight
// saving of the machine.
const QDateTime kBurstStart = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);

enum class Look { plain, sharp, unreadable };

// Plain is flat gray (not judged: best-photo value 0); sharp is evenly lit blocks of 8 pixels
// with crisp edges (about 0.5).
QImage thumbnail(Look look)
{
    // A default QImage is null. The grouping tests expect a shot with such a thumbnail to be
    // dropped from its group.
    if (look == Look::unreadable)
        return {};
    QImage image(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Five gray levels from 60 to 180 in steps of 30. One block to the right adds 7, which
            // is 2 modulo 5, and one block down adds 13, which is 3 modulo 5, so touching blocks
            // always differ: block (0,0) is 60, (1,0) is 120 and (0,1) is 150.
            const int level = look == Look::plain ? 128 : 60 + ((x / 8) * 7 + (y / 8) * 13) % 5 * 30;
            image.setPixel(x, y, qRgb(level, level, level));
        }
    }
    return image;
}

// Without seconds the shot stays undated, and without a burst it carries no mark from the camera.
// Everything but the look, the date and the mark is the same for all shots, so a table row differs
// only in what it states.
PhotoQualityInput shot(const QString& id, std::optional<double> seconds, std::optional<QString> burst = std::nullopt,
                       Look look = Look::plain)
{
    PhotoQualityInput input;
    input.assetID = id;
    input.thumbnail = thumbnail(look);
    input.pixelSize = QSizeF(4032, 3024);
    // Converted to milliseconds so that fractions survive: 1.5 becomes 1500 ms after the start.
    if (seconds)
        input.creationDate = kBurstStart.addMSecs(qint64(*seconds * 1000));
    input.byteCount = 1000;
    input.burstIdentifier = burst;
    return input;
}

// A shot whose date came from somewhere else than its metadata.
PhotoQualityInput dated(const QString& id, double seconds, PhotoDateSource source)
{
    PhotoQualityInput input = shot(id, seconds);
    input.dateSource = source;
    return input;
}

// Builds a new service on each call, so no case can depend on an earlier one. The interval matters
// only to rapid shots; marked bursts are joined whatever the time between them.
QList<BurstPhotoGroup> groups(const QList<PhotoQualityInput>& inputs, BurstDiscoveryMode mode)
{
    return PhotoQualityAnalysisService(std::make_shared<NoFaces>()).burstGroups(inputs, mode, 2.0);
}

// Each group as "identifier: member ids | keeper".
QStringList describe(const QList<BurstPhotoGroup>& groups)
{
    // Members keep the order they have in the group, so a wrong order fails a case just as a wrong
    // member does.
    QStringList lines;
    for (const BurstPhotoGroup& group : groups) {
        QStringList ids;
        for (const PhotoQualityCandidate& c : group.candidates)
            ids.append(c.assetID);
        lines.append(group.identifier + QStringLiteral(": ") + ids.join(QLatin1Char(' ')) + QStringLiteral(" | ")
                     + group.recommendedAssetID);
    }
    return lines;
}

// Marked shots are gathered by identifier alone, and at least two readable ones must remain.
// Groups are sorted by identifier as text, which puts B10 before B2, while members stay in input
// order: q at second 6 comes before s at second 0. Among equally good shots the first is kept, so
// of the two sharp ones, b and c, the keeper is b.
TEST(BurstGroupingTest, NativeBurstsFollowTheLibrarysMarks)
{
    // The identifier is the burst mark behind "native-", so an empty mark gives just "native-".
    // That differs from having no mark at all, which in this mode leaves a shot ungrouped.
    const struct {
        const char* name;
        QList<PhotoQualityInput> input;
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
        {"undated shots of one burst group",
         {shot("a", std::nullopt, "B"), shot("b", std::nullopt, "B")},
         {"native-B: a b | a"}},
        {"the sharpest is kept",
         {shot("a", 0, "B"), shot("b", 1, "B", Look::sharp), shot("c", 2, "B", Look::sharp)},
         {"native-B: a b c | b"}},
        {"an unreadable shot leaves a burst of two with none",
         {shot("a", 0, "B", Look::sharp), shot("b", 1, "B", Look::unreadable)},
         {}},
        {"an unreadable shot drops out of a larger burst",
         {shot("a", 0, "B"), shot("b", 1, "B", Look::unreadable), shot("c", 2, "B", Look::sharp)},
         {"native-B: a c | c"}},
        {"rapid shots are not looked for", {shot("a", 0), shot("b", 1), shot("c", 2), shot("d", 3), shot("e", 4)}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(groups(c.input, BurstDiscoveryMode::nativeOnly)), c.expected) << c.name;
}

// Unmarked shots are put in date order and joined while each gap to the previous one is at most 2
// seconds; the whole length does not matter. In the first chain the gaps are 1.5 and 1.5, spanning
// 3 seconds, and the gap of 7 before d ends it. The identifier lists the sorted ids, while members
// stay in time order.
TEST(BurstGroupingTest, RapidShotsChainWhileEveryGapIsWithinTheInterval)
{
    // Shots that may not chain are left out before gaps are measured. With x dated by file time, a
    // at 0 and b at 3 are 3 seconds apart and stay single; with the marked m left out, a at 0 and
    // b at 2 are exactly 2 apart and still join. An unreadable shot is missing from the identifier
    // too.
    const struct {
        const char* name;
        QList<PhotoQualityInput> input;
        QStringList expected;
    } cases[] = {
        {"nothing", {}, {}},
        {"a chain spanning more than the interval; the straggler stays alone",
         {shot("d", 10), shot("c", 3.0), shot("a", 0), shot("b", 1.5)},
         {"rapidShots-a-b-c: a b c | a"}},
        {"exactly the interval joins", {shot("a", 0), shot("b", 2.0)}, {"rapidShots-a-b: a b | a"}},
        {"just over the interval does not", {shot("a", 0), shot("b", 2.001)}, {}},
        {"equal dates keep input order", {shot("y", 4), shot("x", 4)}, {"rapidShots-x-y: y x | y"}},
        {"identified by sorted ids whatever the dates",
         {shot("B/x", 0), shot("A/x", 1)},
         {"rapidShots-A/x-B/x: B/x A/x | B/x"}},
        {"the earliest of equals is kept",
         {shot("late", 1, std::nullopt, Look::sharp), shot("early", 0, std::nullopt, Look::sharp)},
         {"rapidShots-early-late: early late | early"}},
        {"undated shots never chain", {shot("a", std::nullopt), shot("b", std::nullopt), shot("c", 0)}, {}},
        {"photos copied in together (dated by their file time) never chain",
         {dated("a", 0, PhotoDateSource::fileTime), dated("b", 0.4, PhotoDateSource::fileTime),
          dated("c", 0.9, PhotoDateSource::fileTime)},
         {}},
        {"a file-timed photo neither joins nor bridges a gap",
         {shot("a", 0), dated("x", 1.5, PhotoDateSource::fileTime), shot("b", 3)},
         {}},
        {"a date from a camera's file name is a capture time",
         {dated("a", 0, PhotoDateSource::fileName), dated("b", 1, PhotoDateSource::fileName)},
         {"rapidShots-a-b: a b | a"}},
        {"a marked shot in between neither joins nor breaks the chain",
         {shot("a", 0), shot("m", 1, "B"), shot("b", 2)},
         {"rapidShots-a-b: a b | a"}},
        {"a marked shot alone in its burst still never chains", {shot("a", 0), shot("m", 0.5, "B")}, {}},
        {"native groups come first, then chains in the order they begin",
         {shot("l", 100), shot("k", 99), shot("e", 0), shot("f", 1, std::nullopt, Look::sharp), shot("n1", 50, "N"),
          shot("n2", 51, "N")},
         {"native-N: n1 n2 | n1", "rapidShots-e-f: e f | f", "rapidShots-k-l: k l | k"}},
        {"an unreadable shot leaves the rest of its chain",
         {shot("a", 0), shot("b", 1, std::nullopt, Look::unreadable), shot("c", 2)},
         {"rapidShots-a-c: a c | a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(groups(c.input, BurstDiscoveryMode::includingRapidShots)), c.expected) << c.name;
}

// Group members must equal what a separate service scores for the same inputs, so grouping may not
// alter or shorten a score.
TEST(BurstGroupingTest, MembersAreTheServicesOwnScores)
{
    // The sharp shot is the later one, so a keeper of "s" shows that quality was weighed and not
    // just position.
    PhotoQualityInput sharp = shot("s", 0.5, "B", Look::sharp);
    // Differs from the 1000 that every built shot has, so finding 777 in the last member proves
    // the size came from this very input.
    sharp.byteCount = 777;
    const PhotoQualityInput plain = shot("p", 0, "B");
    const auto found = groups({plain, sharp}, BurstDiscoveryMode::nativeOnly);
    // Stops the test here if nothing was found, since first() may not be called on an empty list.
    ASSERT_EQ(found.size(), 1);
    const PhotoQualityAnalysisService service(std::make_shared<NoFaces>());
    EXPECT_EQ(found.first(),
              (BurstPhotoGroup{
                  {service.score(plain), service.score(sharp)}, "s", BurstPhotoGroupSource::nativeBurst, "native-B"}));
    EXPECT_EQ(found.first().candidates.last().byteCount, 777);
    // The sharp picture scores about 0.5, so 0.4 leaves some room while still ruling out a zero
    // score.
    EXPECT_GT(found.first().candidates.last().score.sharpness, 0.4);
}

// A chain's identifier is made from its members, so one more shot turns "rapidShots-a-b-c" into
// "rapidShots-a-b-c-d". Code that looks a chain up by identifier can't expect to find it again
// once it has grown.
TEST(BurstGroupingTest, TheSameChainSeenLongerIsAnotherGroup)
{
    const QList<PhotoQualityInput> three{shot("a", 0), shot("b", 1), shot("c", 2)};
    const auto before = groups(three, BurstDiscoveryMode::includingRapidShots);
    const auto after = groups(three + QList<PhotoQualityInput>{shot("d", 3)}, BurstDiscoveryMode::includingRapidShots);
    ASSERT_EQ(before.size(), 1);
    ASSERT_EQ(after.size(), 1);
    EXPECT_NE(before.first().identifier, after.first().identifier);
}

// An identifier that is passed in is used unchanged. Without one it is built from the source's raw
// value and the sorted ids, so members given as b, a yield "nativeBurst-a-b". The "native-" prefix
// of marked bursts therefore comes from the grouping step and not from this fallback.
TEST(BurstGroupingTest, GivenIdentifiersAreKept)
{
    const QList<PhotoQualityCandidate> members{{"b", {}, std::nullopt, 0}, {"a", {}, std::nullopt, 0}};
    EXPECT_EQ(BurstPhotoGroup::make(members, "b", BurstPhotoGroupSource::nativeBurst, QStringLiteral("native-Z")).id(),
              u"native-Z");
    EXPECT_EQ(BurstPhotoGroup::make(members, "b", BurstPhotoGroupSource::nativeBurst, std::nullopt).id(),
              u"nativeBurst-a-b");
    EXPECT_EQ(BurstPhotoGroup::make(members, "b", BurstPhotoGroupSource::rapidShots, std::nullopt).id(),
              u"rapidShots-a-b");
}

// The library holds one marked pair and one rapid pair, so both sources pass through JSON. The key
// names are checked as well, because a round trip alone would also succeed if writer and reader
// changed a name together.
TEST(BurstGroupingTest, GroupJsonRoundTripsAndRejectsUnknownSources)
{
    const auto found = groups({shot("a", 0, "B"), shot("b", 1, "B", Look::sharp), shot("c", 10), shot("d", 11)},
                              BurstDiscoveryMode::includingRapidShots);
    ASSERT_EQ(found.size(), 2);
    // Reading returns an optional, so a group that can't be read back fails the comparison as
    // well.
    for (const BurstPhotoGroup& group : found)
        EXPECT_EQ(BurstPhotoGroup::fromJson(group.toJson()), group) << group.identifier.toStdString();
    const QJsonObject json = found.first().toJson();
    EXPECT_EQ(json.value(QStringLiteral("source")).toString(), u"nativeBurst");
    EXPECT_EQ(json.value(QStringLiteral("recommendedAssetID")).toString(), u"b");
    EXPECT_EQ(json.value(QStringLiteral("identifier")).toString(), u"native-B");
    EXPECT_EQ(json.value(QStringLiteral("candidates")).toArray().size(), 2);

    // A candidate that the reader accepts. The last row gives one with only an asset ID, and that
    // single bad member makes the whole group unreadable.
    const char* candidate =
        R"({"assetID":"a","byteCount":0,"score":{"sharpness":0,"exposure":0,"recommendation":"建议检查"}})";
    // An unknown key and an empty candidate list are tolerated, but leaving out the candidates,
    // the keeper, the source's exact spelling or the identifier is not. "native" is only an
    // identifier prefix and "nativeOnly" names a discovery mode, so neither counts as a source.
    const struct {
        QString json;
        bool readable;
    } rows[] = {
        {QStringLiteral(R"({"candidates":[%1],"recommendedAssetID":"a","source":"rapidShots","identifier":"x","n":1})")
             .arg(candidate),
         true},
        {QStringLiteral(R"({"candidates":[],"recommendedAssetID":"a","source":"nativeBurst","identifier":"x"})"), true},
        {QStringLiteral(R"({"candidates":[%1],"recommendedAssetID":"a","source":"native","identifier":"x"})")
             .arg(candidate),
         false},
        {QStringLiteral(R"({"candidates":[%1],"recommendedAssetID":"a","source":"nativeOnly","identifier":"x"})")
             .arg(candidate),
         false},
        {QStringLiteral(R"({"candidates":[%1],"recommendedAssetID":"a","source":"rapidShots"})").arg(candidate), false},
        {QStringLiteral(R"({"candidates":[%1],"source":"rapidShots","identifier":"x"})").arg(candidate), false},
        {QStringLiteral(R"({"recommendedAssetID":"a","source":"rapidShots","identifier":"x"})"), false},
        {QStringLiteral(
             R"({"candidates":[{"assetID":"a"}],"recommendedAssetID":"a","source":"rapidShots","identifier":"x"})"),
         false},
    };
    // Malformed text would parse to an empty object and be refused too, so a row that expects a
    // refusal has to be well-formed JSON to test the reason it was written for.
    for (const auto& row : rows)
        EXPECT_EQ(BurstPhotoGroup::fromJson(QJsonDocument::fromJson(row.json.toUtf8()).object()).has_value(),
                  row.readable)
            << row.json.toStdString();
}

// The source's raw value is what the group's JSON holds, so changing a spelling would make stored
// groups unreadable. Matching is exact: "RapidShots" with a capital is refused.
TEST(BurstGroupingTest, RawValuesRoundTripAndNothingElseDecodes)
{
    EXPECT_EQ(BurstDiscoveryModes::allCases(),
              (QList{BurstDiscoveryMode::nativeOnly, BurstDiscoveryMode::includingRapidShots}));
    for (BurstDiscoveryMode mode : BurstDiscoveryModes::allCases())
        EXPECT_EQ(BurstDiscoveryModes::fromRawValue(BurstDiscoveryModes::rawValue(mode)), mode);
    EXPECT_EQ(BurstDiscoveryModes::rawValue(BurstDiscoveryMode::includingRapidShots), u"includingRapidShots");
    EXPECT_EQ(BurstPhotoGroupSources::fromRawValue(u"nativeBurst"), BurstPhotoGroupSource::nativeBurst);
    EXPECT_EQ(BurstPhotoGroupSources::fromRawValue(u"rapidShots"), BurstPhotoGroupSource::rapidShots);
    for (const char16_t* other : {u"native", u"RapidShots", u"", u"nativeOnly"})
        EXPECT_FALSE(BurstPhotoGroupSources::fromRawValue(other)) << QString::fromUtf16(other).toStdString();
}

} // namespace
