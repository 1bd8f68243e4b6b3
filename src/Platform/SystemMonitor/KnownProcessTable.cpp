/*
 * Turns a process's name, bundle id, memory and count into the text and symbol of one list row.
 * describe joins name and id into a lower-cased key, tries two rows by their fixed index, then
 * walks the table in order; fromRow fills in the row that matched. A key that matches nothing gets
 * a general description, chosen by whether the process is a regular application. The table is
 * built once, on first use, and is only read afterwards.
 */
#include "Platform/SystemMonitor/KnownProcessTable.h"

#include "Core/Localization/AppLocalization.h"

#include <QDir>
#include <QStringList>

#include <array>

namespace {

// Names, categories and insights are table keys: the Chinese source texts, looked up when a
// row is described (categories when a row is shown, since the colour rule compares them).
struct Row {
    // Any one of these is enough to choose the row. They are compared with a lower-cased key, so a
    // word with a capital letter would never match.
    QStringList words;
    QString displayName; // a key, or a product name that no table holds and so stays as it is
    QString icon;
    QString category;
    // Starts with a slash because it is appended directly to the home path.
    std::optional<QString> cacheFolder; // below the home folder
    QString insight;                    // %1$@: process-count suffix, %2$@: memory text
};

// Rows copy these strings when rows() first runs, so that first call has to come after the static
// initialisation of this file. The text itself is what callers compare, so changing one changes
// the category's identity as well as its lookup key.
const QString kBrowser = L10N_KEY("网页浏览器");
const QString kDeveloper = L10N_KEY("开发者工具");
const QString kAgent = L10N_KEY("智能开发代理");
const QString kCore = L10N_KEY("系统核心");
const QString kMessaging = L10N_KEY("即时通讯");
const QString kOffice = L10N_KEY("办公协同");
const QString kProgram = L10N_KEY("效率工具");
const QString kNotes = L10N_KEY("笔记知识");
const QString kDesign = L10N_KEY("设计创作");
const QString kRemote = L10N_KEY("远程控制");
const QString kNetwork = L10N_KEY("网络代理");
const QString kInputMethod = L10N_KEY("输入引擎");
const QString kMail = L10N_KEY("电子邮件");
const QString kSearch = L10N_KEY("搜索索引");
const QString kPassword = L10N_KEY("密码安全");
const QString kDesktopApp = L10N_KEY("桌面应用");
const QString kBackground = L10N_KEY("后台服务");

// Cache folders are the XDG counterparts of the applications' cache folders.
const std::array<Row, 28>& rows()
{
    // Position matters in two ways. The search takes the first matching row, so a narrower word
    // must stand before a broader one it contains: "xcode" (row 2) and "claude-code" (row 7) both
    // hold "code" (row 11) and would otherwise be shown as that editor. describe also addresses
    // rows 0 and 26 by number, so inserting, removing or moving a row means checking those
    // indices. The array size has to follow the number of rows too; a size too large would leave
    // empty rows at the end, which match nothing.
    static const std::array<Row, 28> table = {{
        {{QStringLiteral("chrome")},
         QStringLiteral("Google Chrome"),
         QStringLiteral("globe"),
         kBrowser,
         QStringLiteral("/.cache/google-chrome"),
         L10N_KEY("包含网页标签页与扩展运行时%1$@，已占用 %2$@ 内存，建议释放闲置标签页。")},
        {{QStringLiteral("safari")},
         L10N_KEY("Safari 浏览器"),
         QStringLiteral("safari"),
         kBrowser,
         QStringLiteral("/.cache/com.apple.Safari"),
         L10N_KEY("macOS 原生浏览器%1$@，占用 %2$@ 内存，可清理历史网页缓存腾出空间。")},
        {{QStringLiteral("xcode")},
         QStringLiteral("Xcode"),
         QStringLiteral("hammer.fill"),
         kDeveloper,
         QStringLiteral("/.cache/Xcode/DerivedData"),
         L10N_KEY("Apple 官方集成开发套件，当前占用 %2$@ 内存，伴随构建产物与索引缓存。")},
        {{QStringLiteral("wechat"), QStringLiteral("weixin"), QStringLiteral("xinwechat")},
         L10N_KEY("微信"),
         QStringLiteral("message.fill"),
         kMessaging,
         QStringLiteral("/.xwechat"),
         L10N_KEY("日常即时通讯工具%1$@，包含聊天图片、文件预览与小程序渲染，已占用 %2$@ 内存。")},
        {{QStringLiteral("wework"), L10N_VERBATIM("企业微信")},
         L10N_KEY("企业微信"),
         QStringLiteral("briefcase.fill"),
         kOffice,
         QStringLiteral("/.cache/com.tencent.WeWorkMac"),
         L10N_KEY("企业级沟通与办公协同台，当前平稳运行，占用 %2$@ 内存。")},
        {{QStringLiteral("lark"), QStringLiteral("feishu")},
         L10N_KEY("飞书 (Feishu)"),
         QStringLiteral("paperplane.fill"),
         kOffice,
         QStringLiteral("/.cache/com.electron.lark"),
         L10N_KEY("多维办公与文档协作中心%1$@，已占用 %2$@ 内存。")},
        {{QStringLiteral("wemeetapp")},
         QStringLiteral("VooV Meet"),
         QStringLiteral("person.2.fill"),
         kOffice,
         std::nullopt,
         L10N_KEY("办公协同辅助工具，活跃运行中，占用 %2$@ 内存。")},
        {{QStringLiteral("claude-code"), QStringLiteral("gemini")},
         QStringLiteral("Claude Code"),
         QStringLiteral("chevron.left.forwardslash.chevron.right"),
         kAgent,
         std::nullopt,
         L10N_KEY("高级智能编程辅助代理运行时%1$@，持续监听与协作中。")},
        // This program: a plain local toolbox; it runs no AI model and in no sandbox.
        {{QStringLiteral("tolvane"), QStringLiteral("corvimo"), L10N_VERBATIM("托尔瓦工具")},
         L10N_KEY("Tolvane (当前应用)"),
         QStringLiteral("sparkles.rectangle.stack.fill"),
         kProgram,
         std::nullopt,
         L10N_KEY("本程序：照片、文件与系统维护的本地工具箱。")},
        {{QStringLiteral("studio"), QStringLiteral("android")},
         QStringLiteral("Android Studio"),
         QStringLiteral("laptopcomputer.and.arrow.down"),
         kDeveloper,
         std::nullopt,
         L10N_KEY("Google 官方 Android 应用开发 IDE，占用 %2$@ 内存。")},
        {{QStringLiteral("obsidian")},
         QStringLiteral("Obsidian"),
         QStringLiteral("note.text"),
         kNotes,
         QStringLiteral("/.config/obsidian/Cache"),
         L10N_KEY("本地 Markdown 知识库与笔记工具，占用 %2$@ 内存。")},
        {{QStringLiteral("code"), QStringLiteral("vscode")},
         QStringLiteral("Visual Studio Code"),
         QStringLiteral("chevron.left.forwardslash.chevron.right"),
         kDeveloper,
         QStringLiteral("/.config/Code/Cache"),
         L10N_KEY("轻量级现代代码编辑器与插件运行时。")},
        {{QStringLiteral("figma")},
         QStringLiteral("Figma"),
         QStringLiteral("paintbrush.fill"),
         kDesign,
         std::nullopt,
         L10N_KEY("矢量界面与体验设计工具，包含画布图形渲染缓存。")},
        {{QStringLiteral("uuremote"), L10N_VERBATIM("uu远程")},
         L10N_KEY("UU远程"),
         QStringLiteral("display"),
         kRemote,
         std::nullopt,
         L10N_KEY("低延迟高清远程桌面控制端，占用 %2$@ 内存。")},
        {{QStringLiteral("clash"), QStringLiteral("verge")},
         QStringLiteral("Clash Verge"),
         QStringLiteral("network"),
         kNetwork,
         std::nullopt,
         L10N_KEY("网络协议分流与代理管理工具。")},
        {{QStringLiteral("wetype"), L10N_VERBATIM("微信输入法")},
         L10N_KEY("微信输入法"),
         QStringLiteral("keyboard.fill"),
         kInputMethod,
         std::nullopt,
         L10N_KEY("中文智能输入法引擎与服务扩展%1$@。")},
        {{QStringLiteral("finder"), L10N_VERBATIM("访达")},
         L10N_KEY("访达 (Finder)"),
         QStringLiteral("folder.fill"),
         kCore,
         std::nullopt,
         L10N_KEY("macOS 核心文件管理与桌面窗口宿主。")},
        {{QStringLiteral("dock"), L10N_VERBATIM("程序坞")},
         L10N_KEY("程序坞 (Dock)"),
         QStringLiteral("dock.rectangle"),
         kCore,
         std::nullopt,
         L10N_KEY("macOS 应用启动台与快速切换栏界面进程。")},
        {{QStringLiteral("controlcenter"), L10N_VERBATIM("控制中心")},
         L10N_KEY("控制中心"),
         QStringLiteral("switch.2"),
         kCore,
         std::nullopt,
         L10N_KEY("系统快捷设置、音量与亮度集成管理中枢。")},
        {{QStringLiteral("notificationcenter"), L10N_VERBATIM("通知中心")},
         L10N_KEY("通知中心"),
         QStringLiteral("bell.badge.fill"),
         kCore,
         std::nullopt,
         L10N_KEY("管理并展示各应用发送的系统级横幅与通知。")},
        {{QStringLiteral("mail"), L10N_VERBATIM("邮件")},
         L10N_KEY("邮件 (Apple Mail)"),
         QStringLiteral("envelope.fill"),
         kMail,
         QStringLiteral("/.cache/evolution"),
         L10N_KEY("macOS 原生电子邮件收发与同步客户端。")},
        {{QStringLiteral("spotlight"), L10N_VERBATIM("聚焦"), QStringLiteral("mds")},
         L10N_KEY("聚焦搜索 (Spotlight)"),
         QStringLiteral("magnifyingglass"),
         kSearch,
         std::nullopt,
         L10N_KEY("macOS 全局快速检索与本地元数据索引引擎。")},
        {{QStringLiteral("windowserver")},
         QStringLiteral("WindowServer"),
         QStringLiteral("macwindow"),
         kCore,
         std::nullopt,
         L10N_KEY("macOS 统一图形显示合成服务，负责渲染所有屏幕窗口与动效。")},
        {{QStringLiteral("kernel")},
         QStringLiteral("kernel_task"),
         QStringLiteral("cpu.fill"),
         kCore,
         std::nullopt,
         L10N_KEY("macOS 操作内核，负责硬件调度与温控管理。")},
        {{QStringLiteral("widgetkitex")},
         L10N_KEY("系统小组件服务"),
         QStringLiteral("square.grid.2x2"),
         kCore,
         std::nullopt,
         L10N_KEY("macOS 桌面小组件与状态栏控件渲染服务。")},
        {{QStringLiteral("openandsavepanel")},
         L10N_KEY("文件选取对话框服务"),
         QStringLiteral("doc.badge.arrow.up"),
         kCore,
         std::nullopt,
         L10N_KEY("macOS 系统原生文件打开与保存面板桥接进程。")},
        {{QStringLiteral("safariplatformsupport"), L10N_VERBATIM("自动填充")},
         L10N_KEY("密码与自动填充服务"),
         QStringLiteral("key.fill"),
         kPassword,
         std::nullopt,
         L10N_KEY("macOS 系统级密码钥匙串与表单自动填充引擎。")},
        {{QStringLiteral("webkit.webcontent")},
         L10N_KEY("WebKit 网页渲染进程"),
         QStringLiteral("globe"),
         kCore,
         std::nullopt,
         L10N_KEY("负责沙盒内渲染网页及 HTML 视图的系统服务。")},
    }};
    return table;
}

bool isWordCharacter(QChar c)
{
    // Everything else is a boundary, including the underscore, dot, hyphen and space. That is why
    // "kernel" stands as a word in "kernel_task" and "dock" in "com.apple.dock", but not in
    // "kerneloops" or "dockerd".
    return c.isLetterOrNumber();
}

// "dock" and "kernel" name whole processes (Dock, kernel_task); as plain substrings they
// also caught Linux daemons such as dockerd or kerneloops, so they must stand as words.
bool containsWord(const QString& key, const QString& word)
{
    // A failed hit does not end the search, since a later one may be bounded. In "dockerd dock"
    // the hit at 0 is followed by "e" and is rejected; the next, at 8, ends at 12, the end of the
    // key, and is accepted.
    for (qsizetype at = key.indexOf(word); at >= 0; at = key.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        // The test for the edge of the key must come first: it keeps at() from being called with
        // index -1 here, and with an index past the end on the next line.
        const bool boundedBefore = at == 0 || !isWordCharacter(key.at(at - 1));
        const bool boundedAfter = end == key.size() || !isWordCharacter(key.at(end));
        if (boundedBefore && boundedAfter)
            return true;
    }
    return false;
}

bool matches(const QString& key, const QString& word)
{
    // Whole-word matching is chosen by the word itself, not by its row. A new table word that
    // needs it has to be added here, or it will match anywhere inside the key.
    if (word == QLatin1String("dock") || word == QLatin1String("kernel"))
        return containsWord(key, word);
    return key.contains(word);
}

// Joins a table row with the figures of one process. Name and insight are looked up in the current
// language at this point, while the category is passed on as its key.
ProcessDescription fromRow(const Row& row, const QString& memory, const QString& suffix, const QString& home)
{
    std::optional<QString> cache;
    // home is expected without a trailing slash: "/home/user" and "/.cache/google-chrome" give
    // "/home/user/.cache/google-chrome". Whether the folder exists is not checked here.
    if (row.cacheFolder)
        cache = home + *row.cacheFolder;
    // The list order is fixed by the insight texts: the suffix is argument 1 and the memory text
    // argument 2. Some texts use only the second or neither, which is why the placeholders are
    // numbered.
    return {AppLocalization::string(row.displayName), row.icon, row.category, cache,
            AppLocalization::format(row.insight, {suffix, memory})};
}

} // namespace

