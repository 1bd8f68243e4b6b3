/*
 * Holds the state behind the image watermark screen: it imports picked photos as working copies,
 * previews one of them and exports them all with one style. load() copies in a background run and
 * finishLoad() publishes the result, provided no newer load has begun. exportAll() hands a
 * snapshot of paths and style to another run, which ends in finishRun(). Loading is refused during
 * an export and exporting during a load, because both use the same working copies. Settings that
 * alter the picture lead to a new preview, while the metadata setting only announces the change.
 */
#include "Features/Enhancement/Privacy/ImageWatermarkModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ToolRun.h"
#include "Features/Enhancement/Composition/PhotoToolSteps.h"
#include "Features/Enhancement/Privacy/ImageWatermarkService.h"
#include "Features/Enhancement/SinglePictureEdit.h"

#include <QFile>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace {
} // namespace

QString WatermarkContentSources::titleKey(WatermarkContentSource source)
{
    // The key is built from the raw value, so changing a raw value also changes which localized
    // text is looked up.
    return QStringLiteral("image-watermark.source.") + rawValue(source);
}

// What an import run hands to finishLoad(). `paths` and `names` run in parallel, one entry per
// photo that was copied. The preview picture and its full size belong to the same photo, the first
// one for which both could be read.
struct ImageWatermarkModel::LoadOutcome {
    QStringList paths;
    QStringList names;
    QImage previewSource;
    QSize previewFullSize;
};

ImageWatermarkEnvironment ImageWatermarkEnvironment::live()
{
    ImageWatermarkEnvironment environment;
    // Assigns only the ToolEnvironment part of the object; `today` is not in it and is set
    // separately.
    static_cast<ToolEnvironment&>(environment) = ToolEnvironment::live();
    environment.today = &QDate::currentDate;
    return environment;
}

ImageWatermarkModel::ImageWatermarkModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent)
    : PhotoToolModel(std::move(picker), std::move(environment), parent)
{
    // Fills in the callables a caller left empty. todayText() calls `today` without checking it,
    // so the constructor has to guarantee one.
    if (!m_environment.exporter)
        m_environment.exporter = &FileExportService::live;
    if (!m_environment.today)
        m_environment.today = &QDate::currentDate;
}

ImageWatermarkModel::~ImageWatermarkModel()
{
    // A run still going stops at its next photo and takes its outputs back; the working folder
    // goes when the last job holding it ends.
    m_runCancel.cancel();
}

// The order matters: watermarkContent() uses the first entry while no preset has been chosen.
QStringList ImageWatermarkModel::antiTheftPresets()
{
    return {AppLocalization::string(QStringLiteral("image-watermark.preset.identity")),
            AppLocalization::string(QStringLiteral("image-watermark.preset.review")),
            AppLocalization::string(QStringLiteral("image-watermark.preset.rental")),
            AppLocalization::string(QStringLiteral("image-watermark.preset.job"))};
}

