/*
 * Exercises the deleted-files folder of a photo library on a real file system: moving groups of
 * files in, listing them, restoring them, removing them and expiring them. Each test builds a
 * small library in a temporary directory, acts through one PhotoLibraryRecentlyDeleted object and
 * then checks the files, the returned result and often the JSON manifest that ties a deleted file
 * to its origin. Several tests write that manifest by hand to set up ages, broken entries or links
 * that a normal move would not produce. Throughout, a refused or failed operation must leave the
 * library, and whatever lies outside it, as it was.
 */
#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeleted.h"
#include "Support/FolderLibraryFixture.h"
#include "Support/TestEnvironment.h"

#include "Support/TreeDigest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The library is a subfolder of the temporary directory, not the directory itself, so tests can
// put files beside it that are outside the library and still get cleaned up.
class PhotoLibraryRecentlyDeletedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with paths
        // below an invalid directory.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Library/2024")));
        m_library = m_dir.filePath(QStringLiteral("Library"));
    }

    QString inLibrary(const QString& relative) const { return m_library + u'/' + relative; }
    QString inDeleted(const QString& name) const { return m_library + QStringLiteral("/Recently Deleted/") + name; }

    // Parent folders are made as needed, so writing into the deleted folder also creates it. The
    // ASSERT returns from this helper only; the calling test goes on, marked as failed.
    static void write(const QString& path, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    // A file that can't be opened reads as "<missing>", which keeps it apart from an empty file
    // and shows up plainly in a failed comparison.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString manifest() const { return inDeleted(PhotoLibraryRecentlyDeleted::manifestName()); }
    QJsonObject readManifest() const { return QJsonDocument::fromJson(read(manifest())).object(); }
    void writeManifest(const QJsonObject& object) const { write(manifest(), QJsonDocument(object).toJson()); }
    // The smallest entry these tests treat as valid: a path relative to the library and a UTC
    // deletion time. It holds no item id and no file identity, so tests that use it address the
    // entry by its file name.
    static QJsonObject entry(const QString& path, const QDateTime& deletedAt = QDateTime::currentDateTimeUtc())
    {
        return QJsonObject{{QStringLiteral("path"), path},
                           {QStringLiteral("deletedAt"), deletedAt.toUTC().toString(Qt::ISODate)}};
    }
    // `object` with the identity of the file at `path`, as a move records it.
    static QJsonObject withIdentity(QJsonObject object, const QString& path)
    {
        struct stat info {};
        // lstat describes a link itself and not its target, which matters for the entries that are
        // symbolic links. When nothing is at the path, the object comes back without an identity.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return object;
        object.insert(QStringLiteral("kind"), S_ISLNK(info.st_mode) ? QStringLiteral("link") : QStringLiteral("file"));
        // The 64-bit numbers are written as strings because a JSON number read as a double is
        // exact only up to 2^53, and an inode or a nanosecond time may be larger.
        object.insert(QStringLiteral("device"), QString::number(quint64(info.st_dev)));
        object.insert(QStringLiteral("inode"), QString::number(quint64(info.st_ino)));
        object.insert(QStringLiteral("size"), QString::number(S_ISREG(info.st_mode) ? qint64(info.st_size) : 0));
        // Seconds and nanoseconds are joined in one number: 1700000000 s and 5 ns give
        // 1700000000000000005. For a link both the size and this time are 0.
        object.insert(QStringLiteral("modifiedNs"),
                      QString::number(
                          S_ISREG(info.st_mode) ? qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec : 0));
        return object;
    }
    // Hidden files are not in this listing, and the tests compare it with photo files alone, so
    // the manifest must not show up in it. Sorting by name makes the order fixed for comparisons.
    QStringList deletedFiles() const
    {
        return QDir(m_library + QStringLiteral("/Recently Deleted")).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir m_dir;
    QString m_library;
};

} // namespace

