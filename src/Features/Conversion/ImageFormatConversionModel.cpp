#include "Features/Conversion/ImageFormatConversionModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "Core/Services/ImageConversionService.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

// One copied photo of a load.
struct ImageFormatConversionModel::LoadStep {
    Input input;
};

// What the worker of a run reports, in order.
struct ImageFormatConversionModel::RunStep {
    enum class Kind { Progress, Photo, FolderFailed };
    Kind kind = Kind::Progress;
    int number = 0;                   // Progress: the photo about to start, 1-based
    int index = 0;                    // Photo: which input
    QString outputPath;               // Photo: empty when it failed
    std::optional<ProcessingError> error; // Photo (when a ProcessingError) and FolderFailed
};

// A run shared between the screen and its worker. The worker reports under `mutex`; once the
// screen has gone (`abandoned`), what it still writes is nobody's and is taken back.
struct ImageFormatConversionModel::RunJob {
    QMutex mutex;
    bool abandoned = false;
    CancellationToken cancel;
    QList<Input> inputs;
    QList<Result> converted;
    std::optional<ProcessingError> folderError;
    QFutureWatcher<RunStep>* watcher = nullptr;
    int handled = 0; // steps taken from the watcher so far
};

ImageFormatConversionModel::Environment ImageFormatConversionModel::Environment::live()
{
    Environment environment;
    environment.exporter = &FileExportService::live;
    environment.history = HistoryContainer::sharedMainContext();
    return environment;
}

ImageFormatConversionModel::ImageFormatConversionModel(std::shared_ptr<PhotoPicker> picker, Environment environment,
                                                       QObject* parent)
    : QObject(parent), m_picker(std::move(picker)), m_environment(std::move(environment))
{
    if (!m_environment.exporter)
        m_environment.exporter = &FileExportService::live;
}

ImageFormatConversionModel::~ImageFormatConversionModel()
{
    m_loadCancel.cancel();
    if (!m_run)
        return;
    // Photos converted before the screen went keep their records; the photo under way is taken
    // back by the worker, which stops before the next.
    QMutexLocker lock(&m_run->mutex);
    m_run->abandoned = true;
    m_run->cancel.cancel();
    const QFuture<RunStep> future = m_run->watcher->future();
    for (int i = m_run->handled; i < future.resultCount(); ++i) {
        const RunStep step = future.resultAt(i);
        if (step.kind == RunStep::Kind::Photo)
            recordPhoto(step);
    }
}

QString ImageFormatConversionModel::workingFolderPath() const
{
    return m_workingFolder ? m_workingFolder->path() : QString();
}

void ImageFormatConversionModel::pickPhotos()
{
    if (isPickerDisabled() || !m_picker)
        return;
    QPointer<ImageFormatConversionModel> self(this);
    m_picker->pick(maximumPhotoCount, [self](const PhotoPickerResult& result) {
        if (!self)
            return;
        if (result.refusal) {
            self->m_state.pickerNotice = result.refusal;
            self->changed();
            return;
        }
        self->load(result.items);
    });
}

void ImageFormatConversionModel::dropFiles(const QStringList& paths)
{
    if (isPickerDisabled() || paths.isEmpty())
        return;
    const PhotoPickerResult result = PhotoPicker::itemsFromPaths(paths, maximumPhotoCount);
    if (result.refusal) {
        m_state.pickerNotice = result.refusal;
        changed();
        return;
    }
    load(result.items);
}

void ImageFormatConversionModel::load(const QList<PhotoPickerItemPtr>& items)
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
    // The older load stops copying; whatever it still delivers is removed on arrival.
    m_loadCancel.cancel();
    m_loadCancel = CancellationToken();
    const quint64 generation = ++m_loadGeneration;
    removeWorkingCopies(m_state.inputs);
    m_state.inputs.clear();
    m_state.results.clear();
    m_state.error.reset();
    m_state.importFeedback.reset();
    m_state.pickerNotice.reset();
    m_state.isLoading = true;
    m_loadRequested = int(items.size());
    changed();

    auto* watcher = new QFutureWatcher<LoadStep>(this);
    connect(watcher, &QFutureWatcherBase::resultsReadyAt, this, [this, watcher, generation](int begin, int end) {
        for (int i = begin; i < end; ++i)
            handleLoadStep(generation, watcher->resultAt(i));
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_loadGeneration)
            return;
        m_state.isLoading = false;
        const MediaImportFeedback feedback{m_loadRequested, int(m_state.inputs.size())};
        if (feedback.message())
            m_state.importFeedback = feedback;
        if (m_state.inputs.isEmpty())
            m_state.error = ProcessingError::mediaNotAvailable();
        changed();
    });
    // The job holds the folder, so a screen closed meanwhile removes it only after the job.
    watcher->setFuture(QtConcurrent::run([items, folder = m_workingFolder, cancel = m_loadCancel](QPromise<LoadStep>& promise) {
        for (const PhotoPickerItemPtr& item : items) {
            if (cancel.isCancelled())
                return;
            const QString copy = folder->newFilePath(QStringLiteral("convert-input"), QStringLiteral("jpg"));
            const std::optional<qint64> bytes = item ? item->copyTo(copy) : std::nullopt;
            if (!bytes || *bytes <= 0) {
                QFile::remove(copy);
                continue;
            }
            promise.addResult(LoadStep{{copy, item->displayName()}});
        }
    }));
}

