/*
 * Runs the junk scan and the cleaning on real files in a fixture home and checks what gets listed,
 * preselected, removed and reported. SetUp lays out the files and then derives the environment;
 * scan() and clean() each start a fresh service on that environment and wait for its future. The
 * usual path is to scan, pick items from the result, change something on disk, and clean those
 * same items, so that the cleaning meets a state the scan did not see. Changes to env have to come
 * before scan(), and the progress fractions of successive scans pile up in one shared list.
 */
#include "Core/Services/RemovalGuard.h"
#include "Core/Services/JunkCleanerService.h"
#include "JunkFixtureHome.h"

#include <QFile>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A home holding every kind of junk, some of it fresh, and a Documents folder that must
// survive everything.
class JunkCleanerServiceTest : public ::testing::Test {
protected:
    // The expected lists in the tests depend on these exact names. A third argument of 0 makes a
    // file fresh; files without it are old enough to be preselected.
    void SetUp() override
    {
        h.file(QStringLiteral("Documents/secret.txt"), 100);
        h.file(QStringLiteral(".cache/oldapp/data.bin"), 8000);
        h.file(QStringLiteral(".cache/oldapp/inner.log"), 100); // inside a listed cache: once
        h.file(QStringLiteral(".cache/vim/undo.dat"), 100);
        // One fresh file holds back the whole .cache/vim folder: it is still listed, but undo.dat
        // is not preselected either.
        h.file(QStringLiteral(".cache/vim/.notes.md.swp"), 100, 0); // in use: not preselected
        h.file(QStringLiteral(".cache/linked/blob"), 5000);
        // A link inside a cache folder does not stop that folder from being listed and removed;
        // only the link may go, never the Documents it points to.
        h.link(QStringLiteral(".cache/linked/docs"), h.path(QStringLiteral("Documents")));
        // The link was made a moment ago, so its own time is set back too; otherwise it could
        // count as fresh and keep .cache/linked out of the preselection.
        h.age(QStringLiteral(".cache/linked/docs"), 72);
        // Unlike the link above, this one sits directly in .cache, and such an entry is not listed
        // at all.
        h.link(QStringLiteral(".cache/docs-link"), h.path(QStringLiteral("Documents")));
        h.file(QStringLiteral(".cache/Tolvane/own.bin"), 5000); // our own cache
        h.file(QStringLiteral(".cache/go-build/ab/obj"), 5000); // Go's cache: developer
        h.file(QStringLiteral(".local/state/app/app.log"), 300);
        // An empty log frees nothing, and the scan is expected to leave it out.
        h.file(QStringLiteral(".local/state/app/empty.log"), 0);
        // Each trashed entry is a pair: the data under files and a .trashinfo of the same name
        // under info. One pair here is a file, the other a folder.
        h.file(QStringLiteral(".local/share/Trash/files/old.txt"), 10);
        h.file(QStringLiteral(".local/share/Trash/info/old.txt.trashinfo"), 10);
        h.file(QStringLiteral(".local/share/Trash/files/dir/a"), 10);
        h.file(QStringLiteral(".local/share/Trash/info/dir.trashinfo"), 10);
        h.file(QStringLiteral("Downloads/ubuntu.iso"), 3000);
        h.file(QStringLiteral("Downloads/tool.AppImage"), 2000);
        // This folder and the link below carry an installer's ending, but only regular files may
        // be listed as installers.
        h.folder(QStringLiteral("Downloads/folder.iso"));
        h.link(QStringLiteral("Downloads/linked.iso"), h.path(QStringLiteral("Documents/secret.txt")));
        h.file(QStringLiteral("Downloads/movie.mkv.part"), 100, 0); // downloading now
        h.file(QStringLiteral("Downloads/old.crdownload"), 100);
        // The developer caches are listed at different depths: modules-2 below caches, org below
        // repository, but _cacache itself.
        h.file(QStringLiteral(".gradle/caches/modules-2/x.jar"), 5000);
        h.file(QStringLiteral(".m2/repository/org/x.pom"), 5000);
        h.file(QStringLiteral(".npm/_cacache/index-v5/x"), 5000);
        h.file(QStringLiteral(".cargo/registry/cache/index.crates.io/x.crate"), 5000);
        env = h.environment();
        // Set after h.environment(), because that assignment replaces the whole of env.
        env.ownPaths = {h.path(QStringLiteral(".cache/Tolvane"))};
    }

