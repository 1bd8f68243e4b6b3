/*
 * Checks how scan progress and results are kept in the settings, and how a later scan works out
 * which photos are left. The cycle is: read the stored progress, ask for the pending photos of the
 * current library, scan a batch, let afterBatch fold it in, and save. Progress is held as ranges
 * of the library's sequence numbers, while two older forms, bare counts and date markers, must
 * still be readable. The tests change the library between batches and count how often each photo
 * is scanned. The last test covers the registry that drops results of replaced runs.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryCandidate.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanRegistry.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each test gets its own settings file in its own folder. The folder is declared before the
// settings, so it is removed only after they are closed.
class PhotoLibraryScanProgressStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.ini")));
    }
    // Goes round the store's own writer, so a test can plant old or broken data under a key.
    void storeRaw(const QString& key, const QByteArray& data) { m_settings->setValue(key, data); }

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_settings;
};

constexpr auto blurry = PhotoLibraryScanTask::blurryPhotos;

// A library of `count` photos, newest first, named by age so new photos sort on top, and
// numbered by the library in the order they were added (oldest first).
QList<PhotoLibraryScanEntry> library(int first, int count)
{
    // library(0, 3) gives p2, p1, p0 with the numbers 3, 2, 1 and dates a minute apart. Numbers
    // start at 1, one above the number in the name.
    QList<PhotoLibraryScanEntry> entries;
    for (int i = first + count - 1; i >= first; --i)
        entries.append({QStringLiteral("p%1").arg(i), QDateTime::fromSecsSinceEpoch(1000000 + i * 60, Qt::UTC), i + 1});
    return entries;
}

QStringList idsOf(const QList<PhotoLibraryScanEntry>& entries)
{
    QStringList ids;
    for (const auto& entry : entries)
        ids.append(entry.id);
    return ids;
}

} // namespace

TEST_F(PhotoLibraryScanProgressStoreTest, ProgressFollowsStoredCountsAndCurrentTotal)
{
    struct Row {
        const char* stored; // nullptr: nothing stored
        qint64 total;
        qint64 expectedProcessed;
    };
    // Bare counts hold only while the library is at least as large as it was: at 120 the 40 stand,
    // at 90 they are dropped, since nothing tells which photos went. A processed count is brought
    // into 0 to total, so 150 of 100 reads as 100 and -5 as 0, and a negative current total reads
    // as 0.
    const Row rows[] = {
        {nullptr, 120, 0},
        {R"({"totalCount":100,"processedCount":40})", 120, 40},
        {R"({"processedCount":100,"totalCount":100})", 120, 100},
        {R"({"totalCount":100,"processedCount":40})", 90, 0},
        {R"({"totalCount":100,"processedCount":150})", 100, 100},
        {R"({"totalCount":100,"processedCount":-5})", 100, 0},
        {R"({"totalCount":100,"processedCount":40})", -3, 0},
        {R"({"totalCount":100})", 120, 0},
        // Progress kept in sequence numbers survives a library that shrank.
        {R"({"totalCount":100,"processedCount":40,"processedSequences":[[1,40]]})", 90, 40},
        {"not json", 120, 0},
    };
    PhotoLibraryScanProgressStore store(*m_settings);
    for (const Row& row : rows) {
        // Clears what the row before left, which the row with nothing stored depends on.
        store.reset(blurry);
        if (row.stored)
            storeRaw(store.progressKey(blurry), row.stored);
        const PhotoLibraryScanProgress progress = store.progress(blurry, row.total);
        EXPECT_EQ(progress.totalCount, std::max<qint64>(row.total, 0)) << (row.stored ? row.stored : "none");
        EXPECT_EQ(progress.processedCount, row.expectedProcessed) << (row.stored ? row.stored : "none");
    }
    // The last row's bytes are still there: reading broken progress does not erase or rewrite it.
    // The key is spelled out so that a change of name, which would lose saved progress, fails
    // here.
    EXPECT_EQ(m_settings->value(QStringLiteral("photo-library-scan-progress.blurryPhotos")).toByteArray(), "not json");
}

TEST_F(PhotoLibraryScanProgressStoreTest, NegativeOrMalformedStoredProgressIsNoProgress)
{
    // Each of these reads as nothing saved: the scan starts over rather than skip photos or
    // feed impossible bounds to the resume.
    const char* const rows[] = {
        R"({"totalCount":-5,"processedCount":3})",
        R"({"totalCount":-5,"processedCount":-9})",
        R"({"totalCount":1e300,"processedCount":3})",
        R"({"totalCount":10,"processedCount":3,"processedSequences":[[5,2]]})",
        R"({"totalCount":10,"processedCount":3,"processedSequences":[[0,2]]})",
        R"({"totalCount":10,"processedCount":3,"processedSequences":[[1,4],[3,9]]})",
        R"({"totalCount":10,"processedCount":3,"processedSequences":[[6,9],[1,2]]})",
        R"({"totalCount":10,"processedCount":3,"processedSequences":[[1,2,3]]})",
        R"({"totalCount":10,"processedCount":3,"processedSequences":[[1.5,2]]})",
        R"({"totalCount":10,"processedCount":3,"processedSequences":[[1,1e16]]})",
        R"({"totalCount":10,"processedCount":3,"processedSequences":"1-4"})",
    };
    PhotoLibraryScanProgressStore store(*m_settings);
    const QList<PhotoLibraryScanEntry> current = library(0, 10);
    // A range must be a pair of whole numbers that starts at 1 or later and does not run
    // backwards, and the ranges must ascend without overlap: [1,4],[3,9] and [6,9],[1,2] both
    // fail. The value 1e16 lies beyond 2^53, where a double no longer holds every whole number.
    // One bad range drops the counts too.
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        storeRaw(store.progressKey(blurry), row);
        EXPECT_FALSE(store.storedProgress(blurry).has_value());
        EXPECT_EQ(store.progress(blurry, 10).processedCount, 0);
        EXPECT_EQ(PhotoLibraryScanProgress::pendingPhotos(store.storedProgress(blurry), current), current);
    }
    // Made in code rather than read, a negative total still resumes nothing and breaks nothing.
    const PhotoLibraryScanProgress negative{-5, 3, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(PhotoLibraryScanProgress::pendingPhotos(negative, current), current);
    // The count is worked out anew from the library and not carried over, so the 3 in the input
    // does not survive an empty batch.
    EXPECT_EQ(PhotoLibraryScanProgress::afterBatch(negative, current, {}).processedCount, 0);
}

TEST_F(PhotoLibraryScanProgressStoreTest, ResultsAreKeptPerTaskAndResetClearsBoth)
{
    PhotoLibraryScanProgressStore store(*m_settings);
    const auto native = PhotoLibraryScanTask::nativeBurstPhotos;
    const auto rapid = PhotoLibraryScanTask::rapidBurstPhotos;
    EXPECT_EQ(store.resultKey(native), u"photo-library-scan-progress.nativeBurstPhotos.result");

    store.reset(native); // nothing stored: no effect
    // An empty result is stored as "[]" and read back as an empty list, which differs from no
    // result at all: a scan that found nothing is still a finished one.
    store.saveResult(QList<PhotoLibraryCandidate>{}, native);
    EXPECT_EQ(m_settings->value(store.resultKey(native)).toByteArray(), "[]");
    EXPECT_EQ(store.result<PhotoLibraryCandidate>(native), QList<PhotoLibraryCandidate>{});

    const QList<PhotoLibraryCandidate> found{
        {QStringLiteral("r"), std::nullopt, 7, std::nullopt, PhotoMediaKind::photo, 0}};
    store.saveResult(found, rapid);
    // Saving for one task must leave the other task's result alone. The new store object below
    // shows that the result comes from the settings and not from the memory of the one that saved
    // it.
    store.saveResult(QList<PhotoLibraryCandidate>{}, native);
    EXPECT_EQ(PhotoLibraryScanProgressStore(*m_settings).result<PhotoLibraryCandidate>(rapid), found);

    // The second element has a media kind that cannot be read. The whole list is refused, so a
    // result is not shown with some photos silently missing.
    storeRaw(store.resultKey(rapid),
             R"([{"id":"a","byteCount":1,"duration":0},{"id":"b","byteCount":1,"duration":0,"mediaKind":"photo"}])");
    EXPECT_FALSE(store.result<PhotoLibraryCandidate>(rapid));

    // Progress and result are both present before the reset, so the checks after it show that both
    // go.
    store.save({10, 4, std::nullopt, std::nullopt, std::nullopt}, native);
    store.reset(native);
    EXPECT_FALSE(m_settings->contains(store.progressKey(native)));
    EXPECT_FALSE(store.result<PhotoLibraryCandidate>(native));
    EXPECT_EQ(store.progress(native, 10).processedCount, 0);
}

TEST_F(PhotoLibraryScanProgressStoreTest, ResumeAfterLibraryGrewScansNewAndRemainingPhotosOnce)
{
    PhotoLibraryScanProgressStore store(*m_settings);
    // The first 20 stored in the current form, in the plain two-key form of earlier builds, or
    // with the newest and oldest processed photo as later builds kept it; the resume itself
    // always writes the current form.
    enum class Form { sequences, plain, markers };
    for (const Form form : {Form::sequences, Form::plain, Form::markers}) {
        SCOPED_TRACE(int(form));
        store.reset(blurry);
        QList<PhotoLibraryScanEntry> current = library(0, 50);
        QMap<QString, int> scanned;
        // Runs one step of the cycle on the newest pending photos. It captures by reference, so it
        // sees the library as it is when called, including after it grows. The form decides what
        // is stripped from or added to the progress before saving, to imitate older data.
        auto scanBatch = [&](qsizetype size, Form as) {
            const auto stored = store.storedProgress(blurry);
            const QList<PhotoLibraryScanEntry> batch =
                PhotoLibraryScanProgress::pendingPhotos(stored, current).mid(0, size);
            for (const auto& entry : batch)
                ++scanned[entry.id];
            PhotoLibraryScanProgress next = PhotoLibraryScanProgress::afterBatch(stored, current, batch);
            if (as != Form::sequences)
                next.processedSequences = std::nullopt;
            if (as == Form::markers) {
                // Batches keep the library's order, newest first, so the ends of the batch are its
                // newest and oldest photo.
                next.newestProcessed = batch.first();
                next.oldestProcessed = batch.last();
            }
            store.save(next, blurry);
        };
        // Processes p49 to p30, which carry the numbers 50 down to 31.
        scanBatch(20, form);
        current = library(0, 60); // ten newer photos
        EXPECT_EQ(store.progress(blurry, 60).processedCount, 20);
        // Pending must be p59 to p50 and then p29 to p0. The plain form has only the counts to go
        // by: the library is ten larger than its total, so the top ten are new and the twenty
        // after them are done.
        const QList<PhotoLibraryScanEntry> pending =
            PhotoLibraryScanProgress::pendingPhotos(store.storedProgress(blurry), current);
        ASSERT_EQ(pending.size(), 40);
        EXPECT_EQ(pending.mid(0, 10), library(50, 10));
        EXPECT_EQ(pending.mid(10), library(0, 30));
        while (!PhotoLibraryScanProgress::pendingPhotos(store.storedProgress(blurry), current).isEmpty())
            scanBatch(7, Form::sequences);
        EXPECT_EQ(scanned.size(), 60);
        // The set of scan counts being just {1} means that no photo was scanned twice; with 60
        // names in the map, none was missed either.
        EXPECT_EQ(QSet<int>(scanned.cbegin(), scanned.cend()), QSet<int>{1});
        const PhotoLibraryScanProgress done = store.progress(blurry, 60);
        EXPECT_EQ(done.processedCount, 60);
        // Batches came in pieces from both ends of the library, yet neighbouring ranges must join
        // into the single range 1 to 60.
        EXPECT_EQ(done.processedSequences, (QList<PhotoLibraryScanProgress::SequenceRange>{{1, 60}}));
    }
}

TEST_F(PhotoLibraryScanProgressStoreTest, PhotosAddedLaterWithOlderDatesAreScannedOnce)
{
    // The newest 20 of 50 photos are scanned; then 10 photos are imported whose dates fall
    // inside the scanned span (and 5 older than everything), and two scanned photos are deleted.
    PhotoLibraryScanProgressStore store(*m_settings);
    QList<PhotoLibraryScanEntry> current = library(0, 50);
    QMap<QString, int> scanned;
    const auto scanBatch = [&](qsizetype size) {
        const auto stored = store.storedProgress(blurry);
        const QList<PhotoLibraryScanEntry> batch =
            PhotoLibraryScanProgress::pendingPhotos(stored, current).mid(0, size);
        for (const auto& entry : batch)
            ++scanned[entry.id];
        store.save(PhotoLibraryScanProgress::afterBatch(stored, current, batch), blurry);
        return batch.size();
    };
    scanBatch(20);
    // The map is sorted by name, so its first key is the oldest photo of the batch.
    EXPECT_EQ(scanned.firstKey(), u"p30");

    // Numbers go on after the 50 already given, whatever the dates say. The imported dates start
    // half a minute after p31 and end between p46 and p47, inside the scanned span, so a resume
    // that went by date would pass over them.
    qint64 sequence = 51;
    for (int i = 0; i < 10; ++i)
        current.append({QStringLiteral("imported%1").arg(i),
                        QDateTime::fromSecsSinceEpoch(1000000 + 31 * 60 + 30 + i * 100, Qt::UTC), sequence++});
    for (int i = 0; i < 5; ++i)
        current.append({QStringLiteral("old%1").arg(i), QDateTime::fromSecsSinceEpoch(1000 + i, Qt::UTC), sequence++});
    current.removeIf([](const PhotoLibraryScanEntry& e) { return e.id == u"p49" || e.id == u"p35"; });
    // Puts the list back in the newest-first order that the other libraries here have. All entries
    // have a date, so it can be dereferenced.
    std::stable_sort(current.begin(), current.end(), [](const auto& a, const auto& b) { return *a.date > *b.date; });

    const QStringList pending = idsOf(PhotoLibraryScanProgress::pendingPhotos(store.storedProgress(blurry), current));
    // The 30 photos not reached yet plus the 15 added later.
    EXPECT_EQ(pending.size(), 30 + 15);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(pending.contains(QStringLiteral("imported%1").arg(i))) << i;
    // An empty batch only recounts against the current library: 20 were processed and p49 and p35
    // are gone, which leaves 18.
    EXPECT_EQ(PhotoLibraryScanProgress::afterBatch(store.storedProgress(blurry), current, {}).processedCount, 18);

    // The 45 pending photos take eight batches; the ninth is empty and ends the loop.
    while (scanBatch(6) > 0) {
    }
    // The map still holds the two deleted photos, which were scanned before they went, so it has
    // 65 names while the library has 63 photos.
    EXPECT_EQ(scanned.size(), 50 + 15);
    EXPECT_EQ(QSet<int>(scanned.cbegin(), scanned.cend()), QSet<int>{1});
    EXPECT_EQ(store.progress(blurry, current.size()).processedCount, current.size());
}

TEST_F(PhotoLibraryScanProgressStoreTest, MarkersOfEarlierBuildsSurviveDeletedMarkerPhotos)
{
    // Progress as an earlier build stored it: the counts and the newest and oldest processed
    // photo (here the newest four of ten).
    QList<PhotoLibraryScanEntry> current = library(0, 10);
    QJsonObject json = PhotoLibraryScanProgress{10, 4, std::nullopt, std::nullopt, std::nullopt}.toJson();
    // Stored dates count seconds from the start of 2001, so 978307200 is taken off the Unix time
    // that library() uses.
    json.insert(QStringLiteral("newestProcessed"), QJsonObject{{"id", "p9"}, {"date", 1000000 + 9 * 60 - 978307200.0}});
    json.insert(QStringLiteral("oldestProcessed"), QJsonObject{{"id", "p6"}, {"date", 1000000 + 6 * 60 - 978307200.0}});
    const auto progress = PhotoLibraryScanProgress::fromJson(json);
    ASSERT_TRUE(progress.has_value());
    EXPECT_EQ(progress->newestProcessed->id, u"p9");
    EXPECT_EQ(progress->oldestProcessed->date, current[3].date);
    EXPECT_EQ(PhotoLibraryScanProgress::fromJson(progress->toJson()), progress);
    // Only the counts are required: a bad marker drops the markers, not the progress.
    json.insert(QStringLiteral("newestProcessed"), 3);
    EXPECT_EQ(PhotoLibraryScanProgress::fromJson(json),
              (PhotoLibraryScanProgress{10, 4, std::nullopt, std::nullopt, std::nullopt}));

    // The higher index goes first, because removing index 0 would shift the rest. What is left of
    // the processed four is p8 and p7.
    current.removeAt(3); // the oldest processed photo was deleted
    current.removeAt(0); // and so was the newest
    current.prepend({QStringLiteral("new"), QDateTime::fromSecsSinceEpoch(2000000, Qt::UTC), 11});
    // Neither marker photo can be found by id any more, so the stored dates must serve as bounds:
    // "new" is later than the upper one, p5 and below are earlier than the lower one, and p8 and
    // p7 lie between them.
    const auto pending = PhotoLibraryScanProgress::pendingPhotos(progress, current);
    EXPECT_EQ(idsOf(pending), QStringList({"new", "p5", "p4", "p3", "p2", "p1", "p0"}));

    // The next batch moves the progress to sequence numbers and leaves the markers behind; a
    // range runs on over the number of a photo that is gone.
    const auto next = PhotoLibraryScanProgress::afterBatch(progress, current, pending.mid(0, 1));
    EXPECT_FALSE(next.newestProcessed.has_value());
    // Done are p7, p8 and "new" with the numbers 8, 9 and 11. Number 10 belonged to the deleted
    // p9, so the range may run over it, but the count stays at the 3 photos that exist.
    EXPECT_EQ(next.processedSequences, (QList<PhotoLibraryScanProgress::SequenceRange>{{8, 11}}));
    EXPECT_EQ(next.processedCount, 3);
    EXPECT_EQ(idsOf(PhotoLibraryScanProgress::pendingPhotos(next, current)),
              QStringList({"p5", "p4", "p3", "p2", "p1", "p0"}));
}

// Each begin gives a run its own number and replaces the run before it. A commit calls its
// function only for the current number, so a slow old scan cannot overwrite a newer one's result.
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
    // The newer run is still listed after its commit too: saving a result does not end a run,
    // which takes finish or cancel.
    registry.finish(task, first); // stale: the newer run keeps running
    EXPECT_TRUE(registry.isRunning(task));
    EXPECT_FALSE(registry.isRunning(PhotoLibraryScanTask::selfies));
    registry.cancel(task);
    EXPECT_FALSE(registry.isCurrent(task, second));
    EXPECT_FALSE(registry.isRunning(task));
}
