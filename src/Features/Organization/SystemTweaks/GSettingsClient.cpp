/*
 * Runs the gsettings program to read, write and reset keys, and converts between its GVariant text
 * and Qt values. The typed getters go through get() and then parse, so a failed command and text
 * of the wrong type both come back as none. The typed setters ignore the exit status of the write
 * and judge it by reading the key again with the matching getter. Both parsers rest on
 * readQuotedString(), which moves a position through the text so that its caller can go on behind
 * the string.
 */
#include "Features/Organization/SystemTweaks/GSettingsClient.h"

namespace {
const QString gsettingsProgram = QStringLiteral("gsettings");

// Reads one quoted GVariant string starting at `pos`; moves `pos` past it.
std::optional<QString> readQuotedString(const QString& text, qsizetype& pos)
{
    // The string has to start exactly here: callers skip white space first. On this path `pos`
    // stays where it was.
    if (pos >= text.size() || (text[pos] != u'\'' && text[pos] != u'"'))
        return std::nullopt;
    // Only the quote that opened the string closes it, so "it's" in double quotes reads as it's
    // without an escape.
    const QChar quote = text[pos++];
    QString value;
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (c == quote)
            return value;
        if (c != u'\\') {
            value += c;
            continue;
        }
        // A backslash at the very end has nothing to escape, so the text is malformed.
        if (pos >= text.size())
            return std::nullopt;
        const QChar e = text[pos++];
        switch (e.unicode()) {
        case 'n':
            value += u'\n';
            break;
        case 't':
            value += u'\t';
            break;
        case 'r':
            value += u'\r';
            break;
        case 'b':
            value += u'\b';
            break;
        case 'f':
            value += u'\f';
            break;
        case 'v':
            value += u'\v';
            break;
        case 'a':
            value += QChar(7);
            break;
        case 'u':
        case 'U': {
            const int digits = e == u'u' ? 4 : 8;
            // Checked before mid(), which would return a shorter piece at the end of the text and
            // let a cut-off escape pass as a smaller number.
            if (pos + digits > text.size())
                return std::nullopt;
            bool ok = false;
            const uint code = text.mid(pos, digits).toUInt(&ok, 16);
            // 0x10FFFF is the last Unicode code point; the eight digits of \U could go beyond it.
            if (!ok || code > 0x10FFFF)
                return std::nullopt;
            const char32_t point = code;
            value += QString::fromUcs4(&point, 1);
            pos += digits;
            break;
        }
        default:
            value += e;
            break; // \\, \', \" and anything else stand for themselves
        }
    }
    // The text ended before the closing quote.
    return std::nullopt;
}
} // namespace

GSettingsClient::GSettingsClient(std::shared_ptr<CommandRunner> runner) : m_runner(std::move(runner)) {}

bool GSettingsClient::hasSchema(const QString& schema) const
{
    // list-keys fails for a schema that is not installed, so the exit status is the whole answer
    // and the output is not looked at.
    return m_runner->run(gsettingsProgram, {QStringLiteral("list-keys"), schema}).succeeded();
}

std::optional<QString> GSettingsClient::get(const QString& schema, const QString& key) const
{
    const CommandRunner::Result result = m_runner->run(gsettingsProgram, {QStringLiteral("get"), schema, key});
    if (!result.succeeded())
        return std::nullopt;
    // Trimming drops the newline printed after the value; getBool() compares the whole text and
    // would never match with it.
    return QString::fromUtf8(result.standardOutput).trimmed();
}

std::optional<bool> GSettingsClient::getBool(const QString& schema, const QString& key) const
{
    const auto text = get(schema, key);
    // Any other text means the key is not a boolean. None keeps that case apart from a stored
    // false.
    if (!text || (*text != QLatin1String("true") && *text != QLatin1String("false")))
        return std::nullopt;
    return *text == QLatin1String("true");
}

std::optional<QString> GSettingsClient::getString(const QString& schema, const QString& key) const
{
    const auto text = get(schema, key);
    return text ? parseString(*text) : std::nullopt;
}

