/*
 * Resolves keys to texts through JSON tables that are read on first use and kept in one
 * process-wide cache. string() settles the language code, tells the observer and hands over to
 * lookup(), which walks the fallbacks; format() and formatCount() build on string(). All shared
 * state sits in one struct behind a mutex that is not recursive, so the helpers that take it are
 * called only after the caller has released it.
 */
#include "Core/Localization/AppLocalization.h"

#include "Core/Localization/AppLanguage.h"
#include "Core/Localization/PrintfFormat.h"
#include "Core/Services/AppInformation.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>

#include <memory>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcI18n, "tolvane.i18n")

using Table = QHash<QString, QString>;

// `lock` guards all the other fields, the root included.
struct Tables {
    std::mutex lock;
    QString root = QStringLiteral(":/i18n");
    // Cached tables are never modified, and each reader holds its own reference, so a lookup can
    // finish with its table after setTableRoot() has emptied the cache.
    QHash<QString, std::shared_ptr<const Table>> cache;
    int opened = 0;
    // What has been logged since the last reset, so each gap is logged once.
    QSet<QString> reported;
    // Codes whose own table is missing or damaged: their warning covers every key.
    QSet<QString> unusable;
    // Shared so that string() can copy the pointer under the lock and then call the observer
    // without it, even if another thread replaces it meanwhile.
    std::shared_ptr<const AppLocalization::LookupObserver> observer;
};

Tables& tables()
{
    // Never destroyed: lookups from worker threads may still run while the process exits.
    static auto* t = new Tables;
    return *t;
}

// Logs `message` unless `what` has been logged already. Takes the lock.
void reportOnce(const QString& what, const QString& message)
{
    {
        Tables& t = tables();
        std::lock_guard guard(t.lock);
        if (t.reported.contains(what))
            return;
        t.reported.insert(what);
    }
    // Logged after the lock is released, because an installed message handler may run code that
    // looks up texts.
    qCWarning(lcI18n).noquote() << message;
}

QString tablePath(const QString& root, const QString& code)
{
    return root + u'/' + code + QStringLiteral("/Localizable.json");
}

struct ReadTable {
    std::shared_ptr<const Table> table; // null when the file is missing or damaged
    QString problem;                    // why there is no table (or why entries were left out)
};

ReadTable readTable(const QString& path)
{
    QFile f(path);
    // tableForCode() compares against this exact wording to decide whether to try the root's
    // table, so the two must change together.
    if (!f.exists())
        return {nullptr, QStringLiteral("is missing")};
    if (!f.open(QIODevice::ReadOnly))
        return {nullptr, QStringLiteral("cannot be read: ") + f.errorString()};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return {nullptr, QStringLiteral("is damaged: %1 at byte %2").arg(error.errorString()).arg(error.offset)};
    if (!doc.isObject())
        return {nullptr, QStringLiteral("is damaged: not a JSON object")};
    const QJsonObject o = doc.object();
    auto table = std::make_shared<Table>();
    table->reserve(o.size());
    // Entries that are not strings do not spoil the table: {"a": "x", "b": 3} gives a table with
    // "a" and a problem that mentions 1 entry.
    int skipped = 0;
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.value().isString())
            table->insert(it.key(), it.value().toString());
        else
            ++skipped;
    }
    QString problem;
    if (skipped > 0)
        problem = QStringLiteral("has %1 entries that are not text; they are left out").arg(skipped);
    return {table, problem};
}

// The table of one language code, opened once per process. A code without a folder gets
// the root's own table (usually none, so every key falls through to English); a damaged
// table counts as empty.
std::shared_ptr<const Table> tableForCode(const QString& code)
{
    Tables& t = tables();
    QString problem;
    std::shared_ptr<const Table> table;
    {
        // Held while the file is read, so two threads asking for the same code cannot both open
        // it; other lookups wait meanwhile.
        std::lock_guard guard(t.lock);
        if (auto it = t.cache.constFind(code); it != t.cache.cend())
            return it.value();
        const QString path = tablePath(t.root, code);
        ReadTable own = readTable(path);
        table = own.table;
        if (!own.problem.isEmpty())
            problem = QStringLiteral("String table %1 %2").arg(path, own.problem);
        if (!table) {
            // Marked even if the root's table then stands in, so lookup() does not log each key
            // that falls back from this code.
            t.unusable.insert(code);
            if (own.problem == u"is missing")
                table = readTable(t.root + QStringLiteral("/Localizable.json")).table;
        }
        // An empty table is cached too, so the result is never null and a bad file is not read
        // again until the root is reset.
        if (!table)
            table = std::make_shared<const Table>();
        ++t.opened;
        t.cache.insert(code, table);
    }
    if (!problem.isEmpty())
        reportOnce(QStringLiteral("table:") + code,
                   problem
                       + (code == u"en" ? QStringLiteral("; texts fall back to their keys")
                                        : QStringLiteral("; texts fall back to English, then to their keys")));
    return table;
}

// A plain substring test, so it works for both "zh-TW" and "zh_TW".
bool namesTraditionalRegion(const QString& text)
{
    return text.contains(u"Hant") || text.contains(u"TW") || text.contains(u"HK") || text.contains(u"MO");
}

bool isUnusable(const QString& code)
{
    std::lock_guard guard(tables().lock);
    return tables().unusable.contains(code);
}

