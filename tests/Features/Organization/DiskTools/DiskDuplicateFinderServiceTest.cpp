/*
 * Runs the duplicate finder on real files in a temporary folder, from the walk through the
 * comparison to the move into the Trash. scanFolder yields groups of equal files, and
 * trashSelected takes these groups with a set of chosen ids and compares the files with the scan
 * again before it moves them. Tests therefore often change a file between the two calls. The Trash
 * is a folder inside the fixture, so nothing reaches the user's own.
 */
#include "Core/Services/ProcessingError.h"
#include "DiskFixture.h"
#include "Features/Organization/DiskTools/DiskDuplicateFinderService.h"
#include "Core/Services/TrashMover.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QList>
#include <QPair>
#include <QSet>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Progress = QList<QPair<double, QString>>;

// Passes on only the groups; a test that needs the unreadable folders calls scanFolder itself.
// Progress is collected only when a list is given.
QList<DuplicateGroup> scanDuplicates(const DiskFixture& fixture, Progress* progress = nullptr,
                                     DiskDuplicateFinderService::Options options = {})
{
    return DiskDuplicateFinderService::scanFolder(fixture.root(), options,
                                                  [progress](double fraction, const QString& status) {
                                                      if (progress)
                                                          progress->append({fraction, status});
                                                  })
        .groups;
}

// Keeps the order of the group, so tests can check the sorting with it.
QStringList groupNames(const DuplicateGroup& group)
{
    QStringList names;
    for (const DiskFileItem& file : group.files)
        names << file.name;
    return names;
}

// Byte i is i * 31 + seed, cut to eight bits: seed 7 starts 7, 38, 69. Two seeds that differ
// within a byte give contents that differ at each position, and the same seed gives the same bytes
// again.
QByteArray patterned(qint64 size, char seed)
{
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed) & 0xff);
    return bytes;
}

} // namespace

TEST(DiskDuplicateFinderServiceTest, GroupsEqualFilesAndReportsEachHashedFile)
{
    DiskFixture fixture;
    fixture.write("a.bin", QByteArray(2048, 'x'));
    fixture.write("sub/b.bin", QByteArray(2048, 'x'));
    // The same size as the other two, so it has to be hashed as well and counts in the progress,
    // though it joins no group.
    fixture.write("c.bin", QByteArray(2048, 'y'));
    Progress progress;
    const QList<DuplicateGroup> groups = scanDuplicates(fixture, &progress);
    ASSERT_EQ(groups.size(), 1);
    // One file of the pair counts as the original, so there is one duplicate, and one times 2048
    // bytes is wasted.
    EXPECT_EQ(groups.first().duplicateCount(), 1);
    EXPECT_EQ(groups.first().wastedBytes(), 2048);
    // A SHA-256 digest is 32 bytes, written as 64 hex digits.
    EXPECT_EQ(groups.first().hash.size(), 64);
    EXPECT_EQ(groups.first().id(), groups.first().hash);
    ASSERT_EQ(progress.size(), 3);
    // Hashing fills the range from 0.2 to 1.0 in equal steps per file, here about 0.467, 0.733 and
    // 1.0.
    const double expected[] = {0.2 + 0.8 / 3, 0.2 + 0.8 * 2 / 3, 1.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(progress.at(i).first, expected[i]);
        EXPECT_TRUE(progress.at(i).second.contains(QStringLiteral("(%1/3)").arg(i + 1)))
            << progress.at(i).second.toStdString();
    }
}

TEST(DiskDuplicateFinderServiceTest, SizeRulesDecideWhatIsCompared)
{
    struct Case {
        const char* name;
        qint64 first;
        qint64 second;
        int groups;
        bool anyProgress;
    };
    // The default minimum of 1024 bytes is inclusive. Where no two files of a size remain, nothing
    // is hashed, and so no progress is reported either.
    const Case cases[] = {
        {"different sizes are never read", 5000, 5001, 0, false},
        {"exactly the minimum is compared", 1024, 1024, 1, true},
        {"below the minimum is not", 1023, 1023, 0, false},
    };
    for (const Case& c : cases) {
        DiskFixture fixture;
        fixture.write("one", QByteArray(c.first, 'q'));
        fixture.write("two", QByteArray(c.second, 'q'));
        Progress progress;
        EXPECT_EQ(scanDuplicates(fixture, &progress).size(), c.groups) << c.name;
        EXPECT_EQ(!progress.isEmpty(), c.anyProgress) << c.name;
    }
}

