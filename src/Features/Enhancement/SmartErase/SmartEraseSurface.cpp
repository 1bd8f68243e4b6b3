/*
 * Shows a photo that can be zoomed and panned, and turns mouse drags into strokes. Three
 * coordinate systems meet here: view pixels, content units (the photo fitted to the widget at zoom
 * 1) and the 0 to 1 fractions kept in strokes. configure() brings in the photo, the committed
 * strokes and the tool; a drag collects points that renderActive() paints over a copy of the
 * committed layer, and paintEvent() scales photo and overlay into the same rectangle. A finished
 * stroke goes to the handler and becomes permanent only when configure() passes it back.
 */
#include "Features/Enhancement/SmartErase/SmartEraseSurface.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/SmartErase/SmartEraseStrokePath.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The photo is drawn from a copy of at most this many pixels on its longer side: enough for a
// sharp picture at full zoom in a window, without scaling a 48-megapixel photo on every paint.
constexpr int kEraseDisplayMaxSide = 4096;
constexpr double kLoupeMagnification = 2.5;
constexpr int kLoupeMargin = 14;

// Dividing the brush by the zoom can make a stroke very thin; 0.0005, for instance, is raised to
// 0.001 of the longer side.
double clampStrokeWidth(double width)
{
    return std::clamp(width, 0.001, 1.0);
}

} // namespace

SmartEraseSurface::SmartEraseSurface(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("smart-erase-canvas"));
    setAccessibleName(AppLocalization::string(QStringLiteral("智能消除画布")));
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setMouseTracking(false);
    setAutoFillBackground(false);
    setMinimumHeight(120);
    updateAccessibleValue();
}