    // Without a folder the home is scanned. The progress callback appends to fractions without a
    // lock, which works because the tests read the list only after the wait below has ended.
    JunkScanResult scan(const std::optional<QString>& folder = std::nullopt)
    {
        // The service asks for the environment through this function, so it sees env as the test
        // has left it by then.
        JunkCleanerService service([this] { return env; });
        QFuture<JunkScanResult> future =
            service.scanJunk(folder, [this](double f, const QString&) { fractions.append(f); });
        future.waitForFinished();
        return future.result();
    }

    // Blocks until the cleaning is done, so files can be checked straight after the call. The
    // items may come from an earlier scan and be out of date by now, which several tests rely on.
    JunkCleanResult clean(const QList<JunkItem>& items, bool useTrash = true)
    {
        JunkCleanerService service([this] { return env; });
        QFuture<JunkCleanResult> future = service.cleanItems(items, useTrash);
        future.waitForFinished();
        return future.result();
    }

    // Turns the absolute ids of one category into paths relative to the home, sorted so that the
    // order of the scan does not matter. A category without a group gives an empty list.
    QStringList relativeIds(const JunkScanResult& result, JunkCategoryType category) const
    {
        QStringList ids;
        for (const JunkGroup& group : result.groups)
            if (group.category == category)
                for (const JunkItem& item : group.items)
                    ids.append(QDir(h.root()).relativeFilePath(item.id));
        ids.sort();
        return ids;
    }

    // Owns the files on disk; env only holds paths into it.
    JunkFixtureHome h;
    JunkEnvironment env;
    // Filled by scan() and not emptied by it, so a test that scans twice has to clear it to see
    // the second run alone.
    QList<double> fractions;
};

TEST_F(JunkCleanerServiceTest, HomeScanClassifiesEachLocation)
{
    const JunkScanResult result = scan();
    // A home scan reports seven fixed steps, compared exactly and in order, ending at 1.0.
    EXPECT_EQ(fractions, (QList<double>{0.10, 0.30, 0.50, 0.70, 0.85, 0.95, 1.0}));
    // Three entries of .cache are missing on purpose: docs-link is a link, Tolvane is in ownPaths,
    // and go-build belongs to the developer caches. inner.log is covered by .cache/oldapp.
    EXPECT_EQ(
        relativeIds(result, JunkCategoryType::appCaches),
        (QStringList{QStringLiteral(".cache/linked"), QStringLiteral(".cache/oldapp"), QStringLiteral(".cache/vim")}));
    EXPECT_EQ(relativeIds(result, JunkCategoryType::logsAndDiagnostics),
              QStringList{QStringLiteral(".local/state/app/app.log")});
    // The .trashinfo files are not items of their own; they leave together with the entry they
    // describe.
    EXPECT_EQ(relativeIds(result, JunkCategoryType::trashBin),
              (QStringList{QStringLiteral(".local/share/Trash/files/dir"),
                           QStringLiteral(".local/share/Trash/files/old.txt")}));
    EXPECT_EQ(relativeIds(result, JunkCategoryType::leftoverInstallers),
              (QStringList{QStringLiteral("Downloads/tool.AppImage"), QStringLiteral("Downloads/ubuntu.iso")}));
    EXPECT_EQ(relativeIds(result, JunkCategoryType::developerCaches),
              (QStringList{QStringLiteral(".cache/go-build"), QStringLiteral(".cargo/registry/cache/index.crates.io"),
                           QStringLiteral(".gradle/caches/modules-2"), QStringLiteral(".m2/repository/org"),
                           QStringLiteral(".npm/_cacache")}));
    EXPECT_EQ(relativeIds(result, JunkCategoryType::systemClutter),
              (QStringList{QStringLiteral("Downloads/movie.mkv.part"), QStringLiteral("Downloads/old.crdownload")}));

    // Preselection is narrower than the listing. Trash entries, installers and developer caches
    // are left for the user to pick, and .cache/vim and movie.mkv.part are held back because they
    // are fresh.
    QStringList preselected;
    for (const QString& id : result.recommendedSelection())
        preselected.append(QDir(h.root()).relativeFilePath(id));
    preselected.sort();
    EXPECT_EQ(preselected,
              (QStringList{QStringLiteral(".cache/linked"), QStringLiteral(".cache/oldapp"),
                           QStringLiteral(".local/state/app/app.log"), QStringLiteral("Downloads/old.crdownload")}));
}