TEST(DiskDuplicateFinderServiceTest, DecoysDifferingInOneByteAreNotCopiesWithOrWithoutPrefilter)
{
    // 100 KiB: above the prefilter's threshold, so the first and last byte decoys fall at the
    // prefilter and the middle one only at the full digest.
    const qint64 size = 100 * 1024;
    const QByteArray original = patterned(size, 7);
    DiskFixture fixture;
    fixture.write("original.dat", original);
    fixture.write("copy/original.dat", original);
    for (const auto& [name, offset] :
         {QPair<const char*, qint64>{"first.dat", 0}, {"middle.dat", size / 2}, {"last.dat", size - 1}}) {
        QByteArray decoy = original;
        // XOR with a value other than zero always changes the byte, so each decoy differs from the
        // original in exactly one place and keeps its size.
        decoy[offset] = char(decoy.at(offset) ^ 0x5a);
        fixture.write(name, decoy);
    }
    // The prefilter may only save reading. Groups and progress have to come out the same without
    // it.
    for (const bool prefilter : {true, false}) {
        DiskDuplicateFinderService::Options options;
        options.prefilter = prefilter;
        Progress progress;
        const QList<DuplicateGroup> groups = scanDuplicates(fixture, &progress, options);
        ASSERT_EQ(groups.size(), 1) << prefilter;
        EXPECT_EQ(groupNames(groups.first()), (QStringList{"original.dat", "original.dat"})) << prefilter;
        // Every candidate counts as processed, also when the prefilter ruled it out.
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_DOUBLE_EQ(progress.last().first, 1.0) << prefilter;
        // The original, its copy and the three decoys.
        EXPECT_EQ(progress.size(), 5) << prefilter;
    }
}

TEST(DiskDuplicateFinderServiceTest, SetsOfCopiesEachGetTheirOwnSha256)
{
    // Two interleaved sets of copies, a file that differs only in its last byte, and one that
    // went away since the scan: each copy gets the digest of its own bytes, the lost one none.
    const qint64 size = 300 * 1024;
    // Equal to the a files except for the lowest bit of the final byte, so it can be told apart
    // only by reading to the end.
    QByteArray last = patterned(size, 1);
    last[size - 1] = char(last.at(size - 1) ^ 1);
    const QList<QPair<QByteArray, QByteArray>> files = {
        {"a1", patterned(size, 1)}, {"b1", patterned(size, 2)},   {"a2", patterned(size, 1)}, {"last", last},
        {"b2", patterned(size, 2)}, {"gone", patterned(size, 1)},
    };
    DiskFixture fixture;
    QList<ScannedFileIdentity> identities;
    for (const auto& [name, contents] : files) {
        fixture.write(name, contents);
        struct stat info {};
        ASSERT_EQ(::lstat(fixture.native(name).constData(), &info), 0);
        // The identity is taken while the file exists, also for "gone", which is removed only
        // after the loop. It thus stands for a file that the scan saw and the digest no longer
        // finds.
        identities.append(ScannedFileIdentity::fromStat(fixture.native(name), info));
    }
    ASSERT_EQ(::unlink(fixture.native("gone").constData()), 0);

    // The answers stand in the order of the identities, one for each, so they can be compared by
    // index.
    const QStringList digests = DiskDuplicateFinderService::digestEqualFiles(identities, CancellationToken());
    ASSERT_EQ(digests.size(), files.size());
    // Stops before the final entry, "gone", which is checked on its own below. Each digest is
    // compared with one computed here from the written bytes.
    for (qsizetype i = 0; i + 1 < files.size(); ++i)
        EXPECT_EQ(digests.at(i),
                  QString::fromLatin1(QCryptographicHash::hash(files.at(i).second, QCryptographicHash::Sha256).toHex()))
            << files.at(i).first.constData();
    EXPECT_TRUE(digests.last().isEmpty());
}

