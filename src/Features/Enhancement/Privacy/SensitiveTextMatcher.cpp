#include "Features/Enhancement/Privacy/SensitiveTextMatcher.h"

#include "Platform/Vision/TextRecognizer.h"

#include <algorithm>

namespace {

// A date (years 1900 to 2099, month, day, one separator throughout) keeps its separators: its
// groups are no parts of one number. Otherwise one space, tab or hyphen-like dash (the recogniser
// reads a hyphen as any of them) between two digits is dropped.
const QRegularExpression& digitGroupJoints()
{
    static const QRegularExpression joints(
        QStringLiteral(R"((?<!\d)(?:19|20)\d\d([-/.])(?:0?[1-9]|1[0-2])\1(?:0?[1-9]|[12]\d|3[01])(?!\d))"
                       R"(|(?<=\d)[\h\-\x{2010}-\x{2015}\x{2212}\x{FE63}\x{FF0D}](?=\d))"),
        QRegularExpression::UseUnicodePropertiesOption);
    return joints;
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
        if (joint.capturedLength() > 1) // a date, kept whole
            joined.append(joint.capturedView());
        from = joint.capturedEnd();
    }
    joined.append(QStringView(line).mid(from));
    return joined;
}

bool SensitiveTextMatcher::matches(const QString& line)
{
    return pattern().match(joiningDigitGroups(line)).hasMatch();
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
