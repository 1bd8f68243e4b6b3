#pragma once

#include "Core/Models/ToolDefinition.h"

#include <QString>

class QVBoxLayout;
class QWidget;

// The scrolling column a tool screen stands in, on the canvas: 20 px margins, the bottom one
// clear of what floats over the column, 20 px between rows, and the screen's hero first.
struct ToolScreenColumn {
    struct Hero {
        QString title; // localisation keys (a plain text shows unchanged)
        QString subtitle;
        QString systemImage;
        ToolCategory category;
        QString toolID;
    };

    QWidget* content = nullptr; // the parent of the column's rows
    QVBoxLayout* column = nullptr;

    static ToolScreenColumn make(QWidget* page, const QString& scrollName, const Hero& hero, int bottomMargin = 100);
};