// For "zh-Hant" and a key found only in English, the English text is returned and the gap is
// logged once under "zh-Hant:" plus the key. If the code's own table is unusable, that log is
// skipped.
QString lookup(const QString& code, const QString& key)
{
    if (auto table = tableForCode(code); table) {
        if (auto it = table->constFind(key); it != table->cend())
            return it.value();
    }
    bool englishUsable = true;
    if (code != u"en") {
        const QString root = [] {
            std::lock_guard guard(tables().lock);
            return tables().root;
        }();
        // Checked first because tableForCode() would put the root's table in place of a missing
        // English one, and would count it as opened.
        if (QFile::exists(tablePath(root, QStringLiteral("en")))) {
            auto english = tableForCode(QStringLiteral("en"));
            // Must come after tableForCode(), since opening the table is what marks the code as
            // unusable.
            englishUsable = !isUnusable(QStringLiteral("en"));
            if (auto it = english->constFind(key); it != english->cend()) {
                if (!isUnusable(code))
                    reportOnce(code + u':' + key,
                               QStringLiteral("No %1 text for \"%2\"; showing the English text").arg(code, key));
                return it.value();
            }
        } else {
            englishUsable = false;
            // The same "table:en" mark that tableForCode() uses, so a missing English table is
            // logged once whichever path notices it.
            reportOnce(QStringLiteral("table:en"),
                       QStringLiteral("String table %1 is missing; texts fall back to their keys")
                           .arg(tablePath(root, QStringLiteral("en"))));
        }
    } else {
        englishUsable = !isUnusable(code);
    }
    // Without a usable English table its own warning already covers the key, so nothing is logged
    // per key.
    if (englishUsable)
        reportOnce(QStringLiteral("key:") + key,
                   QStringLiteral("No text for \"%1\" in any string table; showing the key").arg(key));
    return key;
}

} // namespace

QString AppLocalization::languageCode(const QString& preferredLanguage)
{
    // Has to precede the "zh" test, which "zh-Hant-HK" would also pass.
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
    case AppLanguage::SimplifiedChinese:
        return QStringLiteral("zh-Hans");
    case AppLanguage::TraditionalChinese:
        return QStringLiteral("zh-Hant");
    case AppLanguage::English:
        return QStringLiteral("en");
    case AppLanguage::System:
        break;
    }
    // The first entry that names a known language wins: "fr-FR", "zh-TW", "en-US" gives "zh-Hant",
    // as the French entry yields an empty code and is passed over.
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
    case AppLanguage::SimplifiedChinese:
        return QLocale(QStringLiteral("zh-Hans"));
    case AppLanguage::TraditionalChinese:
        return QLocale(QStringLiteral("zh-Hant"));
    case AppLanguage::English:
        return QLocale(QStringLiteral("en"));
    case AppLanguage::System:
        break;
    }
    return QLocale::system();
}

QString AppLocalization::languageCode(const QLocale& locale)
{
    // The name has the form "zh_TW" and carries no script, hence the separate script check. Unlike
    // the overload for preferred languages, this one answers "en" for other languages, never an
    // empty code.
    const QString identifier = locale.name();
    if (namesTraditionalRegion(identifier) || locale.script() == QLocale::TraditionalHanScript)
        return QStringLiteral("zh-Hant");
    if (locale.language() == QLocale::Chinese || identifier.startsWith(u"zh"))
        return QStringLiteral("zh-Hans");
    return QStringLiteral("en");
}

QString AppLocalization::string(const QString& key, const std::optional<QLocale>& locale)
{
    std::shared_ptr<const LookupObserver> observer;
    {
        std::lock_guard guard(tables().lock);
        observer = tables().observer;
    }
    // Called without the lock, so an observer may replace or remove itself without a deadlock.
    if (observer)
        (*observer)(key);
    return lookup(locale ? languageCode(*locale) : currentLanguageCode(), key);
}

bool AppLocalization::hasKey(const QString& text)
{
    // Asks the tables directly instead of going through lookup(), so a text that is no key is not
    // logged as a gap.
    for (const QString& code : {currentLanguageCode(), QStringLiteral("en")})
        if (auto table = tableForCode(code); table && table->contains(text))
            return true;
    return false;
}

QString AppLocalization::format(const QString& key, const QVariantList& arguments, const std::optional<QLocale>& locale)
{
    // Under "system", the table follows the preferred languages exactly as `string` does,
    // so plain and formatted texts never come from two different languages.
    const QString text = string(key, locale);
    return PrintfFormat::format(text, arguments, locale ? *locale : selectedLocale());
}

QString AppLocalization::formatCount(qint64 count, const QString& oneKey, const QString& otherKey,
                                     const QVariantList& arguments, const std::optional<QLocale>& locale)
{
    return format(count == 1 ? oneKey : otherKey, arguments, locale);
}

// The reports and unusable codes belong to the old root and go with it, so gaps under the new root
// are logged afresh.
void AppLocalization::setTableRoot(const QString& root)
{
    Tables& t = tables();
    std::lock_guard guard(t.lock);
    t.root = root;
    t.cache.clear();
    t.opened = 0;
    t.reported.clear();
    t.unusable.clear();
}

int AppLocalization::tablesOpened()
{
    std::lock_guard guard(tables().lock);
    return tables().opened;
}

void AppLocalization::setLookupObserver(LookupObserver observer)
{
    // An empty function becomes a null pointer, which string() reads as no observer.
    auto shared = observer ? std::make_shared<const LookupObserver>(std::move(observer)) : nullptr;
    std::lock_guard guard(tables().lock);
    tables().observer = std::move(shared);
}
