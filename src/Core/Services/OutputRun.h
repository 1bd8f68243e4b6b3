#pragma once

#include "Core/Services/ProcessingError.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class HistoryContext;

// The shared steps of a tool run that makes one output file off the GUI thread and records it.
namespace OutputRun {

struct Outcome {
    QString output;
    std::optional<ProcessingError> error;
    bool cancelled = false;
    bool recorded = false;
};

// Runs `work` (on the worker): its ProcessingError is kept, cancellation is noted, any other
// failure (the output folder, the disk) counts as ProcessingError::unableToWrite.
Outcome perform(const std::function<QString()>& work);

// On the GUI thread: one history record for the output and one count towards the review
// request; a history that is missing or refuses the record leaves its error in `outcome`
// (the output stays in the output folder, unrecorded).
void record(Outcome& outcome, const std::function<HistoryContext*()>& history, const QString& toolID);
// The same for outputs made some other way: the error the history gave (none when recorded).
// `countsTowardsReview` false: the record alone, no count.
std::optional<ProcessingError> recordOutputs(const QStringList& outputs,
                                             const std::function<HistoryContext*()>& history, const QString& toolID,
                                             bool countsTowardsReview = true);

// A progress callback for work off the GUI thread: each (done, total) reaches `apply` as a
// share on the GUI thread, while `receiver` still exists.
std::function<void(qint64, qint64)> queuedProgress(QObject* receiver, std::function<void(double)> apply);

} // namespace OutputRun
