#include "Features/Enhancement/CropCanvas.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/CropModel.h"
#include "Shared/AppTheme.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

namespace {
QColor cropCanvasAccent() { return AppTheme::accent(ToolCategory::Enhancement); }
} // namespace

CropCanvas::CropCanvas(CropModel* model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("image-resize-canvas"));
    setAccessibleName(AppLocalization::string(QStringLiteral("实时裁切预览")));
    setMouseTracking(false);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    connect(m_model, &CropModel::stateChanged, this, qOverload<>(&QWidget::update));
}

CropPreviewLayout CropCanvas::currentLayout() const
{
    const CropModel::State& s = m_model->state();
    return CropGeometry::layout(QSizeF(size()), m_model->turnedSize(), s.zoomScale, s.panOffset, s.box);
}

void CropCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 18, 18);
    painter.setClipPath(clip);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.88f));
    const CropModel::State& s = m_model->state();
    if (s.displayedImage.isNull())
        return;
    const CropPreviewLayout layout = currentLayout();
    painter.drawImage(layout.imageRect, s.displayedImage);

    QPainterPath mask;
    mask.setFillRule(Qt::OddEvenFill);
    mask.addRect(QRectF(rect()));
    mask.addRect(layout.cropRect);
    painter.fillPath(mask, QColor::fromRgbF(0, 0, 0, 0.5f));

    const QRectF& c = layout.cropRect;
    QPen grid(QColor::fromRgbF(1, 1, 1, 0.35f), 1, Qt::DashLine);
    painter.setPen(grid);
    for (int i = 1; i < 3; ++i) {
        painter.drawLine(QPointF(c.left() + c.width() * i / 3, c.top()), QPointF(c.left() + c.width() * i / 3, c.bottom()));
        painter.drawLine(QPointF(c.left(), c.top() + c.height() * i / 3), QPointF(c.right(), c.top() + c.height() * i / 3));
    }
    painter.setPen(QPen(Qt::white, 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(c);
    painter.setPen(QPen(cropCanvasAccent(), 2));
    painter.setBrush(Qt::white);
    for (const QPointF& centre : layout.handles)
        painter.drawEllipse(centre, 9, 9);
}

void CropCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_model->state().displayedImage.isNull())
        return QWidget::mousePressEvent(event);
    const CropPreviewLayout layout = currentLayout();
    m_pressPosition = event->position();
    m_pressZoomedSize = layout.zoomedSize;
    m_dragStarted = false;
    if (const std::optional<CropCornerHandle> handle = CropGeometry::handleAt(layout, m_pressPosition)) {
        m_drag = Drag::Corner;
        m_handle = *handle;
    } else if (layout.cropRect.contains(m_pressPosition)) {
        m_drag = Drag::Move;
    } else {
        m_drag = Drag::Pan;
    }
}

void CropCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (m_drag == Drag::None)
        return;
    const QPointF delta = event->position() - m_pressPosition;
    // The box's own drags start after 1 point, before the pan's 2.
    const double threshold = m_drag == Drag::Pan ? 2.0 : 1.0;
    if (!m_dragStarted && std::hypot(delta.x(), delta.y()) < threshold)
        return;
    m_dragStarted = true;
    const QSizeF translation(delta.x(), delta.y());
    switch (m_drag) {
    case Drag::Corner:
        m_model->handleDragChanged(m_handle, translation, m_pressZoomedSize);
        break;
    case Drag::Move:
        m_model->moveChanged(translation, m_pressZoomedSize);
        break;
    case Drag::Pan:
        m_model->panChanged(translation);
        break;
    case Drag::None:
        break;
    }
}

void CropCanvas::mouseReleaseEvent(QMouseEvent*) { finishDrag(); }

void CropCanvas::finishDrag()
{
    const Drag drag = m_drag;
    const bool started = m_dragStarted;
    m_drag = Drag::None;
    m_dragStarted = false;
    if (!started)
        return;
    if (drag == Drag::Corner)
        m_model->handleDragEnded();
    else if (drag == Drag::Move)
        m_model->moveEnded();
    else if (drag == Drag::Pan)
        m_model->panEnded(currentLayout().zoomedSize, QSizeF(size()));
}

void CropCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_model->doubleTap();
}

void CropCanvas::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return QWidget::wheelEvent(event);
    // One wheel notch is a pinch of 1.1 from the current zoom.
    const double steps = event->angleDelta().y() / 120.0;
    m_model->pinchChanged(m_model->state().zoomScale * std::pow(1.1, steps));
    m_model->pinchEnded();
    event->accept();
}

bool CropCanvas::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            m_pinchFactor = 1;
            return true;
        case Qt::ZoomNativeGesture:
            // The factor since the gesture began replaces the zoom.
            m_pinchFactor *= 1 + gesture->value();
            m_model->pinchChanged(m_pinchFactor);
            return true;
        case Qt::EndNativeGesture:
            m_model->pinchEnded();
            return true;
        default:
            break;
        }
    }
    return QWidget::event(event);
}
