#include "Features/Documents/PDFCompressionModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/OutputRun.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "Features/Documents/PDFService.h"
#include "Shared/ByteCountFormatter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <utility>

struct PDFCompressionModel::ImportOutcome : WorkingCopyImport::Outcome {
    std::optional<qint64> size;
};

struct PDFCompressionModel::RunOutcome {
    std::optional<PDFCompressionResult> result;
    std::optional<ProcessingError> error;
};

const QList<PDFCompressionPreset>& PDFCompressionPresets::allCases()
{
    static const QList<PDFCompressionPreset> cases = {PDFCompressionPreset::WeChat, PDFCompressionPreset::Email,
                                                      PDFCompressionPreset::HD};
    return cases;
}

QString PDFCompressionPresets::rawValue(PDFCompressionPreset preset)
{
    switch (preset) {
    case PDFCompressionPreset::WeChat:
        return QStringLiteral("微信分享 (<10MB)");
    case PDFCompressionPreset::Email:
        return QStringLiteral("邮件附件 (<5MB)");
    case PDFCompressionPreset::HD:
        return QStringLiteral("高清留存 (画质优先)");
    }
    return {};
}

std::optional<PDFCompressionPreset> PDFCompressionPresets::fromRawValue(QStringView raw)
{
    for (const PDFCompressionPreset preset : allCases())
        if (raw == rawValue(preset))
            return preset;
    return std::nullopt;
}

PDFCompressionLevel PDFCompressionPresets::level(PDFCompressionPreset preset)
{
    switch (preset) {
    case PDFCompressionPreset::WeChat:
        return PDFCompressionLevel::Standard;
    case PDFCompressionPreset::Email:
        return PDFCompressionLevel::Strong;
    case PDFCompressionPreset::HD:
        return PDFCompressionLevel::Light;
    }
    return PDFCompressionLevel::Standard;
}

PDFCompressionModel::Environment PDFCompressionModel::Environment::live()
{
    Environment environment;
    environment.exporter = &FileExportService::live;
    environment.history = &HistoryContainer::sharedMainContext;
    return environment;
}

PDFCompressionModel::PDFCompressionModel(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)), m_import(m_environment.workingRoot)
{
}

PDFCompressionModel::~PDFCompressionModel()
{
    // A run under way keeps the working folder; it goes with the last job that holds it.
}

QString PDFCompressionModel::workingFolderPath() const
{
    return m_import.folderPath();
}

void PDFCompressionModel::importPDF(const QString& path)
{
    const bool started = m_import.start<ImportOutcome>(
        this, path, QStringLiteral("pdf-compress-original"), QStringLiteral("pdf"),
        [](const QString& copy, ImportOutcome& outcome) {
            const QFileInfo info(copy);
            if (info.exists())
                outcome.size = info.size();
            // A locked or empty file is refused at once; a damaged one says so when it runs.
            try {
                PDFService::checkedPageCount(copy);
            } catch (const ProcessingError& error) {
                if (error.errorCase() != ProcessingError::Case::InvalidPDF)
                    outcome.error = error;
            }
        },
        [this](const ImportOutcome& outcome) { finishImport(outcome); });
    if (!started) {
        m_state.error = ProcessingError::unreadableFile(path);
        changed();
        return;
    }
    m_state.isImporting = true;
    changed();
}

void PDFCompressionModel::finishImport(const ImportOutcome& outcome)
{
    m_state.isImporting = false;
    if (outcome.error) {
        m_state.error = outcome.error;
        changed();
        return;
    }
    const std::optional<QString> previous = m_state.inputURL;
    m_state.inputURL = outcome.copy;
    m_state.inputName = outcome.name;
    m_state.inputSize = outcome.size;
    m_state.result.reset();
    m_state.error.reset();
    if (previous)
        releaseCopy(*previous);
    changed();
}

void PDFCompressionModel::releaseCopy(const QString& copy)
{
    if (m_state.inputURL == copy || m_runningInput == copy)
        return;
    QFile::remove(copy);
}

void PDFCompressionModel::importCancelled()
{
    dismissError();
}

void PDFCompressionModel::setLevel(PDFCompressionLevel level)
{
    if (m_state.compressionLevel == level)
        return;
    m_state.compressionLevel = level;
    changed();
}

void PDFCompressionModel::selectPreset(PDFCompressionPreset preset)
{
    setLevel(PDFCompressionPresets::level(preset));
}

bool PDFCompressionModel::isPresetSelected(PDFCompressionPreset preset) const
{
    return PDFCompressionPresets::level(preset) == m_state.compressionLevel;
}