// Takes the whole state on each call and acts only on what differs from the last one, so repeated
// calls are cheap. The photo is recognised by its ID, not its pixels: another image under the same
// ID is ignored unless none was held yet. The photo comes first because the overlay below is sized
// from its fit.
void SmartEraseSurface::configure(const QImage& image, quint64 photoID, const QList<SmartEraseStroke>& strokes,
                                  double brushWidth, SmartEraseTool tool, int resetID)
{
    if (photoID != m_photoID || (m_image.isNull() && !image.isNull())) {
        m_photoID = photoID;
        cancelStroke();
        // Keeps the full size although the drawn copy may be smaller: 8000 × 6000 is drawn from
        // 4096 × 3072 pixels, while fit and loupe scale still use the original.
        m_photoSize = image.size();
        m_image = std::max(image.width(), image.height()) > kEraseDisplayMaxSide ? image.scaled(
                      kEraseDisplayMaxSide, kEraseDisplayMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                                                                 : image;
        // Emptied so that refit() sees a change and renders the overlay anew even when the new
        // photo has the same proportions.
        m_fitted = {};
        m_zoom = 1.0;
        m_scroll = {};
        // Cleared before refit(), which would otherwise paint the previous photo's strokes over
        // the new one.
        m_strokes.clear();
        refit();
    }
    if (tool != m_tool) {
        cancelStroke();
        m_tool = tool;
        setCursor(tool == SmartEraseTool::move ? Qt::OpenHandCursor : Qt::CrossCursor);
    }
    m_brushWidth = brushWidth;
    if (strokes != m_strokes || m_committed.isNull()) {
        m_strokes = strokes;
        renderOverlay();
    }
    if (resetID != m_resetID) {
        m_resetID = resetID;
        cancelStroke();
        m_zoom = 1.0;
        m_scroll = {};
        updateAccessibleValue();
        update();
    }
}

QString SmartEraseSurface::zoomText() const
{
    // The conversion truncates, and 1.15 × 100 comes out just below 115 in floating point; the
    // small addition keeps it from showing as 114%.
    return QStringLiteral("%1%").arg(int(m_zoom * 100 + 1e-9));
}

void SmartEraseSurface::updateAccessibleValue()
{
    setAccessibleDescription(zoomText());
}

// Fits the whole photo by the tighter side: 4000 × 3000 in a 600 × 600 widget takes the factor
// 0.15 and becomes 600 × 450. If the fit stays the same, as when only the margin grows, zoom and
// strokes survive and just the scroll is limited again.
void SmartEraseSurface::refit()
{
    if (m_photoSize.isEmpty() || width() <= 0 || height() <= 0)
        return;
    const double s = std::min(width() / m_photoSize.width(), height() / m_photoSize.height());
    const QSizeF fitted(m_photoSize.width() * s, m_photoSize.height() * s);
    if (fitted != m_fitted) {
        // A fit of another size starts again at zoom 1.
        cancelStroke();
        m_zoom = 1.0;
        m_scroll = {};
        m_fitted = fitted;
        renderOverlay();
    }
    clampScroll();
    updateAccessibleValue();
}

// View position of the photo's top-left corner. A side smaller than the widget is centred: 600 ×
// 450 in 600 × 600 starts at (0, 75). At zoom 2 both margins are 0 and the scroll alone decides.
QPointF SmartEraseSurface::contentOrigin() const
{
    const double h = std::max((width() - m_fitted.width() * m_zoom) * 0.5, 0.0);
    const double v = std::max((height() - m_fitted.height() * m_zoom) * 0.5, 0.0);
    return QPointF(h, v) - m_scroll;
}

// Limits the scroll to the part that overhangs: 600 × 450 at zoom 2 in a 600 × 600 widget allows 0
// to 600 across and 0 to 300 down. A side that fits gets 0, which also keeps the clamp bounds in
// order.
void SmartEraseSurface::clampScroll()
{
    const double maxX = std::max(m_fitted.width() * m_zoom - width(), 0.0);
    const double maxY = std::max(m_fitted.height() * m_zoom - height(), 0.0);
    m_scroll = QPointF(std::clamp(m_scroll.x(), 0.0, maxX), std::clamp(m_scroll.y(), 0.0, maxY));
}

QPointF SmartEraseSurface::toContent(const QPointF& viewPoint) const
{
    return (viewPoint - contentOrigin()) / m_zoom;
}

bool SmartEraseSurface::insideContent(const QPointF& viewPoint) const
{
    const QPointF c = toContent(viewPoint);
    return !m_fitted.isEmpty() && c.x() >= 0 && c.y() >= 0 && c.x() <= m_fitted.width() && c.y() <= m_fitted.height();
}

// Clamping makes a stroke dragged off the photo run along its edge instead of leaving the 0 to 1
// range.
SmartEraseStroke::Point SmartEraseSurface::normalisedPoint(const QPointF& viewPoint) const
{
    const QPointF c = toContent(viewPoint);
    return {std::clamp(c.x() / std::max(1.0, m_fitted.width()), 0.0, 1.0),
            std::clamp(c.y() / std::max(1.0, m_fitted.height()), 0.0, 1.0)};
}

void SmartEraseSurface::setZoom(double zoom, const QPointF& anchor)
{
    zoom = std::clamp(zoom, minimumZoom, maximumZoom);
    // Clamping lets NaN through, so it is turned away here before it can reach the scroll and the
    // drawing.
    if (!std::isfinite(zoom) || m_fitted.isEmpty())
        return;
    // Any zoom change ends a stroke in progress.
    cancelStroke();
    if (zoom == m_zoom)
        return;
    // Has to be read before the zoom changes, since toContent() uses the current zoom and scroll.
    const QPointF content = toContent(anchor);
    m_zoom = zoom;
    // Keep the content point under the anchor where it was.
    const double h = std::max((width() - m_fitted.width() * m_zoom) * 0.5, 0.0);
    const double v = std::max((height() - m_fitted.height() * m_zoom) * 0.5, 0.0);
    // Solves view = margin − scroll + content × zoom for the scroll. With a 600 × 450 fit in 600 ×
    // 600, going from 1 to 2 around (300, 300) holds content point (300, 225) and gives scroll
    // (300, 150). The clamp after it may shift the point near an edge.
    m_scroll = QPointF(h, v) + content * m_zoom - anchor;
    clampScroll();
    updateAccessibleValue();
    update();
}

QRect SmartEraseSurface::loupeRect() const
{
    if (m_activePoints.isEmpty())
        return {};
    const QPointF p = contentOrigin() + m_pointer * m_zoom;
    int x = kLoupeMargin;
    const int y = kLoupeMargin;
    // Near the top-left corner the loupe would hide the finger: it moves to the right.
    if (p.x() < x + 125 && p.y() < y + 145)
        x = width() - loupeSide - kLoupeMargin;
    return QRect(x, y, loupeSide, loupeSide);
}

void SmartEraseSurface::renderOverlay()
{
    if (m_fitted.isEmpty()) {
        m_committed = QImage();
        m_overlay = QImage();
        return;
    }
    const double dpr = devicePixelRatioF();
    // Sized in device pixels at zoom 1: a 600 × 450 fit at ratio 2 gives 1200 × 900. Zooming
    // therefore only stretches this layer and needs no new rendering.
    const QSize size = (m_fitted * dpr).toSize().expandedTo(QSize(1, 1));
    m_committed = SmartEraseStrokePath::overlayLayer(size, m_strokes);
    ++m_overlayRenders;
    renderActive();
}

// Paints the running stroke into a copy because an eraser has to clear committed pixels, which a
// separate layer on top could not do. The committed layer stays as it was, so dropping the stroke
// only means showing that layer again.
void SmartEraseSurface::renderActive()
{
    if (m_activePoints.isEmpty()) {
        m_overlay = m_committed;
    } else {
        m_overlay = m_committed.copy();
        QPainter painter(&m_overlay);
        const SmartEraseStroke active{m_activePoints, clampStrokeWidth(m_activeWidth),
                                      m_tool == SmartEraseTool::eraser};
        SmartEraseStrokePath::paint(painter, {active}, QSizeF(m_overlay.size()),
                                    {SmartEraseStrokePath::overlayPink(), QPainter::CompositionMode_Source},
                                    {Qt::transparent, QPainter::CompositionMode_Clear});
    }
    update();
}

// Drops the running stroke without telling the handler and ends a pan. Later moves then do nothing
// until the next press.
void SmartEraseSurface::cancelStroke()
{
    m_panning = false;
    if (m_activePoints.isEmpty())
        return;
    m_activePoints.clear();
    renderActive();
}

void SmartEraseSurface::beginStroke(const QPointF& viewPoint)
{
    // Fixed for the whole stroke and divided by the zoom so the brush keeps its size on screen:
    // 0.06 at zoom 2 is stored as 0.03.
    m_activeWidth = m_brushWidth / m_zoom;
    m_pointer = toContent(viewPoint);
    m_activePoints = {normalisedPoint(viewPoint)};
    renderActive();
}

void SmartEraseSurface::extendStroke(const QPointF& viewPoint)
{
    // The pointer is kept unclamped, so the brush circle can follow it off the photo while the
    // recorded point stays on the edge.
    m_pointer = toContent(viewPoint);
    m_activePoints.append(normalisedPoint(viewPoint));
    renderActive();
}

void SmartEraseSurface::finishStroke()
{
    if (m_activePoints.isEmpty())
        return;
    const SmartEraseStroke stroke{m_activePoints, clampStrokeWidth(m_activeWidth), m_tool == SmartEraseTool::eraser};
    // Emptied before the handler runs; a configure() call from inside it would otherwise paint the
    // stroke a second time as the active one.
    m_activePoints.clear();
    // The handler commits the stroke and hands the strokes back through configure().
    if (m_onStroke)
        m_onStroke(stroke);
    renderActive();
}

void SmartEraseSurface::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // A second button during a stroke counts as a second finger.
        cancelStroke();
        return;
    }
    m_pressAt = event->position();
    m_moved = false;
    if (m_tool == SmartEraseTool::move) {
        m_panning = true;
        m_panFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    // A press on the margin around the photo paints nothing, now or later.
    if (insideContent(event->position()))
        beginStroke(event->position());
}

