#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <memory>
#include <variant>

// Where a layer is moved, how much it is scaled and how far it is turned: the translation in
// normalised units (x times the picture's width, y times its height), a uniform scale and a
// rotation in radians (clockwise on the y-down picture), both about the centre of the plain
// layer's bounds.
struct AnnotationTransform {
    QPointF translation{0, 0};
    double scale = 1;
    double rotation = 0;
    friend bool operator==(const AnnotationTransform&, const AnnotationTransform&) = default;
};

// One markup layer over a picture. Positions and spans are fractions of the upright picture's
// width and height (x from the left, y from the top); pixel sizes are derived only when a
// layer is measured or drawn. Each payload is immutable and shared, so copying a layer, a list
// or a whole history copies references only; a layer changes only by building a new one.
class AnnotationLayer {
public:
    enum class Kind { Transformed, Arrow, Rectangle, Highlight, Text, Mosaic, Number, Magnifier };

    struct Transformed;
    // A straight arrow whose open V head is at `end`.
    struct Arrow {
        QPointF start;
        QPointF end;
        QColor color;
        double strokeScale = 1;
    };
    // An outlined rectangle; a negative width or height is used standardised.
    struct Rectangle {
        QRectF rect;
        QColor color;
        double strokeScale = 1;
    };
    // A translucent marker stroke through the points in order.
    struct Highlight {
        QList<QPointF> points;
        QColor color;
        double strokeScale = 1;
    };
    // A text whose top-left corner is at `point`.
    struct Text {
        QString string;
        QPointF point;
        QColor color;
    };
    // A pixelated area.
    struct Mosaic {
        QRectF rect;
    };
    // A numbered round badge centred on `center`.
    struct Number {
        int number = 1;
        QPointF center;
        QColor color;
    };
    // A round magnifying lens; `radius` is a fraction of the picture's shorter side.
    struct Magnifier {
        QPointF center;
        double radius = 0.12;
        double zoomScale = 2;
        QColor color;
    };

    static AnnotationLayer transformed(AnnotationLayer inner, AnnotationTransform transform);
    static AnnotationLayer arrow(QPointF start, QPointF end, QColor color, double strokeScale);
    static AnnotationLayer rectangle(QRectF rect, QColor color, double strokeScale);
    static AnnotationLayer highlight(QList<QPointF> points, QColor color, double strokeScale);
    static AnnotationLayer text(QString string, QPointF point, QColor color);
    static AnnotationLayer mosaic(QRectF rect);
    static AnnotationLayer number(int number, QPointF center, QColor color);
    static AnnotationLayer magnifier(QPointF center, double radius, double zoomScale, QColor color);

    Kind kind() const { return Kind(m_payload.index()); }
    // The payload when the layer is of that kind, else null.
    template <typename Payload>
    const Payload* as() const
    {
        const auto* box = std::get_if<std::shared_ptr<const Payload>>(&m_payload);
        return box ? box->get() : nullptr;
    }
    // Whether two layers share the same payload (one is a copy of the other).
    bool sharesPayloadWith(const AnnotationLayer& other) const;
    // Whether two lists hold the very same layers in order, the one at `except` aside.
    static bool sameLayers(const QList<AnnotationLayer>& a, const QList<AnnotationLayer>& b, qsizetype except = -1);

    // The layer with every `transformed` wrapper removed.
    AnnotationLayer baseLayer() const;
    // The outermost transform of a `transformed` layer; the identity for every other layer.
    AnnotationTransform transform() const;
    // The axis-aligned bounding box in picture units, for hit tests, outlines and handles.
    QRectF pixelBounds(const QSizeF& imageSize) const;
    // Maps the plain layer's geometry to where the layer is shown (the identity for a layer
    // that is not transformed).
    QTransform affineTransform(const QSizeF& imageSize) const;

private:
    using Payload =
        std::variant<std::shared_ptr<const Transformed>, std::shared_ptr<const Arrow>, std::shared_ptr<const Rectangle>,
                     std::shared_ptr<const Highlight>, std::shared_ptr<const Text>, std::shared_ptr<const Mosaic>,
                     std::shared_ptr<const Number>, std::shared_ptr<const Magnifier>>;
    explicit AnnotationLayer(Payload payload) : m_payload(std::move(payload)) {}

    Payload m_payload;
};

struct AnnotationLayer::Transformed {
    AnnotationLayer inner;
    AnnotationTransform transform;
};

// The markup and its snapshot history: each stack element is a whole earlier layer list (cheap:
// the payloads are shared), the last one the most recent.
struct AnnotationHistory {
    QList<AnnotationLayer> layers; // bottom first
    QList<QList<AnnotationLayer>> undoStack;
    QList<QList<AnnotationLayer>> redoStack;
};

// The sizes of the layer kinds on a picture W × H units (m = the shorter side), shared by the
// measurements and the drawing. Only the lens depends on the shorter side.
namespace AnnotationSizes {
double arrowLineWidth(double width, double strokeScale);     // max(W / 140, 5) · s
double arrowHeadLength(double width);                        // max(W / 35, 24)
double rectangleLineWidth(double width, double strokeScale); // max(W / 160, 4) · s
double highlightLineWidth(double width, double strokeScale); // max(W / 35, 18) · s
double textFontSize(double width);                           // max(W / 24, 26)
double badgeRadius(double width);                            // max(W / 30, 22)
double lensRadius(double radius, const QSizeF& imageSize);   // max(radius · m, 24)
double lensZoom(double zoomScale);                           // within 1.2 … 5
double lensRingWidth(const QSizeF& imageSize);               // max(m / 50, 6)
double mosaicBlock(const QSizeF& imageSize);                 // max(m / 45, 16)
} // namespace AnnotationSizes
