#include "Features/Documents/Scanner/DocumentFilterMode.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"

#include <QStringList>

constexpr EnumText<DocumentFilterMode> filterRawValues[] = {
    {DocumentFilterMode::original, u"original"},
    {DocumentFilterMode::enhanced, u"enhanced"},
    {DocumentFilterMode::blackAndWhite, u"blackAndWhite"},
    {DocumentFilterMode::grayscale, u"grayscale"},
};

constexpr EnumText<DocumentFilterMode> filterSymbols[] = {
    {DocumentFilterMode::original, u"photo"},
    {DocumentFilterMode::enhanced, u"wand.and.stars"},
    {DocumentFilterMode::blackAndWhite, u"doc.text.fill"},
    {DocumentFilterMode::grayscale, u"circle.lefthalf.striped.horizontal"},
};

namespace DocumentFilterModes {

const QList<DocumentFilterMode>& allCases()
{
    static const QList<DocumentFilterMode> cases = EnumTexts::cases(filterRawValues);
    return cases;
}

QString rawValue(DocumentFilterMode mode)
{
    return EnumTexts::text(filterRawValues, mode);
}

std::optional<DocumentFilterMode> fromRawValue(QStringView raw)
{
    return EnumTexts::find(filterRawValues, raw);
}

QString titleKey(DocumentFilterMode mode)
{
    // In the order of allCases(). Each key is written out, so the string-table check finds it.
    static const QStringList keys{L10N_KEY("scan.filter.original"), L10N_KEY("scan.filter.enhanced"),
                                  L10N_KEY("scan.filter.blackAndWhite"), L10N_KEY("scan.filter.grayscale")};
    return keys.value(allCases().indexOf(mode));
}

QString title(DocumentFilterMode mode)
{
    return AppLocalization::string(titleKey(mode));
}

QString systemImage(DocumentFilterMode mode)
{
    return EnumTexts::text(filterSymbols, mode);
}

} // namespace DocumentFilterModes