TEST(DiskDuplicateFinderServiceTest, LeavesOutHiddenLinkedSecondNamesAndOtherDevices)
{
    DiskFixture fixture;
    const QByteArray data(4096, 'd');
    fixture.write("keep/one.txt", data);
    fixture.write("keep/two.txt", data);
    fixture.write(".hidden/three.txt", data);
    fixture.write("keep/.four.txt", data);
    fixture.write("keep/.DS_Store", data);
    fixture.write("mounted/five.txt", data);
    ASSERT_EQ(::symlink(fixture.native("keep/one.txt").constData(), fixture.native("keep/link.txt").constData()), 0);
    ASSERT_EQ(::link(fixture.native("keep/one.txt").constData(), fixture.native("keep/hard.txt").constData()), 0);
    // A folder that links back up: never followed, so no loop.
    ASSERT_EQ(::symlink(fixture.native("keep").constData(), fixture.native("keep/loop").constData()), 0);

    DiskDuplicateFinderService::Options options;
    const QByteArray mounted = fixture.native("mounted");
    // Gives the folder "mounted" another device number than the rest, so it looks like a separate
    // file system without anything being mounted.
    options.walk.deviceOf = [mounted](const QByteArray& folder, quint64 device) {
        return folder == mounted ? device + 1 : device;
    };
    const QList<DuplicateGroup> groups = scanDuplicates(fixture, nullptr, options);
    ASSERT_EQ(groups.size(), 1);
    // The hard link is the same file as one.txt: one of its names counts, once.
    const QStringList names = groupNames(groups.first());
    // One name of the linked pair one.txt and hard.txt, plus two.txt. The hidden files, the
    // symbolic link and the file on the other device are left out.
    EXPECT_EQ(names.size(), 2);
    EXPECT_TRUE(names.contains(QStringLiteral("two.txt")));

    options.walk.crossMounts = true;
    // Allowing other devices adds five.txt and nothing else.
    EXPECT_EQ(scanDuplicates(fixture, nullptr, options).first().files.size(), 3);
}

TEST(DiskDuplicateFinderServiceTest, OrdersFilesOldestFirstAndGroupsByWastedBytes)
{
    DiskFixture fixture;
    // The third argument is the age, a larger one being older. The files are written out of order
    // so that the sorting shows.
    fixture.write("middle", QByteArray(1000000, 'a'), 2);
    fixture.write("newest", QByteArray(1000000, 'a'), 1);
    fixture.write("oldest", QByteArray(1000000, 'a'), 3);
    fixture.write("big1", QByteArray(1500000, 'b'));
    fixture.write("big2", QByteArray(1500000, 'b'));
    const QList<DuplicateGroup> groups = scanDuplicates(fixture);
    ASSERT_EQ(groups.size(), 2);
    // Two spare copies of 1000000 bytes waste more than one of 1500000, so the group with the
    // smaller files comes first.
    EXPECT_EQ(groups.at(0).wastedBytes(), 2000000);
    EXPECT_EQ(groupNames(groups.at(0)), (QStringList{"oldest", "middle", "newest"}));
    EXPECT_EQ(groups.at(1).wastedBytes(), 1500000);
}

TEST(DiskDuplicateFinderServiceTest, ReportsTheWalkEveryHundredAcceptedFiles)
{
    DiskFixture fixture;
    // Each file has a size of its own, from 1024 to 1323 bytes. All are large enough to be
    // accepted, but none has a partner, so no hashing follows and the progress comes from the walk
    // alone.
    for (int i = 0; i < 300; ++i)
        fixture.write(QByteArray("f") + QByteArray::number(i), QByteArray(1024 + i, 'w'));
    Progress progress;
    EXPECT_TRUE(scanDuplicates(fixture, &progress).isEmpty());
    // Reports come at 100, 200 and 300 files. The fraction stays at 0.1, since the total is not
    // known while walking.
    ASSERT_EQ(progress.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(progress.at(i).first, 0.1);
        EXPECT_TRUE(progress.at(i).second.contains(QString::number((i + 1) * 100)));
    }
}

