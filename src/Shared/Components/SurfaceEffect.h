#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QPointF>

// Draws a rounded-rectangle surface around a widget as its graphics effect: a soft shadow
// and a fill below the widget's own painting, an outline above it. Being an effect, the
// shadow may reach beyond the widget without taking layout space.
class SurfaceEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    struct Style {
        qreal cornerRadius = 0;
        QColor fill;    // none when invalid
        QColor outline; // none when invalid; stroked 1 pixel wide, inside the edge
        QColor shadow;  // none when invalid
        qreal shadowRadius = 0;
        QPointF shadowOffset;
    };

    explicit SurfaceEffect(const Style& style, QObject* parent = nullptr);

    const Style& style() const { return m_style; }

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    Style m_style;
};
