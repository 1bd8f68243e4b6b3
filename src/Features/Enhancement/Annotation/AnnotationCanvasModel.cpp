/*
 * Holds the zoom, scroll offset, selection and drag state of the annotation canvas and turns
 * presses into selections, additions and layer edits. Three coordinate systems meet here: viewport
 * points, canvas points (the fitted picture at zoom 1) and picture pixels. The screen sends its
 * state through update(); edits are applied to the local layers at once and reported through
 * callbacks. A pointer sequence runs press(), move(), release(), and the drag threshold separates
 * a click from an edit or a pan. Whatever moves or rescales the view first ends the active edit.
 */
#include "Features/Enhancement/Annotation/AnnotationCanvasModel.h"

#include "Core/Localization/AppLocalization.h"

#include <algorithm>
#include <cmath>

namespace {

// In radians. As y grows downwards, the angle grows clockwise on the screen.
double canvasAngle(const QPointF& v)
{
    return std::atan2(v.y(), v.x());
}

double canvasLength(const QPointF& v)
{
    return std::hypot(v.x(), v.y());
}

} // namespace

AnnotationCanvasModel::AnnotationCanvasModel(QObject* parent) : QObject(parent) {}

bool AnnotationCanvasModel::validIndex(std::optional<int> index) const
{
    return index && *index >= 0 && *index < m_layers.size();
}

// Canvas points per picture pixel: 800 pixels fitted into 400 points give 0.5. The width is
// enough, since layout() scales both sides by one factor, and the floor of 1 keeps the division
// defined without a picture.
double AnnotationCanvasModel::canvasScale() const
{
    return m_fitted.width() / std::max(1.0, m_imageSize.width());
}

QPointF AnnotationCanvasModel::toImage(const QPointF& canvasPoint) const
{
    return {canvasPoint.x() * m_imageSize.width() / std::max(1.0, m_fitted.width()),
            canvasPoint.y() * m_imageSize.height() / std::max(1.0, m_fitted.height())};
}

// The inverse of toViewport(). At zoom 2 and offset (30, 10), viewport point (50, 30) is canvas
// point (40, 20), and 40 * 2 - 30 leads back to 50.
QPointF AnnotationCanvasModel::toCanvas(const QPointF& viewportPoint) const
{
    return (viewportPoint + m_offset) / m_zoom;
}

QPointF AnnotationCanvasModel::toViewport(const QPointF& canvasPoint) const
{
    return canvasPoint * m_zoom - m_offset;
}

QRectF AnnotationCanvasModel::canvasRect() const
{
    return {-m_offset, contentSize()};
}

// Negative, because the offset counts from the picture's corner: at -50 the picture starts 50
// points inside the viewport.
QPointF AnnotationCanvasModel::minimumOffset() const
{
    return {-m_insets.left(), -m_insets.top()};
}

// Never below the minimum, as std::clamp() requires. Content of 400 in a viewport of 500 with
// insets of 50 gives -50 for both ends, so there is nothing to scroll.
QPointF AnnotationCanvasModel::maximumOffset() const
{
    const QSizeF content = contentSize();
    return {std::max(-m_insets.left(), content.width() + m_insets.right() - m_viewport.width()),
            std::max(-m_insets.top(), content.height() + m_insets.bottom() - m_viewport.height())};
}

void AnnotationCanvasModel::update(const Inputs& inputs)
{
    // An empty picture counts as ID 0, which stands for no picture here.
    const quint64 imageID = inputs.imageSize.isEmpty() ? 0 : inputs.imageID;
    bool different = false;
    if (imageID == 0 || imageID != m_imageID) {
        // A new picture object: fitted again at zoom 1.
        different = imageID != m_imageID;
        finishEditing();
        m_imageID = imageID;
        m_imageSize = imageID ? inputs.imageSize : QSizeF();
        // Without a picture layout() returns before it sets the fitted size, so the old one has to
        // be cleared here.
        m_fitted = QSizeF(0, 0);
        m_zoom = 1;
        layout();
    }
    // Compared before the fields are overwritten. The screen's list then replaces the local one,
    // so an edit the screen did not take over from onChange is lost at this point.
    different = different || !AnnotationLayer::sameLayers(inputs.layers, m_layers) || inputs.selected != m_selected;
    m_layers = inputs.layers;
    m_selected = inputs.selected;
    if (inputs.mode != m_mode) {
        if (inputs.mode == AnnotationCanvasMode::Move)
            finishEditing(); // the edit drag is off in move mode
        m_mode = inputs.mode;
        different = true;
    }
    // Any change of the reset ID returns the view to the fitted state. The canvas is centred
    // before the offset is read, because the insets that give the minimum offset depend on the
    // zoom.
    if (inputs.resetID != m_resetID) {
        m_resetID = inputs.resetID;
        if (m_zoom != 1)
            finishEditing();
        m_zoom = 1;
        centerCanvas();
        m_offset = minimumOffset();
        different = true;
    }
    // The screen updates for every change of its own (a typed letter too): only what the
    // canvas shows asks for a redraw.
    if (different)
        emit changed();
}

