#pragma once

#include "Core/Models/ToolDefinition.h"

#include <QList>
#include <QString>

#include <optional>

// Which tools a gallery shows for the text of the sidebar's search field, and the count its
// header shows beside the title.
namespace ToolGalleryFilter {
// The tools whose localized title, subtitle or category title contains the search text
// (trimmed of whitespace and line breaks, case-insensitive), in their given order; all tools
// when the trimmed text is empty.
QList<ToolDefinition> filteredTools(const QList<ToolDefinition>& tools, const QString& searchText);

// "(N)" for `shownCount` tools while the raw search text is not empty, so a search of only
// spaces still shows how many tools it left; none otherwise.
std::optional<QString> countText(const QString& searchText, qsizetype shownCount);
} // namespace ToolGalleryFilter
