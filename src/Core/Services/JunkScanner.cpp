/*
 * Finds removable files and folders and returns them as groups of JunkItem, largest first, without
 * changing the disk. A full scan resolves each rule to a folder and hands it to the matching scan
 * method; a custom scan walks one chosen folder and sorts what it meets into four categories. Both
 * read folders through listEntries and build items through makeItem, which stores the identity of
 * the entry and of its scan folder for the later check before removal. The constructor must see
 * all steps first, because their folders become protected paths. Cancelling yields no result
 * instead of a partial one.
 */
#include "Core/Services/JunkScanner.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/DirectorySize.h"
#include "Core/Services/JunkLocationTable.h"
#include "Core/Services/RemovalGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// One folder entry with the metadata of the entry itself: for a link, info describes the link and
// not its target.
struct Entry {
    QString name;
    QString path;
    struct stat info;
};

// Counts the space taken on disk, not the file length: st_blocks is in units of 512 bytes, so 8
// blocks give 4096. A sparse file can therefore count for far less than its length.
qint64 allocatedSize(const struct stat& info)
{
    return qint64(info.st_blocks) * 512;
}

// Joins seconds and nanoseconds, cutting off the part below a millisecond: 10 s and 250,000,000 ns
// give 10250.
qint64 modificationMSecs(const struct stat& info)
{
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

// Relies on metadata read without following links; with followed metadata the symlink case could
// not occur.
JunkItem::EntryType entryType(const struct stat& info)
{
    if (S_ISREG(info.st_mode))
        return JunkItem::EntryType::regularFile;
    if (S_ISDIR(info.st_mode))
        return JunkItem::EntryType::directory;
    if (S_ISLNK(info.st_mode))
        return JunkItem::EntryType::symlink;
    return JunkItem::EntryType::other;
}

QString lowerSuffix(const QString& name)
{
    // Both no dot (-1) and a leading dot (0) give an empty suffix, so a file named ".log" is not
    // taken for a log. "a.tar.GZ" gives "gz".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1).toLower();
}

// The direct entries of a folder (the folder itself may be reached through a link), with
// their own metadata, and the identity of the folder that was listed (removal later checks
// that the same path still opens this folder); false when it cannot be read.
bool listEntries(const QString& folder, bool includeHidden, std::vector<Entry>& entries,
                 ScannedFileIdentity* listed = nullptr)
{
    const QByteArray nativeFolder = QFile::encodeName(folder);
    // O_DIRECTORY makes the open fail on anything but a folder. A link to a folder is accepted
    // here, unlike for the entries below.
    const int fd = ::open(nativeFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Taken from the open descriptor, so the identity belongs to the very folder that is listed,
    // even if the path is swapped meanwhile.
    struct stat folderInfo {};
    if (::fstat(fd, &folderInfo) != 0) {
        ::close(fd);
        return false;
    }
    if (listed)
        *listed = ScannedFileIdentity::fromStat(nativeFolder, folderInfo);
    // On success the stream owns fd and closedir closes it; on failure fd is still ours and has to
    // be closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (const dirent* d = ::readdir(dir)) {
        const char* raw = d->d_name;
        // Skips "." and ".." even when hidden names are wanted; following them would loop or climb
        // out of the folder. A name such as "..a" passes this test.
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;
        if (!includeHidden && raw[0] == '.')
            continue;
        Entry entry;
        // Looked up relative to fd, so the entry comes from the listed folder. One that vanished
        // since readdir is skipped and does not fail the listing.
        if (::fstatat(fd, raw, &entry.info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entry.name = QFile::decodeName(raw);
        entry.path = folder + QLatin1Char('/') + entry.name;
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return true;
}

// Keeps an unreadable start folder apart from a walk the visitor ended, since callers answer the
// two differently.
enum class Walk { finished, rootUnreadable, stopped };

// Walks the folders from `root` down, depth first: `visit(folder, entries, rootIdentity, pending)`
// sees each readable folder's entries and pushes the subfolders to enter onto `pending`; false
// stops the walk. A folder below the root that cannot be read is passed over.
template <typename Visit>
Walk walkFolders(const QString& root, bool includeHidden, Visit visit)
{
    // Used as a stack, so the folder pushed last is entered next and the depth of the tree cannot
    // exhaust the call stack.
    std::vector<QString> pending{root};
    ScannedFileIdentity rootIdentity;
    bool first = true;
    while (!pending.empty()) {
        // Moved out before the pop, because visit may push to pending and reallocate it while
        // current is still in use.
        const QString current = std::move(pending.back());
        pending.pop_back();
        std::vector<Entry> entries;
        // Just the first listing fills rootIdentity. Later visits get the same value, so an item
        // found deep down still refers to the folder the walk started from.
        if (!listEntries(current, includeHidden, entries, first ? &rootIdentity : nullptr)) {
            if (first)
                return Walk::rootUnreadable;
            continue;
        }
        first = false;
        if (!visit(current, std::as_const(entries), std::as_const(rootIdentity), pending))
            return Walk::stopped;
    }
    return Walk::finished;
}

void sortLargestFirst(QList<JunkItem>& items)
{
    // A stable sort keeps entries of equal size in the order they were found.
    std::stable_sort(items.begin(), items.end(), [](const JunkItem& a, const JunkItem& b) { return a.size > b.size; });
}

// A folder measured whole: its size and its newest file.
DirectorySize::Measurement measureFolder(const QString& path)
{
    return DirectorySize::measure(path);
}
} // namespace

// The cutoff for recent files is fixed once from now, so a long scan judges all its items by the
// same moment. The body reads the members, as the parameters have been moved from.
JunkScanner::JunkScanner(JunkEnvironment environment, QList<JunkScanStep> steps, CancelCheck isCanceled,
                         Progress onProgress, QDateTime now)
    : m_environment(std::move(environment)), m_steps(std::move(steps)), m_isCanceled(std::move(isCanceled)),
      m_onProgress(std::move(onProgress)), m_recentSinceMSecs(now.toMSecsSinceEpoch() - recentAgeMSecs)
{
    m_protectedPaths = m_environment.ownPaths;
    for (const JunkScanStep& step : m_steps)
        for (const JunkLocationRule& rule : step.rules) {
            // Resolved the same way as in scanRule, so the protected folders are the ones the
            // rules scan. Rules with an unset base add nothing.
            const QString root = JunkLocationTable::resolve(rule, m_environment);
            if (!root.isEmpty())
                m_protectedPaths.append(root);
        }
}

void JunkScanner::report(double fraction, const QString& status) const
{
    if (m_onProgress)
        m_onProgress(fraction, status);
}

// Asks whether a protected path is the entry or lies below it. With "/home/u/.cache/go-build"
// protected, the subfolder scan of "/home/u/.cache" leaves go-build to its own rule, and so lists
// it under its own category.
bool JunkScanner::isProtected(const QString& entryPath) const
{
    for (const QString& path : m_protectedPaths)
        if (RemovalGuard::isSameOrInside(path, entryPath))
            return true;
    return false;
}

// Runs the steps in order and drops empty groups. The cancel check comes after each step, so a
// request made during a step takes effect when that step ends, even the last one.
std::optional<JunkScanResult> JunkScanner::scanFullSystem()
{
    QList<JunkGroup> groups;
    // Overlapping locations (a log inside a listed cache folder, two rows naming one
    // folder) are listed once, by the first step that finds them.
    QSet<QString> claimed;
    // Folders are kept apart because they also cover everything below them, while a claimed file
    // covers just its own path.
    QSet<QString> claimedFolders;
    auto isClaimed = [&](const JunkItem& item) {
        if (claimed.contains(item.id))
            return true;
        // Climbs through the parents: for "/c/app/logs/a.log" it tests "/c/app/logs", "/c/app" and
        // "/c", then stops at "/". If "/c/app" was claimed, the log is already counted in that
        // folder's size and would otherwise be counted twice.
        for (QString parent = QFileInfo(item.id).path(); parent.size() > 1; parent = QFileInfo(parent).path())
            if (claimedFolders.contains(parent))
                return true;
        return false;
    };

    for (const JunkScanStep& step : std::as_const(m_steps)) {
        report(step.fraction, AppLocalization::string(step.statusKey));
        JunkGroup group{step.category, JunkCategoryTypes::defaultSafetyLevel(step.category), {}};
        for (const JunkLocationRule& rule : step.rules) {
            for (const JunkItem& item : scanRule(rule, step.category)) {
                if (isClaimed(item))
                    continue;
                claimed.insert(item.id);
                if (item.isDirectory)
                    claimedFolders.insert(item.id);
                group.items.append(item);
            }
        }
        if (!group.items.isEmpty())
            groups.append(group);
        if (canceled())
            return std::nullopt;
    }
    report(1.0, AppLocalization::string(QStringLiteral("junk.scanning.done")));
    return JunkScanResult(groups);
}

// Turns one rule into items. An unset base yields none, and the item level is the category
// default, the same one the group gets.
QList<JunkItem> JunkScanner::scanRule(const JunkLocationRule& rule, JunkCategoryType category) const
{
    const QString folder = JunkLocationTable::resolve(rule, m_environment);
    if (folder.isEmpty())
        return {};
    const JunkSafetyLevel level = JunkCategoryTypes::defaultSafetyLevel(category);
    // There is no default label, so a compiler that warns about unhandled enumerators can point to
    // a scanner kind added later.
    switch (rule.scanner) {
    case JunkLocationRule::Scanner::subfolders:
        return scanDirectoryForSubdirBundles(folder, category, level, rule.excludedNames);
    case JunkLocationRule::Scanner::wholeFolder:
        return scanWholeFolder(folder, category, level);
    case JunkLocationRule::Scanner::extensionsRecursive:
        return scanFilesWithExtensions(folder, rule.extensions, category, level, true);
    case JunkLocationRule::Scanner::extensionsTopLevel:
        return scanFilesWithExtensions(folder, rule.extensions, category, level, false);
    case JunkLocationRule::Scanner::trash:
        return scanTrashFolder(folder, category, level);
    }
    return {};
}

namespace {
// `scanRoot` is the folder the scan listed the entry from, as it was when listed.
JunkItem makeItem(const QString& path, const QString& name, qint64 size, JunkCategoryType category,
                  JunkSafetyLevel level, const std::optional<QString>& detail, const ScannedFileIdentity& scanRoot,
                  const struct stat& info, qint64 newestMSecs, qint64 recentSinceMSecs)
{
    const bool isDirectory = S_ISDIR(info.st_mode);
    JunkItem item(path, name, size, category, level, detail, isDirectory);
    // Taken from the identity, so the shown scan folder and the recorded one come from the same
    // path.
    item.scanRoot = QDir::cleanPath(QFile::decodeName(scanRoot.nativePath));
    item.entryType = entryType(info);
    // Built from the item's id and not from path, which ties the recorded identity to the name the
    // item goes by.
    item.identity = ScannedFileIdentity::fromStat(QFile::encodeName(item.id), info);
    item.scanRootIdentity = scanRoot;
    item.lastModified = QDateTime::fromMSecsSinceEpoch(newestMSecs, Qt::UTC);
    // An entry exactly 24 hours old still counts as recent. For a folder the time is that of the
    // newest content measured, so one fresh file marks the whole folder.
    item.recentlyModified = newestMSecs >= recentSinceMSecs;
    return item;
}
} // namespace

// Lists the direct entries of a folder, each as one item. Loose files and links count too, by
// their own size; names starting with a dot are left out.
QList<JunkItem> JunkScanner::scanDirectoryForSubdirBundles(const QString& folder, JunkCategoryType category,
                                                           JunkSafetyLevel level,
                                                           const QStringList& excludedNames) const
{
    std::vector<Entry> entries;
    ScannedFileIdentity root;
    if (!listEntries(folder, false, entries, &root))
        return {};
    QList<JunkItem> items;
    for (const Entry& entry : entries) {
        // Tested before measuring, so an excluded or protected folder is not walked for nothing.
        // Excluded names must match exactly, including case.
        if (excludedNames.contains(entry.name) || isProtected(entry.path))
            continue;
        qint64 size = allocatedSize(entry.info);
        qint64 newest = modificationMSecs(entry.info);
        // The metadata of a folder covers just the folder itself, so size and time are replaced by
        // those measured over its contents.
        if (S_ISDIR(entry.info.st_mode)) {
            const DirectorySize::Measurement measured = measureFolder(entry.path);
            size = measured.bytes;
            newest = measured.newestModificationMSecs;
        }
        // An entry of exactly 1024 bytes is kept, one of 1023 is not.
        if (size < minimumBundleSize)
            continue;
        items.append(makeItem(entry.path, entry.name, size, category, level, formatAppFriendlyName(entry.name), root,
                              entry.info, newest, m_recentSinceMSecs));
    }
    sortLargestFirst(items);
    return items;
}

// Offers the folder itself as a single item. It does not ask isProtected: the folder is the root
// of its own rule, so the answer would rule it out.
QList<JunkItem> JunkScanner::scanWholeFolder(const QString& folder, JunkCategoryType category,
                                             JunkSafetyLevel level) const
{
    struct stat info {};
    // A link standing in for the folder is not measured through: it may lead anywhere.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    // The folder above is the scan folder the removal opens again.
    const QByteArray parent = QFile::encodeName(QFileInfo(folder).path());
    // Read with stat, so the folder above may be reached through a link, just as listEntries
    // allows for a scan folder.
    struct stat parentInfo {};
    if (::stat(parent.constData(), &parentInfo) != 0 || !S_ISDIR(parentInfo.st_mode))
        return {};
    const DirectorySize::Measurement measured = measureFolder(folder);
    if (measured.bytes < minimumBundleSize)
        return {};
    const QString name = QFileInfo(folder).fileName();
    return {makeItem(folder, name, measured.bytes, category, level, formatAppFriendlyName(name),
                     ScannedFileIdentity::fromStat(parent, parentInfo), info, measured.newestModificationMSecs,
                     m_recentSinceMSecs)};
}

// Collects regular files by suffix, from the folder alone or from the tree below it. Hidden files
// and folders are skipped at each level.
QList<JunkItem> JunkScanner::scanFilesWithExtensions(const QString& folder, const QStringList& extensions,
                                                     JunkCategoryType category, JunkSafetyLevel level,
                                                     bool recursive) const
{
    QSet<QString> wanted;
    // Lower-cased to match lowerSuffix, which makes the comparison ignore case on both sides.
    for (const QString& extension : extensions)
        wanted.insert(extension.toLower());

    QList<JunkItem> items;
    const Walk walk =
        walkFolders(QDir::cleanPath(folder), false,
                    [&](const QString& current, const std::vector<Entry>& entries, const ScannedFileIdentity& root,
                        std::vector<QString>& pending) {
                        for (const Entry& entry : entries) {
                            if (S_ISDIR(entry.info.st_mode)) {
                                // The device is compared with that of the start folder, so a
                                // mounted file system is not entered. Without recursive nothing is
                                // pushed and the walk ends after the first folder.
                                if (recursive && quint64(entry.info.st_dev) == root.device)
                                    pending.push_back(entry.path);
                                continue;
                            }
                            // Only regular files: a link named like a log may point anywhere.
                            if (!S_ISREG(entry.info.st_mode) || !wanted.contains(lowerSuffix(entry.name)))
                                continue;
                            // A file with no allocated blocks would free no space, so it is not
                            // offered.
                            const qint64 size = allocatedSize(entry.info);
                            if (size <= 0)
                                continue;
                            std::optional<QString> detail;
                            // Names the folder directly holding the file, which tells apart logs
                            // with the same name. In a top-level scan it would be the same for
                            // each item.
                            if (recursive)
                                detail = QFileInfo(current).fileName();
                            items.append(makeItem(entry.path, entry.name, size, category, level, detail, root,
                                                  entry.info, modificationMSecs(entry.info), m_recentSinceMSecs));
                        }
                        // This visitor does not stop the walk; a cancel is noticed by
                        // scanFullSystem once the step is over.
                        return true;
                    });
    if (walk == Walk::rootUnreadable)
        return {};
    sortLargestFirst(items);
    return items;
}

// Lists each direct entry of the Trash as one item, with a folder measured whole. Hidden names are
// included, since a deleted dotfile takes up space too, and anything above zero bytes is listed.
QList<JunkItem> JunkScanner::scanTrashFolder(const QString& folder, JunkCategoryType category,
                                             JunkSafetyLevel level) const
{
    std::vector<Entry> entries;
    ScannedFileIdentity root;
    if (!listEntries(folder, true, entries, &root))
        return {};
    QList<JunkItem> items;
    for (const Entry& entry : entries) {
        // Folder view settings written by the macOS Finder, not something the user threw away.
        if (entry.name == QLatin1String(".DS_Store"))
            continue;
        if (S_ISDIR(entry.info.st_mode)) {
            const DirectorySize::Measurement measured = measureFolder(entry.path);
            if (measured.bytes <= 0)
                continue;
            items.append(makeItem(entry.path, entry.name, measured.bytes, category, level,
                                  AppLocalization::string(QStringLiteral("junk.item.folder")), root, entry.info,
                                  measured.newestModificationMSecs, m_recentSinceMSecs));
            continue;
        }
        const qint64 size = allocatedSize(entry.info);
        if (size <= 0)
            continue;
        items.append(makeItem(entry.path, entry.name, size, category, level, std::nullopt, root, entry.info,
                              modificationMSecs(entry.info), m_recentSinceMSecs));
    }
    sortLargestFirst(items);
    return items;
}

// Tries the known prefixes first, then device names, then exact names; a name that matches none
// comes back unchanged.
QString JunkScanner::formatAppFriendlyName(const QString& name)
{
    struct PrefixRule {
        QString prefix;
        QString vendor;
    };
    static const QList<PrefixRule> prefixes{
        {QStringLiteral("com.apple."), QStringLiteral("Apple ")},
        {QStringLiteral("com.google."), QStringLiteral("Google ")},
        {QStringLiteral("com.tencent."), QStringLiteral("Tencent ")},
        {QStringLiteral("org.gnome."), QStringLiteral("GNOME ")},
        {QStringLiteral("org.kde."), QStringLiteral("KDE ")},
    };
    for (const PrefixRule& rule : prefixes) {
        if (!name.startsWith(rule.prefix))
            continue;
        QString rest = name;
        rest.remove(rule.prefix);
        // Capitalised word by word: first letter upper, the rest lower.
        QString capitalised;
        // Just white space starts a new word, so dots and inner capitals do not:
        // "org.gnome.TextEditor" becomes "GNOME Texteditor".
        bool wordStart = true;
        for (const QChar c : std::as_const(rest)) {
            capitalised += wordStart ? c.toUpper() : c.toLower();
            wordStart = c.isSpace();
        }
        return rule.vendor + capitalised;
    }
    // The full name stays in the brackets, so several device folders can still be told apart.
    if (name.startsWith(QLatin1String("iPhone")) || name.startsWith(QLatin1String("iPad")))
        return AppLocalization::string(QStringLiteral("iOS 设备调试符号 (")) + name + QLatin1Char(')');
    // The static table holds keys and not translated text, so each call looks up the text afresh.
    static const QList<std::pair<QString, QString>> exact{
        {QStringLiteral("ModuleCache.noindex"), L10N_KEY("Swift 模块预编译缓存")},
        {QStringLiteral("SDKExplicitPrecompiledModules"), L10N_KEY("Xcode SDK 预编译模块")},
        {QStringLiteral("SDKStatCaches.noindex"), L10N_KEY("SDK 状态索引缓存")},
        {QStringLiteral("go-build"), L10N_KEY("Go 编译缓存")},
        {QStringLiteral("_cacache"), L10N_KEY("npm 下载缓存")},
    };
    for (const auto& [match, key] : exact)
        if (name == match)
            return AppLocalization::string(key);
    return name;
}

// Sorts the tree below one folder by name and suffix, without the location rules. Each file lands
// in at most one list, as the tests form one if-else chain.
std::optional<JunkScanResult> JunkScanner::scanCustomFolder(const QString& targetPath)
{
    // Written in lower case, because folder names are lowered before the lookup: "DerivedData"
    // matches "deriveddata".
    static const QSet<QString> buildFolders{QStringLiteral("deriveddata"), QStringLiteral(".build"),
                                            QStringLiteral("build"),       QStringLiteral("dist"),
                                            QStringLiteral(".cache"),      QStringLiteral("xcuserdata")};
    static const QSet<QString> temporary{QStringLiteral("tmp"),        QStringLiteral("temp"),
                                         QStringLiteral("crdownload"), QStringLiteral("download"),
                                         QStringLiteral("part"),       QStringLiteral("swp")};
    static const QSet<QString> logs{QStringLiteral("log"), QStringLiteral("crash"), QStringLiteral("diag"),
                                    QStringLiteral("trace")};
    static const QSet<QString> installers{QStringLiteral("iso"),      QStringLiteral("deb"), QStringLiteral("rpm"),
                                          QStringLiteral("appimage"), QStringLiteral("dmg"), QStringLiteral("pkg")};

    // Removes a trailing slash, without which fileName would be empty: "/a/b/" becomes "/a/b" and
    // shows as "b".
    const QString target = QDir::cleanPath(targetPath);
    report(0.1, AppLocalization::format(QStringLiteral("junk.scanning.custom.folder"), {QFileInfo(target).fileName()}));

    QList<JunkItem> clutter;
    QList<JunkItem> logItems;
    QList<JunkItem> buildItems;
    QList<JunkItem> installerItems;
    qint64 counter = 0;

    // Hidden entries are included, as .build, .cache and .DS_Store could not be found otherwise.
    const Walk walk = walkFolders(
        target, true,
        [&](const QString& current, const std::vector<Entry>& entries, const ScannedFileIdentity& root,
            std::vector<QString>& pending) {
            const QString parentName = QFileInfo(current).fileName();
            for (const Entry& entry : entries) {
                // Asked for each entry, so a cancel takes hold even inside a very large folder,
                // though not while a build folder is being measured.
                if (canceled())
                    return false;
                ++counter;
                // Reports every 100 entries, folders included. The total is unknown, so the
                // fraction is a guess with a cap: 100 entries give 0.25, and from 1400 on it stays
                // at 0.9 until the end.
                if (counter % 100 == 0)
                    report(std::min(double(counter) / 2000.0, 0.7) + 0.2,
                           AppLocalization::formatCount(counter, L10N_KEY("junk.scan.scanned-files.one.format"),
                                                        L10N_KEY("已扫描 %lld 个文件…"), {counter}));

                if (S_ISDIR(entry.info.st_mode)) {
                    // Tests the entries and not the chosen folder, so picking a folder that is
                    // itself named "build" still scans its contents.
                    if (buildFolders.contains(entry.name.toLower())) {
                        // Walked once by the measurement, never by the scan.
                        const DirectorySize::Measurement measured = measureFolder(entry.path);
                        // A smaller build folder is dropped altogether: it is neither listed nor
                        // entered, so files inside it do not appear on their own.
                        if (measured.bytes >= minimumBuildFolderSize)
                            buildItems.append(
                                makeItem(entry.path, parentName + QLatin1Char('/') + entry.name, measured.bytes,
                                         JunkCategoryType::developerCaches, JunkSafetyLevel::reviewNeeded,
                                         AppLocalization::string(QStringLiteral("项目构建衍生缓存")), root, entry.info,
                                         measured.newestModificationMSecs, m_recentSinceMSecs));
                    } else if (quint64(entry.info.st_dev) == root.device) {
                        pending.push_back(entry.path);
                    }
                    continue;
                }
                if (!S_ISREG(entry.info.st_mode))
                    continue;
                const QString suffix = lowerSuffix(entry.name);
                const qint64 size = allocatedSize(entry.info);
                const qint64 modified = modificationMSecs(entry.info);
                // Matched by its whole name, since lowerSuffix returns nothing for a name whose
                // only dot comes first. With no blocks allocated it is shown as 4096 bytes.
                if (entry.name == QLatin1String(".DS_Store")) {
                    clutter.append(makeItem(entry.path, entry.name, size > 0 ? size : 4096,
                                            JunkCategoryType::systemClutter, JunkSafetyLevel::safeToClean, parentName,
                                            root, entry.info, modified, m_recentSinceMSecs));
                } else if (temporary.contains(suffix)) {
                    // Has no size test, so an empty temporary file is listed as well, unlike an
                    // empty log or installer.
                    clutter.append(makeItem(entry.path, entry.name, size, JunkCategoryType::systemClutter,
                                            JunkSafetyLevel::safeToClean,
                                            AppLocalization::string(QStringLiteral("临时或中断下载文件")), root,
                                            entry.info, modified, m_recentSinceMSecs));
                } else if (logs.contains(suffix)) {
                    if (size > 0)
                        logItems.append(makeItem(entry.path, entry.name, size, JunkCategoryType::logsAndDiagnostics,
                                                 JunkSafetyLevel::safeToClean,
                                                 AppLocalization::string(QStringLiteral("运行日志")), root, entry.info,
                                                 modified, m_recentSinceMSecs));
                } else if (installers.contains(suffix)) {
                    if (size > 0)
                        installerItems.append(makeItem(
                            entry.path, entry.name, size, JunkCategoryType::leftoverInstallers,
                            JunkSafetyLevel::reviewNeeded, AppLocalization::string(QStringLiteral("应用安装包镜像")),
                            root, entry.info, modified, m_recentSinceMSecs));
                }
            }
            return true;
        });
    // An unreadable folder gives an empty result; no value at all is kept for a cancelled scan.
    if (walk == Walk::rootUnreadable)
        return JunkScanResult();
    if (walk == Walk::stopped)
        return std::nullopt;

    QList<JunkGroup> groups;
    // Fixes the order of the groups, whatever order the walk found the items in.
    const std::pair<JunkCategoryType, QList<JunkItem>*> order[]{
        {JunkCategoryType::systemClutter, &clutter},
        {JunkCategoryType::logsAndDiagnostics, &logItems},
        {JunkCategoryType::developerCaches, &buildItems},
        {JunkCategoryType::leftoverInstallers, &installerItems},
    };
    for (const auto& [category, items] : order) {
        if (items->isEmpty())
            continue;
        // Sorted through the pointer before the list is copied into its group; afterwards the
        // group would keep the unsorted order.
        sortLargestFirst(*items);
        groups.append(JunkGroup{category, JunkCategoryTypes::defaultSafetyLevel(category), *items});
    }
    report(1.0, AppLocalization::string(QStringLiteral("junk.scanning.done")));
    return JunkScanResult(groups);
}
