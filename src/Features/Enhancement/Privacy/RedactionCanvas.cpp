/*
 * Draws the boxes over the fitted picture and turns left-button drags into calls of the drag
 * handler. Boxes stay normalised and are scaled to the picture's shown size by the same two
 * functions for painting and for hit testing, so what is drawn is what can be grabbed. A press
 * stores the hit part, movement past the threshold starts the reports, and a release clears both.
 * The canvas doesn't move a box itself: a drag shows only once setCandidates brings the changed
 * list.
 */
#include "Features/Enhancement/Privacy/RedactionCanvas.h"

#include "Shared/AppTheme.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

QColor redactionBoxColor(bool confirmed)
{
    return confirmed ? AppTheme::teal() : QColor(255, 149, 0);
}

} // namespace

RedactionCanvas::RedactionCanvas(QWidget* parent) : FittedImageView(maximumHeight, 18, parent)
{
    setObjectName(QStringLiteral("privacy-redaction-canvas"));
}

void RedactionCanvas::setCandidates(const QList<RedactionCandidate>& candidates)
{
    m_candidates = candidates;
    update();
}

QRectF RedactionCanvas::outlineRect(const QRectF& box, const QSizeF& size)
{
    const QRectF r(box.x() * size.width(), box.y() * size.height(), box.width() * size.width(),
                   box.height() * size.height());
    // Each side grows on its own around the box's centre: a box 10 by 40 points on screen is
    // outlined as 24 by 40. The candidate's own rect keeps its size.
    const QSizeF shown(std::max(r.width(), minimumOutline), std::max(r.height(), minimumOutline));
    return QRectF(r.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
}

QRectF RedactionCanvas::handleRect(const QRectF& box, const QSizeF& size)
{
    // The handle sits on the box's true corner, so on a box below the minimum size it lies inside
    // the widened outline's corner.
    const QPointF corner(box.right() * size.width(), box.bottom() * size.height());
    return QRectF(corner - QPointF(handleDiameter / 2, handleDiameter / 2), QSizeF(handleDiameter, handleDiameter));
}

std::optional<RedactionCanvas::Hit> RedactionCanvas::hitTest(const QPointF& canvasPoint) const
{
    const QSizeF size = imageRect().size();
    if (size.isEmpty())
        return std::nullopt;
    // The later box lies above, and each box's handle above its own outline.
    for (auto it = m_candidates.crbegin(); it != m_candidates.crend(); ++it) {
        const QRectF handle = handleRect(it->rect, size);
        const QPointF offset = canvasPoint - handle.center();
        // Squared distances spare the square root: 16 * 16 / 4 is 64, the square of the handle's
        // 8-point radius.
        if (QPointF::dotProduct(offset, offset) <= handleDiameter * handleDiameter / 4)
            return Hit{it->id, Part::handle};
        if (outlineRect(it->rect, size).contains(canvasPoint))
            return Hit{it->id, Part::outline};
    }
    return std::nullopt;
}

void RedactionCanvas::paintOver(QPainter& painter, const QRectF& imageRect)
{
    painter.translate(imageRect.topLeft());
    for (const RedactionCandidate& candidate : std::as_const(m_candidates)) {
        const QColor color = redactionBoxColor(candidate.isConfirmed);
        QColor fill = color;
        fill.setAlphaF(0.12f);
        painter.setPen(QPen(color, 2));
        painter.setBrush(fill);
        painter.drawRect(outlineRect(candidate.rect, imageRect.size()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(handleRect(candidate.rect, imageRect.size()));
    }
}

void RedactionCanvas::mousePressEvent(QMouseEvent* event)
{
    // Reset before the button is checked, so pressing another button during a drag ends it.
    m_pressed.reset();
    m_dragging = false;
    if (event->button() != Qt::LeftButton)
        return FittedImageView::mousePressEvent(event);
    m_pressPoint = event->position() - imageRect().topLeft();
    m_pressed = hitTest(m_pressPoint);
    // A press beside the boxes stays unaccepted, and Qt offers it to the parent widget.
    event->setAccepted(m_pressed.has_value());
}

void RedactionCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return FittedImageView::mouseMoveEvent(event);
    const QPointF point = event->position() - imageRect().topLeft();
    if (!m_dragging) {
        const QPointF moved = point - m_pressPoint;
        // Moving 6 right and 7 down gives 85, below 100, and still waits; 6 and 8 gives 100 and
        // starts the drag. After that, coming back near the press point doesn't stop the reports.
        if (QPointF::dotProduct(moved, moved) < dragThreshold * dragThreshold)
            return;
        m_dragging = true;
    }
    // The pointer isn't clamped to the picture, so the handler can get negative points or points
    // beyond the canvas size.
    if (m_dragHandler)
        m_dragHandler(m_pressed->id, m_pressed->part, point, imageRect().size());
}

void RedactionCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // A press without movement does nothing.
    m_pressed.reset();
    m_dragging = false;
    FittedImageView::mouseReleaseEvent(event);
}
