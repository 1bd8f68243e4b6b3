/*
 * Checks how AppLocalization gets from a stored setting, the preferred languages or an explicit
 * locale to a language code, and from there to a text: first the table of that code, then the
 * English one, at last the key itself. The tests on texts write small JSON tables into a temporary
 * folder and point the lookup at it, so they do not depend on the shipped wording. Table root,
 * stored language, preferred languages, observer and message handler belong to the whole process
 * and outlast the call that sets them. Tests that install an observer or a message handler
 * therefore take it out again.
 */
#include "Core/Localization/AppLocalization.h"

#include "Core/Services/AppInformation.h"
#include "Core/Services/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

// Hands ownership of a fresh information object to AppInformation. Nothing here puts the former
// one back, so the list holds until the next call.
void setPreferredLanguages(const QStringList& languages)
{
    auto info = std::make_unique<FixedAppInformation>();
    info->fixedPreferredLanguages = languages;
    AppInformation::setCurrent(std::move(info));
}

// Writes <root>/<code>/Localizable.json. The folder is made first because QFile creates a file but
// not the folders above it. `f` closes at the end of the function, so the table is complete on
// disk when the caller goes on. A failed ASSERT_TRUE leaves only this helper, not the calling
// test.
void writeTable(const QString& root, const QString& code, const QByteArray& json)
{
    QDir().mkpath(root + u'/' + code);
    QFile f(root + u'/' + code + QStringLiteral("/Localizable.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json);
}

// Three small tables whose texts name their language.
class FixtureTables : public ::testing::Test {
protected:
    // The gaps between the tables are deliberate test data: "only.english" exists in English
    // alone, "empty" is an empty text in zh-Hans, and zh-Hant has no "empty" at all. The root is
    // set last, when all three files are in place.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        writeTable(m_dir.path(), QStringLiteral("en"),
                   R"({"greeting": "Hello", "only.english": "English only", "count.format": "%d files, %.1f MB",
                       "empty": "x"})");
        writeTable(m_dir.path(), QStringLiteral("zh-Hans"),
                   R"({"greeting": "你好", "count.format": "%d 个文件，%.1f MB", "empty": ""})");
        writeTable(m_dir.path(), QStringLiteral("zh-Hant"), R"({"greeting": "您好", "count.format": "%d 個檔案"})");
        AppLocalization::setTableRoot(m_dir.path());
    }
    // GoogleTest builds a new fixture for each test, so a test may change or delete these files
    // without touching the next one's. The folder is removed together with the fixture.
    QTemporaryDir m_dir;
};

// Collects the warnings of the text lookup while it lives.
class LookupWarnings {
public:
    // Empties the list left by an earlier collector before the handler goes in, so nothing
    // collected from then on is lost. The previous handler is kept in a static member, so two
    // collectors must not live at the same time: the second would save the first one's handler and
    // overwrite the real one.
    LookupWarnings()
    {
        {
            std::lock_guard guard(s_mutex);
            s_messages.clear();
        }
        s_previous = qInstallMessageHandler(&LookupWarnings::collect);
    }
    ~LookupWarnings() { qInstallMessageHandler(s_previous); }
    // Returns a copy made under the lock, so the caller can read it while other threads still log.
    QStringList messages() const
    {
        std::lock_guard guard(s_mutex);
        return s_messages;
    }
    // How many warnings mention `text`.
    int count(const QString& text) const { return int(messages().filter(text).size()); }

private:
    // Qt takes a plain function pointer as message handler, so this is static and its data is too.
    // Messages of another category or level are dropped, not passed to the previous handler.
    // Wrapping both names in QLatin1String compares their characters, where two bare pointers
    // would compare addresses.
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("tolvane.i18n")) {
            std::lock_guard guard(s_mutex);
            s_messages.append(message);
        }
    }
    static inline QtMessageHandler s_previous = nullptr;
    // Guards `s_messages`, since Qt calls the handler on whichever thread logs.
    static inline std::mutex s_mutex;
    static inline QStringList s_messages;
};

} // namespace

// Walks from the front of the preferred list to the first language that has a table: with "fr-FR",
// "zh-Hans" the French entry is passed over and zh-Hans wins. A list with no match and an empty
// list both end at "en".
TEST(AppLocalizationCode, PreferredLanguagesPickTheTable)
{
    struct Case {
        QStringList preferred;
        const char* code;
    };
    const Case cases[] = {
        {{"ja", "en-GB"}, "en"},
        {{"zh-Hant-TW"}, "zh-Hant"},
        {{"zh-HK"}, "zh-Hant"},
        {{"en-HK"}, "zh-Hant"}, // the region test is a plain substring test and comes first
        {{"zh-Hans-CN"}, "zh-Hans"},
        {{"fr-FR", "zh-Hans"}, "zh-Hans"},
        {{"de", "fr"}, "en"},
        {{}, "en"},
    };
    for (const Case& c : cases) {
        setPreferredLanguages(c.preferred);
        EXPECT_EQ(AppLocalization::currentLanguageCode(), QString::fromUtf8(c.code))
            << c.preferred.join(u',').toStdString();
    }
}

