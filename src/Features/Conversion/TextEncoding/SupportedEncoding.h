#pragma once

#include "Core/Models/RawValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The encodings the converter knows, in menu order. The raw value is also the display name,
// shown as it stands in every language. ISO-8859-15 and UTF-32 are read (named by the detector or
// a byte-order mark, or chosen) but neither sampled nor offered as a target.
enum class SupportedEncoding {
    Utf8,
    Gb18030,
    Big5,
    ShiftJIS,
    EucKR,
    Windows1252,
    Iso885915,
    Utf16LE,
    Utf16BE,
    Utf32LE,
    Utf32BE
};

struct SupportedEncodings : EnumRawValues<SupportedEncodings, SupportedEncoding> {
    // The raw values are stored and compared as they stand; screens show displayName(). The names
    // with Chinese in them are also the keys of their translations.
    static constexpr EnumText<SupportedEncoding> rawValues[] = {
        {SupportedEncoding::Utf8, u"UTF-8"},
        {SupportedEncoding::Gb18030, u"GBK / GB18030 (简体中文)"},
        {SupportedEncoding::Big5, u"Big5 (繁体中文)"},
        {SupportedEncoding::ShiftJIS, u"Shift-JIS (日文)"},
        {SupportedEncoding::EucKR, u"EUC-KR (韩文)"},
        {SupportedEncoding::Windows1252, u"Windows-1252 (西欧)"},
        {SupportedEncoding::Iso885915, u"ISO-8859-15 (西欧)"},
        {SupportedEncoding::Utf16LE, u"UTF-16 LE"},
        {SupportedEncoding::Utf16BE, u"UTF-16 BE"},
        {SupportedEncoding::Utf32LE, u"UTF-32 LE"},
        {SupportedEncoding::Utf32BE, u"UTF-32 BE"},
    };
    // The name shown for the encoding, in the chosen language (the raw value is the key).
    static QString displayName(SupportedEncoding encoding);
    // The ICU converter name.
    static const char* converterName(SupportedEncoding encoding);
    // The order of the sample cards, and the order whole files are tried in.
    static const QList<SupportedEncoding>& sampleOrder();
    static const QList<SupportedEncoding>& detectionOrder();
    // Whether the encoding spends more than one byte on a line feed (UTF-16, UTF-32).
    static bool isWide(SupportedEncoding encoding);
    // The byte-order mark of the Unicode forms (empty for the others).
    static QByteArray byteOrderMark(SupportedEncoding encoding);
    // The Unicode form whose byte-order mark starts `bytes`, if any.
    static std::optional<SupportedEncoding> fromByteOrderMark(QByteArrayView bytes);
    // The encoding a charset name of a detector stands for, if it is one of ours.
    static std::optional<SupportedEncoding> fromCharsetName(QByteArrayView name);
};
