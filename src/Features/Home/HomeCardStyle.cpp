#include "Features/Home/HomeCardStyle.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>

HomeCardFrame::HomeCardFrame(const QColor& fill, const QBrush& outline, double outlineWidth, double radius,
                             QWidget* parent)
    : QWidget(parent), m_fill(fill), m_outline(outline), m_outlineWidth(outlineWidth), m_radius(radius)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void HomeCardFrame::setColors(const QColor& fill, const QBrush& outline)
{
    m_fill = fill;
    m_outline = outline;
    update();
}

void HomeCardFrame::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Away from the corners and the outline the card is its fill alone: a figure that changed
    // there repaints a rectangle, not the whole rounded outline.
    const int edge = int(std::ceil(m_radius + m_outlineWidth));
    if (rect().adjusted(edge, edge, -edge, -edge).contains(event->rect())) {
        painter.fillRect(event->rect(), m_fill);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = m_outlineWidth / 2.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(box, m_radius, m_radius);
    painter.fillPath(path, m_fill);
    if (m_outlineWidth > 0 && m_outline.style() != Qt::NoBrush) {
        // A gradient outline given in object coordinates spans the card.
        painter.setPen(QPen(m_outline, m_outlineWidth));
        painter.drawPath(path);
    }
}

namespace HomeCardStyle {

QColor cardFill()
{
    return Qt::white;
}

QColor mint()
{
    return QColor(0, 199, 190);
}

namespace {

// A label showing one symbol, click-through, `side` square.
QLabel* pictureLabel(const QString& name, int symbolSide, const QColor& color, int side, QWidget* parent)
{
    auto* label = new QLabel(parent);
    const qreal dpr = parent ? parent->devicePixelRatioF() : 1.0;
    QPixmap pixmap = QPixmap::fromImage(SymbolImage::image(name, QSize(symbolSide, symbolSide), color, dpr));
    pixmap.setDevicePixelRatio(dpr);
    label->setPixmap(pixmap);
    label->setFixedSize(side, side);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

QLabel* symbolLabel(const QString& name, int side, const QColor& color, QWidget* parent)
{
    QLabel* label = pictureLabel(name, side, color, side, parent);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

QLabel* gradientTile(const QString& symbol, int symbolSide, int side, int radius, const QColor& from, const QColor& to,
                     QWidget* parent)
{
    // One style sheet, set once: each sheet set on a widget re-polishes it under the style
    // sheet engine, which costs the window's start a little for every tile.
    QLabel* tile = pictureLabel(symbol, symbolSide, Qt::white, side, parent);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(gradient(from, to)).arg(radius));
    return tile;
}

QString gradient(const QColor& from, const QColor& to, bool diagonal)
{
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:%1, stop:0 %2, stop:1 %3)")
        .arg(diagonal ? 1 : 0)
        .arg(WidgetStyle::rgba(from), WidgetStyle::rgba(to));
}

QString buttonStyle(const QColor& text, const QString& fill, int radius, int vertical, int horizontal)
{
    return QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: %3px;"
                          " padding: %4px %5px; text-align: left; }"
                          " QPushButton:disabled { color: %6; }")
        .arg(WidgetStyle::rgba(text), fill)
        .arg(radius)
        .arg(vertical)
        .arg(horizontal)
        .arg(WidgetStyle::rgba(text, 0.6));
}

QPushButton* flatButton(const QString& objectName, const QString& text, const QString& styleSheet, QWidget* parent,
                        const QString& symbol, const QColor& symbolColor, int symbolSide)
{
    auto* button = new QPushButton(ButtonText::escaped(text), parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setStyleSheet(styleSheet);
    if (!symbol.isEmpty()) {
        button->setIcon(
            WidgetStyle::symbolWithGap(symbol, symbolSide, 5, symbolColor, parent ? parent->devicePixelRatioF() : 1.0));
        button->setIconSize(QSize(symbolSide + 5, symbolSide));
    }
    return button;
}

QWidget* hairline(double opacity, QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(WidgetStyle::rgba(AppTheme::ink(), opacity)));
    return line;
}

QVBoxLayout* detailsColumn(QWidget* details, int spacing)
{
    auto* column = WidgetStyle::columnLayout(details, spacing);
    column->addWidget(hairline(0.06, details));
    return column;
}

} // namespace HomeCardStyle