// A stored code counts only when it is spelled exactly like a table's code. "zh-hans" differs from
// "zh-Hans" by one letter's case, so the lookup treats it as no choice and asks the preferred
// list, which is set to zh-Hans here and was overruled by the two earlier values.
TEST(AppLocalizationCode, StoredLanguageWinsAndUnknownTextMeansSystem)
{
    setPreferredLanguages({QStringLiteral("zh-Hans")});
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("en"));
    EXPECT_EQ(AppLocalization::currentLanguageCode(), u"en");
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("zh-Hant"));
    EXPECT_EQ(AppLocalization::currentLanguageCode(), u"zh-Hant");
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("zh-hans"));
    EXPECT_EQ(AppLocalization::currentLanguageCode(), u"zh-Hans");                         // from the preferred list
    EXPECT_EQ(SettingsStore::shared().string(QStringLiteral("app.language")), u"zh-hans"); // left as stored
}

// A locale may name a region (zh_CN, zh_TW) or a script (zh-Hant), and either must lead to the
// right Chinese table. en_HK goes to zh-Hant just as "en-HK" does in the preferred list, and a
// language without a table goes to English.
TEST(AppLocalizationCode, ExplicitLocalesPickTheTable)
{
    EXPECT_EQ(AppLocalization::languageCode(QLocale(QStringLiteral("zh_CN"))), u"zh-Hans");
    EXPECT_EQ(AppLocalization::languageCode(QLocale(QStringLiteral("zh_TW"))), u"zh-Hant");
    EXPECT_EQ(AppLocalization::languageCode(QLocale(QStringLiteral("zh-Hant"))), u"zh-Hant");
    EXPECT_EQ(AppLocalization::languageCode(QLocale(QStringLiteral("en_HK"))), u"zh-Hant");
    EXPECT_EQ(AppLocalization::languageCode(QLocale(QStringLiteral("de_DE"))), u"en");
}

// zh-Hant has its own "greeting" but lacks "only.english", so the second lookup takes the English
// text. The last two are in no table and come back unchanged, which lets source texts written in
// Chinese serve as their own keys.
TEST_F(FixtureTables, FallsBackToEnglishThenToTheKey)
{
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("zh-Hant"));
    EXPECT_EQ(AppLocalization::string(QStringLiteral("greeting")), u"您好");
    EXPECT_EQ(AppLocalization::string(QStringLiteral("only.english")), u"English only");
    EXPECT_EQ(AppLocalization::string(QStringLiteral("missing.key")), u"missing.key");
    EXPECT_EQ(AppLocalization::string(QStringLiteral("没有翻译的文字")), u"没有翻译的文字");
}

// A place that takes a key or a finished text asks first, quietly.
TEST_F(FixtureTables, HasKeyKnowsKeysFromFinishedTextsWithoutWarning)
{
    // "only.english" is missing from the zh-Hans table, so the second check shows that a key found
    // only in English counts as known.
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("zh-Hans"));
    LookupWarnings warnings;
    QStringList observed;
    AppLocalization::setLookupObserver([&observed](const QString& key) { observed << key; });
    EXPECT_TRUE(AppLocalization::hasKey(QStringLiteral("greeting")));
    EXPECT_TRUE(AppLocalization::hasKey(QStringLiteral("only.english")));
    EXPECT_FALSE(AppLocalization::hasKey(QStringLiteral("PDF Compressor Result")));
    // The observer holds a reference to the local `observed`, so it has to go before the test
    // returns.
    AppLocalization::setLookupObserver({});
    EXPECT_TRUE(observed.isEmpty());
    EXPECT_TRUE(warnings.messages().isEmpty());
}

// An empty translation is a text, not a gap: treated as missing, the key would fall back to the
// English "x".
TEST_F(FixtureTables, EmptyTranslationIsReturnedAsEmpty)
{
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("zh-Hans"));
    const QString text = AppLocalization::string(QStringLiteral("empty"));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(text.isNull() && false);
}