TEST(DiskDuplicateFinderServiceTest, RefusesAnUnreadableOrLinkedFolderAndStopsWhenCancelled)
{
    DiskFixture fixture;
    fixture.write("real/a", QByteArray(2048, 'r'));
    fixture.write("real/b", QByteArray(2048, 'r'));
    ASSERT_EQ(::symlink(fixture.native("real").constData(), fixture.native("linked").constData()), 0);
    // A link is refused as the starting folder, even though the folder it points to holds two
    // copies that could be found.
    for (const QString& folder : {fixture.path(QStringLiteral("missing")), fixture.path(QStringLiteral("linked"))})
        EXPECT_THROW(DiskDuplicateFinderService::scanFolder(folder, {}, {}), ProcessingError) << folder.toStdString();

    // Cancelled before the scan begins. The scan has to end with the exception and not with an
    // empty result, which would read as "no duplicates".
    CancellationToken cancel;
    cancel.cancel();
    EXPECT_THROW(DiskDuplicateFinderService::scanFolder(fixture.path(QStringLiteral("real")), {}, {}, cancel),
                 OperationCancelled);
}

TEST(DiskDuplicateFinderServiceTest, FindsCopiesWhoseNamesHoldNewlinesQuotesOrInvalidUtf8)
{
    DiskFixture fixture;
    const QByteArray data(3000, 'n');
    fixture.write("line\nbreak \"quoted\"", data);
    // Neither name is valid UTF-8, and a decoding that replaces bad bytes can make the two look
    // alike. They still have to stay two files.
    fixture.write("bad\xff\xfe", data);
    fixture.write("bad\xff\xfd", data);
    // Opening a pipe for reading can wait for a writer forever, so the scan must leave it out; the
    // count of three shows that it did.
    ASSERT_EQ(::mkfifo(fixture.native("pipe.bin").constData(), 0600), 0);
    const QList<DuplicateGroup> groups = scanDuplicates(fixture);
    ASSERT_EQ(groups.size(), 1);
    ASSERT_EQ(groups.first().files.size(), 3);
    QSet<QString> ids;
    for (const DiskFileItem& file : groups.first().files)
        ids.insert(file.id);
    // The ids are what a selection is made of, so two files with one id could not be chosen apart.
    EXPECT_EQ(ids.size(), 3);
}

namespace {

// A fixture with a Trash of its own (a folder on the same volume).
struct DuplicateTrashFixture {
    // Declared before the Trash, whose initialiser reads paths from it.
    DiskFixture fixture;
    // The Trash lies under a hidden folder, which scans leave out, so trashed copies do not turn
    // up as duplicates again. The callback answers the fixture's root for whatever path it is
    // asked about.
    TrashMover trash{fixture.path(QStringLiteral(".trash-home/Trash")),
                     [root = QDir(fixture.root()).canonicalPath()](const QString&) { return root; }};

