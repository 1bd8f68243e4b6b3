/*
 * Turns a process's raw name and bundle identifier into a display name, icon, category, optional
 * cache folder and one-line insight. Both describe() overloads end in the same search: name and
 * identifier are joined into a lower-case key, and the first table row with a matching word
 * supplies the description. Row order is therefore part of the logic. A process that matches no
 * row gets a generic description that depends on whether it is a regular application. The texts
 * are kept in Chinese here and are not translated in this code.
 */
#include "Features/Organization/SystemMonitor/KnownProcessTable.h"

#include <QDir>
#include <QStringList>

#include <array>

namespace {

// One known program, or a family of processes shown under one name. The initialisers in rows()
// fill the fields by position, so reordering the members would silently swap texts of the same
// type.
struct Row {
    // Any one of these is enough for a match. They must be lower case, because describe()
    // lower-cases the key and the comparison itself is case-sensitive.
    QStringList words;
    QString displayName;
    QString icon;
    QString category;
    // Starts with a slash, since fromRow() appends it directly to the home path. nullopt means
    // that no cache folder is offered for the program.
    std::optional<QString> cacheFolder; // below the home folder
    QString insight;                    // {M}: memory text, {S}: process-count suffix
};

// The category texts are shared by the table, the generic descriptions and the public category
// getters, so a category can be compared with a getter's result by plain equality.
const QString kBrowser = QStringLiteral("网页浏览器");
const QString kDeveloper = QStringLiteral("开发者工具");
const QString kAgent = QStringLiteral("智能开发代理");
const QString kCore = QStringLiteral("系统核心");
const QString kMessaging = QStringLiteral("即时通讯");
const QString kOffice = QStringLiteral("办公协同");
const QString kProgram = QStringLiteral("效率工具");
const QString kNotes = QStringLiteral("笔记知识");
const QString kDesign = QStringLiteral("设计创作");
const QString kRemote = QStringLiteral("远程控制");
const QString kNetwork = QStringLiteral("网络代理");
const QString kInputMethod = QStringLiteral("输入引擎");
const QString kMail = QStringLiteral("电子邮件");
const QString kSearch = QStringLiteral("搜索索引");
const QString kPassword = QStringLiteral("密码安全");
// This category and the next are used only by the generic descriptions at the end of describe(),
// not by a table row.
const QString kDesktopApp = QStringLiteral("桌面应用");
const QString kBackground = QStringLiteral("后台服务");

// Cache folders are the XDG counterparts of the applications' cache folders.
const std::array<Row, 28>& rows()
{
    // Built on the first call and then shared. The category constants above are copied into it, so
    // that call must come after they are initialised. Earlier rows win: "xcode" and "claude-code"
    // both contain "code" and have to stay above the row that lists "code". The array size must
    // follow the number of rows: one row too many does not compile, while one too few leaves a
    // blank row without words, which never matches. describe() also addresses two rows by index.
    static const std::array<Row, 28> table = {{
        {{QStringLiteral("chrome")}, QStringLiteral("Google Chrome"), QStringLiteral("globe"), kBrowser,
         QStringLiteral("/.cache/google-chrome"),
         QStringLiteral("包含网页标签页与扩展运行时{S}，已占用 {M} 内存，建议释放闲置标签页。")},
        {{QStringLiteral("safari")}, QStringLiteral("Safari 浏览器"), QStringLiteral("safari"), kBrowser,
         QStringLiteral("/.cache/com.apple.Safari"),
         QStringLiteral("macOS 原生浏览器{S}，占用 {M} 内存，可清理历史网页缓存腾出空间。")},
        {{QStringLiteral("xcode")}, QStringLiteral("Xcode"), QStringLiteral("hammer.fill"), kDeveloper,
         QStringLiteral("/.cache/Xcode/DerivedData"),
         QStringLiteral("Apple 官方集成开发套件，当前占用 {M} 内存，伴随构建产物与索引缓存。")},
        {{QStringLiteral("wechat"), QStringLiteral("weixin"), QStringLiteral("xinwechat")}, QStringLiteral("微信"),
         QStringLiteral("message.fill"), kMessaging, QStringLiteral("/.xwechat"),
         QStringLiteral("日常即时通讯工具{S}，包含聊天图片、文件预览与小程序渲染，已占用 {M} 内存。")},
        {{QStringLiteral("wework"), QStringLiteral("企业微信")}, QStringLiteral("企业微信"), QStringLiteral("briefcase.fill"),
         kOffice, QStringLiteral("/.cache/com.tencent.WeWorkMac"),
         QStringLiteral("企业级沟通与办公协同台，当前平稳运行，占用 {M} 内存。")},
        {{QStringLiteral("lark"), QStringLiteral("feishu")}, QStringLiteral("飞书 (Feishu)"),
         QStringLiteral("paperplane.fill"), kOffice, QStringLiteral("/.cache/com.electron.lark"),
         QStringLiteral("多维办公与文档协作中心{S}，已占用 {M} 内存。")},
        {{QStringLiteral("wemeetapp")}, QStringLiteral("VooV Meet"), QStringLiteral("person.2.fill"), kOffice, std::nullopt,
         QStringLiteral("办公协同辅助工具，活跃运行中，占用 {M} 内存。")},
        {{QStringLiteral("claude-code"), QStringLiteral("gemini")}, QStringLiteral("Claude Code"),
         QStringLiteral("chevron.left.forwardslash.chevron.right"), kAgent, std::nullopt,
         QStringLiteral("高级智能编程辅助代理运行时{S}，持续监听与协作中。")},
        {{QStringLiteral("tolvane"), QStringLiteral("corvimo"), QStringLiteral("托尔瓦工具")},
         QStringLiteral("Tolvane (当前应用)"), QStringLiteral("sparkles.rectangle.stack.fill"), kProgram, std::nullopt,
         QStringLiteral("本地轻量化 AI 生产力与系统增强工具箱，安全沙盒运行中。")},
        {{QStringLiteral("studio"), QStringLiteral("android")}, QStringLiteral("Android Studio"),
         QStringLiteral("laptopcomputer.and.arrow.down"), kDeveloper, std::nullopt,
         QStringLiteral("Google 官方 Android 应用开发 IDE，占用 {M} 内存。")},
        {{QStringLiteral("obsidian")}, QStringLiteral("Obsidian"), QStringLiteral("note.text"), kNotes,
         QStringLiteral("/.config/obsidian/Cache"), QStringLiteral("本地 Markdown 知识库与笔记工具，占用 {M} 内存。")},
        {{QStringLiteral("code"), QStringLiteral("vscode")}, QStringLiteral("Visual Studio Code"),
         QStringLiteral("chevron.left.forwardslash.chevron.right"), kDeveloper, QStringLiteral("/.config/Code/Cache"),
         QStringLiteral("轻量级现代代码编辑器与插件运行时。")},
        {{QStringLiteral("figma")}, QStringLiteral("Figma"), QStringLiteral("paintbrush.fill"), kDesign, std::nullopt,
         QStringLiteral("矢量界面与体验设计工具，包含画布图形渲染缓存。")},
        {{QStringLiteral("uuremote"), QStringLiteral("uu远程")}, QStringLiteral("UU远程"), QStringLiteral("display"), kRemote,
         std::nullopt, QStringLiteral("低延迟高清远程桌面控制端，占用 {M} 内存。")},
        {{QStringLiteral("clash"), QStringLiteral("verge")}, QStringLiteral("Clash Verge"), QStringLiteral("network"),
         kNetwork, std::nullopt, QStringLiteral("网络协议分流与代理管理工具。")},
        {{QStringLiteral("wetype"), QStringLiteral("微信输入法")}, QStringLiteral("微信输入法"), QStringLiteral("keyboard.fill"),
         kInputMethod, std::nullopt, QStringLiteral("中文智能输入法引擎与服务扩展{S}。")},
        {{QStringLiteral("finder"), QStringLiteral("访达")}, QStringLiteral("访达 (Finder)"), QStringLiteral("folder.fill"),
         kCore, std::nullopt, QStringLiteral("macOS 核心文件管理与桌面窗口宿主。")},
        {{QStringLiteral("dock"), QStringLiteral("程序坞")}, QStringLiteral("程序坞 (Dock)"), QStringLiteral("dock.rectangle"),
         kCore, std::nullopt, QStringLiteral("macOS 应用启动台与快速切换栏界面进程。")},
        {{QStringLiteral("controlcenter"), QStringLiteral("控制中心")}, QStringLiteral("控制中心"), QStringLiteral("switch.2"),
         kCore, std::nullopt, QStringLiteral("系统快捷设置、音量与亮度集成管理中枢。")},
        {{QStringLiteral("notificationcenter"), QStringLiteral("通知中心")}, QStringLiteral("通知中心"),
         QStringLiteral("bell.badge.fill"), kCore, std::nullopt, QStringLiteral("管理并展示各应用发送的系统级横幅与通知。")},
        {{QStringLiteral("mail"), QStringLiteral("邮件")}, QStringLiteral("邮件 (Apple Mail)"), QStringLiteral("envelope.fill"),
         kMail, QStringLiteral("/.cache/evolution"), QStringLiteral("macOS 原生电子邮件收发与同步客户端。")},
        {{QStringLiteral("spotlight"), QStringLiteral("聚焦"), QStringLiteral("mds")}, QStringLiteral("聚焦搜索 (Spotlight)"),
         QStringLiteral("magnifyingglass"), kSearch, std::nullopt, QStringLiteral("macOS 全局快速检索与本地元数据索引引擎。")},
        {{QStringLiteral("windowserver")}, QStringLiteral("WindowServer"), QStringLiteral("macwindow"), kCore, std::nullopt,
         QStringLiteral("macOS 统一图形显示合成服务，负责渲染所有屏幕窗口与动效。")},
        {{QStringLiteral("kernel")}, QStringLiteral("kernel_task"), QStringLiteral("cpu.fill"), kCore, std::nullopt,
         QStringLiteral("macOS 操作内核，负责硬件调度与温控管理。")},
        {{QStringLiteral("widgetkitex")}, QStringLiteral("系统小组件服务"), QStringLiteral("square.grid.2x2"), kCore,
         std::nullopt, QStringLiteral("macOS 桌面小组件与状态栏控件渲染服务。")},
        {{QStringLiteral("openandsavepanel")}, QStringLiteral("文件选取对话框服务"), QStringLiteral("doc.badge.arrow.up"),
         kCore, std::nullopt, QStringLiteral("macOS 系统原生文件打开与保存面板桥接进程。")},
        {{QStringLiteral("safariplatformsupport"), QStringLiteral("自动填充")}, QStringLiteral("密码与自动填充服务"),
         QStringLiteral("key.fill"), kPassword, std::nullopt, QStringLiteral("macOS 系统级密码钥匙串与表单自动填充引擎。")},
        {{QStringLiteral("webkit.webcontent")}, QStringLiteral("WebKit 网页渲染进程"), QStringLiteral("globe"), kCore,
         std::nullopt, QStringLiteral("负责沙盒内渲染网页及 HTML 视图的系统服务。")},
    }};
    return table;
}

// Punctuation, spaces and the underscore count as boundaries. That is what lets "kernel" match
// "kernel_task", where a regular expression's word boundary would not, since it treats the
// underscore as part of a word.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber();
}

