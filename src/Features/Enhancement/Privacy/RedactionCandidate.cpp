#include "Features/Enhancement/Privacy/RedactionCandidate.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Features/Enhancement/Privacy/PrivacyEnumText.h"

constexpr EnumText<RedactionKind> redactionKindRaws[] = {
    {RedactionKind::face, u"face"},
    {RedactionKind::text, u"text"},
    {RedactionKind::qrCode, u"qrCode"},
    {RedactionKind::manual, u"manual"},
};

constexpr EnumText<RedactionStyle> redactionStyleRaws[] = {
    {RedactionStyle::mosaic, u"像素马赛克"},
    {RedactionStyle::blur, u"高斯模糊"},
    {RedactionStyle::blackBar, u"黑色遮盖条"},
};

namespace RedactionKinds {

const QList<RedactionKind>& allCases()
{
    static const QList<RedactionKind> cases = EnumTexts::cases(redactionKindRaws);
    return cases;
}

QString rawValue(RedactionKind kind)
{
    return PrivacyEnumText::textOrLast(redactionKindRaws, kind);
}

std::optional<RedactionKind> fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), rawValue, raw);
}

QString title(RedactionKind kind)
{
    return AppLocalization::string(QStringLiteral("privacy-redaction.kind.") + rawValue(kind));
}

QString symbolName(RedactionKind kind)
{
    switch (kind) {
    case RedactionKind::face:
        return QStringLiteral("faceid");
    case RedactionKind::qrCode:
        return QStringLiteral("qrcode");
    case RedactionKind::text:
    case RedactionKind::manual:
        break;
    }
    return QStringLiteral("rectangle.dashed");
}

} // namespace RedactionKinds

namespace RedactionStyles {

const QList<RedactionStyle>& allCases()
{
    static const QList<RedactionStyle> cases = EnumTexts::cases(redactionStyleRaws);
    return cases;
}

QString rawValue(RedactionStyle style)
{
    return PrivacyEnumText::textOrLast(redactionStyleRaws, style);
}

std::optional<RedactionStyle> fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), rawValue, raw);
}

} // namespace RedactionStyles
