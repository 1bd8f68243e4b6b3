/*
 * Tests the large file scanner on files created by a fixture, and its merge, path and filter
 * helpers on plain values. A scan hands batches to a callback, merge folds them into one list
 * sorted by size, and that same list is later passed to the removal calls. Removal compares each
 * entry with what is on disk at that moment, so the tests change files between scan and removal.
 * Sparse files give large sizes without writing the data.
 */
#include "DiskFixture.h"
#include "Features/Organization/DiskTools/LargeFileScanner.h"
#include "Core/Services/TrashMover.h"

#include <QList>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// batchSizes and foundCounts get one entry for each callback, so their length is also the number
// of hand-overs; items is the merged outcome.
struct LargeScanRun {
    QList<int> batchSizes;
    // The running total the scanner reports, not the size of the batch: after 61 files the last
    // entry is 61.
    QList<int> foundCounts;
    QList<FileSpaceItem> items;
};

// The callback writes into a local by reference, which relies on scan making its last call before
// it returns. The error code is dropped here; a test that needs it calls scan itself.
LargeScanRun scanLarge(const QString& folder, const CancellationToken& cancel = {})
{
    LargeScanRun run;
    LargeFileScanner::scan(
        folder, {},
        [&run](const QList<FileSpaceItem>& batch, int found) {
            run.batchSizes << int(batch.size());
            run.foundCounts << found;
            LargeFileScanner::merge(run.items, batch);
        },
        cancel);
    return run;
}

// Sets only what merge and relativePath are tested on; the other fields keep their defaults.
FileSpaceItem sized(const QString& url, qint64 size)
{
    FileSpaceItem item;
    item.url = url;
    item.size = size;
    return item;
}

} // namespace

TEST(LargeFileScannerTest, ListsFilesFromTenMiBAndClassifiesThemByLastExtension)
{
    DiskFixture fixture;
    // The limit is inclusive: exactly 10 MiB is listed, one byte less is not.
    fixture.sparse("exact.bin", 10 * kMiB);
    fixture.sparse("below.bin", 10 * kMiB - 1);
    fixture.sparse("Movie.MP4", 11 * kMiB);
    fixture.sparse("docs/notes.MD", 12 * kMiB);
    // Only the last extension counts, so this is classified by gz. Upper case makes no difference,
    // and a name without a dot ends up as other.
    fixture.sparse("backup.tar.gz", 13 * kMiB);
    fixture.sparse("README", 14 * kMiB);
    fixture.sparse("photo.heic", 15 * kMiB);
    fixture.sparse("setup.pkg", 16 * kMiB);
    fixture.sparse("song.flac", 17 * kMiB);
    // At 50 MiB it would pass the size limit, so its absence shows that the hidden folder was not
    // searched.
    fixture.sparse(".hidden/huge.mkv", 50 * kMiB);
    fixture.sparse("Some.app/Contents/big.bin", 18 * kMiB);
    // A FIFO can hold no size; named like a big file it is still passed over, and never opened.
    ASSERT_EQ(::mkfifo(fixture.native("big.iso").constData(), 0600), 0);
    // A sparse terabyte is listed from its size alone, never read.
    fixture.sparse("disk.img", qint64(1) << 40);

    const LargeScanRun run = scanLarge(fixture.root());
    // Keyed by bare file name, so the names in this fixture have to be unique across folders.
    QHash<QString, FileKind> kinds;
    for (const FileSpaceItem& item : run.items)
        kinds.insert(item.fileName(), item.kind);
    EXPECT_FALSE(kinds.contains(QStringLiteral("below.bin")));
    EXPECT_FALSE(kinds.contains(QStringLiteral("huge.mkv")));
    EXPECT_FALSE(kinds.contains(QStringLiteral("big.iso")));
    const QList<QPair<QString, FileKind>> expected = {
        {"exact.bin", FileKind::other},
        {"Movie.MP4", FileKind::video},
        {"notes.MD", FileKind::document},
        {"backup.tar.gz", FileKind::archive},
        {"README", FileKind::other},
        {"photo.heic", FileKind::other},
        {"setup.pkg", FileKind::installer},
        {"song.flac", FileKind::audio},
        {"disk.img", FileKind::other},
        // A folder named like a package is an ordinary folder here.
        {"big.bin", FileKind::other},
    };
    for (const auto& [name, kind] : expected) {
        // value() returns a default kind for a missing key, which could match by accident;
        // presence is therefore asserted first.
        ASSERT_TRUE(kinds.contains(name)) << name.toStdString();
        EXPECT_EQ(kinds.value(name), kind) << name.toStdString();
    }
    // Catches files that were listed but that the table does not name.
    EXPECT_EQ(run.items.size(), expected.size());
    EXPECT_EQ(run.items.first().fileName(), QStringLiteral("disk.img"));
}

