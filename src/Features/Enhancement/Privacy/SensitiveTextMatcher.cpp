#include "Features/Enhancement/Privacy/SensitiveTextMatcher.h"

#include "Platform/Vision/TextRecognizer.h"

#include <QStringList>

#include <algorithm>

namespace {

// What people write between the groups of one number. A blank or a dash (the recogniser reads a
// hyphen as any of them) joins wherever it stands between two digits. A dot or a slash (and their
// full-width and middle-dot forms) joins only a chain of three or more groups in the shape of a
// phone or card number; elsewhere it is a decimal point, a version, an address or a fraction.
const QRegularExpression& digitGroupJoints()
{
    static const QRegularExpression joints([] {
        const QString blankOrDash = QStringLiteral(R"([\h\-\x{2010}-\x{2015}\x{2212}\x{FE63}\x{FF0D}])");
        const QString dotOrSlash = QStringLiteral(R"([.\x{FF0E}\x{00B7}\x{30FB}\x{2027}/\x{FF0F}])");
        const QString dateSeparator = QStringLiteral(R"([-/.\x{FF0E}\x{FF0F}])");
        const QString bracketed = QStringLiteral(R"([(\x{FF08}]\d{1,4}[)\x{FF09}])");
        // Units of measure after a number: a size, weight, capacity, speed or count (个 次 件 克 千克
        // 公斤 斤 吨 升 毫升 米 厘米 毫米 平米 平方米 公里 千米 岁 页 层 秒 分钟 小时 度 倍 份 像素).
        const QString unit = QStringLiteral(
            R"((?:(?:[KMGT]B|kB|[KkMG]b(?:ps)?|[kMG]?Hz|k?Wh|kW|kV|m?Ah|mA|px|pt|dpi|fps|ms|[mck]m|[km]g|m[lL]|lbs?)"
            R"(|oz|ft|mph|rpm)(?![A-Za-z])|\x{00B0}[CF]?|[\x{2103}\x{2109}%\x{2030}\x{33A1}\x{339C}-\x{339E}\x{33CF}])"
            R"(|m[\x{00B2}\x{00B3}]|[\x{4E2A}\x{6B21}\x{4EF6}\x{514B}\x{65A4}\x{5428}\x{5C81}\x{9875}\x{5C42}\x{79D2})"
            R"(\x{5EA6}\x{500D}\x{4EFD}]|\x{5343}\x{514B}|\x{516C}\x{65A4}|\x{6BEB}?\x{5347}|[\x{5398}\x{6BEB}\x{5E73}]?\x{7C73})"
            R"(|\x{5E73}\x{65B9}\x{7C73}|\x{516C}\x{91CC}|\x{5343}\x{7C73}|\x{5206}\x{949F}|\x{5C0F}\x{65F6}|\x{50CF}\x{7D20}))");
        const QString notDottedBefore = QStringLiteral(R"((?<![\d.\x{FF0E}\x{00B7}\x{30FB}\x{2027}/\x{FF0F}]))");
        const QString alternatives[] = {
            // Kept whole: a number with a unit,
            QStringLiteral(R"((?<unit>(?<!\d)\d+(?:(?:)") + blankOrDash + u'|' + dotOrSlash
                + QStringLiteral(R"()\d+)*(?=\h?)") + unit + QStringLiteral("))"),
            // a date year first or year last, one separator throughout,
            QStringLiteral(R"((?<ymd>(?<!\d)(?:19|20)\d\d(?<ymdSep>)") + dateSeparator
                + QStringLiteral(R"()(?:0?[1-9]|1[0-2])\k<ymdSep>(?:0?[1-9]|[12]\d|3[01])(?!\d)))"),
            QStringLiteral(R"((?<dmy>(?<!\d)(?:0?[1-9]|[12]\d|3[01])(?<dmySep>)") + dateSeparator
                + QStringLiteral(R"()(?:0?[1-9]|[12]\d|3[01])\k<dmySep>(?:19|20)\d\d(?!\d)))"),
            // a chain of dotted or slashed groups in a number's shape (joined or kept by
            // dottedChainJoins),
            QStringLiteral(R"((?<chain>)") + notDottedBefore + QStringLiteral(R"(\d{1,4}(?<chainSep>)") + dotOrSlash
                + QStringLiteral(R"()\d{3,4}(?:\k<chainSep>\d{3,4})+(?!\d|)") + dotOrSlash + QStringLiteral(R"(\d)))"),
            // any other dotted or slashed digits (versions, addresses, decimals, fractions);
            QStringLiteral(R"((?<dotted>\d+(?:)") + dotOrSlash + QStringLiteral(R"(\d+)+))"),
            // joined: a bracketed group with the blank or dash after it, "(139) 1234",
            QStringLiteral(R"([(\x{FF08}](?<bracketed>\d{1,4})[)\x{FF09}])") + blankOrDash
                + QStringLiteral(R"(?(?=\d))"),
            // and one blank or dash between two digits or before such a group.
            QStringLiteral(R"((?<=\d))") + blankOrDash + QStringLiteral(R"((?=\d|)") + bracketed + u')',
        };
        QStringList pattern;
        for (const QString& alternative : alternatives)
            pattern << alternative;
        return QRegularExpression(pattern.join(u'|'), QRegularExpression::UseUnicodePropertiesOption);
    }());
    return joints;
}

// A chain of dotted groups whose groups after the first all have three digits is a number in
// thousands ("13.800.138.000") or an address ("192.168.100.200"), not one identity.
bool dottedChainJoins(QStringView chain)
{
    qsizetype groupLength = 0;
    bool first = true;
    for (const QChar c : chain) {
        if (c.isDigit()) {
            ++groupLength;
            continue;
        }
        if (!first && groupLength != 3)
            return true;
        first = false;
        groupLength = 0;
    }
    return groupLength != 3;
}

QString withoutSeparators(QStringView chain)
{
    QString digits;
    for (const QChar c : chain) {
        if (c.isDigit())
            digits.append(c);
    }
    return digits;
}

} // namespace

