/*
 * Holds the state of one crop and resize session in m_state and changes it mainly through act(),
 * which runs a change, compares the width and height texts with their earlier values, lets
 * fieldChanged() answer each difference and then calls changed(). Texts and crop box depend on
 * each other, so isUpdatingDimensionsFromCrop marks texts written by code and keeps the rules from
 * answering their own writes; a queued call lowers it later. Loading and exporting hand their work
 * to m_import and ToolRun, whose callbacks come back through act() with an error or a result.
 */
#include "Features/Enhancement/CropModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ToolRun.h"
#include "Features/Enhancement/CropSizeText.h"
#include "Features/Enhancement/ImageResizeService.h"
#include "Features/Enhancement/SinglePictureEdit.h"

#include <QFile>
#include <QMetaObject>

#include <algorithm>
#include <cmath>

// What the load job passes to finishLoad(). When the job finds no usable picture it sets the
// inherited error and leaves both fields empty.
struct CropModel::LoadOutcome : WorkingCopyImport::Outcome {
    QImage preview;
    QSize sourceSize;
};

// m_import reads the path from m_environment, not from the moved-from parameter, so m_environment
// must stay declared before m_import.
CropModel::CropModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent)
    : CropCanvasModel(parent), m_picker(std::move(picker)), m_environment(std::move(environment)),
      m_import(m_environment.workingRoot)
{
    if (!m_environment.exporter)
        m_environment.exporter = &FileExportService::live;
}

// The working folder goes when the last job holding it ends.
CropModel::~CropModel() = default;

QSizeF CropModel::turnedSize() const
{
    const QSize size = m_state.sourceSize;
    // An odd number of quarter turns swaps the sides: 4000 x 3000 with one turn is 3000 x 4000,
    // with two turns 4000 x 3000 again.
    return (m_state.rotationTurns & 1) ? QSizeF(size.height(), size.width()) : QSizeF(size);
}

CropCanvasModel::ViewFields CropModel::viewFields()
{
    // The values are matched by position, so their order must follow the order ViewFields expects.
    return {m_state.box,
            m_state.zoomScale,
            m_state.panOffset,
            m_state.lastPanOffset,
            m_state.keepsAspectRatio,
            m_state.isInteractingWithCropBox,
            m_state.dragStartOrigin,
            m_state.resizeStartBox,
            m_state.rotationTurns,
            m_state.width,
            m_state.height,
            m_state.socialPreset};
}

template <typename Action>
void CropModel::act(Action action)
{
    // An action runs whole; then each size text it changed gets its change rule, width first.
    const QString width = m_state.width;
    const QString height = m_state.height;
    action();
    if (m_state.width != width)
        fieldChanged(SizeField::Width);
    // A locked width edit ends up here too: updateHeight() has rewritten the height, but it raised
    // the guard first, so fieldChanged() returns at once and the two rules do not chase each
    // other.
    if (m_state.height != height)
        fieldChanged(SizeField::Height);
    changed();
}

template <typename Action>
void CropModel::actWithSpring(CropSpring spring, Action action)
{
    // Sent before the state changes, so a listener knows the spring by the time changed() runs.
    emit springRequested(spring);
    act(std::move(action));
}

void CropModel::pickPhoto()
{
    SinglePictureEditBase::pickOne(m_picker.get(), this, [this](const PhotoPickerItemPtr& item) { load(item); });
}

void CropModel::dropFiles(const QStringList& paths)
{
    SinglePictureEditBase::dropOne(
        paths, [this](const PhotoPickerItemPtr& item) { load(item); },
        [this](const QString&) { act([&] { m_state.error = ProcessingError::mediaNotAvailable(); }); });
}

void CropModel::load(const PhotoPickerItemPtr& item)
{
    if (!item)
        return;
    const bool started = m_import.startPhoto<LoadOutcome>(
        this, item, QStringLiteral("resize-input"), QStringLiteral("jpg"),
        [](const QString& copy, LoadOutcome& outcome) {
            // The header gives the full size; the screen draws a proxy of at most 2560.
            const std::optional<QSize> size = ImageFileRenderer::uprightPixelSize(copy);
            std::optional<QImage> preview =
                SharedImageProcessingContext::downsampledImage(copy, CropModel::displayMaximumSide);
            // Both are needed: the size for the geometry and the proxy for drawing. Failing here
            // leaves the earlier photo in place, because finishLoad() stops at the error.
            if (!size || size->isEmpty() || !preview || preview->isNull()) {
                outcome.error = ProcessingError::mediaNotAvailable();
                return;
            }
            // Painted (and turned while painting) on the GUI thread: in the painter's own
            // format, so no paint converts the picture again.
            outcome.preview = preview->convertToFormat(preview->hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                                  : QImage::Format_RGB32);
            outcome.sourceSize = *size;
        },
        [this](const LoadOutcome& outcome) { finishLoad(outcome); });
    // isLoading is raised after startPhoto() has returned, which relies on finishLoad() coming
    // later and not from inside that call.
    act([&] {
        if (!started) {
            m_state.error = ProcessingError::unableToWrite();
            return;
        }
        m_state.error.reset();
        m_state.isLoading = true;
    });
}