void AnnotationCanvasModel::setViewportSize(const QSizeF& size)
{
    if (size == m_viewport)
        return;
    m_viewport = size;
    layout();
    emit changed();
}

// Fits the picture into the viewport less its margins, then brings insets and offset into line. At
// zoom 1 the whole picture fits, so the clamp leaves a single, centred position.
void AnnotationCanvasModel::layout()
{
    if (!hasImage() || m_viewport.width() <= 0 || m_viewport.height() <= 0) {
        centerCanvas();
        clampOffset();
        return;
    }
    // The tighter side decides: with 600 by 400 points free, a picture of 1200 by 1200 gets a
    // factor of 1/3 and becomes 400 by 400. The floor of 1 keeps the factor positive in a viewport
    // smaller than its margins.
    const double fit = std::min(std::max(m_viewport.height() - 2 * margin, 1.0) / m_imageSize.height(),
                                std::max(m_viewport.width() - 2 * margin, 1.0) / m_imageSize.width());
    const QSizeF fitted = m_imageSize * fit;
    // A resize that leaves the fitted size alone, such as widening when the height decides, keeps
    // the zoom and a running edit.
    if (fitted != m_fitted) {
        finishEditing();
        m_zoom = 1;
        m_fitted = fitted;
    }
    centerCanvas();
    clampOffset();
}

// Spare room is split evenly, so content of 400 in 500 gets 50 on each side, but never less than
// the margin once the content outgrows the viewport.
void AnnotationCanvasModel::centerCanvas()
{
    const QSizeF content = contentSize();
    const double v = std::max((m_viewport.height() - content.height()) / 2, margin);
    const double h = std::max((m_viewport.width() - content.width()) / 2, margin);
    m_insets = QMarginsF(h, v, h, v);
}

void AnnotationCanvasModel::clampOffset()
{
    const QPointF low = minimumOffset(), high = maximumOffset();
    m_offset = {std::clamp(m_offset.x(), low.x(), high.x()), std::clamp(m_offset.y(), low.y(), high.y())};
}

void AnnotationCanvasModel::scrollTo(const QPointF& offset)
{
    const QPointF before = m_offset;
    m_offset = offset;
    clampOffset();
    // Compared after clamping, so pushing against the end of the range neither ends an edit nor
    // asks for a redraw.
    if (m_offset == before)
        return;
    finishEditing();
    emit changed();
}

void AnnotationCanvasModel::scrollBy(const QPointF& delta)
{
    scrollTo(m_offset + delta);
}

void AnnotationCanvasModel::zoomTo(double zoom, const QPointF& anchor)
{
    if (!std::isfinite(zoom))
        return;
    const double clamped = std::clamp(zoom, minimumZoom, maximumZoom);
    if (clamped == m_zoom)
        return;
    // The canvas point under the anchor stays under it.
    const QPointF fixed = toCanvas(anchor);
    // The anchor's canvas point has been taken with the old zoom by now; the lines below must keep
    // their order, since the limits for the clamp follow from the new zoom and insets. From zoom 1
    // and offset 0, zooming to 2 about (100, 50) gives an offset of (100, 50), and 100 * 2 - 100
    // is 100 again. Near an edge the clamp may shift the point.
    finishEditing();
    m_zoom = clamped;
    centerCanvas();
    m_offset = fixed * m_zoom - anchor;
    clampOffset();
    emit changed();
}

// Ends the edit but not the press: later moves of the same drag find no active edit and change
// nothing. The edit is cleared before the callback, so a call back into this method cannot report
// the end twice.
void AnnotationCanvasModel::finishEditing()
{
    if (!m_active)
        return;
    m_active.reset();
    if (m_callbacks.onEnd)
        m_callbacks.onEnd();
}

