#pragma once

#include "Core/Models/ToolDefinition.h"

#include <QString>

#include <optional>

// Finds the illustration a tool screen's header shows.
class ToolArtworkResolver {
public:
    // In order: the explicit `artwork`; the catalogue entry of `toolId` (exact id, Mac list
    // first); else the first entry of the Mac list, then of the older list, whose symbol
    // equals `systemImage` or whose localized title equals or is contained in `title` (taken
    // both as given and localized). Nothing when no entry matches.
    //
    // The id comes before the symbol because several tools share a symbol ("eye.slash",
    // "photo.on.rectangle.angled", …); matching by symbol alone gives those screens the
    // illustration of an earlier tool.
    static std::optional<ToolArtwork> resolve(const QString& title, const QString& systemImage,
                                              const std::optional<ToolArtwork>& artwork = std::nullopt,
                                              const QString& toolId = {});
};