TEST(LargeFileScannerTest, HandsOverInBatchesOfThirtyAndALastPartialOne)
{
    struct Case {
        int files;
        QList<int> batches;
    };
    // 30 files give one full batch with no empty one after it, 61 give 30, 30 and 1, and an empty
    // folder gives no callback at all.
    for (const Case& c : {Case{29, {29}}, Case{30, {30}}, Case{61, {30, 30, 1}}, Case{0, {}}}) {
        DiskFixture fixture;
        for (int i = 0; i < c.files; ++i)
            fixture.sparse(QByteArray("f") + QByteArray::number(i), 10 * kMiB + i);
        const LargeScanRun run = scanLarge(fixture.root());
        EXPECT_EQ(run.batchSizes, c.batches) << c.files;
        // With no files there was no callback, and last() must not be called on an empty list.
        EXPECT_EQ(run.foundCounts.isEmpty() ? 0 : run.foundCounts.last(), c.files);
        EXPECT_EQ(run.items.size(), c.files);
    }
}

TEST(LargeFileScannerTest, CancelledScanStillHandsOverWhatItFound)
{
    DiskFixture fixture;
    for (int i = 0; i < 5; ++i)
        fixture.sparse(QByteArray("a/f") + QByteArray::number(i), 10 * kMiB);
    // Big enough to be listed, so a scan that went on after the stop would report six files
    // instead of five.
    fixture.sparse("b/late", 10 * kMiB);
    CancellationToken cancel;
    DiskFolderWalk::Options options;
    // Stop is pressed as the walk reaches "b", after all of "a" was found.
    const QByteArray stopAt = fixture.native("b");
    // The hook serves only as a signal that the walk has reached a folder. It returns the device
    // unchanged, so the walk itself behaves as usual.
    options.deviceOf = [&cancel, stopAt](const QByteArray& folder, quint64 device) {
        if (folder == stopAt)
            cancel.cancel();
        return device;
    };
    QList<int> batches;
    const int error = LargeFileScanner::scan(
        fixture.root(), options, [&batches](const QList<FileSpaceItem>& batch, int) { batches << int(batch.size()); },
        cancel);
    // Cancelling is not an error: the result is 0 and the five files found so far still arrive. A
    // root that does not exist gives a non-zero code.
    EXPECT_EQ(error, 0);
    EXPECT_EQ(batches, QList<int>{5});
    EXPECT_NE(
        LargeFileScanner::scan(fixture.path(QStringLiteral("missing")), {}, [](const QList<FileSpaceItem>&, int) {}),
        0);
}

TEST(LargeFileScannerTest, MergeKeepsLargestFirstAndEqualSizesInListOrder)
{
    QList<FileSpaceItem> items;
    // a and c tie at 20 and keep their order. In the second merge d, also 20, goes behind the ones
    // already listed, while e at 40 moves to the front.
    LargeFileScanner::merge(items, {sized("a", 20), sized("b", 30), sized("c", 20)});
    LargeFileScanner::merge(items, {sized("d", 20), sized("e", 40)});
    QStringList order;
    for (const FileSpaceItem& item : items)
        order << item.url;
    EXPECT_EQ(order, (QStringList{"e", "b", "a", "c", "d"}));
}

