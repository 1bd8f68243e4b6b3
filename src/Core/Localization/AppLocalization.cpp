#include "Core/Localization/AppLocalization.h"

#include "Core/Localization/AppLanguage.h"
#include "Core/Localization/PrintfFormat.h"
#include "Platform/AppInfo/AppInformation.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <mutex>

namespace {

using Table = QHash<QString, QString>;

struct Tables {
    std::mutex lock;
    QString root = QStringLiteral(":/i18n");
    QHash<QString, std::shared_ptr<const Table>> cache;
    int opened = 0;
};

Tables& tables()
{
    // Never destroyed: lookups from worker threads may still run while the process exits.
    static auto* t = new Tables;
    return *t;
}

std::shared_ptr<const Table> readTable(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    auto table = std::make_shared<Table>();
    table->reserve(o.size());
    for (auto it = o.begin(); it != o.end(); ++it)
        table->insert(it.key(), it.value().toString());
    return table;
}

// The table of one language code, opened once per process. A code without a folder gets
// the root's own table (usually none, so every key falls through to English).
std::shared_ptr<const Table> tableForCode(const QString& code)
{
    Tables& t = tables();
    std::lock_guard guard(t.lock);
    if (auto it = t.cache.constFind(code); it != t.cache.cend())
        return it.value();
    auto table = readTable(t.root + u'/' + code + QStringLiteral("/Localizable.json"));
    if (!table)
        table = readTable(t.root + QStringLiteral("/Localizable.json"));
    if (!table)
        table = std::make_shared<const Table>();
    ++t.opened;
    t.cache.insert(code, table);
    return table;
}

bool namesTraditionalRegion(const QString& text)
{
    return text.contains(u"Hant") || text.contains(u"TW") || text.contains(u"HK") || text.contains(u"MO");
}

QString lookup(const QString& code, const QString& key)
{
    if (auto table = tableForCode(code); table) {
        if (auto it = table->constFind(key); it != table->cend())
            return it.value();
    }
    if (code != u"en") {
        const QString root = [] {
            std::lock_guard guard(tables().lock);
            return tables().root;
        }();
        if (QFile::exists(root + QStringLiteral("/en/Localizable.json"))) {
            auto english = tableForCode(QStringLiteral("en"));
            if (auto it = english->constFind(key); it != english->cend())
                return it.value();
        }
    }
    return key;
}

} // namespace

QString AppLocalization::languageCode(const QString& preferredLanguage)
{
    if (namesTraditionalRegion(preferredLanguage))
        return QStringLiteral("zh-Hant");
    if (preferredLanguage.startsWith(u"zh"))
        return QStringLiteral("zh-Hans");
    if (preferredLanguage.startsWith(u"en"))
        return QStringLiteral("en");
    return {};
}

QString AppLocalization::currentLanguageCode()
{
    switch (AppLanguages::stored()) {
    case AppLanguage::SimplifiedChinese: return QStringLiteral("zh-Hans");
    case AppLanguage::TraditionalChinese: return QStringLiteral("zh-Hant");
    case AppLanguage::English: return QStringLiteral("en");
    case AppLanguage::System: break;
    }
    for (const QString& preferred : AppInformation::current().preferredLanguages()) {
        const QString code = languageCode(preferred);
        if (!code.isEmpty())
            return code;
    }
    return QStringLiteral("en");
}

QLocale AppLocalization::selectedLocale()
{
    switch (AppLanguages::stored()) {
    case AppLanguage::SimplifiedChinese: return QLocale(QStringLiteral("zh-Hans"));
    case AppLanguage::TraditionalChinese: return QLocale(QStringLiteral("zh-Hant"));
    case AppLanguage::English: return QLocale(QStringLiteral("en"));
    case AppLanguage::System: break;
    }
    return QLocale::system();
}

QString AppLocalization::languageCode(const QLocale& locale)
{
    const QString identifier = locale.name();
    if (namesTraditionalRegion(identifier) || locale.script() == QLocale::TraditionalHanScript)
        return QStringLiteral("zh-Hant");
    if (locale.language() == QLocale::Chinese || identifier.startsWith(u"zh"))
        return QStringLiteral("zh-Hans");
    return QStringLiteral("en");
}

QString AppLocalization::string(const QString& key, const std::optional<QLocale>& locale)
{
    return lookup(locale ? languageCode(*locale) : currentLanguageCode(), key);
}

QString AppLocalization::format(const QString& key, const QVariantList& arguments,
                                const std::optional<QLocale>& locale)
{
    // Under "system", the table follows the preferred languages exactly as `string` does,
    // so plain and formatted texts never come from two different languages.
    const QString text = string(key, locale);
    return PrintfFormat::format(text, arguments, locale ? *locale : selectedLocale());
}

QString AppLocalization::formatCount(const QString& key, qlonglong count, const QVariantList& arguments,
                                     const std::optional<QLocale>& locale)
{
    const QString code = locale ? languageCode(*locale) : currentLanguageCode();
    // English has "one" for 1 and "other" for every other count; Chinese has only "other".
    QString text;
    if (code == u"en" && count == 1) {
        const QString singularKey = key + QStringLiteral(".one");
        text = lookup(code, singularKey);
        if (text == singularKey)
            text.clear();
    }
    if (text.isEmpty())
        text = lookup(code, key);
    return PrintfFormat::format(text, arguments, locale ? *locale : selectedLocale());
}

void AppLocalization::setTableRoot(const QString& root)
{
    Tables& t = tables();
    std::lock_guard guard(t.lock);
    t.root = root;
    t.cache.clear();
    t.opened = 0;
}

int AppLocalization::tablesOpened()
{
    std::lock_guard guard(tables().lock);
    return tables().opened;
}
