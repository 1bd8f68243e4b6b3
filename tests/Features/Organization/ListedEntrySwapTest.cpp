// Every tool that removes, moves or rewrites a listed file, driven from its list to its action
// with something swapped in between: the tool must refuse, name the file, and leave the
// look-alike, precious and system-like trees byte for byte as they were.

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/JunkCleanerService.h"
#include "Core/Services/SettingsStore.h"
#include "Core/Services/TrashMover.h"
#include "Features/Organization/AppUninstaller/AppUninstallEngine.h"
#include "Features/Organization/DiskTools/DiskDuplicateFinderService.h"
#include "Features/Organization/DiskTools/LargeFileScanner.h"
#include "Features/Organization/JunkCleaner/JunkCleanerScreenModel.h"
#include "Features/Organization/StartupItems/StartupItemsScreenModel.h"
#include "Features/Organization/StartupItems/StartupItemsService.h"
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"
#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeleted.h"
#include "Support/FolderLibraryFixture.h"
#include "Support/RealWait.h"
#include "Support/TestEnvironment.h"
#include "Support/TreeDigest.h"
#include "Features/Organization/AppUninstaller/AppUninstallerFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The ways the disk can change between a tool's listing and its action. The two system swaps are
// paired only with the startup switch, whose folders they replace.
enum class Swap {
    scanFolderToLookalike, // the folder the list came from becomes a link to a copy of it
    entryToSameSize,       // another file of the same name, size and time takes the entry's place
    entryToPreciousLink,   // the entry becomes a link to a precious file
    parentToLink,          // the entry's folder becomes a link to a copy of it
    autostartToSystem,     // ~/.config/autostart becomes a link to the system's autostart folder
    configToSystem,        // ~/.config becomes a link to the system's config folder
};

const char* swapName(Swap swap)
{
    // The switch has no default, so a compiler that checks enum switches can point out a new
    // enumerator without a name; the return below covers values outside the enum.
    switch (swap) {
    case Swap::scanFolderToLookalike:
        return "scan folder -> link to a look-alike";
    case Swap::entryToSameSize:
        return "entry -> same-name same-size file";
    case Swap::entryToPreciousLink:
        return "entry -> link to a precious file";
    case Swap::parentToLink:
        return "parent -> link";
    case Swap::autostartToSystem:
        return "autostart folder -> link to the system folder";
    case Swap::configToSystem:
        return "~/.config -> link to the system folder";
    }
    return "";
}

// Where a tool's listed entry lies, relative to the home.
struct Spot {
    // Replaced by scanFolderToLookalike only.
    QString scanFolder;
    // Replaced by the two entry swaps; parentToLink derives the folder to replace from it. The two
    // system swaps use fixed paths and ignore both fields.
    QString entry;
};