// Deleting a still takes its movie and both forms of sidecar with it: IMG_1.xmp, named after the
// base name, and IMG_1.HEIC.json, named after the whole file name.
TEST_F(PhotoLibraryRecentlyDeletedTest, StillMovieAndSidecarsMoveTogetherWithTheirOrigin)
{
    write(inLibrary(QStringLiteral("2024/IMG_1.HEIC")), "still");
    write(inLibrary(QStringLiteral("2024/IMG_1.MOV")), "movie");
    write(inLibrary(QStringLiteral("2024/IMG_1.xmp")), "xmp");
    write(inLibrary(QStringLiteral("2024/IMG_1.HEIC.json")), "json");
    // The two decoys test where a group ends. IMG_10.HEIC merely starts with the same characters,
    // and IMG_1.JPG has the same base name but is a photo in its own right, so neither may be
    // taken along.
    write(inLibrary(QStringLiteral("2024/IMG_10.HEIC")), "other");
    write(inLibrary(QStringLiteral("2024/IMG_1.JPG")), "a different photo");

    const QStringList group =
        PhotoLibraryRecentlyDeleted::filesWithSidecars(inLibrary(QStringLiteral("2024/IMG_1.HEIC")));
    ASSERT_EQ(group.size(), 4);
    // The file that was asked for leads the group, ahead of its companions.
    EXPECT_EQ(group.first(), inLibrary(QStringLiteral("2024/IMG_1.HEIC")));

    PhotoLibraryRecentlyDeleted deleted(m_library);
    const PhotoLibraryRecentlyDeleted::Result result = deleted.moveToRecentlyDeleted(asFound({group}));
    ASSERT_TRUE(result.ok) << result.error.toStdString();

    EXPECT_EQ(QDir(inLibrary(QStringLiteral("2024"))).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("IMG_1.JPG"), QStringLiteral("IMG_10.HEIC")}));
    EXPECT_EQ(deletedFiles(), (QStringList{QStringLiteral("IMG_1.HEIC"), QStringLiteral("IMG_1.HEIC.json"),
                                           QStringLiteral("IMG_1.MOV"), QStringLiteral("IMG_1.xmp")}));
    EXPECT_EQ(read(inDeleted(QStringLiteral("IMG_1.MOV"))), "movie");

    const auto entries = deleted.entries();
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 4);
    for (const PhotoLibraryRecentlyDeleted::Entry& entry : *entries) {
        // The recorded origin is relative to the library, for example "2024/IMG_1.MOV", with no
        // part of the temporary directory in it.
        EXPECT_EQ(entry.originalPath, QStringLiteral("2024/") + entry.name);
        EXPECT_TRUE(entry.deletedAt.isValid());
    }

    EXPECT_TRUE(deleted.isInsideRecentlyDeleted(inDeleted(QStringLiteral("IMG_1.MOV"))));
    EXPECT_TRUE(deleted.isInsideRecentlyDeleted(deleted.manifestPath()));
    EXPECT_FALSE(deleted.isInsideRecentlyDeleted(inLibrary(QStringLiteral("2024/IMG_10.HEIC"))));
    // "Recently Deleted 2" begins with the deleted folder's name, so a plain prefix comparison
    // without the separator would wrongly count it as inside.
    EXPECT_FALSE(deleted.isInsideRecentlyDeleted(inLibrary(QStringLiteral("Recently Deleted 2/x.jpg"))));
    // inDeleted with an empty name gives the folder with a trailing slash; chopped(1) takes the
    // slash off to match the URL expected here.
    EXPECT_EQ(deleted.photosRedirectTarget(), QUrl::fromLocalFile(inDeleted(QString()).chopped(1)));
}

