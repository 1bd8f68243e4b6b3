/*
 * Paints a picture under a crop box and turns mouse and pinch input into calls on the model. The
 * model holds the crop state, while m_shown is the copy being painted and may trail it during a
 * spring. A state change comes back through modelChanged(), which either animates m_shown to the
 * new state or sets it at once. The model must emit springRequested before the stateChanged it is
 * meant for, because modelChanged() uses up the pending spring.
 */
#include "Features/Enhancement/CropCanvas.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppTheme.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>

#include <cmath>

namespace {
QColor cropCanvasAccent()
{
    return AppTheme::accent(ToolCategory::Enhancement);
}

// Shared by all canvases. It is read when a change arrives, so switching it off does not halt a
// spring already running.
bool cropCanvasSpringsOn = true;

// How far a spring of this response and damping has travelled after `seconds`: the step
// response of a damped oscillator, which overshoots a little below a damping of 1.
double cropSpringProgress(const CropSpring& spring, double seconds)
{
    // The response is the undamped period in seconds, so 0.5 gives about 12.57 radians per second.
    // The floor keeps a zero response from dividing by zero.
    const double omega = 2 * M_PI / std::max(spring.response, 0.01);
    // Damping stays below 1 because `damped` would otherwise be 0 and is divided by below, and
    // above 0 so that the swing dies out.
    const double zeta = std::clamp(spring.dampingFraction, 0.05, 0.999);
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * omega * seconds);
    // At 0 seconds this is 1 - 1 * (1 + 0) = 0, so the movement begins exactly at its starting
    // point.
    return 1 - decay * (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
}

// Until the swing is under a thousandth of the way.
double cropSpringSeconds(const CropSpring& spring)
{
    const double omega = 2 * M_PI / std::max(spring.response, 0.01);
    // Solves exp(-zeta * omega * t) = 1/1000 for t: response 0.5 and damping 0.8 give 6.908 /
    // 10.05, about 0.69 seconds. The limits must stay the same as in cropSpringProgress, or the
    // duration no longer fits the curve.
    return std::log(1000.0) / (std::clamp(spring.dampingFraction, 0.05, 0.999) * omega);
}

// `t` is not limited to 1, so an overshooting spring runs a little past `to` and comes back.
double cropLerp(double from, double to, double t)
{
    return from + (to - from) * t;
}
} // namespace

CropCanvasStyle CropCanvasStyle::screen()
{
    CropCanvasStyle style;
    style.background = QColor::fromRgbF(0, 0, 0, 0.88f);
    return style;
}

CropCanvasStyle CropCanvasStyle::editor()
{
    CropCanvasStyle style;
    style.background = Qt::black;
    style.maskOpacity = 0.55;
    style.gridOpacity = 0.4;
    style.frameShadowRadius = 3;
    style.handleDiameter = 20;
    style.handleHitSide = CropGeometry::editorHandleHitSide;
    // paintEvent clips only for a radius above 0, so the editor's canvas keeps square corners.
    style.cornerRadius = 0;
    return style;
}

void CropCanvas::setSpringsEnabled(bool enabled)
{
    cropCanvasSpringsOn = enabled;
}
bool CropCanvas::springsEnabled()
{
    return cropCanvasSpringsOn;
}

CropCanvas::CropCanvas(CropCanvasModel* model, CropCanvasStyle style, QWidget* parent)
    : PinchZoomCanvas(false, parent), m_model(model), m_style(std::move(style)),
      m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("image-resize-canvas"));
    setAccessibleName(AppLocalization::string(QStringLiteral("实时裁切预览")));
    // Without tracking, move events arrive only while a button is held, which is all that dragging
    // needs.
    setMouseTracking(false);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    m_shown = modelPresentation();
    // The animated value is just the share of the duration that has passed. The handler turns it
    // back into seconds, so 0.5 of 688 ms becomes 0.344 s on the spring curve.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const Presentation& target = m_target;
        const double t = cropSpringProgress(m_spring, value.toDouble() * m_animation->duration() / 1000.0);
        m_shown.box.origin = QPointF(cropLerp(m_from.box.origin.x(), target.box.origin.x(), t),
                                     cropLerp(m_from.box.origin.y(), target.box.origin.y(), t));
        m_shown.box.size = QSizeF(cropLerp(m_from.box.size.width(), target.box.size.width(), t),
                                  cropLerp(m_from.box.size.height(), target.box.size.height(), t));
        m_shown.zoomScale = cropLerp(m_from.zoomScale, target.zoomScale, t);
        m_shown.panOffset = QSizeF(cropLerp(m_from.panOffset.width(), target.panOffset.width(), t),
                                   cropLerp(m_from.panOffset.height(), target.panOffset.height(), t));
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        // The curve ends up to about a thousandth short of the target or past it, so the exact
        // values are set at the end.
        m_shown = m_target;
        update();
    });
    connect(m_model, &CropCanvasModel::springRequested, this, [this](CropSpring spring) { m_pendingSpring = spring; });
    connect(m_model, &CropCanvasModel::stateChanged, this, &CropCanvas::modelChanged);
}