void ImageFormatConversionModel::handleLoadStep(quint64 generation, const LoadStep& step)
{
    if (generation != m_loadGeneration) {
        // A newer selection replaced this one: its copies are nobody's.
        removeWorkingCopies({step.input});
        return;
    }
    m_state.inputs.append(step.input);
    changed();
}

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
    auto job = std::make_shared<RunJob>();
    job->inputs = m_state.inputs;
    m_run = job;
    m_state.isProcessing = true;
    m_state.progressNumber = 0;
    m_state.progressTotal = int(job->inputs.size());
    changed();

    job->watcher = new QFutureWatcher<RunStep>(this);
    connect(job->watcher, &QFutureWatcherBase::resultsReadyAt, this, [this, job](int, int end) {
        for (; job->handled < end; ++job->handled)
            handleRunStep(job->watcher->resultAt(job->handled));
    });
    connect(job->watcher, &QFutureWatcherBase::finished, this, [this, job] {
        const int count = job->watcher->future().resultCount();
        for (; job->handled < count; ++job->handled)
            handleRunStep(job->watcher->resultAt(job->handled));
        job->watcher->deleteLater();
        finishRun();
    });
    job->watcher->setFuture(QtConcurrent::run(
        [job, format = m_state.format, exporter = m_environment.exporter,
         folder = m_workingFolder](QPromise<RunStep>& promise) {
            const auto report = [&](RunStep step) {
                QMutexLocker lock(&job->mutex);
                if (job->abandoned) {
                    if (!step.outputPath.isEmpty())
                        QFile::remove(step.outputPath);
                    return false;
                }
                promise.addResult(std::move(step));
                return true;
            };
            std::optional<ImageConversionService> service;
            try {
                const FileExportService outputFolder = exporter();
                if (!QFileInfo(outputFolder.directoryPath()).isWritable())
                    throw ProcessingError::unableToWrite();
                service.emplace(outputFolder);
            } catch (const ProcessingError& e) {
                report({RunStep::Kind::FolderFailed, 0, 0, {}, e});
                return;
            } catch (const std::exception&) {
                report({RunStep::Kind::FolderFailed, 0, 0, {}, ProcessingError::unableToWrite()});
                return;
            }
            for (int i = 0; i < job->inputs.size(); ++i) {
                if (job->cancel.isCancelled() || !report({RunStep::Kind::Progress, i + 1, 0, {}, {}}))
                    return;
                RunStep step{RunStep::Kind::Photo, 0, i, {}, {}};
                try {
                    step.outputPath = service->convert(job->inputs[i].path, format);
                } catch (const ProcessingError& e) {
                    step.error = e;
                    step.error->setShownFileName(job->inputs[i].name); // not the working copy's
                } catch (const std::exception&) {
                    // Reported with the generic failure text.
                }
                if (!report(std::move(step)))
                    return;
            }
        }));
}

void ImageFormatConversionModel::handleRunStep(const RunStep& step)
{
    switch (step.kind) {
    case RunStep::Kind::Progress:
        m_state.progressNumber = step.number;
        changed();
        break;
    case RunStep::Kind::Photo:
        recordPhoto(step);
        break;
    case RunStep::Kind::FolderFailed:
        m_run->folderError = step.error;
        break;
    }
}

void ImageFormatConversionModel::recordPhoto(const RunStep& step)
{
    Result result{m_run->inputs.value(step.index), std::nullopt, std::nullopt};
    if (step.outputPath.isEmpty()) {
        result.errorMessage = step.error ? step.error->errorDescription() : AppLocalization::string(QStringLiteral("无法处理"));
    } else {
        try {
            if (m_environment.history)
                ProcessingHistoryStore(*m_environment.history).record({step.outputPath}, toolID);
            result.outputPath = step.outputPath;
        } catch (const ProcessingError& e) {
            result.errorMessage = e.errorDescription();
        } catch (const std::exception&) {
            result.errorMessage = AppLocalization::string(QStringLiteral("无法处理"));
        }
    }
    m_run->converted.append(result);
}

