#include "Core/Localization/AppLocalization.h"
#include "Core/Models/AppInterfaceTextSize.h"
#include "Core/Models/ProcessedItem.h"
#include "Core/Models/ToolDefinition.h"
#include "Core/Services/ProcessingError.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

const QStringList kLanguages{QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"), QStringLiteral("en")};

QJsonObject table(const QString& code)
{
    QFile f(QStringLiteral(TOLVANE_SOURCE_DIR "/resources/i18n/") + code + QStringLiteral("/Localizable.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << code.toStdString() << ": " << error.errorString().toStdString();
    return doc.object();
}

// Every key literal the sources pass to the lookup or mark with L10N_KEY; a counted text
// also needs its singular form.
QSet<QString> keysUsedInSources()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"re((?:AppLocalization::(string|format|formatCount)\(\s*|L10N_KEY\(\s*)(?:QStringLiteral\(\s*|u)?"((?:[^"\\]|\\.)+)")re"));
    QSet<QString> keys;
    QDirIterator it(QStringLiteral(TOLVANE_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = pattern.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            const QString key = match.captured(2);
            if (key == u"key" || key.endsWith(u'.')) // the macro definition; key prefixes
                continue;
            keys.insert(key);
            if (match.captured(1) == u"formatCount")
                keys.insert(key + QStringLiteral(".one"));
        }
    }
    return keys;
}

// Keys built from data at run time.
QSet<QString> keysFromData()
{
    QSet<QString> keys;
    for (const auto* list : {&ToolDefinition::macRelease(), &ToolDefinition::firstRelease()})
        for (const ToolDefinition& t : *list)
            keys << t.titleKey << t.subtitleKey;
    for (ToolCategory c : ToolCategories::allCases())
        keys << ToolCategories::titleKey(c) << ToolCategories::subtitleKey(c);
    for (AppInterfaceTextSize s : AppInterfaceTextSizes::allCases())
        keys << AppInterfaceTextSizes::titleKey(s);
    for (ProcessingError::Case c : ProcessingError::allCases())
        keys << ProcessingError::messageKey(c);
    for (ProcessedFileCategory c : ProcessedFileCategories::allCases())
        keys << QStringLiteral("recent.filter.") + ProcessedFileCategories::rawValue(c);
    return keys;
}

QStringList conversions(const QString& text)
{
    static const QRegularExpression conv(QStringLiteral(R"(%(?:\d+\$)?[-+ 0#']*\d*(?:\.\d+)?(?:hh|h|ll|l|q|z)?([@sdiuxXofeEgGc]))"));
    QStringList found;
    for (auto m = conv.globalMatch(QString(text).replace(QStringLiteral("%%"), QString())); m.hasNext();)
        found << m.next().captured(1);
    found.sort();
    return found;
}

} // namespace

TEST(StringTables, EveryUsedKeyIsInEveryTable)
{
    QSet<QString> used = keysUsedInSources() + keysFromData();
    ASSERT_GT(used.size(), 100);
    for (const QString& code : kLanguages) {
        const QJsonObject t = table(code);
        QStringList missing;
        for (const QString& key : used)
            if (!t.contains(key))
                missing << key;
        missing.sort();
        EXPECT_TRUE(missing.isEmpty()) << code.toStdString() << " lacks: " << missing.join(u", ").toStdString();
    }
}

TEST(StringTables, TablesAgreeOnKeysAndConversionsAndHaveNoEmptyTexts)
{
    const QJsonObject english = table(QStringLiteral("en"));
    ASSERT_FALSE(english.isEmpty());
    for (const QString& code : kLanguages) {
        const QJsonObject t = table(code);
        const QStringList keys = t.keys();
        const QStringList englishKeys = english.keys();
        EXPECT_EQ(keys, englishKeys) << code.toStdString();
        for (auto it = t.begin(); it != t.end(); ++it) {
            EXPECT_FALSE(it.value().toString().isEmpty()) << code.toStdString() << ": " << it.key().toStdString();
            EXPECT_EQ(conversions(it.value().toString()), conversions(english.value(it.key()).toString()))
                << code.toStdString() << ": " << it.key().toStdString();
        }
    }
}

TEST(StringTables, CompiledTablesAnswerInEachLanguage)
{
    for (const QString& code : kLanguages) {
        const QString text = AppLocalization::string(QStringLiteral("tool.image-format.title"),
                                                     QLocale(code == u"en" ? QStringLiteral("en_US")
                                                             : code == u"zh-Hans" ? QStringLiteral("zh_CN")
                                                                                  : QStringLiteral("zh_TW")));
        EXPECT_EQ(text, table(code).value(QStringLiteral("tool.image-format.title")).toString()) << code.toStdString();
        EXPECT_NE(text, u"tool.image-format.title");
    }
}
