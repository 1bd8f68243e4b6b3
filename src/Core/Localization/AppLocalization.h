#pragma once

#include <QLocale>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

// Turns a localisation key into the text of the language chosen in the program. Tables are
// "<root>/<code>/Localizable.json" (flat key → text) for the codes "zh-Hans", "zh-Hant" and
// "en"; the fallback is the chosen table, then English, then the key itself. Any thread.
//
// Nothing here fails: a key that no table has shows itself (a Chinese source text reads as
// written), and a table that is missing or damaged counts as empty. Each such gap is logged
// once (category "tolvane.i18n"): a table when it is opened, a key the first time it falls
// back.
class AppLocalization {
public:
    static QString string(const QString& key, const std::optional<QLocale>& locale = std::nullopt);
    // The text of the key with its printf-style conversions filled from `arguments`. The
    // table is chosen as `string` chooses it; numbers follow the locale (the given one, else
    // the locale of the chosen language).
    static QString format(const QString& key, const QVariantList& arguments,
                          const std::optional<QLocale>& locale = std::nullopt);
    // A text about `count` things: `oneKey` when the count is exactly one, else `otherKey`,
    // formatted as `format` does. English words differ between one and many; the Chinese
    // tables give both keys the same text.
    static QString formatCount(qint64 count, const QString& oneKey, const QString& otherKey,
                               const QVariantList& arguments, const std::optional<QLocale>& locale = std::nullopt);
    // Whether `text` is a key of the tables (of the chosen language's table or the English
    // one), for places that take either a key or a finished text. Tells no lookup observer.
    static bool hasKey(const QString& text);

    // The table code used when no locale is given ("app.language", else the preferred
    // languages of the system).
    static QString currentLanguageCode();
    // The locale of the chosen language; the system locale under "system".
    static QLocale selectedLocale();
    // The table code for a locale.
    static QString languageCode(const QLocale& locale);
    // The code for one entry of the preferred-language list, or empty when it names none.
    static QString languageCode(const QString& preferredLanguage);

    // Where the tables live (":/i18n" by default); resets the table cache.
    static void setTableRoot(const QString& root);
    // How many tables have been opened since the last reset (the cache's misses).
    static int tablesOpened();

    // Called with every key that `string` or `format` looks up, on the looking-up thread;
    // empty to stop. For checks that every key a screen uses is in every table.
    using LookupObserver = std::function<void(const QString& key)>;
    static void setLookupObserver(LookupObserver observer);
};

// Marks a localisation key kept in data to be looked up later, so the string-table test
// finds it in the sources.
#define L10N_KEY(key) QStringLiteral(key)
// Marks a Chinese text that is data, never shown (a search word, a stored raw value, a
// language's own name, a message to the developers), so it stays as written in every language.
// The string-table test asks every other Chinese literal of the sources to be a table key.
#define L10N_VERBATIM(text) QStringLiteral(text)
