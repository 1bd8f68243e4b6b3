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
    // Whether the line holds one of the kinds. Digit groups written in parts count as one number
    // first (joiningDigitGroups), and every script's digits as the digits 0…9 they stand for.
    static bool matches(const QString& line);
    // The same for a recognised line: where the recogniser reports the words with their boxes,
    // a gap wider than a blank between two words (table columns, which the recogniser writes as
    // one space) is read as more than a single separator, so the numbers on both sides stay apart.
    static bool matches(const RecognizedTextLine& line, const QSize& pictureSize);

    // The line with the groups of a number written in parts joined: every single space or hyphen
    // (or dash the recogniser reads for one) between two digits dropped, "+86 139 0000 1111" →
    // "+8613900001111", "6222-0000-1111-2222" → "6222000011112222"; a bracketed group joined to
    // what follows, "(139) 1234 5678" → "13912345678"; a chain of three or more groups joined by one
    // dot or slash (or their full-width and middle-dot forms) in a phone or card number's shape
    // (groups after the first of 3 or 4 digits, not all of 3) joined, "139.1234.5678" →
    // "13912345678". Kept as they are: two separators in a row, dates ("2024-05-06", "06/05/2024"),
    // versions, decimals, addresses and thousands ("10.2.13", "192.168.1.10", "13.800.138.000"), and
    // numbers followed by a unit of measure ("128 256 512 1024 GB", "1920 1080 px", "12 345 次"), so
    // that these beside another number make no false long number.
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
