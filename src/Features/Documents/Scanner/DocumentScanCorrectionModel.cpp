/*
 * Holds the state of the batch screen and turns user actions into changes of it. Settings and
 * queued paths gather in m_state; startRun() hands them to m_run with a correction step built from
 * their values at that moment, and finalize() writes the results back and opens the way for the
 * next run. The queue rules shared with other tools sit in BatchQueueRows and BatchQueueRun, whose
 * boolean answers decide whether the screen is told of a change.
 */
#include "Features/Documents/Scanner/DocumentScanCorrectionModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/BatchQueueRows.h"
#include "Features/Documents/Scanner/DocumentScanCorrection.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {
// Straightening reports often: the rows move at most about ten times a second.
constexpr int scanCorrectionProgressIntervalMs = 100;
} // namespace

DocumentScanCorrectionModel::DocumentScanCorrectionModel(Environment environment, QObject* parent)
    : ToolStateModel(parent), m_environment(std::move(environment))
{
}

BatchLaneRunner::Process DocumentScanCorrectionModel::correctionStep(const QStringList& inputs,
                                                                     DocumentFilterMode filter,
                                                                     const std::optional<QString>& outputDirectory)
{
    // The outputs are planned once, when the step is built, and travel inside it. Names therefore
    // depend on the whole input list and not on which lane finishes first, and rows added later
    // are not in the plan.
    return [outputs = DocumentScanBatchEngine::plannedOutputs(inputs, outputDirectory),
            filter](const QString& input, const BatchLaneRunner::ProgressSink& sink, const CancellationToken& cancel) {
        return DocumentScanCorrection::perform(input, outputs.value(BatchLaneRunner::standardizedPath(input)), filter,
                                               sink.report, cancel);
    };
}

QStringList DocumentScanCorrectionModel::queuedPaths() const
{
    QStringList paths;
    for (const QueuedImage& row : m_state.queue)
        paths << row.path;
    return paths;
}

void DocumentScanCorrectionModel::enqueue(const QStringList& paths)
{
    // The paths already queued are passed as exclusions, so choosing the same photo again adds no
    // second row. When nothing is left, the state stays untouched and no redraw is caused.
    const QStringList accepted = DocumentScanBatchEngine::filteredURLs(paths, queuedPaths());
    if (accepted.isEmpty())
        return;
    for (const QString& path : accepted)
        m_state.queue.append(BatchQueueRows::queued<QueuedImage>(path));
    changed();
}

void DocumentScanCorrectionModel::setFilterMode(DocumentFilterMode mode)
{
    // Ignored during a run, like the output folder, so that the settings shown stay those the run
    // was started with.
    setSetting(m_state.filterMode, mode);
}

void DocumentScanCorrectionModel::setLaneCount(int count)
{
    if (BatchQueueRows::setLaneCount(m_state, count))
        changed();
}

void DocumentScanCorrectionModel::setOutputDirectory(const std::optional<QString>& folder)
{
    setSetting(m_state.outputDirectory, folder);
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
    // A second start would put two runs on the same rows, so it is refused until finalize() has
    // cleared isRunning.
    if (m_state.isRunning || m_state.queue.isEmpty())
        return;
    m_run.start(
        this, m_environment, m_state, toolID,
        correctionStep(queuedPaths(), m_state.filterMode, m_state.outputDirectory),

        scanCorrectionProgressIntervalMs, [this] { changed(); },
        [this](const BatchQueueRun::Results& results) { finalize(results); });
}

void DocumentScanCorrectionModel::cancelRun()
{
    // Only asks the run to stop. isRunning stays set here, as the lanes may still be working;
    // finalize() clears it.
    if (m_run.cancel(m_state.queue))
        changed();
}

void DocumentScanCorrectionModel::applyProgress(quint64 batch, const QString& path, double fraction)
{
    // The batch number lets a late report be told apart from one of the current run, even when
    // both name the same path.
    if (m_run.applyProgress(m_state, batch, path, fraction))
        changed();
}

void DocumentScanCorrectionModel::finalize(const QList<DocumentScanBatchEngine::ItemResult>& results)
{
    // The callback reads result.output without a check, so it must be given only results that have
    // one. An undetected page is still a success: its row gets the fallback text along with its
    // file name.
    BatchQueueRows::settle(m_state, results, [](QueuedImage& row, const DocumentScanBatchEngine::ItemResult& result) {
        row.status = AppLocalization::string(result.detected ? QStringLiteral("mac-scancorrect.straightened")
                                                             : QStringLiteral("mac-scancorrect.fallback"));
        row.resultText = QFileInfo(*result.output).fileName();
    });
    const DocumentScanBatchEngine::Summary total = DocumentScanBatchEngine::summary(results);
    // With failures the text gives just the two counts: 4 done and 1 failed pass {4, 1}. Without
    // them it splits the successes: 5 done, 3 of them detected, pass {5, 3, 2}, where 2 is the
    // pages kept whole.
    if (total.failedCount > 0)
        m_state.summaryText = AppLocalization::format(QStringLiteral("mac-scancorrect.summary.partial.format"),
                                                      {total.succeededCount, total.failedCount});
    else
        m_state.summaryText = AppLocalization::formatCount(
            total.succeededCount, L10N_KEY("mac-scancorrect.summary.all.one.format"),
            L10N_KEY("mac-scancorrect.summary.all.format"),
            {total.succeededCount, total.detectedCount, total.succeededCount - total.detectedCount});
    // Cleared after the rows and the summary are set, so the single notification shows the
    // finished run in one piece.
    m_state.isRunning = false;
    changed();
}

QString DocumentScanCorrectionModel::actionTitle() const
{
    if (m_state.queue.isEmpty())
        return AppLocalization::string(QStringLiteral("mac-scancorrect.cta.idle"));
    // The count is passed twice: first to choose between the singular and plural text, then as the
    // number printed in it.
    return AppLocalization::formatCount(qlonglong(m_state.queue.size()), L10N_KEY("mac-scancorrect.cta.run.one.format"),
                                        L10N_KEY("mac-scancorrect.cta.run.format"), {qlonglong(m_state.queue.size())});
}

QString DocumentScanCorrectionModel::outputDirectoryText() const
{
    if (!m_state.outputDirectory)
        return AppLocalization::string(QStringLiteral("mac-scancorrect.output.same"));
    // cleanPath() drops a trailing slash, without which fileName() would be empty: "/home/scans/"
    // shows as "scans".
    return AppLocalization::format(QStringLiteral("mac-scancorrect.output.dir.format"),
                                   {QFileInfo(QDir::cleanPath(*m_state.outputDirectory)).fileName()});
}
