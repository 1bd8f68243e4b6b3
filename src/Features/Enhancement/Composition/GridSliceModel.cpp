/*
 * Holds the grid-slice screen's logic: loading a photo, keeping the chosen preset, running the
 * slicer and wording the texts. A picked photo enters the state through load(); process() then
 * hands its path and the current grid to GridSliceService and stores the returned tile paths.
 * GridPreviewGeometry works separately, turning a rectangle and a grid into lines and badge
 * positions.
 */
#include "Features/Enhancement/Composition/GridSliceModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Features/Enhancement/Composition/GridSliceService.h"
#include "Features/Enhancement/Composition/PhotoToolSteps.h"

#include <algorithm>

GridPreviewGeometry GridPreviewGeometry::make(const QRectF& area, int columns, int rows)
{
    GridPreviewGeometry geometry;
    // Written as a negated comparison so that a NaN side is refused too. The result is then an
    // empty geometry, with nothing to draw and no division by zero.
    if (!(area.width() > 0) || !(area.height() > 0) || columns <= 0 || rows <= 0)
        return geometry;
    const double cw = area.width() / columns;
    const double ch = area.height() / rows;
    for (int i = 1; i < columns; ++i)
        geometry.cutLines.append(QLineF(area.left() + i * cw, area.top(), area.left() + i * cw, area.bottom()));
    for (int j = 1; j < rows; ++j)
        geometry.cutLines.append(QLineF(area.left(), area.top() + j * ch, area.right(), area.top() + j * ch));
    // Counts along each row, then down, with the same arithmetic as GridSliceService, so badge k
    // marks tile k. For a 300×200 area at the origin cut 3×2, k = 4 is column 1, row 1, centred at
    // (150, 150).
    for (int k = 0; k < columns * rows; ++k)
        geometry.badgeCentres.append(
            QPointF(area.left() + (k % columns) * cw + cw / 2, area.top() + (k / columns) * ch + ch / 2));
    geometry.badgeFontSize = std::min(std::min(cw, ch) * 0.35, 16.0);
    return geometry;
}

// currentGrid() falls back to index 4, so 3×3 must keep that place. GridSliceService accepts the
// same six sizes and throws for others, so a new preset has to be added there as well.
const QList<GridSliceModel::Preset>& GridSliceModel::grids()
{
    static const QList<Preset> presets{
        {2, 1, QStringLiteral("2 格 (2×1)")}, {3, 1, QStringLiteral("3 格 (3×1)")},
        {2, 2, QStringLiteral("4 格 (2×2)")}, {3, 2, QStringLiteral("6 格 (3×2)")},
        {3, 3, QStringLiteral("9 格 (3×3)")}, {4, 4, QStringLiteral("16 格 (4×4)")},
    };
    return presets;
}

GridSliceModel::GridSliceModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent)
    : PhotoToolModel(std::move(picker), std::move(environment), parent)
{
}

GridSliceModel::~GridSliceModel() = default;

std::pair<int, int> GridSliceModel::currentGrid() const
{
    for (const Preset& preset : grids())
        if (preset.label == m_state.gridName)
            return {preset.columns, preset.rows};
    return {grids()[4].columns, grids()[4].rows};
}

void GridSliceModel::pickPhoto()
{
    pickOne([this](const PhotoPickerItemPtr& item) { load(item); });
}

void GridSliceModel::load(const PhotoPickerItemPtr& item)
{
    PhotoToolSteps::loadOne(
        this, m_import, m_importing, m_importing, m_state, m_state.inputPath, item, QStringLiteral("grid-input"),
        [](const QString& copy) {
            return SharedImageProcessingContext::downsampledImage(copy, previewSide).value_or(QImage());
        },
        [this](const PhotoToolSteps::PickedCopy& copy) {
            m_state.inputName = copy.name;
            m_state.previewImage = copy.preview;
            // The tiles were cut from the previous photo, so they go when a new one arrives.
            m_state.outputs.clear();
        },
        [this] { changed(); });
}

// The label is stored unchecked; one that matches no preset makes currentGrid() answer 3×3.
void GridSliceModel::setGridName(const QString& label)
{
    assign(m_state.gridName, label);
}

void GridSliceModel::setCropToSquare(bool crop)
{
    assign(m_state.cropToSquare, crop);
}

void GridSliceModel::process()
{
    if (!m_state.inputPath || m_state.isProcessing)
        return;
    // One record per tile with one time, one review count for the run.
    runTool(
        toolID, {}, {m_state.inputName},
        [path = *m_state.inputPath, grid = currentGrid(), square = m_state.cropToSquare](const ToolRun::Context& run) {
            // Path, grid and square switch were copied when the run began, so changing them on
            // screen meanwhile does not affect its tiles.
            const QStringList tiles = GridSliceService(run.exporter()).slice(path, grid.first, grid.second, square);
            run.addOutputs(tiles);
            return tiles;
        },
        [this](const QStringList& tiles) { m_state.outputs = tiles; });
}

QString GridSliceModel::pickerTitle() const
{
    return PhotoPicker::singlePhotoTitle(m_state.inputPath.has_value());
}

QString GridSliceModel::actionTitle() const
{
    return AppLocalization::string(m_state.isProcessing ? QStringLiteral("正在切图...")
                                                        : QStringLiteral("grid-slice.action"));
}

QString GridSliceModel::resultNote() const
{
    // The count is cast to qlonglong to match the %lld in the text.
    return AppLocalization::format(QStringLiteral("已按发布顺序切分为 %lld 张图片，可一键全部存入相册。"),
                                   {qlonglong(m_state.outputs.size())});
}

QString GridSliceModel::resultTitle() const
{
    return AppLocalization::format(QStringLiteral("grid-slice.result-count.format"),
                                   {qlonglong(m_state.outputs.size())});
}
