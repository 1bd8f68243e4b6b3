/*
 * Tests how deleting photos changes the library and the scan results saved beside it, using a fake
 * library that records deletion requests and can be told to fail. Most tests save results, delete
 * through the fixture's blocking helper and read the results back from the store. Saved results
 * change only after a successful deletion, and groups of shots are rebuilt from the photos that
 * remain. The background deletion takes no library argument, so its test installs the fake as the
 * shared library first and removes it afterwards.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryActions.h"

#include "Core/Services/ProcessingError.h"
#include "Features/Organization/PhotoLibrary/AlbumSceneAsset.h"
#include "Features/Organization/PhotoLibrary/BurstGrouping.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryCandidate.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryDeleteTarget.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryStoredResults.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityCandidate.h"
#include "Support/FakePhotoLibrary.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sharpness is the one score set here, and it decides in the burst tests which remaining photo
// becomes the keeper.
PhotoQualityCandidate scored(const char* id, double sharpness)
{
    PhotoQualityCandidate candidate;
    candidate.assetID = QString::fromUtf8(id);
    candidate.score.sharpness = sharpness;
    return candidate;
}

PhotoLibraryCandidate candidate(const char* id)
{
    return PhotoLibraryCandidate{QString::fromUtf8(id), {}, 0, {}, {}, 0};
}

AlbumSceneAsset sceneHit(const char* id)
{
    AlbumSceneAsset hit;
    hit.id = QString::fromUtf8(id);
    hit.hasDocumentText = true;
    return hit;
}

// Gives an empty list both for a missing result and for a saved empty one, so tests that must tell
// them apart check the optional themselves.
template <typename Record>
QStringList idsOf(const std::optional<QList<Record>>& records)
{
    QStringList ids;
    if (records)
        for (const Record& record : *records) {
            // The choice is made at compile time because the record types name their identifier
            // differently, and the branch not taken would not compile for the other type.
            if constexpr (std::is_same_v<Record, PhotoQualityCandidate>)
                ids.append(record.assetID);
            else
                ids.append(record.id);
        }
    return ids;
}

class PhotoLibraryActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.ini")));
        m_store = std::make_unique<PhotoLibraryScanProgressStore>(*m_settings);
        m_library = std::make_shared<FakePhotoLibrary>();
        // These five photos are the whole library; any other identifier in the tests stands for a
        // photo that no longer exists.
        for (const char* id : {"a", "b", "c", "d", "e"})
            m_library->addPhoto(QString::fromUtf8(id), QDateTime::currentDateTimeUtc());
    }

    // Passes the store along with the library, so one call covers both the deletion and the
    // cleanup of saved results. Failures reach the caller as exceptions.
    void remove(const QSet<QString>& ids)
    {
        PhotoLibraryActions::deleteAssetsAndWait(ids, QStringLiteral("photo-library"), m_library, m_store.get());
    }

    QTemporaryDir m_dir;
    // Members are destroyed in reverse order, so the store goes before the settings it was built
    // on, and the temporary directory goes last.
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<PhotoLibraryScanProgressStore> m_store;
    std::shared_ptr<FakePhotoLibrary> m_library;
};

TEST_F(PhotoLibraryActionsTest, OnlyExistingAssetsAreDeletedInOneRequest)
{
    // Neither an empty set nor one with only unknown photos may reach the library as a request.
    remove({});
    remove({QStringLiteral("gone"), QStringLiteral("also gone")});
    EXPECT_TRUE(m_library->deletionCalls().isEmpty());

    remove({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("gone")});
    ASSERT_EQ(m_library->deletionCalls().size(), 1);
    // The identifiers come from a QSet, which has no fixed order, so they are sorted before the
    // comparison.
    QStringList deleted = m_library->deletionCalls().first();
    deleted.sort();
    EXPECT_EQ(deleted, (QStringList{"a", "c"}));
    // Of the three photos asked for, only b is left.
    EXPECT_EQ(m_library->fetchAssets(QStringList{"a", "b", "c"}).size(), 1);
}

TEST_F(PhotoLibraryActionsTest, FailuresThrowTheLibrarysErrorOrUnableToWriteAndKeepSavedResults)
{
    m_store->saveResult(QList<PhotoLibraryCandidate>{candidate("a"), candidate("b")},
                        PhotoLibraryScanTask::similarPhotos);

    // When the library gives a reason, its own error comes through unchanged with its message.
    m_library->setDeletionOutcome(FakePhotoLibrary::DeletionOutcome::failureWithError);
    try {
        remove({QStringLiteral("a")});
        FAIL() << "no error";
    } catch (const PhotoLibraryError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The user declined."));
    }

    // Without a reason from the library, the caller still gets an exception, a general write
    // error, rather than a silent failure.
    m_library->setDeletionOutcome(FakePhotoLibrary::DeletionOutcome::failureWithoutError);
    try {
        remove({QStringLiteral("a")});
        FAIL() << "no error";
    } catch (const ProcessingError& error) {
        EXPECT_EQ(error.errorCase(), ProcessingError::Case::UnableToWrite);
    }
    // Photo a is still in the library after both failed attempts, so it must stay in the saved
    // result too.
    EXPECT_EQ(idsOf(m_store->result<PhotoLibraryCandidate>(PhotoLibraryScanTask::similarPhotos)),
              (QStringList{"a", "b"}));
}

TEST_F(PhotoLibraryActionsTest, DeletedPhotosLeaveEverySavedResult)
{
    m_store->saveResult(QList<PhotoLibraryCandidate>{candidate("a"), candidate("b"), candidate("c")},
                        PhotoLibraryScanTask::similarPhotos);
    m_store->saveResult(QList<PhotoQualityCandidate>{scored("a", 0.01), scored("d", 0.02)},
                        PhotoLibraryScanTask::blurryPhotos);
    // Photo a is in the first two bursts and c in none. Deleting both leaves B1 with b at 0.1 and
    // d at 0.5, B2 with e alone, and B3 untouched.
    m_store->saveResult(
        QList<BurstPhotoGroup>{
            BurstPhotoGroup::make({scored("a", 0.9), scored("b", 0.1), scored("d", 0.5)}, QStringLiteral("a"),
                                  BurstPhotoGroupSource::nativeBurst, QStringLiteral("native-B1")),
            BurstPhotoGroup::make({scored("a", 0.2), scored("e", 0.1)}, QStringLiteral("a"),
                                  BurstPhotoGroupSource::nativeBurst, QStringLiteral("native-B2")),
            BurstPhotoGroup::make({scored("b", 0.2), scored("e", 0.1)}, QStringLiteral("b"),
                                  BurstPhotoGroupSource::nativeBurst, QStringLiteral("native-B3")),
        },
        PhotoLibraryScanTask::nativeBurstPhotos);
    // No identifier is given, so the set is named after its members. Losing c, the sharpest at
    // 0.8, leaves b at 0.3 and e at 0.6.
    m_store->saveResult(QList<BurstPhotoGroup>{BurstPhotoGroup::make(
                            {scored("b", 0.3), scored("c", 0.8), scored("e", 0.6)}, QStringLiteral("c"),
                            BurstPhotoGroupSource::rapidShots, std::nullopt)},
                        PhotoLibraryScanTask::rapidBurstPhotos);
    m_store->saveResult(QList<AlbumSceneAsset>{sceneHit("a"), sceneHit("e")}, PhotoLibraryScanTask::documents);
    const PhotoLibraryScanProgress progress{5, 5, std::nullopt, std::nullopt};
    m_store->save(progress, PhotoLibraryScanTask::documents);

    remove({QStringLiteral("a"), QStringLiteral("c")});

    EXPECT_EQ(idsOf(m_store->result<PhotoLibraryCandidate>(PhotoLibraryScanTask::similarPhotos)), QStringList{"b"});
    EXPECT_EQ(idsOf(m_store->result<PhotoQualityCandidate>(PhotoLibraryScanTask::blurryPhotos)), QStringList{"d"});
    EXPECT_EQ(idsOf(m_store->result<AlbumSceneAsset>(PhotoLibraryScanTask::documents)), QStringList{"e"});
    // Progress describes the scan that was run, so it stays at 5 of 5 even though one of its hits
    // is gone.
    EXPECT_EQ(m_store->storedProgress(PhotoLibraryScanTask::documents), progress);

    // A burst that lost its keeper takes the best of the rest; one left with a single photo goes.
    const auto native = m_store->result<BurstPhotoGroup>(PhotoLibraryScanTask::nativeBurstPhotos);
    ASSERT_TRUE(native.has_value());
    // B2 was dropped for having one photo left, which moves B3 up to index 1.
    ASSERT_EQ(native->size(), 2);
    EXPECT_EQ((*native)[0].identifier, QStringLiteral("native-B1"));
    // The deleted keeper a is replaced by d, whose 0.5 beats the 0.1 of b.
    EXPECT_EQ((*native)[0].recommendedAssetID, QStringLiteral("d"));
    EXPECT_EQ((*native)[0].candidates.size(), 2);
    EXPECT_EQ((*native)[1].identifier, QStringLiteral("native-B3"));
    // B3 keeps b although e is still in it, since its keeper was not deleted.
    EXPECT_EQ((*native)[1].recommendedAssetID, QStringLiteral("b"));

    // A rapid-shot set is named after its members, as a new scan would name it.
    const auto rapid = m_store->result<BurstPhotoGroup>(PhotoLibraryScanTask::rapidBurstPhotos);
    ASSERT_TRUE(rapid.has_value());
    ASSERT_EQ(rapid->size(), 1);
    // Both the name and the keeper follow the remaining members: e wins with 0.6 against 0.3.
    EXPECT_EQ(rapid->first().identifier, QStringLiteral("rapidShots-b-e"));
    EXPECT_EQ(rapid->first().recommendedAssetID, QStringLiteral("e"));
}

TEST_F(PhotoLibraryActionsTest, RestoringDropsPhotosTheLibraryNoLongerHasButOnlyWithAccess)
{
    m_store->saveResult(QList<PhotoLibraryCandidate>{candidate("a"), candidate("gone"), candidate("b")},
                        PhotoLibraryScanTask::similarPhotos);
    // Without access no photo can be looked up, so a failed lookup proves nothing and all three
    // records must survive.
    m_library->setStatus(PhotoAuthorizationStatus::denied);
    EXPECT_EQ(PhotoLibraryStoredResults::dropUnresolved(*m_store, PhotoLibraryScanTask::similarPhotos, *m_library), 0);
    EXPECT_EQ(idsOf(m_store->result<PhotoLibraryCandidate>(PhotoLibraryScanTask::similarPhotos)).size(), 3);

    m_library->setStatus(PhotoAuthorizationStatus::authorized);
    // The return value counts the dropped records, here just the one for the missing photo.
    EXPECT_EQ(PhotoLibraryStoredResults::dropUnresolved(*m_store, PhotoLibraryScanTask::similarPhotos, *m_library), 1);
    EXPECT_EQ(idsOf(m_store->result<PhotoLibraryCandidate>(PhotoLibraryScanTask::similarPhotos)),
              (QStringList{"a", "b"}));
    // No blurry result was ever saved, which counts as nothing dropped rather than as an error.
    EXPECT_EQ(PhotoLibraryStoredResults::dropUnresolved(*m_store, PhotoLibraryScanTask::blurryPhotos, *m_library), 0);
}

TEST_F(PhotoLibraryActionsTest, TheBackgroundDeletionHandsBackTheErrorAsThrown)
{
    PhotoLibrary::setShared(m_library);
    // The outcome is set before the deletion starts, because the work may already be running when
    // the call returns.
    m_library->setDeletionOutcome(FakePhotoLibrary::DeletionOutcome::failureWithError);
    QFuture<void> failed = PhotoLibraryActions::deleteAssets({QStringLiteral("b")}, QStringLiteral("photo-library"));
    // The exception is kept in the future and comes out here with its own type, so callers can
    // catch the library's error as in the blocking version.
    EXPECT_THROW(PhotoLibraryActions::rethrowFailure(failed), PhotoLibraryError);

    m_library->setDeletionOutcome(FakePhotoLibrary::DeletionOutcome::success);
    QFuture<void> done = PhotoLibraryActions::deleteAssets({QStringLiteral("b")}, QStringLiteral("photo-library"));
    EXPECT_NO_THROW(PhotoLibraryActions::rethrowFailure(done));
    EXPECT_TRUE(m_library->fetchAssets(QStringList{"b"}).isEmpty());
    // The shared library is global, so it is reset to keep this fixture's fake out of later tests.
    PhotoLibrary::setShared(nullptr);
}

// The identity is built from the kind, the group name and the number of photos, as in all-3 or
// group-Burst-5. Equality also separates two groups holding the same photos under different names,
// and a group with an empty name from a target for all photos.
TEST(PhotoLibraryDeleteTargetTest, IdentityAndEquality)
{
    const auto all = PhotoLibraryDeleteTarget::all({"x", "y", "z"});
    EXPECT_EQ(all.id(), QStringLiteral("all-3"));
    const auto burst = PhotoLibraryDeleteTarget::group(QStringLiteral("Burst"), {"1", "2", "3", "4", "5"});
    EXPECT_EQ(burst.id(), QStringLiteral("group-Burst-5"));
    EXPECT_NE(PhotoLibraryDeleteTarget::group(QStringLiteral("A"), {"1"}),
              PhotoLibraryDeleteTarget::group(QStringLiteral("B"), {"1"}));
    EXPECT_EQ(PhotoLibraryDeleteTarget::all({"1"}), PhotoLibraryDeleteTarget::all({"1"}));
    EXPECT_NE(PhotoLibraryDeleteTarget::all({"1"}), PhotoLibraryDeleteTarget::group(QString(), {"1"}));
}

} // namespace
