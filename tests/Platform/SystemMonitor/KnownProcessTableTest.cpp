/*
 * Checks how a process name, bundle identifier, memory size and process count become the name,
 * icon, category and sentence shown to the user. Calls go through a helper that fixes the home
 * folder, and expected texts are compared literally. The table's texts depend on the current
 * language, so tests that compare them choose a language first.
 */
#include "Platform/SystemMonitor/KnownProcessTable.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// The defaults describe one background process of 524288000 bytes, which is 500 MB at 1048576
// bytes each.
ProcessDescription describe(const char* name, const char* bundleId = "", qint64 memory = 524288000,
                            bool regular = false, int count = 1)
{
    return KnownProcessTable::describe(QString::fromUtf8(name), QString::fromUtf8(bundleId), memory, regular, count,
                                       QStringLiteral("/home/ann"));
}

TEST(KnownProcessTableTest, RowsAreTriedInOrder)
{
    TestEnvironment::useLanguage(QStringLiteral("zh-Hans"));
    // Several names fit more than one row, so the order decides. "Chrome Safari Helper" contains
    // both browsers and must come out as Chrome, and "SafariPlatformSupport.Helper" must reach its
    // own row rather than Safari's. "Tool" is recognised by its bundle identifier alone.
    const struct {
        const char* name;
        const char* bundleId;
        const char* displayName;
    } cases[] = {
        {"Chrome Safari Helper", "", "Google Chrome"},
        {"SafariPlatformSupport.Helper", "", "密码与自动填充服务"},
        {"Safari", "com.apple.Safari", "Safari 浏览器"},
        {"WeChat", "com.tencent.xinWeChat", "微信"},
        {"tolvane", "", "Tolvane (当前应用)"},
        {"Tool", "app.corvimo.x", "Tolvane (当前应用)"},
        {"code", "", "Visual Studio Code"},
        {"Dock", "com.apple.dock", "程序坞 (Dock)"},
        {"kernel_task", "", "kernel_task"},
        {"WindowServer", "", "WindowServer"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(c.name, c.bundleId).displayName, QString::fromUtf8(c.displayName)) << c.name;
}

TEST(KnownProcessTableTest, LinuxDaemonsAreNotMistakenForMacProcesses)
{
    TestEnvironment::useLanguage(QStringLiteral("zh-Hans"));
    // These names begin like Dock or kernel_task, so a loose prefix match would catch them. They
    // must keep their own name and the default icon for background processes.
    for (const char* name : {"dockerd", "docker-proxy", "kerneloops"}) {
        const ProcessDescription description = describe(name);
        EXPECT_EQ(description.displayName, QString::fromUtf8(name));
        EXPECT_EQ(description.iconSystemImage, QStringLiteral("gearshape.fill")) << name;
    }
}

TEST(KnownProcessTableTest, MemoryTextAndProcessCount)
{
    TestEnvironment::useLanguage(QStringLiteral("zh-Hans"));
    // The unit is chosen before rounding: 1073322394 bytes is about 1023.6 MB, just below one GB,
    // so it reads 1024 MB and not 1.0 GB.
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {2147483648, "2.0 GB"}, {1610612736, "1.5 GB"}, {524288000, "500 MB"}, {1073322394, "1024 MB"}, {0, "0 MB"}};
    for (const auto& c : cases)
        EXPECT_EQ(KnownProcessTable::memoryText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;

    EXPECT_TRUE(KnownProcessTable::processCountSuffix(1).isEmpty());
    EXPECT_EQ(describe("chrome", "", 2147483648, true, 3).insight,
              QStringLiteral("包含网页标签页与扩展运行时 (共 3 个进程)，已占用 2.0 GB 内存，建议释放闲置标签页。"));
    // This row's sentence leaves the process count out, even when there are three.
    EXPECT_FALSE(describe("figma", "", 1, false, 3).insight.contains(QStringLiteral("共")));
    EXPECT_EQ(describe("Safari", "", 524288000, true, 2).insight,
              QStringLiteral("macOS 原生浏览器 (共 2 个进程)，占用 500 MB 内存，可清理历史网页缓存腾出空间。"));
}

TEST(KnownProcessTableTest, DefaultsAndCacheFolders)
{
    TestEnvironment::useLanguage(QStringLiteral("zh-Hans"));
    // With no process name, the last part of the bundle identifier serves as the name.
    const ProcessDescription app = describe("", "com.example.tool", 524288000, true, 3);
    EXPECT_EQ(app.displayName, QStringLiteral("tool"));
    EXPECT_EQ(app.iconSystemImage, QStringLiteral("app.fill"));
    EXPECT_EQ(app.insight, QStringLiteral("活跃桌面应用程序 (共 3 个进程)，当前占用 500 MB 运行内存。"));
    EXPECT_FALSE(app.associatedCachePath);
    EXPECT_EQ(describe("").displayName, QStringLiteral("未知进程"));
    // For a name no row knows, the regular flag alone changes the category.
    EXPECT_NE(describe("x", "", 1, true).category, describe("x", "", 1, false).category);

    // The cache path is built from the home folder handed in by the helper, not from the real one.
    EXPECT_EQ(describe("chrome").associatedCachePath,
              std::optional<QString>(QStringLiteral("/home/ann/.cache/google-chrome")));
    EXPECT_EQ(describe("WeChat").category, KnownProcessTable::messagingCategory());
    EXPECT_EQ(describe("feishu").category, KnownProcessTable::officeCategory());
    // The program's own row gives no memory figure; at 2147483648 bytes one would have read 2.0
    // GB.
    EXPECT_FALSE(describe("tolvane", "", 2147483648).insight.contains(QStringLiteral("GB")));
}

// Texts the table writes follow the language; names that come from the system stay as they
// are, and categories stay the colour rule's source texts.
TEST(KnownProcessTableTest, WrittenTextsFollowTheLanguage)
{
    const struct {
        const char* language;
        const char* safariName;
        const char* chromeInsight;
        const char* unnamed;
    } cases[] = {
        {"en", "Safari",
         "Web tabs and extension runtimes (3 processes) using 2.0 GB of memory; consider closing idle tabs.",
         "Unknown process"},
        {"zh-Hant", "Safari 瀏覽器",
         "包含網頁分頁與擴充功能執行環境 (共 3 個處理程序)，已佔用 2.0 GB 記憶體，建議關閉閒置分頁。", "未知處理程序"},
    };
    for (const auto& c : cases) {
        TestEnvironment::useLanguage(QString::fromUtf8(c.language));
        EXPECT_EQ(describe("Safari").displayName, QString::fromUtf8(c.safariName)) << c.language;
        EXPECT_EQ(describe("chrome", "", 2147483648, true, 3).insight, QString::fromUtf8(c.chromeInsight))
            << c.language;
        EXPECT_EQ(describe("").displayName, QString::fromUtf8(c.unnamed)) << c.language;
        // A name taken from the system must be the same in each language.
        EXPECT_EQ(describe("firefox-esr", "", 1, true).displayName, QStringLiteral("firefox-esr")) << c.language;
        EXPECT_EQ(describe("WeChat").category, KnownProcessTable::messagingCategory()) << c.language;
        // The category stays in its source language while the insight beside it is translated,
        // because it is compared as a key and not just shown.
        EXPECT_EQ(describe("chrome").category, QStringLiteral("网页浏览器")) << c.language;
    }
}

// The program's own row makes no promise it does not keep: it runs no AI and no sandbox.
TEST(KnownProcessTableTest, OwnRowDescribesThisProgramTruthfully)
{
    for (const char* language : {"en", "zh-Hans", "zh-Hant"}) {
        TestEnvironment::useLanguage(QString::fromUtf8(language));
        const QString insight = describe("tolvane", "", 2147483648).insight;
        EXPECT_FALSE(insight.isEmpty()) << language;
        // A substring search without regard to case: "AI" would also be found inside an English
        // word such as "contains", so the wording of this row has to avoid those letters together.
        for (const char* claim : {"AI", "sandbox", "沙盒", "沙箱"})
            EXPECT_FALSE(insight.contains(QString::fromUtf8(claim), Qt::CaseInsensitive)) << language << ": " << claim;
    }
}

} // namespace