void PDFCompressionModel::compress()
{
    if (!m_state.inputURL || m_state.isProcessing)
        return;
    const QString input = *m_state.inputURL;
    const PDFCompressionLevel level = m_state.compressionLevel;
    m_state.isProcessing = true;
    m_state.currentProcessingPage = 0;
    m_state.totalProcessingPages = 0;
    m_runningInput = input;
    changed();

    QPointer<PDFCompressionModel> self(this);
    // Called on the worker once per page; the counters change on the GUI thread.
    const auto progress = [self](qint64 page, qint64 count) {
        QMetaObject::invokeMethod(
            qApp,
            [self, page, count] {
                if (self && self->m_state.isProcessing) {
                    self->m_state.currentProcessingPage = page;
                    self->m_state.totalProcessingPages = count;
                    self->changed();
                }
            },
            Qt::QueuedConnection);
    };
    // The job holds the working folder and ends on the application, so it records its file
    // even when the screen is gone.
    deliverResult(
        QtConcurrent::run([input, level, progress, exporter = m_environment.exporter,
                           displayScale = m_environment.displayScale, folder = m_import.folder()] {
            RunOutcome outcome;
            try {
                const FileExportService output = exporter();
                const PDFCompressionService service = PDFCompressionService::forLevel(output, level, displayScale);
                PDFService::Control control;
                control.progress = progress;
                PDFCompressionResult result = service.compress(input, control);
                if (!result.isSmaller()) {
                    // The working copy is private: the user gets a copy of it in the output folder.
                    result.outputPath = PDFService(output).writeNewFile(
                        QStringLiteral("pdf-compress-original"), [&input](const QString& temporary) {
                            if (!QFile::copy(input, temporary))
                                throw ProcessingError::unableToWrite();
                        });
                }
                outcome.result = result;
            } catch (const ProcessingError& error) {
                outcome.error = error;
            } catch (const std::exception&) {
                // The output folder could not be made, or a file could not be written or measured.
                outcome.error = ProcessingError::unableToWrite();
            }
            return outcome;
        }),
        qApp, [self, input, history = m_environment.history](RunOutcome outcome) {
            // A file the history could not take stays in the output folder, unshown.
            if (outcome.result) {
                if (auto error = OutputRun::recordOutputs({outcome.result->outputPath}, history, toolID)) {
                    outcome.error = std::move(error);
                    outcome.result.reset();
                }
            }
            if (self)
                self->finishRun(input, outcome);
        });
}

void PDFCompressionModel::finishRun(const QString& input, const RunOutcome& outcome)
{
    m_state.isProcessing = false;
    m_runningInput.reset();
    if (outcome.error) {
        m_state.error = outcome.error;
        WorkingCopyImport::nameAfterPick(m_state.error, m_state.inputURL, m_state.inputName);
    }
    if (outcome.result)
        m_state.result = outcome.result;
    // A copy replaced by a pick during the run goes now.
    releaseCopy(input);
    changed();
}

void PDFCompressionModel::dismissError()
{
    if (!m_state.error)
        return;
    m_state.error.reset();
    changed();
}

void PDFCompressionModel::showPreview(const QString& path)
{
    m_state.previewingURL = path;
    changed();
}

void PDFCompressionModel::closePreview()
{
    if (!m_state.previewingURL)
        return;
    m_state.previewingURL.reset();
    changed();
}

QString PDFCompressionModel::importTitleKey() const
{
    return m_state.inputURL ? QStringLiteral("pdf-compression.replace-pdf") : QStringLiteral("pdf-compression.select-pdf");
}

QString PDFCompressionModel::actionTitle() const
{
    return AppLocalization::string(m_state.isProcessing ? QStringLiteral("正在压缩中...")
                                                        : QStringLiteral("pdf-compression.compress"));
}

QString PDFCompressionModel::originalSizeText() const
{
    if (!m_state.inputSize)
        return {};
    return AppLocalization::format(QStringLiteral("pdf-compression.original-size.format"),
                                   {ByteCountFormatter::fileString(*m_state.inputSize)});
}

QString PDFCompressionModel::pageCounterText() const
{
    if (m_state.totalProcessingPages <= 0)
        return {};
    const qint64 percent =
        qint64(double(m_state.currentProcessingPage) / double(m_state.totalProcessingPages) * 100.0);
    return AppLocalization::format(QStringLiteral("%lld / %lld 页 (%lld%%)"),
                                   {qlonglong(m_state.currentProcessingPage), qlonglong(m_state.totalProcessingPages),
                                    qlonglong(percent)});
}

double PDFCompressionModel::progressFraction() const
{
    return double(m_state.currentProcessingPage) / double(std::max<qint64>(m_state.totalProcessingPages, 1));
}

int PDFCompressionModel::savedPercent(const PDFCompressionResult& result)
{
    if (!result.isSmaller())
        return 0;
    const double divisor = double(std::max<qint64>(result.originalSize, 1));
    const double percent = std::round(double(result.originalSize - result.outputSize) / divisor * 100.0);
    return int(std::clamp(percent, 0.0, 99.0));
}

double PDFCompressionModel::sizeRatio(const PDFCompressionResult& result)
{
    return double(result.outputSize) / double(std::max<qint64>(result.originalSize, 1));
}
