/*
 * Supplies the texts, symbols and sort order for startup items. Each type has a fixed raw value
 * for storage, and a title key and symbol looked up in tables. Display names are worked out from
 * an item's label, with its own name and its program path as later sources, and fall back to the
 * last part of the label. Sorting then relies on the finished display names, so these have to be
 * set before the list is sorted.
 */
#include "Features/Organization/StartupItems/StartupItem.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <array>

// Also the source of allCases, and through it of the values fromRawValue can find: a type left out
// here would be missing from both. The row order is the order in which the cases are listed.
constexpr EnumText<StartupItemType> startupTypeTitleKeys[] = {
    {StartupItemType::userAgent, u"startup-items.type-user-agent"},
    {StartupItemType::systemAgent, u"startup-items.type-system-agent"},
    {StartupItemType::systemDaemon, u"startup-items.type-system-daemon"},
};

constexpr EnumText<StartupItemType> startupTypeSymbols[] = {
    {StartupItemType::userAgent, u"person.badge.shield.checkmark.fill"},
    {StartupItemType::systemAgent, u"gearshape.2.fill"},
    {StartupItemType::systemDaemon, u"server.rack"},
};

QList<StartupItemType> StartupItemTypes::allCases()
{
    return EnumTexts::cases(startupTypeTitleKeys);
}

// The raw values are stored Chinese texts, marked verbatim for the string-table check, so they
// stay a switch rather than a table of plain literals.
QString StartupItemTypes::rawValue(StartupItemType type)
{
    switch (type) {
    case StartupItemType::userAgent:
        return L10N_VERBATIM("用户登录自启项");
    case StartupItemType::systemAgent:
        return L10N_VERBATIM("全局自启服务");
    case StartupItemType::systemDaemon:
        return L10N_VERBATIM("系统后台守护服务");
    }
    // Reached only by a value outside the enumerators; the result is a null string.
    return {};
}

std::optional<StartupItemType> StartupItemTypes::fromRawValue(const QString& raw)
{
    // Searches by calling rawValue for the cases, so reading and writing share one set of texts
    // and cannot drift apart.
    return caseForRawValue(allCases(), rawValue, raw);
}

QString StartupItemTypes::titleKey(StartupItemType type)
{
    return EnumTexts::text(startupTypeTitleKeys, type);
}

QString StartupItemTypes::localizedTitle(StartupItemType type)
{
    return AppLocalization::string(titleKey(type));
}

QString StartupItemTypes::systemImage(StartupItemType type)
{
    return EnumTexts::text(startupTypeSymbols, type);
}