TEST_F(JunkCleanerServiceTest, CleaningThePreselectionRemovesExactlyItAndNeverALinksTarget)
{
    const JunkScanResult result = scan();
    const QList<JunkItem> selected = result.selectedItems(result.recommendedSelection());
    QList<int> numbers;
    JunkCleanerService service([this] { return env; });
    QFuture<JunkCleanResult> future =
        service.cleanItems(selected, true, [&](double, const QString&, qint64, int n, int) { numbers.append(n); });
    future.waitForFinished();
    const JunkCleanResult cleaned = future.result();
    EXPECT_EQ(cleaned.successCount, 4);
    EXPECT_EQ(cleaned.failedCount, 0);
    // The two figures agree only because nothing changed between scan and clean and no removed
    // file has a second name.
    EXPECT_EQ(cleaned.cleanedBytes, result.selectedBytes(result.recommendedSelection()));
    // Four items give nine calls: two with each item's number, then a closing one that repeats the
    // last number.
    EXPECT_EQ(numbers, (QList<int>{1, 1, 2, 2, 3, 3, 4, 4, 4}));

    for (const char* gone : {".cache/linked", ".cache/oldapp", ".local/state/app/app.log", "Downloads/old.crdownload"})
        EXPECT_FALSE(h.exists(QString::fromLatin1(gone))) << gone;
    // The survivors cover each reason to stay: reached only through a link, fresh, listed but not
    // preselected, or the application's own.
    for (const char* kept :
         {"Documents/secret.txt", ".cache/docs-link", ".cache/vim/.notes.md.swp", "Downloads/movie.mkv.part",
          "Downloads/ubuntu.iso", ".cache/Tolvane/own.bin", ".local/share/Trash/files/old.txt"})
        EXPECT_TRUE(h.exists(QString::fromLatin1(kept))) << kept;
}

TEST_F(JunkCleanerServiceTest, ReviewItemsTakeTheirTrashInfoAndInstallersGoToTheTrash)
{
    const JunkScanResult result = scan();
    QList<JunkItem> review;
    // Neither category is preselected, so the items are taken from their groups directly.
    for (const JunkGroup& group : result.groups)
        if (group.category == JunkCategoryType::trashBin || group.category == JunkCategoryType::leftoverInstallers)
            review += group.items;
    const JunkCleanResult cleaned = clean(review);
    // Two Trash entries and two installers make four; the .trashinfo files removed along the way
    // are not counted.
    EXPECT_EQ(cleaned.successCount, 4);
    for (const char* gone :
         {".local/share/Trash/files/old.txt", ".local/share/Trash/info/old.txt.trashinfo",
          ".local/share/Trash/files/dir", ".local/share/Trash/info/dir.trashinfo", "Downloads/ubuntu.iso"})
        EXPECT_FALSE(h.exists(QString::fromLatin1(gone))) << gone;
    // An installer is moved, not deleted: it keeps its name under files and gets a matching info
    // entry. The old Trash entries above are gone for good.
    EXPECT_TRUE(h.exists(QStringLiteral(".local/share/Trash/files/ubuntu.iso")));
    EXPECT_TRUE(h.exists(QStringLiteral(".local/share/Trash/info/ubuntu.iso.trashinfo")));
    EXPECT_TRUE(h.exists(QStringLiteral("Documents/secret.txt")));
}

