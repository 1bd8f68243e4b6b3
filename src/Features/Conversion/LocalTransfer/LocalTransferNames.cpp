/*
 * Judges, encodes, decodes and numbers file names on their way between browser and share box.
 * linkEncoded() writes the name that downloadName() reads back from a request, so the two have to
 * stay inverse to each other. Decoding does not judge: "%2E%2E%2Fx" comes out as "../x", and it is
 * isAcceptable() that refuses it. An entry stored under a staging name gets its final one from
 * moveToFreeName(), which tries the forms of numberedName() in turn.
 */
#include "Features/Conversion/LocalTransfer/LocalTransferNames.h"

#include "Core/Services/DirectoryHandle.h"

#include <QStringView>

#include <cerrno>
#include <limits>

namespace {

bool isControlOrFormat(char32_t codePoint)
{
    const QChar::Category category = QChar::category(codePoint);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// Goes by Unicode category and not by ASCII, so é and 中 stay readable in the link, while a space,
// a full stop, & or % is escaped.
bool keptInLink(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        return true;
    default:
        return false;
    }
}

// The byte must be unsigned: 0xE5 gives the indexes 14 and 5, so %E5, while a signed char could
// give a negative index.
void appendPercent(QByteArray& out, unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out.append('%');
    out.append(digits[byte >> 4]);
    out.append(digits[byte & 0xF]);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<QByteArray> percentDecoded(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.append(text[i]);
            continue;
        }
        // Two digits must follow: in "%4" both i + 2 and the size are 2, and the text is refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.append(char(high * 16 + low));
        // Steps over both digits, so decoded bytes are not decoded again: "%2541" gives "%41".
        i += 2;
    }
    return out;
}

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    // A lossless round trip is the test: a bad sequence comes back as U+FFFD.
    if (text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

} // namespace

bool LocalTransferNames::isAcceptable(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.startsWith(u'.'))
        return false;
    // A name of white space alone shows as a blank row that no one can tell apart: empty.
    if (name.trimmed().isEmpty())
        return false;
    if (name.contains(u'/') || name.contains(u'\\'))
        return false;
    // By code point, because characters above U+FFFF are two surrogates in a QString, whose own
    // category would hide that of the character.
    for (const char32_t codePoint : name.toUcs4())
        if (isControlOrFormat(codePoint))
            return false;
    return true;
}

QString LocalTransferNames::numberedName(const QString& name, int n)
{
    if (n <= 0)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    // In ".profile" the full stop is at 0, in "notes." at the end; both take the number after the
    // whole name.
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString number = QStringLiteral(" (%1)").arg(n);
    if (!hasExtension)
        return name + number;
    return name.left(dot) + number + name.mid(dot);
}

QString LocalTransferNames::htmlEscaped(const QString& name)
{
    QString out = name;
    // The ampersand goes first; later it would also hit the references just written and turn &lt;
    // into &amp;lt;.
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    out.replace(u'"', QStringLiteral("&quot;"));
    out.replace(u'\'', QStringLiteral("&#39;"));
    return out;
}

QString LocalTransferNames::linkEncoded(const QString& name)
{
    QString out;
    for (const char32_t codePoint : name.toUcs4()) {
        const QString character = QString::fromUcs4(&codePoint, 1);
        if (keptInLink(codePoint)) {
            out += character;
            continue;
        }
        QByteArray escaped;
        for (const char byte : character.toUtf8())
            appendPercent(escaped, static_cast<unsigned char>(byte));
        out += QString::fromLatin1(escaped);
    }
    return out;
}

QByteArray LocalTransferNames::headerEncoded(const QString& name)
{
    QByteArray out;
    for (const char byte : name.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            out.append(char(c));
        else
            appendPercent(out, c);
    }
    return out;
}

std::optional<QString> LocalTransferNames::downloadName(QByteArrayView target)
{
    // Split before decoding, so an escaped separator inside a name is data: "name=a%26b" yields
    // "a&b".
    const qsizetype question = target.indexOf('?');
    const QByteArrayView pathPart = question < 0 ? target : target.first(question);
    const std::optional<QByteArray> path = percentDecoded(pathPart);
    // A target still carrying the token path is refused here, so the caller has to take that off
    // first.
    if (!path || *path != "/download" || question < 0)
        return std::nullopt;
    const QByteArrayView query = target.sliced(question + 1);
    qsizetype start = 0;
    while (start <= query.size()) {
        qsizetype end = query.indexOf('&', start);
        if (end < 0)
            end = query.size();
        const QByteArrayView item = query.sliced(start, end - start);
        start = end + 1;
        if (item.isEmpty())
            continue;
        const qsizetype equals = item.indexOf('=');
        const std::optional<QByteArray> itemName = percentDecoded(equals < 0 ? item : item.first(equals));
        if (!itemName)
            return std::nullopt;
        if (*itemName != "name")
            continue;
        if (equals < 0)
            return std::nullopt;
        const std::optional<QByteArray> value = percentDecoded(item.sliced(equals + 1));
        if (!value)
            return std::nullopt;
        return strictUtf8(*value);
    }
    return std::nullopt;
}

LocalTransferNames::Placed LocalTransferNames::moveToFreeName(const DirectoryHandle& folder, const QString& stagingName,
                                                              const QString& wished)
{
    for (int n = 0; n < std::numeric_limits<int>::max(); ++n) {
        const QString candidate = numberedName(wished, n);
        // The move itself is the test of whether a name is free, so two uploads finishing together
        // cannot both take it. With "a.txt" and "a (1).txt" present, n = 2 succeeds as "a
        // (2).txt".
        const int error = folder.moveNoReplace(stagingName, folder, candidate);
        if (error == 0)
            return {candidate, 0};
        // Another number would not cure any other error, so it is returned at once.
        if (error != EEXIST)
            return {{}, error};
    }
    return {{}, EEXIST};
}