namespace {
struct StartupNameRow {
    std::initializer_list<const char*> needles;
    QString name;
};

// Known products, first match wins; needles are lower-case substrings of the label.
const std::array<StartupNameRow, 31>& startupNameRows()
{
    // Built once, on the first call. The array size is fixed: an extra row needs a larger count,
    // and a count that is too large leaves rows without needles, which match nothing. Row order
    // matters where needles overlap: a label containing both "wechat" and "qq" takes the earlier
    // WeChat row. A needle with a capital letter would never match, since the label is lower-cased
    // first.
    static const std::array<StartupNameRow, 31> rows{{
        {{"tencent.lemon", "lemonmonitor"}, L10N_VERBATIM("腾讯 Lemon 状态监控服务")},
        {{"clash-verge", "clash"}, L10N_VERBATIM("Clash Verge 代理服务")},
        {{"awesun", "oray"}, L10N_VERBATIM("向日葵远程控制守护服务")},
        {{"uuremote"}, L10N_VERBATIM("网易 UU 远程控制服务")},
        {{"cleanmymac"}, L10N_VERBATIM("CleanMyMac 监控助手")},
        {{"mysql"}, L10N_VERBATIM("MySQL 数据库后台服务")},
        {{"mongodb"}, L10N_VERBATIM("MongoDB 数据库后台服务")},
        {{"sangfor", "ecagent"}, L10N_VERBATIM("深信服 EasyConnect 代理服务")},
        {{"rustdesk"}, L10N_VERBATIM("RustDesk 远程桌面服务")},
        {{"google.keystone"}, L10N_VERBATIM("Google 软件升级助手")},
        {{"google.chrome"}, L10N_VERBATIM("Google Chrome 启动助手")},
        {{"googleupdater"}, L10N_VERBATIM("Google 自动更新守护服务")},
        {{"xinwechat", "wechat"}, L10N_VERBATIM("微信自启支持组件")},
        {{"microsoft.autoupdate"}, L10N_VERBATIM("微软 Office 自动更新助手")},
        {{"microsoft.teams"}, L10N_VERBATIM("Microsoft Teams 启动组件")},
        {{"microsoft.onedrive"}, L10N_VERBATIM("OneDrive 云盘同步助手")},
        {{"docker"}, L10N_VERBATIM("Docker 容器后台守护进程")},
        {{"spotify"}, L10N_VERBATIM("Spotify 音乐开机启动")},
        {{"adobe", "creativecloud", "armdc"}, L10N_VERBATIM("Adobe 创意云后台自启服务")},
        {{"steam", "valvesoftware"}, L10N_VERBATIM("Steam 游戏客户端启动项")},
        {{"baidu"}, L10N_VERBATIM("百度网盘/输入法自启服务")},
        {{"alipay"}, L10N_VERBATIM("支付宝安全守护服务")},
        {{"dropbox"}, L10N_VERBATIM("Dropbox 云存储同步服务")},
        {{"jetbrains"}, L10N_VERBATIM("JetBrains Toolbox 启动项")},
        {{"1password"}, L10N_VERBATIM("1Password 密码填充助手")},
        {{"zoom"}, L10N_VERBATIM("Zoom 会议自启组件")},
        {{"notion"}, L10N_VERBATIM("Notion 知识库自动更新")},
        {{"telegram"}, L10N_VERBATIM("Telegram 消息同步服务")},
        {{"qq"}, L10N_VERBATIM("腾讯 QQ 登录辅助服务")},
        {{"v2ray", "trojan"}, L10N_VERBATIM("网络代理辅助守护服务")},
        {{"java", "oracle"}, L10N_VERBATIM("Java 运行环境自动更新")},
    }};
    return rows;
}
} // namespace

// Example: "com.example.sync.service" loses ".service" and then yields its last piece, "sync". A
// label without dots comes back whole.
QString StartupItemNames::shortName(const QString& label)
{
    QString rest = label;
    // The kind endings say nothing about the product.
    rest.remove(QStringLiteral(".desktop"));
    rest.remove(QStringLiteral(".service"));
    const QStringList pieces = rest.split(QLatin1Char('.'));
    return pieces.isEmpty() ? label : pieces.constLast();
}

// Tries the sources in a fixed order and returns the first usable one. The product table comes
// before the item's own name, so a known product reads the same whatever name the item carries.
QString StartupItemNames::friendlyName(const QString& label, const std::optional<QString>& program,
                                       const QString& ownName)
{
    const QString shortText = shortName(label);
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    // Only the last piece of the label is tested; if it already contains Chinese characters, it is
    // used as it stands.
    if (shortText.contains(han))
        return shortText;
    const QString lower = label.toLower();
    for (const StartupNameRow& row : startupNameRows())
        for (const char* needle : row.needles)
            if (lower.contains(QLatin1String(needle)))
                return row.name;
    // A name of nothing but white space counts as no name.
    const QString own = ownName.trimmed();
    if (!own.isEmpty())
        return own;
    if (program && !program->isEmpty()) {
        const QString fileName = QFileInfo(*program).fileName();
        // Only the last extension goes: "a.b.sh" names "a.b".
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        // The test is for a dot past the first character, so ".helper" stays whole instead of
        // becoming empty, while "sync.sh" gives "sync".
        const QString base = dot > 0 ? fileName.left(dot) : fileName;
        // "launch.sh" gives "launch", which is passed over in favour of the short label. So is a
        // path ending in a slash, which has no file name.
        if (!base.isEmpty() && base != QLatin1String("launch"))
            return base;
    }
    return shortText;
}

// Sorts in place and stably, so items that compare equal, such as "Sync" and "sync", keep their
// incoming order. Numeric mode puts "Agent 2" before "Agent 10".
void sortStartupItems(QList<StartupItem>& items)
{
    // The C locale collates byte by byte and ignores numeric mode; people read names in a
    // language, so fall back to English there.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(items.begin(), items.end(), [&collator](const StartupItem& a, const StartupItem& b) {
        // Items that start here come first. Names are compared only when both items agree on this,
        // which keeps the ordering consistent, as the sort requires.
        if (a.startsHere() != b.startsHere())
            return a.startsHere();
        return collator.compare(a.displayName, b.displayName) < 0;
    });
}
