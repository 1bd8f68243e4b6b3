/*
 * Compares the shipped string tables with the program's own sources, reading both from the source
 * tree as text. Keys are gathered with regular expressions, Chinese literals with a small C++
 * scanner, and keys put together at run time by asking the enumerations and tool lists; the tests
 * then look these up in the JSON tables. Other tests compare the tables with each other and with
 * what AppLocalization returns. A pattern that stops matching would find nothing to complain
 * about, so several tests first require a minimum number of finds.
 */
#include "Core/Localization/AppLocalization.h"
#include "Core/Models/AppInterfaceTextSize.h"
#include "Core/Models/ProcessedItem.h"
#include "Core/Models/ToolDefinition.h"
#include "Core/Services/ProcessingError.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// These names are both the folders under resources/i18n and the codes the tests report.
const QStringList kLanguages{QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"), QStringLiteral("en")};

// Gives an empty object when the file cannot be opened or parsed. Callers that compare keys then
// report them as missing. The parse check is an EXPECT because an ASSERT cannot be used in a
// function that returns a value.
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

// Capture `group` of every match of `pattern` in the sources, in file order.
QStringList sourceCaptures(const QRegularExpression& pattern, int group)
{
    QStringList found;
    QDirIterator it(QStringLiteral(TOLVANE_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (auto m = pattern.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();)
            found << m.next().captured(group);
    }
    return found;
}

// Every key literal the sources pass to the lookup or mark with L10N_KEY.
QSet<QString> keysUsedInSources()
{
    // Group 1 is the first literal of the call, with or without QStringLiteral( or u before it;
    // `\\.` lets an escaped quote stay inside the text.
    // AppLocalization::format(QStringLiteral("count.format"), ...) gives count.format. A call
    // whose key is a variable does not match, which is why keysFromData exists.
    static const QRegularExpression pattern(QStringLiteral(
        R"re((?:AppLocalization::(?:string|format)\(\s*|L10N_KEY\(\s*)(?:QStringLiteral\(\s*|u)?"((?:[^"\\]|\\.)+)")re"));
    QSet<QString> keys;
    for (const QString& key : sourceCaptures(pattern, 1))
        if (key != u"key" && !key.endsWith(u'.')) // the macro definition; key prefixes
            keys.insert(key);
    return keys;
}

// Works on single UTF-16 units and covers two blocks of ideographs. Chinese punctuation such as
// "，" lies outside both, so a literal made only of punctuation does not count as Chinese.
bool isHan(QChar c)
{
    return (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) || (c.unicode() >= 0x3400 && c.unicode() <= 0x4DBF);
}

bool isIdentifierCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// For joined literals, `line` and `verbatim` are those of the first piece. Lines count from 1.
struct SourceLiteral {
    QString text;
    int line = 0;
    bool verbatim = false; // inside L10N_VERBATIM(...)
};

// The string literals of one source text as the compiler sees them: escapes decoded,
// adjacent literals joined, comments, character literals and digit separators skipped.
QList<SourceLiteral> stringLiterals(const QString& source)
{
    QList<SourceLiteral> found;
    // Only its sign is tested: -1 means that the next literal starts a new entry. Comments leave
    // it alone, so two pieces with a comment between them still join, as they do for the compiler.
    qsizetype groupEnd = -1; // where the last literal ended, while another may still join it
    qsizetype i = 0;
    const qsizetype n = source.size();
    QList<qsizetype> newlines;
    for (qsizetype at = source.indexOf(u'\n'); at >= 0; at = source.indexOf(u'\n', at + 1))
        newlines.append(at);
    auto lineAt = [&newlines](qsizetype at) {
        return int(std::lower_bound(newlines.cbegin(), newlines.cend(), at) - newlines.cbegin()) + 1;
    };
    while (i < n) {
        const QChar c = source.at(i);
        const QChar next = i + 1 < n ? source.at(i + 1) : QChar();
        // Stops on the line break itself, not after it; the break then passes as ordinary white
        // space. A comment at the end of the text has none and ends the scan.
        if (c == u'/' && next == u'/') {
            const qsizetype end = source.indexOf(u'\n', i);
            i = end < 0 ? n : end;
            continue;
        }
        if (c == u'/' && next == u'*') {
            const qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        // Character literals have to be stepped over, because the quote in '"' would otherwise
        // open a string and turn the rest of the file inside out.
        if (c == u'\'') {
            if (i > 0 && source.at(i - 1).isDigit()) { // 1'000'000
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            // A backslash takes the next character with it, so '\'' ends at its third quote and
            // not at the escaped one.
            while (j < n && source.at(j) != u'\'')
                j += source.at(j) == u'\\' ? 2 : 1;
            i = j + 1;
            continue;
        }
        if (c != u'"') {
            // Anything but white space between two literals separates them: the comma in ("a",
            // "b") keeps two entries, the blank in ("a" "b") joins them.
            if (!c.isSpace())
                groupEnd = -1;
            ++i;
            continue;
        }
        // The R must be a prefix and not the last letter of a name: in FOOR"x" the O before it
        // rules that out. The letters u, U, L and the 8 of u8 may stand before it, as in u8R"(x)".
        const bool raw =
            i > 0 && source.at(i - 1) == u'R'
            && (i < 2 || !isIdentifierCharacter(source.at(i - 2)) || QStringView(u"uUL8").contains(source.at(i - 2)));
        QString text;
        qsizetype end = 0;
        if (raw) {
            const qsizetype open = source.indexOf(u'(', i);
            // Rebuilds the closing mark from the delimiter between the quote and the parenthesis:
            // R"re( ends at )re", so a plain )" inside the text does not end it.
            const QString closing = u')' + source.mid(i + 1, open - i - 1) + u'"';
            const qsizetype close = source.indexOf(closing, open);
            text = source.mid(open + 1, close - open - 1);
            end = close + closing.size();
        } else {
            qsizetype j = i + 1;
            while (j < n && source.at(j) != u'"') {
                if (source.at(j) == u'\\' && j + 1 < n) {
                    const QChar e = source.at(j + 1);
                    // \n and \t become the characters they stand for; any other escape yields the
                    // character after the backslash, which is right for \" and \\.
                    text += e == u'n' ? QChar(u'\n') : e == u't' ? QChar(u'\t') : e;
                    j += 2;
                } else {
                    text += source.at(j++);
                }
            }
            end = j + 1;
        }
        // The tables hold the joined text as one key, so a literal split over several source lines
        // must be compared whole.
        if (groupEnd >= 0 && !found.isEmpty()) {
            found.last().text += text;
        } else {
            // Steps back over an encoding prefix, so that the text before it can be checked for
            // the macro. Forty characters are enough for the macro name and some blanks. The
            // pattern is tied to the end of that stretch, so only blanks may stand between
            // L10N_VERBATIM( and the literal.
            qsizetype before = i;
            while (before > 0 && isIdentifierCharacter(source.at(before - 1))) // u8, u, L, R prefixes
                --before;
            const qsizetype from = std::max<qsizetype>(0, before - 40);
            const QString lead = source.mid(from, before - from);
            static const QRegularExpression verbatim(QStringLiteral(R"(L10N_VERBATIM\(\s*$)"));
            found.append({text, lineAt(i), verbatim.match(lead).hasMatch()});
        }
        groupEnd = end;
        i = end;
    }
    return found;
}

// Every Chinese string literal of the sources that is not marked verbatim, as "file:line: text".
QMap<QString, QString> chineseLiteralsInSources()
{
    QMap<QString, QString> literals; // text → where it first appears
    const QString root = QStringLiteral(TOLVANE_SOURCE_DIR "/src/");
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const SourceLiteral& literal : stringLiterals(QString::fromUtf8(f.readAll()))) {
            if (literal.verbatim || std::none_of(literal.text.cbegin(), literal.text.cend(), isHan))
                continue;
            // A text used in several places is reported once, with the first place met and a path
            // relative to src.
            if (!literals.contains(literal.text))
                literals.insert(literal.text, path.mid(root.size()) + u':' + QString::number(literal.line));
        }
    }
    return literals;
}

// Keys built from data at run time.
QSet<QString> keysFromData()
{
    QSet<QString> keys;
    for (const auto* list : {&ToolDefinition::desktopRelease(), &ToolDefinition::firstRelease()})
        for (const ToolDefinition& t : *list)
            keys << t.titleKey << t.subtitleKey;
    for (ToolCategory c : ToolCategories::allCases())
        keys << ToolCategories::titleKey(c) << ToolCategories::subtitleKey(c);
    for (AppInterfaceTextSize s : AppInterfaceTextSizes::allCases())
        keys << AppInterfaceTextSizes::titleKey(s);
    for (ProcessingError::Case c : ProcessingError::allCases())
        keys << ProcessingError::messageKey(c);
    // Completes the "recent.filter." prefix for each category. keysUsedInSources drops keys that
    // end in a dot, so these would go unchecked without this step.
    for (ProcessedFileCategory c : ProcessedFileCategories::allCases())
        keys << QStringLiteral("recent.filter.") + ProcessedFileCategories::rawValue(c);
    return keys;
}

// The conversion letters of a text, sorted, without position, flags, width or length. Translations
// may reorder their arguments, so "%1$@ has %2$lld" and "%2$lld in %1$@" both give "@", "d".
QStringList conversions(const QString& text)
{
    static const QRegularExpression conv(
        QStringLiteral(R"(%(?:\d+\$)?[-+ 0#']*\d*(?:\.\d+)?(?:hh|h|ll|l|q|z)?([@sdiuxXofeEgGc]))"));
    QStringList found;
    // "%%" goes first. Left in, the second sign of "100%% done" would read as a conversion with a
    // blank flag and the letter d.
    for (auto m = conv.globalMatch(QString(text).replace(QStringLiteral("%%"), QString())); m.hasNext();)
        found << m.next().captured(1);
    found.sort();
    return found;
}

// The "many" keys of every formatCount call in the sources: the second key literal of the call.
QSet<QString> countKeysWithASingular()
{
    // The opening part passes over whole literals, so a parenthesis or semicolon inside one does
    // no harm. A semicolon outside a literal stops the match, which keeps it from running into the
    // next statement. Group 1 is the first key, group 2 the second.
    static const QRegularExpression call(QStringLiteral(
        R"re(formatCount\((?:[^;"]|"(?:[^"\\]|\\.)*")*?"((?:[^"\\]|\\.)+)"[^;"]*?"((?:[^"\\]|\\.)+)")re"));
    const QStringList keys = sourceCaptures(call, 2);
    return QSet<QString>(keys.begin(), keys.end());
}

} // namespace

TEST(StringTables, EveryUsedKeyIsInEveryTable)
{
    // The check runs one way: a used key must be in the tables, but a table key that no source
    // uses is not reported.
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

// Texts of enumeration tables (`{Case, u"text"}` rows) that read as a key or a symbol name (dotted,
// no space): the tables hand them to the lookup or the symbol loader, so each must be one of the
// two.
TEST(StringTables, DottedEnumTableTextsAreKeysOrSymbols)
{
    QFile symbolFile(QStringLiteral(TOLVANE_SOURCE_DIR "/resources/symbols/symbols.json"));
    ASSERT_TRUE(symbolFile.open(QIODevice::ReadOnly));
    const QJsonObject symbols = QJsonDocument::fromJson(symbolFile.readAll()).object();
    ASSERT_FALSE(symbols.isEmpty());
    const QJsonObject english = table(QStringLiteral("en"));
    // Wants a row such as {Tab::Home, u"home.title"}: a name, then a text without blanks that has
    // a dot with something on either side. English stands for all tables here, since another test
    // requires the same keys in each.
    static const QRegularExpression row(QStringLiteral(R"re(\{[\w:]+, u"([^"\s]+\.[^"\s]+)"\})re"));
    const QStringList texts = sourceCaptures(row, 1);
    QStringList strays;
    for (const QString& text : texts)
        if (!english.contains(text) && !symbols.contains(text))
            strays << text;
    EXPECT_GT(texts.size(), 20);
    EXPECT_TRUE(strays.isEmpty()) << strays.join(u", ").toStdString();
}

TEST(StringTables, SourceLiteralsAreReadAsTheCompilerJoinsThem)
{
    const QList<SourceLiteral> literals =
        stringLiterals(QStringLiteral("// \"注释\"\n"
                                      "a = QStringLiteral(\"第一\" \"段\\n\");\n"
                                      "b = L10N_VERBATIM(\"原样\"); c = 1'000'000; d = 'x'; e = u'\\'';\n"
                                      "f = QStringLiteral(R\"re(\"引号\")re\"); /* \"块\" */ g = u\"后\";"));
    // An ASSERT, because the lines below index the list up to 3.
    ASSERT_EQ(literals.size(), 4);
    EXPECT_EQ(literals[0].text, QStringLiteral("第一段\n"));
    EXPECT_EQ(literals[0].line, 2);
    EXPECT_FALSE(literals[0].verbatim);
    EXPECT_EQ(literals[1].text, QStringLiteral("原样"));
    EXPECT_TRUE(literals[1].verbatim);
    EXPECT_EQ(literals[2].text, QStringLiteral("\"引号\""));
    EXPECT_EQ(literals[3].text, QStringLiteral("后"));
}

// A Chinese text in the sources is shown to someone unless it is marked as data, so it must
// be a key of every table: otherwise English and Traditional Chinese readers see it as written.
TEST(StringTables, EveryChineseLiteralIsInEveryTable)
{
    // The Chinese text is its own key, so the decoded and joined literal is looked up as it
    // stands. A changed character in the source therefore needs the same change in every table.
    const QMap<QString, QString> literals = chineseLiteralsInSources();
    ASSERT_GT(literals.size(), 100);
    for (const QString& code : kLanguages) {
        const QJsonObject t = table(code);
        QStringList missing;
        for (auto it = literals.cbegin(); it != literals.cend(); ++it)
            if (!t.contains(it.key()))
                missing << it.value() + QStringLiteral(": ") + it.key();
        missing.sort();
        EXPECT_TRUE(missing.isEmpty()) << code.toStdString() << " lacks:\n" << missing.join(u'\n').toStdString();
    }
}

TEST(StringTables, TablesAgreeOnKeysAndConversionsAndHaveNoEmptyTexts)
{
    const QJsonObject english = table(QStringLiteral("en"));
    ASSERT_FALSE(english.isEmpty());
    for (const QString& code : kLanguages) {
        const QJsonObject t = table(code);
        // QJsonObject returns its keys sorted, so the lists are equal exactly when the sets of
        // keys are, whatever the order in the files.
        const QStringList keys = t.keys();
        const QStringList englishKeys = english.keys();
        EXPECT_EQ(keys, englishKeys) << code.toStdString();
        for (auto it = t.begin(); it != t.end(); ++it) {
            // toString() gives an empty text for a value that is not a string, so a number or an
            // object in a table fails here too.
            EXPECT_FALSE(it.value().toString().isEmpty()) << code.toStdString() << ": " << it.key().toStdString();
            EXPECT_EQ(conversions(it.value().toString()), conversions(english.value(it.key()).toString()))
                << code.toStdString() << ": " << it.key().toStdString();
        }
    }
}

// Asks the lookup itself with an explicit locale and compares its answer with the JSON file in the
// source tree. The second check refuses the key as an answer, which is what the lookup shows for a
// key it cannot find.
TEST(StringTables, CompiledTablesAnswerInEachLanguage)
{
    for (const QString& code : kLanguages) {
        const QString text = AppLocalization::string(QStringLiteral("tool.image-format.title"),
                                                     QLocale(code == u"en"        ? QStringLiteral("en_US")
                                                             : code == u"zh-Hans" ? QStringLiteral("zh_CN")
                                                                                  : QStringLiteral("zh_TW")));
        EXPECT_EQ(text, table(code).value(QStringLiteral("tool.image-format.title")).toString()) << code.toStdString();
        EXPECT_NE(text, u"tool.image-format.title");
    }
}

// An English text that puts a count before a plural noun ("%lld files") reads wrong for one
// ("1 files"), so it is the "many" key of a formatCount call, or has a ".one" key beside it,
// or is listed here as never shown with one.
TEST(StringTables, EnglishCountsBeforeAPluralNounHaveASingular)
{
    // Matches a count, a blank, at most one word between, then a word ending in s: "%d files" and
    // "%lld selected photos" match, "%d MB" does not. The words in the lookahead end in s without
    // being plurals.
    static const QRegularExpression countedPlural(
        QStringLiteral(R"(%(?:\d+\$)?(?:ll|l)?d (?:[A-Za-z]+ )?(?!(?:[Tt]his|is|was|has|as)\b)[A-Za-z]+s\b)"));
    const QSet<QString> neverOne{
        QStringLiteral("batch-rename.clash-summary.format"), // a clash takes two files
        QStringLiteral("error.image-too-large.format"),      // a limit in megapixels
        QStringLiteral("image-resize.maximum-dimension.format"),
        QStringLiteral("image-watermark.export.batch.format"), // both shown from two photos on
        QStringLiteral("image-watermark.preview.count.format"),
        QStringLiteral("mac.all-tools.subtitle"), // the catalogue's size
        QStringLiteral("mac.home.all-tools.format"),
        QStringLiteral("mac.search-tools.format"),
        QStringLiteral("photo-picker.too-many"),          // a limit
        QStringLiteral("text-diff.excerpt-note"),         // only for texts too long to edit
        QStringLiteral("grid-slice.result-count.format"), // every layout cuts two tiles or more
        QStringLiteral("已按发布顺序切分为 %lld 张图片，可一键全部存入相册。"),
        QStringLiteral("延迟 %1$lld ms (%2$@)"), // units, not things counted
        QStringLiteral("分辨率: %lld × %lld 像素"),
        QStringLiteral("推荐分辨率：%lld × %lld 像素"),
    };
    const QSet<QString> counted = countKeysWithASingular();
    ASSERT_GT(counted.size(), 10);
    const QJsonObject english = table(QStringLiteral("en"));
    QStringList wrong;
    for (auto it = english.begin(); it != english.end(); ++it) {
        const QString& key = it.key();
        if (key.contains(u".one") || !countedPlural.match(it.value().toString()).hasMatch())
            continue;
        QString one = key;
        // Turns "files.other" into "files.one". A key without ".other" comes out unchanged, and
        // the `one != key` test below keeps it from being found as its own singular.
        one.replace(QStringLiteral(".other"), QStringLiteral(".one"));
        const bool hasSingular =
            english.contains(key + QStringLiteral(".one")) || (one != key && english.contains(one))
            || english.contains(QString(key).replace(QStringLiteral(".format"), QStringLiteral(".one.format")));
        if (!hasSingular && !counted.contains(key) && !neverOne.contains(key))
            wrong << key + QStringLiteral(" → ") + it.value().toString();
    }
    wrong.sort();
    EXPECT_TRUE(wrong.isEmpty()) << "Count texts without a singular:\n" << wrong.join(u'\n').toStdString();
}
