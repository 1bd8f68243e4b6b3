#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>

class QPaintEvent;
class QWidget;

// Draws a rounded-rectangle surface around a widget without a graphics effect: the parent
// paints the soft shadow and the fill under the widget (so the shadow may reach beyond the
// widget without taking layout space), and a see-through child kept on top strokes the
// outline over the widget's content. A graphics effect would re-render the whole widget
// offscreen whenever any label inside it changed; here a changed label repaints only itself.
class SurfaceDecoration : public QObject {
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

    // Gives `widget` the surface, replacing the one it had. The decoration belongs to the widget.
    static SurfaceDecoration* apply(QWidget* widget, const Style& style);
    // The surface `widget` was given, if any.
    static SurfaceDecoration* of(const QWidget* widget);
    ~SurfaceDecoration() override;

    const Style& style() const { return m_style; }
    // What the surface covers in the parent for a widget at `geometry`: the widget and its shadow.
    QRect paintedRect(const QRect& geometry) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SurfaceDecoration(QWidget* widget, const Style& style);
    void setHost(QWidget* host);
    void repaintHost(const QRect& geometry);
    void paintUnderneath(QPaintEvent* event);

    QWidget* m_widget;
    Style m_style;
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_outline;
};
