#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The encodings the converter knows, in menu order. The raw value is also the display name,
// shown as it stands in every language.
enum class SupportedEncoding { Utf8, Gb18030, Big5, ShiftJIS, EucKR, Windows1252, Utf16LE, Utf16BE };

namespace SupportedEncodings {
QString rawValue(SupportedEncoding encoding);
// The name shown for the encoding, in the chosen language (the raw value is the key).
QString displayName(SupportedEncoding encoding);
std::optional<SupportedEncoding> fromRawValue(QStringView raw);
const QList<SupportedEncoding>& allCases();
// The ICU converter name.
const char* converterName(SupportedEncoding encoding);
// The order of the sample cards, and the order whole files are tried in.
const QList<SupportedEncoding>& sampleOrder();
const QList<SupportedEncoding>& detectionOrder();
// The byte-order mark of the Unicode forms (empty for the others).
QByteArray byteOrderMark(SupportedEncoding encoding);
// The Unicode form whose byte-order mark starts `bytes`, if any.
std::optional<SupportedEncoding> fromByteOrderMark(QByteArrayView bytes);
// The encoding a charset name of a detector stands for, if it is one of ours.
std::optional<SupportedEncoding> fromCharsetName(QByteArrayView name);
} // namespace SupportedEncodings
