/*
 * Gives a box's kind its wording and its picture for the list: a localised title keyed by the raw
 * value, and a symbol name.
 */
#include "Features/Enhancement/Privacy/RedactionCandidate.h"

#include "Core/Localization/AppLocalization.h"

QString RedactionKinds::title(RedactionKind kind)
{
    return AppLocalization::string(QStringLiteral("privacy-redaction.kind.") + rawValue(kind));
}

QString RedactionKinds::symbolName(RedactionKind kind)
{
    switch (kind) {
    case RedactionKind::face:
        return QStringLiteral("faceid");
    case RedactionKind::qrCode:
        return QStringLiteral("qrcode");
    // Without a default case, the compiler can warn when a new kind is missing here.
    case RedactionKind::text:
    case RedactionKind::manual:
        break;
    }
    return QStringLiteral("rectangle.dashed");
}
