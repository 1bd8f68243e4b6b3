#include "Features/Conversion/ImageCompressionModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Core/Services/ImageConversionService.h"
#include "Shared/ByteCountFormatter.h"

#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace CompressionModes {
QString rawValue(CompressionMode mode)
{
    return mode == CompressionMode::Preset ? QStringLiteral("推荐画质档位") : QStringLiteral("指定目标大小");
}
const QList<CompressionMode>& allCases()
{
    static const QList<CompressionMode> cases{CompressionMode::Preset, CompressionMode::TargetSize};
    return cases;
}
} // namespace CompressionModes

namespace CompressionTargetUnits {
QString rawValue(CompressionTargetUnit unit)
{
    return unit == CompressionTargetUnit::Kilobytes ? QStringLiteral("KB") : QStringLiteral("MB");
}
const QList<CompressionTargetUnit>& allCases()
{
    static const QList<CompressionTargetUnit> cases{CompressionTargetUnit::Kilobytes, CompressionTargetUnit::Megabytes};
    return cases;
}
qint64 bytesPerUnit(CompressionTargetUnit unit)
{
    return unit == CompressionTargetUnit::Kilobytes ? 1000 : 1'000'000;
}
} // namespace CompressionTargetUnits

struct ImageCompressionModel::LoadOutcome {
    QStringList paths;
    QStringList names; // the picked files' own names, entry i for paths[i]
    qint64 totalBytes = 0;
};

struct ImageCompressionModel::RunOutcome {
    QStringList outputs;
    qint64 outputBytes = 0;
    std::optional<ProcessingError> error;
    bool cancelled = false;
};

ImageCompressionModel::Environment ImageCompressionModel::Environment::live()
{
    Environment environment;
    environment.exporter = &FileExportService::live;
    if (HistoryContainer* container = HistoryContainer::shared())
        environment.history = &container->mainContext();
    return environment;
}

ImageCompressionModel::ImageCompressionModel(std::shared_ptr<PhotoPicker> picker, Environment environment,
                                             QObject* parent)
    : QObject(parent), m_picker(std::move(picker)), m_environment(std::move(environment))
{
    if (!m_environment.exporter)
        m_environment.exporter = &FileExportService::live;
}

ImageCompressionModel::~ImageCompressionModel()
{
    // A run still going stops at its next photo and takes its outputs back; the working
    // folder goes when the last job holding it ends.
    m_runCancel.cancel();
}

QString ImageCompressionModel::workingFolderPath() const { return m_workingFolder ? m_workingFolder->path() : QString(); }

const QList<ImageCompressionModel::SizeChip>& ImageCompressionModel::sizeChips()
{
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
    return m_state.targetText == chip.value && m_state.targetUnit == chip.unit;
}

void ImageCompressionModel::chooseChip(const SizeChip& chip)
{
    m_state.targetText = chip.value;
    m_state.targetUnit = chip.unit;
    changed();
}

void ImageCompressionModel::setMode(CompressionMode mode)
{
    if (m_state.isProcessing || m_state.mode == mode)
        return;
    m_state.mode = mode;
    changed();
}

void ImageCompressionModel::setLevel(CompressionLevel level)
{
    if (m_state.isProcessing || m_state.level == level)
        return;
    m_state.level = level;
    changed();
}

void ImageCompressionModel::setTargetText(const QString& text)
{
    if (m_state.isProcessing || m_state.targetText == text)
        return;
    m_state.targetText = text;
    changed();
}

void ImageCompressionModel::setTargetUnit(CompressionTargetUnit unit)
{
    if (m_state.isProcessing || m_state.targetUnit == unit)
        return;
    m_state.targetUnit = unit;
    changed();
}

void ImageCompressionModel::setComparisonIndex(int index)
{
    if (index < 0 || index >= m_state.resultPaths.size() || index == m_state.comparisonIndex)
        return;
    m_state.comparisonIndex = index;
    changed();
}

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
                m_state.pickerNotice = refusal;
                changed();
            }};
}