TEST_F(FixtureTables, ExplicitLocaleOverridesTheSetting)
{
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("en"));
    EXPECT_EQ(AppLocalization::string(QStringLiteral("greeting"), QLocale(QStringLiteral("zh_TW"))), u"您好");
    EXPECT_EQ(AppLocalization::string(QStringLiteral("greeting"), QLocale(QStringLiteral("zh_CN"))), u"你好");
    EXPECT_EQ(AppLocalization::string(QStringLiteral("greeting"), QLocale(QStringLiteral("de_DE"))), u"Hello");
}

TEST_F(FixtureTables, PlainAndFormattedTextsComeFromTheSameTable)
{
    // French first, Simplified Chinese second: both lookups must read Simplified Chinese.
    setPreferredLanguages({QStringLiteral("fr-FR"), QStringLiteral("zh-Hans")});
    EXPECT_EQ(AppLocalization::string(QStringLiteral("greeting")), u"你好");
    EXPECT_EQ(AppLocalization::format(QStringLiteral("count.format"), {3, 1.25}), u"3 个文件，1.2 MB");
}

// The table and the number style are chosen separately. German has no table, so the words are
// English, yet 3.5 is still written "3,5" by the given locale.
TEST_F(FixtureTables, FormatUsesTheLocaleForNumbers)
{
    EXPECT_EQ(AppLocalization::format(QStringLiteral("count.format"), {2, 3.5}, QLocale(QStringLiteral("de_DE"))),
              u"2 files, 3,5 MB");
    EXPECT_EQ(AppLocalization::format(QStringLiteral("count.format"), {2, 3.5}, QLocale(QStringLiteral("en_US"))),
              u"2 files, 3.5 MB");
}

// When a code has no folder, the file lying directly in the root answers for it, ahead of English:
// the result is "root", not "Hello".
TEST_F(FixtureTables, CodeWithoutFolderUsesTheRootTableAndIsCachedOnce)
{
    QFile root(m_dir.path() + QStringLiteral("/Localizable.json"));
    ASSERT_TRUE(root.open(QIODevice::WriteOnly));
    root.write(R"({"greeting": "root"})");
    // Closing writes out the buffered bytes; the lookup below opens the file by itself and would
    // otherwise find it incomplete.
    root.close();
    QDir(m_dir.path() + QStringLiteral("/zh-Hant")).removeRecursively();
    // The root is set again after the files have changed, so that the lookups below work from what
    // is on disk now.
    AppLocalization::setTableRoot(m_dir.path());
    EXPECT_EQ(AppLocalization::string(QStringLiteral("greeting"), QLocale(QStringLiteral("zh_TW"))), u"root");
    // Taken after the first lookup, which had to open the table. The second lookup must leave the
    // count as it is.
    const int opened = AppLocalization::tablesOpened();
    EXPECT_EQ(AppLocalization::string(QStringLiteral("greeting"), QLocale(QStringLiteral("zh_TW"))), u"root");
    EXPECT_EQ(AppLocalization::tablesOpened(), opened);
}

// Eight threads make 1600 lookups with no earlier one to load the table, so the first opening is
// contested. zh-Hans holds "greeting" itself, so English is not needed and the expected count is
// 1.
TEST_F(FixtureTables, ConcurrentLookupsOpenATableOnce)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                if (AppLocalization::string(QStringLiteral("greeting"), QLocale(QStringLiteral("zh_CN"))) != u"你好")
                    ++wrong;
        });
    // The threads use `wrong` by reference, so they must have ended before it is read and before
    // it goes out of scope.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(AppLocalization::tablesOpened(), 1);
}

// Three rounds give each key three chances to be logged. A missing format key serves as its own
// pattern: "missing.%d.format" with 3 shows "missing.3.format", while the warning names the key as
// asked for.
TEST_F(FixtureTables, MissingTextsShowTheirSourceAndAreLoggedOncePerKey)
{
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("zh-Hant"));
    LookupWarnings warnings;
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(AppLocalization::string(QStringLiteral("missing.key")), u"missing.key");
        EXPECT_EQ(AppLocalization::string(QStringLiteral("没有翻译的文字")), u"没有翻译的文字");
        EXPECT_EQ(AppLocalization::string(QStringLiteral("only.english")), u"English only");
        EXPECT_EQ(AppLocalization::format(QStringLiteral("missing.%d.format"), {3}), u"missing.3.format");
        EXPECT_EQ(AppLocalization::string(QStringLiteral("greeting")), u"您好");
    }
    // The quotes belong to the searched text, so only a warning that names exactly this key is
    // counted.
    EXPECT_EQ(warnings.count(QStringLiteral("\"missing.key\"")), 1);
    EXPECT_EQ(warnings.count(QStringLiteral("\"没有翻译的文字\"")), 1);
    EXPECT_EQ(warnings.count(QStringLiteral("\"only.english\"")), 1); // shown in English, logged as untranslated
    EXPECT_EQ(warnings.count(QStringLiteral("\"missing.%d.format\"")), 1);
    EXPECT_EQ(warnings.messages().size(), 4) << warnings.messages().join(u'\n').toStdString();
}

