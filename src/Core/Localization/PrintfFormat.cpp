/*
 * Expands a printf-style pattern against a list of QVariant arguments. format() walks the pattern
 * once, copies plain text and reads each specification into a position, FormatFlags and a
 * conversion letter. The letter picks how the argument becomes text, through signed_(),
 * floating(), valueText() or QString::number(), and pad() then brings that text to the field
 * width. A specification that cannot be carried out is copied from its saved start.
 */
#include "Core/Localization/PrintfFormat.h"

#include <QByteArray>
#include <QChar>
#include <QStringView>
#include <QVariant>

#include <cstdio>
#include <optional>

namespace {

// Widths, precisions and positions beyond this are no sensible text: such a specification
// is printed as written rather than building a string of that many characters.
constexpr int kMaxFieldNumber = 4096;

// QChar::isDigit() also accepts the digits of other scripts; here only 0 to 9 count as part of a
// number.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads the decimal digits at `i` (none gives 0) and moves past all of them; no value when
// the number exceeds kMaxFieldNumber. Never overflows, however many digits there are.
std::optional<int> boundedNumber(const QString& pattern, qsizetype& i)
{
    int value = 0;
    bool tooLarge = false;
    for (; i < pattern.size() && isAsciiDigit(pattern[i]); ++i) {
        // Digits after the limit is passed are skipped but still consumed, so the caller resumes
        // behind the whole number. The largest value ever computed is 4096 * 10 + 9 = 40969.
        if (tooLarge)
            continue;
        value = value * 10 + pattern[i].digitValue();
        tooLarge = value > kMaxFieldNumber;
    }
    if (tooLarge)
        return std::nullopt;
    return value;
}

// For width and precision, -1 means not given. Precision must keep that apart from 0: "%.0f"
// prints no decimals, while "%f" leaves their number to snprintf.
struct FormatFlags {
    bool leftAlign = false;
    bool zeroPad = false;
    bool plus = false;
    bool space = false;
    int width = -1;
    int precision = -1;
};

// Fills up to the width and never shortens. Left alignment is tested first, so it overrides zero
// padding. Zeros go between sign and digits: "-42" at width 8 lacks 5 characters and becomes
// "-0000042".
QString pad(QString text, const FormatFlags& flags, bool numeric)
{
    if (flags.width <= 0 || text.size() >= flags.width)
        return text;
    const int missing = flags.width - int(text.size());
    if (flags.leftAlign)
        return text + QString(missing, u' ');
    if (flags.zeroPad && numeric) {
        int signLength = (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+' || text[0] == u' ')) ? 1 : 0;
        return text.left(signLength) + QString(missing, u'0') + text.mid(signLength);
    }
    return QString(missing, u' ') + text;
}

QString signed_(qlonglong v, const FormatFlags& flags)
{
    QString s = QString::number(v);
    if (v >= 0 && flags.plus)
        s.prepend(u'+');
    else if (v >= 0 && flags.space)
        s.prepend(u' ');
    if (flags.precision >= 0) {
        // Precision on integers is a minimum digit count.
        const bool neg = s.startsWith(u'-') || s.startsWith(u'+') || s.startsWith(u' ');
        // The leading sign or space is set aside so that it does not count as a digit: -42 with
        // precision 5 becomes "-00042".
        QString digits = neg ? s.mid(1) : s;
        while (digits.size() < flags.precision)
            digits.prepend(u'0');
        s = (neg ? s.left(1) : QString()) + digits;
    }
    return s;
}

// Width is left to pad(), which runs after the decimal point is replaced and so counts the final
// characters. conv must be one of f, F, e, E, g and G, which take a double; format() handles the
// other accepted letters itself.
QString floating(double v, QChar conv, const FormatFlags& flags, const QLocale& locale)
{
    QByteArray fmt("%");
    if (flags.plus)
        fmt += '+';
    else if (flags.space)
        fmt += ' ';
    if (flags.precision >= 0)
        fmt += '.' + QByteArray::number(flags.precision);
    fmt += char(conv.toLatin1());
    // Sized by a first call: a precision of thousands of digits is not cut short.
    const int length = std::snprintf(nullptr, 0, fmt.constData(), v);
    if (length < 0)
        return {};
    QByteArray buffer(length + 1, '\0');
    std::snprintf(buffer.data(), size_t(buffer.size()), fmt.constData(), v);
    buffer.truncate(length);
    QString s = QString::fromLatin1(buffer);
    const QString point = locale.decimalPoint();
    if (point != u".")
        s.replace(u'.', point);
    return s;
}

QString valueText(const QVariant& v, const QLocale& locale)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3", not
        // "0.30000000000000004".
        QString s = QString::number(v.toDouble(), 'g', 15);
        const QString point = locale.decimalPoint();
        if (point != u".")
            s.replace(u'.', point);
        return s;
    }
    // toString() would give "true" or "false" here.
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

} // namespace