// "dock" and "kernel" name whole processes (Dock, kernel_task); as plain substrings they
// also caught Linux daemons such as dockerd or kerneloops, so they must stand as words.
bool containsWord(const QString& key, const QString& word)
{
    // Tries every occurrence, because an unbounded one may come before a bounded one. For
    // "dockerd" and "dock", the hit at 0 ends at 4, where "e" follows, and the search from 1 finds
    // nothing, so the result is false. For "dock com.apple.dock" the first hit is followed by a
    // space and is accepted.
    for (qsizetype at = key.indexOf(word); at >= 0; at = key.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        // The test for the start or end of the key comes first, so at() is not called with an
        // index outside the string.
        const bool boundedBefore = at == 0 || !isWordCharacter(key.at(at - 1));
        const bool boundedAfter = end == key.size() || !isWordCharacter(key.at(end));
        if (boundedBefore && boundedAfter)
            return true;
    }
    return false;
}

// Decides how strictly a table word is compared. A new word that is also part of unrelated process
// names has to be added to the condition here, as the table itself cannot ask for whole-word
// matching.
bool matches(const QString& key, const QString& word)
{
    if (word == QLatin1String("dock") || word == QLatin1String("kernel"))
        return containsWord(key, word);
    // A plain substring test lets one word cover helper processes too: "wechat" also matches a key
    // that holds "wechathelper".
    return key.contains(word);
}

