#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The text a generated QR code carries, built from what the user typed. Each builder trims
// with the Unicode white-space-and-line-break set and throws ProcessingError (noInput or
// invalidQRCodeContent) when the input cannot make a payload of its kind.
namespace QRCodePayload {
QString url(const QString& input);
QString text(const QString& input);
QString phone(const QString& input);
QString email(const QString& input);
// "WIFI:T:<WPA|nopass>;S:<name>;P:<password>;;" with \ ; , : escaped; the password as typed.
QString wifi(const QString& ssid, const QString& password);

// `text` without the white space and line breaks at either end (Zs, Zl, Zp, tab, LF…CR, NEL).
QString trimmed(const QString& text);
} // namespace QRCodePayload

// What one decoded payload means, so the scanner can offer the actions that fit it.
struct QRCodeParsedContent {
    enum class Kind { WiFi, Phone, Email, Url, Text };

    Kind kind = Kind::Text;
    QString ssid;       // WiFi
    QString password;   // WiFi
    QString encryption; // WiFi
    QString value;      // Phone: the number; Email: the address (with any query); Text: the content
    QUrl url;           // Url

    static QRCodeParsedContent parse(const QString& payload);

    static QRCodeParsedContent wifi(QString ssid, QString password, QString encryption);
    static QRCodeParsedContent phone(QString number);
    static QRCodeParsedContent email(QString address);
    static QRCodeParsedContent link(QUrl url);
    static QRCodeParsedContent text(QString content);

    // The number to dial: "tel:" and the plus sign and ASCII digits of `number`, in order.
    static std::optional<QUrl> callUrl(const QString& number);
    // The draft to open for a decoded address: its recipient, and of its query only the
    // subject, body and cc fields, so a code cannot attach files or add hidden recipients.
    static std::optional<QUrl> mailUrl(const QString& address);

    friend bool operator==(const QRCodeParsedContent&, const QRCodeParsedContent&) = default;
};