void ImageCompressionModel::load(const QList<PhotoPickerItemPtr>& items)
{
    if (items.isEmpty() || m_state.isProcessing)
        return;
    if (!m_workingFolder) {
        try {
            m_workingFolder = std::make_shared<WorkingCopyFolder>(m_environment.workingRoot);
        } catch (const std::exception&) {
            m_state.error = ProcessingError::unableToWrite();
            changed();
            return;
        }
    }
    m_state.error.reset();
    m_state.pickerNotice.reset();
    const quint64 generation = ++m_loadGeneration;
    m_state.isLoading = true;
    changed();
    // The job holds the folder, so a screen closed meanwhile removes it only after the job.
    deliverResult(QtConcurrent::run([items, folder = m_workingFolder] {
                      LoadOutcome outcome;
                      for (const PhotoPickerItemPtr& item : items) {
                          qint64 bytes = 0;
                          const QString copy = WorkingCopyImport::copyPhoto(*folder, item, QStringLiteral("compress-input"),
                                                                            QStringLiteral("jpg"), &bytes);
                          if (copy.isEmpty())
                              continue;
                          outcome.paths.append(copy);
                          outcome.names.append(item->displayName());
                          outcome.totalBytes += bytes;
                      }
                      return outcome;
                  }),
                  this, [this, generation](const LoadOutcome& outcome) { finishLoad(generation, outcome); });
}

void ImageCompressionModel::finishLoad(quint64 generation, const LoadOutcome& outcome)
{
    if (generation != m_loadGeneration) {
        // A newer pick replaced this one: its copies are nobody's.
        removeWorkingCopies(outcome.paths);
        return;
    }
    m_state.isLoading = false;
    if (outcome.paths.isEmpty())
        m_state.error = ProcessingError::mediaNotAvailable();
    removeWorkingCopies(m_state.inputPaths, outcome.paths);
    m_state.inputPaths = outcome.paths;
    m_inputNames = outcome.names;
    m_state.totalInputBytes = outcome.totalBytes;
    m_state.resultPaths.clear();
    m_state.resultInputPaths.clear();
    m_state.comparisonIndex = 0;
    changed();
}

bool ImageCompressionModel::isActionDisabled() const
{
    return m_state.isProcessing || m_state.isLoading
        || (m_state.mode == CompressionMode::TargetSize && !parsedTargetByteCount());
}

void ImageCompressionModel::compress()
{
    if (m_state.inputPaths.isEmpty() || m_state.isProcessing || m_state.isLoading)
        return;
    std::optional<qint64> target;
    if (m_state.mode == CompressionMode::TargetSize) {
        target = parsedTargetByteCount();
        if (!target)
            return;
    }
    const QStringList inputs = m_state.inputPaths;
    const CompressionLevel level = m_state.level;
    m_state.isProcessing = true;
    m_state.progressNumber = 0;
    m_state.progressTotal = int(inputs.size());
    m_runCancel = CancellationToken();
    changed();

    auto* watcher = new QFutureWatcher<RunOutcome>(this);
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, [this](int number) {
        if (!m_state.isProcessing)
            return;
        m_state.progressNumber = number;
        changed();
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, inputs] {
        if (watcher->future().resultCount() > 0)
            finishRun(watcher->result(), inputs);
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(
        [inputs, level, target, cancel = m_runCancel, exporter = m_environment.exporter,
         folder = m_workingFolder](QPromise<RunOutcome>& promise) {
            RunOutcome outcome;
            try {
                const ImageConversionService service(exporter());
                ImageConversionService::BatchControl control;
                control.cancel = cancel;
                promise.setProgressRange(0, int(inputs.size()));
                control.progress = [&promise](int number, int) { promise.setProgressValue(number); };
                outcome.outputs = target ? service.compress(inputs, *target, control)
                                         : service.compress(inputs, level, control);
                if (cancel.isCancelled()) {
                    // Stopped after the last photo: the batch is taken back all the same.
                    for (const QString& path : std::as_const(outcome.outputs))
                        QFile::remove(path);
                    outcome.outputs.clear();
                    outcome.cancelled = true;
                }
                for (const QString& path : std::as_const(outcome.outputs))
                    outcome.outputBytes += ByteCountFormatter::fileSize(path);
            } catch (const ProcessingError& e) {
                outcome.error = e;
            } catch (const OperationCancelled&) {
                outcome.cancelled = true;
            } catch (const std::exception&) {
                outcome.error = ProcessingError::unableToWrite();
            }
            promise.addResult(outcome);
        }));
}

