#include "Features/Enhancement/Privacy/RedactionCandidate.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"

namespace RedactionKinds {

const QList<RedactionKind>& allCases()
{
    static const QList<RedactionKind> cases{RedactionKind::face, RedactionKind::text, RedactionKind::qrCode,
                                            RedactionKind::manual};
    return cases;
}

QString rawValue(RedactionKind kind)
{
    switch (kind) {
    case RedactionKind::face:
        return QStringLiteral("face");
    case RedactionKind::text:
        return QStringLiteral("text");
    case RedactionKind::qrCode:
        return QStringLiteral("qrCode");
    case RedactionKind::manual:
        break;
    }
    return QStringLiteral("manual");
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
    static const QList<RedactionStyle> cases{RedactionStyle::mosaic, RedactionStyle::blur, RedactionStyle::blackBar};
    return cases;
}

QString rawValue(RedactionStyle style)
{
    switch (style) {
    case RedactionStyle::mosaic:
        return QStringLiteral("像素马赛克");
    case RedactionStyle::blur:
        return QStringLiteral("高斯模糊");
    case RedactionStyle::blackBar:
        break;
    }
    return QStringLiteral("黑色遮盖条");
}

std::optional<RedactionStyle> fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), rawValue, raw);
}

} // namespace RedactionStyles