void CropModel::finishLoad(const LoadOutcome& outcome)
{
    act([&] {
        m_state.isLoading = false;
        // The error leaves before any field of the photo is replaced, so the earlier picture, box
        // and texts survive a failed load.
        if (outcome.error) {
            m_state.error = outcome.error;
            return;
        }
        // The replaced working copy is deleted unless the last result was made from it, as
        // resultInputPath still names that file.
        if (!m_state.inputPath.isEmpty() && m_state.inputPath != m_state.resultInputPath)
            QFile::remove(m_state.inputPath);
        m_state.inputPath = outcome.copy;
        m_state.previewImage = outcome.preview;
        m_state.sourceSize = outcome.sourceSize;
        m_state.width = QString::number(outcome.sourceSize.width());
        m_state.height = QString::number(outcome.sourceSize.height());
        // The turns and sourceSize must be set before the box is computed below, since
        // turnedSize() reads both.
        m_state.rotationTurns = 0;
        m_state.zoomScale = 1;
        m_state.panOffset = m_state.lastPanOffset = QSizeF(0, 0);
        m_state.keepsAspectRatio = false;
        // Called directly because act() reacts to changed texts only. A 1000 x 1000 photo loaded
        // over the initial texts "1000" and "1000" changes neither, and would otherwise keep the
        // old box.
        applyTargetAspectRatio(outcome.sourceSize.width(), outcome.sourceSize.height());
        m_state.resultPath.clear();
    });
}

void CropModel::editWidth(const QString& text)
{
    act([&] { m_state.width = text; });
}

void CropModel::editHeight(const QString& text)
{
    act([&] { m_state.height = text; });
}

void CropModel::setKeepsAspectRatio(bool on)
{
    // Switching the lock leaves texts and box as they are; it decides how the next size edit is
    // read.
    act([&] { m_state.keepsAspectRatio = on; });
}

void CropModel::fieldChanged(SizeField field)
{
    // Texts that code wrote, or that change during a drag, already follow from the box. Answering
    // them would refit the box to its own rounded size.
    if (m_state.isUpdatingDimensionsFromCrop || m_state.isInteractingWithCropBox)
        return;
    if (m_state.keepsAspectRatio) {
        // Under the lock each field derives the other one from the box.
        if (field == SizeField::Width)
            updateHeight();
        else
            updateWidth();
        return;
    }
    if (m_state.width.isEmpty())
        return;
    // Without the lock both texts together set the ratio: "1200" and "800" refit the box to
    // 1200:800. A half-typed or zero value leaves the box alone.
    const std::optional<qint64> w = CropSizeText::integer(m_state.width);
    const std::optional<qint64> h = CropSizeText::integer(m_state.height);
    if (w && h && *w > 0 && *h > 0)
        applyTargetAspectRatio(*w, *h);
}

std::optional<double> CropModel::cropPixelRatio() const
{
    return CropGeometry::pixelRatio(m_state.box, turnedSize());
}

void CropModel::updateHeight()
{
    // Read as a decimal, so "1200.5" still drives the other field, although the unlocked rule
    // accepts whole numbers only.
    const std::optional<double> w = CropSizeText::decimal(m_state.width);
    if (!w || !(*w > 0))
        return;
    const std::optional<double> ratio = cropPixelRatio();
    if (!ratio)
        return;
    // The height follows from the box: width 1200 at a ratio of 1.5 gives 800.
    const std::optional<qint64> newHeight = CropSizeText::rounded(*w / *ratio);
    const std::optional<qint64> wholeWidth = CropSizeText::truncated(*w);
    // Values beyond 64 bits change nothing.
    if (!newHeight || !wholeWidth)
        return;
    // Raised before the height is written, because act() compares the height right after this rule
    // returns.
    m_state.isUpdatingDimensionsFromCrop = true;
    // At least one pixel: width 1 at a ratio of 3 gives 0.33, which rounds to 0 and is lifted to
    // 1.
    m_state.height = QString::number(std::max<qint64>(*newHeight, 1));
    // The box is refitted to the rounded pair. At 1000 and 1.5 the height is 667, so the box now
    // aims at 1000:667.
    applyTargetAspectRatio(*wholeWidth, std::max<qint64>(*newHeight, 1));
    scheduleGuardClear();
}

