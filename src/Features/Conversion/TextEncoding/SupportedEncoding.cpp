#include "Features/Conversion/TextEncoding/SupportedEncoding.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"

// The raw values are stored and compared as they stand; screens show displayName().
QString SupportedEncodings::rawValue(SupportedEncoding encoding)
{
    switch (encoding) {
    case SupportedEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case SupportedEncoding::Gb18030:
        return L10N_VERBATIM("GBK / GB18030 (简体中文)");
    case SupportedEncoding::Big5:
        return L10N_VERBATIM("Big5 (繁体中文)");
    case SupportedEncoding::ShiftJIS:
        return L10N_VERBATIM("Shift-JIS (日文)");
    case SupportedEncoding::EucKR:
        return L10N_VERBATIM("EUC-KR (韩文)");
    case SupportedEncoding::Windows1252:
        return L10N_VERBATIM("Windows-1252 (西欧)");
    case SupportedEncoding::Utf16LE:
        return QStringLiteral("UTF-16 LE");
    case SupportedEncoding::Utf16BE:
        return QStringLiteral("UTF-16 BE");
    }
    return {};
}

QString SupportedEncodings::displayName(SupportedEncoding encoding)
{
    // Names without Chinese (UTF-8, UTF-16) have no entry and show unchanged.
    const QString raw = rawValue(encoding);
    return raw.contains(u'(') ? AppLocalization::string(raw) : raw;
}

std::optional<SupportedEncoding> SupportedEncodings::fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), &SupportedEncodings::rawValue, raw);
}

const QList<SupportedEncoding>& SupportedEncodings::allCases()
{
    static const QList<SupportedEncoding> cases{
        SupportedEncoding::Utf8,     SupportedEncoding::Gb18030, SupportedEncoding::Big5,
        SupportedEncoding::ShiftJIS, SupportedEncoding::EucKR,   SupportedEncoding::Windows1252,
        SupportedEncoding::Utf16LE,  SupportedEncoding::Utf16BE,
    };
    return cases;
}

const char* SupportedEncodings::converterName(SupportedEncoding encoding)
{
    switch (encoding) {
    case SupportedEncoding::Utf8:
        return "UTF-8";
    case SupportedEncoding::Gb18030:
        return "GB18030";
    case SupportedEncoding::Big5:
        return "Big5";
    case SupportedEncoding::ShiftJIS:
        return "Shift_JIS";
    case SupportedEncoding::EucKR:
        return "EUC-KR";
    case SupportedEncoding::Windows1252:
        return "windows-1252";
    case SupportedEncoding::Utf16LE:
        return "UTF-16LE";
    case SupportedEncoding::Utf16BE:
        return "UTF-16BE";
    }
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
    static const QList<SupportedEncoding> order{SupportedEncoding::Utf8,  SupportedEncoding::Gb18030,
                                                SupportedEncoding::Big5,  SupportedEncoding::ShiftJIS,
                                                SupportedEncoding::EucKR, SupportedEncoding::Windows1252};
    return order;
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
    default:
        return {};
    }
}

std::optional<SupportedEncoding> SupportedEncodings::fromByteOrderMark(QByteArrayView bytes)
{
    for (SupportedEncoding encoding : {SupportedEncoding::Utf8, SupportedEncoding::Utf16LE, SupportedEncoding::Utf16BE})
        if (bytes.startsWith(byteOrderMark(encoding)))
            return encoding;
    return std::nullopt;
}

std::optional<SupportedEncoding> SupportedEncodings::fromCharsetName(QByteArrayView name)
{
    const QByteArray upper = name.toByteArray().toUpper();
    if (upper == "UTF-8" || upper == "ASCII")
        return SupportedEncoding::Utf8;
    if (upper == "GB18030" || upper == "GBK" || upper == "GB2312" || upper == "HZ-GB-2312")
        return SupportedEncoding::Gb18030;
    if (upper == "BIG5" || upper == "BIG5-HKSCS" || upper == "EUC-TW")
        return SupportedEncoding::Big5;
    if (upper == "SHIFT_JIS" || upper == "CP932")
        return SupportedEncoding::ShiftJIS;
    if (upper == "EUC-KR" || upper == "UHC" || upper == "CP949")
        return SupportedEncoding::EucKR;
    if (upper == "WINDOWS-1252" || upper == "ISO-8859-1" || upper == "ISO-8859-15")
        return SupportedEncoding::Windows1252;
    if (upper == "UTF-16LE")
        return SupportedEncoding::Utf16LE;
    if (upper == "UTF-16BE")
        return SupportedEncoding::Utf16BE;
    return std::nullopt;
}
