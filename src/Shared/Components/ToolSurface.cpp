/*
 * Puts one fixed set of card values on a widget as a SurfaceDecoration, and keeps the caller's
 * tint in a dynamic property that tint() reads back.
 */
#include "Shared/Components/ToolSurface.h"

#include "Shared/AppTheme.h"
#include "Shared/Components/SurfaceDecoration.h"

#include <QVariant>
#include <QWidget>

namespace {
const char* const kTintProperty = "toolSurfaceTint";
}

SurfaceDecoration* ToolSurface::apply(QWidget* widget, const QColor& tint)
{
    if (!widget)
        return nullptr;
    SurfaceDecoration::Style style;
    style.cornerRadius = kCornerRadius;
    style.fill = AppTheme::srgb(1, 1, 1);
    style.outline = AppTheme::srgb(0, 0, 0, 0.06);
    style.shadow = AppTheme::srgb(0, 0, 0, 0.04);
    style.shadowRadius = 6;
    style.shadowOffset = QPointF(0, 2);
    widget->setProperty(kTintProperty, tint);
    return SurfaceDecoration::apply(widget, style);
}

QColor ToolSurface::tint(const QWidget* widget)
{
    // A widget without the property gives an empty variant, hence an invalid colour, as for null.
    return widget ? widget->property(kTintProperty).value<QColor>() : QColor();
}
