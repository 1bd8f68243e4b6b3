/*
 * Drives batch photo compression for a screen: photos are picked or dropped, copied into a working
 * folder, compressed by quality level or to a byte target, and paired with their results for
 * comparison. Both ways in share the same handlers and lead through load() and finishLoad() to the
 * input list that compress() hands to a ToolRun job. The job works on copies of the settings, and
 * its finishing callback writes the outcome into m_state. The loading and processing flags decide
 * which steps may start, and changed() announces new state.
 */
#include "Features/Conversion/ImageCompressionModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ToolRun.h"
#include "Core/Services/ImageConversionService.h"
#include "Shared/ByteCountFormatter.h"

#include <cmath>

// These texts serve as localization keys, like those passed to string() below, so rewording one
// asks for a different key.
constexpr EnumText<CompressionLevel> levelTitleKeys[] = {
    {CompressionLevel::Light, u"轻度 (画质优先)"},
    {CompressionLevel::Standard, u"标准 (推荐均衡)"},
    {CompressionLevel::High, u"强力 (极致体积)"},
};

// The percentages are wording only; compress() passes on the level itself, not a figure from here.
constexpr EnumText<CompressionLevel> levelDescriptionKeys[] = {
    {CompressionLevel::Light, u"画质优先（约 85% 质量）：适合珍贵回忆和摄影作品，体积适度减小，肉眼几乎无区别。"},
    {CompressionLevel::Standard, u"推荐标准（约 65% 质量）：兼顾清晰度与文件体积，通常可节省 50%~70% 空间。"},
    {CompressionLevel::High, u"极限压缩（约 42% 质量）：适合社交软件传图、邮箱附件和各类有大小限制的报名上传。"},
};

qint64 CompressionTargetUnits::bytesPerUnit(CompressionTargetUnit unit)
{
    // Decimal units: 500 KB is 500,000 bytes, not 512,000.
    return unit == CompressionTargetUnit::Kilobytes ? 1000 : 1'000'000;
}

// What the job returns to the finishing callback.
struct ImageCompressionModel::RunResult {
    QStringList outputs;
    qint64 outputBytes = 0;
};

// m_import reads workingRoot from the member because the parameter has been moved from by then.
// This needs m_environment to be declared before m_import.
ImageCompressionModel::ImageCompressionModel(std::shared_ptr<PhotoPicker> picker, Environment environment,
                                             QObject* parent)
    : ToolStateModel(parent), m_picker(std::move(picker)), m_environment(std::move(environment)),
      m_import(m_environment.workingRoot)
{
    // Runs take their exporter from the environment, so one left unset falls back to the live
    // service.
    if (!m_environment.exporter)
        m_environment.exporter = &FileExportService::live;
}

ImageCompressionModel::~ImageCompressionModel()
{
    // A run still going stops at its next photo and takes its outputs back; the working
    // folder goes when the last job holding it ends.
    m_runCancel.cancel();
}

QString ImageCompressionModel::workingFolderPath() const
{
    return m_import.folderPath();
}

const QList<ImageCompressionModel::SizeChip>& ImageCompressionModel::sizeChips()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<SizeChip> chips{
        {QStringLiteral("100 KB"), QStringLiteral("100"), CompressionTargetUnit::Kilobytes},
        {QStringLiteral("200 KB"), QStringLiteral("200"), CompressionTargetUnit::Kilobytes},
        {QStringLiteral("500 KB"), QStringLiteral("500"), CompressionTargetUnit::Kilobytes},
        {QStringLiteral("1 MB"), QStringLiteral("1"), CompressionTargetUnit::Megabytes},
        {QStringLiteral("2 MB"), QStringLiteral("2"), CompressionTargetUnit::Megabytes},
    };
    return chips;
}

bool ImageCompressionModel::isChipSelected(const SizeChip& chip) const
{
    // Compares text and unit, not bytes: "1000" in kilobytes equals 1 MB in size but does not
    // light the 1 MB chip.
    return m_state.targetText == chip.value && m_state.targetUnit == chip.unit;
}

void ImageCompressionModel::chooseChip(const SizeChip& chip)
{
    m_state.targetText = chip.value;
    m_state.targetUnit = chip.unit;
    changed();
}

void ImageCompressionModel::setComparisonIndex(int index)
{
    // With no results every index is out of range. Choosing the current index again announces
    // nothing.
    if (index < 0 || index >= m_state.resultPaths.size() || index == m_state.comparisonIndex)
        return;
    m_state.comparisonIndex = index;
    changed();
}