void ImageFormatConversionModel::finishRun()
{
    const std::shared_ptr<RunJob> job = std::move(m_run);
    m_state.isProcessing = false;
    m_state.progressNumber = 0;
    m_state.progressTotal = 0;
    if (job->folderError) {
        // Nothing was converted; the results of the previous run stay.
        m_state.error = job->folderError;
        changed();
        return;
    }
    QList<Result> results = job->converted;
    for (qsizetype i = results.size(); i < job->inputs.size(); ++i)
        results.append({job->inputs[i], std::nullopt, AppLocalization::string(QStringLiteral("image-format.cancelled"))});
    m_state.results = results;
    changed();
}

void ImageFormatConversionModel::cancel()
{
    if (m_run)
        m_run->cancel.cancel();
}

void ImageFormatConversionModel::dismissError()
{
    if (!m_state.error)
        return;
    m_state.error.reset();
    changed();
}

void ImageFormatConversionModel::dismissPickerNotice()
{
    if (!m_state.pickerNotice)
        return;
    m_state.pickerNotice.reset();
    changed();
}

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

QString ImageFormatConversionModel::formatUnavailableReason(ImageOutputFormat format)
{
    if (isFormatAvailable(format))
        return {};
    switch (format) {
    case ImageOutputFormat::Pdf:
        return AppLocalization::string(QStringLiteral("image-format.pdf-unavailable"));
    case ImageOutputFormat::Heic:
        return AppLocalization::string(QStringLiteral("image-format.heic-unavailable"));
    case ImageOutputFormat::Jpeg:
    case ImageOutputFormat::Png:
        break;
    }
    return {};
}

QList<PickedFile> ImageFormatConversionModel::pickedInputs() const
{
    QList<PickedFile> files;
    for (const Input& input : m_state.inputs)
        files << PickedFile{input.path, input.name};
    return files;
}

QString ImageFormatConversionModel::shortName(ImageOutputFormat format)
{
    switch (format) {
    case ImageOutputFormat::Jpeg:
        return QStringLiteral("JPG");
    case ImageOutputFormat::Png:
        return QStringLiteral("PNG");
    case ImageOutputFormat::Heic:
        return QStringLiteral("HEIC");
    case ImageOutputFormat::Pdf:
        return QStringLiteral("PDF");
    }
    return {};
}

QString ImageFormatConversionModel::formatDescription(ImageOutputFormat format)
{
    switch (format) {
    case ImageOutputFormat::Jpeg:
        return AppLocalization::string(QStringLiteral("通用且适合分享的图片格式"));
    case ImageOutputFormat::Png:
        return AppLocalization::string(QStringLiteral("适合透明背景和清晰图形"));
    case ImageOutputFormat::Heic:
        return AppLocalization::string(QStringLiteral("适合节省存储空间的高效格式"));
    case ImageOutputFormat::Pdf:
        return AppLocalization::string(QStringLiteral("每张图片将转换为独立 PDF 文件"));
    }
    return {};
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
    return AppLocalization::formatCount(n, L10N_KEY("image-format.count.one.format"), L10N_KEY("image-format.count.format"),
                                        {qlonglong(n)});
}

QString ImageFormatConversionModel::actionTitle() const
{
    if (m_state.isProcessing)
        return AppLocalization::format(QStringLiteral("image-format.progress.format"),
                                       {qlonglong(qMax(1, m_state.progressNumber)), qlonglong(m_state.progressTotal)});
    return AppLocalization::format(QStringLiteral("image-format.convert-to.format"), {shortName(m_state.format)});
}

QString ImageFormatConversionModel::failureRowText(const Result& result)
{
    return AppLocalization::format(QStringLiteral("image-format.failed-item.format"),
                                   {result.input.name, result.errorMessage.value_or(
                                                           AppLocalization::string(QStringLiteral("image-format.failed")))});
}

void ImageFormatConversionModel::removeWorkingCopies(const QList<Input>& inputs)
{
    if (!m_workingFolder)
        return;
    for (const Input& input : inputs)
        if (input.path.startsWith(m_workingFolder->path() + u'/'))
            QFile::remove(input.path);
}

void ImageFormatConversionModel::changed() { emit stateChanged(); }