    QStringList trashedNames() const
    {
        // Hidden and system entries are listed too, so that a dot file or a dangling link moved by
        // mistake would show. A Trash that was never created gives an empty list.
        return QDir(fixture.path(QStringLiteral(".trash-home/Trash/files")))
            .entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    QStringList infoNames() const
    {
        return QDir(fixture.path(QStringLiteral(".trash-home/Trash/info"))).entryList(QDir::Files);
    }
};

// Selects the whole group except the file at index keep. Index 0 is the oldest copy, and -1
// matches no index and so selects them all.
QSet<QString> allIdsBut(const DuplicateGroup& group, int keep)
{
    QSet<QString> ids;
    for (int i = 0; i < group.files.size(); ++i)
        if (i != keep)
            ids.insert(group.files.at(i).id);
    return ids;
}

} // namespace

TEST(DiskDuplicateFinderServiceTest, TrashChecksEveryTargetAgainstTheScan)
{
    struct Case {
        const char* name;
        std::function<void(const DiskFixture&)> change; // applied to "copy" after the scan
        bool moved;
    };
    // All but the first case change what the scan saw, and any such change keeps the entry out of
    // the Trash. In the "touched" case the bytes and the size stay the same, so the changed time
    // alone is enough.
    const Case cases[] = {
        {"untouched", [](const DiskFixture&) {}, true},
        {"removed", [](const DiskFixture& f) { ::unlink(f.native("copy").constData()); }, false},
        {"swapped for a link",
         [](const DiskFixture& f) {
             ::unlink(f.native("copy").constData());
             ::symlink(f.native("outside").constData(), f.native("copy").constData());
         },
         false},
        {"swapped for a folder",
         [](const DiskFixture& f) {
             ::unlink(f.native("copy").constData());
             ::mkdir(f.native("copy").constData(), 0700);
         },
         false},
        {"edited to another size", [](const DiskFixture& f) { f.write("copy", QByteArray(10, 'e')); }, false},
        {"touched", [](const DiskFixture& f) { f.setAge("copy", 86400 * 9); }, false},
    };
    for (const Case& c : cases) {
        DuplicateTrashFixture t;
        // Older than the copy, so it comes first in the group and is the one left unselected.
        t.fixture.write("kept", QByteArray(2048, 'k'), 3);
        t.fixture.write("copy", QByteArray(2048, 'k'), 2);
        t.fixture.write("outside", QByteArray(5, 'o'));
        const QList<DuplicateGroup> groups = scanDuplicates(t.fixture);
        ASSERT_EQ(groups.size(), 1) << c.name;
        // The groups still describe the earlier state, which is the situation trashSelected has to
        // notice.
        c.change(t.fixture);
        const auto report =
            DiskDuplicateFinderService::trashSelected(t.fixture.root(), groups, allIdsBut(groups.first(), 0), t.trash);
        EXPECT_EQ(report.movedCount, c.moved ? 1 : 0) << c.name;
        EXPECT_EQ(report.movedBytes, c.moved ? 2048 : 0) << c.name;
        // A target that changed or vanished counts as skipped, not as failed.
        EXPECT_EQ(report.skipped.size(), c.moved ? 0 : 1) << c.name;
        EXPECT_TRUE(t.fixture.exists("kept")) << c.name;
        // The link case points at this file, so it shows that the link was not followed.
        EXPECT_TRUE(t.fixture.exists("outside")) << c.name;
        EXPECT_EQ(t.trashedNames(), c.moved ? QStringList{"copy"} : QStringList{}) << c.name;
        if (c.moved) {
            ASSERT_EQ(t.infoNames(), QStringList{"copy.trashinfo"});
            QFile info(t.fixture.path(QStringLiteral(".trash-home/Trash/info/copy.trashinfo")));
            ASSERT_TRUE(info.open(QIODevice::ReadOnly));
            // Path= holds the original place with percent encoding, in which slashes stay as they
            // are. The root is made canonical first, because the recorded path has its links
            // resolved.
            EXPECT_TRUE(info.readAll().contains(
                "Path=" + QFile::encodeName(QDir(t.fixture.root()).canonicalPath()).toPercentEncoding("/") + "/copy"));
        }
    }
}

TEST(DiskDuplicateFinderServiceTest, NeverTrashesTheLastCopyOrOneWhoseKeeperChanged)
{
    DuplicateTrashFixture t;
    t.fixture.write("a1", QByteArray(2048, '1'));
    t.fixture.write("a2", QByteArray(2048, '1'));
    t.fixture.write("b1", QByteArray(3000, '2'), 2);
    t.fixture.write("b2", QByteArray(3000, '2'), 1);
    const QList<DuplicateGroup> groups = scanDuplicates(t.fixture);
    ASSERT_EQ(groups.size(), 2);
    // Told apart by file size, so the test does not depend on the order of the groups.
    const DuplicateGroup& small = groups.at(0).fileSize == 2048 ? groups.at(0) : groups.at(1);
    const DuplicateGroup& large = groups.at(0).fileSize == 2048 ? groups.at(1) : groups.at(0);
    // Every copy of one group selected; the other group's kept copy (b1, the older) edited.
    QSet<QString> selected = allIdsBut(small, -1);
    selected += allIdsBut(large, 0);
    ASSERT_EQ(large.files.at(0).name, QStringLiteral("b1"));
    // Same size, other bytes. After this b2 is the only file left with the old contents, so
    // trashing it would lose them.
    t.fixture.write("b1", QByteArray(3000, 'X'));
    const auto report = DiskDuplicateFinderService::trashSelected(t.fixture.root(), groups, selected, t.trash);
    EXPECT_EQ(report.movedCount, 0);
    // Both a files, since no copy of them would remain, and b2, since its keeper no longer matches
    // the scan.
    EXPECT_EQ(report.skipped.size(), 3);
    for (const char* name : {"a1", "a2", "b1", "b2"})
        EXPECT_TRUE(t.fixture.exists(name)) << name;
    EXPECT_TRUE(t.trashedNames().isEmpty());
}

TEST(DiskDuplicateFinderServiceTest, ATrashThatRefusesLeavesTheFileAndSaysWhy)
{
    DuplicateTrashFixture t;
    t.fixture.write("one", QByteArray(2048, 'z'));
    t.fixture.write("two", QByteArray(2048, 'z'));
    // Where the Trash's "files" folder should be stands a link: refused before anything moves.
    QDir().mkpath(t.fixture.path(QStringLiteral(".trash-home/Trash")));
    t.fixture.write("elsewhere/placeholder", "x");
    ASSERT_EQ(
        ::symlink(t.fixture.native("elsewhere").constData(), t.fixture.native(".trash-home/Trash/files").constData()),
        0);
    const QList<DuplicateGroup> groups = scanDuplicates(t.fixture);
    ASSERT_EQ(groups.size(), 1);
    const auto report =
        DiskDuplicateFinderService::trashSelected(t.fixture.root(), groups, allIdsBut(groups.first(), 0), t.trash);
    EXPECT_EQ(report.movedCount, 0);
    // A refusal by the Trash lands among the failures with a reason, unlike a changed file, which
    // is skipped.
    ASSERT_EQ(report.failed.size(), 1);
    EXPECT_FALSE(report.failed.first().reason.isEmpty());
    EXPECT_TRUE(t.fixture.exists("one"));
    EXPECT_TRUE(t.fixture.exists("two"));
    // Nothing was written through the link into the folder it points to.
    EXPECT_EQ(QDir(t.fixture.path(QStringLiteral("elsewhere"))).entryList(QDir::Files), QStringList{"placeholder"});
}

// Trashing a copy that has another hard link frees nothing: the figures count only bytes whose
// last link goes.
TEST(DiskDuplicateFinderServiceTest, ACopyWithAnotherHardLinkFreesNothing)
{
    DuplicateTrashFixture t;
    t.fixture.write("kept", QByteArray(2048, 'h'), 3);
    t.fixture.write("linked", QByteArray(2048, 'h'), 2);
    t.fixture.write("single", QByteArray(2048, 'h'), 1);
    // The second name lies where the scan does not look (a hidden folder).
    QDir().mkpath(t.fixture.path(QStringLiteral(".elsewhere")));
    // The scan sees one name of this file, yet its link count is 2, and that is how it can tell
    // that another name exists.
    ASSERT_EQ(::link(t.fixture.native("linked").constData(), t.fixture.native(".elsewhere/linked").constData()), 0);
    const QList<DuplicateGroup> groups = scanDuplicates(t.fixture);
    ASSERT_EQ(groups.size(), 1);
    ASSERT_EQ(groups.first().files.size(), 3);
    // The ages 3, 2 and 1 put the files in the order kept, linked, single.
    EXPECT_EQ(groups.first().files.at(1).name, QStringLiteral("linked"));
    EXPECT_EQ(groups.first().files.at(1).linkCount, 2);
    EXPECT_EQ(groups.first().files.at(2).linkCount, 1);
    const auto report =
        DiskDuplicateFinderService::trashSelected(t.fixture.root(), groups, allIdsBut(groups.first(), 0), t.trash);
    EXPECT_EQ(report.movedCount, 2);
    // Two files of 2048 bytes moved, but the data of "linked" lives on under its second name, so
    // only "single" counts.
    EXPECT_EQ(report.movedBytes, 2048) << "only the copy whose last link went frees space";
    EXPECT_TRUE(t.fixture.exists(".elsewhere/linked"));
}

// "café" in Latin-1 goes to the Trash under its own bytes, and its Path= names those bytes, so a
// restore brings back the same name.
TEST(DiskDuplicateFinderServiceTest, ANameThatIsNotUtf8KeepsItsBytesInTheTrash)
{
    DuplicateTrashFixture t;
    t.fixture.write("kept.pdf", QByteArray(2048, 'c'), 2);
    // A lone E9 byte is "é" in Latin-1 and not valid UTF-8. The file is the younger one, so it is
    // the one selected.
    t.fixture.write("caf\xE9.pdf", QByteArray(2048, 'c'), 1);
    const QList<DuplicateGroup> groups = scanDuplicates(t.fixture);
    ASSERT_EQ(groups.size(), 1);
    const auto report =
        DiskDuplicateFinderService::trashSelected(t.fixture.root(), groups, allIdsBut(groups.first(), 0), t.trash);
    ASSERT_EQ(report.movedCount, 1);
    // The paths below are built from raw bytes and opened with system calls, since going through
    // QString could alter the name.
    const QByteArray trash = t.fixture.native(".trash-home/Trash");
    struct stat info {};
    EXPECT_EQ(::lstat((trash + "/files/caf\xE9.pdf").constData(), &info), 0) << "the moved name keeps its bytes";
    const int fd = ::open((trash + "/info/caf\xE9.pdf.trashinfo").constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char text[4096];
    const ssize_t length = ::read(fd, text, sizeof text);
    ::close(fd);
    // The encoding works on the bytes of the name, leaving slashes as they are.
    const QByteArray expected =
        "Path=" + (QFile::encodeName(QDir(t.fixture.root()).canonicalPath()) + "/caf\xE9.pdf").toPercentEncoding("/");
    // The newline is part of the match, so the entry has to end right after the name.
    EXPECT_TRUE(QByteArray(text, length).contains(expected + '\n')) << QByteArray(text, length).constData();
    // Checks the expectation itself: the byte is written as %E9 and not as the UTF-8 form %C3%A9.
    EXPECT_TRUE(expected.endsWith("/caf%E9.pdf"));
}

// A folder the scan cannot read is reported by name, and the copies elsewhere are still found.
TEST(DiskDuplicateFinderServiceTest, AFolderThatCannotBeReadIsReportedAndTheScanGoesOn)
{
    DiskFixture fixture;
    fixture.write("open/a", QByteArray(2048, 'o'));
    fixture.write("open/b", QByteArray(2048, 'o'));
    fixture.write("locked/c", QByteArray(2048, 'o'));
    // With mode 0 the folder is still found by the walk, but its entries cannot be listed.
    ASSERT_EQ(::chmod(fixture.native("locked").constData(), 0), 0);
    DuplicateScan scan;
    // Permission bits do not hold back root, who could read the folder regardless; hence the scan
    // goes through this wrapper.
    runWithoutPermissionOverride([&] { scan = DiskDuplicateFinderService::scanFolder(fixture.root(), {}, {}); });
    ::chmod(fixture.native("locked").constData(), 0700);
    // The mode was put back before the first check, so a failing one cannot leave a locked folder
    // that hinders the fixture's clean-up.
    EXPECT_EQ(scan.unreadableFolders, QStringList{fixture.path(QStringLiteral("locked"))});
    ASSERT_EQ(scan.groups.size(), 1);
    // Only a and b: the equal file c lies in the locked folder and does not appear in the group.
    EXPECT_EQ(scan.groups.first().files.size(), 2);
}