void ImageCompressionModel::finishRun(const RunOutcome& outcome, const QStringList& inputs)
{
    m_state.isProcessing = false;
    m_state.progressNumber = 0;
    m_state.progressTotal = 0;
    if (outcome.cancelled) {
        changed();
        return;
    }
    if (outcome.error) {
        m_state.error = outcome.error;
        // The message names the photo the user picked, not its working copy.
        if (const qsizetype index = inputs.indexOf(outcome.error->filePath()); index >= 0 && index < m_inputNames.size())
            m_state.error->setShownFileName(m_inputNames.at(index));
        changed();
        return;
    }
    if (m_environment.history) {
        try {
            ProcessingHistoryStore(*m_environment.history).record(outcome.outputs, toolID);
            ReviewRequestService::shared().recordSuccessfulProcessing();
        } catch (const std::exception&) {
            // The results stay on screen; only the review count waits for a saved history.
        }
    }
    m_state.resultInputPaths = inputs;
    qint64 inputBytes = 0;
    for (const QString& path : inputs)
        inputBytes += ByteCountFormatter::fileSize(path);
    m_state.resultInputBytes = inputBytes;
    m_state.resultPaths = outcome.outputs;
    m_state.totalOutputBytes = outcome.outputBytes;
    m_state.comparisonIndex = 0;
    changed();
}

void ImageCompressionModel::cancel()
{
    if (m_state.isProcessing)
        m_runCancel.cancel();
}

void ImageCompressionModel::dismissError()
{
    if (!m_state.error)
        return;
    m_state.error.reset();
    changed();
}

void ImageCompressionModel::dismissPickerNotice()
{
    if (!m_state.pickerNotice)
        return;
    m_state.pickerNotice.reset();
    changed();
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
    return n == 0
               ? AppLocalization::string(QStringLiteral("支持单张或最多 50 张批量压缩"))
               : AppLocalization::formatCount(qlonglong(n), L10N_KEY("image-compression.loaded.one.format"),
                                              L10N_KEY("已加载 %lld 张图片，随时可开始压缩"), {qlonglong(n)});
}

QString ImageCompressionModel::actionTitle() const
{
    if (m_state.isProcessing)
        return AppLocalization::string(QStringLiteral("正在批量压缩..."));
    const qsizetype n = m_state.inputPaths.size();
    return n < 2 ? AppLocalization::string(QStringLiteral("开始压缩"))
                 : AppLocalization::format(QStringLiteral("一键批量压缩 (%lld 张)"), {qlonglong(n)});
}

QString ImageCompressionModel::progressText() const
{
    if (!m_state.isProcessing)
        return {};
    return QStringLiteral("%1 / %2").arg(qMax(1, m_state.progressNumber)).arg(m_state.progressTotal);
}

QString ImageCompressionModel::levelTitleKey(CompressionLevel level)
{
    switch (level) {
    case CompressionLevel::Light:
        return QStringLiteral("轻度 (画质优先)");
    case CompressionLevel::Standard:
        return QStringLiteral("标准 (推荐均衡)");
    case CompressionLevel::High:
        return QStringLiteral("强力 (极致体积)");
    }
    return {};
}

QString ImageCompressionModel::levelDescriptionKey(CompressionLevel level)
{
    switch (level) {
    case CompressionLevel::Light:
        return QStringLiteral("画质优先（约 85% 质量）：适合珍贵回忆和摄影作品，体积适度减小，肉眼几乎无区别。");
    case CompressionLevel::Standard:
        return QStringLiteral("推荐标准（约 65% 质量）：兼顾清晰度与文件体积，通常可节省 50%~70% 空间。");
    case CompressionLevel::High:
        return QStringLiteral("极限压缩（约 42% 质量）：适合社交软件传图、邮箱附件和各类有大小限制的报名上传。");
    }
    return {};
}

int ImageCompressionModel::savedPercent(qint64 inputBytes, qint64 outputBytes)
{
    if (inputBytes <= 0)
        return 0;
    const double saved = double(qMax<qint64>(inputBytes - outputBytes, 0));
    return int(std::round(saved / double(inputBytes) * 100.0));
}

std::optional<std::pair<QString, QString>> ImageCompressionModel::comparisonPair() const
{
    const qsizetype count = m_state.resultPaths.size();
    if (count == 0 || m_state.resultInputPaths.size() != count)
        return std::nullopt;
    const qsizetype k = qMin<qsizetype>(count - 1, qMax(0, m_state.comparisonIndex));
    return std::make_pair(m_state.resultInputPaths[k], m_state.resultPaths[k]);
}

void ImageCompressionModel::removeWorkingCopies(const QStringList& paths, const QStringList& keep)
{
    for (const QString& path : paths)
        if (!keep.contains(path) && m_workingFolder && path.startsWith(m_workingFolder->path() + u'/'))
            QFile::remove(path);
}

void ImageCompressionModel::changed() { emit stateChanged(); }
