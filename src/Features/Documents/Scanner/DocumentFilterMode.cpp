/*
 * Maps each filter mode to its title key, its localised title and its symbol name through small
 * lookup tables.
 */
#include "Features/Documents/Scanner/DocumentFilterMode.h"

#include "Core/Localization/AppLocalization.h"

#include <QStringList>

constexpr EnumText<DocumentFilterMode> filterSymbols[] = {
    {DocumentFilterMode::original, u"photo"},
    {DocumentFilterMode::enhanced, u"wand.and.stars"},
    {DocumentFilterMode::blackAndWhite, u"doc.text.fill"},
    {DocumentFilterMode::grayscale, u"circle.lefthalf.striped.horizontal"},
};

QString DocumentFilterModes::titleKey(DocumentFilterMode mode)
{
    // In the order of allCases(). Each key is written out, so the string-table check finds it.
    static const QStringList keys{L10N_KEY("scan.filter.original"), L10N_KEY("scan.filter.enhanced"),
                                  L10N_KEY("scan.filter.blackAndWhite"), L10N_KEY("scan.filter.grayscale")};
    // The position in allCases() picks the key, so both lists must change together. A mode not
    // found there gives index -1, for which value() returns an empty string instead of reading out
    // of range.
    return keys.value(allCases().indexOf(mode));
}

QString DocumentFilterModes::title(DocumentFilterMode mode)
{
    return AppLocalization::string(titleKey(mode));
}

QString DocumentFilterModes::systemImage(DocumentFilterMode mode)
{
    return EnumTexts::text(filterSymbols, mode);
}
