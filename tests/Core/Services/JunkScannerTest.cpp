/*
 * Builds small file trees in a throw-away home, runs a scanner over them and checks what it lists.
 * Two tests scan one picked folder, with the Linux steps or with no steps at all; the third runs a
 * full scan with the macOS steps. Files are laid out before the scan, and their sizes and ages
 * belong to the case: the fixture back-dates a file by 72 hours unless told otherwise. Progress
 * arrives through a callback that fills a local list, read once the scan has returned.
 */
#include "Core/Services/JunkLocationTable.h"
#include "Core/Services/JunkScanner.h"
#include "JunkFixtureHome.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Gathers the item names of one category over all its groups, sorted so that the checks do not
// depend on the order of the walk. A category without a group gives an empty list.
QStringList names(const JunkScanResult& result, JunkCategoryType category)
{
    QStringList list;
    for (const JunkGroup& group : result.groups)
        if (group.category == category)
            for (const JunkItem& item : group.items)
                list.append(item.name);
    list.sort();
    return list;
}

TEST(JunkScannerTest, CustomFolderClassifiesByNameAndSkipsBuildOutput)
{
    JunkFixtureHome home;
    // At 200000 bytes this lifts the folder over the 102400 that web/dist only reaches, so
    // MyApp/Build is listed as one item.
    home.file(QStringLiteral("Pick/MyApp/Build/big.bin"), 200000);
    // Expected nowhere among the logs: the folder around it is listed whole, and its files must
    // not show up a second time.
    home.file(QStringLiteral("Pick/MyApp/Build/inside.log"), 10);
    home.file(QStringLiteral("Pick/web/dist/exact.bin"), 102400); // 100 KiB exactly: not listed
    home.file(QStringLiteral("Pick/.git/objects/a.log"), 10);     // hidden folders are walked
    home.file(QStringLiteral("Pick/x.log/inner.txt"), 10);        // a folder named .log is walked
    // An empty log is left out, while the equally empty partial download after it is listed.
    home.file(QStringLiteral("Pick/empty.log"), 0);
    home.file(QStringLiteral("Pick/download.crdownload"), 0);
    // An age of 0 leaves the modification time at the moment of writing, which makes this the one
    // fresh file here.
    home.file(QStringLiteral("Pick/.notes.txt.swp"), 10, 0);
    home.file(QStringLiteral("Pick/crash.ips"), 10);
    home.folder(QStringLiteral("Pick/disk.iso")); // a folder is no installer
    home.file(QStringLiteral("Pick/disk2.iso"), 10);

    QList<std::pair<double, QString>> reports;
    JunkScanner scanner(home.environment(), JunkLocationTable::linuxSteps(), {}, [&](double f, const QString& s) {
        reports.append({f, s});
    });
    const std::optional<JunkScanResult> result = scanner.scanCustomFolder(home.path(QStringLiteral("Pick")));
    ASSERT_TRUE(result);
    QStringList order;
    for (const JunkGroup& group : result->groups)
        order.append(group.id());
    // Compared unsorted, because the order of the groups is part of what is checked.
    EXPECT_EQ(order, (QStringList{QStringLiteral("systemClutter"), QStringLiteral("logsAndDiagnostics"),
                                  QStringLiteral("developerCaches"), QStringLiteral("leftoverInstallers")}));
    EXPECT_EQ(names(*result, JunkCategoryType::developerCaches), QStringList{QStringLiteral("MyApp/Build")});
    EXPECT_EQ(names(*result, JunkCategoryType::logsAndDiagnostics), QStringList{QStringLiteral("a.log")});
    EXPECT_EQ(names(*result, JunkCategoryType::systemClutter),
              (QStringList{QStringLiteral(".notes.txt.swp"), QStringLiteral("download.crdownload")}));
    EXPECT_EQ(names(*result, JunkCategoryType::leftoverInstallers), QStringList{QStringLiteral("disk2.iso")});
    // The fresh swap file is listed but not proposed.
    EXPECT_TRUE(result->recommendedSelection().contains(home.path(QStringLiteral("Pick/download.crdownload"))));
    EXPECT_FALSE(result->recommendedSelection().contains(home.path(QStringLiteral("Pick/.notes.txt.swp"))));
    ASSERT_GE(reports.size(), 2);
    EXPECT_DOUBLE_EQ(reports.first().first, 0.1);
    EXPECT_DOUBLE_EQ(reports.last().first, 1.0);
}

TEST(JunkScannerTest, CustomFolderProgressFollowsTheEntryCount)
{
    JunkFixtureHome home;
    // More than two hundred entries, so that reports also fall between the first and the last one.
    for (int i = 0; i < 250; ++i)
        home.file(QStringLiteral("Pick/f%1.txt").arg(i), 0, 0);
    QList<double> fractions;
    JunkScanner scanner(home.environment(), {}, {}, [&](double f, const QString&) { fractions.append(f); });
    ASSERT_TRUE(scanner.scanCustomFolder(home.path(QStringLiteral("Pick"))));
    // Four reports for 250 files: a start, two on the way and the end, not one for each file.
    const QList<double> expected{0.1, 0.25, 0.3, 1.0};
    ASSERT_EQ(fractions.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(fractions.at(i), expected.at(i), 1e-9);
}

TEST(JunkScannerTest, MacLayoutRunsThroughTheSamePipeline)
{
    JunkFixtureHome home;
    home.file(QStringLiteral("Library/Caches/com.apple.Safari/db"), 5000);
    // Absent from the expected developer caches, although it lies beside App-abc in the same
    // folder.
    home.file(QStringLiteral("Library/Developer/Xcode/DerivedData/CompilationCache.noindex/x"), 5000);
    home.file(QStringLiteral("Library/Developer/Xcode/DerivedData/App-abc/x"), 5000);
    home.file(QStringLiteral(".Trash/old.txt"), 10);
    // The upper-case ending must still match. Of the next two, one only has .dmg inside its name
    // and the other lies a folder deeper, so neither is expected.
    home.file(QStringLiteral("Downloads/setup.DMG"), 10);
    home.file(QStringLiteral("Downloads/notes.dmg.txt"), 10);
    home.file(QStringLiteral("Downloads/sub/inner.dmg"), 10);
    JunkEnvironment env = home.environment();
    // With this entry emptied, setup.DMG must still be found in the Downloads folder below the
    // home.
    env.downloads.clear();
    JunkScanner scanner(env, JunkLocationTable::macSteps());
    const std::optional<JunkScanResult> result = scanner.scanFullSystem();
    ASSERT_TRUE(result);
    EXPECT_EQ(names(*result, JunkCategoryType::appCaches), QStringList{QStringLiteral("com.apple.Safari")});
    // Reads the first group, so the app caches must also lead the result.
    EXPECT_EQ(result->groups.first().items.first().detail, QStringLiteral("Apple Safari"));
    EXPECT_EQ(names(*result, JunkCategoryType::developerCaches), QStringList{QStringLiteral("App-abc")});
    EXPECT_EQ(names(*result, JunkCategoryType::trashBin), QStringList{QStringLiteral("old.txt")});
    EXPECT_EQ(names(*result, JunkCategoryType::leftoverInstallers), QStringList{QStringLiteral("setup.DMG")});
}

} // namespace
