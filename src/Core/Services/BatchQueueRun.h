#pragma once

#include "Core/Services/BatchLaneRunner.h"
#include "Core/Services/BatchQueueRows.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/ToolEnvironment.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The run of a batch screen (photos straightened, videos slimmed) on the run shape: the queue's
// files go through BatchLaneRunner's lanes, each file's progress reaches the screen coalesced, and
// the outputs are recorded under the tool's id, once, with one time. A record the history
// refuses leaves the rows as they are; a cancelled run keeps (and records) what it finished. The
// run goes on, and records, after the screen has closed.
class BatchQueueRun {
public:
    using Results = QList<BatchLaneRunner::ItemResult>;
    using ItemProgress = std::function<void(const QString& input, double fraction)>;

    // Runs `process` over `inputs`: `onItemProgress` gets each file's newest fraction on the GUI
    // thread at most every `progressInterval` ms (0: at the next turn of the event loop) and
    // `finish` the results, both only while `receiver` lives.
    static void run(QObject* receiver, const ToolEnvironment& environment, const QString& toolID,
                    const QStringList& inputs, int laneCount, BatchLaneRunner::Process process, int progressInterval,
                    ItemProgress onItemProgress, std::function<void(const Results&)> finish,
                    const CancellationToken& cancel = {});

    // The screen's side: a run over `state`'s queue (rows with `path`, the state's `laneCount`)
    // whose reports move the rows; `finalize` gets the results of the run still current.
    template <typename State>
    void start(QObject* receiver, const ToolEnvironment& environment, State& state, const QString& toolID,
               BatchLaneRunner::Process process, int progressInterval, std::function<void()> changed,
               std::function<void(const Results&)> finalize)
    {
        BatchQueueRows::beginRun(state);
        QStringList inputs;
        for (const auto& row : std::as_const(state.queue))
            inputs << row.path;
        const quint64 batch = ++m_batch;
        m_cancel = CancellationToken();
        m_cancelling = false;
        run(
            receiver, environment, toolID, inputs, state.laneCount, std::move(process), progressInterval,
            [this, &state, batch, changed](const QString& input, double fraction) {
                if (applyProgress(state, batch, input, fraction))
                    changed();
            },
            [this, batch, finalize = std::move(finalize)](const Results& results) {
                if (batch == m_batch)
                    finalize(results);
            },
            m_cancel);
        changed();
    }

    // Stops the run: files not started end cancelled, running ones at their next check; rows
    // under way say so. True when a row changed.
    template <typename Row>
    bool cancel(QList<Row>& rows)
    {
        m_cancel.cancel();
        m_cancelling = true;
        return BatchQueueRows::markCancelling(rows);
    }

    // A report of run `batch`; dropped unless that run is still going. True when a row changed.
    template <typename State>
    bool applyProgress(State& state, quint64 batch, const QString& input, double fraction) const
    {
        // A report that arrives after its run ended must not turn a finished row back.
        if (!state.isRunning || batch != m_batch)
            return false;
        return BatchQueueRows::applyProgress(state.queue, input, fraction, m_cancelling);
    }

    quint64 currentBatch() const { return m_batch; }

private:
    quint64 m_batch = 0;
    CancellationToken m_cancel;
    bool m_cancelling = false;
};