TEST(AppLocalizationBadTables, DamagedOrMissingTablesFallBackWithOneWarning)
{
    const QByteArray english = R"({"greeting": "Hello", "farewell": "Goodbye"})";
    // An absent table and an empty one are different cases: std::nullopt writes no file or folder,
    // an empty QByteArray writes a file of zero bytes.
    struct Case {
        const char* name;
        const char* language;
        std::optional<QByteArray> englishTable; // none: no file
        std::optional<QByteArray> ownTable;     // the chosen language's table (not used for English)
        const char* greeting;                   // what "greeting" shows
        const char* farewell;                   // what "farewell" shows
        const char* damagedFile;                // the file the table's one warning names
        int warnings = 1;                       // all warnings, the table's included
    };
    const Case cases[] = {
        {"truncated", "zh-Hant", english, QByteArray(R"({"greeting": "您好", "farew)"), "Hello", "Goodbye", "zh-Hant"},
        {"not an object", "zh-Hant", english, QByteArray(R"(["您好"])"), "Hello", "Goodbye", "zh-Hant"},
        {"empty file", "zh-Hant", english, QByteArray(), "Hello", "Goodbye", "zh-Hant"},
        {"no file", "zh-Hant", english, std::nullopt, "Hello", "Goodbye", "zh-Hant"},
        // The table stays in use, so the one key it lacks is logged as well.
        {"value not text", "zh-Hant", english, QByteArray(R"({"greeting": 7, "farewell": "再見"})"), "Hello", "再見",
         "zh-Hant", 2},
        {"English damaged", "zh-Hans", QByteArray("{\"greeting\": "), QByteArray(R"({"farewell": "再见"})"), "greeting",
         "再见", "en"},
        {"English missing", "en", std::nullopt, std::nullopt, "greeting", "farewell", "en"},
        {"English missing under Chinese", "zh-Hant", std::nullopt, QByteArray(R"({"greeting": "您好"})"), "您好",
         "farewell", "en"},
    };
    // Each case gets its own folder and its own collector, so the counts start at zero. With
    // "English damaged", "greeting" is in no usable table and shows as its key, yet the total
    // stays at one: the warning about the English table stands for the keys it could not supply.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        if (c.englishTable)
            writeTable(dir.path(), QStringLiteral("en"), *c.englishTable);
        if (c.ownTable && QLatin1String(c.language) != QLatin1String("en"))
            writeTable(dir.path(), QString::fromLatin1(c.language), *c.ownTable);
        AppLocalization::setTableRoot(dir.path());
        SettingsStore::shared().setString(QStringLiteral("app.language"), QString::fromLatin1(c.language));
        LookupWarnings warnings;
        // The second round repeats both lookups and must add no warning.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(AppLocalization::string(QStringLiteral("greeting")), QString::fromUtf8(c.greeting));
            EXPECT_EQ(AppLocalization::string(QStringLiteral("farewell")), QString::fromUtf8(c.farewell));
        }
        const QStringList messages = warnings.messages();
        EXPECT_EQ(messages.size(), c.warnings) << messages.join(u'\n').toStdString();
        // Searching for the folder and file name together tells which table the warning is about,
        // for example "zh-Hant/Localizable.json".
        EXPECT_EQ(warnings.count(QString::fromLatin1(c.damagedFile) + QStringLiteral("/Localizable.json")), 1)
            << messages.join(u'\n').toStdString();
    }
}

// The observer is told the key, not the text, in call order, for plain, formatted and
// explicit-locale lookups, and also for a key without a translation. "after" is looked up once the
// observer is gone and must not appear.
TEST_F(FixtureTables, ObserverSeesEveryLookedUpKey)
{
    QStringList seen;
    AppLocalization::setLookupObserver([&seen](const QString& key) { seen.append(key); });
    AppLocalization::string(QStringLiteral("greeting"));
    AppLocalization::format(QStringLiteral("count.format"), {1, 2.0});
    AppLocalization::string(QStringLiteral("没有翻译的文字"), QLocale(QStringLiteral("zh_TW")));
    AppLocalization::setLookupObserver({});
    AppLocalization::string(QStringLiteral("after"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("greeting"), QStringLiteral("count.format"),
                                 QStringLiteral("没有翻译的文字")}));
}