QString KnownProcessTable::memoryText(qint64 memory)
{
    // 1048576 is the number of bytes in a MiB, so 524288000 bytes give 500 and 2147483648 give
    // 2048.
    const double mb = double(memory) / 1048576.0;
    // The unit is chosen before rounding: 1536 MiB reads "1.5 GB", but 1023.7 MiB is still below
    // the limit and reads "1024 MB".
    if (mb >= 1024.0)
        return QString::asprintf("%.1f GB", mb / 1024.0);
    return QString::asprintf("%.0f MB", mb);
}

QString KnownProcessTable::processCountSuffix(int processCount)
{
    // Zero and negative counts are treated like a single process and add nothing to the sentence.
    if (processCount < 2)
        return {};
    // The leading space belongs to the suffix, so the insight texts have none before %1$@ and
    // close up cleanly when it is empty.
    return QStringLiteral(" (")
           + AppLocalization::formatCount(processCount, L10N_KEY("monitor.process-count.one.format"),
                                          L10N_KEY("共 %lld 个进程"), {processCount})
           + QLatin1Char(')');
}

// Returns the same untranslated text that the messaging row carries, so it can be compared
// directly with ProcessDescription::category. A translated label would not match.
QString KnownProcessTable::messagingCategory()
{
    return kMessaging;
}

