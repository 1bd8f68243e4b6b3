/*
 * Takes a batch of photos from pick to per-photo result, with m_state as the single record the
 * screen draws from. A pick and a drop go through the same handlers into load, which fills the
 * inputs as their copies arrive. convert hands a snapshot of the inputs and the format to a
 * worker, and finishRun pairs the worker's steps with that snapshot by index. Two tokens stop the
 * worker: m_runCancel keeps the photo under way, while m_closed has it deleted. The worker does
 * not touch m_state; callbacks write it and then call changed().
 */
#include "Features/Conversion/ImageFormatConversionModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "Core/Services/ImageConversionService.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

constexpr EnumText<ImageOutputFormat> formatShortNames[] = {
    {ImageOutputFormat::Jpeg, u"JPG"},
    {ImageOutputFormat::Png, u"PNG"},
    {ImageOutputFormat::Heic, u"HEIC"},
    {ImageOutputFormat::Pdf, u"PDF"},
};

// The texts are lookup keys, not display strings: formatDescription passes them through
// AppLocalization.
constexpr EnumText<ImageOutputFormat> formatDescriptionKeys[] = {
    {ImageOutputFormat::Jpeg, u"通用且适合分享的图片格式"},
    {ImageOutputFormat::Png, u"适合透明背景和清晰图形"},
    {ImageOutputFormat::Heic, u"适合节省存储空间的高效格式"},
    {ImageOutputFormat::Pdf, u"每张图片将转换为独立 PDF 文件"},
};

constexpr EnumText<ImageOutputFormat> formatUnavailableKeys[] = {
    {ImageOutputFormat::Pdf, u"image-format.pdf-unavailable"},
    {ImageOutputFormat::Heic, u"image-format.heic-unavailable"},
};

// One photo of a run: its output, or why there is none.
struct ImageFormatConversionModel::PhotoStep {
    QString outputPath; // empty when it failed
    std::optional<ProcessingError> error;
};

// m_import reads the working root from m_environment, not from the moved-from parameter, so
// m_environment must stay declared before m_import in the class.
ImageFormatConversionModel::ImageFormatConversionModel(std::shared_ptr<PhotoPicker> picker, Environment environment,
                                                       QObject* parent)
    : ToolStateModel(parent), m_picker(std::move(picker)), m_environment(std::move(environment)),
      m_import(m_environment.workingRoot)
{
    if (!m_environment.exporter)
        m_environment.exporter = &FileExportService::live;
}

// This raises m_closed rather than m_runCancel, because a plain cancel would let the photo under
// way finish and count as an output.
ImageFormatConversionModel::~ImageFormatConversionModel()
{
    // Photos converted before the screen went keep their records; the photo under way is taken
    // back by the worker, which stops before the next.
    m_closed.cancel();
}

QString ImageFormatConversionModel::workingFolderPath() const
{
    return m_import.folderPath();
}

void ImageFormatConversionModel::pickPhotos()
{
    if (!isPickerDisabled())
        PhotoPicker::pickFor(m_picker.get(), this, maximumPhotoCount, pickerHandlers());
}

void ImageFormatConversionModel::dropFiles(const QStringList& paths)
{
    if (!isPickerDisabled())
        PhotoPicker::dropFor(paths, maximumPhotoCount, pickerHandlers());
}

// A refusal sets the notice alone, so photos picked earlier and their results stay. The notice
// goes with the next accepted load or when it is dismissed.
PhotoPickerHandlers ImageFormatConversionModel::pickerHandlers()
{
    return {[this](const QList<PhotoPickerItemPtr>& items) { load(items); },
            [this](const QString& refusal) {
                m_state.pickerNotice = refusal;
                changed();
            }};
}

void ImageFormatConversionModel::load(const QList<PhotoPickerItemPtr>& items)
{
    // The picker answers through a callback, so a run is checked for again here: replacing the
    // inputs now would delete working copies the worker still reads.
    if (items.isEmpty() || m_state.isProcessing)
        return;
    // The folder comes first, so a failure leaves the present inputs and results as they were and
    // only adds the error.
    if (!m_import.ensureFolder(m_state.error)) {
        changed();
        return;
    }
    // The copies are removed before the list is cleared, since the list holds their only paths
    // here.
    removeWorkingCopies(m_state.inputs);
    m_state.inputs.clear();
    m_state.results.clear();
    m_state.error.reset();
    m_state.importFeedback.reset();
    m_state.pickerNotice.reset();
    m_state.isLoading = true;
    m_loadRequested = int(items.size());
    // The older load stops copying; whatever it still delivers is removed on arrival.
    m_import.streamPhotos(
        this, items, QStringLiteral("convert-input"), QStringLiteral("jpg"),
        [this](const QString& copy, const QString& name) {
            // Each arrival is announced on its own, which lets the count and the thumbnails grow
            // while the rest are still being copied.
            m_state.inputs.append({copy, name});
            changed();
        },
        [this] {
            m_state.isLoading = false;
            // Compares what was asked for with what arrived: 5 picked and 4 copied gives {5, 4}. A
            // message exists only when there is something to tell, and only then is the feedback
            // kept.
            const MediaImportFeedback feedback{m_loadRequested, int(m_state.inputs.size())};
            if (feedback.message())
                m_state.importFeedback = feedback;
            // With no copy at all there is nothing to convert, so the load ends in an error as
            // well.
            if (m_state.inputs.isEmpty())
                m_state.error = ProcessingError::mediaNotAvailable();
            changed();
        });
    changed();
}