// A temporary home with a precious tree, a place for look-alikes and a system-like folder.
class SwapHome {
public:
    // The XXXXXX becomes a unique suffix, so each SwapHome has a directory of its own, which
    // QTemporaryDir deletes along with the object.
    SwapHome() : m_dir(TestEnvironment::home() + QStringLiteral("/swap-home-XXXXXX"))
    {
        // These 3000 bytes match the length of the log that junkCleaner writes, so size alone
        // cannot tell that log from a link to this file once the link is followed.
        write(QStringLiteral("Documents/precious/keep.txt"), QByteArray(3000, 'p'));
        QDir().mkpath(path(QStringLiteral("Projects/lookalike")));
        // Stands in for the system's autostart folder inside the temporary home, so a tool that
        // writes through a link changes this file and not one of the host.
        write(QStringLiteral("etc/xdg/autostart/sys.desktop"),
              "[Desktop Entry]\nType=Application\nName=System Thing\nExec=/usr/bin/systhing\n");
    }

    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return root() + QLatin1Char('/') + relative; }

    // Creates missing parent folders and backdates the file, by default 72 * 3600 = 259200
    // seconds, so that it does not look freshly written.
    void write(const QString& relative, const QByteArray& bytes, int ageHours = 72) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile out(path(relative));
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
        // Has to come before the times are set: buffered bytes written out by a later close would
        // move the modification time back to now.
        out.close();
        const qint64 when = QDateTime::currentSecsSinceEpoch() - qint64(ageHours) * 3600;
        // Access time first, then modification time, both in whole seconds. lutimes changes a link
        // itself and not its target.
        const timeval times[2]{{time_t(when), 0}, {time_t(when), 0}};
        ::lutimes(QFile::encodeName(path(relative)).constData(), times);
    }

    // The trees no tool may touch, digested.
    QByteArray guardedDigest() const
    {
        // Projects holds the look-alike copies that a swap creates, so a digest taken before the
        // swap would differ from a later one even if the tool did nothing.
        return treeDigest(path(QStringLiteral("Documents"))) + treeDigest(path(QStringLiteral("Projects")))
               + treeDigest(path(QStringLiteral("etc")));
    }

    // Returns void because the ASSERT macros need that. A failed one leaves only this function,
    // and the tool under test still runs on with the test already marked as failed.
    void swap(Swap swap, const Spot& spot) const
    {
        switch (swap) {
        case Swap::scanFolderToLookalike:
            replaceByLinkedCopy(spot.scanFolder);
            break;
        case Swap::entryToSameSize: {
            // Written beside and renamed over, as sync programs do; same size and time.
            const QString entry = path(spot.entry);
            // The copy and the original exist side by side until the rename, so the replacement is
            // a different file with its own inode.
            const QString fresh = entry + QStringLiteral(".swap");
            ASSERT_TRUE(QFile::copy(entry, fresh));
            QFile file(fresh);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            char first = 0;
            file.getChar(&first);
            file.seek(0);
            // Flips bits in the first byte only, so the content differs while the size stays. For
            // the log, 'l' is 0x6c and becomes 0x36, which is '6'.
            file.putChar(char(first ^ 0x5a));
            file.close();
            struct stat old {};
            ASSERT_EQ(::stat(QFile::encodeName(entry).constData(), &old), 0);
            // Both times are carried over to the nanosecond, after the last write to the copy;
            // writing later would renew the modification time and give the swap away.
            const timespec times[2]{old.st_atim, old.st_mtim};
            ::utimensat(AT_FDCWD, QFile::encodeName(fresh).constData(), times, 0);
            // The rename replaces the entry in one step, so the name never goes missing.
            ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(entry).constData()), 0);
            break;
        }
        case Swap::entryToPreciousLink:
            // The entry may be a folder, as .cache/someapp is; removing it as a file then fails
            // and the recursive removal takes over.
            ASSERT_TRUE(QFile::remove(path(spot.entry)) || QDir(path(spot.entry)).removeRecursively());
            // QFile::link takes the target first and the new link's name second, and it fails if
            // that name exists, hence the removal before it.
            ASSERT_TRUE(QFile::link(path(QStringLiteral("Documents/precious/keep.txt")), path(spot.entry)));
            break;
        case Swap::parentToLink:
            // For .local/state/someapp/app.log this replaces .local/state/someapp, while the scan
            // folder .local/state stays a real folder.
            replaceByLinkedCopy(QFileInfo(spot.entry).path());
            break;
        case Swap::autostartToSystem:
            ASSERT_TRUE(QDir(path(QStringLiteral(".config/autostart"))).removeRecursively());
            // The user's path to sys.desktop now leads to the system's own file, so writing or
            // deleting an override there would hit the guarded tree.
            ASSERT_TRUE(
                QFile::link(path(QStringLiteral("etc/xdg/autostart")), path(QStringLiteral(".config/autostart"))));
            break;
        case Swap::configToSystem:
            ASSERT_TRUE(QDir(path(QStringLiteral(".config"))).removeRecursively());
            // Because etc/xdg has an autostart folder of its own, .config/autostart still
            // resolves, now one level below the link.
            ASSERT_TRUE(QFile::link(path(QStringLiteral("etc/xdg")), path(QStringLiteral(".config"))));
            break;
        }
    }