QString ImageWatermarkModel::dateText(const QDate& date)
{
    if (!date.isValid())
        return {};
    // The system's locale as ICU reads it from the environment, whatever language the program shows.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale::getDefault()));
    // Without an ICU formatter the date still gets a readable form, such as 2024-03-09.
    if (!format)
        return date.toString(Qt::ISODate);
    // ICU formats an instant, not a calendar day. Noon keeps it hours away from either midnight,
    // so a small time zone difference between Qt and ICU would not move it to a neighbouring day.
    const UDate when = double(QDateTime(date, QTime(12, 0)).toMSecsSinceEpoch());
    icu::UnicodeString text;
    format->format(when, text);
    // Both libraries store UTF-16, so the units are copied without conversion. The length is
    // passed because ICU does not promise a terminating null in this buffer.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// An empty choice falls back to a text: the first preset, or the custom fallback string. Custom
// text made of spaces is not empty and is used as it stands.
QString ImageWatermarkModel::watermarkContent() const
{
    switch (m_state.source) {
    case WatermarkContentSource::presets:
        return m_state.selectedPreset.isEmpty() ? antiTheftPresets().constFirst() : m_state.selectedPreset;
    case WatermarkContentSource::custom:
        return m_state.customText.isEmpty() ? AppLocalization::string(QStringLiteral("image-watermark.custom.fallback"))
                                            : m_state.customText;
    case WatermarkContentSource::date:
        break;
    }
    return todayText();
}

// Asks for the day on each call, so a style put together after midnight carries the new date.
QString ImageWatermarkModel::todayText() const
{
    return dateText(m_environment.today());
}

// Collects the settings into a value that jobs can hold. Preview and export both take their style
// from here, and edits made afterwards do not reach a job that has already captured one.
ImageWatermarkStyle ImageWatermarkModel::currentStyle() const
{
    ImageWatermarkStyle style;
    style.content = watermarkContent();
    style.corner = m_state.corner;
    style.opacity = m_state.opacity;
    style.removesMetadata = m_state.removesMetadata;
    style.color = m_state.color;
    style.density = m_state.density;
    return style;
}

void ImageWatermarkModel::setSource(WatermarkContentSource source)
{
    assignSetting(m_state.source, source);
}

// Choosing a preset also switches the layout to tiled, replacing the corner set before. Both
// fields are written ahead of the single settingsChanged(), so one preview request covers them.
void ImageWatermarkModel::choosePreset(const QString& preset)
{
    m_state.selectedPreset = preset;
    m_state.corner = ImageWatermarkCorner::tiled;
    settingsChanged();
}

void ImageWatermarkModel::setCustomText(const QString& text)
{
    assignSetting(m_state.customText, text);
}

void ImageWatermarkModel::setCorner(ImageWatermarkCorner corner)
{
    assignSetting(m_state.corner, corner);
}

void ImageWatermarkModel::setColor(ImageWatermarkColor color)
{
    assignSetting(m_state.color, color);
}

void ImageWatermarkModel::setOpacity(double opacity)
{
    assignSetting(m_state.opacity, opacity);
}

void ImageWatermarkModel::setDensity(double density)
{
    assignSetting(m_state.density, density);
}

void ImageWatermarkModel::setRemovesMetadata(bool removes)
{
    if (m_state.removesMetadata == removes)
        return;
    m_state.removesMetadata = removes;
    changed(); // the preview does not show metadata
}

// The preview goes first because startPreview() may clear it at once, and changed() should
// announce that state too.
void ImageWatermarkModel::settingsChanged()
{
    startPreview();
    changed();
}

void ImageWatermarkModel::startPreview()
{
    if (m_state.previewSource.isNull()) {
        m_state.preview = QImage();
        return;
    }
    // The job captures picture, size and style by value and does not read m_state while it runs.
    // If another request is waiting when it finishes, startPreview() is called again and captures
    // the settings of that moment.
    m_preview.request(
        this,
        [source = m_state.previewSource, full = m_state.previewFullSize, style = currentStyle()] {
            return ImageWatermarkService::renderPreview(source, QSizeF(full), style);
        },
        [this](const QImage& preview) { m_state.preview = preview; },
        [this](bool waiting) {
            if (waiting)
                startPreview();
            changed();
        });
}

void ImageWatermarkModel::pickPhotos()
{
    // An export may begin while the picker is still open, so this check does not replace the one
    // in load().
    if (!m_state.isProcessing)
        PhotoPicker::pickFor(m_picker.get(), this, maximumPhotoCount, pickerHandlers());
}

void ImageWatermarkModel::dropFiles(const QStringList& paths)
{
    if (!m_state.isProcessing)
        PhotoPicker::dropFor(paths, maximumPhotoCount, pickerHandlers());
}

// Shared by picking and dropping, so both end the same way: the items go to load(), or the refusal
// becomes the notice.
PhotoPickerHandlers ImageWatermarkModel::pickerHandlers()
{
    return {[this](const QList<PhotoPickerItemPtr>& items) { load(items); },
            [this](const QString& refusal) {
                m_state.pickerNotice = refusal;
                changed();
            }};
}

void ImageWatermarkModel::load(const QList<PhotoPickerItemPtr>& items)
{
    // An export reads the working copies that a load would replace.
    if (items.isEmpty() || m_state.isProcessing)
        return;
    // A failure here returns before the generation is raised, so an earlier load that is still
    // running remains the current one.
    if (!m_import.ensureFolder(m_state.error)) {
        changed();
        return;
    }
    m_state.error.reset();
    m_state.pickerNotice.reset();
    // A second load may start while the first is running. If they hold generations 1 and 2, the
    // first finds 1 ≠ 2 in finishLoad() and its result is dropped.
    const quint64 generation = ++m_loadGeneration;
    m_state.isLoading = true;
    changed();
    // The run holds the folder, so a screen closed meanwhile removes it only after the copies.
    ToolRun::Options options;
    options.hold = m_import.folder();
    ToolRun::start(
        this, m_environment, std::move(options),
        [items, folder = m_import.folder()](const ToolRun::Context&) {
            LoadOutcome outcome;
            for (const PhotoPickerItemPtr& item : items) {
                const QString copy = WorkingCopyImport::copyPhoto(*folder, item, QStringLiteral("watermark-input"),
                                                                  QStringLiteral("jpg"));
                if (copy.isEmpty())
                    continue; // a photo that cannot be had is skipped
                outcome.paths.append(copy);
                outcome.names.append(item->displayName());
                // Once a preview picture is found, the remaining photos are only copied, not
                // decoded.
                if (!outcome.previewSource.isNull())
                    continue;
                const std::optional<QSize> full = ImageFileRenderer::uprightPixelSize(copy);
                std::optional<QImage> preview =
                    SharedImageProcessingContext::downsampledImage(copy, ImageWatermarkModel::previewMaxSide);
                // A photo that was copied but cannot be previewed stays in the selection, and the
                // next one is tried. The preview may therefore show a later photo than the first.
                if (full && !full->isEmpty() && preview && !preview->isNull()) {
                    outcome.previewSource = std::move(*preview);
                    outcome.previewFullSize = *full;
                }
            }
            return outcome;
        },
        [this, generation](const ToolRun::Outcome<LoadOutcome>& outcome) {
            if (outcome.result)
                finishLoad(generation, *outcome.result);
        });
}

void ImageWatermarkModel::finishLoad(quint64 generation, const LoadOutcome& outcome)
{
    // This comes before any state is touched: isLoading has to stay true for the newer load, whose
    // own finish will reset it.
    if (generation != m_loadGeneration) {
        // A newer pick replaced this one: its copies are nobody's.
        removeWorkingCopies(outcome.paths);
        return;
    }
    m_state.isLoading = false;
    // Photos that could not be had are skipped; a pick of which none could be had says so.
    if (outcome.paths.isEmpty())
        m_state.error = ProcessingError::mediaNotAvailable();
    // Old copies go before the new paths replace them, since m_state.inputPaths is the list that
    // names them. A pick that yielded nothing replaces the old selection as well and leaves it
    // empty.
    removeWorkingCopies(m_state.inputPaths, outcome.paths);
    m_state.inputPaths = outcome.paths;
    m_inputNames = outcome.names;
    m_state.previewSource = outcome.previewSource;
    m_state.previewFullSize = outcome.previewFullSize;
    // The old preview and results belong to the previous photos and are dropped from the state;
    // the exported files themselves are not touched here.
    m_state.preview = QImage();
    m_state.resultPaths.clear();
    m_state.resultInputPath.clear();
    startPreview();
    changed();
}

// Deletes the files in `paths` that `keep` does not list: {a, b} with keep {b} removes only a.
void ImageWatermarkModel::removeWorkingCopies(const QStringList& paths, const QStringList& keep)
{
    for (const QString& path : paths)
        if (!keep.contains(path))
            QFile::remove(path);
}

void ImageWatermarkModel::exportAll()
{
    if (m_state.inputPaths.isEmpty() || m_state.isProcessing || m_state.isLoading)
        return;
    // The paths are copied because the end of the run needs them again, to match a failing file to
    // its place in the selection.
    const QStringList inputs = m_state.inputPaths;
    const ImageWatermarkStyle style = currentStyle();
    m_state.isProcessing = true;
    m_state.progressNumber = 0;
    m_state.progressTotal = int(inputs.size());
    // Each run gets a fresh token, so an earlier cancel() does not carry over. It has to be set
    // before the options take it below, so that cancel() and the run share the same one.
    m_runCancel = CancellationToken();
    changed();

    // A history that refuses the records changes nothing for the user: the results still show.
    ToolRun::Options options = SinglePictureEditBase::exportOptions(toolID, m_import);
    options.cancel = m_runCancel;
    options.onProgress = ToolRun::stepProgress(m_state.progressNumber, m_state.isProcessing, [this] { changed(); });
    ToolRun::start(
        this, m_environment, std::move(options),
        [inputs, style](const ToolRun::Context& context) {
            const QStringList outputs =
                ImageWatermarkService(context.exporter()).exportFiles(inputs, style, context.batchControl());
            context.addOutputs(outputs);
            return outputs;
        },
        [this, inputs](const ToolRun::Outcome<QStringList>& outcome) {
            finishRun(outcome.error, outcome.cancelled, outcome.outputs, inputs);
        });
}

// Ends a run in one of three ways. Cancellation is tested first, so a cancelled run shows no
// error. After a cancellation or an error, the result paths in the state remain those from before
// the run.
void ImageWatermarkModel::finishRun(const std::optional<ProcessingError>& error, bool cancelled,
                                    const QStringList& outputs, const QStringList& inputs)
{
    m_state.isProcessing = false;
    m_state.progressNumber = 0;
    m_state.progressTotal = 0;
    if (cancelled) {
        changed();
        return;
    }
    // `inputs` and m_inputNames still line up here because no load can replace the names during an
    // export. An error whose path is not among the inputs keeps its own file name.
    if (error) {
        m_state.error = error;
        // The message names the photo the user picked, not its working copy.
        if (const qsizetype index = inputs.indexOf(error->filePath()); index >= 0 && index < m_inputNames.size())
            m_state.error->setShownFileName(m_inputNames.at(index));
        changed();
        return;
    }
    m_state.resultPaths = outputs;
    m_state.resultInputPath = inputs.value(0);
    changed();
}

// Only signals the run. isProcessing stays true until finishRun() is called, so a new export
// cannot start in between.
void ImageWatermarkModel::cancel()
{
    if (m_state.isProcessing)
        m_runCancel.cancel();
}

void ImageWatermarkModel::dismissPickerNotice()
{
    clear(m_state.pickerNotice);
}

QString ImageWatermarkModel::pickerTitle() const
{
    const qsizetype n = m_state.inputPaths.size();
    return n == 0 ? AppLocalization::string(QStringLiteral("image-watermark.picker.idle"))
                  : AppLocalization::format(QStringLiteral("image-watermark.picker.reselect.format"), {qlonglong(n)});
}

// Both limits are exclusive: 0.75 and 1.35 themselves still read as standard.
QString ImageWatermarkModel::densityHint() const
{
    if (m_state.density < 0.75)
        return AppLocalization::string(QStringLiteral("image-watermark.density.hint.sparse"));
    if (m_state.density > 1.35)
        return AppLocalization::string(QStringLiteral("image-watermark.density.hint.dense"));
    return AppLocalization::string(QStringLiteral("image-watermark.density.hint.standard"));
}

QString ImageWatermarkModel::densityText() const
{
    // Cut, not rounded: a density of 1.289 shows as 128.
    return AppLocalization::format(QStringLiteral("image-watermark.density.format"),
                                   {qlonglong(std::trunc(m_state.density * 100))});
}

QString ImageWatermarkModel::opacityText() const
{
    return AppLocalization::format(QStringLiteral("image-watermark.opacity.format"),
                                   {qlonglong(std::trunc(m_state.opacity * 100))});
}

// Empty for fewer than two photos, where a count would add nothing.
QString ImageWatermarkModel::previewCountText() const
{
    const qsizetype n = m_state.inputPaths.size();
    return n < 2 ? QString()
                 : AppLocalization::format(QStringLiteral("image-watermark.preview.count.format"), {qlonglong(n)});
}

QString ImageWatermarkModel::exportTitle() const
{
    if (m_state.isProcessing)
        return AppLocalization::string(QStringLiteral("image-watermark.export.processing"));
    const qsizetype n = m_state.inputPaths.size();
    // With no photo loaded the title is the single-photo one, the same as for one photo.
    return n >= 2 ? AppLocalization::format(QStringLiteral("image-watermark.export.batch.format"), {qlonglong(n)})
                  : AppLocalization::string(QStringLiteral("image-watermark.export.single"));
}

QString ImageWatermarkModel::resultTitle() const
{
    return AppLocalization::string(m_state.removesMetadata ? QStringLiteral("image-watermark.result.cleaned")
                                                           : QStringLiteral("image-watermark.result.standard"));
}

QString ImageWatermarkModel::progressText() const
{
    if (!m_state.isProcessing)
        return {};
    // The number is 0 until the first progress report, so at least 1 is shown: a run over 5 photos
    // begins with "1 / 5".
    return QStringLiteral("%1 / %2").arg(qMax(1, m_state.progressNumber)).arg(m_state.progressTotal);
}
