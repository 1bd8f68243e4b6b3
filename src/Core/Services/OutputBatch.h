#pragma once

#include "Core/Services/CancellationToken.h"

#include <QString>
#include <QtGlobal>
#include <QStringList>

#include <functional>

// A batch that writes one output per input, in input order, all or nothing: a failing input
// ends the batch with its error and a cancelled batch throws OperationCancelled, and either
// way the outputs already written are removed, so none lies in the output folder unrecorded.
// A program killed mid-batch cannot remove them: a run that takes each as it is `written`
// (ToolRun::Context::batchControl) has them recorded at the next start.
namespace OutputBatch {

// How a batch reports and stops: `progress(n, total)` runs before input n (1-based) is
// started, on the thread that makes it; `cancel` is checked between inputs; `written(output)`
// runs as soon as an input's output is whole, on the thread that made it.
struct Control {
    CancellationToken cancel;
    std::function<void(int number, int total)> progress;
    std::function<void(const QString& output)> written;
};

// Calls `makeOne(input)` for each input and returns what it wrote.
QStringList run(const QStringList& inputs, const Control& control,
                const std::function<QString(const QString&)>& makeOne);

// How many inputs may be made side by side: up to `lanes` at once, while the `cost` of those
// under way (the bytes the step holds for one) stays within `budget`; one input always runs,
// whatever its cost. No cost: lanes alone bound it.
struct Lanes {
    int lanes = 1;
    qint64 budget = 0;
    std::function<qint64(const QString& input)> cost;
};
// The same batch with the inputs made side by side on threads of a pool of the run's own (the
// caller's thread among them). Inputs start in input order, so progress numbers still rise one
// by one (reported from the lanes' threads); outputs come back in input order. After a failure
// or a cancellation no further input starts, those under way finish, everything written is
// removed and the earliest input's failure (else OperationCancelled) is thrown.
QStringList run(const QStringList& inputs, const Control& control,
                const std::function<QString(const QString&)>& makeOne, const Lanes& lanes);

} // namespace OutputBatch
