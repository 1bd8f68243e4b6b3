/*
 * Turns pinch and drag updates, each measured from the start of its gesture, into a zoom and a
 * pan. The settled values are the base for the gesture under way and move only when it ends, so
 * repeated updates do not add up.
 */
#include "Features/Organization/PhotoLibrary/PhotoZoomState.h"

#include <algorithm>
#include <cmath>

void PhotoZoomState::pinchChanged(double magnification)
{
    if (!std::isfinite(magnification))
        return;
    if (!m_pinching) {
        if (std::abs(magnification - 1.0) < kMinimumScaleStep)
            return;
        m_pinching = true;
    }
    // With a settled zoom of 2, a magnification of 1.5 gives 3, while 4 would give 8 and is held
    // at 5.
    m_zoom = std::clamp(magnification * m_settledZoom, kMinimumZoom, kMaximumZoom);
}

bool PhotoZoomState::pinchEnded()
{
    if (!m_pinching)
        return false;
    m_pinching = false;
    m_settledZoom = m_zoom;
    // The lower clamp makes "exactly 1" the result of any pinch narrowed to the fitted size.
    if (m_zoom == kMinimumZoom) {
        reset();
        return true;
    }
    return false;
}

void PhotoZoomState::dragChanged(const QPointF& translation)
{
    if (!m_dragging) {
        if (std::hypot(translation.x(), translation.y()) < kMinimumDragDistance)
            return;
        m_dragging = true;
    }
    if (m_zoom > kMinimumZoom)
        m_pan = m_settledPan + translation;
}

void PhotoZoomState::dragEnded()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    if (m_zoom > kMinimumZoom)
        m_settledPan = m_pan;
}

void PhotoZoomState::reset()
{
    m_zoom = 1.0;
    m_settledZoom = 1.0;
    m_pan = {};
    m_settledPan = {};
}