TEST_F(PhotoLibraryRecentlyDeletedTest, TakenNameGetsAFreeNameAndNothingIsOverwritten)
{
    // These two files are on disk without any manifest entry, so the search for a free name has to
    // look at the folder and not only at the manifest. With "a.jpg" and "a 2.jpg" taken, the next
    // candidate is "a 3.jpg".
    write(inDeleted(QStringLiteral("a.jpg")), "deleted earlier");
    write(inDeleted(QStringLiteral("a 2.jpg")), "deleted earlier too");
    write(inLibrary(QStringLiteral("a.jpg")), "new");

    PhotoLibraryRecentlyDeleted deleted(m_library);
    const PhotoLibraryRecentlyDeleted::Result result =
        deleted.moveToRecentlyDeleted(asFound({{inLibrary(QStringLiteral("a.jpg"))}}));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.names, QStringList{QStringLiteral("a 3.jpg")});
    EXPECT_EQ(read(inDeleted(QStringLiteral("a.jpg"))), "deleted earlier");
    EXPECT_EQ(read(inDeleted(QStringLiteral("a 2.jpg"))), "deleted earlier too");
    EXPECT_EQ(read(inDeleted(QStringLiteral("a 3.jpg"))), "new");

    // The restore puts it back under its own name.
    ASSERT_EQ(result.items.size(), 1);
    // Restoring goes by the item id from the move's result. The file is called "a 3.jpg" in the
    // folder, but its entry still knows the path "a.jpg".
    ASSERT_TRUE(deleted.restore(result.items.first()).ok);
    EXPECT_EQ(read(inLibrary(QStringLiteral("a.jpg"))), "new");
}

// A move is all or nothing across its groups. The first group exists and the second does not, so
// whatever was done for a.jpg and its sidecar has to be undone, and the error names the file that
// stopped it.
TEST_F(PhotoLibraryRecentlyDeletedTest, FailurePartWayMovesEverythingBack)
{
    write(inLibrary(QStringLiteral("2024/a.jpg")), "a");
    write(inLibrary(QStringLiteral("2024/a.xmp")), "a sidecar");
    // Only the path is built; the file is never written.
    const QString vanished = inLibrary(QStringLiteral("2024/gone.jpg"));

    PhotoLibraryRecentlyDeleted deleted(m_library);
    const PhotoLibraryRecentlyDeleted::Result result = deleted.moveToRecentlyDeleted(
        asFound({{inLibrary(QStringLiteral("2024/a.jpg")), inLibrary(QStringLiteral("2024/a.xmp"))}, {vanished}}));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("gone.jpg")));
    EXPECT_EQ(read(inLibrary(QStringLiteral("2024/a.jpg"))), "a");
    EXPECT_EQ(read(inLibrary(QStringLiteral("2024/a.xmp"))), "a sidecar");
    EXPECT_TRUE(deletedFiles().isEmpty());
}

// Same promise as for a vanished file, but here the file exists and passes for a normal one until
// the system refuses to rename it.
TEST_F(PhotoLibraryRecentlyDeletedTest, ImmutableFileMovesEverythingBack)
{
    write(inLibrary(QStringLiteral("a.jpg")), "a");
    write(inLibrary(QStringLiteral("b.jpg")), "b");
    const QString locked = inLibrary(QStringLiteral("b.jpg"));
    // Setting the immutable flag takes privileges and a file system that supports it, so the test
    // is skipped where either is lacking.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), locked}) != 0)
        GTEST_SKIP() << "chattr +i is not available here";
    // The destructor clears the flag on every way out of the test. It runs before the fixture's
    // temporary directory is destroyed, which could not delete an immutable file.
    struct Unlock {
        QString path;
        ~Unlock() { QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path}); }
    } unlock{locked};

    PhotoLibraryRecentlyDeleted deleted(m_library);
    const PhotoLibraryRecentlyDeleted::Result result =
        deleted.moveToRecentlyDeleted(asFound({{inLibrary(QStringLiteral("a.jpg"))}, {locked}}));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(read(inLibrary(QStringLiteral("a.jpg"))), "a");
    EXPECT_EQ(read(locked), "b");
    EXPECT_TRUE(deletedFiles().isEmpty());
}

