/*
 * Drives the editing of one picked photo: load imports a working copy and decodes its bases,
 * finishLoad swaps them into m_state, and each changed look goes through requestPreview to a
 * renderer on a worker thread. finishPreview stores the picture and starts another render if
 * requests came in meanwhile. Two counters decide what a late result may still do:
 * m_photoGeneration rejects renders of an earlier photo, and m_requestSerial tells whether a
 * finished export still matches the look. The working copy on disk is shared by the shown photo, a
 * running export and its result, so releaseCopy deletes it once none of them names it.
 */
#include "Features/Enhancement/ImageEnhancementModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Features/Enhancement/SinglePictureEdit.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

// Adds the decoded bases to the copy path and error of the import. The images stay null when the
// copy can't be decoded, which is not an error here.
struct ImageEnhancementModel::LoadOutcome : WorkingCopyImport::Outcome {
    QImage preview;
    QImage previewHalf;
    QImage thumbnailBase;
};

// The settings travel with the picture, because the sliders may have moved on by the time it
// arrives.
struct ImageEnhancementModel::PreviewOutcome {
    QImage image;
    QImage half;
    ImageEnhancementSettings settings;
    std::optional<ProcessingError> error;
};

namespace {
// Thumbnails wait behind the live preview: one low-priority thread of their own.
QThreadPool* enhancementThumbnailPool()
{
    // The static is initialised once, on the first call, and needs an existing qApp, which owns
    // the pool.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(qApp);
        p->setMaxThreadCount(1);
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return pool;
}

// The chain's own errors pass; anything else is a failed render.
template <typename Work>
std::optional<ProcessingError> enhancementAttempt(Work work)
{
    // Returns the failure as a value, so a worker can hand it back in its outcome. An empty result
    // means success. Exceptions not derived from std::exception or ProcessingError are not caught
    // here.
    try {
        work();
    } catch (const ProcessingError& e) {
        return e;
    } catch (const std::exception&) {
        return ProcessingError::unableToWrite();
    }
    return std::nullopt;
}
} // namespace

ImageEnhancementModel::Environment ImageEnhancementModel::Environment::live()
{
    Environment environment;
    // Assigns the base part alone. The renderer stays empty here and gets its default in the
    // constructor.
    static_cast<ToolEnvironment&>(environment) = ToolEnvironment::live();
    return environment;
}

// The parameter has been moved from once m_environment is built, so the later initialisers read
// the member. This relies on m_environment being declared before m_import and m_canvas.
ImageEnhancementModel::ImageEnhancementModel(std::shared_ptr<PhotoPicker> picker, Environment environment,
                                             QObject* parent)
    : ToolStateModel(parent), m_picker(std::move(picker)), m_environment(std::move(environment)),
      m_import(m_environment.workingRoot), m_canvas(new EnhancementPreviewCanvasModel(m_environment.clock, this))
{
    if (!m_environment.exporter)
        m_environment.exporter = &FileExportService::live;
    if (!m_environment.renderer)
        m_environment.renderer = &ImageEnhancementService::preview;
    // displayedImage depends on the compare state of the canvas, so a canvas change counts as a
    // change of this model.
    connect(m_canvas, &EnhancementPreviewCanvasModel::changed, this, &ImageEnhancementModel::stateChanged);
}

// The working folder goes when the last job holding it ends.
ImageEnhancementModel::~ImageEnhancementModel() = default;

const ImageEnhancementSettings& ImageEnhancementModel::autoEnhanceSettings()
{
    // The values are given by position and depend on the field order of the settings struct. 6350
    // lies 150 K below neutral, beyond the 20 K tolerance of hasAdjustments.
    static const ImageEnhancementSettings settings{0.04f, 1.14f, 1.1f, 6350, 0.85f, 0.35f, 0.45f};
    return settings;
}

QImage ImageEnhancementModel::displayedImage() const
{
    if (m_canvas->isComparing() || m_state.adjustedPreview.isNull())
        return m_state.previewImage;
    return m_state.adjustedPreview;
}

QImage ImageEnhancementModel::displayedImage(double longestSide) const
{
    // Must stay the same condition as in the overload without a size, or the half copy and the
    // full picture would show different looks. With a 1080 x 720 base the half is 540 x 360: a
    // longest side of 540 gets the half, 541 the full picture.
    const bool source = m_canvas->isComparing() || m_state.adjustedPreview.isNull();
    const QImage& half = source ? m_state.previewHalf : m_state.adjustedPreviewHalf;
    if (!half.isNull() && longestSide <= std::max(half.width(), half.height()))
        return half;
    return displayedImage();
}

