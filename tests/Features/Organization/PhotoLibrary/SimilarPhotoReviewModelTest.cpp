/*
 * Drives the similar-photo screen's model through scanning, selecting and deleting on a fake
 * library. The fixture supplies seven photos made from three drawn scenes, with times and sizes
 * chosen so that exactly two groups come out. A model is first restored and then scanned to its
 * end; later steps that run in the background are awaited through a flag in the model's state.
 * Selected photos are the ones to be deleted, so a kept photo is one missing from the selection.
 */
#include "Features/Organization/PhotoLibrary/SimilarPhotoReviewModel.h"

#include "PhotoReviewFixture.h"

namespace {

using PhotoReviewFixture::scenePicture;

QStringList similarIDs(const SimilarPhotoGroup& group)
{
    QStringList ids;
    for (const PhotoLibraryCandidate& candidate : group.candidates)
        ids.append(candidate.id);
    return ids;
}

class SimilarPhotoReviewModelTest : public PhotoReviewFixture::Library {
protected:
    void SetUp() override
    {
        // The base fixture has to be ready before photos can be added to it.
        Library::SetUp();
        // Scene 1: a soft shot, then a sharp one 20 s later. Scene 2: three shots a minute
        // apart. Scene 3: one photo. Scene 1 again an hour later: too late to join.
        photo(QStringLiteral("s1-soft"), scenePicture(1, true), 0, 1000);
        photo(QStringLiteral("s1-sharp"), scenePicture(1), 20, 2000);
        // The shots lie at 100, 160 and 220 seconds with 3000, 3001 and 3002 bytes. The differing
        // sizes let the deletion test tell which photos were counted.
        for (int i = 0; i < 3; ++i)
            photo(QStringLiteral("s2-%1").arg(i), scenePicture(2), 100 + i * 60, 3000 + i);
        photo(QStringLiteral("s3"), scenePicture(3), 500, 4000);
        photo(QStringLiteral("s1-later"), scenePicture(1), 3600, 5000);
    }
};

TEST_F(SimilarPhotoReviewModelTest, GroupsNearDuplicatesWithinTheirTimeWindow)
{
    SimilarPhotoReviewModel model;
    restore(model);
    ASSERT_TRUE(scanToEnd(model));
    ASSERT_EQ(model.groups().size(), 2);
    EXPECT_EQ(similarIDs(model.groups()[0]), QStringList({QStringLiteral("s1-soft"), QStringLiteral("s1-sharp")}));
    EXPECT_EQ(similarIDs(model.groups()[1]),
              QStringList({QStringLiteral("s2-0"), QStringLiteral("s2-1"), QStringLiteral("s2-2")}));
    // Photos that end up in no group, such as s3 and s1-later, count as processed too.
    EXPECT_EQ(model.review().scanProgress.processedCount, 7);

    // A reopened screen regroups the saved photos without scanning.
    SimilarPhotoReviewModel reopened;
    // Restoring alone has to bring the groups back, from what the first model's scan saved.
    restore(reopened);
    EXPECT_EQ(reopened.groups().size(), 2);
    EXPECT_FALSE(reopened.review().isScanning);
}

TEST_F(SimilarPhotoReviewModelTest, KeepFirstAndSmartPickKeepDifferentPhotos)
{
    SimilarPhotoReviewModel model;
    restore(model);
    ASSERT_TRUE(scanToEnd(model));
    ASSERT_EQ(model.groups().size(), 2);

    // Selects all but the earliest photo of each group, whatever its quality, so the sharp shot is
    // marked here.
    model.keepFirst();
    EXPECT_EQ(model.review().selectedIDs,
              QSet<QString>({QStringLiteral("s1-sharp"), QStringLiteral("s2-1"), QStringLiteral("s2-2")}));

    model.selectBestPhotos();
    EXPECT_TRUE(model.isAutoSelecting());
    // The choice is made in the background; the selection is final once the flag has dropped.
    ASSERT_TRUE(settle(model, [&] { return !model.isAutoSelecting(); }));
    // The soft first shot is the one to let go; the sharp later one is kept.
    EXPECT_TRUE(model.review().selectedIDs.contains(QStringLiteral("s1-soft")));
    EXPECT_FALSE(model.review().selectedIDs.contains(QStringLiteral("s1-sharp")));
    // One of scene 1 and two of scene 2. Scene 2's shots show the same picture, so the test leaves
    // open which of them is kept.
    EXPECT_EQ(model.review().selectedIDs.size(), 3);
}

TEST_F(SimilarPhotoReviewModelTest, GroupButtonsAndDeletion)
{
    SimilarPhotoReviewModel model;
    restore(model);
    ASSERT_TRUE(scanToEnd(model));
    // Held as a copy, since the list of groups changes during the test.
    const QString scene2 = model.groups()[1].id();
    model.toggleKeepFirst(scene2);
    EXPECT_EQ(model.review().selectedIDs, QSet<QString>({QStringLiteral("s2-1"), QStringLiteral("s2-2")}));
    model.invertGroup(scene2);
    EXPECT_EQ(model.review().selectedIDs, QSet<QString>({QStringLiteral("s2-0")}));
    // The group still has a selected photo, s2-0, so the toggle clears it instead of selecting the
    // others again.
    model.toggleKeepFirst(scene2);
    EXPECT_TRUE(model.review().selectedIDs.isEmpty());

    model.toggleCollapseAll();
    EXPECT_EQ(model.collapsedGroupIDs().size(), 2);
    model.toggleCollapsed(scene2);
    // One group is still collapsed after scene 2 was opened. In this mixed state the toggle opens
    // all groups.
    model.toggleCollapseAll();
    EXPECT_TRUE(model.collapsedGroupIDs().isEmpty());

    // Deleting two of three leaves one: the group goes. The size is the group's own.
    model.setSelection({QStringLiteral("s2-1"), QStringLiteral("s2-2"), QStringLiteral("s1-soft")});
    // s1-soft is selected as well but lies outside the group, so it is neither measured nor
    // deleted.
    model.requestGroupDelete(scene2);
    // Lets the measurement of the target finish before its size is read.
    drain(model);
    ASSERT_TRUE(model.review().deleteTarget);
    EXPECT_EQ(model.review().deleteTargetBytes, std::optional<qint64>(3001 + 3002));
    model.confirmDelete();
    ASSERT_TRUE(settle(model, [&] { return !model.review().isDeleting; }));
    ASSERT_EQ(model.groups().size(), 1);
    EXPECT_EQ(model.review().lastDeletedCount, 2);
    EXPECT_EQ(model.review().lastDeletedBytes, 3001 + 3002);
    EXPECT_EQ(model.review().selectedIDs, QSet<QString>({QStringLiteral("s1-soft")}));
    // The saved scan must follow the deletion, 7 - 2 = 5 photos, or a reopened screen would list
    // deleted ones.
    const auto saved =
        PhotoLibraryScanProgressStore().result<PhotoLibraryCandidate>(PhotoLibraryScanTask::similarPhotos);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), 5);
}

