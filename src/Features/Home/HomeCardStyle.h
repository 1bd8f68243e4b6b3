#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

// A rounded card of the home page: a fill, an outline (a colour or a gradient) and a corner
// radius, painted behind whatever layout the card holds.
class HomeCardFrame : public QWidget {
    Q_OBJECT
public:
    HomeCardFrame(const QColor& fill, const QBrush& outline, double outlineWidth, double radius,
                  QWidget* parent = nullptr);

    void setColors(const QColor& fill, const QBrush& outline);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QBrush m_outline;
    double m_outlineWidth;
    double m_radius;
};

// The building blocks the home page's sections share.
namespace HomeCardStyle {
// The card fill of the home page (the grouped pages' raised white); the standard colours
// are the monitor's (MonitorDisplay), mint is the one only this page uses.
QColor cardFill();
QColor mint();
// A symbol of `side` pixels as a label.
QLabel* symbolLabel(const QString& name, int side, const QColor& color, QWidget* parent);
// A symbol on a rounded square of `side` pixels filled with a gradient (top-leading to
// bottom-trailing).
QLabel* gradientTile(const QString& symbol, int symbolSide, int side, int radius, const QColor& from, const QColor& to,
                     QWidget* parent);
// A flat button whose whole look comes from `styleSheet` rules for QPushButton; a pointing
// cursor, an accessible name and, when given, a symbol beside its text.
QPushButton* flatButton(const QString& objectName, const QString& text, const QString& styleSheet, QWidget* parent,
                        const QString& symbol = {}, const QColor& symbolColor = Qt::white, int symbolSide = 12);
// "QPushButton { … }" with the text colour, a fill (a colour or a "qlineargradient(…)"),
// the radius and the padding; the disabled state fades.
QString buttonStyle(const QColor& text, const QString& fill, int radius, int vertical, int horizontal);
// A horizontal gradient "qlineargradient(…)" for style sheets, leading to trailing, or
// diagonal when `diagonal`.
QString gradient(const QColor& from, const QColor& to, bool diagonal = true);
// A one-pixel line in ink at `opacity`.
QWidget* hairline(double opacity, QWidget* parent);
// The part of a card that folds out: `details` laid out as a column flush with the card,
// `spacing` apart, opened by a faint hairline. Returns the column.
QVBoxLayout* detailsColumn(QWidget* details, int spacing);
} // namespace HomeCardStyle
