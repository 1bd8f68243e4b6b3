/*
 * Holds the collage's photos and settings and turns each change into a fresh preview. Paths, names
 * and previews are parallel lists: load() replaces them together and moveToFront() swaps the same
 * places in each. The setters pass through assign() and then updateLivePreview(), which works with
 * drawPreview() on two flags so that one drawing runs at a time. The preview uses the scaled
 * images in memory, while render() hands the working copies to CollageService for the export.
 */
#include "Features/Enhancement/Composition/CollageModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Features/Enhancement/Composition/PhotoToolSteps.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {

// The longest side any canvas has: previews never need more.
int largestCollageCanvasSide()
{
    // Taken over all templates, so changing the template later needs no new decoding. Among the
    // sizes in CollageTemplates the largest side is 1350, the height of Poster.
    int side = 0;
    for (CollageTemplate t : CollageTemplates::allCases())
        side = std::max({side, CollageTemplates::canvasSize(t).width(), CollageTemplates::canvasSize(t).height()});
    return side;
}

// Rounds to the nearest even number, then clamps: 13 becomes 14, and 41 becomes 42 and is cut to
// 40. The result stays even only because both maximums in use are even.
double evenSliderStep(double value, double maximum)
{
    return std::clamp(std::round(value / 2) * 2, 0.0, maximum);
}

} // namespace

CollageModel::CollageModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent)
    : PhotoToolModel(std::move(picker), std::move(environment), parent)
{
}

CollageModel::~CollageModel() = default;

void CollageModel::pickPhotos()
{
    pickUpTo(maximumPhotoCount, [this](const QList<PhotoPickerItemPtr>& items) { load(items); });
}

// The old photos stay in the state until the new copies have arrived; only the messages are
// cleared at once.
void CollageModel::load(const QList<PhotoPickerItemPtr>& items)
{
    if (items.isEmpty())
        return;
    m_state.pickerNotice.reset();
    m_state.error.reset();
    m_state.importFeedback.reset();
    const int side = largestCollageCanvasSide();
    PhotoToolSteps::loadMany(
        this, m_import, m_state, items, QStringLiteral("collage-input"),
        [side](const QString& copy) {
            // A copy that cannot be decoded gives a null image, which the collage drawing skips.
            return SharedImageProcessingContext::downsampledImage(copy, side).value_or(QImage());
        },
        [this](const PhotoToolSteps::PickedCopies& outcome) {
            // A running export still reads the old copies, so they are left in place then. This
            // has to come before the paths are cleared.
            if (!m_state.isProcessing)
                m_import.removeCopies(m_state.inputPaths);
            m_state.isLoading = false;
            m_state.inputPaths.clear();
            m_state.inputNames.clear();
            m_state.previews.clear();
            for (const PhotoToolSteps::PickedCopy& copy : outcome.copies) {
                m_state.inputPaths.append(copy.copy);
                m_state.inputNames.append(copy.name);
                m_state.previews.append(copy.preview);
            }
            PhotoToolSteps::tellImport(m_state, outcome);
            // The earlier result shows the previous photos.
            m_state.resultPath.reset();
            changed();
            updateLivePreview();
        },
        [this] { changed(); });
}

void CollageModel::setTemplate(CollageTemplate canvas)
{
    if (assign(m_state.canvas, canvas))
        updateLivePreview();
}

void CollageModel::setSpacing(double spacing)
{
    // Snapped before assign() compares it, so 13.2 and 14.6 both count as 14.
    const double value = evenSliderStep(spacing, 40);
    if (assign(m_state.spacing, value))
        updateLivePreview();
}

void CollageModel::setCornerRadius(double radius)
{
    const double value = evenSliderStep(radius, 36);
    if (assign(m_state.cornerRadius, value))
        updateLivePreview();
}

// Moves a photo one place towards the front, not all the way. Index 0 and indexes outside the list
// are ignored.
void CollageModel::moveToFront(int index)
{
    if (index <= 0 || index >= m_state.inputPaths.size())
        return;
    m_state.inputPaths.swapItemsAt(index, index - 1);
    m_state.inputNames.swapItemsAt(index, index - 1);
    m_state.previews.swapItemsAt(index, index - 1);
    changed();
    updateLivePreview();
}

// Moving back is the next photo moving forward. For the last photo index + 1 equals the size and
// is refused above.
void CollageModel::moveToBack(int index)
{
    moveToFront(index + 1);
}

void CollageModel::updateLivePreview()
{
    if (m_state.previews.isEmpty())
        return;
    m_previewWanted = true;
    if (!m_previewRunning)
        drawPreview();
}

void CollageModel::drawPreview()
{
    m_previewWanted = false;
    m_previewRunning = true;
    // The worker gets its own copies of the values, so later changes on the GUI thread cannot
    // reach a drawing under way.
    deliverResult(QtConcurrent::run([previews = m_state.previews, canvas = m_state.canvas, spacing = m_state.spacing,
                                     radius = m_state.cornerRadius] {
                      return CollageService::renderImage(previews, canvas, spacing, radius, Qt::white);
                  }),
                  this, [this](const QImage& image) {
                      // If a slider passes 14, 16, 18 and 20 during one drawing, only one more
                      // follows, with 20.
                      m_previewRunning = false;
                      // Values changed while drawing: draw once more with the latest, show this meanwhile.
                      if (m_previewWanted && !m_state.previews.isEmpty())
                          drawPreview();
                      m_state.liveCollage = image;
                      changed();
                  });
}

void CollageModel::render()
{
    // Also refused while loading, since the lists are about to be replaced.
    if (m_state.inputPaths.isEmpty() || m_state.isProcessing || m_state.isLoading)
        return;
    runTool(toolID, m_state.inputPaths, m_state.inputNames,
            PhotoToolSteps::writingOne([paths = m_state.inputPaths, canvas = m_state.canvas, spacing = m_state.spacing,
                                        radius = m_state.cornerRadius](const FileExportService& exporter) {
                return CollageService(exporter).render(paths, canvas, spacing, radius, Qt::white);
            }),
            [this](const QString& output) { m_state.resultPath = output; });
}

QString CollageModel::pickerTitle() const
{
    return AppLocalization::string(m_state.inputPaths.isEmpty() ? QStringLiteral("collage.select")
                                                                : QStringLiteral("collage.replace"));
}

QString CollageModel::pickerSubtitle() const
{
    return AppLocalization::format(QStringLiteral("collage.selected-count.format"),
                                   {qlonglong(m_state.inputPaths.size())});
}
