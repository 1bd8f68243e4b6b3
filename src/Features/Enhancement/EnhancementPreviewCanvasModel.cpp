/*
 * Keeps zoom, pan and compare state in one struct, changed only through the gesture methods, which
 * emit changed() unless they ignore the input. A pan adds its running translation to
 * lastPanOffset, and panEnded() makes the result the base for the next drag. Returning to zoom 1
 * clears both offsets, so the fitted picture is centred.
 */
#include "Features/Enhancement/EnhancementPreviewCanvasModel.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

EnhancementPreviewCanvasModel::EnhancementPreviewCanvasModel(std::function<qint64()> clock, QObject* parent)
    : QObject(parent), m_clock(std::move(clock))
{
    if (!m_clock) {
        // Shared ownership keeps the timer alive inside the std::function, which needs a copyable
        // callable.
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_clock = [timer] { return timer->elapsed(); };
    }
}

int EnhancementPreviewCanvasModel::zoomPercent() const
{
    return int(std::trunc(m_state.zoomScale * 100));
}

void EnhancementPreviewCanvasModel::pinchChanged(double magnification)
{
    if (!std::isfinite(magnification))
        return;
    m_state.zoomScale = std::clamp(magnification, minimumZoom, maximumZoom);
    emit changed();
}

void EnhancementPreviewCanvasModel::pinchEnded()
{
    // A pinch ending at 1.03 snaps to 1 and drops the pan.
    if (m_state.zoomScale < zoomDeadZone) {
        m_state.zoomScale = 1;
        m_state.panOffset = m_state.lastPanOffset = QSizeF(0, 0);
    }
    emit changed();
}

void EnhancementPreviewCanvasModel::panChanged(const QSizeF& translation)
{
    if (!isZoomed() || !std::isfinite(translation.width()) || !std::isfinite(translation.height()))
        return;
    // With 20 px left from the last drag, a translation of 15 gives 35 however often it is
    // reported.
    m_state.panOffset = m_state.lastPanOffset + translation;
    emit changed();
}

void EnhancementPreviewCanvasModel::panEnded()
{
    if (!isZoomed())
        return;
    m_state.lastPanOffset = m_state.panOffset;
    emit changed();
}

void EnhancementPreviewCanvasModel::doubleTap()
{
    // At 1.2 or below the tap zooms to 2.2 and keeps the pan; above that it returns to fitted.
    if (m_state.zoomScale > doubleTapThreshold) {
        m_state.zoomScale = 1;
        m_state.panOffset = m_state.lastPanOffset = QSizeF(0, 0);
    } else {
        m_state.zoomScale = doubleTapZoom;
    }
    emit changed();
}

void EnhancementPreviewCanvasModel::setPressing(bool pressing)
{
    m_state.isPressingToCompare = pressing;
    emit changed();
}

void EnhancementPreviewCanvasModel::canvasPressChanged(bool pressing)
{
    if (isZoomed() || pressing == m_state.isPressingToCompare)
        return;
    setPressing(pressing);
}

void EnhancementPreviewCanvasModel::badgeTouchBegan()
{
    // Later changes of the same touch do nothing; only the first one starts it.
    if (m_state.badgeTouchStartTime)
        return;
    m_state.badgeTouchStartTime = m_clock();
    // While locked the source is already shown, so the press flag stays as it is.
    if (!m_state.isCompareLocked)
        m_state.isPressingToCompare = true;
    emit changed();
}

void EnhancementPreviewCanvasModel::badgeTouchEnded()
{
    const qint64 now = m_clock();
    // Without a recorded start the elapsed time is 0 and counts as a tap. A 100 ms touch toggles
    // the lock; a 400 ms one ends with both flags off, even if it began locked.
    const qint64 elapsed = now - m_state.badgeTouchStartTime.value_or(now);
    m_state.badgeTouchStartTime.reset();
    if (elapsed < badgeTapMilliseconds) {
        m_state.isCompareLocked = !m_state.isCompareLocked;
        m_state.isPressingToCompare = false;
    } else {
        m_state.isPressingToCompare = false;
        m_state.isCompareLocked = false;
    }
    emit changed();
}

void EnhancementPreviewCanvasModel::resetZoom()
{
    m_state.zoomScale = 1;
    m_state.panOffset = m_state.lastPanOffset = QSizeF(0, 0);
    emit changed();
}

void EnhancementPreviewCanvasModel::clearCompare()
{
    m_state.isPressingToCompare = false;
    m_state.isCompareLocked = false;
    emit changed();
}

void EnhancementPreviewCanvasModel::reset()
{
    const std::optional<qint64> badge = m_state.badgeTouchStartTime;
    m_state = State{};
    // A badge touch still going on ends on its own release.
    m_state.badgeTouchStartTime = badge;
    emit changed();
}