// A run takes its own copy of the format when it starts, so a change made meanwhile counts for the
// next run only.
void ImageFormatConversionModel::setFormat(ImageOutputFormat format)
{
    if (m_state.format == format || !isFormatAvailable(format))
        return;
    m_state.format = format;
    changed();
}

void ImageFormatConversionModel::convert()
{
    if (isActionDisabled())
        return;
    // The snapshot goes to both the worker and finishRun, so the index of a step means the same
    // photo in both.
    const QList<Input> inputs = m_state.inputs;
    // Each run needs a new token: one cancelled in the last run would stop this one before its
    // first photo.
    m_runCancel = CancellationToken();
    m_state.isProcessing = true;
    m_state.progressNumber = 0;
    m_state.progressTotal = int(inputs.size());
    changed();

    ToolRun::Options options;
    options.toolID = toolID;
    options.cancel = m_runCancel;
    options.progressInterval = 0; // every photo's number shows
    // Each photo stands on its own: a cancel keeps the photos already converted.
    options.cancelAfterWorkDiscards = false;
    // finishRun reads outcome.recorded itself and turns a refused record into a message on each
    // converted photo.
    options.recordFailure = ToolRun::RecordFailure::Ignored;
    options.countsTowardsReview = false;
    // The total is ignored here because progressTotal was set from the same inputs before the
    // start.
    options.onProgress = [this](qint64 number, qint64) {
        m_state.progressNumber = int(number);
        changed();
    };
    // The first function is the worker's and captures values only, never the model, which may be
    // gone before it ends. The second is given the outcome and updates the model.
    ToolRun::start(
        this, m_environment, std::move(options),
        // The worker holds the working folder, so a closed screen's folder goes as soon as it ends.
        [inputs, format = m_state.format, closed = m_closed,
         folder = m_import.folder()](const ToolRun::Context& context) {
            const FileExportService outputFolder = context.exporter();
            // Checked once before the loop, so a folder that cannot be written to is one error for
            // the run instead of the same failure on every photo.
            if (!QFileInfo(outputFolder.directoryPath()).isWritable())
                throw ProcessingError::unableToWrite();
            const ImageConversionService service(outputFolder);
            QList<PhotoStep> steps;
            // Both tokens are looked at between photos only. Cancelling during photo 3 of 5 lets
            // it finish, and the run returns 3 steps.
            for (qsizetype i = 0; i < inputs.size() && !context.cancel().isCancelled() && !closed.isCancelled(); ++i) {
                context.progress(i + 1, inputs.size());
                PhotoStep step;
                // Errors are caught per photo, so one bad file becomes a failed step and the loop
                // goes on with the next.
                try {
                    step.outputPath = service.convert(inputs[i].path, format);
                } catch (const ProcessingError& e) {
                    step.error = e;
                    step.error->setShownFileName(inputs[i].name); // not the working copy's
                } catch (const std::exception&) {
                    // Reported with the generic failure text.
                }
                // This must come before addOutput, so that a file about to be deleted is not
                // listed among the run's outputs.
                if (closed.isCancelled()) {
                    // The screen went while this photo was under way: it is nobody's.
                    if (!step.outputPath.isEmpty())
                        QFile::remove(step.outputPath);
                    break;
                }
                context.addOutput(step.outputPath);
                steps.append(step);
            }
            return steps;
        },
        [this, inputs](const ToolRun::Outcome<QList<PhotoStep>>& outcome) { finishRun(inputs, outcome); });
}