QString PrintfFormat::format(const QString& pattern, const QVariantList& arguments, const QLocale& locale)
{
    QString out;
    out.reserve(pattern.size() + 16);
    int nextArgument = 0;
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = pattern[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        const qsizetype start = i;
        ++i;
        if (i < n && pattern[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // A number of the specification out of range leaves the whole specification as written.
        bool outOfRange = false;
        // Positional index "N$", counted from 1.
        int position = -1;
        {
            // Looks ahead with a separate index, because digits without a "$" are flags and width.
            // In "%08d" i stays put, and the code below reads 0 as a flag and 8 as the width;
            // "%2$d" gives position 1.
            qsizetype j = i;
            const std::optional<int> number = boundedNumber(pattern, j);
            if (j > i && j < n && pattern[j] == u'$') {
                if (number && *number > 0)
                    position = *number - 1;
                else
                    outOfRange = true;
                i = j + 1;
            }
        }
        FormatFlags flags;
        for (; i < n; ++i) {
            const QChar f = pattern[i];
            if (f == u'-')
                flags.leftAlign = true;
            else if (f == u'0')
                flags.zeroPad = true;
            else if (f == u'+')
                flags.plus = true;
            else if (f == u' ')
                flags.space = true;
            else if (f == u'#' || f == u'\'')
                continue;
            else
                break;
        }
        if (i < n && isAsciiDigit(pattern[i])) {
            const std::optional<int> width = boundedNumber(pattern, i);
            // Parsing goes on after an out-of-range number, since the end of the specification
            // must be known to copy it whole.
            outOfRange = outOfRange || !width;
            flags.width = width.value_or(-1);
        }
        if (i < n && pattern[i] == u'.') {
            ++i;
            // A dot with no digits gives precision 0, as in C.
            const std::optional<int> precision = boundedNumber(pattern, i);
            outOfRange = outOfRange || !precision;
            flags.precision = precision.value_or(-1);
        }
        // Length modifiers carry no meaning here: every value is a QVariant.
        while (i < n && QStringView(u"hlqLzjt").contains(pattern[i]))
            ++i;
        // The pattern ended before a conversion letter, as in "50%".
        if (i >= n) {
            out += pattern.mid(start);
            break;
        }
        const QChar conv = pattern[i++];
        if (outOfRange) {
            out += pattern.mid(start, i - start);
            continue;
        }
        // A positional specification leaves the running counter alone: in "%2$@ %@" the second one
        // takes argument 0.
        const int index = position >= 0 ? position : nextArgument++;
        if (index < 0 || index >= arguments.size() || !QStringView(u"@sdiuxXofFeEgGcp").contains(conv)) {
            out += pattern.mid(start, i - start);
            continue;
        }
        const QVariant& arg = arguments.at(index);
        switch (conv.unicode()) {
        case u'@':
        case u's': {
            QString s = valueText(arg, locale);
            if (flags.precision >= 0 && conv == u's')
                s.truncate(flags.precision);
            out += pad(s, flags, false);
            break;
        }
        case u'd':
        case u'i':
            out += pad(signed_(arg.toLongLong(), flags), flags, true);
            break;
        case u'u':
            out += pad(QString::number(arg.toULongLong()), flags, true);
            break;
        case u'x':
            out += pad(QString::number(arg.toULongLong(), 16), flags, true);
            break;
        case u'X':
            out += pad(QString::number(arg.toULongLong(), 16).toUpper(), flags, true);
            break;
        case u'o':
            out += pad(QString::number(arg.toULongLong(), 8), flags, true);
            break;
        // Text gives its first UTF-16 unit; other values are read as a character code, so 65
        // prints "A".
        case u'c':
            out += pad(arg.typeId() == QMetaType::QString ? arg.toString().left(1)
                                                          : QString(QChar(char16_t(arg.toUInt()))),
                       flags, false);
            break;
        // Padded as text, because pad() would put zeros ahead of the "0x" prefix.
        case u'p':
            out += pad(QStringLiteral("0x") + QString::number(arg.toULongLong(), 16), flags, false);
            break;
        default:
            out += pad(floating(arg.toDouble(), conv, flags, locale), flags, true);
            break;
        }
    }
    return out;
}
