/*
 * Checks both directions of QR payload text with tables of cases: builders turn form fields into a
 * payload or throw, and the parser sorts a scanned payload into Wi-Fi, phone, email, link or plain
 * text. One test feeds the Wi-Fi builder's output to the parser to hold their escaping together.
 * The last one checks the URLs made from scanned phone numbers and mail addresses, which can keep
 * less than the payload does.
 */
#include "Features/Conversion/QRCode/QRCodePayload.h"

#include "Core/Services/ProcessingError.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <variant>

namespace {

using BuildOutcome = std::variant<QString, ProcessingError::Case>;

// Turns a builder call into a comparable value: the payload, or the case of the error it threw.
// Exceptions of other types are not caught here and fail the test. Two variants are equal only
// when they hold the same alternative, so a payload cannot match an expected error.
BuildOutcome runBuilder(const std::function<QString()>& build)
{
    try {
        return build();
    } catch (const ProcessingError& error) {
        return error.errorCase();
    }
}

struct BuilderCase {
    const char* name;
    std::function<QString()> build;
    // Accepts either a QString or an error case, so results and refusals share one table.
    BuildOutcome expected;
};

TEST(QRCodePayloadTest, BuildersTrimCheckAndEscape)
{
    using C = ProcessingError::Case;
    // Three digits are enough for a phone number, so this row is refused because the characters
    // are not ASCII digits.
    const QString fullWidthDigits = QStringLiteral("１２３");
    const QList<BuilderCase> cases{
        {"url without scheme", [] { return QRCodePayload::url(QStringLiteral("example.com")); },
         QStringLiteral("https://example.com")},
        {"url case kept", [] { return QRCodePayload::url(QStringLiteral("  HTTP://Example.com/a  ")); },
         QStringLiteral("HTTP://Example.com/a")},
        {"url no host", [] { return QRCodePayload::url(QStringLiteral("https://")); }, C::InvalidQRCodeContent},
        {"url blank", [] { return QRCodePayload::url(QStringLiteral(" \n\u3000")); }, C::NoInput},
        {"url with a space", [] { return QRCodePayload::url(QStringLiteral("exa mple.com")); },
         C::InvalidQRCodeContent},
        {"text trimmed", [] { return QRCodePayload::text(QStringLiteral(" hello ")); }, QStringLiteral("hello")},
        {"text blank", [] { return QRCodePayload::text(QStringLiteral("\t\u2028")); }, C::NoInput},
        {"phone two digits", [] { return QRCodePayload::phone(QStringLiteral("12")); }, C::InvalidQRCodeContent},
        {"phone three digits", [] { return QRCodePayload::phone(QStringLiteral("123")); }, QStringLiteral("tel:123")},
        {"phone separators kept", [] { return QRCodePayload::phone(QStringLiteral(" +86 (10) 8888-6666 ")); },
         QStringLiteral("tel:+86 (10) 8888-6666")},
        {"phone full stop", [] { return QRCodePayload::phone(QStringLiteral("12.34.56")); }, C::InvalidQRCodeContent},
        {"phone full-width digits", [fullWidthDigits] { return QRCodePayload::phone(fullWidthDigits); },
         C::InvalidQRCodeContent},
        {"phone empty", [] { return QRCodePayload::phone(QString()); }, C::InvalidQRCodeContent},
        {"email trimmed", [] { return QRCodePayload::email(QStringLiteral(" a@b.c ")); },
         QStringLiteral("mailto:a@b.c")},
        {"email no dot", [] { return QRCodePayload::email(QStringLiteral("a@localhost")); }, C::InvalidQRCodeContent},
        {"email empty local", [] { return QRCodePayload::email(QStringLiteral("@b.c")); }, C::InvalidQRCodeContent},
        {"email two at", [] { return QRCodePayload::email(QStringLiteral("a@b@c.d")); }, C::InvalidQRCodeContent},
        {"email at at", [] { return QRCodePayload::email(QStringLiteral("a@@c.d")); }, C::InvalidQRCodeContent},
        {"email leading dot", [] { return QRCodePayload::email(QStringLiteral("a@.c")); }, C::InvalidQRCodeContent},
        {"email trailing dot", [] { return QRCodePayload::email(QStringLiteral("a@c.")); }, C::InvalidQRCodeContent},
        {"email space kept", [] { return QRCodePayload::email(QStringLiteral("a b@c.d")); },
         QStringLiteral("mailto:a b@c.d")},
        {"wifi open", [] { return QRCodePayload::wifi(QStringLiteral("  Home  "), QString()); },
         QStringLiteral("WIFI:T:nopass;S:Home;P:;;")},
        {"wifi escapes", [] { return QRCodePayload::wifi(QStringLiteral("a;b,c:d\\e"), QString()); },
         QStringLiteral("WIFI:T:nopass;S:a\\;b\\,c\\:d\\\\e;P:;;")},
        {"wifi blank name", [] { return QRCodePayload::wifi(QStringLiteral("   "), QStringLiteral("pw")); },
         C::InvalidQRCodeContent},
        {"wifi space password", [] { return QRCodePayload::wifi(QStringLiteral("Home"), QStringLiteral(" ")); },
         QStringLiteral("WIFI:T:WPA;S:Home;P: ;;")},
    };
    for (const BuilderCase& c : cases)
        EXPECT_EQ(runBuilder(c.build), c.expected) << c.name;
}

TEST(QRCodePayloadTest, ParserClassifiesPayloads)
{
    using P = QRCodeParsedContent;
    // WIFI: and tel: must match in case, so wifi: and TEL: fall through to text, while HTTPS: is
    // still a link. A link needs an http or https scheme but no host, as http:foo shows. In a
    // Wi-Fi payload T may come before or after S, a repeated S takes its last value, and a missing
    // T reads as WPA even without a password.
    const QList<std::pair<QString, P>> cases{
        {QStringLiteral("WIFI:S:Home;;"), P::wifi(QStringLiteral("Home"), {}, QStringLiteral("WPA"))},
        {QStringLiteral("WIFI:T:nopass;S:Cafe;P:;;"), P::wifi(QStringLiteral("Cafe"), {}, QStringLiteral("nopass"))},
        {QStringLiteral("WIFI:"), P::wifi({}, {}, QStringLiteral("WPA"))},
        {QStringLiteral("WIFI:S:My\\;Net;T:WEP;;"), P::wifi(QStringLiteral("My;Net"), {}, QStringLiteral("WEP"))},
        {QStringLiteral("WIFI:S:A;S:B;;"), P::wifi(QStringLiteral("B"), {}, QStringLiteral("WPA"))},
        // An escaped backslash does not escape the semicolon after it.
        {QStringLiteral("WIFI:S:a\\\\;P:x;;"),
         P::wifi(QStringLiteral("a\\"), QStringLiteral("x"), QStringLiteral("WPA"))},
        {QStringLiteral("wifi:S:Home;;"), P::text(QStringLiteral("wifi:S:Home;;"))},
        {QStringLiteral("tel:+123"), P::phone(QStringLiteral("+123"))},
        {QStringLiteral("tel:"), P::phone(QString())},
        {QStringLiteral("TEL:123"), P::text(QStringLiteral("TEL:123"))},
        {QStringLiteral("mailto:a@b.c?subject=Hi"), P::email(QStringLiteral("a@b.c?subject=Hi"))},
        {QStringLiteral("  https://example.com/x \n"), P::link(QUrl(QStringLiteral("https://example.com/x")))},
        {QStringLiteral("HTTPS://EXAMPLE.COM"), P::link(QUrl(QStringLiteral("HTTPS://EXAMPLE.COM")))},
        {QStringLiteral("http:foo"), P::link(QUrl(QStringLiteral("http:foo")))},
        {QStringLiteral("example.com"), P::text(QStringLiteral("example.com"))},
        {QStringLiteral("ftp://example.com"), P::text(QStringLiteral("ftp://example.com"))},
    };
    for (const auto& [payload, expected] : cases)
        EXPECT_EQ(P::parse(payload), expected) << payload.toStdString();
}

TEST(QRCodePayloadTest, WiFiPayloadsParseBackToWhatWasTyped)
{
    const QList<std::pair<QString, QString>> networks{
        {QStringLiteral(" a;b,c:d\\e "), QStringLiteral(" p;w,:\\\\ ")},
        {QStringLiteral("咖啡店"), QString()},
        {QStringLiteral("\\;"), QStringLiteral("\\")},
    };
    for (const auto& [ssid, password] : networks) {
        const QRCodeParsedContent parsed = QRCodeParsedContent::parse(QRCodePayload::wifi(ssid, password));
        // The name comes back trimmed but the password exactly as typed, blanks included. An empty
        // password must return as nopass, so the builder has to write that type out; the parser
        // would otherwise fall back to WPA.
        EXPECT_EQ(parsed.ssid, QRCodePayload::trimmed(ssid));
        EXPECT_EQ(parsed.password, password);
        EXPECT_EQ(parsed.encryption, password.isEmpty() ? QStringLiteral("nopass") : QStringLiteral("WPA"));
    }
}

TEST(QRCodePayloadTest, DialAndMailUrlsKeepOnlyWhatIsSafe)
{
    // Digits and the leading plus stay; blanks, brackets and the hyphen are left out of the URL.
    EXPECT_EQ(QRCodeParsedContent::callUrl(QStringLiteral("+86 (10) 8888-6666")),
              QUrl(QStringLiteral("tel:+861088886666")));

    // The subject and body fields are kept, and so is cc, even in capitals, with its spelling left
    // alone. The attach, bcc and to fields are dropped, as is %61ttach, which spells attach with
    // an encoded first letter. When no field is left, the question mark goes too. An empty address
    // or one with a space gives no URL, although the email builder lets that space through.
    const QList<std::pair<QString, std::optional<QString>>> mails{
        {QStringLiteral("a@b.c"), QStringLiteral("mailto:a@b.c")},
        {QStringLiteral("a@b.c?subject=Hi&attach=/etc/passwd&body=x&CC=c@d.e&bcc=z@z.z&to=y@y.y"),
         QStringLiteral("mailto:a@b.c?subject=Hi&body=x&CC=c@d.e")},
        {QStringLiteral("a@b.c?%61ttach=/etc/passwd"), QStringLiteral("mailto:a@b.c")},
        {QStringLiteral("a@b.c?subject=Hello World"), QStringLiteral("mailto:a@b.c?subject=Hello%20World")},
        {QStringLiteral("?subject=x"), std::nullopt},
        {QStringLiteral("a b@c.d"), std::nullopt},
    };
    for (const auto& [address, expected] : mails) {
        const std::optional<QUrl> url = QRCodeParsedContent::mailUrl(address);
        // Stops on a mismatch, so that *expected below is read only when it holds a value.
        ASSERT_EQ(url.has_value(), expected.has_value()) << address.toStdString();
        if (url) {
            // FullyEncoded shows the space as %20, which Qt's default string form would decode.
            EXPECT_EQ(url->toString(QUrl::FullyEncoded), *expected) << address.toStdString();
        }
    }
}

} // namespace