TEST_F(JunkCleanerServiceTest, FreedBytesAreWhatReallyLeftTheDisk)
{
    const JunkScanResult result = scan();
    QList<JunkItem> items;
    qint64 scanned = 0;
    // Two items are enough here: a folder, whose total has to be summed up, and a single file.
    for (const JunkItem& item : result.selectedItems(result.recommendedSelection()))
        if (item.id.endsWith(QStringLiteral("/.cache/oldapp")) || item.id.endsWith(QStringLiteral("/app.log"))) {
            items.append(item);
            // The sum as the scan saw it, kept to show later that the cleaning does not simply
            // repeat it.
            scanned += item.size;
        }
    ASSERT_EQ(items.size(), 2);
    // Between scan and clean the cache grows, the log is emptied, and a file of the cache
    // gains a second name elsewhere (removing one name frees nothing).
    h.file(QStringLiteral(".cache/oldapp/grown.bin"), 64000);
    // Once this file has its second name, removing the one in the cache lowers its link count from
    // 2 to 1 and its blocks stay in use.
    h.file(QStringLiteral(".cache/oldapp/shared.bin"), 9000);
    ASSERT_EQ(::link(QFile::encodeName(h.path(QStringLiteral(".cache/oldapp/shared.bin"))).constData(),
                     QFile::encodeName(h.path(QStringLiteral("Documents/shared.bin"))).constData()),
              0);
    QFile(h.path(QStringLiteral(".local/state/app/app.log"))).resize(0);
    // Disk use is st_blocks times 512, whatever the block size of the file system, so 8 blocks are
    // 4096 bytes. The struct starts zeroed, so a path that cannot be read counts as 0, and lstat
    // measures a link itself and not its target.
    auto allocated = [this](const char* relative) {
        struct stat info {};
        ::lstat(QFile::encodeName(h.path(QString::fromLatin1(relative))).constData(), &info);
        return qint64(info.st_blocks) * 512;
    };
    // Measured before the cleaning, while the files still exist. shared.bin is left out because
    // its blocks survive under Documents.
    const qint64 expected = allocated(".cache/oldapp/data.bin") + allocated(".cache/oldapp/inner.log")
                            + allocated(".cache/oldapp/grown.bin") + allocated(".local/state/app/app.log");

    QList<qint64> reported;
    JunkCleanerService service([this] { return env; });
    QFuture<JunkCleanResult> future = service.cleanItems(
        items, true, [&](double, const QString&, qint64 bytes, int, int) { reported.append(bytes); });
    future.waitForFinished();
    const JunkCleanResult cleaned = future.result();
    // The emptied log still counts as a removed item, even though it adds next to nothing to the
    // bytes.
    EXPECT_EQ(cleaned.successCount, 2);
    EXPECT_EQ(cleaned.cleanedBytes, expected);
    // The 64000 added bytes keep the two figures apart, so echoing the scanned sizes would fail
    // here.
    EXPECT_NE(cleaned.cleanedBytes, scanned);
    EXPECT_EQ(reported.last(), expected) << "the progress carries the same figure";
    EXPECT_TRUE(h.exists(QStringLiteral("Documents/shared.bin")));
}

TEST_F(JunkCleanerServiceTest, ItemsThatChangedOrLeftTheirRootAreSkippedAndCounted)
{
    const JunkScanResult result = scan();
    QList<JunkItem> items = result.selectedItems(result.recommendedSelection());
    // Between scan and clean: a cache folder becomes a link to Documents, a log vanishes.
    QDir(h.path(QStringLiteral(".cache/oldapp"))).removeRecursively();
    // The path is the same but the type is not. Following the link would empty Documents, so the
    // item has to be skipped.
    h.link(QStringLiteral(".cache/oldapp"), h.path(QStringLiteral("Documents")));
    QFile::remove(h.path(QStringLiteral(".local/state/app/app.log")));
    // An item claiming a root it is not inside ("/…/.cache-evil" is not in "/…/.cache").
    JunkItem lookalike = items.first();
    // Only the id changes; the copied scan root stays. A bare prefix test would accept this path,
    // since it begins with the text of the cache root.
    lookalike.id = h.path(QStringLiteral(".cache-evil"));
    // The file has to exist, or the item could be reported as missing instead of outside its root.
    h.file(QStringLiteral(".cache-evil"), 10);
    items.append(lookalike);

    const JunkCleanResult cleaned = clean(items);
    // Keyed by path, so the order in which failures are reported does not matter.
    QMap<QString, JunkRemovalOutcome> outcomes;
    for (const JunkCleanResult::Failure& failure : cleaned.failures)
        outcomes.insert(QDir(h.root()).relativeFilePath(failure.path), failure.outcome);
    EXPECT_EQ(outcomes.value(QStringLiteral(".cache/oldapp")), JunkRemovalOutcome::changedType);
    EXPECT_EQ(outcomes.value(QStringLiteral(".local/state/app/app.log")), JunkRemovalOutcome::missing);
    EXPECT_EQ(outcomes.value(QStringLiteral(".cache-evil")), JunkRemovalOutcome::outsideScanRoot);
    // Five items went in: the four preselected and the lookalike. Three fail, and .cache/linked
    // and old.crdownload are still removed, so one bad item does not stop the rest.
    EXPECT_EQ(cleaned.failedCount, 3);
    EXPECT_EQ(cleaned.successCount, 2);
    EXPECT_TRUE(h.exists(QStringLiteral("Documents/secret.txt")));
    // The link that took the folder's place is left alone as well.
    EXPECT_TRUE(h.exists(QStringLiteral(".cache/oldapp")));
    EXPECT_TRUE(h.exists(QStringLiteral(".cache-evil")));
}

