#include "Features/Conversion/TextEncoding/ReadingPlausibility.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

namespace ReadingPlausibility {

namespace {

// The lower-case letters beyond ASCII of the languages written with Latin letters in Europe and
// around it (the single-byte code pages serve these). Some letters stand
// only at the end of a word: Italian accents its last vowel alone ("città", "così", "più").
struct Alphabet {
    std::u16string_view anywhere;
    std::u16string_view wordEnd;
};
constexpr std::array<Alphabet, 25> kLatinAlphabets{{
    {u"áéíñóúü", u""},           // Spanish
    {u"àâæçéèêëîïôœûüÿ", u"ù"},  // French
    {u"äöüß", u""},              // German
    {u"áâãàçéêíóôõú", u""},      // Portuguese
    {u"", u"àèéìíîòóù"},         // Italian
    {u"ąćęłńóśźż", u""},         // Polish
    {u"çğıöşü", u""},            // Turkish
    {u"áéèëíïóöúü", u""},        // Dutch
    {u"áčďéěíňóřšťúůýž", u""},   // Czech
    {u"åäöé", u""},              // Swedish
    {u"áéíóöőúüű", u""},         // Hungarian
    {u"ăâîșțşţ", u""},           // Romanian
    {u"æøåéóô", u""},            // Danish and Norwegian
    {u"äöåšž", u""},             // Finnish
    {u"áäčďéíĺľňóôŕšťúýž", u""}, // Slovak
    {u"čćđšž", u""},             // Croatian, Bosnian, Serbian
    {u"àçèéíïòóúü", u""},        // Catalan
    {u"ąčęėįšųūž", u""},         // Lithuanian
    {u"čšž", u""},               // Slovenian
    {u"āčēģīķļņšūž", u""},       // Latvian
    {u"äõöüšž", u""},            // Estonian
    {u"áðéíóúýþæö", u""},        // Icelandic
    {u"çë", u""},                // Albanian
    {u"áéíóú", u""},             // Irish
    {u"æøáíúóð", u""},           // Faroese
}};

// Marks that stand inside a word: apostrophes, hyphens and dashes, the Catalan middle dot.
bool joinsWithinWord(char16_t c)
{
    return (c >= u'\u2010' && c <= u'\u2015') || c == u'\u2018' || c == u'\u2019' || c == u'\u02BC' || c == u'\u00B7';
}

// Marks that may stand against a word's first or last letter: quotes, the ellipsis, Spanish
// opening marks (¿, ¡), the signs that follow a name (®, ©, ™) or a figure's unit (°).
bool touchesWord(char16_t c)
{
    return joinsWithinWord(c) || (c >= u'\u2016' && c <= u'\u201F') || c == u'\u2026' || c == u'\u00B4'
           || c == u'\u00BF' || c == u'\u00A1' || c == u'\u00AB' || c == u'\u00BB' || c == u'\u2039' || c == u'\u203A'
           || c == u'\u00AE' || c == u'\u00A9' || c == u'\u2122' || c == u'\u00B0';
}

// Letters by the text's own means. The ordinal indicators, the micro sign and the modifier
// letters (ˆ, ˜) are letters to Unicode but no part of a written word.
bool isLetter(QChar c)
{
    const char16_t u = c.unicode();
    return c.isLetter() && c.category() != QChar::Letter_Modifier && u != u'\u00AA' && u != u'\u00BA' && u != u'\u00B5';
}

// A superscript two or three after "m" is a unit's power (m², cm³), not a letter of a word.
bool isUnitPower(QStringView text, qsizetype i)
{
    const char16_t u = text[i].unicode();
    return (u == u'\u00B2' || u == u'\u00B3') && i > 0 && text[i - 1] == u'm'
           && (i + 1 == text.size() || !text[i + 1].isLetter());
}

bool holds(std::u16string_view letters, char16_t c)
{
    return letters.find(c) != std::u16string_view::npos;
}

} // namespace

Level of(QStringView text)
{
    std::set<char16_t> inside, atEnd; // lower case, by where they stand in their word
    QChar::Script script = QChar::Script_Unknown;
    bool oneScript = true;
    qsizetype letters = 0;
    qsizetype lettersBeyondAscii = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u < 0x20 ? (u != u'\t' && u != u'\n' && u != u'\r' && u != 0x0C) : (u == 0x7F || (u >= 0x80 && u <= 0x9F)))
            return Level::None;
        if (u < 0x80) {
            letters += isLetter(c) ? 1 : 0;
            continue;
        }
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        const QChar before = i > 0 ? text[i - 1] : QChar(u' ');
        const QChar after = i + 1 < text.size() ? text[i + 1] : QChar(u' ');
        if (!isLetter(c)) {
            // A sign in or against a word: Polish "by³" (ł), Mac text read as Windows "Stra§e",
            // "dignitˆ".
            const bool within = isLetter(before) && isLetter(after);
            const bool against = isLetter(before) || isLetter(after);
            if ((within && !joinsWithinWord(u)) || (against && !touchesWord(u) && !isUnitPower(text, i)))
                return Level::None;
            continue;
        }
        // A capital inside a word that is not all capitals: "CoŲperate", "naÔve", "MŸnchen".
        if (c.isUpper() && (before.isLower() || (isLetter(before) && after.isLower())))
            return Level::None;
        ++letters;
        ++lettersBeyondAscii;
        const char16_t lower = c.toLower().unicode();
        if (lower >= 0x80) // not the "i" of Turkish "İ"
            (isLetter(after) ? inside : atEnd).insert(lower);
        if (script == QChar::Script_Unknown)
            script = c.script();
        else if (c.script() != script)
            oneScript = false;
    }
    if (inside.empty() && atEnd.empty())
        return Level::Language;
    if (!oneScript)
        return Level::None;
    if (script != QChar::Script_Latin)
        return Level::Language; // Greek, Cyrillic, Hebrew...: the script is the alphabet
    // Latin letters beyond ASCII are the few accented ones of a word in the languages that use
    // them; other scripts read as Latin are made of nothing else.
    constexpr qsizetype kEnoughLetters = 8;
    if (letters >= kEnoughLetters && double(lettersBeyondAscii) > kMaxLatinShareBeyondAscii * double(letters))
        return Level::None;
    const bool oneLanguage = std::any_of(kLatinAlphabets.begin(), kLatinAlphabets.end(), [&](const Alphabet& alphabet) {
        return std::all_of(inside.begin(), inside.end(), [&](char16_t c) { return holds(alphabet.anywhere, c); })
               && std::all_of(atEnd.begin(), atEnd.end(),
                              [&](char16_t c) { return holds(alphabet.anywhere, c) || holds(alphabet.wordEnd, c); });
    });
    return oneLanguage ? Level::Language : Level::Script;
}

