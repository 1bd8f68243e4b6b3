#include "Features/Documents/Scanner/DocumentFilterMode.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"

namespace DocumentFilterModes {

const QList<DocumentFilterMode>& allCases()
{
    static const QList<DocumentFilterMode> cases{DocumentFilterMode::original, DocumentFilterMode::enhanced,
                                                 DocumentFilterMode::blackAndWhite, DocumentFilterMode::grayscale};
    return cases;
}

QString rawValue(DocumentFilterMode mode)
{
    switch (mode) {
    case DocumentFilterMode::original:
        return QStringLiteral("original");
    case DocumentFilterMode::enhanced:
        return QStringLiteral("enhanced");
    case DocumentFilterMode::blackAndWhite:
        return QStringLiteral("blackAndWhite");
    case DocumentFilterMode::grayscale:
        return QStringLiteral("grayscale");
    }
    return {};
}

std::optional<DocumentFilterMode> fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), rawValue, raw);
}

QString titleKey(DocumentFilterMode mode)
{
    switch (mode) {
    case DocumentFilterMode::original:
        return L10N_KEY("scan.filter.original");
    case DocumentFilterMode::enhanced:
        return L10N_KEY("scan.filter.enhanced");
    case DocumentFilterMode::blackAndWhite:
        return L10N_KEY("scan.filter.blackAndWhite");
    case DocumentFilterMode::grayscale:
        return L10N_KEY("scan.filter.grayscale");
    }
    return {};
}

QString title(DocumentFilterMode mode)
{
    return AppLocalization::string(titleKey(mode));
}

QString systemImage(DocumentFilterMode mode)
{
    switch (mode) {
    case DocumentFilterMode::original:
        return QStringLiteral("photo");
    case DocumentFilterMode::enhanced:
        return QStringLiteral("wand.and.stars");
    case DocumentFilterMode::blackAndWhite:
        return QStringLiteral("doc.text.fill");
    case DocumentFilterMode::grayscale:
        return QStringLiteral("circle.lefthalf.striped.horizontal");
    }
    return {};
}

} // namespace DocumentFilterModes