const QRegularExpression& SensitiveTextMatcher::pattern()
{
    // \x{00A5} ¥ and \x{FFE5} ￥ are the yuan signs; the recogniser reads them also as Y, # or
    // \x{534A} 半, or drops them, so an amount with cents or thousands groups stands for itself.
    // \x{5143} 元 after an amount (not in 元旦, 元宵, 元素), with \x{4E07} 万 or \x{4EBF} 亿 between.
    static const QRegularExpression sensitive(
        QStringLiteral(R"(1\d{10})"                                // mobile number
                       R"(|\d{17}[0-9Xx])"                         // resident identity number
                       R"(|[\w.+-]+@[\w.-]+)"                      // e-mail address
                       R"(|\b\d{16,19}\b)"                         // bank-card number
                       R"(|[\x{00A5}\x{FFE5}$]\s*\d+(?:[.,]\d+)?)" // amount after its sign
                       R"(|[Y#\x{534A}]\s?(?:\d{1,3}(?:,\d{3})+(?:\.\d\d)?|\d+\.\d\d)(?![\d.,]))" // misread sign
                       R"(|(?<![\d.,])\d{1,3}(?:,\d{3})+\.\d\d(?![\d.,]))" // amount whose sign was lost
                       R"(|\d\s*(?:[\x{4E07}\x{4EBF}]\s*)?\x{5143}(?![\x{65E6}\x{5BB5}\x{7D20}]))" // amount in yuan
                       R"(|(?<![A-Za-z])(?:RMB|CNY)\s*\d|\d\s*(?:RMB|CNY)(?![A-Za-z]))"), // amount with its code
        QRegularExpression::UseUnicodePropertiesOption);
    return sensitive;
}

QString SensitiveTextMatcher::joiningDigitGroups(const QString& line)
{
    QString joined;
    joined.reserve(line.size());
    qsizetype from = 0;
    QRegularExpressionMatchIterator joints = digitGroupJoints().globalMatch(line);
    while (joints.hasNext()) {
        const QRegularExpressionMatch joint = joints.next();
        joined.append(QStringView(line).mid(from, joint.capturedStart() - from));
        if (joint.hasCaptured(u"chain"))
            joined.append(dottedChainJoins(joint.capturedView(u"chain")) ? withoutSeparators(joint.capturedView())
                                                                         : joint.capturedView());
        else if (joint.hasCaptured(u"bracketed"))
            joined.append(joint.capturedView(u"bracketed"));
        else if (joint.hasCaptured(u"unit") || joint.hasCaptured(u"ymd") || joint.hasCaptured(u"dmy")
                 || joint.hasCaptured(u"dotted"))
            joined.append(joint.capturedView()); // kept whole
        from = joint.capturedEnd();
    }
    joined.append(QStringView(line).mid(from));
    return joined;
}

bool SensitiveTextMatcher::matches(const QString& line)
{
    // Full-width and other scripts' digits are searched as the digits they stand for, so that a
    // number beginning with "１" is a mobile number as one beginning with "1".
    QString joined = joiningDigitGroups(line);
    for (QChar& c : joined) {
        if (c.isDigit() && c.unicode() > 0x7F && c.digitValue() >= 0)
            c = QChar(u'0' + c.digitValue());
    }
    return pattern().match(joined).hasMatch();
}

QString SensitiveTextMatcher::spacedText(const RecognizedTextLine& line, const QSize& pictureSize)
{
    if (line.words.isEmpty() || pictureSize.isEmpty())
        return line.text;
    const double width = pictureSize.width(), height = pictureSize.height();
    QString text = line.words.first().text;
    for (qsizetype i = 1; i < line.words.size(); ++i) {
        const QRectF& before = line.words[i - 1].boundingBox;
        const QRectF& after = line.words[i].boundingBox;
        // Measured against the taller word, so a dot or a dash between two numbers is no yardstick.
        const double gap = (after.left() - before.right()) * width;
        const double wordHeight = std::max(before.height(), after.height()) * height;
        text += gap > wideGap * wordHeight ? QStringLiteral("  ") : QStringLiteral(" ");
        text += line.words[i].text;
    }
    return text;
}

bool SensitiveTextMatcher::matches(const RecognizedTextLine& line, const QSize& pictureSize)
{
    return matches(spacedText(line, pictureSize));
}