// An empty result means the typed text gives no usable target; the action is then disabled and
// compress() returns.
std::optional<qint64> ImageCompressionModel::parsedTargetByteCount() const
{
    return ImageConversionService::targetByteCount(m_state.targetText,
                                                   CompressionTargetUnits::bytesPerUnit(m_state.targetUnit));
}

void ImageCompressionModel::pickPhotos()
{
    if (!isPickerDisabled())
        PhotoPicker::pickFor(m_picker.get(), this, maximumPhotoCount, pickerHandlers());
}

void ImageCompressionModel::dropFiles(const QStringList& paths)
{
    if (!isPickerDisabled())
        PhotoPicker::dropFor(paths, maximumPhotoCount, pickerHandlers());
}

PhotoPickerHandlers ImageCompressionModel::pickerHandlers()
{
    return {[this](const QList<PhotoPickerItemPtr>& items) { load(items); },
            [this](const QString& refusal) {
                // A refusal only sets the notice; the photos and results already there stay.
                m_state.pickerNotice = refusal;
                changed();
            }};
}

void ImageCompressionModel::load(const QList<PhotoPickerItemPtr>& items)
{
    // A run reads the working copies that a finished import would replace, so no import may start
    // during one.
    if (items.isEmpty() || m_state.isProcessing)
        return;
    // If the import cannot start, only the error changes and the photos loaded before remain.
    if (!m_import.startPhotos(this, items, QStringLiteral("compress-input"), QStringLiteral("jpg"),
                              [this](const WorkingCopyImport::Photos& photos) { finishLoad(photos); })) {
        m_state.error = ProcessingError::unableToWrite();
        changed();
        return;
    }
    m_state.error.reset();
    m_state.pickerNotice.reset();
    // Keeps compress() from starting until finishLoad() has put the new copies in place.
    m_state.isLoading = true;
    changed();
}

void ImageCompressionModel::finishLoad(const WorkingCopyImport::Photos& photos)
{
    m_state.isLoading = false;
    // An import that brought nothing still goes on below, so the former photos and results are
    // cleared as well.
    if (photos.copies.isEmpty())
        m_state.error = ProcessingError::mediaNotAvailable();
    // Has to run while m_state.inputPaths still lists the old copies; the next line overwrites it.
    m_import.removeCopies(m_state.inputPaths, photos.copies);
    m_state.inputPaths = photos.copies;
    // Runs parallel to the input paths: compress() uses a path's index to find the name to show in
    // an error.
    m_inputNames = photos.names;
    m_state.totalInputBytes = photos.totalBytes;
    // The results belong to the former photos, so they must not be paired with the new ones.
    m_state.resultPaths.clear();
    m_state.resultInputPaths.clear();
    m_state.comparisonIndex = 0;
    changed();
}

bool ImageCompressionModel::isActionDisabled() const
{
    // An empty photo list is not considered here; compress() checks for it itself.
    return m_state.isProcessing || m_state.isLoading
           || (m_state.mode == CompressionMode::TargetSize && !parsedTargetByteCount());
}

void ImageCompressionModel::compress()
{
    if (m_state.inputPaths.isEmpty() || m_state.isProcessing || m_state.isLoading)
        return;
    // Stays empty in level mode, which is how the job below tells the two modes apart.
    std::optional<qint64> target;
    if (m_state.mode == CompressionMode::TargetSize) {
        target = parsedTargetByteCount();
        if (!target)
            return;
    }
    // Fixed now, so later changes to the state do not reach a run under way.
    const QStringList inputs = m_state.inputPaths;
    const CompressionLevel level = m_state.level;
    m_state.isProcessing = true;
    m_state.progressNumber = 0;
    m_state.progressTotal = int(inputs.size());
    changed();

    ToolRun::Options options = ToolRun::freshOptions(toolID, m_runCancel);
    // The run holds the working folder, so the input copies outlast this model if it is destroyed
    // first.
    options.hold = m_import.folder();
    // The results stay on screen when the history refuses them; only the review count waits.
    options.recordFailure = ToolRun::RecordFailure::Ignored;
    options.onProgress = ToolRun::stepProgress(m_state.progressNumber, m_state.isProcessing, [this] { changed(); });
    // The first function is the job and does not capture this, so it never touches the model; the
    // second one brings the outcome into the state.
    ToolRun::start(
        this, m_environment, std::move(options),
        [inputs, level, target](const ToolRun::Context& context) {
            const ImageConversionService service(context.exporter());
            const ImageConversionService::BatchControl control = context.batchControl();
            RunResult result;
            // The third argument carries the run's control; the second picks the overload, a byte
            // count or a level.
            result.outputs =
                target ? service.compress(inputs, *target, control) : service.compress(inputs, level, control);
            context.addOutputs(result.outputs);
            for (const QString& path : std::as_const(result.outputs))
                result.outputBytes += ByteCountFormatter::fileSize(path);
            return result;
        },
        [this, inputs](ToolRun::Outcome<RunResult> outcome) {
            // Reset whatever the outcome. One with neither error nor result leaves the earlier
            // results standing.
            m_state.isProcessing = false;
            m_state.progressNumber = 0;
            m_state.progressTotal = 0;
            if (outcome.error) {
                m_state.error = outcome.error;
                // The message names the photo the user picked, not its working copy.
                if (const qsizetype index = inputs.indexOf(outcome.error->filePath());
                    index >= 0 && index < m_inputNames.size())
                    m_state.error->setShownFileName(m_inputNames.at(index));
            } else if (outcome.result) {
                // Taken from the captured list the job was given, so that input and output at the
                // same index belong together in comparisonPair().
                m_state.resultInputPaths = inputs;
                qint64 inputBytes = 0;
                for (const QString& path : inputs)
                    inputBytes += ByteCountFormatter::fileSize(path);
                m_state.resultInputBytes = inputBytes;
                m_state.resultPaths = outcome.result->outputs;
                m_state.totalOutputBytes = outcome.result->outputBytes;
                m_state.comparisonIndex = 0;
            }
            changed();
        });
}

