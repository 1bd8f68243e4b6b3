#pragma once

#include <QLocale>
#include <QString>
#include <QVariantList>

#include <optional>

// Turns a localisation key into the text of the language chosen in the program. Tables are
// "<root>/<code>/Localizable.json" (flat key → text) for the codes "zh-Hans", "zh-Hant" and
// "en"; the fallback is the chosen table, then English, then the key itself. Any thread.
class AppLocalization {
public:
    static QString string(const QString& key, const std::optional<QLocale>& locale = std::nullopt);
    // The text of the key with its printf-style conversions filled from `arguments`. The
    // table is chosen as `string` chooses it; numbers follow the locale (the given one, else
    // the locale of the chosen language).
    static QString format(const QString& key, const QVariantList& arguments,
                          const std::optional<QLocale>& locale = std::nullopt);

    // `format` for a text that counts something: where the language has a singular form
    // (English, for a count of 1), the text of the key followed by ".one" is used when the
    // tables have it; every other count, and every count in Chinese, uses the key itself.
    static QString formatCount(const QString& key, qlonglong count, const QVariantList& arguments,
                               const std::optional<QLocale>& locale = std::nullopt);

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
};

// Marks a localisation key kept in data to be looked up later, so the string-table test
// finds it in the sources.
#define L10N_KEY(key) QStringLiteral(key)
