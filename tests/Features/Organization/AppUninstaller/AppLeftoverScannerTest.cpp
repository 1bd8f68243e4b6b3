/*
 * Checks the search for what an app leaves behind, run against a temporary home filled with small
 * files. The fixture supplies the folders and the environment; the scanner turns app names and an
 * optional app id into candidate paths, and scanResiduals reports those that exist with something
 * in them. The cases cover which entries are reported and in what order, which names lead nowhere,
 * and how a symbolic link is treated.
 */
#include "Features/Organization/AppUninstaller/AppLeftoverScanner.h"
#include "Features/Organization/AppUninstaller/AppUninstallerFixture.h"

#include <gtest/gtest.h>

TEST(AppLeftoverScannerTest, FindsEachPathOnceWithItsKindAndLogicalSize)
{
    UninstallerFixtureHome home;
    home.file(QStringLiteral(".local/share/Editor/db.sqlite"), 300);
    home.file(QStringLiteral(".local/share/Editor/sub/notes.txt"), 200);
    // The 999 bytes of this hidden file must not show up in the result: the folder is expected at
    // 300 + 200 = 500.
    home.file(QStringLiteral(".local/share/Editor/.hidden"), 999);
    home.file(QStringLiteral(".cache/Editor/blob"), 50);
    home.file(QStringLiteral(".config/org.example.Editor"), 7);
    home.file(QStringLiteral(".local/state/Editor/log"), 9);
    home.file(QStringLiteral(".var/app/org.example.Editor/config/x"), 11);
    home.file(QStringLiteral(".config/autostart/org.example.Editor.desktop"), 13);
    QDir().mkpath(home.path(QStringLiteral(".cache/org.example.Editor"))); // empty: not reported
    home.file(QStringLiteral(".config/Editor"), 0);                        // empty file: not reported

    const AppLeftoverScanner scanner(home.environment());
    // The same name is passed twice, once with blanks around it. Both lead to the same paths, so
    // the list below also shows that names are trimmed and a path reached twice is reported once.
    const auto found = scanner.scanResiduals({QStringLiteral("Editor"), QStringLiteral("  Editor  ")},
                                             QStringLiteral("org.example.Editor"));
    QStringList lines;
    for (const auto& item : found)
        lines.append(QStringLiteral("%1 %2 %3")
                         .arg(QDir(home.root()).relativeFilePath(item.path))
                         .arg(item.size)
                         .arg(AppResidualTypes::rawValue(item.type)));
    // The whole list is compared, so the order of the results counts too. It is not an order by
    // size: 7 comes before 11 and 13.
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral(".local/share/Editor 500 支持库与本地数据"),
                         QStringLiteral(".cache/Editor 50 缓存与临时数据库"),
                         QStringLiteral(".local/state/Editor 9 诊断与运行日志"),
                         QStringLiteral(".config/org.example.Editor 7 偏好设置与注册表"),
                         QStringLiteral(".var/app/org.example.Editor 11 沙盒隔离容器"),
                         QStringLiteral(".config/autostart/org.example.Editor.desktop 13 窗口恢复状态"),
                     }));
}

TEST(AppLeftoverScannerTest, NeverLooksOutsideItsFoldersOrAtSharedNames)
{
    UninstallerFixtureHome home;
    home.file(QStringLiteral(".local/share/icons/x.png"), 10);
    home.file(QStringLiteral(".local/share/applications/a.desktop"), 10);
    home.file(QStringLiteral(".config/systemd/user/a.service"), 10);
    home.file(QStringLiteral("secret.txt"), 10);
    const AppLeftoverScanner scanner(home.environment());
    // Names that are blank, consist of dots or contain a slash could otherwise lead to a base
    // folder itself or out of it. "Applications" is refused although the folder created above is
    // in lower case.
    for (const QString& name : {QStringLiteral(""), QStringLiteral("   "), QStringLiteral("."), QStringLiteral(" .. "),
                                QStringLiteral("a/b"), QStringLiteral("../secret.txt"), QStringLiteral("icons"),
                                QStringLiteral("Applications"), QStringLiteral("systemd"), QStringLiteral("python3")}) {
        EXPECT_TRUE(scanner.candidates({name}, std::nullopt).isEmpty()) << name.toStdString();
        // An id is used as it is: blanks around it make another (harmless) name.
        if (name.trimmed() == name) {
            EXPECT_TRUE(scanner.candidates({}, name).isEmpty()) << name.toStdString();
        }
    }
    // With no name and an empty id there is nothing to join to the base folders, so the folders
    // themselves must not be reported.
    EXPECT_TRUE(scanner.scanResiduals({}, QString()).isEmpty());
}

TEST(AppLeftoverScannerTest, ALinkIsReportedAsItselfNeverMeasuredThrough)
{
    UninstallerFixtureHome home;
    QDir().mkpath(home.path(QStringLiteral(".config")));
    QFile::link(QStringLiteral("/etc"), home.path(QStringLiteral(".config/Linky")));
    const auto found = AppLeftoverScanner(home.environment()).scanResiduals({QStringLiteral("Linky")}, std::nullopt);
    // A fatal check, because first() below must not be called on an empty list.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().entry.entryType, JunkItem::EntryType::symlink);
    EXPECT_EQ(found.first().size, 4); // the link's own length, "/etc"
}