// Builds one result for each input, in input order, from a list of steps that may be shorter
// because the run was cancelled.
void ImageFormatConversionModel::finishRun(const QList<Input>& inputs,
                                           const ToolRun::Outcome<QList<PhotoStep>>& outcome)
{
    m_state.isProcessing = false;
    m_state.progressNumber = 0;
    m_state.progressTotal = 0;
    if (!outcome.result) {
        // Nothing was converted; the results of the previous run stay.
        m_state.error = outcome.error;
        changed();
        return;
    }
    // A history that refused the outputs leaves them unrecorded, each with the reason.
    const bool refused = !outcome.recorded && !outcome.outputs.isEmpty() && m_environment.history();
    QList<Result> results;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        Result result{inputs[i], std::nullopt, std::nullopt};
        // The order of the cases matters: the index is checked before the step is read. With 5
        // inputs and 3 steps, indexes 3 and 4 are reported as cancelled. Then come the photo's own
        // failure, a refused record and, last, success.
        if (i >= outcome.result->size())
            result.errorMessage = AppLocalization::string(QStringLiteral("image-format.cancelled"));
        else if (const PhotoStep& step = outcome.result->at(i); step.outputPath.isEmpty())
            result.errorMessage =
                step.error ? step.error->errorDescription() : AppLocalization::string(QStringLiteral("无法处理"));
        else if (refused)
            result.errorMessage = ProcessingError::unableToWrite().errorDescription();
        else
            result.outputPath = step.outputPath;
        results.append(result);
    }
    m_state.results = results;
    changed();
}

// Only raises the flag. isProcessing stays set until finishRun, so no second run can start while
// the worker finishes its photo.
void ImageFormatConversionModel::cancel()
{
    if (m_state.isProcessing)
        m_runCancel.cancel();
}

// Results with an output path land here and the others in failedResults(), so each result is in
// exactly one of the two lists.
QStringList ImageFormatConversionModel::outputPaths() const
{
    QStringList paths;
    for (const Result& result : m_state.results)
        if (result.outputPath)
            paths.append(*result.outputPath);
    return paths;
}

QList<ImageFormatConversionModel::Result> ImageFormatConversionModel::failedResults() const
{
    QList<Result> failed;
    for (const Result& result : m_state.results)
        if (!result.outputPath)
            failed.append(result);
    return failed;
}

bool ImageFormatConversionModel::isFormatAvailable(ImageOutputFormat format)
{
    return ImageConversionService::canConvert(format);
}

// An empty text doubles as the sign that the format can be chosen: the view enables a segment on
// it.
QString ImageFormatConversionModel::formatUnavailableReason(ImageOutputFormat format)
{
    // JPEG and PNG are always written, so only the other formats have a reason.
    const QString key = EnumTexts::text(formatUnavailableKeys, format);
    if (isFormatAvailable(format) || key.isEmpty())
        return {};
    return AppLocalization::string(key);
}

// The paths are good only while the working folder lives, so the view hands them on together with
// inputsOwner().
QList<PickedFile> ImageFormatConversionModel::pickedInputs() const
{
    QList<PickedFile> files;
    for (const Input& input : m_state.inputs)
        files << PickedFile{input.path, input.name};
    return files;
}

QString ImageFormatConversionModel::shortName(ImageOutputFormat format)
{
    return EnumTexts::text(formatShortNames, format);
}

QString ImageFormatConversionModel::formatDescription(ImageOutputFormat format)
{
    const QString key = EnumTexts::text(formatDescriptionKeys, format);
    return key.isEmpty() ? QString() : AppLocalization::string(key);
}

QString ImageFormatConversionModel::pickerTitle() const
{
    return AppLocalization::string(m_state.inputs.isEmpty() ? QStringLiteral("image-format.select-images")
                                                            : QStringLiteral("image-format.add-images"));
}

QString ImageFormatConversionModel::pickerSubtitle() const
{
    const qsizetype n = m_state.inputs.size();
    if (n == 0)
        return AppLocalization::string(QStringLiteral("image-format.maximum-hint"));
    return AppLocalization::formatCount(n, L10N_KEY("image-format.selected-count.one.format"),
                                        L10N_KEY("image-format.selected-count.format"), {qlonglong(n)});
}

QString ImageFormatConversionModel::countText() const
{
    const qsizetype n = m_state.inputs.size();
    return AppLocalization::formatCount(n, L10N_KEY("image-format.count.one.format"),
                                        L10N_KEY("image-format.count.format"), {qlonglong(n)});
}

QString ImageFormatConversionModel::actionTitle() const
{
    // Before the worker reports its first photo the number is still 0; qMax makes the title start
    // at 1 of N rather than 0 of N.
    if (m_state.isProcessing)
        return AppLocalization::format(QStringLiteral("image-format.progress.format"),
                                       {qlonglong(qMax(1, m_state.progressNumber)), qlonglong(m_state.progressTotal)});
    return AppLocalization::format(QStringLiteral("image-format.convert-to.format"), {shortName(m_state.format)});
}

// The fallback is needed: the view builds this text for converted results too, and those have no
// error message.
QString ImageFormatConversionModel::failureRowText(const Result& result)
{
    return AppLocalization::format(QStringLiteral("image-format.failed-item.format"),
                                   {result.input.name, result.errorMessage.value_or(AppLocalization::string(
                                                           QStringLiteral("image-format.failed")))});
}

void ImageFormatConversionModel::removeWorkingCopies(const QList<Input>& inputs)
{
    QStringList paths;
    for (const Input& input : inputs)
        paths.append(input.path);
    m_import.removeCopies(paths);
}
