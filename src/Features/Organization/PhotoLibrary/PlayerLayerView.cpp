/*
 * Paints the latest video frame as ordinary widget content and reports left clicks that stay
 * nearly in place. The sink hands each new frame to showFrame, which keeps it as an image and
 * schedules a repaint, so paintEvent can redraw at any time without waiting for the player.
 */
#include "Features/Organization/PhotoLibrary/PlayerLayerView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>

namespace {
// Farther than this between press and release is a drag, not a tap.
constexpr double kTapSlop = 8;
} // namespace

PlayerLayerView::PlayerLayerView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("player-layer"));
}

QVideoSink* PlayerLayerView::videoSink()
{
    if (!m_sink) {
        m_sink = new QVideoSink(this);
        connect(m_sink, &QVideoSink::videoFrameChanged, this, &PlayerLayerView::showFrame);
    }
    return m_sink;
}

void PlayerLayerView::clear()
{
    m_frame = QImage();
    update();
}

void PlayerLayerView::setBackground(const QColor& color)
{
    m_background = color;
    update();
}

void PlayerLayerView::showFrame(const QVideoFrame& frame)
{
    // A frame that is invalid or cannot be converted leaves the previous picture standing; only
    // clear() removes it.
    if (!frame.isValid())
        return;
    const QImage image = frame.toImage();
    if (image.isNull())
        return;
    m_frame = image;
    update();
}

void PlayerLayerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_background.alpha() > 0)
        p.fillRect(rect(), m_background);
    if (m_frame.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 1920 × 1080 frame in an 800 × 600 view is fitted to 800 × 450 and starts 75 down, leaving
    // equal bands above and below.
    const QSizeF fitted = QSizeF(m_frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.drawImage(target, m_frame);
}

void PlayerLayerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // An ignored press goes on to the parent widget, which can then handle the other buttons.
        event->ignore();
        return;
    }
    m_pressed = true;
    m_pressPosition = event->position();
}

void PlayerLayerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    const QPointF moved = event->position() - m_pressPosition;
    if (std::hypot(moved.x(), moved.y()) <= kTapSlop && rect().contains(event->position().toPoint()))
        emit tapped();
}