TEST_F(PhotoLibraryRecentlyDeletedTest, RestorePutsFilesBackAndRefusesATakenPlace)
{
    write(inLibrary(QStringLiteral("Trip/x.jpg")), "x");
    write(inLibrary(QStringLiteral("Trip/y.jpg")), "y");

    PhotoLibraryRecentlyDeleted deleted(m_library);
    // The ids match the groups by position: "id-x" belongs to Trip/x.jpg and "id-y" to Trip/y.jpg.
    const PhotoLibraryRecentlyDeleted::Result moved = deleted.moveToRecentlyDeleted(
        asFound({{inLibrary(QStringLiteral("Trip/x.jpg"))}, {inLibrary(QStringLiteral("Trip/y.jpg"))}}),
        {QStringLiteral("id-x"), QStringLiteral("id-y")});
    ASSERT_TRUE(moved.ok);
    ASSERT_EQ(moved.items.size(), 2);
    // With the folder gone, the restore can't rely on the original parent still being there.
    ASSERT_TRUE(QDir(inLibrary(QStringLiteral("Trip"))).removeRecursively());

    // The folder it came from is made again; the asset's id comes back with it.
    const PhotoLibraryRecentlyDeleted::Restoration restored = deleted.restore(moved.items[0]);
    ASSERT_TRUE(restored.ok) << restored.error.toStdString();
    EXPECT_EQ(restored.assetId, QStringLiteral("id-x"));
    EXPECT_EQ(restored.originalPath, QStringLiteral("Trip/x.jpg"));
    EXPECT_EQ(read(inLibrary(QStringLiteral("Trip/x.jpg"))), "x");

    write(inLibrary(QStringLiteral("Trip/y.jpg")), "a newer y");
    // The refusal is told in the chosen language, naming the place.
    TestEnvironment::useLanguage(QStringLiteral("zh-Hans"));
    const PhotoLibraryRecentlyDeleted::Restoration refused = deleted.restore(moved.items[1]);
    // The language is switched back before the checks, so the Chinese text compared below must
    // have been made during the restore call. It also keeps the setting from reaching later tests.
    TestEnvironment::useLanguage(QStringLiteral("en"));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.failure, PhotoLibraryRecentlyDeleted::Restoration::Failure::placeTaken);
    EXPECT_EQ(refused.error, QStringLiteral("原位置已被占用：Trip/y.jpg"));
    // A refusal touches neither side: the newer file keeps its contents and the deleted one stays
    // in the folder with its entry, ready for another try.
    EXPECT_EQ(read(inLibrary(QStringLiteral("Trip/y.jpg"))), "a newer y");
    EXPECT_EQ(read(inDeleted(QStringLiteral("y.jpg"))), "y");

    const auto entries = deleted.entries();
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1);
    EXPECT_EQ(entries->first().name, QStringLiteral("y.jpg"));
    // A restored item has left the manifest. Trip/x.jpg now exists again, yet the answer is
    // notFound and not placeTaken, because the item is looked up before its place matters.
    EXPECT_EQ(deleted.restore(moved.items[0]).failure, PhotoLibraryRecentlyDeleted::Restoration::Failure::notFound);
}

TEST_F(PhotoLibraryRecentlyDeletedTest, PathsOutsideTheLibraryAreRefusedAndSymlinksMoveAsLinks)
{
    write(inLibrary(QStringLiteral("in.jpg")), "in");
    write(m_dir.filePath(QStringLiteral("Library2/x.jpg")), "sibling");
    write(m_dir.filePath(QStringLiteral("Outside/y.jpg")), "outside");
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("Outside")), inLibrary(QStringLiteral("linked"))));
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("Outside/y.jpg")), inLibrary(QStringLiteral("alias.jpg"))));

    PhotoLibraryRecentlyDeleted deleted(m_library);
    // Three ways to leave the library: a sibling folder whose name starts with "Library", a path
    // through a linked folder, and one that climbs out. The last one resolves because SetUp made
    // 2024: Library/2024/../../Outside/y.jpg is Outside/y.jpg beside the library.
    const QStringList outside{m_dir.filePath(QStringLiteral("Library2/x.jpg")),
                              inLibrary(QStringLiteral("linked/y.jpg")),
                              inLibrary(QStringLiteral("2024/../../Outside/y.jpg"))};
    for (const QString& path : outside) {
        // Every bad path travels with a good one, so the refusal must also leave in.jpg in its
        // place.
        const PhotoLibraryRecentlyDeleted::Result result =
            deleted.moveToRecentlyDeleted(asFound({{inLibrary(QStringLiteral("in.jpg"))}, {path}}));
        EXPECT_FALSE(result.ok) << path.toStdString();
        EXPECT_FALSE(result.error.isEmpty());
    }
    EXPECT_EQ(read(inLibrary(QStringLiteral("in.jpg"))), "in");
    EXPECT_EQ(read(m_dir.filePath(QStringLiteral("Outside/y.jpg"))), "outside");
    EXPECT_TRUE(deletedFiles().isEmpty());

    // A link to a file is a library entry of its own, even though its target is outside. The link
    // is moved and the target is not touched; only going through a linked folder is refused.
    ASSERT_TRUE(deleted.moveToRecentlyDeleted(asFound({{inLibrary(QStringLiteral("alias.jpg"))}})).ok);
    EXPECT_TRUE(QFileInfo(inDeleted(QStringLiteral("alias.jpg"))).isSymLink());
    EXPECT_EQ(read(m_dir.filePath(QStringLiteral("Outside/y.jpg"))), "outside");
}