void AnnotationCanvasModel::press(const QPointF& point, PressKind kind)
{
    // A second button ends the press before it, as a second finger ends a drag: no click.
    if (m_press)
        finishEditing();
    // Only recorded here. Whether it is a click, an edit or a pan is settled by move() and
    // release().
    m_press = Press{point, point, kind};
}

void AnnotationCanvasModel::move(const QPointF& point)
{
    if (!m_press)
        return;
    Press& press = *m_press;
    if (!press.dragging) {
        // Measured in viewport points, so the threshold feels the same at every zoom.
        if (canvasLength(point - press.start) < dragThreshold)
            return;
        press.dragging = true;
        press.panning = press.kind == PressKind::Pan || m_mode == AnnotationCanvasMode::Move;
        if (!press.panning) {
            // The edit starts at the press and not at the current point, so the drag takes what
            // lay under the pointer before the threshold was passed.
            beginEdit(toCanvas(press.start), toCanvas(point));
            press.last = point;
            return;
        }
        finishEditing(); // scrolling begins
        // Counting from the press lets the first scroll step include the distance spent on the
        // threshold.
        press.last = press.start;
    }
    if (press.panning) {
        // Last minus current, so that the picture follows the pointer: 10 points to the right
        // lower the offset by 10.
        const QPointF delta = press.last - point;
        press.last = point;
        scrollBy(delta);
        return;
    }
    press.last = point;
    editStep(toCanvas(point), false);
}

void AnnotationCanvasModel::release(const QPointF& point)
{
    if (!m_press)
        return;
    const Press press = *m_press;
    // Cleared before any callback runs, so code called from there finds no press under way.
    m_press.reset();
    if (!press.dragging) {
        if (press.kind == PressKind::Primary && m_mode != AnnotationCanvasMode::Move)
            tap(toCanvas(press.start));
        return;
    }
    if (!press.panning)
        editStep(toCanvas(point), true);
}

// A layer under the point wins even in add mode; a new layer is asked for only on a free spot of
// the picture, and any other click clears the selection. The layer itself is not made here but
// arrives with the screen's next update().
void AnnotationCanvasModel::tap(const QPointF& canvasPoint)
{
    if (const std::optional<int> index = hit(canvasPoint)) {
        m_selected = index;
        if (m_callbacks.onSelect)
            m_callbacks.onSelect(index);
    } else if (m_mode == AnnotationCanvasMode::Add && hasImage()
               && QRectF(QPointF(0, 0), m_fitted).contains(canvasPoint)) {
        // The position is handed over as fractions of the picture: (100, 150) on a fitted size of
        // 400 by 300 becomes (0.25, 0.5).
        if (m_callbacks.onAdd)
            m_callbacks.onAdd(QPointF(canvasPoint.x() / m_fitted.width(), canvasPoint.y() / m_fitted.height()));
    } else {
        m_selected.reset();
        if (m_callbacks.onSelect)
            m_callbacks.onSelect(std::nullopt);
    }
    emit changed();
}

void AnnotationCanvasModel::beginEdit(const QPointF& start, const QPointF& current)
{
    if (!hasImage())
        return;
    std::optional<int> index;
    // Handles come before layers, because they lie outside the selected layer and may cover
    // another one.
    const std::optional<Handle> grabbed = handle(start);
    if (grabbed)
        index = m_selected;
    else
        index = hit(start);
    if (!validIndex(index))
        return;
    m_selected = index;
    if (m_callbacks.onSelect)
        m_callbacks.onSelect(index);
    if (!validIndex(index)) // the screen changed the layers under the press
        return;
    // The layer and the grabbed point are kept as they were at the start. Every step is worked out
    // from them and not from the step before, so rounding does not add up and a limit once reached
    // is left again as the pointer returns.
    m_active = ActiveEdit{*index, m_layers[*index], toImage(start), grabbed};
    editStep(current, false);
}

void AnnotationCanvasModel::editStep(const QPointF& current, bool ended)
{
    if (m_active && validIndex(m_active->index)) {
        if (const std::optional<AnnotationLayer> layer = editedLayer(*m_active, toImage(current))) {
            // Copied, since the callback may end the edit and clear m_active before the step is
            // over.
            const int index = m_active->index;
            m_layers[index] = *layer;
            if (m_callbacks.onChange)
                m_callbacks.onChange(index, *layer);
            emit changed();
        }
    }
    if (ended)
        finishEditing();
}

