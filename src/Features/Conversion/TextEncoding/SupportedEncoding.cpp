/*
 * Holds the fixed facts about each encoding: the ICU name to open it by, the name to show, its
 * byte-order mark, and the orders in which encodings are sampled and tried. Two lookups go the
 * other way, from a file's first bytes or a detector's charset name to an encoding, and answer
 * none when nothing matches. No state changes here, so the calls need no order.
 */
#include "Features/Conversion/TextEncoding/SupportedEncoding.h"

#include "Core/Localization/AppLocalization.h"

#include <utility>

namespace {

// The names the converter knows the encodings by.
constexpr std::pair<SupportedEncoding, const char*> encodingConverterNames[] = {
    {SupportedEncoding::Utf8, "UTF-8"},
    {SupportedEncoding::Gb18030, "GB18030"},
    {SupportedEncoding::Big5, "Big5"},
    {SupportedEncoding::ShiftJIS, "Shift_JIS"},
    {SupportedEncoding::EucKR, "EUC-KR"},
    {SupportedEncoding::Windows1252, "windows-1252"},
    {SupportedEncoding::Iso885915, "ISO-8859-15"},
    {SupportedEncoding::Utf16LE, "UTF-16LE"},
    {SupportedEncoding::Utf16BE, "UTF-16BE"},
    {SupportedEncoding::Utf32LE, "UTF-32LE"},
    {SupportedEncoding::Utf32BE, "UTF-32BE"},
};

} // namespace

QString SupportedEncodings::displayName(SupportedEncoding encoding)
{
    // Names without Chinese (UTF-8, UTF-16) have no entry and show unchanged.
    const QString raw = rawValue(encoding);
    // The bracket decides: "Big5 (繁体中文)" is looked up as a translation key, "UTF-16 LE" is
    // returned as it stands.
    return raw.contains(u'(') ? AppLocalization::string(raw) : raw;
}

const char* SupportedEncodings::converterName(SupportedEncoding encoding)
{
    for (const auto& [value, name] : encodingConverterNames)
        if (value == encoding)
            return name;
    // Reached by a value the table lacks, so an encoding added to the enum but not to the table
    // would be opened as UTF-8 without any error.
    return "UTF-8";
}

const QList<SupportedEncoding>& SupportedEncodings::sampleOrder()
{
    static const QList<SupportedEncoding> order{SupportedEncoding::Gb18030, SupportedEncoding::Utf8,
                                                SupportedEncoding::Big5,    SupportedEncoding::ShiftJIS,
                                                SupportedEncoding::EucKR,   SupportedEncoding::Windows1252};
    return order;
}

const QList<SupportedEncoding>& SupportedEncodings::detectionOrder()
{
    // Text in other encodings seldom fits UTF-8's strict byte patterns, while Windows-1252 gives
    // nearly every byte a character. Tried earlier, it would accept files that belong to the
    // encodings before it.
    static const QList<SupportedEncoding> order{SupportedEncoding::Utf8,  SupportedEncoding::Gb18030,
                                                SupportedEncoding::Big5,  SupportedEncoding::ShiftJIS,
                                                SupportedEncoding::EucKR, SupportedEncoding::Windows1252};
    return order;
}

bool SupportedEncodings::isWide(SupportedEncoding encoding)
{
    // In these forms a byte 0A alone does not prove a line feed: in UTF-16 LE a line feed is 0A
    // 00, while 0A 01 is the letter U+010A.
    return encoding == SupportedEncoding::Utf16LE || encoding == SupportedEncoding::Utf16BE
           || encoding == SupportedEncoding::Utf32LE || encoding == SupportedEncoding::Utf32BE;
}

QByteArray SupportedEncodings::byteOrderMark(SupportedEncoding encoding)
{
    switch (encoding) {
    case SupportedEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF", 3);
    case SupportedEncoding::Utf16LE:
        return QByteArray("\xFF\xFE", 2);
    case SupportedEncoding::Utf16BE:
        return QByteArray("\xFE\xFF", 2);
    case SupportedEncoding::Utf32LE:
        // The explicit length keeps the zero bytes. Built from the pointer alone, the array would
        // end at the first zero, leaving FF FE here and nothing for UTF-32 BE.
        return QByteArray("\xFF\xFE\0\0", 4);
    case SupportedEncoding::Utf32BE:
        return QByteArray("\0\0\xFE\xFF", 4);
    default:
        return {};
    }
}

// FF FE 41 00 gives UTF-16 LE, FF FE 00 00 gives UTF-32 LE. Encodings without a mark must stay out
// of the list, since an empty mark matches any input.
std::optional<SupportedEncoding> SupportedEncodings::fromByteOrderMark(QByteArrayView bytes)
{
    // UTF-32 LE's mark starts with UTF-16 LE's: the longer one first.
    for (SupportedEncoding encoding : {SupportedEncoding::Utf8, SupportedEncoding::Utf32LE, SupportedEncoding::Utf32BE,
                                       SupportedEncoding::Utf16LE, SupportedEncoding::Utf16BE})
        if (bytes.startsWith(byteOrderMark(encoding)))
            return encoding;
    return std::nullopt;
}

std::optional<SupportedEncoding> SupportedEncodings::fromCharsetName(QByteArrayView name)
{
    // Case is ignored, but the rest must match exactly: "utf-8" is found, "UTF8" gives none.
    const QByteArray upper = name.toByteArray().toUpper();
    if (upper == "UTF-8" || upper == "ASCII")
        return SupportedEncoding::Utf8;
    // HZ-GB-2312 (escapes around GB 2312) and EUC-TW are encodings of their own, not ours.
    if (upper == "GB18030" || upper == "GBK" || upper == "GB2312")
        return SupportedEncoding::Gb18030;
    if (upper == "BIG5" || upper == "BIG5-HKSCS")
        return SupportedEncoding::Big5;
    if (upper == "SHIFT_JIS" || upper == "CP932")
        return SupportedEncoding::ShiftJIS;
    if (upper == "EUC-KR" || upper == "UHC" || upper == "CP949")
        return SupportedEncoding::EucKR;
    // ISO-8859-1 differs from Windows-1252 only in 80 to 9F, where it has control characters that
    // text hardly uses.
    if (upper == "WINDOWS-1252" || upper == "ISO-8859-1")
        return SupportedEncoding::Windows1252;
    // Kept apart from Windows-1252 because shared bytes differ: the euro sign is A4 here and 80
    // there.
    if (upper == "ISO-8859-15")
        return SupportedEncoding::Iso885915;
    // The byte order must be part of the name; a bare "UTF-16" or "UTF-32" gives none.
    if (upper == "UTF-16LE")
        return SupportedEncoding::Utf16LE;
    if (upper == "UTF-16BE")
        return SupportedEncoding::Utf16BE;
    if (upper == "UTF-32LE")
        return SupportedEncoding::Utf32LE;
    if (upper == "UTF-32BE")
        return SupportedEncoding::Utf32BE;
    return std::nullopt;
}