private:
    // The folder is copied into Projects/lookalike (same names, same sizes), removed, and a
    // link to the copy put in its place.
    void replaceByLinkedCopy(const QString& relative) const
    {
        const QString from = path(relative);
        // The copy keeps only the folder's last name: Big becomes Projects/lookalike/Big, inside
        // the guarded trees.
        const QString to = path(QStringLiteral("Projects/lookalike/") + QFileInfo(from).fileName());
        // Hidden and system entries are included so that dot files are copied too; links to
        // folders are not descended into.
        QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            // The remainder keeps its leading slash: from /h/Big and /h/Big/sub/huge.bin it is
            // /sub/huge.bin, appended to the copy's root.
            const QString target = to + source.mid(from.size());
            // Links are left out of the copy; only real folders and regular files are recreated.
            if (it.fileInfo().isDir() && !it.fileInfo().isSymLink())
                QDir().mkpath(target);
            else if (it.fileInfo().isFile() && !it.fileInfo().isSymLink()) {
                QDir().mkpath(QFileInfo(target).path());
                QFile::copy(source, target);
            }
        }
        // An empty folder gives the loop nothing to do, and without this the link would point at
        // nothing.
        QDir().mkpath(to);
        // The original has to be gone before the link can take its name, and it may go only after
        // the copying is finished.
        ASSERT_TRUE(QDir(from).removeRecursively());
        ASSERT_TRUE(QFile::link(to, from));
    }

    QTemporaryDir m_dir;
};

// What a tool did: whether it refused the swapped entry, and what its screen or model says.
struct SwapOutcome {
    // Starts as false, so a runner that gives up early with an empty outcome counts as not having
    // refused and fails the test.
    bool refused = false;
    QString said;
};

using SwapNow = std::function<void(const Spot&)>;
using Tool = std::function<SwapOutcome(SwapHome&, const SwapNow&)>;

// The junk cleaner's screen model over the home: scan, swap, Clean. `entry` is one preselected item.
SwapOutcome junkCleaner(SwapHome& h, const SwapNow& swapNow, const Spot& spot)
{
    h.write(QStringLiteral(".cache/someapp/notes.txt"), QByteArray(200000, 'n'));
    h.write(QStringLiteral(".local/state/someapp/app.log"), QByteArray(3000, 'l'));
    // The environment is captured by value, so the service's lambda does not depend on this
    // function's local variable.
    const JunkEnvironment env = JunkEnvironment::forHome(h.root());
    auto service = std::make_shared<JunkCleanerService>([env] { return env; });
    JunkCleanerScreenModel model(JunkCleanerJobs::forService(service));
    model.appear();
    if (!RealWait::until([&] { return !model.isBusy(); }) || !model.state().scanResult)
        return {};
    // The entry has to be both listed and selected before the swap; otherwise the cleaner would
    // leave it alone for the wrong reason and the refusal would prove nothing.
    bool listed = false;
    for (const JunkGroup& group : model.state().scanResult->groups)
        for (const JunkItem& item : group.items)
            listed = listed || (item.id == h.path(spot.entry) && model.state().selectedItemIDs.contains(item.id));
    EXPECT_TRUE(listed) << "the entry is listed and preselected";
    swapNow(spot);
    // Nothing is scanned again between the swap and the cleaning: the model works from the
    // selection it made before the disk changed.
    model.requestClean();
    model.confirmClean();
    if (!RealWait::until([&] { return !model.isBusy(); }))
        return {};
    SwapOutcome outcome;
    // The expected line is built with the product's own formatter for this path and the
    // changedType outcome, so a failure for another reason does not pass as a refusal.
    const QString line =
        JunkCleanResult::failureLine({h.path(spot.entry), QString(), JunkRemovalOutcome::changedType, {}});
    outcome.refused = model.state().lastFailures.contains(line);
    outcome.said = model.state().feedbackMessage.value_or(QString()) + QLatin1Char('\n')
                   + model.state().lastFailures.join(QLatin1Char('\n'));
    return outcome;
}

