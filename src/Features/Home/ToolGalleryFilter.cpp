/*
 * Selects tools by comparing a search text with their localized strings, and formats the count for
 * a gallery header. Neither function keeps state, so the strings are looked up anew for each
 * search.
 */
#include "Features/Home/ToolGalleryFilter.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Localization/PrintfFormat.h"

namespace ToolGalleryFilter {

QList<ToolDefinition> filteredTools(const QList<ToolDefinition>& tools, const QString& searchText)
{
    const QString query = searchText.trimmed();
    if (query.isEmpty())
        return tools;

    QList<ToolDefinition> shown;
    for (const ToolDefinition& tool : tools) {
        // The fields are tested one by one, so a query cannot match across the end of a title and
        // the start of a subtitle.
        if (AppLocalization::string(tool.titleKey).contains(query, Qt::CaseInsensitive)
            || AppLocalization::string(tool.subtitleKey).contains(query, Qt::CaseInsensitive)
            || ToolCategories::title(tool.category).contains(query, Qt::CaseInsensitive))
            shown.append(tool);
    }
    return shown;
}

std::optional<QString> countText(const QString& searchText, qsizetype shownCount)
{
    if (searchText.isEmpty())
        return std::nullopt;
    return PrintfFormat::format(QStringLiteral("(%lld)"), {qlonglong(shownCount)}, QLocale::c());
}

} // namespace ToolGalleryFilter