// The mirror of updateHeight(): the ratio is multiplied, so height 800 at 1.5 gives width 1200.
void CropModel::updateWidth()
{
    const std::optional<double> h = CropSizeText::decimal(m_state.height);
    if (!h || !(*h > 0))
        return;
    const std::optional<double> ratio = cropPixelRatio();
    if (!ratio)
        return;
    const std::optional<qint64> newWidth = CropSizeText::rounded(*ratio * *h);
    const std::optional<qint64> wholeHeight = CropSizeText::truncated(*h);
    if (!newWidth || !wholeHeight)
        return;
    m_state.isUpdatingDimensionsFromCrop = true;
    m_state.width = QString::number(std::max<qint64>(*newWidth, 1));
    applyTargetAspectRatio(std::max<qint64>(*newWidth, 1), *wholeHeight);
    scheduleGuardClear();
}

void CropModel::scheduleGuardClear()
{
    // Runs after the change rules of this write, which must still see the flag set.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Several writes can queue several clears. The first lowers the flag and the others
            // stop here, without another changed().
            if (!m_state.isUpdatingDimensionsFromCrop)
                return;
            m_state.isUpdatingDimensionsFromCrop = false;
            changed();
        },
        Qt::QueuedConnection);
}

// Call it inside an act(): it announces nothing itself, and the guard must be up when that act
// compares the texts.
void CropModel::setTextsFromCode(const QString& width, const QString& height)
{
    m_state.isUpdatingDimensionsFromCrop = true;
    m_state.width = width;
    m_state.height = height;
    scheduleGuardClear();
}

void CropModel::applySocialPreset(SocialCropPreset preset)
{
    actWithSpring(CropSpring{}, [&] { lockToSocialPreset(preset); });
}

void CropModel::applyAvatarPreset()
{
    // isAvatarChipSelected() compares with the same 800 x 800, so the two must change together.
    actWithSpring(CropSpring{}, [&] { lockToSize(800, 800); });
}

void CropModel::applyOriginalRatio()
{
    if (!hasPhoto())
        return;
    // Uses the turned size, so a 4000 x 3000 photo after one turn locks to 3000 x 4000.
    actWithSpring(CropSpring{}, [&] {
        const QSizeF size = turnedSize();
        lockToSize(qint64(size.width()), qint64(size.height()));
    });
}

void CropModel::chooseFreeRatio()
{
    act([&] { m_state.keepsAspectRatio = false; });
}

bool CropModel::isOriginalRatio() const
{
    if (!hasPhoto())
        return false;
    return CropSizeText::matchesRatio(m_state.width, m_state.height, turnedSize());
}

bool CropModel::isSocialChipSelected(SocialCropPreset preset) const
{
    // The height is left out, so the chip stays selected when only the height differs;
    // isPresetCardSelected() checks it as well. The width is compared as text, so "01080" does not
    // match 1080.
    return m_state.keepsAspectRatio && m_state.socialPreset == preset
           && m_state.width == QString::number(SocialCropPresets::outputWidth(preset));
}

bool CropModel::isAvatarChipSelected() const
{
    return m_state.keepsAspectRatio && m_state.width == QLatin1String("800") && m_state.height == QLatin1String("800");
}

bool CropModel::isPresetCardSelected(SocialCropPreset preset) const
{
    const qint64 width = SocialCropPresets::outputWidth(preset);
    return isSocialChipSelected(preset)
           && m_state.height == QString::number(SocialCropPresets::outputHeight(preset, width));
}

void CropModel::applyTargetAspectRatio(qint64 targetWidth, qint64 targetHeight)
{
    // Falls back to the centred box when the geometry yields none for these sizes.
    m_state.box =
        CropGeometry::targetRatioBox(turnedSize(), targetWidth, targetHeight).value_or(CropGeometry::centredBox);
}

void CropModel::handleDragEnded()
{
    act([&] {
        m_state.resizeStartBox.reset();
        // Under the lock the fields keep the size the user or a preset set.
        if (!m_state.keepsAspectRatio) {
            // With no pixel size for the box, both texts stay as they were.
            if (const std::optional<QSize> pixels = CropGeometry::pixelSize(m_state.box, turnedSize()))
                setTextsFromCode(QString::number(pixels->width()), QString::number(pixels->height()));
        }
    });
    // A separate act, so the first one compares its texts while the drag still counts as running.
    // No text changes here, so no rule runs and the box stays where the user left it.
    act([&] { m_state.isInteractingWithCropBox = false; });
}

