/*
 * Supplies the colours and small label builders for the junk cleaner's look, mostly by passing on
 * AppTheme's values. The labels belong to the parent given. symbol() prepares an empty label and
 * fills it through setSymbol(), which can be called again to change the picture of an existing
 * label.
 */
#include "Shared/Components/JunkCleanerStyle.h"

#include "Core/Models/ToolDefinition.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppTheme.h"

#include <QLabel>
#include <QPixmap>

namespace JunkCleanerStyle {

QColor accent()
{
    return AppTheme::accent(ToolCategory::Organization);
}

QColor green()
{
    return AppTheme::srgb(0.20, 0.78, 0.35);
}

QColor orange()
{
    return AppTheme::systemOrange();
}

QColor red()
{
    return AppTheme::systemRed();
}

QColor blue()
{
    return AppTheme::systemBlue();
}

QColor grey()
{
    return AppTheme::srgb(0.56, 0.56, 0.58);
}

QColor white()
{
    return AppTheme::srgb(1, 1, 1);
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->setFont(font);
    result->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgba(color)));
    // Clicks pass through to the widget underneath, so a label lying on a clickable row does not
    // swallow them.
    result->setAttribute(Qt::WA_TransparentForMouseEvents);
    return result;
}

QLabel* symbol(const QString& name, int side, const QColor& color, QWidget* parent)
{
    auto* result = new QLabel(parent);
    result->setStyleSheet(QStringLiteral("background: transparent;"));
    result->setAlignment(Qt::AlignCenter);
    result->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSymbol(result, name, side, color);
    return result;
}

void setSymbol(QLabel* label, const QString& name, int side, const QColor& color)
{
    const qreal dpr = label->devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(SymbolImage::image(name, QSize(side, side), color, dpr));
    // Marks the pixels as dense: 64 device pixels at ratio 2 take up 32 on screen, not 64.
    pixmap.setDevicePixelRatio(dpr);
    label->setPixmap(pixmap);
    // The pixmap does not carry the symbol's name, so the property keeps it readable from the
    // label.
    label->setProperty("symbolName", name);
}

} // namespace JunkCleanerStyle
