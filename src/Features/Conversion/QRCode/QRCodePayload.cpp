/*
 * Turns typed input into the string a QR code carries, and a scanned string back into a value
 * tagged with its kind. The builders trim, check and throw ProcessingError rather than return a
 * bad payload, while parse() falls back to plain text when no other kind matches. Wi-Fi fields are
 * escaped on the way out; on the way in they are split first and unescaped afterwards. callUrl()
 * and mailUrl() then reduce a parsed value to a URL to open, or to nullopt.
 */
#include "Features/Conversion/QRCode/QRCodePayload.h"

#include "Core/Services/ProcessingError.h"

#include <QChar>
#include <QStringList>

namespace {

// Tab, LF to CR and NEL are control characters with no separator category, so they are matched by
// value. A no-break space is Separator_Space and is trimmed; a zero-width space is a format
// character and stays.
bool isPayloadTrimCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'\t' || (u >= 0x0A && u <= 0x0D) || u == 0x85)
        return true;
    const QChar::Category category = c.category();
    return category == QChar::Separator_Space || category == QChar::Separator_Line
           || category == QChar::Separator_Paragraph;
}

// Both builders and the parser read addresses the way RFC 3986 writes them; QUrl's strict
// mode refuses what that grammar does not allow.
QUrl strictUrl(const QString& text)
{
    return QUrl(text, QUrl::StrictMode);
}

bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

QString escapedWiFiField(QString text)
{
    // The backslash must be doubled first: done last, it would also double the ones added for the
    // other three. So a;b becomes a\;b and not a\\;b.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u';', QStringLiteral("\\;"));
    text.replace(u',', QStringLiteral("\\,"));
    text.replace(u':', QStringLiteral("\\:"));
    return text;
}

QString unescapedWiFiField(QString text)
{
    text.replace(QStringLiteral("\\:"), QStringLiteral(":"));
    text.replace(QStringLiteral("\\;"), QStringLiteral(";"));
    text.replace(QStringLiteral("\\,"), QStringLiteral(","));
    // Pairs are undone last so that the backslash they yield cannot swallow the next character:
    // \\: with a bare colon gives \: here, but would shrink to a lone colon if this ran first.
    text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return text;
}

// Splits at unescaped semicolons and leaves the escapes in for unescapedWiFiField().
// T:WPA;S:a\;b;P:x;; yields T:WPA, S:a\;b, P:x and two empty fields, which match no key in
// parsedWiFi().
QStringList wifiFields(QStringView rest)
{
    QStringList fields;
    QString current;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c == u'\\' && i + 1 < rest.size()) {
            current += c;
            current += rest[++i];
        } else if (c == u';') {
            fields << current;
            current.clear();
        } else {
            current += c;
        }
    }
    fields << current;
    return fields;
}

// Fields may come in any order; a repeated key overwrites the earlier value, unknown keys are
// skipped, and WPA stands when there is no T: field. parse() has already matched the five
// characters dropped here.
QRCodeParsedContent parsedWiFi(const QString& trimmedPayload)
{
    QString ssid;
    QString password;
    QString encryption = QStringLiteral("WPA");
    for (const QString& field : wifiFields(QStringView(trimmedPayload).mid(5))) {
        if (field.startsWith(u"S:"))
            ssid = unescapedWiFiField(field.mid(2));
        else if (field.startsWith(u"P:"))
            password = unescapedWiFiField(field.mid(2));
        else if (field.startsWith(u"T:"))
            encryption = field.mid(2);
    }
    return QRCodeParsedContent::wifi(ssid, password, encryption);
}

// A content told by its value alone: a number, an address or a text.
QRCodeParsedContent qrValueContent(QRCodeParsedContent::Kind kind, QString value)
{
    QRCodeParsedContent content;
    content.kind = kind;
    content.value = std::move(value);
    return content;
}

} // namespace