TEST_F(SimilarPhotoReviewModelTest, AsksForLibraryAccessLikeTheOtherPhotoTools)
{
    // Set before the model is restored, so that it starts out without access.
    m_library->setStatus(PhotoAuthorizationStatus::notDetermined);
    SimilarPhotoReviewModel model;
    restore(model);
    EXPECT_FALSE(model.review().hasAccess());
    model.startOrResume();
    EXPECT_FALSE(model.review().isScanning) << "nothing is read without access";
    model.requestAccess();
    ASSERT_TRUE(settle(model, [&] { return model.review().hasAccess(); }));
    EXPECT_EQ(m_library->accessRequests(), 1);
    // The library is counted as soon as access is granted, before a scan has run.
    EXPECT_EQ(model.review().scanProgress.totalCount, 7);
}

TEST(SimilarPhotoReviewMergeTest, NewestFirstWithTheWindowsRecordWinning)
{
    const auto dated = [](const char* id, std::optional<int> seconds, qint64 bytes) {
        return PhotoLibraryCandidate{QString::fromUtf8(id),
                                     seconds ? std::optional(PhotoReviewFixture::at(*seconds)) : std::nullopt,
                                     bytes,
                                     {},
                                     {},
                                     0};
    };
    // Photo a is in both lists, and the second list's record with 7 bytes replaces the first
    // one's. By time the order is b (30), c (20), a (10), with the undated u last.
    const QList<PhotoLibraryCandidate> merged = SimilarPhotoReviewModel::merge(
        {dated("a", 10, 1), dated("b", 30, 1), dated("u", std::nullopt, 1)}, {dated("a", 10, 7), dated("c", 20, 1)});
    QStringList order;
    for (const PhotoLibraryCandidate& candidate : merged)
        order.append(candidate.id);
    EXPECT_EQ(order, QStringList({QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("u")}));
    EXPECT_EQ(merged[2].byteCount, 7);
}

} // namespace
