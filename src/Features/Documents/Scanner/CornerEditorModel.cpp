/*
 * Holds the state of the corner editor: the raw picture, its filtered preview, the outline in
 * fractions of the picture, and the corner being dragged. Canvas positions are converted through
 * imageRect, so the outline survives any change of canvas size. Detection, preview and the final
 * crop run as separate jobs that report back to the model; generation counters drop results that
 * belong to an older picture or filter choice. Jumps of the outline go through replaceQuad, which
 * lets the canvas animate them, while drags change it directly.
 */
#include "Features/Documents/Scanner/CornerEditorModel.h"

#include "Core/Services/FutureDelivery.h"
#include "Core/Services/ToolRun.h"
#include "Features/Documents/Scanner/DocumentPerspectiveTransformer.h"
#include "Features/Documents/Scanner/DocumentRectangleDetector.h"

#include <algorithm>
#include <cmath>

namespace {

// Gives write access to one corner. bottomLeft leaves the switch by break, so every path ends in a
// return.
QPointF& cornerRef(DocumentQuad& quad, CornerEditorModel::CornerPosition position)
{
    switch (position) {
    case CornerEditorModel::CornerPosition::topLeft:
        return quad.topLeft;
    case CornerEditorModel::CornerPosition::topRight:
        return quad.topRight;
    case CornerEditorModel::CornerPosition::bottomRight:
        return quad.bottomRight;
    case CornerEditorModel::CornerPosition::bottomLeft:
        break;
    }
    return quad.bottomLeft;
}

// What the done action hands back besides the page.
struct Finished {
    QImage processed;
    QImage raw;
};

} // namespace

// The order matters to its users: the canvas paints handles in it and hitTest searches it from the
// end.
const QList<CornerEditorModel::CornerPosition>& CornerEditorModel::allCorners()
{
    static const QList<CornerPosition> corners{CornerPosition::topLeft, CornerPosition::topRight,
                                               CornerPosition::bottomRight, CornerPosition::bottomLeft};
    return corners;
}

// The raw picture serves as the preview until a filtered one is ready. Without an initial outline
// an inset one stands in, and appear may then search for a better one.
CornerEditorModel::CornerEditorModel(const QImage& rawImage, const std::optional<DocumentQuad>& initialQuad,
                                     DocumentFilterMode initialFilter, const QUuid& pageID, QObject* parent)
    : ToolStateModel(parent), m_rawImage(rawImage), m_displayImage(rawImage),
      m_quad(initialQuad.value_or(DocumentQuad::defaultInset(defaultInset))), m_filter(initialFilter), m_pageID(pageID),
      m_autoDetectOnAppear(!initialQuad),
      m_detector([](const QImage& image) { return DocumentRectangleDetector::detectAsync(image, ScanMode::document); }),
      m_filterFunction(&DocumentPerspectiveTransformer::applyFilter)
{
    startPreview();
}

// The page's id is carried over, so confirming hands back a page with the same id.
CornerEditorModel::CornerEditorModel(const ScannedDocumentPage& page, QObject* parent)
    : CornerEditorModel(page.rawImage, page.quad, page.filterMode, page.id, parent)
{
}

void CornerEditorModel::setFilter(Filter filter)
{
    m_filterFunction = std::move(filter);
    startPreview();
}

void CornerEditorModel::setCanvasSize(const QSizeF& size)
{
    assign(m_canvas, size);
}

QRectF CornerEditorModel::imageRect(const QSizeF& image, const QSizeF& canvas)
{
    const double w = image.width(), h = image.height(), W = canvas.width(), H = canvas.height();
    // With nothing to fit, the whole canvas is returned, never with a negative size; the negated
    // test catches NaN as well.
    if (!(w > 0 && h > 0 && W > 0 && H > 0))
        return QRectF(0, 0, std::max(0.0, W), std::max(0.0, H));
    // The smaller scale fits both ways: 3000 × 4000 in a 600 × 600 canvas gives 0.15, so a 450 ×
    // 600 rectangle starting at x = 75.
    const double s = std::min(H / h, W / w);
    return QRectF((W - s * w) / 2, (H - s * h) / 2, s * w, s * h);
}

QRectF CornerEditorModel::imageRect() const
{
    return imageRect(QSizeF(m_displayImage.size()), m_canvas);
}

