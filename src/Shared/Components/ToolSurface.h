#pragma once

#include <QColor>

class QWidget;
class SurfaceDecoration;

// The white card look of tool screens: a rounded rectangle (radius 14) on white, outlined
// in black at 6% and lifted by a faint shadow. It adds no padding: the surface takes the
// widget's own size.
class ToolSurface {
public:
    static constexpr qreal kCornerRadius = 14;

    // Gives `widget` the surface look (replacing any surface it had). The tint is
    // accepted like every caller passes one, but every tint draws the same surface.
    static SurfaceDecoration* apply(QWidget* widget, const QColor& tint = {});
    // The tint last given to `apply` for this widget.
    static QColor tint(const QWidget* widget);
};