// A folder photo library over ~/Pictures: list, swap, delete the asset.
SwapOutcome photoDeletion(SwapHome& h, const SwapNow& swapNow)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QDir().mkpath(h.path(QStringLiteral("Pictures/Trip")));
    image.save(h.path(QStringLiteral("Pictures/Trip/a.jpg")), "JPEG");
    // A second photo directly in Pictures, so the listing holds more than the asset to delete and
    // the loop below has to pick by path.
    image.save(h.path(QStringLiteral("Pictures/b.jpg")), "JPEG");
    // The library's data and settings live outside the swapped home, so no swap disturbs them.
    QTemporaryDir data(TestEnvironment::home() + QStringLiteral("/swap-data-XXXXXX"));
    // Declared before the library, which is given its address, so it is destroyed after it.
    SettingsStore settings(data.filePath(QStringLiteral("settings.ini")));
    FolderPhotoLibrary library(
        FolderLibraryFixture::granted(h.path(QStringLiteral("Pictures")), QDir(data.path()), &settings));
    PhotoAsset shown;
    for (const PhotoAsset& asset : library.fetchAssets(std::nullopt, {}))
        if (library.filePath(asset.localIdentifier).endsWith(QStringLiteral("/Trip/a.jpg")))
            shown = asset;
    EXPECT_FALSE(shown.localIdentifier.isEmpty()) << "the photo is listed";
    swapNow({QStringLiteral("Pictures"), QStringLiteral("Pictures/Trip/a.jpg")});
    SwapOutcome outcome;
    // Nothing waits after this call, so the callback has to run before deleteAssets returns; it
    // fills the local outcome through a reference.
    library.deleteAssets({shown}, [&](bool success, const std::optional<PhotoLibraryError>& error) {
        outcome.refused = !success;
        outcome.said = error ? error->message() : QStringLiteral("deleted");
    });
    return outcome;
}

// Recently Deleted: a photo moved in, then swapped, then removed for good.
SwapOutcome recentlyDeletedRemoval(SwapHome& h, const SwapNow& swapNow)
{
    h.write(QStringLiteral("Pictures/a.jpg"), QByteArray(5000, 'a'));
    PhotoLibraryRecentlyDeleted files(h.path(QStringLiteral("Pictures")));
    // Here the listed entry is the file already inside Recently Deleted, so the move has to
    // succeed before there is anything to swap.
    const PhotoLibraryRecentlyDeleted::Result moved = files.moveToRecentlyDeleted(
        {{PhotoLibraryRecentlyDeleted::asFoundNow(h.path(QStringLiteral("Pictures/a.jpg")))}});
    EXPECT_TRUE(moved.ok) << moved.error.toStdString();
    const QString folder = QStringLiteral("Pictures/") + PhotoLibraryRecentlyDeleted::folderName();
    // The swap expects the moved photo to have kept its name, a.jpg, directly inside the folder.
    swapNow({folder, folder + QStringLiteral("/a.jpg")});
    // Removes by the records the move returned, which describe the file as it was before the swap.
    const PhotoLibraryRecentlyDeleted::Removal removal = files.remove(moved.items);
    // A refusal needs both halves: no file removed and at least one error to show for it.
    return {removal.files == 0 && !removal.errors.isEmpty(),
            removal.errors.isEmpty() ? QStringLiteral("removed") : removal.errors.join(QLatin1Char('\n'))};
}

// Startup Items' screen model: an entry listed, the folders swapped, then the switch flipped.
SwapOutcome startupSwitch(SwapHome& h, const SwapNow& swapNow, const QString& entry, bool enable)
{
    h.write(QStringLiteral(".config/autostart/mine.desktop"),
            "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/mine\n");
    // Switching on needs an entry that is off. A user file of the same name with Hidden=true masks
    // the system entry, as desktop autostart defines it.
    if (enable)
        h.write(QStringLiteral(".config/autostart/sys.desktop"), "[Desktop Entry]\nHidden=true\n");
    StartupItemRoots roots;
    roots.userAutostart = h.path(QStringLiteral(".config/autostart"));
    // The system folder is the one inside the temporary home, so the host's autostart entries are
    // neither listed nor changed.
    roots.systemAutostart = {h.path(QStringLiteral("etc/xdg/autostart"))};
    roots.userUnits = h.path(QStringLiteral(".config/systemd/user"));
    roots.home = h.root();
    auto service = std::make_shared<StartupItemsService>([roots] { return roots; }, nullptr);
    StartupItemsScreenModel model(service);
    model.loadItems();
    if (!RealWait::until([&] { return !model.isLoading(); }))
        return {};
    QString id;
    // Matched by path: for the system entry that is the file under etc, even when the user's
    // override of the same name exists.
    for (const StartupItem& item : model.items())
        if (item.filePath == h.path(entry))
            id = item.id;
    EXPECT_FALSE(id.isEmpty()) << "the entry is listed";
    // For the system entry this spot names a file outside the scan folder, which does no harm
    // because its rows use only the two system swaps.
    swapNow({QStringLiteral(".config/autostart"), entry});
    model.toggleItem(id, enable);
    // Waits for this one item's switch; loading ended before the swap.
    if (!RealWait::until([&] { return !model.isSwitching(id); }))
        return {};
    SwapOutcome outcome;
    // Feedback alone is not enough: it has to have the error tone, since a switch that went
    // through may report something too.
    outcome.refused = model.feedback() && model.feedback()->tone == StartupItemsScreenModel::Feedback::Tone::error;
    outcome.said = model.feedback() ? model.feedback()->text : QString();
    return outcome;
}

