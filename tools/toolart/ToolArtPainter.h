#pragma once

#include "Core/Models/ToolDefinition.h"

#include <QImage>
#include <QList>

#include <optional>

class QPainter;

// Draws the tool illustration sheets. Each cell shows the tool the catalogue puts on it:
// a soft card in the tool's colours, a small scene of what the tool does and the tool's
// symbol on its icon gradient. A cell the catalogue gives to several tools shows a scene and
// a symbol that fit all of them.
class ToolArtPainter {
public:
    static constexpr int kCellSize = 240;

    // Every sheet the catalogue names, with its grid (index 0), sorted by name.
    static QList<ToolArtwork> sheets();
    // The tool a cell is drawn from: the first entry of the Mac list on that cell, else the
    // first of the older list; nothing for a cell no tool uses.
    static std::optional<ToolDefinition> toolForCell(const QString& sheet, int index);
    // The whole sheet, columns × rows cells of kCellSize pixels.
    static QImage renderSheet(const ToolArtwork& sheet);
    // One cell into the square (0, 0, kCellSize, kCellSize) of the painter.
    static void paintCell(QPainter& painter, const QString& sheet, int index);
};
