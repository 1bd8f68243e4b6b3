#include "Features/Documents/Scanner/DocumentScanCorrectionModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/BatchQueueRows.h"
#include "Features/Documents/Scanner/DocumentScanCorrectionJob.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

DocumentScanCorrectionModel::DocumentScanCorrectionModel(HistoryContext* history, QObject* parent)
    : QObject(parent), m_history(history)
{
}

void DocumentScanCorrectionModel::enqueue(const QStringList& paths)
{
    QStringList queued;
    for (const QueuedImage& row : std::as_const(m_state.queue))
        queued << row.path;
    const QStringList accepted = DocumentScanBatchEngine::filteredURLs(paths, queued);
    if (accepted.isEmpty())
        return;
    for (const QString& path : accepted)
        m_state.queue.append(BatchQueueRows::queued<QueuedImage>(path));
    changed();
}

void DocumentScanCorrectionModel::setFilterMode(DocumentFilterMode mode)
{
    if (m_state.isRunning || m_state.filterMode == mode)
        return;
    m_state.filterMode = mode;
    changed();
}

void DocumentScanCorrectionModel::setLaneCount(int count)
{
    if (BatchQueueRows::setLaneCount(m_state, count))
        changed();
}

void DocumentScanCorrectionModel::setOutputDirectory(const std::optional<QString>& folder)
{
    if (m_state.isRunning || m_state.outputDirectory == folder)
        return;
    m_state.outputDirectory = folder;
    changed();
}

void DocumentScanCorrectionModel::setDropTargeted(bool targeted)
{
    if (BatchQueueRows::setDropTargeted(m_state, targeted))
        changed();
}

void DocumentScanCorrectionModel::showImportError(const QString& message)
{
    m_state.errorMessage = message;
    changed();
}

void DocumentScanCorrectionModel::startRun()
{
    if (m_state.isRunning || m_state.queue.isEmpty())
        return;
    BatchQueueRows::beginRun(m_state);
    DocumentScanCorrectionJob::Settings settings;
    for (const QueuedImage& row : std::as_const(m_state.queue))
        settings.inputs << row.path;
    settings.filter = m_state.filterMode;
    settings.laneCount = m_state.laneCount;
    settings.outputDirectory = m_state.outputDirectory;
    const quint64 batch = ++m_batch;
    // Not a child of the model: the run finishes and records its outputs after the screen has
    // gone.
    auto* job = new DocumentScanCorrectionJob(settings, m_history);
    m_job = job;
    connect(job, &DocumentScanCorrectionJob::itemProgress, this,
            [this, batch](const QString& path, double fraction) { applyProgress(batch, path, fraction); });
    connect(job, &DocumentScanCorrectionJob::finished, this,
            [this, batch](const QList<DocumentScanBatchEngine::ItemResult>& results) {
                if (batch == m_batch)
                    finalize(results);
            });
    changed();
}

void DocumentScanCorrectionModel::cancelRun()
{
    if (m_job)
        m_job->cancel();
    m_job.clear();
    if (BatchQueueRows::markCancelling(m_state.queue))
        changed();
}

void DocumentScanCorrectionModel::applyProgress(quint64 batch, const QString& path, double fraction)
{
    // A report that arrives after its run ended must not turn a finished row back.
    if (!m_state.isRunning || batch != m_batch)
        return;
    if (BatchQueueRows::applyProgress(m_state.queue, path, fraction, !m_job))
        changed();
}

void DocumentScanCorrectionModel::finalize(const QList<DocumentScanBatchEngine::ItemResult>& results)
{
    for (const auto& result : results) {
        QueuedImage* row = BatchQueueRows::find(m_state.queue, result.input);
        if (!row)
            continue;
        if (result.isSucceeded()) {
            row->progress = 1;
            row->status = AppLocalization::string(result.detected ? QStringLiteral("mac-scancorrect.straightened")
                                                                  : QStringLiteral("mac-scancorrect.fallback"));
            row->resultText = QFileInfo(*result.output).fileName();
            if (!m_state.firstOutputPath)
                m_state.firstOutputPath = *result.output;
        } else {
            row->progress = 0;
            row->status = result.errorMessage ? *result.errorMessage
                                              : AppLocalization::string(QStringLiteral("mac-batch.status.failed"));
        }
    }
    const DocumentScanBatchEngine::Summary total = DocumentScanBatchEngine::summary(results);
    if (total.failedCount > 0)
        m_state.summaryText = AppLocalization::format(QStringLiteral("mac-scancorrect.summary.partial.format"),
                                                      {total.succeededCount, total.failedCount});
    else
        m_state.summaryText = AppLocalization::formatCount(
            total.succeededCount, L10N_KEY("mac-scancorrect.summary.all.one.format"),
            L10N_KEY("mac-scancorrect.summary.all.format"),
            {total.succeededCount, total.detectedCount, total.succeededCount - total.detectedCount});
    m_state.isRunning = false;
    m_job.clear();
    changed();
}

QString DocumentScanCorrectionModel::actionTitle() const
{
    if (m_state.queue.isEmpty())
        return AppLocalization::string(QStringLiteral("mac-scancorrect.cta.idle"));
    return AppLocalization::formatCount(
        qlonglong(m_state.queue.size()), L10N_KEY("mac-scancorrect.cta.run.one.format"),
        L10N_KEY("mac-scancorrect.cta.run.format"), {qlonglong(m_state.queue.size())});
}

QString DocumentScanCorrectionModel::outputDirectoryText() const
{
    if (!m_state.outputDirectory)
        return AppLocalization::string(QStringLiteral("mac-scancorrect.output.same"));
    return AppLocalization::format(QStringLiteral("mac-scancorrect.output.dir.format"),
                                   {QFileInfo(QDir::cleanPath(*m_state.outputDirectory)).fileName()});
}