QString KnownProcessTable::officeCategory()
{
    return kOffice;
}

ProcessDescription KnownProcessTable::describe(const QString& rawName, const QString& bundleId, qint64 memory,
                                               bool isRegular, int processCount)
{
    // There is no sandbox container on this platform: caches live in the user's own home.
    return describe(rawName, bundleId, memory, isRegular, processCount, QDir::homePath());
}

ProcessDescription KnownProcessTable::describe(const QString& rawName, const QString& bundleId, qint64 memory,
                                               bool isRegular, int processCount, const QString& home)
{
    // The space keeps the end of the name and the start of the id from running together. It stops
    // a search word from matching across the join, and lets a name such as "Dock" still end at a
    // word boundary.
    const QString key = (rawName + QLatin1Char(' ') + bundleId).toLower();
    const QString memoryString = memoryText(memory);
    const QString suffix = processCountSuffix(processCount);
    const auto& table = rows();

    // The password helper's name also holds "safari", so it is tested before the browser.
    if (key.contains(QLatin1String("chrome")))
        return fromRow(table[0], memoryString, suffix, home);
    // Row 26 holds this word, but the loop would stop at row 1, whose "safari" is part of it. The
    // row's other search word is still found by the loop.
    if (key.contains(QLatin1String("safariplatformsupport")))
        return fromRow(table[26], memoryString, suffix, home);
    // Row order outranks word order: any word of an earlier row beats every word of a later one,
    // however exact the later match would be.
    for (const Row& row : table) {
        for (const QString& word : row.words) {
            if (matches(key, word))
                return fromRow(row, memoryString, suffix, home);
        }
    }

    // No row matched, so the name is shown as the system gave it, in its own case. Without one,
    // the last part of the bundle id serves: "org.example.viewer" gives "viewer", and an id
    // without dots is used whole.
    QString name = rawName;
    if (name.isEmpty())
        name = bundleId.isEmpty() ? AppLocalization::string(QStringLiteral("未知进程"))
                                  : bundleId.split(QLatin1Char('.')).last();
    // Both general descriptions leave the cache folder unset, because nothing is known about where
    // an unlisted program keeps its files.
    if (isRegular) {
        return {name, QStringLiteral("app.fill"), kDesktopApp, std::nullopt,
                AppLocalization::format(QStringLiteral("活跃桌面应用程序%1$@，当前占用 %2$@ 运行内存。"),
                                        {suffix, memoryString})};
    }
    return {name, QStringLiteral("gearshape.fill"), kBackground, std::nullopt,
            AppLocalization::format(QStringLiteral("系统后台基础服务%1$@，当前占用 %2$@ 运行内存。"),
                                    {suffix, memoryString})};
}