// Only asks the run to stop; the processing flag is cleared later by the finishing callback.
void ImageCompressionModel::cancel()
{
    if (m_state.isProcessing)
        m_runCancel.cancel();
}

QString ImageCompressionModel::pickerTitle() const
{
    const qsizetype n = m_state.inputPaths.size();
    return n == 0 ? AppLocalization::string(QStringLiteral("选择待压缩图片"))
                  : AppLocalization::format(QStringLiteral("重新选择图片 (已选 %lld 张)"), {qlonglong(n)});
}

QString ImageCompressionModel::pickerSubtitle() const
{
    const qsizetype n = m_state.inputPaths.size();
    return n == 0 ? AppLocalization::string(QStringLiteral("支持单张或最多 50 张批量压缩"))
                  : AppLocalization::formatCount(qlonglong(n), L10N_KEY("image-compression.loaded.one.format"),
                                                 L10N_KEY("已加载 %lld 张图片，随时可开始压缩"), {qlonglong(n)});
}

QString ImageCompressionModel::actionTitle() const
{
    if (m_state.isProcessing)
        return AppLocalization::string(QStringLiteral("正在批量压缩..."));
    // No photo and one photo share the plain title; the count appears from two on.
    const qsizetype n = m_state.inputPaths.size();
    return n < 2 ? AppLocalization::string(QStringLiteral("开始压缩"))
                 : AppLocalization::format(QStringLiteral("一键批量压缩 (%lld 张)"), {qlonglong(n)});
}

QString ImageCompressionModel::progressText() const
{
    if (!m_state.isProcessing)
        return {};
    // Before the first report the number is 0, so a batch of five starts as "1 / 5" rather than "0
    // / 5".
    return QStringLiteral("%1 / %2").arg(qMax(1, m_state.progressNumber)).arg(m_state.progressTotal);
}

QString ImageCompressionModel::levelTitleKey(CompressionLevel level)
{
    return EnumTexts::text(levelTitleKeys, level);
}

QString ImageCompressionModel::levelDescriptionKey(CompressionLevel level)
{
    return EnumTexts::text(levelDescriptionKeys, level);
}

int ImageCompressionModel::savedPercent(qint64 inputBytes, qint64 outputBytes)
{
    if (inputBytes <= 0)
        return 0;
    // A file that grew counts as nothing saved: 800 to 900 bytes gives 0. From 3000 to 1000 bytes
    // 66.7 is rounded to 67.
    const double saved = double(qMax<qint64>(inputBytes - outputBytes, 0));
    return int(std::round(saved / double(inputBytes) * 100.0));
}

std::optional<std::pair<QString, QString>> ImageCompressionModel::comparisonPair() const
{
    const qsizetype count = m_state.resultPaths.size();
    // Lists of different length cannot be paired by index, so no comparison is offered.
    if (count == 0 || m_state.resultInputPaths.size() != count)
        return std::nullopt;
    // Keeps the index in range: with three results, 7 becomes 2 and -1 becomes 0. The check above
    // ensures that count - 1 is not negative.
    const qsizetype k = qMin<qsizetype>(count - 1, qMax(0, m_state.comparisonIndex));
    return std::make_pair(m_state.resultInputPaths[k], m_state.resultPaths[k]);
}