// Fills in one row for one process. The insight is copied first because the table is shared and
// constant. An insight without placeholders passes through unchanged, and an empty suffix simply
// removes {S}. The cache path is only composed from strings; whether the folder exists is not
// checked.
ProcessDescription fromRow(const Row& row, const QString& memory, const QString& suffix, const QString& home)
{
    QString insight = row.insight;
    insight.replace(QLatin1String("{S}"), suffix).replace(QLatin1String("{M}"), memory);
    std::optional<QString> cache;
    if (row.cacheFolder)
        cache = home + *row.cacheFolder;
    return {row.displayName, row.icon, row.category, cache, insight};
}

} // namespace

QString KnownProcessTable::memoryText(qint64 memory)
{
    // 1048576 bytes are one MB here. 536870912 bytes give "512 MB"; 1610612736 bytes give 1536 MB,
    // which passes the 1024 limit and becomes "1.5 GB".
    const double mb = double(memory) / 1048576.0;
    if (mb >= 1024.0)
        return QString::asprintf("%.1f GB", mb / 1024.0);
    return QString::asprintf("%.0f MB", mb);
}

QString KnownProcessTable::processCountSuffix(int processCount)
{
    // One process, or a zero or negative count, yields an empty string, so the sentence around {S}
    // reads on without a gap. The leading space belongs to the suffix for the same reason.
    if (processCount < 2)
        return {};
    return QStringLiteral(" (共 ") + QString::number(processCount) + QStringLiteral(" 个进程)");
}

