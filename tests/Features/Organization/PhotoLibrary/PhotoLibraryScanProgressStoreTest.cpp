#include "Features/Organization/PhotoLibrary/PhotoLibraryCandidate.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanRegistry.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PhotoLibraryScanProgressStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.ini")));
    }
    void storeRaw(const QString& key, const QByteArray& data) { m_settings->setValue(key, data); }

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_settings;
};

constexpr auto blurry = PhotoLibraryScanTask::blurryPhotos;

// A library of `count` photos, newest first, named by age so new photos sort on top.
QList<PhotoLibraryScanEntry> library(int first, int count)
{
    QList<PhotoLibraryScanEntry> entries;
    for (int i = first + count - 1; i >= first; --i)
        entries.append({ QStringLiteral("p%1").arg(i), QDateTime::fromSecsSinceEpoch(1000000 + i * 60, Qt::UTC) });
    return entries;
}

} // namespace

TEST_F(PhotoLibraryScanProgressStoreTest, ProgressFollowsStoredCountsAndCurrentTotal)
{
    struct Row {
        const char* stored; // nullptr: nothing stored
        qint64 total;
        qint64 expectedProcessed;
    };
    const Row rows[] = {
        { nullptr, 120, 0 },
        { R"({"totalCount":100,"processedCount":40})", 120, 40 },
        { R"({"processedCount":100,"totalCount":100})", 120, 100 },
        { R"({"totalCount":100,"processedCount":40})", 90, 0 },
        { R"({"totalCount":100,"processedCount":150})", 100, 100 },
        { R"({"totalCount":100,"processedCount":-5})", 100, 0 },
        { R"({"totalCount":100,"processedCount":40})", -3, 0 },
        { R"({"totalCount":100})", 120, 0 },
        { "not json", 120, 0 },
    };
    PhotoLibraryScanProgressStore store(*m_settings);
    for (const Row& row : rows) {
        store.reset(blurry);
        if (row.stored)
            storeRaw(store.progressKey(blurry), row.stored);
        const PhotoLibraryScanProgress progress = store.progress(blurry, row.total);
        EXPECT_EQ(progress.totalCount, std::max<qint64>(row.total, 0)) << (row.stored ? row.stored : "none");
        EXPECT_EQ(progress.processedCount, row.expectedProcessed) << (row.stored ? row.stored : "none");
    }
    EXPECT_EQ(m_settings->value(QStringLiteral("photo-library-scan-progress.blurryPhotos")).toByteArray(), "not json");
}

TEST_F(PhotoLibraryScanProgressStoreTest, ResultsAreKeptPerTaskAndResetClearsBoth)
{
    PhotoLibraryScanProgressStore store(*m_settings);
    const auto native = PhotoLibraryScanTask::nativeBurstPhotos;
    const auto rapid = PhotoLibraryScanTask::rapidBurstPhotos;
    EXPECT_EQ(store.resultKey(native), u"photo-library-scan-progress.nativeBurstPhotos.result");

    store.reset(native); // nothing stored: no effect
    store.saveResult(QList<PhotoLibraryCandidate> {}, native);
    EXPECT_EQ(m_settings->value(store.resultKey(native)).toByteArray(), "[]");
    EXPECT_EQ(store.result<PhotoLibraryCandidate>(native), QList<PhotoLibraryCandidate> {});

    const QList<PhotoLibraryCandidate> found { { QStringLiteral("r"), std::nullopt, 7, std::nullopt, PhotoMediaKind::photo, 0 } };
    store.saveResult(found, rapid);
    store.saveResult(QList<PhotoLibraryCandidate> {}, native);
    EXPECT_EQ(PhotoLibraryScanProgressStore(*m_settings).result<PhotoLibraryCandidate>(rapid), found);

    storeRaw(store.resultKey(rapid), R"([{"id":"a","byteCount":1,"duration":0},{"id":"b","byteCount":1,"duration":0,"mediaKind":"photo"}])");
    EXPECT_FALSE(store.result<PhotoLibraryCandidate>(rapid));

    store.save({ 10, 4, std::nullopt, std::nullopt }, native);
    store.reset(native);
    EXPECT_FALSE(m_settings->contains(store.progressKey(native)));
    EXPECT_FALSE(store.result<PhotoLibraryCandidate>(native));
    EXPECT_EQ(store.progress(native, 10).processedCount, 0);
}