QImage ImageEnhancementModel::halfSizeCopy(const QImage& image)
{
    // A null image has side 0 and also ends here. 800 x 600 gives 400 x 300, while 599 x 400 gives
    // a null image, which displayedImage takes as a sign to use the full size.
    if (std::max(image.width(), image.height()) < 600)
        return {};
    return image.scaled(image.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

bool ImageEnhancementModel::hasAdjustments() const
{
    // A selected preset other than the original counts by itself, whatever its values. With no
    // selection the values decide, so a slider moved back to neutral makes the answer false again.
    if (m_state.selectedPreset && *m_state.selectedPreset != ImageEnhancementPreset::Original)
        return true;
    const ImageEnhancementSettings& s = m_state.settings;
    const ImageEnhancementSettings& n = ImageEnhancementSettings::neutral();
    // Written as a negated <= because comparisons with NaN are false; a plain > would report NaN
    // as neutral.
    const auto away = [](float value, float neutral, float tolerance) {
        // A value that is no number counts as moved.
        return !(std::fabs(value - neutral) <= tolerance);
    };
    return away(s.brightness, n.brightness, 0.005f) || away(s.contrast, n.contrast, 0.005f)
           || away(s.saturation, n.saturation, 0.005f) || away(s.highlights, n.highlights, 0.005f)
           || away(s.shadows, n.shadows, 0.005f) || away(s.sharpness, n.sharpness, 0.005f)
           || away(s.temperature, n.temperature, 20.0f);
}

bool ImageEnhancementModel::isPortrait() const
{
    // Square pictures and a missing preview are not portrait.
    const QSize size = m_state.previewImage.size();
    return size.width() > 0 && size.height() > size.width();
}

double ImageEnhancementModel::previewHeight(double offered, bool collapsed, const QSize& previewSize)
{
    // The outer max lets the minimum win, so the result can exceed a small offer. An offer of 800
    // gives 740 collapsed, 304 for a portrait picture and 230 for others, where 0.3 * 800 = 240
    // meets the cap. Square and empty sizes take the last case.
    if (collapsed)
        return std::max(offered - 60, 320.0);
    if (previewSize.width() > 0 && previewSize.height() > previewSize.width())
        return std::max(std::min(0.38 * offered, 330.0), 220.0);
    return std::max(std::min(0.3 * offered, 230.0), 160.0);
}

double ImageEnhancementModel::previewHeight(double offered) const
{
    return previewHeight(offered, m_state.isControlsPanelCollapsed, m_state.previewImage.size());
}

void ImageEnhancementModel::pickPhoto()
{
    SinglePictureEditBase::pickOne(m_picker.get(), this, [this](const PhotoPickerItemPtr& item) { load(item); });
}

void ImageEnhancementModel::dropFiles(const QStringList& paths)
{
    SinglePictureEditBase::dropOne(
        paths, [this](const PhotoPickerItemPtr& item) { load(item); },
        [this](const QString&) {
            m_state.error = ProcessingError::mediaNotAvailable();
            changed();
        });
}

void ImageEnhancementModel::load(const PhotoPickerItemPtr& item)
{
    if (!item)
        return;
    const bool started = m_import.startPhoto<LoadOutcome>(
        this, item, QStringLiteral("enhance-input"), QStringLiteral("jpg"),
        [](const QString& copy, LoadOutcome& outcome) {
            // Both bases come from the file's content, whatever its name says. A copy that
            // decodes to nothing still loads: the workbench shows no preview and the export
            // reports the unreadable file.
            if (std::optional<QImage> preview =
                    SharedImageProcessingContext::downsampledImage(copy, ImageEnhancementModel::previewMaximumSide)) {
                outcome.preview = std::move(*preview);
                outcome.previewHalf = ImageEnhancementModel::halfSizeCopy(outcome.preview);
                std::optional<QImage> base =
                    SharedImageProcessingContext::downsampledImage(copy, ImageEnhancementModel::thumbnailMaximumSide);
                // If the small decode fails, the larger preview serves as the base, so the presets
                // still get thumbnails.
                outcome.thumbnailBase = base ? std::move(*base) : outcome.preview;
            }
        },
        [this](const LoadOutcome& outcome) { finishLoad(outcome); });
    if (!started) {
        // The earlier photo and its look stay in place when the import can't start.
        m_state.error = ProcessingError::unableToWrite();
    } else {
        m_state.error.reset();
        m_state.isLoading = true;
    }
    changed();
}

void ImageEnhancementModel::finishLoad(const LoadOutcome& outcome)
{
    m_state.isLoading = false;
    // A failed import returns before anything of the earlier photo is touched.
    if (outcome.error) {
        m_state.error = outcome.error;
        changed();
        return;
    }
    const QString earlier = m_state.inputPath;
    // From here on, renders and thumbnails started for the earlier photo are recognised as stale.
    ++m_photoGeneration;
    // Must be set before the releaseCopy calls below, which refuse to delete the path held here.
    m_state.inputPath = outcome.copy;
    m_state.previewImage = outcome.preview;
    m_state.previewHalf = outcome.previewHalf;
    m_state.thumbnailBaseImage = outcome.thumbnailBase;
    // The earlier photo's look must not stand in for this one while its first render runs.
    m_state.adjustedPreview = QImage();
    m_state.adjustedPreviewHalf = QImage();
    m_adjustedSettings = ImageEnhancementSettings::neutral();
    clearResult();
    releaseCopy(earlier);
    m_canvas->reset();
    // Needs the new previewImage in place, since requestPreview does nothing without one. If a
    // render of the earlier photo is still running, this request waits for it to end.
    applyPreset(ImageEnhancementPreset::Original);
    generatePresetThumbnails();
    changed();
}

void ImageEnhancementModel::setAdjustment(EnhancementAdjustment adjustment, float value)
{
    // Compares the stored values, not the argument, so a call that leaves the setting as it was
    // starts no render. The preset selection is cleared even then.
    const float before = EnhancementAdjustments::value(m_state.settings, adjustment);
    EnhancementAdjustments::setValue(m_state.settings, adjustment, value);
    m_state.selectedPreset.reset();
    if (EnhancementAdjustments::value(m_state.settings, adjustment) != before)
        requestPreview();
    changed();
}

void ImageEnhancementModel::resetAdjustment(EnhancementAdjustment adjustment)
{
    setAdjustment(adjustment, EnhancementAdjustments::row(adjustment).defaultValue);
}

// Leaves the changed() call to its callers, so finishLoad can report the whole swap at its end.
void ImageEnhancementModel::applyPreset(ImageEnhancementPreset preset)
{
    m_canvas->clearCompare();
    m_state.selectedPreset = preset;
    m_state.settings = ImageEnhancementPresets::settings(preset);
    requestPreview();
}

void ImageEnhancementModel::apply(ImageEnhancementPreset preset)
{
    applyPreset(preset);
    changed();
}

void ImageEnhancementModel::applyAutoEnhance()
{
    m_canvas->clearCompare();
    m_state.settings = autoEnhanceSettings();
    m_state.selectedPreset.reset();
    requestPreview();
    changed();
}

void ImageEnhancementModel::selectControlTab(EnhancementControlTab tab)
{
    m_state.selectedControlTab = tab;
    changed();
}

void ImageEnhancementModel::toggleControlsPanel()
{
    m_state.isControlsPanelCollapsed = !m_state.isControlsPanelCollapsed;
    changed();
}

void ImageEnhancementModel::requestPreview()
{
    // Without a preview the settings are still kept for the export; there is just nothing to
    // render.
    if (m_state.previewImage.isNull())
        return;
    // Counts requests, not renders: three slider moves during one render raise it by 3 but lead to
    // one further render.
    ++m_requestSerial;
    m_previewPending = true;
    if (!m_previewInFlight)
        startPreview();
}

void ImageEnhancementModel::startPreview()
{
    m_previewPending = false;
    m_previewInFlight = true;
    ++m_previewRenders;
    // Taken at the start, so the serial stands for the newest request whose settings this render
    // uses.
    const quint64 serial = m_requestSerial;
    const quint64 photo = m_photoGeneration;
    // The worker gets copies of the renderer, image and settings, so it never reads m_state while
    // the GUI thread changes it. Copying a QImage shares its pixels and is cheap.
    deliverResult(QtConcurrent::run(
                      [renderer = m_environment.renderer, image = m_state.previewImage, settings = m_state.settings] {
                          PreviewOutcome outcome;
                          outcome.settings = settings;
                          outcome.error = enhancementAttempt([&] {
                              outcome.image = renderer(image, settings);
                              outcome.half = ImageEnhancementModel::halfSizeCopy(outcome.image);
                          });
                          return outcome;
                      }),
                  this,
                  [this, serial, photo](const PreviewOutcome& outcome) { finishPreview(serial, photo, outcome); });
}

void ImageEnhancementModel::finishPreview(quint64 serial, quint64 photo, const PreviewOutcome& outcome)
{
    // Cleared for stale renders too; otherwise requestPreview would wait forever for a render that
    // has already ended.
    m_previewInFlight = false;
    if (photo == m_photoGeneration) {
        if (outcome.error) {
            // On failure the untouched source stands in, and the recorded settings become neutral
            // to match it. The slider values stay as the user left them.
            m_state.adjustedPreview = m_state.previewImage;
            m_state.adjustedPreviewHalf = m_state.previewHalf;
            m_adjustedSettings = ImageEnhancementSettings::neutral();
            m_state.error = outcome.error;
        } else {
            // The serial check below compares with the count stored by finishExport. If the export
            // finished at request 7, render 7 arriving later keeps the result, while render 8
            // clears it.
            m_state.adjustedPreview = outcome.image;
            m_state.adjustedPreviewHalf = outcome.half;
            m_adjustedSettings = outcome.settings;
            // A look asked for after the export finished is no longer the exported one.
            if (serial > m_resultSerial)
                clearResult();
        }
    }
    // Runs for a stale photo as well, which is how the first render of a new photo starts after an
    // old one. It comes before changed(), so listeners see the rendering flag still set between
    // two renders.
    if (m_previewPending)
        startPreview();
    changed();
}

void ImageEnhancementModel::generatePresetThumbnails()
{
    if (m_state.thumbnailBaseImage.isNull())
        return;
    const quint64 photo = m_photoGeneration;
    // One job renders the presets in turn and delivers them as a whole map, so the thumbnails
    // appear together.
    deliverResult(QtConcurrent::run(enhancementThumbnailPool(),
                                    [renderer = m_environment.renderer, base = m_state.thumbnailBaseImage] {
                                        std::map<ImageEnhancementPreset, QImage> thumbnails;
                                        for (const ImageEnhancementPreset preset :
                                             ImageEnhancementPresets::allCases()) {
                                            QImage image;
                                            // A preset that fails to render is left out.
                                            if (!enhancementAttempt([&] {
                                                    image = renderer(base, ImageEnhancementPresets::settings(preset));
                                                })
                                                && !image.isNull())
                                                thumbnails.emplace(preset, std::move(image));
                                        }
                                        return thumbnails;
                                    }),
                  this, [this, photo](const std::map<ImageEnhancementPreset, QImage>& thumbnails) {
                      // The photo was replaced while the job ran, so its thumbnails would show the
                      // wrong picture.
                      if (photo != m_photoGeneration)
                          return;
                      m_state.presetThumbnails = thumbnails;
                      changed();
                  });
}

void ImageEnhancementModel::enhance()
{
    if (m_state.inputPath.isEmpty() || m_state.isProcessing)
        return;
    const QString input = m_state.inputPath;
    m_state.isProcessing = true;
    // Keeps releaseCopy from deleting the file under the running export when another photo is
    // loaded meanwhile.
    m_exportInput = input;
    changed();
    ToolRun::start(
        this, m_environment, SinglePictureEditBase::exportOptions(toolID, m_import),
        [input, settings = m_state.settings](const ToolRun::Context& context) {
            const QString output = ImageEnhancementService(context.exporter()).enhance(input, settings);
            context.addOutput(output);
            return output;
        },
        [this, input](const ToolRun::Outcome<QString>& outcome) { finishExport(outcome, input); });
}

void ImageEnhancementModel::finishExport(const ToolRun::Outcome<QString>& outcome, const QString& input)
{
    m_state.isProcessing = false;
    // Must be cleared before releaseCopy(input), which would otherwise refuse. The copy is then
    // deleted only if its photo has been replaced in the meantime.
    m_exportInput.clear();
    if (outcome.error) {
        m_state.error = outcome.error;
        releaseCopy(input);
    } else {
        // The previous result goes first, because clearResult empties the very fields set below.
        clearResult();
        m_state.resultPath = outcome.result.value_or(QString());
        m_state.resultInputPath = input;
        m_resultSerial = m_requestSerial;
    }
    changed();
}

void ImageEnhancementModel::clearResult()
{
    // The path is saved and the field emptied first, since releaseCopy keeps a file that
    // resultInputPath still names. The exported file itself is not deleted.
    const QString input = m_state.resultInputPath;
    m_state.resultPath.clear();
    m_state.resultInputPath.clear();
    releaseCopy(input);
}

void ImageEnhancementModel::releaseCopy(const QString& path)
{
    // Three holders can keep a copy: the shown photo, the result's before picture and a running
    // export. If photo B replaces photo A during A's export, A's copy survives through
    // m_exportInput, then through resultInputPath on success, and goes with clearResult.
    if (path.isEmpty() || path == m_state.inputPath || path == m_state.resultInputPath || path == m_exportInput)
        return;
    QFile::remove(path);
}

void ImageEnhancementModel::dismissError()
{
    clear(m_state.error);
}

// Follows isProcessing, so the title switches with the changed() calls in enhance and
// finishExport.
QString ImageEnhancementModel::actionTitle() const
{
    return AppLocalization::string(m_state.isProcessing ? QStringLiteral("正在生成...")
                                                        : QStringLiteral("生成增强图片"));
}