TEST_F(JunkCleanerServiceTest, GuardRefusesOutsideItsRootsAndWhenUnset)
{
    const JunkScanResult result = scan();
    const QList<JunkItem> items = result.selectedItems(result.recommendedSelection());
    // The allowed roots are static and shared by everything in the process, so they are saved here
    // and put back before the checks.
    const QStringList saved = RemovalGuard::allowedRoots();
    RemovalGuard::setAllowedRoots({h.path(QStringLiteral("Documents"))});
    const JunkCleanResult elsewhere = clean(items);
    // An empty list means that nothing may be removed, not that there is no limit.
    RemovalGuard::setAllowedRoots({});
    const JunkCleanResult unset = clean(items);
    RemovalGuard::setAllowedRoots(saved);
    EXPECT_EQ(elsewhere.failedCount, int(items.size()));
    EXPECT_EQ(unset.failedCount, int(items.size()));
    for (const JunkCleanResult::Failure& failure : elsewhere.failures + unset.failures)
        EXPECT_EQ(failure.outcome, JunkRemovalOutcome::refusedByGuard);
    for (const JunkItem& item : items)
        EXPECT_TRUE(QFileInfo::exists(item.id)) << qPrintable(item.id);
}

TEST_F(JunkCleanerServiceTest, OverlappingRootsCountOnce)
{
    // State and cache folders are one folder: every log is also inside a cache folder.
    env.stateHome = env.cacheHome;
    // A log directly in .cache matches both the cache and the log location, so it could easily be
    // listed twice.
    h.file(QStringLiteral(".cache/top.log"), 2000);
    const JunkScanResult result = scan();
    QSet<QString> seen;
    for (const JunkGroup& group : result.groups)
        for (const JunkItem& item : group.items) {
            EXPECT_FALSE(seen.contains(item.id)) << qPrintable(item.id);
            seen.insert(item.id);
        }
    // The cache location wins: top.log and inner.log do not appear as logs. app.log is absent
    // because its folder is no longer the state folder.
    EXPECT_EQ(relativeIds(result, JunkCategoryType::logsAndDiagnostics), QStringList());
    EXPECT_TRUE(seen.contains(h.path(QStringLiteral(".cache/top.log"))));
}

TEST_F(JunkCleanerServiceTest, PickedFolderOtherThanHomeGetsTheFreeWalk)
{
    // Picking the home by its path has to behave like passing no folder, with the same seven
    // steps.
    scan(h.root());
    EXPECT_EQ(fractions.first(), 0.10);
    EXPECT_EQ(fractions.size(), 7) << "the home itself gets the pipeline";
    fractions.clear();
    const JunkScanResult documents = scan(h.path(QStringLiteral("Downloads")));
    // The walk of a picked folder applies the same rule as the home scan: folder.iso and
    // linked.iso stay out.
    EXPECT_EQ(relativeIds(documents, JunkCategoryType::leftoverInstallers),
              (QStringList{QStringLiteral("Downloads/tool.AppImage"), QStringLiteral("Downloads/ubuntu.iso")}));
}

TEST_F(JunkCleanerServiceTest, EmptySelectionReportsCompletion)
{
    QList<double> reported;
    JunkCleanerService service([this] { return env; });
    auto future = service.cleanItems({}, true, [&](double f, const QString&, qint64, int, int) { reported.append(f); });
    future.waitForFinished();
    // With no items there is no call per item, just the closing 1.0, so a caller waiting for
    // completion still gets it.
    EXPECT_EQ(reported, QList<double>{1.0});
    EXPECT_EQ(future.result().successCount, 0);
}

} // namespace