TEST_F(PhotoLibraryScanProgressStoreTest, ResumeAfterLibraryGrewScansNewAndRemainingPhotosOnce)
{
    PhotoLibraryScanProgressStore store(*m_settings);
    // The first 20 stored either with markers or in the plain two-key form of earlier builds;
    // the resume itself always writes markers.
    for (const bool plain : { false, true }) {
        store.reset(blurry);
        QList<PhotoLibraryScanEntry> current = library(0, 50);
        QMap<QString, int> scanned;
        auto scanBatch = [&](qsizetype size, bool stripMarkers) {
            const auto stored = store.storedProgress(blurry);
            const QList<PhotoLibraryScanEntry> batch = PhotoLibraryScanProgress::pendingPhotos(stored, current).mid(0, size);
            for (const auto& entry : batch)
                ++scanned[entry.id];
            PhotoLibraryScanProgress next = PhotoLibraryScanProgress::afterBatch(stored, current, batch);
            if (stripMarkers)
                next.newestProcessed = next.oldestProcessed = std::nullopt;
            store.save(next, blurry);
        };
        scanBatch(20, plain);
        current = library(0, 60); // ten newer photos
        EXPECT_EQ(store.progress(blurry, 60).processedCount, 20);
        const QList<PhotoLibraryScanEntry> pending = PhotoLibraryScanProgress::pendingPhotos(store.storedProgress(blurry), current);
        ASSERT_EQ(pending.size(), 40);
        QList<PhotoLibraryScanEntry> newPhotos = library(50, 10);
        std::reverse(newPhotos.begin(), newPhotos.end());
        EXPECT_EQ(pending.mid(0, 10), newPhotos);
        EXPECT_EQ(pending.mid(10), library(0, 30));
        while (!PhotoLibraryScanProgress::pendingPhotos(store.storedProgress(blurry), current).isEmpty())
            scanBatch(7, false);
        EXPECT_EQ(scanned.size(), 60);
        EXPECT_EQ(QSet<int>(scanned.cbegin(), scanned.cend()), QSet<int> { 1 });
        EXPECT_EQ(store.progress(blurry, 60), (PhotoLibraryScanProgress { 60, 60, current.first(), current.last() }));
    }
}

TEST_F(PhotoLibraryScanProgressStoreTest, MarkersSurviveDeletedMarkerPhotosAndPlainReaders)
{
    QList<PhotoLibraryScanEntry> current = library(0, 10);
    const auto progress = PhotoLibraryScanProgress::afterBatch(std::nullopt, current, current.mid(0, 4));
    // Only the counts are required: a plain reader ignores the markers, a bad marker drops them.
    QJsonObject json = progress.toJson();
    EXPECT_EQ(PhotoLibraryScanProgress::fromJson(json), progress);
    json.insert(QStringLiteral("newestProcessed"), 3);
    EXPECT_EQ(PhotoLibraryScanProgress::fromJson(json), (PhotoLibraryScanProgress { 10, 4, std::nullopt, std::nullopt }));

    current.removeAt(3); // the oldest processed photo was deleted
    current.removeAt(0); // and so was the newest
    current.prepend({ QStringLiteral("new"), QDateTime::fromSecsSinceEpoch(2000000, Qt::UTC) });
    const auto pending = PhotoLibraryScanProgress::pendingPhotos(progress, current);
    QStringList ids;
    for (const auto& entry : pending)
        ids.append(entry.id);
    EXPECT_EQ(ids, QStringList({ "new", "p5", "p4", "p3", "p2", "p1", "p0" }));
}

TEST(PhotoLibraryScanRegistryTest, LateResultOfSupersededRunIsDropped)
{
    PhotoLibraryScanRegistry registry;
    const auto task = PhotoLibraryScanTask::similarPhotos;
    const quint64 first = registry.begin(task);
    const quint64 second = registry.begin(task);
    QString saved;
    EXPECT_FALSE(registry.commit(task, first, [&] { saved = QStringLiteral("first"); }));
    EXPECT_TRUE(registry.commit(task, second, [&] { saved = QStringLiteral("second"); }));
    EXPECT_EQ(saved, u"second");
    registry.finish(task, first); // stale: the newer run keeps running
    EXPECT_TRUE(registry.isRunning(task));
    EXPECT_FALSE(registry.isRunning(PhotoLibraryScanTask::selfies));
    registry.cancel(task);
    EXPECT_FALSE(registry.isCurrent(task, second));
    EXPECT_FALSE(registry.isRunning(task));
}