std::optional<AnnotationLayer> AnnotationCanvasModel::editedLayer(const ActiveEdit& edit, const QPointF& current) const
{
    const QSizeF size = m_imageSize;
    const AnnotationLayer& layer = edit.layer;
    const QPointF centre = layer.pixelBounds(size).center();
    const AnnotationTransform t = layer.transform();
    const AnnotationLayer base = layer.baseLayer();
    if (!edit.handle) {
        // The layer's centre follows the finger but stays on the picture.
        const QPointF moved = centre + (current - edit.point);
        // On a picture 1000 wide, a centre at 900 dragged by 200 stops at 1000. The shift is then
        // 100, which adds 0.1 to the translation, as that is kept in fractions of the picture.
        const QPointF kept(std::clamp(moved.x(), 0.0, size.width()), std::clamp(moved.y(), 0.0, size.height()));
        const QPointF shift = kept - centre;
        return AnnotationLayer::transformed(
            base, {t.translation + QPointF(shift.x() / size.width(), shift.y() / size.height()), t.scale, t.rotation});
    }
    switch (*edit.handle) {
    case Handle::Rotate:
        // Only the angle swept since the press is added, so the layer does not jump when the
        // handle is taken off its middle. From straight above the centre to its right is a quarter
        // turn.
        return AnnotationLayer::transformed(
            base,
            {t.translation, t.scale, t.rotation + canvasAngle(current - centre) - canvasAngle(edit.point - centre)});
    // The scale grows with the distance from the centre: grabbed at 50 and dragged to 75, a scale
    // of 1 becomes 1.5. The floor of 1 prevents a division by zero for a press on the centre.
    case Handle::Resize: {
        const double scale =
            t.scale * canvasLength(current - centre) / std::max(canvasLength(edit.point - centre), 1.0);
        return AnnotationLayer::transformed(base,
                                            {t.translation, std::clamp(scale, minimumScale, maximumScale), t.rotation});
    }
    case Handle::Start:
    case Handle::End: {
        const auto* arrow = base.as<AnnotationLayer::Arrow>();
        if (!arrow)
            return std::nullopt;
        // The ends go where they are shown; the transform's scale moves into the stroke.
        const QTransform shown = layer.affineTransform(size);
        const auto units = [&size](const QPointF& p) { return QPointF(p.x() * size.width(), p.y() * size.height()); };
        QPointF start = shown.map(units(arrow->start));
        QPointF end = shown.map(units(arrow->end));
        (*edit.handle == Handle::Start ? start : end) = current;
        const auto normalised = [&size](const QPointF& p) {
            return QPointF(p.x() / size.width(), p.y() / size.height());
        };
        // The new arrow is built from its two ends as shown, so move and rotation are already part
        // of them. The old scale must go into the stroke, or the line's width would jump at the
        // first step.
        return AnnotationLayer::arrow(normalised(start), normalised(end), arrow->color, arrow->strokeScale * t.scale);
    }
    }
    return std::nullopt;
}

// Goes from the last layer to the first, so where layers overlap the later one is hit. The point
// is mapped back through each layer's transform, which lets a rotated layer be tested against its
// upright bounds.
std::optional<int> AnnotationCanvasModel::hit(const QPointF& canvasPoint) const
{
    if (!hasImage() || m_layers.isEmpty())
        return std::nullopt;
    // 14 screen points in picture units, negative so the rectangle grows.
    const double tolerance = (-hitMargin / m_zoom) * m_imageSize.width() / std::max(1.0, m_fitted.width());
    const QPointF point = toImage(canvasPoint);
    for (int i = int(m_layers.size()) - 1; i >= 0; --i) {
        const AnnotationLayer& layer = m_layers[i];
        const QRectF bounds = layer.baseLayer().pixelBounds(m_imageSize);
        const double scale = layer.transform().scale;
        bool invertible = false;
        const QTransform inverse = layer.affineTransform(m_imageSize).inverted(&invertible);
        // Such a layer has no inverse to test with, and a scale of 0 would divide by zero below.
        if (!invertible || !(scale != 0))
            continue;
        // The bounds are in the layer's own frame, so its scale is taken out. At zoom 2, with 800
        // pixels on 400 points, the tolerance is -14 pixels; a layer at scale 2 then grows by 7 on
        // each side.
        const double inset = tolerance / scale;
        if (bounds.adjusted(inset, inset, -inset, -inset).contains(inverse.map(point)))
            return i;
    }
    return std::nullopt;
}

