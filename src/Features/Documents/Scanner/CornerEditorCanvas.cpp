/*
 * Draws the corner editor and turns mouse input into calls on the model, which holds the outline,
 * the picture and the active corner. A press picks a corner through the model's hit test, moves
 * pass on the pointer position, and the model's signals bring the canvas back to repaint. The
 * canvas itself keeps just drawing state: the scaled picture, the start of a running outline
 * spring and the loupe's fade. Both animations only request repaints; paintEvent reads their
 * current values.
 */
#include "Features/Documents/Scanner/CornerEditorCanvas.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppTheme.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <atomic>

namespace {

// One switch shared by all canvases, atomic so that it may be read and set from different threads.
std::atomic_bool g_animations{true};

// The radius as drawn; the area that reacts to a press is the model's handleTargetRadius.
constexpr double kHandleRadius = 16;

// Values of t above 1 are allowed and run past b, which the spring's overshoot relies on: from 0
// to 10, t = 1.1 gives 11.
QPointF lerp(const QPointF& a, const QPointF& b, double t)
{
    return a + (b - a) * t;
}

} // namespace

void CornerEditorCanvas::setAnimationsEnabled(bool enabled)
{
    g_animations = enabled;
}

bool CornerEditorCanvas::animationsEnabled()
{
    return g_animations;
}

// The model is held by a plain pointer and read on every paint, so it must outlive the canvas. The
// animations are children of the canvas and go with it.
CornerEditorCanvas::CornerEditorCanvas(CornerEditorModel* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_spring(new QVariantAnimation(this)), m_loupeFade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("corner-editor-canvas"));
    setAccessibleName(AppLocalization::string(QStringLiteral("scan.crop.title")));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A spring of response 0.35 s settles in about that long.
    m_spring->setDuration(350);
    // OutBack runs past the end value and comes back, which gives the bounce of a spring.
    m_spring->setEasingCurve(QEasingCurve::OutBack);
    m_spring->setStartValue(0.0);
    m_spring->setEndValue(1.0);
    connect(m_spring, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_spring, &QVariantAnimation::finished, this, [this] {
        m_springFrom.reset();
        update();
    });
    m_loupeFade->setDuration(150);
    m_loupeFade->setEasingCurve(QEasingCurve::OutCubic);
    m_loupeFade->setStartValue(0.0);
    m_loupeFade->setEndValue(1.0);
    connect(m_loupeFade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_model, &CornerEditorModel::quadReplaced, this, &CornerEditorCanvas::animateQuad);
    connect(m_model, &CornerEditorModel::stateChanged, this, &CornerEditorCanvas::modelChanged);
}

// The model already holds the new outline while the spring runs; only the drawing lags behind. The
// target is read afresh each time, so a corner dragged during the spring is followed.
DocumentQuad CornerEditorCanvas::shownQuad() const
{
    const DocumentQuad& to = m_model->quad();
    if (!m_springFrom || m_spring->state() != QAbstractAnimation::Running)
        return to;
    const double t = m_spring->currentValue().toDouble();
    const DocumentQuad& from = *m_springFrom;
    return {lerp(from.topLeft, to.topLeft, t), lerp(from.topRight, to.topRight, t),
            lerp(from.bottomRight, to.bottomRight, t), lerp(from.bottomLeft, to.bottomLeft, t)};
}

void CornerEditorCanvas::animateQuad(const DocumentQuad& from, const DocumentQuad& to)
{
    Q_UNUSED(to);
    // Without a stored start, shownQuad gives the model's outline at once.
    if (!animationsEnabled())
        return;
    m_springFrom = from;
    // Starting an animation that is already running does nothing, so it is stopped first to begin
    // again from 0.
    m_spring->stop();
    m_spring->start();
}

void CornerEditorCanvas::modelChanged()
{
    const auto corner = m_model->activeCorner();
    // Compares whether there is a corner, not which one or where, so the fade starts once per drag
    // and not at each move. At the end of a drag it is merely stopped: the model has no loupe to
    // draw by then.
    if (corner.has_value() != m_lastLoupeCorner.has_value()) {
        m_loupeFade->stop();
        if (animationsEnabled() && corner) {
            m_loupeFade->start();
        }
    }
    m_lastLoupeCorner = corner;
    update();
}

void CornerEditorCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The model fits the picture to this size, and both painting and hit testing depend on the
    // result.
    m_model->setCanvasSize(QSizeF(size()));
}

QPointF CornerEditorCanvas::mapped(const QPointF& normalised, const QRectF& r) const
{
    return {r.left() + r.width() * normalised.x(), r.top() + r.height() * normalised.y()};
}

void CornerEditorCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setClipRect(rect());
    const QRectF r = m_model->imageRect();
    const QImage& display = m_model->displayImage();
    if (!display.isNull() && !r.isEmpty()) {
        const qreal ratio = devicePixelRatioF();
        // The bits pointer identifies the picture without comparing pixels. Keeping m_scaledFrom
        // holds the old data alive, so its address cannot be reused by a new picture and be
        // mistaken for it.
        if (m_scaledFrom.constBits() != display.constBits() || m_scaledFrom.size() != display.size()
            || m_scaledFor != r.size()) {
            // Scaled to device pixels: a 300 × 400 rectangle at ratio 2 gives 600 × 800, and the
            // ratio set below makes it draw at 300 × 400 again. At least one pixel each way keeps
            // a very thin rectangle from yielding a null image.
            const QSize target = (r.size() * ratio).toSize().expandedTo(QSize(1, 1));
            m_scaled = QPixmap::fromImage(display.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_scaled.setDevicePixelRatio(ratio);
            m_scaledFrom = display;
            m_scaledFor = r.size();
        }
        painter.drawPixmap(r.topLeft(), m_scaled);
    }
    painter.setRenderHint(QPainter::Antialiasing);

    const DocumentQuad quad = shownQuad();
    QPainterPath outline;
    outline.moveTo(mapped(quad.topLeft, r));
    outline.lineTo(mapped(quad.topRight, r));
    outline.lineTo(mapped(quad.bottomRight, r));
    outline.lineTo(mapped(quad.bottomLeft, r));
    outline.closeSubpath();

    // Under the odd-even rule a point inside the outline is enclosed twice, by the widget's
    // rectangle and by the outline, and stays unfilled; only the surroundings darken.
    QPainterPath dimming;
    dimming.setFillRule(Qt::OddEvenFill);
    dimming.addRect(QRectF(rect()));
    dimming.addPath(outline);
    painter.fillPath(dimming, QColor(0, 0, 0, int(0.52 * 255)));
    QColor fill = AppTheme::teal();
    fill.setAlphaF(0.12f);
    painter.fillPath(outline, fill);
    QPen stroke(AppTheme::teal(), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    stroke.setMiterLimit(10);
    painter.strokePath(outline, stroke);

    // Later corners are painted over earlier ones; the model's hitTest goes through the same list
    // backwards, so of overlapping handles the upper one is grabbed.
    for (const CornerEditorModel::CornerPosition position : CornerEditorModel::allCorners()) {
        const QPointF p = mapped(CornerEditorModel::corner(quad, position), r);
        // Shadow of the ring, then the ring and the dot.
        painter.setPen(QPen(QColor(0, 0, 0, int(0.4 * 255)), 3.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(p + QPointF(0, 1), kHandleRadius, kHandleRadius);
        painter.setPen(QPen(Qt::white, 3.5));
        painter.drawEllipse(p, kHandleRadius, kHandleRadius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::teal());
        painter.drawEllipse(p, kHandleRadius * 0.65, kHandleRadius * 0.65);
    }

    if (const auto loupe = m_model->loupe())
        paintLoupe(painter, *loupe);
}

void CornerEditorCanvas::paintLoupe(QPainter& painter, const CornerEditorModel::Loupe& loupe)
{
    const double radius = CornerEditorModel::loupeRadius;
    const double side = 2 * radius;
    // Outside a running fade the loupe is fully shown, which also covers animations being switched
    // off.
    const double shown =
        m_loupeFade->state() == QAbstractAnimation::Running ? m_loupeFade->currentValue().toDouble() : 1.0;
    painter.save();
    painter.setOpacity(shown);
    // Moving to the centre before scaling makes the loupe grow about its middle, from 0.85 of its
    // size to full; the shift by the radius afterwards lets the rest draw from (0, 0).
    painter.translate(loupe.center);
    const double scale = 0.85 + 0.15 * shown;
    painter.scale(scale, scale);
    painter.translate(-radius, -radius);
    const QRectF circle(0, 0, side, side);

    // The border's shadow under everything.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(0.55 * 255)));
    // Drawn before the clip is set, since it reaches beyond the circle.
    painter.drawEllipse(circle.translated(0, 3).adjusted(-2, -2, 2, 2));

    QPainterPath clip;
    clip.addEllipse(circle);
    painter.save();
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.fillRect(circle, Qt::black);
    const QImage& display = m_model->displayImage();
    if (!display.isNull() && !loupe.imageRect.isEmpty()) {
        // Only the part under the loupe is drawn, straight from the full preview.
        const QRectF visible = circle.intersected(loupe.imageRect);
        // Preview pixels per loupe unit. A 4000-pixel preview shown 2000 wide from x = -500 gives
        // 2, so a visible part starting at 0 reads from pixel 1000.
        const double sx = display.width() / loupe.imageRect.width();
        const double sy = display.height() / loupe.imageRect.height();
        const QRectF source((visible.left() - loupe.imageRect.left()) * sx,
                            (visible.top() - loupe.imageRect.top()) * sy, visible.width() * sx, visible.height() * sy);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(visible, display, source);
    }
    painter.restore();

    QColor red(Qt::red);
    red.setAlphaF(0.85f);
    painter.setPen(QPen(red, 1.2));
    // The lines cross at the loupe's centre, where the model has placed the dragged corner.
    painter.drawLine(QPointF(0, radius), QPointF(side, radius));
    painter.drawLine(QPointF(radius, 0), QPointF(radius, side));
    red.setAlphaF(0.9f);
    painter.setPen(QPen(red, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(radius, radius), 7, 7);
    painter.setPen(QPen(Qt::white, 3.5));
    // The inset is half the pen's width, so the ring's outer edge meets the circle and hides the
    // clip's rough border.
    painter.drawEllipse(circle.adjusted(1.75, 1.75, -1.75, -1.75));
    painter.restore();
}

void CornerEditorCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = m_model->hitTest(event->position());
    if (!m_dragging)
        return;
    // The press itself counts as the first move: the corner goes to the pointer and the loupe
    // appears before the mouse travels.
    m_model->updateCorner(*m_dragging, event->position());
}

void CornerEditorCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        m_model->updateCorner(*m_dragging, event->position());
}

void CornerEditorCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go of another button during a drag does not end it.
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging.reset();
    m_model->endDrag();
}
