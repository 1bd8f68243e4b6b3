/*
 * Keeps the state of the video slimming screen and changes it in answer to user actions and batch
 * reports. enqueue() builds the rows, startRun() hands them to the shared queue run, and that
 * run's results return through finalize(), which fills the rows and composes the summary. Changes
 * are made to m_state first and announced with changed() afterwards, so listeners read a complete
 * state.
 */
#include "Features/Enhancement/VideoSlimmingModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Core/Services/BatchQueueRows.h"
#include "Platform/Media/MediaRefusal.h"
#include "Shared/ByteCountFormatter.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

VideoSlimmingModel::VideoSlimmingModel(Environment environment, QObject* parent)
    : ToolStateModel(parent), m_environment(std::move(environment))
{
}

void VideoSlimmingModel::enqueue(const QStringList& paths)
{
    // The paths already in the queue are passed on as exclusions, so dropping the same video twice
    // adds one row.
    QStringList queued;
    for (const QueuedVideo& row : std::as_const(m_state.queue))
        queued << row.path;
    const QStringList accepted = VideoBatchSlimmer::filteredURLs(paths, queued);
    // Files of another kind are named, with the kinds this tool takes.
    QStringList refused, refusedNames;
    // Only existing files of a foreign kind are reported. Folders, missing paths and videos
    // already queued fail this test and are passed over without a message.
    for (const QString& path : paths)
        if (QFileInfo(path).isFile() && !MediaRefusal::takes(path, VideoBatchSlimmer::allowedExtensions())) {
            refused.append(path);
            refusedNames.append(QFileInfo(path).fileName());
        }
    if (!refused.isEmpty())
        m_state.errorMessage =
            MediaRefusal::containerNotTaken(refused.first(), VideoBatchSlimmer::allowedExtensions(), refusedNames)
                .errorDescription();
    // A mixed drop both sets the message and adds rows, with one notification at the end. If
    // nothing was accepted, listeners are told only when a message was set.
    if (accepted.isEmpty()) {
        if (!refused.isEmpty())
            changed();
        return;
    }
    for (const QString& path : accepted)
        m_state.queue.append(BatchQueueRows::queued<QueuedVideo>(path));
    changed();
}

// Ignored during a run: the batch took its copy of the quality at the start, and the screen should
// keep showing the value in use.
void VideoSlimmingModel::setQuality(VideoSlimmingQuality quality)
{
    if (!m_state.isRunning)
        assign(m_state.quality, quality);
}

void VideoSlimmingModel::setMuted(bool muted)
{
    if (!m_state.isRunning)
        assign(m_state.isMuted, muted);
}

// The helper says whether the state changed, and listeners are notified only then.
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

// Quality, mute and the exporter are copied into the job, so the lanes do not read m_state while
// the GUI thread changes it. Changes and the final results come back through the two callbacks at
// the end of the call.
void VideoSlimmingModel::startRun()
{
    if (m_state.isRunning || m_state.queue.isEmpty())
        return;
    // Each report reaches its row at the next turn of the event loop.
    m_run.start(
        this, m_environment, m_state, toolID,
        [quality = m_state.quality, muted = m_state.isMuted, exporter = m_environment.exporter](
            const QString& input, const BatchLaneRunner::ProgressSink& sink, const CancellationToken& cancel) {
            // `detected`: the original was kept, the slimmed copy being no smaller.
            return VideoBatchSlimmer::performExport(input, quality, muted, exporter, sink.report, cancel);
        },
        0, [this] { changed(); }, [this](const BatchQueueRun::Results& results) { finalize(results); });
}

// Leaves isRunning alone: running exports need time to stop, and finalize() clears it once their
// results are in.
void VideoSlimmingModel::cancelRun()
{
    if (m_run.cancel(m_state.queue))
        changed();
}

void VideoSlimmingModel::applyProgress(quint64 batch, const QString& path, double fraction)
{
    if (m_run.applyProgress(m_state, batch, path, fraction))
        changed();
}

