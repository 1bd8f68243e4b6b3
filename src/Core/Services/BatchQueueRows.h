#pragma once

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/BatchLaneRunner.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <cmath>

// The queue rows and run state of the batch screens (photos straightened, videos slimmed), kept
// alike: a row has an id, a path, a byte size, a progress from 0 to 1 and a status text; the
// screen's state has the run's flag and the last run's summary, first output and error.
namespace BatchQueueRows {

// A new row waiting for its run.
template <typename Row>
Row queued(const QString& path)
{
    Row row;
    row.id = QUuid::createUuid();
    row.path = path;
    row.size = BatchLaneRunner::fileSize(path);
    row.status = AppLocalization::string(QStringLiteral("mac-batch.status.queued"));
    return row;
}

// The row of `path`, compared by standardized path; null when there is none.
template <typename Row>
Row* find(QList<Row>& rows, const QString& path)
{
    const QString wanted = BatchLaneRunner::standardizedPath(path);
    for (Row& row : rows)
        if (BatchLaneRunner::standardizedPath(row.path) == wanted)
            return &row;
    return nullptr;
}

// Rows under way say they are being cancelled; true when any did.
template <typename Row>
bool markCancelling(QList<Row>& rows)
{
    bool any = false;
    for (Row& row : rows) {
        if (row.progress > 0 && row.progress < 1) {
            row.status = AppLocalization::string(QStringLiteral("mac-batch.status.cancelling"));
            any = true;
        }
    }
    return any;
}

// A lane's report on `path`: the row's progress, limited to 0…1, and its percentage unless the
// run is being cancelled (the row keeps saying so). False when no row matched or the fraction is
// not a number.
template <typename Row>
bool applyProgress(QList<Row>& rows, const QString& path, double fraction, bool cancelling)
{
    if (!std::isfinite(fraction))
        return false;
    Row* row = find(rows, path);
    if (!row)
        return false;
    row->progress = std::clamp(fraction, 0.0, 1.0);
    if (!cancelling)
        row->status = BatchLaneRunner::percentText(fraction);
    return true;
}

// The lanes of the next run, limited to 1…4; not while a run goes. True when it changed.
template <typename State>
bool setLaneCount(State& state, int count)
{
    count = std::clamp(count, 1, 4);
    if (state.isRunning || state.laneCount == count)
        return false;
    state.laneCount = count;
    return true;
}

// Whether a drag hovers over the queue. True when it changed.
template <typename State>
bool setDropTargeted(State& state, bool targeted)
{
    if (state.isDropTargeted == targeted)
        return false;
    state.isDropTargeted = targeted;
    return true;
}

// A finished run's results on their rows: a file that went through ends at 1 with what
// `succeeded(row, result)` says (the state keeps the first output); a failed one goes back to 0
// with its error.
template <typename State, typename Result, typename Succeeded>
void settle(State& state, const QList<Result>& results, Succeeded succeeded)
{
    for (const Result& result : results) {
        auto* row = find(state.queue, result.input);
        if (!row)
            continue;
        if (result.isSucceeded()) {
            row->progress = 1;
            succeeded(*row, result);
            if (!state.firstOutputPath)
                state.firstOutputPath = *result.output;
        } else {
            row->progress = 0;
            row->status = result.errorMessage ? *result.errorMessage
                                              : AppLocalization::string(QStringLiteral("mac-batch.status.failed"));
        }
    }
}

// A run starts: the last run's summary, first output and error go.
template <typename State>
void beginRun(State& state)
{
    state.isRunning = true;
    state.summaryText.reset();
    state.errorMessage.reset();
    state.firstOutputPath.reset();
}

} // namespace BatchQueueRows