QPointF AnnotationCanvasModel::displayPoint(const QPointF& point, const AnnotationLayer& layer) const
{
    if (!hasImage())
        return {0, 0};
    return layer.affineTransform(m_imageSize).map(point) * canvasScale();
}

QList<AnnotationCanvasModel::HandlePoint> AnnotationCanvasModel::handles() const
{
    if (!showsSelection() || !hasImage() || !validIndex(m_selected))
        return {};
    const AnnotationLayer& layer = m_layers[*m_selected];
    const AnnotationLayer base = layer.baseLayer();
    const QRectF bounds = base.pixelBounds(m_imageSize);
    // Screen points per picture unit of the layer's own frame.
    const double perUnit = std::max(0.001, canvasScale() * m_zoom * layer.transform().scale);
    const double reach = handleDistance / perUnit;
    QList<HandlePoint> result{
        {Handle::Rotate, displayPoint(QPointF(bounds.center().x(), bounds.top() - reach), layer)},
        {Handle::Resize, displayPoint(QPointF(bounds.right() + 0.65 * reach, bounds.bottom() + 0.65 * reach), layer)}};
    if (const auto* arrow = base.as<AnnotationLayer::Arrow>()) {
        const auto units = [this](const QPointF& p) {
            return QPointF(p.x() * m_imageSize.width(), p.y() * m_imageSize.height());
        };
        result.append({Handle::Start, displayPoint(units(arrow->start), layer)});
        result.append({Handle::End, displayPoint(units(arrow->end), layer)});
    }
    return result;
}

// The first match wins, so where handles overlap, rotate and resize come before an arrow's ends.
// Dividing by the zoom keeps the reach constant on screen.
std::optional<AnnotationCanvasModel::Handle> AnnotationCanvasModel::handle(const QPointF& canvasPoint) const
{
    for (const HandlePoint& h : handles())
        if (canvasLength(h.point - canvasPoint) <= handlePickDistance / m_zoom)
            return h.kind;
    return std::nullopt;
}

QPolygonF AnnotationCanvasModel::selectionOutline() const
{
    if (!showsSelection() || !hasImage() || !validIndex(m_selected))
        return {};
    const AnnotationLayer& layer = m_layers[*m_selected];
    const QRectF b = layer.baseLayer().pixelBounds(m_imageSize);
    QPolygonF outline;
    // Each corner is mapped on its own, because the outline of a rotated layer is no upright
    // rectangle.
    for (const QPointF& corner : {b.topLeft(), b.topRight(), b.bottomRight(), b.bottomLeft()})
        outline << displayPoint(corner, layer);
    return outline;
}

QString AnnotationCanvasModel::accessibilityValue() const
{
    qlonglong selected = 0, rotation = 0, scale = 100;
    QString position = QStringLiteral("0,0");
    if (validIndex(m_selected)) {
        const AnnotationLayer& layer = m_layers[*m_selected];
        // Counted from 1 for the listener; 0 means that nothing is selected.
        selected = *m_selected + 1;
        if (layer.kind() == AnnotationLayer::Kind::Transformed) {
            // Fractions are cut off towards zero: -45.7 degrees reads -45, and a scale of 1.5
            // reads 150. A layer without a transform keeps 0 and 100.
            rotation = qlonglong(std::trunc(layer.transform().rotation * 180 / M_PI));
            scale = qlonglong(std::trunc(layer.transform().scale * 100));
        }
        const QSizeF size = hasImage() ? m_imageSize : QSizeF(1, 1);
        const QPointF centre = layer.pixelBounds(size).center();
        position = QStringLiteral("%1,%2")
                       .arg(qlonglong(std::trunc(100 * centre.x() / size.width())))
                       .arg(qlonglong(std::trunc(100 * centre.y() / size.height())));
    }
    return AppLocalization::format(
        QStringLiteral("annotation.canvas.accessibility.format"),
        {qlonglong(std::trunc(m_zoom * 100)), qlonglong(m_layers.size()), selected, rotation, scale, position});
}
