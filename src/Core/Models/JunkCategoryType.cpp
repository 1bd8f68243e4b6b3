/*
 * Answers every question about a junk category from one table with a row for each. row() finds the
 * row by the category's number, the accessors read one column of it, and allCases() lists the
 * categories in row order. Raw values therefore exist in one place for both directions of the
 * conversion.
 */
#include "Core/Models/JunkCategoryType.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"

namespace {
// Titles are held as keys, not as texts. The table is built once, while title() and subtitle()
// look the text up at each call, so the table is not tied to one language.
struct CategoryRow {
    JunkCategoryType category;
    QString raw;
    QString titleKey;
    QString subtitleKey;
    QString systemImage;
    JunkSafetyLevel level;
};

// Rows must stand in the order the enum declares its cases, since row() does not compare the
// category field.
const QList<CategoryRow>& categoryRows()
{
    static const QList<CategoryRow> table{
        {JunkCategoryType::appCaches, QStringLiteral("appCaches"), L10N_KEY("junk.cat.app-caches"),
         L10N_KEY("junk.cat.app-caches.sub"), QStringLiteral("arrow.triangle.2.circlepath.circle.fill"),
         JunkSafetyLevel::safeToClean},
        {JunkCategoryType::logsAndDiagnostics, QStringLiteral("logsAndDiagnostics"), L10N_KEY("junk.cat.logs"),
         L10N_KEY("junk.cat.logs.sub"), QStringLiteral("doc.text.magnifyingglass"), JunkSafetyLevel::safeToClean},
        {JunkCategoryType::trashBin, QStringLiteral("trashBin"), L10N_KEY("junk.cat.trash"),
         L10N_KEY("junk.cat.trash.sub"), QStringLiteral("trash.fill"), JunkSafetyLevel::reviewNeeded},
        {JunkCategoryType::leftoverInstallers, QStringLiteral("leftoverInstallers"), L10N_KEY("junk.cat.installers"),
         L10N_KEY("junk.cat.installers.sub"), QStringLiteral("shippingbox.fill"), JunkSafetyLevel::reviewNeeded},
        {JunkCategoryType::developerCaches, QStringLiteral("developerCaches"), L10N_KEY("junk.cat.developer"),
         L10N_KEY("junk.cat.developer.sub"), QStringLiteral("hammer.fill"), JunkSafetyLevel::reviewNeeded},
        {JunkCategoryType::systemClutter, QStringLiteral("systemClutter"), L10N_KEY("junk.cat.clutter"),
         L10N_KEY("junk.cat.clutter.sub"), QStringLiteral("leaf.fill"), JunkSafetyLevel::safeToClean},
    };
    return table;
}

// The enum's number is the index: systemClutter is 5 and takes the sixth row. Swapped rows would
// give wrong titles and safety levels without an error. The reference stays valid because the
// table is static and constant.
const CategoryRow& row(JunkCategoryType category)
{
    return categoryRows().at(int(category));
}
} // namespace

QList<JunkCategoryType> JunkCategoryTypes::allCases()
{
    QList<JunkCategoryType> cases;
    for (const CategoryRow& r : categoryRows())
        cases.append(r.category);
    return cases;
}

QString JunkCategoryTypes::rawValue(JunkCategoryType category)
{
    return row(category).raw;
}

std::optional<JunkCategoryType> JunkCategoryTypes::fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), &JunkCategoryTypes::rawValue, raw);
}

QString JunkCategoryTypes::title(JunkCategoryType category)
{
    return AppLocalization::string(row(category).titleKey);
}

QString JunkCategoryTypes::subtitle(JunkCategoryType category)
{
    return AppLocalization::string(row(category).subtitleKey);
}

QString JunkCategoryTypes::systemImage(JunkCategoryType category)
{
    return row(category).systemImage;
}

JunkSafetyLevel JunkCategoryTypes::defaultSafetyLevel(JunkCategoryType category)
{
    return row(category).level;
}
