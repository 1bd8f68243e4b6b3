/*
 * Drives the burst review model over a made-up library, from scan through selection to deletion,
 * and then checks two of its steps on their own: merging groups from different batches and
 * choosing the photos around a batch. A fixture fills the library with marked bursts, a rapid run
 * and single photos. The model works asynchronously, so the tests restore it first and then scan,
 * drain or settle before they read its state. The two steps need no library and use plain tests.
 */
#include "Features/Organization/PhotoLibrary/BurstPhotoReviewModel.h"

#include "PhotoReviewFixture.h"

namespace {

using PhotoReviewFixture::blurryPicture;
using PhotoReviewFixture::sharpPicture;

// Only the id and the sharpness are set, so within a merged group sharpness is the one score that
// can decide the keeper.
PhotoQualityCandidate burstMember(const char* id, double sharpness)
{
    PhotoQualityCandidate candidate;
    candidate.assetID = QString::fromUtf8(id);
    candidate.score.sharpness = sharpness;
    return candidate;
}

// Names the first member as keeper whatever its sharpness, which lets a test see whether merging
// chooses anew. The list must not be empty.
BurstPhotoGroup rapidGroup(const QList<PhotoQualityCandidate>& members)
{
    return BurstPhotoGroup::make(members, members.first().assetID, BurstPhotoGroupSource::rapidShots, std::nullopt);
}

// Sorted, so that callers compare who belongs to a group without depending on the order of its
// members.
QStringList memberIDs(const BurstPhotoGroup& group)
{
    QStringList ids;
    for (const PhotoQualityCandidate& candidate : group.candidates)
        ids.append(candidate.assetID);
    ids.sort();
    return ids;
}

// Fills the library with 14 photos. After the picture, photo() takes the time in seconds and the
// size in bytes; the burst photos all differ in size, so a deleted total shows exactly which of
// them were counted.
class BurstPhotoReviewModelTest : public PhotoReviewFixture::Library {
protected:
    void SetUp() override
    {
        Library::SetUp();
        // A camera burst of four (b1-2 the sharpest), one of two, three shots a second apart,
        // and single photos minutes apart.
        for (int i = 0; i < 4; ++i)
            photo(QStringLiteral("b1-%1").arg(i), i == 2 ? sharpPicture(50) : blurryPicture(90 + i * 20), i, 100 + i)
                .asset.burstIdentifier = QStringLiteral("B1");
        // Both pictures are sharp, so the tests don't assume which one is kept and read the keeper
        // from the model.
        for (int i = 0; i < 2; ++i)
            photo(QStringLiteral("b2-%1").arg(i), sharpPicture(60 + i), 500 + i, 200 + i).asset.burstIdentifier =
                QStringLiteral("B2");
        // These carry no burst mark, so only the mode that includes rapid shots can find them.
        // They lie minutes away from the other bursts and can't chain with them.
        for (int i = 0; i < 3; ++i)
            photo(QStringLiteral("r-%1").arg(i), i == 1 ? sharpPicture(70) : blurryPicture(100 + i), 1000 + i, 300 + i);
        for (int i = 0; i < 5; ++i)
            photo(QStringLiteral("single-%1").arg(i), sharpPicture(80 + i), 2000 + i * 300);
    }
};

// Switching the mode drops the selection at once, before any pending work runs, and then loads the
// other mode's own scan. That scan is empty the first time, and the first mode's finished scan is
// back after the return without scanning again.
TEST_F(BurstPhotoReviewModelTest, EachModeFindsItsBurstsAndKeepsItsOwnScan)
{
    BurstPhotoReviewModel model;
    restore(model);
    ASSERT_TRUE(scanToEnd(model));
    ASSERT_EQ(model.groups().size(), 2);
    EXPECT_EQ(model.groups()[0].identifier, QStringLiteral("native-B1"));
    EXPECT_EQ(model.groups()[0].recommendedAssetID, QStringLiteral("b1-2"));
    EXPECT_EQ(model.groups()[1].identifier, QStringLiteral("native-B2"));

    model.setSelection({QStringLiteral("b1-0")});
    model.setDiscoveryMode(BurstDiscoveryMode::includingRapidShots);
    EXPECT_TRUE(model.review().selectedIDs.isEmpty());
    drain(model);
    EXPECT_TRUE(model.groups().isEmpty()) << "the other mode has its own (empty) scan";
    EXPECT_EQ(model.review().scanProgress.processedCount, 0);
    ASSERT_TRUE(scanToEnd(model));
    ASSERT_EQ(model.groups().size(), 3);
    // Marked groups come before rapid ones, so the rapid run is the third group.
    const BurstPhotoGroup& rapid = model.groups()[2];
    EXPECT_EQ(rapid.source, BurstPhotoGroupSource::rapidShots);
    EXPECT_EQ(memberIDs(rapid), QStringList({QStringLiteral("r-0"), QStringLiteral("r-1"), QStringLiteral("r-2")}));
    EXPECT_EQ(rapid.recommendedAssetID, QStringLiteral("r-1"));

    model.setDiscoveryMode(BurstDiscoveryMode::nativeOnly);
    drain(model);
    EXPECT_EQ(model.groups().size(), 2);
    EXPECT_EQ(model.review().scanProgress.processedCount, model.review().scanProgress.totalCount);
}

// Follows one deletion from selection to storage. Four photos are selected, three of B1 and one of
// B2, but only the three of B1 may be deleted.
TEST_F(BurstPhotoReviewModelTest, SelectsAllButTheKeepersAndDeletesOneGroupWithItsOwnSize)
{
    BurstPhotoReviewModel model;
    restore(model);
    ASSERT_TRUE(scanToEnd(model));
    model.selectAllNonRecommended();
    // The B2 photo to expect is the one that is not the keeper, found by comparing the first
    // member with the model's choice.
    const QSet<QString> others{QStringLiteral("b1-0"), QStringLiteral("b1-1"), QStringLiteral("b1-3"),
                               model.groups()[1].candidates[0].assetID == model.groups()[1].recommendedAssetID
                                   ? model.groups()[1].candidates[1].assetID
                                   : model.groups()[1].candidates[0].assetID};
    EXPECT_EQ(model.review().selectedIDs, others);

    // The dialog for one group names and measures that group's selected photos only.
    model.requestGroupDelete(QStringLiteral("native-B1"));
    drain(model);
    ASSERT_TRUE(model.review().deleteTarget);
    EXPECT_EQ(model.review().deleteTarget->ids,
              QSet<QString>({QStringLiteral("b1-0"), QStringLiteral("b1-1"), QStringLiteral("b1-3")}));
    // The total is 304: the keeper's 102 bytes are left out, and so is the selected photo of B2.
    EXPECT_EQ(model.review().deleteTargetBytes, std::optional<qint64>(100 + 101 + 103));
    model.confirmDelete();
    // Deletion finishes asynchronously, so the counts below are valid only once the model has
    // stopped deleting.
    ASSERT_TRUE(settle(model, [&] { return !model.review().isDeleting; }));
    EXPECT_EQ(model.review().lastDeletedCount, 3);
    EXPECT_EQ(model.review().lastDeletedBytes, 100 + 101 + 103);
    ASSERT_EQ(model.groups().size(), 1) << "a burst left with one photo goes";
    EXPECT_EQ(model.groups()[0].identifier, QStringLiteral("native-B2"));
    // The B2 photo stays selected, because deleting one group must not touch the selection in
    // another.
    EXPECT_EQ(model.review().selectedIDs.size(), 1);
    // Read through a new store, so this shows that the shorter result was saved and not only
    // changed in the model.
    const auto saved = PhotoLibraryScanProgressStore().result<BurstPhotoGroup>(PhotoLibraryScanTask::nativeBurstPhotos);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), 1);
}

