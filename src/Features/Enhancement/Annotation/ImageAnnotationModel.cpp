/*
 * Turns calls from the tool panel and the canvas into new layer lists, and keeps the undo and redo
 * snapshots, the selection and the presets for new layers in one state. Single edits pass through
 * recordEdit(), which stores the previous list before putting the new one in place. A drag instead
 * changes the current list through canvasChanged() and becomes one undo step in canvasEnded(). The
 * selection is a bare index beside the list, so it is checked before use and set again after
 * layers come or go. Picking, loading and exporting are handed to m_edit, which works on the same
 * state.
 */
#include "Features/Enhancement/Annotation/ImageAnnotationModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Features/Enhancement/Annotation/ImageAnnotationService.h"

#include <algorithm>

namespace {

// The screen's copies stop halving at this long side.
constexpr int kAnnotationReducedCopyFloor = 512;

// The picture of a file, upright and opaque, with its reduced copies; none when it is no
// readable picture.
std::optional<AnnotationPicture> annotationPictureOf(const QString& path)
{
    // A decoding failure that arrives as an exception and an image that decodes to null end the
    // same way, as an empty result, so callers have one case to check.
    try {
        AnnotationPicture picture(ImageFileRenderer::normalizedImage(path));
        if (picture.isNull())
            return std::nullopt;
        // Done here so that the halving runs with the decoding, off the GUI thread, and the first
        // paint finds the copies ready.
        picture.buildReducedCopies(kAnnotationReducedCopyFloor);
        return picture;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

// The list is a local static, so the returned reference stays valid for the life of the program.
// The preset a new State starts with, 2.0, is one of the entries and has to stay one if the panel
// is to show it as chosen.
const QList<double>& ImageAnnotationModel::magnifierZooms()
{
    static const QList<double> values{1.5, 2.0, 2.5, 3.0};
    return values;
}

// Radii are fractions of the picture, turned into picture units when a lens is drawn. The starting
// preset, 0.12, is the second entry.
const QList<double>& ImageAnnotationModel::magnifierRadii()
{
    static const QList<double> values{0.08, 0.12, 0.18, 0.22};
    return values;
}

const QList<double>& ImageAnnotationModel::strokeScales()
{
    static const QList<double> values{0.6, 1.0, 1.4, 2.0};
    return values;
}

// m_edit is given m_state by reference and callbacks that use this object, so m_state has to stay
// declared before m_edit in the class.
ImageAnnotationModel::ImageAnnotationModel(std::shared_ptr<PhotoPicker> picker, Environment environment,
                                           const QString& inputPath, QObject* parent)
    : ToolStateModel(parent)
      // The photo's bytes as they are; the copy's name always ends in ".png".
      ,
      m_edit(
          this, m_state, [this] { changed(); }, std::move(picker), std::move(environment),
          {toolID, QStringLiteral("annotation-input"), QStringLiteral("png"), false}, &annotationPictureOf,
          [this](AnnotationPicture picture) { showPicked(std::move(picture)); })
{
    m_state.text = AppLocalization::string(QStringLiteral("注意此处"));
    if (!inputPath.isEmpty()) {
        // Unlike showPicked(), this sets the picture alone and leaves layers, canvas mode and
        // selection as they are.
        m_edit.openHandedIn(inputPath, [this](std::optional<AnnotationPicture> picture) {
            // A file that is no picture shows nothing and says nothing.
            if (picture) {
                m_state.preview = std::move(*picture);
                // Counting up before the value is used makes the first picture number 1, because 0
                // stands for no picture.
                m_state.previewID = ++m_pictureCount;
            }
        });
    }
}

// Running jobs hold the working folder; it goes with the last of them.
ImageAnnotationModel::~ImageAnnotationModel() = default;

// Layers belong to the picture they were drawn on, so a newly picked one starts with an empty
// history. The undo stack goes too, which means undo cannot bring back layers of the earlier
// picture.
void ImageAnnotationModel::showPicked(AnnotationPicture picture)
{
    m_state.preview = std::move(picture);
    m_state.previewID = ++m_pictureCount;
    m_state.history = AnnotationHistory{};
    // A drag begun on the old picture is forgotten. Otherwise canvasEnded() would push the old
    // picture's layers onto the new undo stack.
    m_state.dragStartLayers.reset();
    ++m_state.canvasResetID;
    m_state.canvasMode = AnnotationCanvasMode::Add;
    setSelectedLayerIndex(std::nullopt);
}

void ImageAnnotationModel::setCanvasMode(AnnotationCanvasMode mode)
{
    assign(m_state.canvasMode, mode);
}

// The counter works as a signal: its value means nothing here, but raising it makes two requests
// in a row differ from each other, where a flag would need resetting.
void ImageAnnotationModel::fitCanvas()
{
    ++m_state.canvasResetID;
    changed();
}

void ImageAnnotationModel::setFullScreen(bool fullScreen)
{
    assign(m_state.isFullScreen, fullScreen);
}

// The captured list is implicitly shared, so taking it costs little until either side changes. The
// job gets the input path rather than the preview, and render() decodes that file again.
void ImageAnnotationModel::exportImage()
{
    // The export works on its own copies: later edits do not reach it.
    m_edit.exportPicture([layers = m_state.history.layers](const FileExportService& exporter, const QString& input) {
        return ImageAnnotationService(exporter).render(input, layers);
    });
}

// ---------------------------------------------------------------- selection and history

bool ImageAnnotationModel::selectionIsValid() const
{
    // setLayers() does not touch the index and canvasSelected() stores whatever it is given, so
    // the range is checked against the current list. With three layers, 0 to 2 pass, while -1, 3
    // and no index fail.
    const std::optional<int>& index = m_state.selectedLayerIndex;
    return index && *index >= 0 && *index < m_state.history.layers.size();
}

// The new layers must already be in place, because syncSelectedControls() reads the layer at this
// index. Nothing is announced here; the callers do that once their other fields are set.
void ImageAnnotationModel::setSelectedLayerIndex(std::optional<int> index)
{
    if (m_state.selectedLayerIndex == index)
        return;
    m_state.selectedLayerIndex = index;
    syncSelectedControls();
}

// Writes the selected layer's settings into the same fields that addLayer() reads, so the panel
// shows them and the next new layer takes them over. The colour choice is not among them.
void ImageAnnotationModel::syncSelectedControls()
{
    if (!selectionIsValid())
        return;
    // The base layer is looked at instead of the stored one, so a turned or scaled arrow still
    // brings up the arrow tool.
    const AnnotationLayer base = m_state.history.layers[*m_state.selectedLayerIndex].baseLayer();
    switch (base.kind()) {
    case AnnotationLayer::Kind::Arrow:
        m_state.tool = AnnotationTool::Arrow;
        m_state.strokeScale = base.as<AnnotationLayer::Arrow>()->strokeScale;
        break;
    case AnnotationLayer::Kind::Rectangle:
        m_state.tool = AnnotationTool::Rectangle;
        m_state.strokeScale = base.as<AnnotationLayer::Rectangle>()->strokeScale;
        break;
    case AnnotationLayer::Kind::Highlight:
        m_state.tool = AnnotationTool::Highlight;
        m_state.strokeScale = base.as<AnnotationLayer::Highlight>()->strokeScale;
        break;
    case AnnotationLayer::Kind::Text:
        m_state.tool = AnnotationTool::Text;
        // Puts the layer's words into the text field, so submitText() starts from them; whatever
        // was typed there before is replaced.
        m_state.text = base.as<AnnotationLayer::Text>()->string;
        break;
    case AnnotationLayer::Kind::Mosaic:
        m_state.tool = AnnotationTool::Mosaic;
        break;
    case AnnotationLayer::Kind::Number:
        m_state.tool = AnnotationTool::Number;
        break;
    case AnnotationLayer::Kind::Magnifier:
        m_state.tool = AnnotationTool::Magnifier;
        m_state.magnifierRadius = base.as<AnnotationLayer::Magnifier>()->radius;
        m_state.magnifierZoom = base.as<AnnotationLayer::Magnifier>()->zoomScale;
        break;
    case AnnotationLayer::Kind::Transformed:
        break;
    }
}

void ImageAnnotationModel::setLayers(AnnotationHistory history)
{
    // A result stands for the layers it was made from: it goes when their number changes.
    if (history.layers.size() != m_state.history.layers.size())
        m_state.resultPath.clear();
    m_state.history = std::move(history);
}

// Lists are stored whole. With layers [A] and an empty undo stack, adding B leaves [A, B] as the
// layers and [[A]] to undo. The redo stack is emptied because its lists followed from a state that
// the new edit has left behind.
void ImageAnnotationModel::recordEdit(QList<AnnotationLayer> layers)
{
    AnnotationHistory next = m_state.history;
    next.undoStack.append(next.layers);
    next.layers = std::move(layers);
    next.redoStack.clear();
    setLayers(std::move(next));
    // setLayers() drops the result only when the number of layers changes. A recolouring keeps the
    // number, so the outdated export has to be dropped here.
    m_state.resultPath.clear();
}

// An empty answer from `rebuild` means the selected layer is of a kind the edit does not apply to.
// Nothing is recorded then, so undo gains no step that changes nothing.
bool ImageAnnotationModel::replaceSelected(
    const std::function<std::optional<AnnotationLayer>(const AnnotationLayer&)>& rebuild)
{
    if (!selectionIsValid())
        return false;
    const int index = *m_state.selectedLayerIndex;
    const AnnotationLayer& stored = m_state.history.layers[index];
    const std::optional<AnnotationLayer> plain = rebuild(stored.baseLayer());
    if (!plain)
        return false;
    // `stored` still refers into the list in m_state. Writing to this copy detaches it and leaves
    // that list alone, so the reference holds until recordEdit() replaces the history.
    QList<AnnotationLayer> layers = m_state.history.layers;
    // A wrapped layer is wrapped again with its own transform, so a new colour or text does not
    // undo its turn or size.
    layers[index] = stored.kind() == AnnotationLayer::Kind::Transformed
                        ? AnnotationLayer::transformed(*plain, stored.transform())
                        : *plain;
    recordEdit(std::move(layers));
    return true;
}

// ---------------------------------------------------------------- tool panel and palette

void ImageAnnotationModel::chooseTool(AnnotationTool tool)
{
    m_state.tool = tool;
    m_state.canvasMode = AnnotationCanvasMode::Add;
    // With no selection, later panel changes act on the presets alone, and the sync has no layer
    // from which to overwrite the tool just chosen.
    setSelectedLayerIndex(std::nullopt);
    changed();
}

void ImageAnnotationModel::chooseColor(AnnotationColorChoice choice)
{
    m_state.colorChoice = choice;
    if (selectionIsValid())
        updateSelectedLayerColor(AnnotationColorChoices::color(choice));
    changed();
}

void ImageAnnotationModel::setText(const QString& text)
{
    assign(m_state.text, text);
}

bool ImageAnnotationModel::textButtonUpdates() const
{
    return m_state.selectedLayerIndex.has_value();
}

void ImageAnnotationModel::submitText()
{
    // Empty text falls back to a default word, the same one addLayer() uses, so the layer has
    // something to draw and can be selected.
    const QString string = m_state.text.isEmpty() ? AppLocalization::string(QStringLiteral("标注")) : m_state.text;
    const bool replaced = replaceSelected([&string](const AnnotationLayer& plain) -> std::optional<AnnotationLayer> {
        const auto* text = plain.as<AnnotationLayer::Text>();
        if (!text)
            return std::nullopt;
        return AnnotationLayer::text(string, text->point, text->color);
    });
    // Only this branch has to announce the change, since addLayer() does so itself.
    if (replaced)
        changed();
    else
        addLayer({0.5, 0.5});
}

void ImageAnnotationModel::chooseMagnifierZoom(double zoom)
{
    m_state.magnifierZoom = zoom;
    // The answer is ignored on purpose: with another kind of layer selected, the preset above has
    // still changed for the next lens.
    replaceSelected([zoom](const AnnotationLayer& plain) -> std::optional<AnnotationLayer> {
        const auto* lens = plain.as<AnnotationLayer::Magnifier>();
        if (!lens)
            return std::nullopt;
        return AnnotationLayer::magnifier(lens->center, lens->radius, zoom, lens->color);
    });
    changed();
}

void ImageAnnotationModel::chooseMagnifierRadius(double radius)
{
    m_state.magnifierRadius = radius;
    updateSelectedMagnifierRadius(radius);
    changed();
}

void ImageAnnotationModel::chooseStrokeScale(double scale)
{
    m_state.strokeScale = scale;
    updateSelectedStrokeScale(scale);
    changed();
}

// Recorded like any other edit, so one undo brings all layers back. The selection is cleared
// afterwards because its index no longer names a layer.
void ImageAnnotationModel::clearLayers()
{
    recordEdit({});
    setSelectedLayerIndex(std::nullopt);
    changed();
}

// ---------------------------------------------------------------- editing operations

void ImageAnnotationModel::addLayer(const QPointF& point)
{
    // Positions are fractions of the picture. A point at (0.02, 0.5) moves to (0.1, 0.5), which
    // keeps the new layer's anchor away from the border.
    const QPointF p(std::min(0.9, std::max(0.1, point.x())), std::min(0.9, std::max(0.1, point.y())));
    const QColor color = AnnotationColorChoices::color(m_state.colorChoice);
    const double stroke = m_state.strokeScale;
    // Clamped at the top-left corner only: near the far edges a box may reach past the picture.
    const QRectF box(std::max(p.x() - 0.15, 0.05), std::max(p.y() - 0.1, 0.05), 0.3, 0.2);
    // Ends for arrows and highlights, 0.3 apart when there is room. At x = 0.5 they lie at 0.35
    // and 0.65; at x = 0.1 the left one stops at 0.05 and the right one is at 0.25.
    const QPointF left(std::max(p.x() - 0.15, 0.05), p.y());
    const QPointF right(std::min(p.x() + 0.15, 0.95), p.y());
    std::optional<AnnotationLayer> layer;
    switch (m_state.tool) {
    case AnnotationTool::Arrow:
        layer = AnnotationLayer::arrow(left, right, color, stroke);
        break;
    case AnnotationTool::Rectangle:
        layer = AnnotationLayer::rectangle(box, color, stroke);
        break;
    case AnnotationTool::Highlight:
        layer = AnnotationLayer::highlight({left, right}, color, stroke);
        break;
    case AnnotationTool::Text:
        layer = AnnotationLayer::text(
            m_state.text.isEmpty() ? AppLocalization::string(QStringLiteral("标注")) : m_state.text, p, color);
        break;
    case AnnotationTool::Magnifier:
        layer = AnnotationLayer::magnifier(p, m_state.magnifierRadius, m_state.magnifierZoom, color);
        break;
    case AnnotationTool::Mosaic:
        layer = AnnotationLayer::mosaic(box);
        break;
    case AnnotationTool::Number: {
        // The next number follows the largest one in use, not the count. After deleting 2 from 1,
        // 2, 3 the next badge is 4, so no number appears twice. The first badge is 1, and at
        // INT_MAX the number repeats instead of overflowing.
        int largest = 0;
        for (const AnnotationLayer& existing : std::as_const(m_state.history.layers))
            if (const auto* badge = existing.baseLayer().as<AnnotationLayer::Number>())
                largest = std::max(largest, badge->number);
        layer = AnnotationLayer::number(largest == INT_MAX ? largest : largest + 1, p, color);
        break;
    }
    }
    QList<AnnotationLayer> layers = m_state.history.layers;
    // Each tool case above fills `layer`. A tool added to the enumeration without a case here
    // would reach this line with nothing to dereference.
    layers.append(*layer);
    recordEdit(std::move(layers));
    // The new layer is the last in the list and so is drawn on top. It is selected after
    // recordEdit(), when the index exists, and the switch to edit mode lets it be adjusted at
    // once.
    setSelectedLayerIndex(int(m_state.history.layers.size()) - 1);
    m_state.canvasMode = AnnotationCanvasMode::Edit;
    changed();
}

void ImageAnnotationModel::changeSelectedTransform(const std::function<void(AnnotationTransform&)>& change)
{
    if (!selectionIsValid())
        return;
    const int index = *m_state.selectedLayerIndex;
    const AnnotationLayer& stored = m_state.history.layers[index];
    AnnotationTransform transform = stored.transform();
    change(transform);
    QList<AnnotationLayer> layers = m_state.history.layers;
    // The base layer is wrapped afresh with the changed transform, so wrappers do not pile up: two
    // turns give one wrapper with twice the angle.
    layers[index] = AnnotationLayer::transformed(stored.baseLayer(), transform);
    recordEdit(std::move(layers));
    changed();
}

// Each call adds 15 degrees, in radians, so 24 calls make a full turn. The angle is not wrapped
// back to zero.
void ImageAnnotationModel::rotateSelected()
{
    changeSelectedTransform([](AnnotationTransform& t) { t.rotation += rotationStep; });
}

// Scale 1 becomes about 0.87, then about 0.76. From 0.16 the division gives about 0.139, which is
// held at the minimum of 0.15.
void ImageAnnotationModel::shrinkSelected()
{
    changeSelectedTransform([](AnnotationTransform& t) { t.scale = std::max(t.scale / scaleStep, minimumScale); });
}

// From 4.5 the product 5.175 is held at 5. Shrinking afterwards gives about 4.35, so the two steps
// undo each other only within the limits.
void ImageAnnotationModel::enlargeSelected()
{
    changeSelectedTransform([](AnnotationTransform& t) { t.scale = std::min(t.scale * scaleStep, maximumScale); });
}

void ImageAnnotationModel::deleteSelectedLayer()
{
    if (!selectionIsValid())
        return;
    const int index = *m_state.selectedLayerIndex;
    QList<AnnotationLayer> layers = m_state.history.layers;
    layers.removeAt(index);
    // Counted before the list is moved away. Deleting index 2 of three layers leaves a count of 2
    // and selects 1; deleting index 0 keeps 0, now the former second layer.
    const int count = int(layers.size());
    recordEdit(std::move(layers));
    // The layer that moved into its place, or the new last one.
    setSelectedLayerIndex(count == 0 ? std::nullopt : std::optional<int>(std::min(index, count - 1)));
    changed();
}

void ImageAnnotationModel::updateSelectedMagnifierRadius(double radius)
{
    replaceSelected([radius](const AnnotationLayer& plain) -> std::optional<AnnotationLayer> {
        const auto* lens = plain.as<AnnotationLayer::Magnifier>();
        if (!lens)
            return std::nullopt;
        return AnnotationLayer::magnifier(lens->center, radius, lens->zoomScale, lens->color);
    });
    changed();
}

// Kinds without a stroke scale return nothing and stay as they are. Layers are rebuilt from their
// parts, so a field added to one of these kinds must be passed on here and in
// updateSelectedLayerColor().
void ImageAnnotationModel::updateSelectedStrokeScale(double scale)
{
    replaceSelected([scale](const AnnotationLayer& plain) -> std::optional<AnnotationLayer> {
        if (const auto* a = plain.as<AnnotationLayer::Arrow>())
            return AnnotationLayer::arrow(a->start, a->end, a->color, scale);
        if (const auto* r = plain.as<AnnotationLayer::Rectangle>())
            return AnnotationLayer::rectangle(r->rect, r->color, scale);
        if (const auto* h = plain.as<AnnotationLayer::Highlight>())
            return AnnotationLayer::highlight(h->points, h->color, scale);
        return std::nullopt;
    });
    changed();
}

void ImageAnnotationModel::updateSelectedLayerColor(const QColor& color)
{
    replaceSelected([&color](const AnnotationLayer& plain) -> std::optional<AnnotationLayer> {
        if (const auto* a = plain.as<AnnotationLayer::Arrow>())
            return AnnotationLayer::arrow(a->start, a->end, color, a->strokeScale);
        if (const auto* r = plain.as<AnnotationLayer::Rectangle>())
            return AnnotationLayer::rectangle(r->rect, color, r->strokeScale);
        if (const auto* h = plain.as<AnnotationLayer::Highlight>())
            return AnnotationLayer::highlight(h->points, color, h->strokeScale);
        if (const auto* t = plain.as<AnnotationLayer::Text>())
            return AnnotationLayer::text(t->string, t->point, color);
        if (const auto* n = plain.as<AnnotationLayer::Number>())
            return AnnotationLayer::number(n->number, n->center, color);
        if (const auto* m = plain.as<AnnotationLayer::Magnifier>())
            return AnnotationLayer::magnifier(m->center, m->radius, m->zoomScale, color);
        return std::nullopt; // a mosaic has no colour
    });
    changed();
}

void ImageAnnotationModel::undo()
{
    stepHistory(&AnnotationHistory::undoStack, &AnnotationHistory::redoStack);
}

void ImageAnnotationModel::redoLast()
{
    stepHistory(&AnnotationHistory::redoStack, &AnnotationHistory::undoStack);
}

// Undo and redo share this code with the stacks swapped. With layers C and A, B to undo, an undo
// makes B current, leaves A to undo and puts C on the redo stack. An empty `from` leaves the
// layers as they are.
void ImageAnnotationModel::stepHistory(HistoryStack from, HistoryStack to)
{
    AnnotationHistory next = m_state.history;
    if (!(next.*from).isEmpty()) {
        (next.*to).append(next.layers);
        next.layers = (next.*from).takeLast();
    }
    setLayers(std::move(next));
    const int count = int(m_state.history.layers.size());
    // The old index may lie beyond the list just restored, so the top layer is chosen, or none
    // when the list is empty.
    setSelectedLayerIndex(count == 0 ? std::nullopt : std::optional<int>(count - 1));
    m_state.resultPath.clear();
    changed();
}

// ---------------------------------------------------------------- canvas callbacks

void ImageAnnotationModel::canvasSelected(std::optional<int> index)
{
    setSelectedLayerIndex(index);
    // Losing the selection does not change the mode; only picking a layer switches to editing.
    if (index)
        m_state.canvasMode = AnnotationCanvasMode::Edit;
    changed();
}

void ImageAnnotationModel::canvasChanged(int index, const AnnotationLayer& layer)
{
    // The first change of a drag keeps the layers as they were. Later changes find the snapshot
    // present and leave it, so it still shows the state before the drag.
    if (!m_state.dragStartLayers)
        m_state.dragStartLayers = m_state.history.layers;
    if (index < 0 || index >= m_state.history.layers.size())
        return;
    AnnotationHistory next = m_state.history;
    next.layers[index] = layer;
    setLayers(std::move(next));
    m_state.resultPath.clear();
    changed();
}

void ImageAnnotationModel::canvasEnded()
{
    // A drag that changed nothing left no snapshot, and so it adds no undo step.
    if (!m_state.dragStartLayers)
        return;
    // The whole drag is one step: the layers from before its first change.
    AnnotationHistory next = m_state.history;
    next.undoStack.append(*m_state.dragStartLayers);
    next.redoStack.clear();
    // Without this the next drag would keep the old snapshot, and its undo would jump back over
    // both drags.
    m_state.dragStartLayers.reset();
    setLayers(std::move(next));
    changed();
}

// ---------------------------------------------------------------- texts and sizes

QString ImageAnnotationModel::pickerTitle() const
{
    return AppLocalization::string(m_state.inputPath.isEmpty() ? QStringLiteral("选择图片")
                                                               : QStringLiteral("更换图片"));
}

QString ImageAnnotationModel::exportTitle() const
{
    return AppLocalization::string(m_state.isExporting ? QStringLiteral("正在导出…")
                                                       : QStringLiteral("annotation.export"));
}

QString ImageAnnotationModel::layerCountText() const
{
    return AppLocalization::format(QStringLiteral("annotation.layer-count.format"),
                                   {qlonglong(m_state.history.layers.size())});
}

QString ImageAnnotationModel::hintText() const
{
    return AppLocalization::string(AnnotationCanvasModes::hintKey(m_state.canvasMode));
}

double ImageAnnotationModel::canvasHeight(const QSizeF& available, const QSizeF& picture, bool fullScreen)
{
    const double height = available.height();
    // At a height of 800 the tool area takes 260, which leaves 385. At 400 it takes 160, and the
    // remaining 85 is raised to 120.
    if (fullScreen)
        return std::max(height - fullScreenToolAreaHeight(height) - 155, 120.0);
    // The picture's height at the width inside the 20-point margins, plus 64, within bounds.
    const double fitted = std::max(available.width() - 40, 1.0) * picture.height() / std::max(picture.width(), 1.0);
    // For 390 by 800 available, a 4000 by 3000 picture gives 262.5 + 64 = 326.5. A 3000 by 4000
    // one gives about 531 and is cut to 0.65 × 800 = 520. The upper bound is at least 260, so it
    // cannot fall below the lower bound of 220.
    return std::min(std::max(fitted + 64, 220.0), std::max(0.65 * height, 260.0));
}

// The share of 40 percent applies up to a height of 650, where it reaches the cap of 260.
double ImageAnnotationModel::fullScreenToolAreaHeight(double availableHeight)
{
    return std::min(0.4 * availableHeight, 260.0);
}
