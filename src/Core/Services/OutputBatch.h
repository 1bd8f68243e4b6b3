#pragma once

#include "Core/Services/CancellationToken.h"

#include <QString>
#include <QStringList>

#include <functional>

// A batch that writes one output per input, in input order, all or nothing: a failing input
// ends the batch with its error and a cancelled batch throws OperationCancelled, and either
// way the outputs already written are removed, so none lies in the output folder unrecorded.
namespace OutputBatch {

// How a batch reports and stops: `progress(n, total)` runs before input n (1-based) is
// started, on the worker's thread; `cancel` is checked between inputs.
struct Control {
    CancellationToken cancel;
    std::function<void(int number, int total)> progress;
};

// Calls `makeOne(input)` for each input and returns what it wrote.
QStringList run(const QStringList& inputs, const Control& control, const std::function<QString(const QString&)>& makeOne);

} // namespace OutputBatch
