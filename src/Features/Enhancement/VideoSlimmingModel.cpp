#include "Features/Enhancement/VideoSlimmingModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/BatchQueueRows.h"
#include "Core/Services/HistoryContainer.h"
#include "Features/Enhancement/VideoSlimmingBatchJob.h"
#include "Platform/Media/MediaRefusal.h"
#include "Shared/ByteCountFormatter.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

VideoSlimmingModel::Environment VideoSlimmingModel::Environment::live()
{
    Environment environment;
    environment.exporter = &FileExportService::live;
    environment.history = HistoryContainer::sharedMainContext();
    return environment;
}

VideoSlimmingModel::VideoSlimmingModel(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment))
{
    if (!m_environment.exporter)
        m_environment.exporter = &FileExportService::live;
}

void VideoSlimmingModel::enqueue(const QStringList& paths)
{
    QStringList queued;
    for (const QueuedVideo& row : std::as_const(m_state.queue))
        queued << row.path;
    const QStringList accepted = VideoBatchSlimmer::filteredURLs(paths, queued);
    // Files of another kind are named, with the kinds this tool takes.
    QStringList refused, refusedNames;
    for (const QString& path : paths)
        if (QFileInfo(path).isFile() && !MediaRefusal::takes(path, VideoBatchSlimmer::allowedExtensions())) {
            refused.append(path);
            refusedNames.append(QFileInfo(path).fileName());
        }
    if (!refused.isEmpty())
        m_state.errorMessage =
            MediaRefusal::containerNotTaken(refused.first(), VideoBatchSlimmer::allowedExtensions(), refusedNames)
                .errorDescription();
    if (accepted.isEmpty()) {
        if (!refused.isEmpty())
            changed();
        return;
    }
    for (const QString& path : accepted)
        m_state.queue.append(BatchQueueRows::queued<QueuedVideo>(path));
    changed();
}

void VideoSlimmingModel::setQuality(VideoSlimmingQuality quality)
{
    if (m_state.isRunning || m_state.quality == quality)
        return;
    m_state.quality = quality;
    changed();
}

void VideoSlimmingModel::setMuted(bool muted)
{
    if (m_state.isRunning || m_state.isMuted == muted)
        return;
    m_state.isMuted = muted;
    changed();
}

void VideoSlimmingModel::setLaneCount(int count)
{
    if (BatchQueueRows::setLaneCount(m_state, count))
        changed();
}

void VideoSlimmingModel::setDropTargeted(bool targeted)
{
    if (BatchQueueRows::setDropTargeted(m_state, targeted))
        changed();
}

void VideoSlimmingModel::showImportError(const QString& message)
{
    m_state.errorMessage = message;
    changed();
}

void VideoSlimmingModel::startRun()
{
    if (m_state.isRunning || m_state.queue.isEmpty())
        return;
    BatchQueueRows::beginRun(m_state);
    VideoSlimmingBatchJob::Settings settings;
    for (const QueuedVideo& row : std::as_const(m_state.queue))
        settings.inputs << row.path;
    settings.quality = m_state.quality;
    settings.isMuted = m_state.isMuted;
    settings.laneCount = m_state.laneCount;
    const quint64 batch = ++m_batch;
    // Not a child of the model: the batch finishes and records its outputs after the screen
    // has gone.
    auto* job = new VideoSlimmingBatchJob(settings, m_environment.exporter, m_environment.history);
    m_job = job;
    connect(job, &VideoSlimmingBatchJob::itemProgress, this,
            [this, batch](const QString& path, double fraction) { applyProgress(batch, path, fraction); });
    connect(job, &VideoSlimmingBatchJob::finished, this, [this, batch](const QList<VideoBatchSlimmer::ItemResult>& results) {
        if (batch == m_batch)
            finalize(results);
    });
    changed();
}

void VideoSlimmingModel::cancelRun()
{
    if (m_job)
        m_job->cancel();
    m_job.clear();
    if (BatchQueueRows::markCancelling(m_state.queue))
        changed();
}

void VideoSlimmingModel::applyProgress(quint64 batch, const QString& path, double fraction)
{
    // A report that arrives after its batch ended must not turn a finished row back.
    if (!m_state.isRunning || batch != m_batch)
        return;
    if (BatchQueueRows::applyProgress(m_state.queue, path, fraction, !m_job))
        changed();
}

void VideoSlimmingModel::finalize(const QList<VideoBatchSlimmer::ItemResult>& results)
{
    for (const auto& result : results) {
        QueuedVideo* row = BatchQueueRows::find(m_state.queue, result.input);
        if (!row)
            continue;
        if (result.isSucceeded()) {
            row->progress = 1;
            row->status = ByteCountFormatter::fileString(result.outputSize);
            row->savedText = AppLocalization::format(QStringLiteral("mac-videoslim.saved.format"),
                                                     {savedPercent(result.inputSize, result.outputSize)});
            if (!m_state.firstOutputPath)
                m_state.firstOutputPath = *result.output;
        } else {
            row->progress = 0;
            row->status = result.errorMessage ? *result.errorMessage
                                              : AppLocalization::string(QStringLiteral("mac-batch.status.failed"));
        }
    }
    const VideoBatchSlimmer::Summary total = VideoBatchSlimmer::summary(results);
    if (total.failedCount > 0)
        m_state.summaryText = AppLocalization::format(QStringLiteral("mac-videoslim.summary.partial.format"),
                                                      {total.successCount, total.failedCount});
    else
        m_state.summaryText = AppLocalization::formatCount(
            total.successCount, L10N_KEY("mac-videoslim.summary.all.one.format"),
            L10N_KEY("mac-videoslim.summary.all.format"),
            {total.successCount, ByteCountFormatter::fileString(total.totalInputSize),
             ByteCountFormatter::fileString(total.totalOutputSize),
             savedPercent(total.totalInputSize, total.totalOutputSize)});
    m_state.isRunning = false;
    m_job.clear();
    changed();
}

QString VideoSlimmingModel::actionTitle() const
{
    if (m_state.queue.isEmpty())
        return AppLocalization::string(QStringLiteral("mac-videoslim.cta.idle"));
    return AppLocalization::formatCount(
        qlonglong(m_state.queue.size()), L10N_KEY("mac-videoslim.cta.run.one.format"),
        L10N_KEY("mac-videoslim.cta.run.format"), {qlonglong(m_state.queue.size())});
}

QString VideoSlimmingModel::qualityLabel(VideoSlimmingQuality quality)
{
    switch (quality) {
    case VideoSlimmingQuality::Compact:
        return AppLocalization::string(QStringLiteral("省空间"));
    case VideoSlimmingQuality::Standard:
        return AppLocalization::string(QStringLiteral("推荐"));
    case VideoSlimmingQuality::High:
        return AppLocalization::string(QStringLiteral("清晰"));
    }
    return {};
}

int VideoSlimmingModel::savedPercent(qint64 inputBytes, qint64 outputBytes)
{
    if (inputBytes < 1)
        return 0;
    return int(std::max(0.0, 1.0 - double(outputBytes) / double(inputBytes)) * 100.0);
}

QString VideoSlimmingModel::percentText(double fraction)
{
    return BatchLaneRunner::percentText(fraction);
}
