#pragma once

#include <QList>
#include <QRegularExpression>
#include <QSize>
#include <QString>

struct RecognizedTextLine;

// Tells whether a line of recognised text holds what a person would cover before sharing a
// screenshot: an 11-digit mobile number beginning with 1, an 18-character resident identity
// number, an e-mail address, a bank-card number of 16 to 19 digits or a money amount. Digits of
// every script count. Case-sensitive; searched anywhere in the line. Safe on any thread.
class SensitiveTextMatcher {
public:
    // Whether the line holds one of the kinds. Digit groups joined by single separators count as
    // one number first (joiningDigitGroups).
    static bool matches(const QString& line);
    // The same for a recognised line: where the recogniser reports the words with their boxes,
    // a gap wider than a blank between two words (table columns, which the recogniser writes as
    // one space) is read as more than a single separator, so the numbers on both sides stay apart.
    static bool matches(const RecognizedTextLine& line, const QSize& pictureSize);

    // The line with every single space or hyphen (or dash the recogniser reads for one) that
    // stands between two digits dropped: "+86 139 0000 1111" → "+8613900001111",
    // "6222-0000-1111-2222" → "6222000011112222". Two separators in a row keep the numbers apart,
    // and so do the hyphens of a date "2024-05-06", so that a date beside another number makes no
    // false long number.
    static QString joiningDigitGroups(const QString& line);

    // The text a recognised line is searched as: its words joined by one space, or by two where
    // the gap between them is wider than `wideGap` times the taller word's height, both measured in
    // pixels of a picture of `pictureSize`; the line's own text when it has no words.
    static QString spacedText(const RecognizedTextLine& line, const QSize& pictureSize);
    // Between two numbers, a blank with the glyphs' side bearings is at most about as wide as a
    // digit is high, even in a monospaced font; columns an em apart are a third wider.
    static constexpr double wideGap = 1.25;

    // What is searched for in the joined line.
    static const QRegularExpression& pattern();
};