std::optional<QStringList> GSettingsClient::getStringList(const QString& schema, const QString& key) const
{
    const auto text = get(schema, key);
    return text ? parseStringList(*text) : std::nullopt;
}

bool GSettingsClient::setBool(const QString& schema, const QString& key, bool value) const
{
    const QString text = value ? QStringLiteral("true") : QStringLiteral("false");
    m_runner->run(gsettingsProgram, {QStringLiteral("set"), schema, key, text});
    // An empty optional equals neither true nor false, so a key that cannot be read back counts as
    // not written, even when `value` is false.
    return getBool(schema, key) == value;
}

bool GSettingsClient::setString(const QString& schema, const QString& key, const QString& value) const
{
    // Written as a quoted literal, so quotes, backslashes and line breaks inside the value survive
    // GVariant parsing and the read-back can match.
    m_runner->run(gsettingsProgram, {QStringLiteral("set"), schema, key, stringLiteral(value)});
    return getString(schema, key) == value;
}

bool GSettingsClient::reset(const QString& schema, const QString& key) const
{
    return m_runner->run(gsettingsProgram, {QStringLiteral("reset"), schema, key}).succeeded();
}

QString GSettingsClient::stringLiteral(const QString& value)
{
    QString text = QStringLiteral("'");
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            text += QLatin1String("\\\\");
            break;
        case '\'':
            text += QLatin1String("\\'");
            break;
        case '\n':
            text += QLatin1String("\\n");
            break;
        case '\t':
            text += QLatin1String("\\t");
            break;
        case '\r':
            text += QLatin1String("\\r");
            break;
        default:
            if (c.unicode() < 0x20)
                text += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                text += c;
        }
    }
    return text + u'\'';
}

std::optional<QString> GSettingsClient::parseString(const QString& text)
{
    QString trimmed = text.trimmed();
    qsizetype pos = 0;
    const auto value = readQuotedString(trimmed, pos);
    // The string must fill the whole text: 'png' ends at position 5 of 5 and is accepted, while
    // 'a' 'b' stops at 3 of 7 and gives none.
    if (!value || pos != trimmed.size())
        return std::nullopt;
    return value;
}

std::optional<QStringList> GSettingsClient::parseStringList(const QString& text)
{
    QString trimmed = text.trimmed();
    // An empty array carries its type, as there is no element to infer it from; the four
    // characters of the prefix are cut off.
    if (trimmed.startsWith(QLatin1String("@as ")))
        trimmed = trimmed.mid(4).trimmed();
    if (!trimmed.startsWith(u'[') || !trimmed.endsWith(u']'))
        return std::nullopt;
    QStringList list;
    // `pos` starts behind the opening bracket and `end` is the index of the closing one. In ['a',
    // 'b'] `end` is 9: the first item leaves `pos` at 4, the comma moves it to 5, the space to 6,
    // and the second item ends at 9, which finishes the list.
    qsizetype pos = 1;
    const qsizetype end = trimmed.size() - 1;
    auto skipSpace = [&] {
        while (pos < end && trimmed[pos].isSpace())
            ++pos;
    };
    skipSpace();
    // Nothing between the brackets is a valid empty list, not a failure.
    if (pos == end)
        return list;
    while (true) {
        skipSpace();
        // An item is required here, so a trailing comma as in ['a',] makes the whole list
        // unreadable instead of dropping the last entry.
        const auto item = readQuotedString(trimmed, pos);
        if (!item || pos > end)
            return std::nullopt;
        list << *item;
        skipSpace();
        if (pos == end)
            return list;
        if (trimmed[pos] != u',')
            return std::nullopt;
        ++pos;
    }
}

bool GSettingsClient::isTruthy(const QString& text)
{
    const QString word = text.trimmed().toLower();
    return word == QLatin1String("1") || word == QLatin1String("true") || word == QLatin1String("yes");
}