// The first call selects everything but the keeper. The keeper is then added by hand, and since
// all the others are already selected, the second call clears the whole group, including the photo
// it would never have selected itself.
TEST_F(BurstPhotoReviewModelTest, SelectingTheOthersOfOneGroupNeverTakesItsKeeper)
{
    BurstPhotoReviewModel model;
    restore(model);
    ASSERT_TRUE(scanToEnd(model));
    model.toggleOthers(QStringLiteral("native-B1"));
    EXPECT_EQ(model.review().selectedIDs,
              QSet<QString>({QStringLiteral("b1-0"), QStringLiteral("b1-1"), QStringLiteral("b1-3")}));
    model.toggle(QStringLiteral("b1-2"));
    model.toggleOthers(QStringLiteral("native-B1"));
    EXPECT_TRUE(model.review().selectedIDs.isEmpty()) << "reset clears the group however it was selected";
}

// Neighbouring batches can see the same burst twice, so merging joins groups that share a photo,
// lists that photo once and chooses the keeper again. Here n1 (0.5), n2 (0.4) and n3 (0.8) become
// one group kept by n3, and the whole run is kept by c (0.9) although it was built with a as
// keeper. Marked groups come out first, even though the rapid part led the input.
TEST(BurstPhotoReviewMergeTest, GroupsThatShareAPhotoBecomeOne)
{
    // A rapid run seen in part by one window and whole by the next, and a native burst seen twice.
    const BurstPhotoGroup part = rapidGroup({burstMember("a", 0.2), burstMember("b", 0.3)});
    const BurstPhotoGroup whole =
        rapidGroup({burstMember("a", 0.2), burstMember("b", 0.3), burstMember("c", 0.9), burstMember("d", 0.1)});
    const BurstPhotoGroup nativeFirst =
        BurstPhotoGroup::make({burstMember("n1", 0.5), burstMember("n2", 0.4)}, QStringLiteral("n1"),
                              BurstPhotoGroupSource::nativeBurst, QStringLiteral("native-X"));
    const BurstPhotoGroup nativeAgain =
        BurstPhotoGroup::make({burstMember("n2", 0.4), burstMember("n3", 0.8)}, QStringLiteral("n3"),
                              BurstPhotoGroupSource::nativeBurst, QStringLiteral("native-X"));

    const QList<BurstPhotoGroup> merged = BurstPhotoReviewModel::merge({part, nativeFirst}, {whole, nativeAgain});
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].identifier, QStringLiteral("native-X"));
    EXPECT_EQ(memberIDs(merged[0]), QStringList({QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")}));
    EXPECT_EQ(merged[0].recommendedAssetID, QStringLiteral("n3"));
    EXPECT_EQ(memberIDs(merged[1]),
              QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(merged[1].recommendedAssetID, QStringLiteral("c"));
    // A set drops repeats and the counter doesn't, so the two agree only if no photo appears
    // twice.
    QSet<QString> listed;
    qsizetype count = 0;
    for (const BurstPhotoGroup& group : merged)
        for (const PhotoQualityCandidate& candidate : group.candidates) {
            listed.insert(candidate.assetID);
            ++count;
        }
    EXPECT_EQ(listed.size(), count) << "no photo is listed twice";
}

// The window reaches 30 entries past the batch on both sides, cut off at the ends of the library,
// so a burst that crosses a batch's edge is still seen with its neighbours. For entries 50 to 52
// it runs from 50 - 30 = 20 to 52 + 30 = 82, which is 63 entries.
TEST(BurstPhotoReviewWindowTest, ABatchIsAnalysedWithItsNeighbours)
{
    QList<PhotoLibraryScanEntry> current;
    for (int i = 0; i < 100; ++i)
        current.append({QStringLiteral("e%1").arg(i), std::nullopt, 100 - i});
    struct Case {
        QList<int> batch;
        int first;
        int last;
        qsizetype size;
    };
    const QList<Case> cases{
        {{50, 51, 52}, 20, 82, 63}, // the middle: 30 on either side
        {{0, 1}, 0, 31, 32},        // the newest photos: none before
        {{98, 99}, 68, 99, 32},     // the oldest photos: none after
    };
    for (const Case& c : cases) {
        QList<PhotoLibraryScanEntry> batch;
        for (int i : c.batch)
            batch.append(current[i]);
        const QList<PhotoLibraryScanEntry> window = BurstPhotoReviewModel::analysisWindow(batch, current, 30);
        // Must hold before first() and last() are used, because neither may be called on an empty
        // window.
        ASSERT_EQ(window.size(), c.size);
        EXPECT_EQ(window.first().id, current[c.first].id);
        EXPECT_EQ(window.last().id, current[c.last].id);
    }
}

} // namespace