void SmartEraseSurface::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Once set it stays set until the next press, so a click with a slight tremor remains a single
    // dot, but a real drag may return to its start.
    if ((event->position() - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
        m_moved = true;
    if (m_panning) {
        // Each step moves the scroll by the distance since the last event. Because the clamped
        // value is stored, overshoot at an edge is forgotten and turning back moves the photo at
        // once.
        m_scroll -= event->position() - m_panFrom;
        m_panFrom = event->position();
        clampScroll();
        update();
        return;
    }
    if (!m_activePoints.isEmpty() && m_moved)
        extendStroke(event->position());
}

void SmartEraseSurface::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_panning) {
        m_panning = false;
        setCursor(Qt::OpenHandCursor);
        return;
    }
    finishStroke();
}

void SmartEraseSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click is a second dot; it never zooms.
    mousePressEvent(event);
}

void SmartEraseSurface::wheelEvent(QWheelEvent* event)
{
    cancelStroke();
    if (event->modifiers() & Qt::ControlModifier) {
        // One wheel notch is 120 units and multiplies the zoom by 1.2; two notches give 1.44, and
        // two back undo them unless a limit was hit.
        const double steps = event->angleDelta().y() / 120.0;
        if (steps != 0)
            setZoom(m_zoom * std::pow(1.2, steps), event->position());
        event->accept();
        return;
    }
    // Two-finger scrolling pans.
    const QPointF delta =
        !event->pixelDelta().isNull() ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0 * 40;
    // Pixel deltas are taken as they are; a wheel without them scrolls 40 pixels per notch.
    m_scroll -= delta;
    clampScroll();
    update();
    event->accept();
}