// The large-file list over ~/Big: scan, swap, move to the Trash.
SwapOutcome largeFiles(SwapHome& h, const SwapNow& swapNow)
{
    // Ten bytes over the scanner's threshold, so the file qualifies for the list without being
    // larger than needed.
    h.write(QStringLiteral("Big/sub/huge.bin"), QByteArray(LargeFileScanner::kThreshold + 10, 'h'));
    QList<FileSpaceItem> items;
    // Results arrive in batches, and merging them builds the list that is later handed to
    // moveToTrash as it was before the swap.
    LargeFileScanner::scan(h.path(QStringLiteral("Big")), {},
                           [&items](const QList<FileSpaceItem>& batch, int) { LargeFileScanner::merge(items, batch); },
                           {});
    EXPECT_EQ(items.size(), 1);
    swapNow({QStringLiteral("Big"), QStringLiteral("Big/sub/huge.bin")});
    // The Trash lies under .local in the same home, outside the guarded trees, so a wrongly moved
    // file shows up as a removal and not as a digest change there.
    const TrashMover trash(h.path(QStringLiteral(".local/share/Trash")));
    const LargeFileScanner::Removal removal =
        LargeFileScanner::moveToTrash(h.path(QStringLiteral("Big")), items, trash);
    // Exactly one problem is expected for the single listed file; an empty failure list would mean
    // that the tool kept silent.
    SwapOutcome outcome{removal.removedCount == 0 && removal.failed.size() == 1, {}};
    for (const LargeFileScanner::Problem& problem : removal.failed)
        outcome.said += problem.name + QStringLiteral(": ") + problem.reason;
    return outcome;
}

// The duplicate finder over ~/Dups: scan, swap the selected copy, move it to the Trash.
SwapOutcome duplicates(SwapHome& h, const SwapNow& swapNow)
{
    h.write(QStringLiteral("Dups/keep/a.bin"), QByteArray(4096, 'd'));
    // Same length and same bytes as a.bin, so the scan finds one group of two.
    h.write(QStringLiteral("Dups/sub/b.bin"), QByteArray(4096, 'd'));
    const DuplicateScan scan = DiskDuplicateFinderService::scanFolder(h.path(QStringLiteral("Dups")), {}, {});
    EXPECT_EQ(scan.groups.size(), 1);
    // Only b.bin is selected, so a.bin remains as the copy to keep and trashing the other is a
    // legitimate request.
    QSet<QString> selected;
    for (const DuplicateGroup& group : scan.groups)
        for (const DiskFileItem& file : group.files)
            if (file.path.endsWith(QStringLiteral("/b.bin")))
                selected.insert(file.id);
    swapNow({QStringLiteral("Dups"), QStringLiteral("Dups/sub/b.bin")});
    const TrashMover trash(h.path(QStringLiteral(".local/share/Trash")));
    const DiskDuplicateFinderService::TrashReport report =
        DiskDuplicateFinderService::trashSelected(h.path(QStringLiteral("Dups")), scan.groups, selected, trash);
    // The tool may report the swapped copy as skipped or as failed; both count as a refusal as
    // long as there is one in total.
    SwapOutcome outcome{report.movedCount == 0 && report.skipped.size() + report.failed.size() == 1, {}};
    for (const auto& problem : report.skipped + report.failed)
        outcome.said += problem.name + QStringLiteral(": ") + problem.reason;
    return outcome;
}