QString QRCodePayload::trimmed(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isPayloadTrimCharacter(text[start]))
        ++start;
    while (end > start && isPayloadTrimCharacter(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString QRCodePayload::url(const QString& input)
{
    const QString trimmedInput = trimmed(input);
    if (trimmedInput.isEmpty())
        throw ProcessingError::noInput();
    const QString lower = trimmedInput.toLower();
    const QString candidate = (lower.startsWith(u"http://") || lower.startsWith(u"https://"))
                                  ? trimmedInput
                                  : QStringLiteral("https://") + trimmedInput;
    const QUrl parsed = strictUrl(candidate);
    if (!parsed.isValid() || !isWebScheme(parsed) || parsed.host().isEmpty())
        throw ProcessingError::invalidQRCodeContent();
    return candidate;
}

QString QRCodePayload::text(const QString& input)
{
    QString result = trimmed(input);
    if (result.isEmpty())
        throw ProcessingError::noInput();
    return result;
}

QString QRCodePayload::phone(const QString& input)
{
    static const QString allowed = QStringLiteral("+0123456789- ()");
    const QString number = trimmed(input);
    int digits = 0;
    bool insideSet = true;
    for (char32_t scalar : number.toUcs4()) {
        if (QChar::isDigit(scalar))
            ++digits;
        // The range test must come before the cast: U+10030 cut to 16 bits would read as the digit
        // 0. Digits of other scripts raise the count above but still fail here.
        if (scalar > 0x7F || !allowed.contains(QChar(char16_t(scalar))))
            insideSet = false;
    }
    // 12-3 passes with three digits and +12 fails with two. Blank input has none, so it ends here
    // and not in noInput.
    if (digits < 3 || !insideSet)
        throw ProcessingError::invalidQRCodeContent();
    return QStringLiteral("tel:") + number;
}

QString QRCodePayload::email(const QString& input)
{
    const QString address = trimmed(input);
    const QStringList pieces = address.split(u'@', Qt::KeepEmptyParts);
    if (pieces.size() != 2)
        throw ProcessingError::invalidQRCodeContent();
    const QString& local = pieces[0];
    const QString& domain = pieces[1];
    if (local.isEmpty() || !domain.contains(u'.') || domain.startsWith(u'.') || domain.endsWith(u'.'))
        throw ProcessingError::invalidQRCodeContent();
    return QStringLiteral("mailto:") + address;
}

// The name is trimmed but the password is not, as its outer spaces may belong to it. Name a;b with
// password x:y gives WIFI:T:WPA;S:a\;b;P:x\:y;; and an empty password gives nopass with an empty
// P: field.
QString QRCodePayload::wifi(const QString& ssid, const QString& password)
{
    const QString name = trimmed(ssid);
    if (name.isEmpty())
        throw ProcessingError::invalidQRCodeContent();
    const QString security = password.isEmpty() ? QStringLiteral("nopass") : QStringLiteral("WPA");
    return QStringLiteral("WIFI:T:") + security + QStringLiteral(";S:") + escapedWiFiField(name) + QStringLiteral(";P:")
           + escapedWiFiField(password) + QStringLiteral(";;");
}

// Prefixes match in exact case only: an upper-case TEL: goes on to the URL test, is no web scheme
// and ends as text. A host name without a scheme ends as text too.
QRCodeParsedContent QRCodeParsedContent::parse(const QString& payload)
{
    const QString text = QRCodePayload::trimmed(payload);
    if (text.startsWith(u"WIFI:"))
        return parsedWiFi(text);
    if (text.startsWith(u"tel:"))
        return phone(text.mid(4));
    if (text.startsWith(u"mailto:"))
        return email(text.mid(7));
    const QUrl parsed = strictUrl(text);
    if (parsed.isValid() && isWebScheme(parsed))
        return link(parsed);
    return QRCodeParsedContent::text(text);
}

QRCodeParsedContent QRCodeParsedContent::wifi(QString ssid, QString password, QString encryption)
{
    QRCodeParsedContent content;
    content.kind = Kind::WiFi;
    content.ssid = std::move(ssid);
    content.password = std::move(password);
    content.encryption = std::move(encryption);
    return content;
}

QRCodeParsedContent QRCodeParsedContent::phone(QString number)
{
    return qrValueContent(Kind::Phone, std::move(number));
}

QRCodeParsedContent QRCodeParsedContent::email(QString address)
{
    return qrValueContent(Kind::Email, std::move(address));
}

QRCodeParsedContent QRCodeParsedContent::link(QUrl url)
{
    QRCodeParsedContent content;
    content.kind = Kind::Url;
    content.url = std::move(url);
    return content;
}

QRCodeParsedContent QRCodeParsedContent::text(QString content)
{
    return qrValueContent(Kind::Text, std::move(content));
}

std::optional<QUrl> QRCodeParsedContent::callUrl(const QString& number)
{
    QString dialled = QStringLiteral("tel:");
    for (QChar c : number)
        if (c == u'+' || (c >= u'0' && c <= u'9'))
            dialled += c;
    const QUrl url = strictUrl(dialled);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> QRCodeParsedContent::mailUrl(const QString& address)
{
    const qsizetype question = address.indexOf(u'?');
    const QString recipient = question < 0 ? address : address.left(question);
    QStringList kept;
    if (question >= 0) {
        for (const QString& field : address.mid(question + 1).split(u'&', Qt::SkipEmptyParts)) {
            // The name is decoded and lower-cased just for the comparison, so %73ubject and
            // Subject both count as subject. The field itself is kept as it was spelled, in its
            // original order.
            const QString name = QUrl::fromPercentEncoding(field.section(u'=', 0, 0).toUtf8()).trimmed().toLower();
            if (name == u"subject" || name == u"body" || name == u"cc")
                kept << field;
        }
    }
    // The recipient must pass the strict reading on its own, because the tolerant one below could
    // repair it silently. An address that starts with ? has no recipient and gives nullopt.
    if (recipient.isEmpty() || !strictUrl(QStringLiteral("mailto:") + recipient).isValid())
        return std::nullopt;
    QString text = QStringLiteral("mailto:") + recipient;
    if (!kept.isEmpty())
        text += u'?' + kept.join(u'&');
    // The subject and body may hold spaces as typed; the tolerant reading encodes them.
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}