TEST(LargeFileScannerTest, RelativePathComparesWholeComponents)
{
    struct Case {
        const char* file;
        const char* root;
        const char* expected;
    };
    // The result is the file's folder without its name, "/" when it lies directly in the root, and
    // a trailing slash on the root changes nothing. /a/bc merely starts with the same letters as
    // /a/b, so the answer is d and not c/d.
    const Case cases[] = {
        {"/a/b/file", "/a/b", "/"},    {"/a/b/x/y/file", "/a/b", "x/y"},         {"/a/b/x/y/file", "/a/b/", "x/y"},
        {"/a/bc/d/file", "/a/b", "d"}, {"/elsewhere/file", "/a/b", "elsewhere"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sized(QString::fromLatin1(c.file), 1).relativePath(QString::fromLatin1(c.root)),
                  QString::fromLatin1(c.expected))
            << c.file << " in " << c.root;
}

TEST(LargeFileScannerTest, SizeTiersAndAgesMeetAtTheirBoundaries)
{
    struct Tier {
        qint64 size;
        FileSizeTier passes;
    };
    // A boundary belongs to the upper tier: 104857600 (100 MiB) is medium, one byte less is small.
    // The same holds at 500 MiB and 1 GiB. 20 MiB lies below the small tier and passes only the
    // unfiltered choice.
    const Tier tiers[] = {{52428800, FileSizeTier::small},   {104857599, FileSizeTier::small},
                          {104857600, FileSizeTier::medium}, {524287999, FileSizeTier::medium},
                          {524288000, FileSizeTier::large},  {1073741823, FileSizeTier::large},
                          {1073741824, FileSizeTier::huge},  {20 * kMiB, FileSizeTier::all}};
    for (const Tier& t : tiers)
        for (FileSizeTier tier : LargeFileTiers::allCases())
            EXPECT_EQ(LargeFileTiers::passes(tier, t.size), tier == FileSizeTier::all || tier == t.passes)
                << t.size << " " << LargeFileTiers::rawValue(tier).toStdString();

    // One fixed moment is used for both the file dates and the comparison; reading the clock twice
    // could shift a limit by a second.
    const QDateTime now = QDateTime::currentDateTime();
    // The limits are 30, 180 and 365 days in seconds. Exactly 30 days passes, one second less does
    // not.
    EXPECT_TRUE(LargeFileAges::passes(FileAgeFilter::overMonth, now.addSecs(-2592000), now));
    EXPECT_FALSE(LargeFileAges::passes(FileAgeFilter::overMonth, now.addSecs(-2591999), now));
    EXPECT_TRUE(LargeFileAges::passes(FileAgeFilter::over6Months, now.addSecs(-15552000), now));
    EXPECT_FALSE(LargeFileAges::passes(FileAgeFilter::overYear, now.addSecs(-31535999), now));
    // A file without a date is kept by all age filters rather than hidden.
    for (FileAgeFilter age : LargeFileAges::allCases())
        EXPECT_TRUE(LargeFileAges::passes(age, std::nullopt, now));
}

TEST(LargeFileScannerTest, RemovalChecksEachFileAndNeverRemovesAFolderPutInItsPlace)
{
    DiskFixture fixture;
    fixture.sparse("keep/a.bin", 10 * kMiB);
    fixture.sparse("keep/b.bin", 11 * kMiB);
    fixture.sparse("keep/c.bin", 12 * kMiB);
    const LargeScanRun run = scanLarge(fixture.root());
    ASSERT_EQ(run.items.size(), 3);
    // b.bin becomes a folder with a file inside; c.bin changes size.
    ::unlink(fixture.native("keep/b.bin").constData());
    fixture.write("keep/b.bin/inner", "x");
    fixture.sparse("keep/c.bin", 13 * kMiB);
    // Only a.bin is still what the scan saw. b.bin is now a folder and c.bin grew from 12 to 13
    // MiB, so both are reported as failed and only 10 MiB count as removed.
    const LargeFileScanner::Removal removal = LargeFileScanner::removePermanently(fixture.root(), run.items);
    EXPECT_EQ(removal.removedCount, 1);
    EXPECT_EQ(removal.removedBytes, 10 * kMiB);
    EXPECT_EQ(removal.failed.size(), 2);
    EXPECT_FALSE(fixture.exists("keep/a.bin"));
    EXPECT_TRUE(fixture.exists("keep/b.bin/inner"));
    EXPECT_TRUE(fixture.exists("keep/c.bin"));

    // A Trash that cannot be used: the file waits for the question, untouched.
    fixture.sparse("keep/d.bin", 10 * kMiB);
    const LargeScanRun again = scanLarge(fixture.path(QStringLiteral("keep")));
    fixture.write("notafolder", "x");
    // The Trash path runs through a plain file, so the folder cannot be created there.
    const TrashMover broken(fixture.path(QStringLiteral("notafolder/Trash")),
                            [root = QDir(fixture.root()).canonicalPath()](const QString&) { return root; });
    // The new scan also lists the changed c.bin, so d.bin has to be picked out.
    QList<FileSpaceItem> d;
    for (const FileSpaceItem& item : again.items)
        if (item.fileName() == QLatin1String("d.bin"))
            d << item;
    ASSERT_EQ(d.size(), 1);
    const LargeFileScanner::Removal refused =
        LargeFileScanner::moveToTrash(fixture.path(QStringLiteral("keep")), d, broken);
    EXPECT_EQ(refused.removedCount, 0);
    // Reported as refused by the Trash, apart from ordinary failures, so that a caller can ask
    // before deleting for good.
    EXPECT_EQ(refused.trashRefused.size(), 1);
    EXPECT_TRUE(fixture.exists("keep/d.bin"));
}