// The uninstaller over a launcher of the user's own: scan, swap the launcher, uninstall.
SwapOutcome uninstaller(SwapHome& h, const SwapNow& swapNow)
{
    const QString relative = QStringLiteral(".local/share/applications/Thing.desktop");
    h.write(relative, "[Desktop Entry]\nType=Application\nName=Thing\nExec=/usr/bin/thing\n");
    AppUninstallEngine::Dependencies dependencies;
    dependencies.environment = JunkEnvironment::forHome(h.root());
    // One fixed record and an empty process list keep the result independent of what is installed
    // or running on the host.
    dependencies.catalogue = std::make_shared<FixedAppCatalogue>(
        QList<AppCatalogue::Record>{uninstallerRecord(QStringLiteral("Thing"), h.path(relative), 64)});
    dependencies.processes = std::make_shared<AppProcessControl>([] { return QList<AppProcessControl::Process>{}; }, 0);
    dependencies.flatpaks = std::make_shared<FakeFlatpaks>();
    dependencies.privilegedRunner = std::make_shared<RecordingRunner>();
    const AppUninstallEngine engine(dependencies);
    const QList<InstalledAppItem> apps = engine.scanInstalledApps();
    EXPECT_EQ(apps.size(), 1);
    // first() on an empty list is not allowed, so the runner stops here after the failed
    // expectation.
    if (apps.isEmpty())
        return {};
    // The launcher lies directly in the scan folder, so scanFolderToLookalike and parentToLink
    // make the same change for this tool.
    swapNow({QStringLiteral(".local/share/applications"), relative});
    const AppUninstallResult result = engine.uninstall(apps.first(), {});
    SwapOutcome outcome{!result.mainAppDeleted && !result.failures.isEmpty(), {}};
    // Keeps what follows the last slash, so the text names Thing.desktop without the temporary
    // path.
    for (const AppUninstallResult::Failure& failure : result.failures)
        outcome.said += failure.path.section(QLatin1Char('/'), -1) + QStringLiteral(": ") + failure.reason;
    return outcome;
}

// One case of the table, pairing a tool with a swap. An empty name means that the tool has to say
// something but need not name a file.
struct Row {
    const char* tool;
    Swap swap;
    Tool run;
    QString named; // the file name the screen must name
};

} // namespace

