/*
 * Paints camera frames, a grid and a document outline in one widget. An arriving frame is just
 * stored and marked stale; currentPicture converts it when a paint or a caller asks, so frames
 * that come between two paints cost no conversion. The picture and the outline are both placed by
 * frameRect, while the grid divides the widget itself.
 */
#include "Features/Documents/Scanner/CameraPreviewView.h"

#include "Shared/AppTheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVideoSink>

#include <utility>

CameraPreviewView::CameraPreviewView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("camera-preview"));
    // Qt then skips clearing the background, so paintEvent has to cover every pixel itself; its
    // black fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CameraPreviewView::setVideoSink(QVideoSink* sink)
{
    // Without this the former sink would go on delivering its frames here.
    if (m_sink)
        disconnect(m_sink, nullptr, this, nullptr);
    m_sink = sink;
    if (m_sink) {
        // Frames may come from a capture thread; they are shown on this one.
        connect(m_sink, &QVideoSink::videoFrameChanged, this, &CameraPreviewView::frameArrived, Qt::QueuedConnection);
    }
}

void CameraPreviewView::frameArrived(const QVideoFrame& frame)
{
    m_frame = frame;
    m_stale = true;
    update();
}

void CameraPreviewView::setShowsGrid(bool shows)
{
    // The exchange stores the new value and yields the old one, so a repaint follows a real change
    // only.
    if (std::exchange(m_grid, shows) != shows)
        update();
}

void CameraPreviewView::setLiveQuad(const std::optional<DocumentQuad>& quad, double aspect)
{
    m_quad = quad;
    m_aspect = aspect;
    update();
}

QImage CameraPreviewView::currentPicture() const
{
    if (m_stale) {
        // Copies of a QVideoFrame share its buffer, so no pixels are copied here.
        QVideoFrame frame = m_frame;
        m_picture = frame.isValid() ? frame.toImage() : QImage();
        m_stale = false;
    }
    return m_picture;
}

QRectF CameraPreviewView::frameRect(const QSizeF& view, double aspect)
{
    const double width = view.width();
    const double height = view.height();
    const double a = aspect;
    // A view without height takes the frame's own aspect, which avoids the division by zero and
    // leads to the full-width branch.
    const double v = height > 0 ? width / height : a;
    // A 400 × 800 view has v = 0.5. A frame of aspect 0.75 becomes 600 wide and starts at x =
    // -100; one of aspect 0.4 becomes 1000 high and starts at y = -100.
    if (a > v) {
        const double w = a * height;
        return QRectF((width - w) * 0.5, 0, w, height);
    }
    const double h = a > 0 ? width / a : height;
    return QRectF(0, (height - h) * 0.5, width, h);
}

QPolygonF CameraPreviewView::outlinePolygon(const DocumentQuad& quad, const QSizeF& view, double aspect)
{
    // The same rectangle as for the picture, overflow included, so a corner in the cut-off part
    // lands outside the view.
    const QRectF r = frameRect(view, aspect);
    const auto place = [&r](const QPointF& p) {
        return QPointF(r.x() + p.x() * r.width(), r.y() + p.y() * r.height());
    };
    return QPolygonF({place(quad.topLeft), place(quad.topRight), place(quad.bottomRight), place(quad.bottomLeft)});
}

void CameraPreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QImage picture = currentPicture();
    if (!picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(frameRect(size(), double(picture.width()) / picture.height()), picture);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_grid) {
        QPen pen(QColor(255, 255, 255, qRound(0.25 * 255)), 1);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        for (const double share : {1.0 / 3, 2.0 / 3}) {
            painter.drawLine(QPointF(0, height() * share), QPointF(width(), height() * share));
            painter.drawLine(QPointF(width() * share, 0), QPointF(width() * share, height()));
        }
    }
    if (m_quad) {
        QPainterPath path;
        // This aspect comes from setLiveQuad, not from the picture drawn above; the outline fits
        // the paper when the two agree.
        path.addPolygon(outlinePolygon(*m_quad, size(), m_aspect));
        path.closeSubpath();
        QColor fill = AppTheme::teal();
        fill.setAlphaF(0.18f);
        painter.fillPath(path, fill);
        QPen pen(AppTheme::teal(), 2.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.strokePath(path, pen);
    }
}