// Each round sets one link as a trap, runs restore, move, remove and expiry against it, and
// compares a digest of the outside folder taken before and after.
TEST_F(PhotoLibraryRecentlyDeletedTest, LinkTrapsLeaveTheOutsideTreeAsItWas)
{
    // A folder of the user's outside the library, with a manifest of its own that names its
    // files, as a link planted in the library would present it.
    const QString outside = m_dir.filePath(QStringLiteral("Outside"));
    write(outside + QStringLiteral("/a.jpg"), "outside a");
    write(outside + QStringLiteral("/sub/b.jpg"), "outside b");
    write(outside + u'/' + PhotoLibraryRecentlyDeleted::manifestName(),
          QJsonDocument(QJsonObject{{QStringLiteral("a.jpg"), entry(QStringLiteral("stolen/a.jpg"))}}).toJson());
    write(inLibrary(QStringLiteral("keep.jpg")), "library photo");

    enum class Trap { linkedFolder, linkedManifest, linkedWayBack, linkedEntry };
    for (const Trap trap : {Trap::linkedFolder, Trap::linkedManifest, Trap::linkedWayBack, Trap::linkedEntry}) {
        // A failure message carries the number of the trap, from 0 for linkedFolder to 3 for
        // linkedEntry.
        SCOPED_TRACE(int(trap));
        // The last trap's links go as links; only a real folder is emptied.
        const QString folder = inDeleted(QString()).chopped(1);
        if (QFileInfo(folder).isSymLink())
            ASSERT_TRUE(QFile::remove(folder));
        else
            QDir(folder).removeRecursively();
        // Trip is a link after the linkedWayBack round, and QFile::remove drops the link without
        // entering it. In other rounds there is nothing to remove, so the result is not checked.
        QFile::remove(inLibrary(QStringLiteral("Trip")));
        // The entries written by hand carry no item id, so the file name serves as the id in
        // restore and remove.
        QString item = QStringLiteral("a.jpg");
        switch (trap) {
        case Trap::linkedFolder:
            // The whole deleted folder is the user's folder here. Following its manifest would
            // move the user's a.jpg to stolen/a.jpg in the library.
            ASSERT_TRUE(QFile::link(outside, inDeleted(QString()).chopped(1)));
            break;
        case Trap::linkedManifest:
            ASSERT_TRUE(QDir().mkpath(inDeleted(QString())));
            write(inDeleted(QStringLiteral("a.jpg")), "deleted a");
            // The folder is real this time, but its manifest is the outside one. Writing through
            // the link would change the user's file.
            ASSERT_TRUE(QFile::link(outside + u'/' + PhotoLibraryRecentlyDeleted::manifestName(), manifest()));
            break;
        case Trap::linkedWayBack:
            // The folder a file came from is now a link out of the library.
            write(inDeleted(QStringLiteral("a.jpg")), "deleted a");
            // The entry has the identity of the file that is really there, so the file matches its
            // record and the link at Trip is what stands in the way. Making the folder Trip/new
            // would create it in the outside tree.
            writeManifest({{QStringLiteral("a.jpg"), withIdentity(entry(QStringLiteral("Trip/new/a.jpg")),
                                                                  inDeleted(QStringLiteral("a.jpg")))}});
            ASSERT_TRUE(QFile::link(outside, inLibrary(QStringLiteral("Trip"))));
            break;
        case Trap::linkedEntry:
            // An entry of the folder is a link to the user's file.
            ASSERT_TRUE(QDir().mkpath(inDeleted(QString())));
            ASSERT_TRUE(QFile::link(outside + QStringLiteral("/a.jpg"), inDeleted(QStringLiteral("a.jpg"))));
            writeManifest({{QStringLiteral("a.jpg"),
                            entry(QStringLiteral("a.jpg"), QDateTime::currentDateTimeUtc().addDays(-40))}});
            break;
        }
        // Taken after the trap is set, and for each round anew, so the comparison covers just the
        // operations under test.
        const QByteArray before = treeDigest(outside);

        PhotoLibraryRecentlyDeleted deleted(m_library);
        const PhotoLibraryRecentlyDeleted::Restoration restored = deleted.restore(item);
        const bool restorable = trap == Trap::linkedEntry;
        EXPECT_EQ(restored.ok, restorable) << restored.error.toStdString();
        if (restorable) {
            // The link comes back as the link it was, and goes again as a link.
            EXPECT_TRUE(QFileInfo(inLibrary(QStringLiteral("a.jpg"))).isSymLink());
            ASSERT_TRUE(deleted.moveToRecentlyDeleted(asFound({{inLibrary(QStringLiteral("a.jpg"))}})).ok);
            // The move has just recorded the current time, so the entry is replaced by one 40 days
            // old, past the limit. The identity is that of the link, read with lstat.
            writeManifest({{QStringLiteral("a.jpg"),
                            withIdentity(entry(QStringLiteral("a.jpg"), QDateTime::currentDateTimeUtc().addDays(-40)),
                                         inDeleted(QStringLiteral("a.jpg")))}});
            const PhotoLibraryRecentlyDeleted::Removal removal = deleted.removeExpired(QDateTime::currentDateTimeUtc());
            EXPECT_EQ(removal.files, 1);
            EXPECT_EQ(removal.items, 1);
            // QFileInfo::exists follows links and is false for one whose target is gone, so
            // isSymLink is asked as well to prove that the link itself was removed.
            EXPECT_FALSE(QFileInfo::exists(inDeleted(QStringLiteral("a.jpg")))
                         || QFileInfo(inDeleted(QStringLiteral("a.jpg"))).isSymLink());
        } else {
            EXPECT_FALSE(restored.error.isEmpty());
            const PhotoLibraryRecentlyDeleted::Result moved =
                deleted.moveToRecentlyDeleted(asFound({{inLibrary(QStringLiteral("keep.jpg"))}}));
            // A linked folder or manifest stops every move, since nothing can be stored or
            // recorded there. In the linkedWayBack round the deleted folder is real and keep.jpg
            // doesn't come from Trip, so it can be deleted.
            EXPECT_EQ(moved.ok, trap == Trap::linkedWayBack);
            if (moved.ok) {
                // Puts keep.jpg back for the check at the end of the round and for the next round.
                ASSERT_TRUE(deleted.restore(moved.items.first()).ok);
            }
            const PhotoLibraryRecentlyDeleted::Removal removal = deleted.remove({item});
            // Removing a.jpg needs no way back, so it works in the linkedWayBack round and takes
            // one file. In the two other rounds nothing may be deleted.
            EXPECT_EQ(removal.files, trap == Trap::linkedWayBack ? 1 : 0);
            // A time one year ahead makes any entry dated around now overdue, which gives the
            // expiry the best chance to delete something through a link.
            deleted.removeExpired(QDateTime::currentDateTimeUtc().addYears(1));
        }
        EXPECT_EQ(read(inLibrary(QStringLiteral("keep.jpg"))), "library photo");
        EXPECT_FALSE(QFileInfo::exists(inLibrary(QStringLiteral("stolen"))));
        EXPECT_EQ(treeDigest(outside), before);
    }
}