bool isInAWesternLanguage(QStringView text)
{
    const auto wordSet = [](std::initializer_list<const char16_t*> lists) {
        std::set<QString> words;
        for (const char16_t* list : lists)
            for (const QString& word : QString::fromUtf16(list).split(u' '))
                words.insert(word);
        return words;
    };
    // The most frequent short words of English and the languages Windows-1252 serves...
    static const std::set<QString> western = wordSet({
        u"the and of to in is was for with that this at by on it are be from his her their we you not", // English
        u"el la los las de del que y en un una es este por con para se no al lo",                       // Spanish
        u"le la les de des du et est un une en que qui pour dans pas sur au avec il elle nous",         // French
        u"der die das und ist nicht ein eine zu den von mit sich des auf im dem",                       // German
        u"o os as de do da dos das e em um uma que para com no na",                                     // Portuguese
        u"il lo la gli le di del della e che un una per non con sono",                                  // Italian
        u"de het een en van in is dat op te zijn met voor niet",                                        // Dutch
        u"och att det som en er og af til ikke jeg inte med av", // Swedish, Danish, Norwegian
        u"ja on ei se oli mutta kun ovat ole",                   // Finnish
    });
    // ...and of the other languages written in Latin letters, some of them the same.
    static const std::set<QString> other = wordSet({
        u"si și in în este care nu cu pe sa să mai din o de la un", // Romanian
        u"a je se na v z do to že jsou není sa",                    // Czech, Slovak
        u"i w z na się nie to jest że do",                          // Polish
        u"a az és hogy nem egy is van",                             // Hungarian
        u"i je u na se da za su ne",                                // Croatian, Slovenian
        u"ve bir bu da de için ile",                                // Turkish
        u"ir yra kad un ar",                                        // Lithuanian, Latvian
    });
    qsizetype words = 0, westernHits = 0, otherHits = 0;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool letter = i < text.size() && isLetter(text[i]);
        if (letter && start < 0)
            start = i;
        if (!letter && start >= 0) {
            const QString word = text.sliced(start, i - start).toString().toLower();
            ++words;
            westernHits += western.count(word) ? 1 : 0;
            otherHits += other.count(word) ? 1 : 0;
            start = -1;
        }
    }
    constexpr qsizetype kHits = 2;
    constexpr double kShare = 0.15;
    return westernHits >= kHits && double(westernHits) >= kShare * double(words) && westernHits > otherHits;
}

} // namespace ReadingPlausibility