QPointF CornerEditorModel::corner(const DocumentQuad& quad, CornerPosition position)
{
    DocumentQuad copy = quad;
    return cornerRef(copy, position);
}

QPointF CornerEditorModel::canvasPoint(CornerPosition position) const
{
    const QRectF r = imageRect();
    const QPointF p = corner(m_quad, position);
    return {r.left() + r.width() * p.x(), r.top() + r.height() * p.y()};
}

std::optional<CornerEditorModel::CornerPosition> CornerEditorModel::hitTest(const QPointF& point) const
{
    const QList<CornerPosition>& corners = allCorners();
    // The first corner within reach wins, not the nearest one.
    for (auto it = corners.crbegin(); it != corners.crend(); ++it) {
        const QPointF d = point - canvasPoint(*it);
        if (std::hypot(d.x(), d.y()) <= handleTargetRadius)
            return *it;
    }
    return std::nullopt;
}

void CornerEditorModel::updateCorner(CornerPosition position, const QPointF& location)
{
    // A search could replace the outline under the pointer, and a crop under way has already taken
    // its copy of it.
    if (m_applying || m_detecting)
        return;
    bool moves = false;
    // The first call of a drag counts as a change even if the corner stays put, so that the loupe
    // shows. The active corner is then kept until endDrag.
    if (!m_activeCorner) {
        m_activeCorner = position;
        moves = true;
    }
    const QRectF r = imageRect();
    QPointF n(0, 0);
    if (r.width() > 0 && r.height() > 0)
        n = QPointF((location.x() - r.left()) / r.width(), (location.y() - r.top()) / r.height());
    DocumentQuad moved = m_quad;
    // Clamping exists for whole quads, so the point is wrapped as four equal corners and one is
    // taken back. In a rectangle from x = 75 and 450 wide, a pointer at 30 gives -0.1 and ends at
    // 0.
    cornerRef(moved, position) = DocumentQuad{n, n, n, n}.clamped().topLeft;
    // A position that folds the outline is skipped; the corner waits at its last good place.
    if (moved.isConvex() && !(moved == m_quad)) {
        m_quad = moved;
        moves = true;
    }
    if (moves)
        changed();
}

void CornerEditorModel::endDrag()
{
    clear(m_activeCorner);
}

QPointF CornerEditorModel::loupeCenter(const QPointF& point, const QSizeF& canvas)
{
    double y = point.y() - loupeOffset;
    // Above the point the loupe would pass the upper limit, so it moves below by the same offset.
    if (y - loupeRadius < loupeTopLimit)
        y = point.y() + loupeOffset;
    // The outer maximum has the last word: on a canvas too narrow for the loupe and both margins,
    // the left margin is kept.
    const double x =
        std::max(std::min(point.x(), canvas.width() - loupeRadius - loupeMargin), loupeRadius + loupeMargin);
    return {x, y};
}

std::optional<CornerEditorModel::Loupe> CornerEditorModel::loupe() const
{
    if (!m_activeCorner)
        return std::nullopt;
    const QRectF r = imageRect();
    const QPointF p = corner(m_quad, *m_activeCorner);
    const QSizeF zoomed(r.width() * loupeZoom, r.height() * loupeZoom);
    // Shifts the enlarged picture so that the corner falls on the loupe's centre. If the radius
    // were 50 and the zoom 2, a 400-wide rectangle with the corner at 0.25 would start at 50 - 200
    // = -150, putting the corner at -150 + 200 = 50.
    const QPointF origin(loupeRadius - loupeZoom * r.width() * p.x(), loupeRadius - loupeZoom * r.height() * p.y());
    return Loupe{*m_activeCorner, loupeCenter(canvasPoint(*m_activeCorner), m_canvas), QRectF(origin, zoomed)};
}

void CornerEditorModel::replaceQuad(const DocumentQuad& quad)
{
    const DocumentQuad from = m_quad;
    m_quad = quad;
    // Sent after the new outline is stored, so a receiver that asks the model already gets it; the
    // old one is passed along as the start for the animation.
    emit quadReplaced(from, quad);
}

void CornerEditorModel::appear()
{
    if (m_appeared)
        return;
    // Set before searching, so showing the editor again does not overwrite the user's corners.
    m_appeared = true;
    if (m_autoDetectOnAppear)
        runAutoDetection();
}

