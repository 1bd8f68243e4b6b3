/*
 * Supplies the texts and symbols of the categories and turns rows of the descriptor table into
 * catalogue entries. Each list is filtered, sorted by place and converted once, then kept; the
 * window's catalogue is put together from both lists at each call. Entries hold localization keys
 * rather than translated texts, so `title()` and `subtitle()` look the text up when they are
 * called.
 */
#include "Core/Models/ToolDefinition.h"
#include "Core/Models/RawValue.h"
#include "Core/Models/ToolDescriptor.h"

#include "Core/Localization/AppLocalization.h"

#include <algorithm>

namespace ToolCategories {

// These are stored identifiers, not display text, which comes from `title()`. Changing one would
// stop `fromRawValue` from recognising values stored before.
QString rawValue(ToolCategory category)
{
    switch (category) {
    case ToolCategory::Documents:
        return L10N_VERBATIM("文档处理");
    case ToolCategory::Enhancement:
        return L10N_VERBATIM("图片工具");
    case ToolCategory::Organization:
        return L10N_VERBATIM("相册整理");
    case ToolCategory::Conversion:
        return L10N_VERBATIM("文件工具");
    }
    return {};
}

namespace {
// The case names views tell categories apart by.
constexpr EnumText<ToolCategory> categoryIds[] = {
    {ToolCategory::Documents, u"documents"},
    {ToolCategory::Enhancement, u"enhancement"},
    {ToolCategory::Organization, u"organization"},
    {ToolCategory::Conversion, u"conversion"},
};

// The keys do not follow the ids: Organization uses "category.cleanup.mac", so they cannot be
// built from `id()`.
constexpr EnumText<ToolCategory> titleKeys[] = {
    {ToolCategory::Documents, u"category.documents"},
    {ToolCategory::Enhancement, u"category.enhancement.mac"},
    {ToolCategory::Organization, u"category.cleanup.mac"},
    {ToolCategory::Conversion, u"category.conversion"},
};

// Enhancement has no ".mac" here although its title key has one, so these cannot be formed by
// adding ".subtitle" to the title key.
constexpr EnumText<ToolCategory> subtitleKeys[] = {
    {ToolCategory::Documents, u"category.documents.subtitle"},
    {ToolCategory::Enhancement, u"category.enhancement.subtitle"},
    {ToolCategory::Organization, u"category.cleanup.mac.subtitle"},
    {ToolCategory::Conversion, u"category.conversion.subtitle"},
};

constexpr EnumText<ToolCategory> symbols[] = {
    {ToolCategory::Documents, u"doc.text"},
    {ToolCategory::Enhancement, u"wand.and.stars"},
    {ToolCategory::Organization, u"internaldrive"},
    {ToolCategory::Conversion, u"arrow.triangle.2.circlepath"},
};
} // namespace

std::optional<ToolCategory> fromRawValue(QStringView raw)
{
    return caseForRawValue(
        allCases(), [](ToolCategory c) { return rawValue(c); }, raw);
}

QString id(ToolCategory category)
{
    return EnumTexts::text(categoryIds, category);
}

// The order comes from `categoryIds`. A category left out of that table would also be unknown to
// `fromRawValue`, which searches this list.
const QList<ToolCategory>& allCases()
{
    static const QList<ToolCategory> cases = EnumTexts::cases(categoryIds);
    return cases;
}

QString titleKey(ToolCategory category)
{
    return EnumTexts::text(titleKeys, category);
}

QString subtitleKey(ToolCategory category)
{
    return EnumTexts::text(subtitleKeys, category);
}

QString title(ToolCategory category)
{
    return AppLocalization::string(titleKey(category));
}
QString subtitle(ToolCategory category)
{
    return AppLocalization::string(subtitleKey(category));
}

QString symbol(ToolCategory category)
{
    const QString name = EnumTexts::text(symbols, category);
    // A category without a row still gets a symbol to draw.
    return name.isEmpty() ? QStringLiteral("doc.text") : name;
}

} // namespace ToolCategories

namespace {

// The keys are built from the id, so "qr-code" reads "tool.qr-code.title"; renaming an id needs
// matching localization keys. Symbol and category are asked for per list, since one tool can be
// filed differently in each.
ToolDefinition definitionIn(ToolList list, const ToolDescriptor& row)
{
    const QString toolId = QString::fromLatin1(row.id);
    return ToolDefinition{toolId,
                          QStringLiteral("tool.") + toolId + QStringLiteral(".title"),
                          QStringLiteral("tool.") + toolId + QStringLiteral(".subtitle"),
                          QString::fromUtf8(row.symbolIn(list)),
                          row.categoryIn(list),
                          true,
                          ToolArtwork{QString::fromUtf8(row.art.sheet), row.art.columns, row.art.rows, row.art.cell}};
}

// The tools of one list, in its order.
QList<ToolDefinition> toolsOfList(ToolList list)
{
    // Pointers are enough, as the rows are static and outlive this call.
    QList<const ToolDescriptor*> rows;
    for (const ToolDescriptor& row : ToolDescriptors::all())
        if (row.place(list) != ToolDescriptor::kUnlisted)
            rows << &row;
    // Rows stand in the router's order, so the list order has to come from the place numbers.
    std::sort(rows.begin(), rows.end(),
              [list](const ToolDescriptor* a, const ToolDescriptor* b) { return a->place(list) < b->place(list); });
    QList<ToolDefinition> definitions;
    for (const ToolDescriptor* row : rows)
        definitions << definitionIn(list, *row);
    return definitions;
}

} // namespace

QString ToolDefinition::title() const
{
    return AppLocalization::string(titleKey);
}
QString ToolDefinition::subtitle() const
{
    return AppLocalization::string(subtitleKey);
}

const QList<ToolDefinition>& ToolDefinition::desktopRelease()
{
    static const QList<ToolDefinition> list = toolsOfList(ToolList::Desktop);
    return list;
}

const QList<ToolDefinition>& ToolDefinition::firstRelease()
{
    static const QList<ToolDefinition> list = toolsOfList(ToolList::Older);
    return list;
}

// `hasScreen` must be callable once an older-only tool is reached, as calling an empty function
// throws. Desktop tools are added without asking it.
QList<ToolDefinition> ToolDefinition::windowCatalogue(const std::function<bool(const QString& id)>& hasScreen)
{
    QList<ToolDefinition> list;
    for (const ToolDefinition& entry : desktopRelease())
        if (entry.isAvailable)
            list.append(entry);
    for (const ToolDefinition& entry : firstRelease()) {
        // A tool in both lists, such as "qr-code", appears once, with its desktop entry;
        // "zip-tool" is only in the older list and goes on to the screen test.
        const bool inDesktopList = std::any_of(desktopRelease().begin(), desktopRelease().end(),
                                               [&entry](const ToolDefinition& t) { return t.id == entry.id; });
        if (!inDesktopList && entry.isAvailable && hasScreen(entry.id))
            list.append(entry);
    }
    return list;
}

std::optional<ToolDefinition> ToolDefinition::lookup(QStringView id)
{
    const ToolDescriptor* row = ToolDescriptors::find(id);
    if (!row || !row->isListed())
        return std::nullopt;
    // The desktop form wins: "large-file-discovery" resolves to Organization, not to the older
    // list's Conversion, while "zip-tool" has no desktop place and takes its older form.
    return definitionIn(row->desktopPlace != ToolDescriptor::kUnlisted ? ToolList::Desktop : ToolList::Older, *row);
}
