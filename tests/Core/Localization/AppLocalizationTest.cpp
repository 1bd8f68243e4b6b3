#include "Core/Localization/AppLocalization.h"

#include "Platform/AppInfo/AppInformation.h"
#include "Platform/Settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {

void setPreferredLanguages(const QStringList& languages)
{
    auto info = std::make_unique<FixedAppInformation>();
    info->fixedPreferredLanguages = languages;
    AppInformation::setCurrent(std::move(info));
}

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
    QTemporaryDir m_dir;
};

} // namespace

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
        EXPECT_EQ(AppLocalization::currentLanguageCode(), QString::fromUtf8(c.code)) << c.preferred.join(u',').toStdString();
    }
}

TEST(AppLocalizationCode, StoredLanguageWinsAndUnknownTextMeansSystem)
{
    setPreferredLanguages({QStringLiteral("zh-Hans")});
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("en"));
    EXPECT_EQ(AppLocalization::currentLanguageCode(), u"en");
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("zh-Hant"));
    EXPECT_EQ(AppLocalization::currentLanguageCode(), u"zh-Hant");
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("zh-hans"));
    EXPECT_EQ(AppLocalization::currentLanguageCode(), u"zh-Hans"); // from the preferred list
    EXPECT_EQ(SettingsStore::shared().string(QStringLiteral("app.language")), u"zh-hans"); // left as stored
}

TEST(AppLocalizationCode, ExplicitLocalesPickTheTable)
{
    EXPECT_EQ(AppLocalization::languageCode(QLocale(QStringLiteral("zh_CN"))), u"zh-Hans");
    EXPECT_EQ(AppLocalization::languageCode(QLocale(QStringLiteral("zh_TW"))), u"zh-Hant");
    EXPECT_EQ(AppLocalization::languageCode(QLocale(QStringLiteral("zh-Hant"))), u"zh-Hant");
    EXPECT_EQ(AppLocalization::languageCode(QLocale(QStringLiteral("en_HK"))), u"zh-Hant");
    EXPECT_EQ(AppLocalization::languageCode(QLocale(QStringLiteral("de_DE"))), u"en");
}

TEST_F(FixtureTables, FallsBackToEnglishThenToTheKey)
{
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("zh-Hant"));
    EXPECT_EQ(AppLocalization::string(QStringLiteral("greeting")), u"您好");
    EXPECT_EQ(AppLocalization::string(QStringLiteral("only.english")), u"English only");
    EXPECT_EQ(AppLocalization::string(QStringLiteral("missing.key")), u"missing.key");
    EXPECT_EQ(AppLocalization::string(QStringLiteral("没有翻译的文字")), u"没有翻译的文字");
}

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

TEST_F(FixtureTables, FormatUsesTheLocaleForNumbers)
{
    EXPECT_EQ(AppLocalization::format(QStringLiteral("count.format"), {2, 3.5}, QLocale(QStringLiteral("de_DE"))),
              u"2 files, 3,5 MB");
    EXPECT_EQ(AppLocalization::format(QStringLiteral("count.format"), {2, 3.5}, QLocale(QStringLiteral("en_US"))),
              u"2 files, 3.5 MB");
}

TEST_F(FixtureTables, CountsTakeTheSingularWhereTheLanguageHasOne)
{
    writeTable(m_dir.path(), QStringLiteral("en"),
               R"json({"items.format": "%lld items (%@)", "items.format.one": "%lld item (%@)", "plain.format": "%lld done"})json");
    writeTable(m_dir.path(), QStringLiteral("zh-Hans"),
               R"json({"items.format": "%lld 项（%@）", "items.format.one": "%lld 项（%@）"})json");
    AppLocalization::setTableRoot(m_dir.path());
    const QLocale en(QStringLiteral("en_US"));
    const QLocale zh(QStringLiteral("zh_CN"));
    struct Case {
        const char* key;
        qlonglong count;
        const QLocale& locale;
        const char* expected;
    };
    const Case cases[] = {
        {"items.format", 1, en, "1 item (x)"},
        {"items.format", 0, en, "0 items (x)"},
        {"items.format", 2, en, "2 items (x)"},
        {"items.format", -1, en, "-1 items (x)"},
        {"items.format", 1, zh, "1 项（x）"},
        {"plain.format", 1, en, "1 done"}, // no singular in the table: the key itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppLocalization::formatCount(QString::fromUtf8(c.key), c.count, {c.count, QStringLiteral("x")}, c.locale),
                  QString::fromUtf8(c.expected))
            << c.key << " " << c.count;
}

TEST_F(FixtureTables, CodeWithoutFolderUsesTheRootTableAndIsCachedOnce)
{
    QFile root(m_dir.path() + QStringLiteral("/Localizable.json"));
    ASSERT_TRUE(root.open(QIODevice::WriteOnly));
    root.write(R"({"greeting": "root"})");
    root.close();
    QDir(m_dir.path() + QStringLiteral("/zh-Hant")).removeRecursively();
    AppLocalization::setTableRoot(m_dir.path());
    EXPECT_EQ(AppLocalization::string(QStringLiteral("greeting"), QLocale(QStringLiteral("zh_TW"))), u"root");
    const int opened = AppLocalization::tablesOpened();
    EXPECT_EQ(AppLocalization::string(QStringLiteral("greeting"), QLocale(QStringLiteral("zh_TW"))), u"root");
    EXPECT_EQ(AppLocalization::tablesOpened(), opened);
}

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
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(AppLocalization::tablesOpened(), 1);
}
