#pragma once

#include <QStringView>

// How well a reading of single-byte text looks like text someone wrote, judged by its letters
// beyond ASCII, so that two code pages' readings of the same bytes can be set side by side.
// Statistical detectors guess a code page from a few bytes and often name a neighbour of the
// right one ("Coöperate" as Mac Central European, where it reads "CoŲperate"); the alphabets
// of the languages each page serves tell the readings apart, and where a letter stands in its
// word (Italian accents only a word's last letter: "mìsto" is Czech "město" misread).
namespace ReadingPlausibility {

enum class Level {
    // Something no writer types: a control character, a symbol standing inside a word (Polish
    // "³" for "ł"), a capital inside a lower-case word ("CoŲperate"), or words made mostly of
    // letters beyond ASCII in a Latin script (Cyrillic read as Western: "Âñå ëþäè").
    None,
    // Letters of one script, but of no single language: Latin words borrowed from several
    // languages (English loanwords), or Czech read as Western ("Pøíliš", "mìsto").
    Script,
    // Every letter beyond ASCII belongs to the alphabet of one language (or the text has none).
    Language,
};

Level of(QStringView text);

// Whether the words of `text` are mostly those of English or another language Windows-1252
// serves, by the share of their most frequent words ("the", "de", "und"...): where two code
// pages read the same bytes as one language's letters each ("piñata" and Latvian "piņata",
// "sostinë" and Lithuanian "sostinė"), the words around them tell which language it is.
bool isInAWesternLanguage(QStringView text);

// The largest share of a Latin-script reading's letters that may lie beyond ASCII: Western and
// Central European languages stay well below it, other scripts read as Latin letters far above.
inline constexpr double kMaxLatinShareBeyondAscii = 0.7;

} // namespace ReadingPlausibility
