/*
 * Checks the records of a junk scan and the path, home and settings rules around them. Items are
 * built in memory and grouped into a result, from which the sums and the preselected paths are
 * read. The tests that need real folders create them under a fixture home, and the bookmark test
 * opens its own settings file there, so it leaves the shared store alone.
 */
#include "Core/Services/JunkEnvironment.h"
#include "Core/Models/JunkScanResult.h"
#include "Core/Services/JunkCleanerService.h"
#include "Core/Services/JunkFixtureHome.h"
#include "Core/Services/RemovalGuard.h"
#include "Core/Services/SettingsStore.h"

#include <gtest/gtest.h>

namespace {

// Builds an item with its category's default safety level. The flag for a recent change is set
// afterwards as a field, since it is not passed to the constructor.
JunkItem item(const QString& path, qint64 size, JunkCategoryType category, bool recent = false)
{
    // Section -1 is the text after the last slash, so "/h/c1" gets the name "c1".
    JunkItem made(path, path.section(QLatin1Char('/'), -1), size, category,
                  JunkCategoryTypes::defaultSafetyLevel(category), std::nullopt, false);
    made.recentlyModified = recent;
    return made;
}

TEST(JunkRecordsTest, RawValuesAndLevels)
{
    EXPECT_EQ(JunkCategoryTypes::fromRawValue(u"trashBin"), JunkCategoryType::trashBin);
    EXPECT_FALSE(JunkCategoryTypes::fromRawValue(u"trash"));
    EXPECT_FALSE(JunkSafetyLevels::fromRawValue(u"safe"));
    for (JunkCategoryType c : JunkCategoryTypes::allCases())
        EXPECT_EQ(JunkCategoryTypes::fromRawValue(JunkCategoryTypes::rawValue(c)), c);
    // These three categories need a review and the rest must default to safe, so a new category
    // fails here unless it is safe or added to this list.
    const QList<JunkCategoryType> review{JunkCategoryType::trashBin, JunkCategoryType::leftoverInstallers,
                                         JunkCategoryType::developerCaches};
    for (JunkCategoryType c : JunkCategoryTypes::allCases())
        EXPECT_EQ(JunkCategoryTypes::defaultSafetyLevel(c),
                  review.contains(c) ? JunkSafetyLevel::reviewNeeded : JunkSafetyLevel::safeToClean);
}

TEST(JunkRecordsTest, ItemIdentityIsTheCleanedPath)
{
    // The ".." is resolved when the id is made, so two spellings of one path give equal items with
    // equal hashes, as hashed containers require.
    const JunkItem a = item(QStringLiteral("/tmp/a/../b"), 5, JunkCategoryType::appCaches);
    const JunkItem b = item(QStringLiteral("/tmp/b"), 5, JunkCategoryType::appCaches);
    EXPECT_EQ(a.id, QStringLiteral("/tmp/b"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    JunkItem withDetail = b;
    withDetail.detail = QString();
    EXPECT_NE(withDetail, b) << "absent detail differs from an empty one";
}

TEST(JunkRecordsTest, SumsFollowTheGroupLevelAndPreselectionSkipsRecentItems)
{
    EXPECT_EQ(JunkScanResult(QList<JunkGroup>{}).totalBytes, 0);
    // One safe group holds a recent item and one review group holds a single item, so the sums and
    // the preselection must differ.
    const JunkScanResult result({
        JunkGroup{JunkCategoryType::appCaches,
                  JunkSafetyLevel::safeToClean,
                  {item(QStringLiteral("/h/c1"), 1000, JunkCategoryType::appCaches),
                   item(QStringLiteral("/h/c2"), 2000, JunkCategoryType::appCaches, true)}},
        JunkGroup{JunkCategoryType::trashBin,
                  JunkSafetyLevel::reviewNeeded,
                  {item(QStringLiteral("/h/t"), 7000, JunkCategoryType::trashBin)}},
    });
    EXPECT_EQ(result.totalBytes, 10000);
    // The recent item still counts here: 1000 + 2000 = 3000. Being recent affects the
    // preselection, not the sums.
    EXPECT_EQ(result.safeBytes, 3000);
    EXPECT_EQ(result.reviewBytes, 7000);
    EXPECT_EQ(result.totalItemsCount, 3);
    // "/h/c2" is left out because it is recent, and "/h/t" because its group needs a review.
    const QSet<QString> selection = result.recommendedSelection();
    EXPECT_EQ(selection, QSet<QString>{QStringLiteral("/h/c1")});
    // A set has no order of its own, so the list is expected in the order of the groups and their
    // items.
    EXPECT_EQ(result.selectedPaths(selection + QSet<QString>{QStringLiteral("/h/t")}),
              (QStringList{QStringLiteral("/h/c1"), QStringLiteral("/h/t")}));
}

TEST(JunkRecordsTest, PathContainmentComparesComponents)
{
    struct Case {
        const char* path;
        const char* root;
        bool inside;
    };
    // A plain prefix test would wrongly put "/home/alice" inside "/home/al". The row with ".."
    // shows that paths are cleaned first, and the last two cover a trailing slash and the root
    // "/", which already ends in a slash.
    const Case cases[]{
        {"/home/alice/x", "/home/alice", true}, {"/home/alice", "/home/al", false},
        {"/home/alice/x", "/home/al", false},   {"/home/al/../alice", "/home/al", false},
        {"/home/alice/", "/home/alice", true},  {"/etc", "/", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemovalGuard::isSameOrInside(QString::fromLatin1(c.path), QString::fromLatin1(c.root)), c.inside)
            << c.path << " in " << c.root;
    // The strict form excludes the root itself, which isSameOrInside accepts.
    EXPECT_FALSE(RemovalGuard::isStrictlyInside(QStringLiteral("/home/alice"), QStringLiteral("/home/alice")));
}

TEST(JunkRecordsTest, RealHomeComesFromTheAccountUnlessRootOrMissing)
{
    JunkFixtureHome home;
    // The fallback is returned as given, so this folder does not have to exist.
    const QString process = QStringLiteral("/process/home");
    EXPECT_EQ(JunkCleanerService::resolveRealHome(QStringLiteral("alice"), home.root(), process), home.root());
    EXPECT_EQ(JunkCleanerService::resolveRealHome(QStringLiteral("root"), home.root(), process), process);
    EXPECT_EQ(JunkCleanerService::resolveRealHome(QString(), home.root(), process), process);
    // An ordinary account whose home folder does not exist also falls back to the process home.
    EXPECT_EQ(JunkCleanerService::resolveRealHome(QStringLiteral("alice"), home.path(QStringLiteral("gone")), process),
              process);
}

TEST(JunkRecordsTest, EnvironmentFollowsXdgVariablesAndUserDirs)
{
    JunkFixtureHome home;
    JunkEnvironment defaults = home.environment();
    EXPECT_EQ(defaults.cacheHome, home.path(QStringLiteral(".cache")));
    EXPECT_EQ(defaults.downloads, home.path(QStringLiteral("Downloads")));
    EXPECT_EQ(defaults.goBuildCache, home.path(QStringLiteral(".cache/go-build")));

    // The folder has to exist first, because QFile creates a missing file but not its parent
    // folder.
    QDir().mkpath(home.path(QStringLiteral("cfg")));
    QFile dirs(home.path(QStringLiteral("cfg/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
    // Closing flushes the text to disk before forHome reads it.
    dirs.close();
    // A relative XDG_CACHE_HOME is ignored, so the cache stays at the default ".cache", and
    // GOCACHE set to "off" leaves the Go build cache path empty.
    const JunkEnvironment custom =
        JunkEnvironment::forHome(home.root(), {{QStringLiteral("XDG_CONFIG_HOME"), home.path(QStringLiteral("cfg"))},
                                               {QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("relative/ignored")},
                                               {QStringLiteral("GOCACHE"), QStringLiteral("off")}});
    // "$HOME" stands for the home passed to forHome, and the accented name must survive being read
    // as UTF-8.
    EXPECT_EQ(custom.downloads, home.path(QStringLiteral("Téléchargements")));
    EXPECT_EQ(custom.cacheHome, home.path(QStringLiteral(".cache")));
    EXPECT_TRUE(custom.goBuildCache.isEmpty());
}

TEST(JunkRecordsTest, BookmarkKeepsThePickedFolderPath)
{
    JunkFixtureHome home;
    SettingsStore settings(home.path(QStringLiteral("settings.ini")));
    EXPECT_FALSE(JunkCleanerService::loadSavedBookmark(settings));
    // A folder that does not exist is not saved, so the path key stays absent.
    JunkCleanerService::saveBookmark(home.path(QStringLiteral("missing")), settings);
    EXPECT_FALSE(settings.contains(JunkCleanerService::bookmarkPathKey()));

    home.folder(QStringLiteral("Projects"));
    JunkCleanerService::saveBookmark(home.path(QStringLiteral("Projects")), settings);
    // The keys are spelled out here so that changing a key constant, which would orphan settings
    // already saved, fails the test. Both keys hold the same path.
    EXPECT_EQ(settings.string(QStringLiteral("authorized_mac_cleaner_bookmark_data")),
              home.path(QStringLiteral("Projects")));
    EXPECT_EQ(settings.string(QStringLiteral("authorized_mac_cleaner_bookmark_path")),
              home.path(QStringLiteral("Projects")));
    EXPECT_EQ(JunkCleanerService::loadSavedBookmark(settings), home.path(QStringLiteral("Projects")));
    JunkCleanerService::clearSavedBookmark(settings);
    // Clearing has to remove both keys, since saving writes both.
    EXPECT_FALSE(settings.contains(JunkCleanerService::bookmarkDefaultsKey()));
    EXPECT_FALSE(settings.contains(JunkCleanerService::bookmarkPathKey()));
}

} // namespace