// Broken manifest entries are ignored singly; they neither hide the good ones nor block later
// work.
TEST_F(PhotoLibraryRecentlyDeletedTest, MalformedEntriesAreSkippedOneByOne)
{
    QJsonObject object{{QStringLiteral("good.jpg"), entry(QStringLiteral("2024/good.jpg"))}};
    // Each pair breaks one rule. The first four names can't be a deleted file, as they stand for
    // the folder, its parent or the manifest. The next five paths are empty, climb out, are
    // absolute, lead back into the deleted folder or have an empty part. The last two lack a date
    // or aren't an object at all.
    const QList<QPair<QString, QJsonValue>> malformed{
        {QString(), entry(QStringLiteral("whole-folder.jpg"))},
        {QStringLiteral("."), entry(QStringLiteral("dot.jpg"))},
        {QStringLiteral(".."), entry(QStringLiteral("dotdot.jpg"))},
        {PhotoLibraryRecentlyDeleted::manifestName(), entry(QStringLiteral("manifest.json"))},
        {QStringLiteral("empty-path.jpg"), entry(QString())},
        {QStringLiteral("climbs.jpg"), entry(QStringLiteral("../climbs.jpg"))},
        {QStringLiteral("absolute.jpg"), entry(QStringLiteral("/tmp/absolute.jpg"))},
        {QStringLiteral("loops.jpg"), entry(QStringLiteral("Recently Deleted/loops.jpg"))},
        {QStringLiteral("doubled.jpg"), entry(QStringLiteral("2024//doubled.jpg"))},
        {QStringLiteral("undated.jpg"), QJsonObject{{QStringLiteral("path"), QStringLiteral("undated.jpg")}}},
        {QStringLiteral("number.jpg"), 5},
    };
    for (const auto& [name, value] : malformed) {
        object.insert(name, value);
        // Entries with a usable name get a real file, so they are skipped for what the entry says
        // and not because the file is absent. The other names would address a folder or the
        // manifest.
        if (!name.isEmpty() && name != u"." && name != u".." && name != PhotoLibraryRecentlyDeleted::manifestName())
            write(inDeleted(name), name.toUtf8());
    }
    write(inDeleted(QStringLiteral("good.jpg")), "good");
    writeManifest(object);

    PhotoLibraryRecentlyDeleted deleted(m_library);
    const auto entries = deleted.entries();
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1);
    EXPECT_EQ(entries->first().name, QStringLiteral("good.jpg"));
    // Joined to the folder's path, these names would mean the deleted folder itself or the
    // library, so a restore that took them would move a whole directory.
    for (const QString& name : {QString(), QStringLiteral("."), QStringLiteral("..")})
        EXPECT_FALSE(deleted.restore(name).ok) << name.toStdString();
    EXPECT_TRUE(QFileInfo(inDeleted(QString())).isDir());

    // The rest of the manifest still works: deleting and restoring go on.
    write(inLibrary(QStringLiteral("later.jpg")), "later");
    const PhotoLibraryRecentlyDeleted::Result moved =
        deleted.moveToRecentlyDeleted(asFound({{inLibrary(QStringLiteral("later.jpg"))}}));
    ASSERT_TRUE(moved.ok) << moved.error.toStdString();
    const auto items = deleted.items();
    ASSERT_TRUE(items.has_value());
    // good.jpg and the newly deleted later.jpg; the malformed entries are not counted.
    EXPECT_EQ(items->size(), 2);
    ASSERT_TRUE(deleted.restore(QStringLiteral("good.jpg")).ok);
    EXPECT_EQ(read(inLibrary(QStringLiteral("2024/good.jpg"))), "good");
    // Malformed entries are left as they were, for a person to look at.
    const QJsonObject after = readManifest();
    for (const auto& [name, value] : malformed)
        EXPECT_EQ(after.value(name), value) << name.toStdString();
}