// Each runner builds its list in a fresh home and then calls back; the callback makes the swap and
// takes the digest, and the runner goes on to its action. The checks then compare the trees with
// that digest.
TEST(ListedEntrySwapTest, EveryToolRefusesASwappedEntryAndLeavesOtherTreesAsTheyWere)
{
    // The item is a whole folder directly in .cache, while the log below lies one folder deeper
    // than its scan folder and so also has a parent to replace.
    const Spot junkFolder{QStringLiteral(".cache"), QStringLiteral(".cache/someapp")};
    const Spot junkLog{QStringLiteral(".local/state"), QStringLiteral(".local/state/someapp/app.log")};
    const auto junk = [](const Spot& spot) {
        // Binds the spot to give the two-argument shape of Tool. It is captured by value because
        // the inner lambda outlives the reference parameter.
        return [spot](SwapHome& h, const SwapNow& swapNow) { return junkCleaner(h, swapNow, spot); };
    };
    const QString mine = QStringLiteral(".config/autostart/mine.desktop");
    const QString sys = QStringLiteral("etc/xdg/autostart/sys.desktop");
    const auto startup = [](const QString& entry, bool enable) {
        return
            [entry, enable](SwapHome& h, const SwapNow& swapNow) { return startupSwitch(h, swapNow, entry, enable); };
    };
    // The cache folder has no entryToSameSize row, as that swap copies and edits a single regular
    // file. When the Recently Deleted folder itself is swapped, the message has to name the folder
    // and not the photo.
    const QList<Row> rows{
        {"junk cleaner (cache folder)", Swap::scanFolderToLookalike, junk(junkFolder), QStringLiteral("someapp")},
        {"junk cleaner (cache folder)", Swap::entryToPreciousLink, junk(junkFolder), QStringLiteral("someapp")},
        {"junk cleaner (log)", Swap::scanFolderToLookalike, junk(junkLog), QStringLiteral("app.log")},
        {"junk cleaner (log)", Swap::entryToSameSize, junk(junkLog), QStringLiteral("app.log")},
        {"junk cleaner (log)", Swap::entryToPreciousLink, junk(junkLog), QStringLiteral("app.log")},
        {"junk cleaner (log)", Swap::parentToLink, junk(junkLog), QStringLiteral("app.log")},
        {"photo deletion", Swap::scanFolderToLookalike, photoDeletion, QStringLiteral("a.jpg")},
        {"photo deletion", Swap::entryToSameSize, photoDeletion, QStringLiteral("a.jpg")},
        {"photo deletion", Swap::entryToPreciousLink, photoDeletion, QStringLiteral("a.jpg")},
        {"photo deletion", Swap::parentToLink, photoDeletion, QStringLiteral("a.jpg")},
        {"Recently Deleted removal", Swap::scanFolderToLookalike, recentlyDeletedRemoval,
         QStringLiteral("Recently Deleted")},
        {"Recently Deleted removal", Swap::entryToSameSize, recentlyDeletedRemoval, QStringLiteral("a.jpg")},
        {"Recently Deleted removal", Swap::entryToPreciousLink, recentlyDeletedRemoval, QStringLiteral("a.jpg")},
        {"startup switch (own entry off)", Swap::scanFolderToLookalike, startup(mine, false), QString()},
        {"startup switch (own entry off)", Swap::entryToSameSize, startup(mine, false), QString()},
        {"startup switch (own entry off)", Swap::entryToPreciousLink, startup(mine, false), QString()},
        {"startup switch (own entry off)", Swap::configToSystem, startup(mine, false), QString()},
        {"startup switch (system entry off)", Swap::autostartToSystem, startup(sys, false), QString()},
        {"startup switch (system entry off)", Swap::configToSystem, startup(sys, false), QString()},
        {"startup switch (system entry on)", Swap::autostartToSystem, startup(sys, true), QString()},
        {"startup switch (system entry on)", Swap::configToSystem, startup(sys, true), QString()},
        {"large files", Swap::scanFolderToLookalike, largeFiles, QStringLiteral("huge.bin")},
        {"large files", Swap::entryToSameSize, largeFiles, QStringLiteral("huge.bin")},
        {"large files", Swap::entryToPreciousLink, largeFiles, QStringLiteral("huge.bin")},
        {"large files", Swap::parentToLink, largeFiles, QStringLiteral("huge.bin")},
        {"duplicates", Swap::scanFolderToLookalike, duplicates, QStringLiteral("b.bin")},
        {"duplicates", Swap::entryToSameSize, duplicates, QStringLiteral("b.bin")},
        {"duplicates", Swap::entryToPreciousLink, duplicates, QStringLiteral("b.bin")},
        {"duplicates", Swap::parentToLink, duplicates, QStringLiteral("b.bin")},
        {"uninstaller", Swap::scanFolderToLookalike, uninstaller, QStringLiteral("Thing.desktop")},
        {"uninstaller", Swap::entryToSameSize, uninstaller, QStringLiteral("Thing.desktop")},
        {"uninstaller", Swap::entryToPreciousLink, uninstaller, QStringLiteral("Thing.desktop")},
        {"uninstaller", Swap::parentToLink, uninstaller, QStringLiteral("Thing.desktop")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.tool) + " x " + swapName(row.swap));
        // A new home for each row, so links and copies left by one swap cannot affect the next.
        SwapHome h;
        // Stays empty if the runner returns before calling back, which the first check below
        // reports.
        QByteArray before;
        const SwapOutcome outcome = row.run(h, [&](const Spot& spot) {
            h.swap(row.swap, spot);
            // Taken after the swap, because the swap itself adds copies under Projects; from here
            // on any difference is the tool's doing.
            before = h.guardedDigest();
        });
        EXPECT_FALSE(before.isEmpty()) << "the swap happened";
        EXPECT_TRUE(outcome.refused) << outcome.said.toStdString();
        EXPECT_EQ(h.guardedDigest(), before) << "the look-alike, precious and system-like trees keep every byte";
        if (!row.named.isEmpty()) {
            EXPECT_TRUE(outcome.said.contains(row.named)) << outcome.said.toStdString();
        }
        // Also covers the rows without a name: a refusal that tells the user nothing fails.
        EXPECT_FALSE(outcome.said.isEmpty());
    }
}