CropCanvas::Presentation CropCanvas::modelPresentation() const
{
    return {m_model->cropBox(), m_model->zoomScale(), m_model->panOffset()};
}

void CropCanvas::modelChanged()
{
    // Taken out whichever way the change is handled, so a spring that is not played, as on a
    // hidden canvas, cannot attach itself to a later change.
    const std::optional<CropSpring> spring = std::exchange(m_pendingSpring, std::nullopt);
    if (spring && cropCanvasSpringsOn && isVisible()) {
        // Starts from what is on screen, so a spring taken over mid-way does not jump.
        m_from = m_shown;
        m_target = modelPresentation();
        m_spring = *spring;
        // start() does nothing on a running animation, so it is stopped first. Stopping midway
        // does not emit finished(), so m_shown does not leap to the target.
        m_animation->stop();
        m_animation->setDuration(int(std::ceil(cropSpringSeconds(*spring) * 1000)));
        m_animation->start();
        return;
    }
    // A change of something else lets a running spring go on; a gesture's change stops it.
    if (m_animation->state() == QAbstractAnimation::Running && modelPresentation() == m_target)
        return update();
    // Reached for changes without a playable spring: any running one is dropped and the model's
    // state shows at once.
    m_animation->stop();
    m_shown = modelPresentation();
    update();
}

// Built from the model's state, not m_shown, so during a spring a press is measured against the
// place where the box will settle.
CropPreviewLayout CropCanvas::currentLayout() const
{
    return CropGeometry::layout(QSizeF(size()), m_model->turnedSize(), m_model->zoomScale(), m_model->panOffset(),
                                m_model->cropBox());
}

void CropCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_style.cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_style.cornerRadius, m_style.cornerRadius);
        painter.setClipPath(clip);
    }
    // Drawn even without a picture; everything below needs one.
    painter.fillRect(rect(), m_style.background);
    const QImage image = m_model->canvasImage();
    if (image.isNull())
        return;
    const CropPreviewLayout layout =
        CropGeometry::layout(QSizeF(size()), m_model->turnedSize(), m_shown.zoomScale, m_shown.panOffset, m_shown.box);
    // The upright picture turned about the middle of the place the turned one fills.
    const int turns = m_model->canvasTurns() & 3;
    // An odd number of turns swaps the sides: to fill a 300 x 200 place, the picture is drawn 200
    // x 300 about the origin and then rotated. The & 3 above also maps -1 to 3 quarter turns.
    const QSizeF upright = (turns & 1) ? layout.imageRect.size().transposed() : layout.imageRect.size();
    painter.save();
    painter.translate(layout.imageRect.center());
    painter.rotate(90.0 * turns);
    painter.drawImage(QRectF(QPointF(-upright.width() / 2, -upright.height() / 2), upright), image);
    // Drops the rotation, since the mask, grid and handles are given in widget coordinates.
    painter.restore();

    // Even-odd: the ring between the whole area and the box is dimmed, the box is not.
    QPainterPath mask;
    mask.setFillRule(Qt::OddEvenFill);
    mask.addRect(QRectF(rect()));
    mask.addRect(layout.cropRect);
    painter.fillPath(mask, QColor::fromRgbF(0, 0, 0, float(m_style.maskOpacity)));

    const QRectF& c = layout.cropRect;
    if (c.width() > CropGeometry::minimumCropRectSide && c.height() > CropGeometry::minimumCropRectSide) {
        QPen grid(QColor::fromRgbF(1, 1, 1, float(m_style.gridOpacity)), 1);
        grid.setDashPattern({4, 4});
        // The default square cap would lengthen each dash at both ends and eat into the gaps.
        grid.setCapStyle(Qt::FlatCap);
        painter.setPen(grid);
        // Lines fall at one and two thirds: a box with left 30 and width 300 gets them at 130 and
        // 230.
        for (int i = 1; i < 3; ++i) {
            painter.drawLine(QPointF(c.left() + c.width() * i / 3, c.top()),
                             QPointF(c.left() + c.width() * i / 3, c.bottom()));
            painter.drawLine(QPointF(c.left(), c.top() + c.height() * i / 3),
                             QPointF(c.right(), c.top() + c.height() * i / 3));
        }
    }
    painter.setBrush(Qt::NoBrush);
    // A wider dark line goes under the white one. With the editor's radius of 3 it is 5.5 wide,
    // leaving 1.5 showing on either side of the 2.5 white.
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.4f), 2.5 + m_style.frameShadowRadius));
    painter.drawRect(c);
    painter.setPen(QPen(Qt::white, 2.5));
    painter.drawRect(c);
    const double radius = m_style.handleDiameter * 0.5;
    for (const QPointF& centre : layout.handles) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.35f));
        // The dark disc sits 1 lower and reaches 2 further out than the handle, so it shows as a
        // shadow around it.
        painter.drawEllipse(centre + QPointF(0, 1), radius + 2, radius + 2);
        painter.setPen(QPen(cropCanvasAccent(), 2));
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, radius, radius);
    }
}

void CropCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_model->canvasImage().isNull())
        return QWidget::mousePressEvent(event);
    const CropPreviewLayout layout = currentLayout();
    m_pressPosition = event->position();
    // Kept from the press, so that corner and move drags are measured against one picture size
    // throughout.
    m_pressZoomedSize = layout.zoomedSize;
    m_dragStarted = false;
    // Corners are tried before the box, because part of a corner's hit area lies inside it and
    // would otherwise start a move.
    if (const std::optional<CropCornerHandle> handle =
            CropGeometry::handleAt(layout, m_pressPosition, m_style.handleHitSide)) {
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
    // Measured from the press, not from the last event: moves to 5 and then 8 send 5 and 8, not 5
    // and 3.
    const QPointF delta = event->position() - m_pressPosition;
    // The box's own drags start after 1 point, before the pan's 2.
    const double threshold = m_drag == Drag::Pan ? 2.0 : 1.0;
    // Tested only until the drag starts, so returning to the press point is still reported. A 1.5
    // point movement starts a corner drag but not a pan.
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

void CropCanvas::mouseReleaseEvent(QMouseEvent*)
{
    finishDrag();
}

void CropCanvas::finishDrag()
{
    const Drag drag = m_drag;
    const bool started = m_dragStarted;
    // Reset before the model is told, so a call back into the canvas finds no drag left to finish.
    m_drag = Drag::None;
    m_dragStarted = false;
    // A press that never passed the threshold sent no change, so the model gets no matching end
    // either.
    if (!started)
        return;
    if (drag == Drag::Corner)
        m_model->handleDragEnded();
    else if (drag == Drag::Move)
        m_model->moveEnded();
    else if (drag == Drag::Pan)
        m_model->panEnded(currentLayout().zoomedSize, QSizeF(size()));
}

// Qt sends this in place of the second press, so no drag begins and the release after it has
// nothing to end.
void CropCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_model->doubleTap();
}

double CropCanvas::shownZoom() const
{
    // The model's zoom, which can differ from the painted m_shown.zoomScale while a spring runs.
    return m_model->zoomScale();
}

void CropCanvas::pinchChanged(double factor)
{
    m_model->pinchChanged(factor);
}

void CropCanvas::pinchEnded()
{
    m_model->pinchEnded();
}

// Writes the model's present state into the controls once, so it has to be called again after a
// change. The four widget pointers must be set beforehand.
void CropZoomBar::render(const CropCanvasModel& model) const
{
    zoomOut->setEnabled(model.canZoomOut());
    zoomIn->setEnabled(model.canZoomIn());
    reset->setEnabled(model.canResetZoom());
    percent->setText(model.zoomPercentText());
}