void CornerEditorModel::runAutoDetection()
{
    if (isBusy() || !m_detector)
        return;
    m_detecting = true;
    changed();
    // Notes which state of the picture is searched; each turn raises the number.
    const quint64 image = m_imageGeneration;
    deliverResult(m_detector(m_rawImage), this, [this, image](const std::optional<DocumentQuad>& found) {
        // Cleared whether or not anything was found, since dragging and cropping are refused while
        // it is set.
        m_detecting = false;
        // The outline belongs to the picture it was found in.
        if (found && image == m_imageGeneration)
            replaceQuad(*found);
        changed();
    });
}

void CornerEditorModel::setFullBounds()
{
    if (isBusy())
        return;
    replaceQuad(DocumentQuad::fullImage());
    changed();
}

void CornerEditorModel::rotateClockwise()
{
    if (isBusy())
        return;
    // Picture, preview and outline are turned within one call, so no repaint sees them out of
    // step.
    m_rawImage = DocumentPerspectiveTransformer::rotateClockwise(m_rawImage);
    // The filters work pixel by pixel (the sharpening alike in every direction), so the turned
    // preview is the preview of the turned picture, at once and without filtering again.
    m_displayImage = DocumentPerspectiveTransformer::rotateClockwise(m_displayImage);
    ++m_imageGeneration;
    // A preview still computing is of the unturned picture.
    if (m_previewPending)
        startPreview();
    replaceQuad(m_quad.rotatedClockwise().clamped());
    changed();
}

void CornerEditorModel::selectFilter(DocumentFilterMode mode)
{
    if (isBusy() || mode == m_filter)
        return;
    m_filter = mode;
    startPreview();
    changed();
}

void CornerEditorModel::startPreview()
{
    // Raised even for the unfiltered case, so a filter run still under way cannot replace the raw
    // picture later. If run 1 ends after run 2 was started, 1 no longer matches and its result is
    // dropped.
    const quint64 generation = ++m_previewGeneration;
    if (m_filter == DocumentFilterMode::original) {
        // The unfiltered preview is the picture itself.
        m_displayImage = m_rawImage;
        m_previewPending = false;
        return;
    }
    m_previewPending = true;
    // The work gets copies of the filter, mode and picture instead of the model, so later choices
    // do not reach into a run in progress.
    ToolRun::start(
        this, ToolEnvironment{}, {},
        [filter = m_filterFunction, mode = m_filter, image = m_rawImage](const ToolRun::Context&) {
            return filter(mode, image);
        },
        [this, generation](const ToolRun::Outcome<QImage>& preview) {
            // Newer choices and turns win over older previews that end late.
            if (generation != m_previewGeneration || !preview.result)
                return;
            // Reached by the newest run with a result. After a failure the earlier preview stays
            // and m_previewPending remains set, so the next turn starts a preview again.
            m_displayImage = *preview.result;
            m_previewPending = false;
            changed();
        });
}

void CornerEditorModel::applyCropAndFinish()
{
    if (m_applying || m_detecting)
        return;
    // Set before the run starts, so a second confirmation returns at the top.
    m_applying = true;
    changed();
    ToolRun::start(
        this, ToolEnvironment{}, {},
        [filter = m_filterFunction, mode = m_filter, raw = m_rawImage, quad = m_quad](const ToolRun::Context&) {
            // The page is straightened first and filtered afterwards. If no transform results, the
            // whole raw picture is filtered instead.
            const std::optional<QImage> corrected = DocumentPerspectiveTransformer::transform(raw, quad);
            return Finished{filter(mode, corrected.value_or(raw)), raw};
        },
        [this, quad = m_quad, mode = m_filter](const ToolRun::Outcome<Finished>& outcome) {
            // Cleared before the result is looked at, so a failed run leaves the editor usable and
            // calls neither callback.
            m_applying = false;
            changed();
            if (!outcome.result)
                return;
            const Finished& finished = *outcome.result;
            // Built from the outline and filter captured at the start, so the page's settings
            // match the processed picture it carries.
            const ScannedDocumentPage page(m_pageID, finished.raw, quad, mode, finished.processed);
            if (onConfirmPage)
                onConfirmPage(page);
            if (onConfirm)
                onConfirm(finished.processed);
        });
}

void CornerEditorModel::cancel()
{
    // Leaving is up to the owner: like retake, this just forwards to an optional callback and
    // changes nothing in the model.
    if (onCancel)
        onCancel();
}

void CornerEditorModel::retake()
{
    if (onRetake)
        onRetake();
}