bool SmartEraseSurface::event(QEvent* event)
{
    // Every native gesture ends the stroke and is consumed, but only pinching changes anything:
    // its value is an increment, so 0.1 multiplies the zoom by 1.1.
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        cancelStroke();
        if (gesture->gestureType() == Qt::ZoomNativeGesture)
            setZoom(m_zoom * (1.0 + gesture->value()), gesture->position());
        return true;
    }
    return QWidget::event(event);
}

void SmartEraseSurface::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        cancelStroke();
}

void SmartEraseSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refit();
}

void SmartEraseSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    {
        // Rounded corners, as the frame around the surface draws them.
        QPainterPath corners;
        corners.addRoundedRect(QRectF(rect()), 15, 15);
        painter.setClipPath(corners);
    }
    painter.fillRect(rect(), palette().color(QPalette::AlternateBase));
    if (m_image.isNull() || m_fitted.isEmpty())
        return;
    const QRectF target(contentOrigin(), m_fitted * m_zoom);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
    if (!m_overlay.isNull())
        painter.drawImage(target, m_overlay);
    if (m_activePoints.isEmpty())
        return;

    // The brush circle: the stroke's width on screen, 2 px outline with a dark shadow.
    painter.setRenderHint(QPainter::Antialiasing);
    // The zoom cancels the division made in beginStroke(): 600 × 0.03 × 2 is 36 pixels, the same
    // as the 0.06 brush at zoom 1.
    const double diameter = std::max(m_fitted.width(), m_fitted.height()) * m_activeWidth * m_zoom;
    const QPointF centre = contentOrigin() + m_pointer * m_zoom;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 204), 4));
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(centre, diameter / 2, diameter / 2);

    // The loupe: the photo under the pointer at 2.5 times its scale on screen.
    const QRect loupe = loupeRect();
    QPainterPath circle;
    circle.addEllipse(QRectF(loupe));
    painter.save();
    painter.setClipPath(circle, Qt::IntersectClip);
    painter.fillRect(loupe, palette().color(QPalette::AlternateBase));
    // Goes from full photo pixels to loupe pixels: at zoom 2 with 4000 pixels fitted to 600, 2 ×
    // 2.5 × 0.15 = 0.75, so the photo is laid out 3000 pixels wide.
    const double scale = m_zoom * kLoupeMagnification * m_fitted.width() / std::max(1.0, m_photoSize.width());
    const QSizeF drawn = m_photoSize * scale;
    const SmartEraseStroke::Point at{std::clamp(m_pointer.x() / std::max(1.0, m_fitted.width()), 0.0, 1.0),
                                     std::clamp(m_pointer.y() / std::max(1.0, m_fitted.height()), 0.0, 1.0)};
    // Shifting the enlarged photo by the pointer's fraction of its size puts that spot at the
    // loupe's centre; at 0.5 of 3000 pixels the left edge lies 1500 before it. The clip above cuts
    // off the rest.
    const QPointF c = QRectF(loupe).center();
    painter.drawImage(
        QRectF(c.x() - at.x * drawn.width(), c.y() - at.y * drawn.height(), drawn.width(), drawn.height()), m_image);
    painter.restore();
    painter.setPen(QPen(Qt::white, 3));
    // Inset by half the pen's width so that the 3 pixel ring stays inside the loupe's rectangle.
    painter.drawEllipse(QRectF(loupe).adjusted(1.5, 1.5, -1.5, -1.5));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(c, 5, 5);
}