// Follows one item of three files through listing, a refused restore and removal, then tests
// expiry and the count of days left.
TEST_F(PhotoLibraryRecentlyDeletedTest, ItemsKeepTheirFilesTogetherAndExpireAfterThirtyDays)
{
    write(inLibrary(QStringLiteral("Trip/IMG_1.HEIC")), "still");
    write(inLibrary(QStringLiteral("Trip/IMG_1.MOV")), "movie");
    write(inLibrary(QStringLiteral("Trip/IMG_1.xmp")), "xmp");
    write(inLibrary(QStringLiteral("old.jpg")), "old");
    write(inLibrary(QStringLiteral("fresh.jpg")), "fresh");
    PhotoLibraryRecentlyDeleted deleted(m_library);
    const PhotoLibraryRecentlyDeleted::Result moved = deleted.moveToRecentlyDeleted(
        asFound({PhotoLibraryRecentlyDeleted::filesWithSidecars(inLibrary(QStringLiteral("Trip/IMG_1.HEIC"))),
                 {inLibrary(QStringLiteral("old.jpg"))},
                 {inLibrary(QStringLiteral("fresh.jpg"))}}),
        {QStringLiteral("live"), QStringLiteral("old"), QStringLiteral("fresh")});
    ASSERT_TRUE(moved.ok) << moved.error.toStdString();

    auto items = deleted.items();
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 3);
    // The item is found by its asset id, so the test doesn't depend on the order of the list.
    const auto live =
        std::find_if(items->cbegin(), items->cend(), [](const auto& item) { return item.assetId == u"live"; });
    ASSERT_NE(live, items->cend());
    EXPECT_EQ(live->name, QStringLiteral("IMG_1.HEIC"));
    EXPECT_EQ(live->originalPath, QStringLiteral("Trip/IMG_1.HEIC"));
    EXPECT_EQ(live->names.size(), 3);
    // The item's size is the sum over its files: "still" and "movie" have 5 bytes each and "xmp"
    // has 3, which makes 13.
    EXPECT_EQ(live->byteSize, 5 + 5 + 3);

    // A taken place refuses the whole restore: nothing comes back alone.
    write(inLibrary(QStringLiteral("Trip/IMG_1.MOV")), "a new movie");
    EXPECT_EQ(deleted.restore(live->id).failure, PhotoLibraryRecentlyDeleted::Restoration::Failure::placeTaken);
    EXPECT_FALSE(QFileInfo::exists(inLibrary(QStringLiteral("Trip/IMG_1.HEIC"))));
    EXPECT_EQ(deleted.items()->size(), 3);

    // Delete Now takes all of the item's files.
    const PhotoLibraryRecentlyDeleted::Removal removed = deleted.remove({live->id});
    EXPECT_EQ(removed.items, 1);
    EXPECT_EQ(removed.files, 3);
    EXPECT_TRUE(removed.errors.isEmpty());

    // The old item's deletion is 31 days back: it alone expires.
    QJsonObject object = readManifest();
    QJsonObject old = object.value(QStringLiteral("old.jpg")).toObject();
    old.insert(QStringLiteral("deletedAt"), QDateTime::currentDateTimeUtc().addDays(-31).toString(Qt::ISODate));
    object.insert(QStringLiteral("old.jpg"), old);
    // The manifest is changed behind the object's back, so removeExpired has to read it from disk
    // and not rely on what the earlier calls saw.
    writeManifest(object);
    const PhotoLibraryRecentlyDeleted::Removal expired = deleted.removeExpired(QDateTime::currentDateTimeUtc());
    EXPECT_EQ(expired.items, 1);
    EXPECT_EQ(expired.files, 1);
    EXPECT_EQ(deletedFiles(), QStringList{QStringLiteral("fresh.jpg")});
    // Nothing more to do: nothing is counted.
    EXPECT_EQ(deleted.removeExpired(QDateTime::currentDateTimeUtc()).files, 0);

    PhotoLibraryRecentlyDeleted::Item item;
    item.deletedAt = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    // Pairs of seconds since the deletion and days left. A started day counts in full: after 29
    // days and 12 hours half a day is left, which gives 1. One second before 30 days is still 1,
    // and exactly 30 days is 0. A time before the deletion stays at 30, and a late one never goes
    // below 0.
    const QList<QPair<qint64, int>> daysLeft{
        {-5 * 86400, 30},    {0, 30},         {1, 30},        {86400, 29}, {29 * 86400 + 43200, 1},
        {30 * 86400 - 1, 1}, {30 * 86400, 0}, {40 * 86400, 0}};
    for (const auto& [seconds, days] : daysLeft)
        EXPECT_EQ(item.daysLeft(item.deletedAt.addSecs(seconds)), days) << seconds;
}
