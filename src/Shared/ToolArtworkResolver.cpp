/*
 * Picks a tool's illustration by trying the most specific clue first and returning at the first
 * hit. Matching by symbol or title is the last resort, and there list order decides between
 * several candidates.
 */
#include "Shared/ToolArtworkResolver.h"

#include "Core/Localization/AppLocalization.h"

namespace {
bool matches(const ToolDefinition& entry, const QString& title, const QString& localizedTitle,
             const QString& systemImage)
{
    if (entry.systemImage == systemImage)
        return true;
    const QString entryTitle = AppLocalization::string(entry.titleKey);
    // Every string contains the empty string, so without this test an untitled entry would match
    // any tool.
    if (entryTitle.isEmpty())
        return false;
    return entryTitle == title || entryTitle == localizedTitle || title.contains(entryTitle)
           || localizedTitle.contains(entryTitle);
}
} // namespace

std::optional<ToolArtwork> ToolArtworkResolver::resolve(const QString& title, const QString& systemImage,
                                                        const std::optional<ToolArtwork>& artwork,
                                                        const QString& toolId)
{
    if (artwork)
        return artwork;
    // An id that finds no entry is not an error; the search goes on by symbol and title.
    if (!toolId.isEmpty())
        if (const std::optional<ToolDefinition> entry = ToolDefinition::lookup(toolId))
            return entry->artwork;
    const QString localizedTitle = AppLocalization::string(title);
    // Within one entry a symbol match counts as much as a title match, so an earlier entry sharing
    // the symbol beats a later one with the exact title.
    for (const auto* list : {&ToolDefinition::desktopRelease(), &ToolDefinition::firstRelease()})
        for (const ToolDefinition& entry : *list)
            if (matches(entry, title, localizedTitle, systemImage))
                return entry.artwork;
    return std::nullopt;
}