QString KnownProcessTable::messagingCategory()
{
    return kMessaging;
}

QString KnownProcessTable::officeCategory()
{
    return kOffice;
}

// Supplies the current user's home folder and leaves everything else to the overload below, whose
// result depends only on its arguments.
ProcessDescription KnownProcessTable::describe(const QString& rawName, const QString& bundleId, qint64 memory,
                                               bool isRegular, int processCount)
{
    // There is no sandbox container on this platform: caches live in the user's own home.
    return describe(rawName, bundleId, memory, isRegular, processCount, QDir::homePath());
}

ProcessDescription KnownProcessTable::describe(const QString& rawName, const QString& bundleId, qint64 memory,
                                               bool isRegular, int processCount, const QString& home)
{
    // The space keeps a word from matching across the seam between name and identifier, and it
    // serves as a word boundary for containsWord().
    const QString key = (rawName + QLatin1Char(' ') + bundleId).toLower();
    const QString memoryString = memoryText(memory);
    const QString suffix = processCountSuffix(processCount);
    // Rows 0 and 26 are picked by position below. Inserting, removing or moving a row before
    // either of them means changing these indexes as well.
    const auto& table = rows();

    // The password helper's name also holds "safari", so it is tested before the browser.
    if (key.contains(QLatin1String("chrome")))
        return fromRow(table[0], memoryString, suffix, home);
    if (key.contains(QLatin1String("safariplatformsupport")))
        return fromRow(table[26], memoryString, suffix, home);
    // isRegular plays no part for a known program; the first matching row decides everything.
    for (const Row& row : table) {
        for (const QString& word : row.words) {
            if (matches(key, word))
                return fromRow(row, memoryString, suffix, home);
        }
    }

    // Without a raw name, the last part of the identifier stands in: "com.example.tool" becomes
    // "tool". split() on a non-empty string returns at least one part, so last() has an element to
    // return.
    QString name = rawName;
    if (name.isEmpty())
        name = bundleId.isEmpty() ? QStringLiteral("未知进程") : bundleId.split(QLatin1Char('.')).last();
    // An unknown program has no known cache folder, so both generic descriptions carry nullopt and
    // differ only in icon, category and wording.
    if (isRegular) {
        return {name, QStringLiteral("app.fill"), kDesktopApp, std::nullopt,
                QStringLiteral("活跃桌面应用程序") + suffix + QStringLiteral("，当前占用 ") + memoryString
                    + QStringLiteral(" 运行内存。")};
    }
    return {name, QStringLiteral("gearshape.fill"), kBackground, std::nullopt,
            QStringLiteral("系统后台基础服务") + suffix + QStringLiteral("，当前占用 ") + memoryString
                + QStringLiteral(" 运行内存。")};
}