void CropModel::resetRotation()
{
    actWithSpring(CropSpring{}, [&] {
        // The turns go first, so recentreFields() meets the unturned turnedSize().
        m_state.rotationTurns = 0;
        recentreFields();
    });
}

void CropModel::setFullScreenCropPresented(bool presented)
{
    // Only opening needs a photo; closing is accepted without one.
    if (presented && !hasPhoto())
        return;
    act([&] { m_state.isFullScreenCropPresented = presented; });
}

CropModel::EditorFields CropModel::editorFields() const
{
    return {m_state.rotationTurns, m_state.box,    m_state.zoomScale,        m_state.panOffset,
            m_state.width,         m_state.height, m_state.keepsAspectRatio, m_state.socialPreset};
}

void CropModel::commitEditorFields(const EditorFields& fields)
{
    act([&] {
        // The guard keeps the size rules from re-deriving what the editor wrote.
        m_state.isUpdatingDimensionsFromCrop = true;
        // Keeps the turns within 0 to 3, negative counts included: 5 becomes 1 and -1 becomes 3.
        const int turns = fields.rotationTurns & 3;
        m_state.box = fields.box;
        m_state.zoomScale = std::clamp(fields.zoomScale, CropGeometry::minimumZoom, CropGeometry::maximumZoom);
        m_state.panOffset = m_state.lastPanOffset = fields.panOffset;
        m_state.rotationTurns = turns;
        m_state.width = fields.width;
        m_state.height = fields.height;
        m_state.keepsAspectRatio = fields.keepsAspectRatio;
        m_state.socialPreset = fields.socialPreset;
        m_state.isFullScreenCropPresented = false;
    });
    scheduleGuardClear();
}

void CropModel::setGuideSheetPresented(bool presented)
{
    act([&] { m_state.isGuideSheetPresented = presented; });
}

void CropModel::resize()
{
    if (m_state.inputPath.isEmpty() || m_state.isProcessing)
        return;
    // Only the form is checked here: "" and "12.5" start nothing and raise no error, while "0" is
    // a whole number and goes on into the job.
    const std::optional<qint64> width = CropSizeText::integer(m_state.width);
    const std::optional<qint64> height = CropSizeText::integer(m_state.height);
    if (!width || !height)
        return;
    // The job holds its own copy of the values, so edits made during the export do not reach it.
    const ImageResizeService::Job job{m_state.inputPath, *width, *height, m_state.box, m_state.rotationTurns};
    act([&] { m_state.isProcessing = true; });
    ToolRun::start(
        this, m_environment, SinglePictureEditBase::exportOptions(toolID, m_import),
        [job, exporter = m_environment.exporter](const ToolRun::Context& context) {
            QString output;
            try {
                output = ImageResizeService::run(exporter, job);
            } catch (const ProcessingError&) {
                // Passed on unchanged, so the user sees the specific reason and not the general
                // one below.
                throw;
            } catch (const std::exception&) {
                // A size the picture cannot be made at (the allocation failed).
                throw ProcessingError::invalidImageDimensions();
            }
            context.addOutput(output);
            return output;
        },
        [this, input = job.inputPath](const ToolRun::Outcome<QString>& outcome) {
            act([&] {
                m_state.isProcessing = false;
                // A failed export leaves the earlier resultPath and resultInputPath as they were.
                if (outcome.error) {
                    m_state.error = outcome.error;
                    return;
                }
                m_state.resultPath = outcome.result.value_or(QString());
                // The path the job was started with; inputPath may name another photo by now.
                m_state.resultInputPath = input;
            });
        });
}

void CropModel::dismissError()
{
    // Without an error there is nothing to announce, so changed() is not called.
    if (m_state.error)
        act([&] { m_state.error.reset(); });
}

QString CropModel::actionTitle() const
{
    return AppLocalization::string(m_state.isProcessing ? QStringLiteral("正在裁剪导出...")
                                                        : QStringLiteral("裁剪并导出 JPG"));
}

QString CropModel::footerTip() const
{
    if (!m_state.keepsAspectRatio)
        return AppLocalization::string(QStringLiteral("选择上方预设即可快速吸附锁定比例"));
    // The subtitle is a key itself and is looked up before it fills the second placeholder; the
    // ratio text goes in as it is.
    return AppLocalization::format(QStringLiteral("当前比例：%@（%@）"),
                                   {SocialCropPresets::ratioText(m_state.socialPreset),
                                    AppLocalization::string(SocialCropPresets::subtitle(m_state.socialPreset))});
}