void VideoSlimmingModel::finalize(const QList<VideoBatchSlimmer::ItemResult>& results)
{
    // For a kept original, `detected` replaces the saved percentage with a note, since the output
    // is a copy of the input and the figure would be 0.
    BatchQueueRows::settle(m_state, results, [](QueuedVideo& row, const VideoBatchSlimmer::ItemResult& result) {
        row.status = ByteCountFormatter::fileString(result.outputSize);
        row.savedText = result.detected ? AppLocalization::string(QStringLiteral("pdf-compression.no-smaller-copy"))
                                        : AppLocalization::format(QStringLiteral("mac-videoslim.saved.format"),
                                                                  {savedPercent(result.inputSize, result.outputSize)});
    });
    const VideoBatchSlimmer::Summary total = VideoBatchSlimmer::summary(results);
    // The summary's success count includes kept originals, so they are counted apart: five
    // successes with two kept leave three slimmed.
    qlonglong kept = 0;
    for (const VideoBatchSlimmer::ItemResult& result : results)
        kept += result.isSucceeded() && result.detected ? 1 : 0;
    const qlonglong slimmed = total.successCount - kept;
    // Any failure takes precedence and gives the succeeded and failed counts, kept videos being
    // among the succeeded. If nothing failed and every video was kept, neither branch runs and the
    // text below speaks for the batch.
    if (total.failedCount > 0) {
        m_state.summaryText = AppLocalization::format(QStringLiteral("mac-videoslim.summary.partial.format"),
                                                      {total.successCount, total.failedCount});
    } else if (slimmed > 0) {
        // The sizes cover the kept videos too. One video going from 100 to 50 MB and another kept
        // at 100 MB make 200 to 150 MB, a saving of 25 percent.
        m_state.summaryText = AppLocalization::formatCount(
            slimmed, L10N_KEY("mac-videoslim.summary.all.one.format"), L10N_KEY("mac-videoslim.summary.all.format"),
            {slimmed, ByteCountFormatter::fileString(total.totalInputSize),
             ByteCountFormatter::fileString(total.totalOutputSize),
             savedPercent(total.totalInputSize, total.totalOutputSize)});
    }
    // Videos whose slimmed copy was no smaller are kept as they were, and the summary says so.
    if (kept > 0) {
        const QString keptText = AppLocalization::formatCount(kept, L10N_KEY("mac-videoslim.summary.kept.one.format"),
                                                              L10N_KEY("mac-videoslim.summary.kept.format"), {kept});
        // Joined to the text above when there is one, otherwise used alone.
        m_state.summaryText = m_state.summaryText ? *m_state.summaryText + QStringLiteral(" · ") + keptText : keptText;
    }
    // Cleared before the single notification, so listeners see the finished rows, the summary and
    // the end of the run together.
    m_state.isRunning = false;
    changed();
}

QString VideoSlimmingModel::actionTitle() const
{
    if (m_state.queue.isEmpty())
        return AppLocalization::string(QStringLiteral("mac-videoslim.cta.idle"));
    // The row count serves twice: to choose between the two wordings and as the number shown in
    // them.
    return AppLocalization::formatCount(qlonglong(m_state.queue.size()), L10N_KEY("mac-videoslim.cta.run.one.format"),
                                        L10N_KEY("mac-videoslim.cta.run.format"), {qlonglong(m_state.queue.size())});
}

QString VideoSlimmingModel::qualityLabel(VideoSlimmingQuality quality)
{
    // The Chinese words are lookup keys for the localization, not the final labels, so changing
    // one here breaks its lookup. An empty key gives an empty label without a lookup.
    static constexpr EnumText<VideoSlimmingQuality> labelKeys[] = {
        {VideoSlimmingQuality::Compact, u"省空间"},
        {VideoSlimmingQuality::Standard, u"推荐"},
        {VideoSlimmingQuality::High, u"清晰"},
    };
    const QString key = EnumTexts::text(labelKeys, quality);
    return key.isEmpty() ? QString() : AppLocalization::string(key);
}

// An input of 3000 bytes and an output of 1000 save 0.666…, which is cut to 66. Growth from 100 to
// 120 gives -0.2, raised to 0. The early return also prevents a division by zero.
int VideoSlimmingModel::savedPercent(qint64 inputBytes, qint64 outputBytes)
{
    if (inputBytes < 1)
        return 0;
    return int(std::max(0.0, 1.0 - double(outputBytes) / double(inputBytes)) * 100.0);
}

// Uses the batch runner's own formatting, so a nearly finished row does not read 100% too early.
QString VideoSlimmingModel::percentText(double fraction)
{
    return BatchLaneRunner::percentText(fraction);
}
