/*
 * Runs work that makes one output, turns its exceptions into an Outcome, and enters finished
 * outputs in the history. perform comes first and fills the Outcome; record then passes a
 * non-empty output on to recordOutputs and notes success or the error. queuedProgress carries the
 * progress of such work over to the GUI thread.
 */
#include "Core/Services/OutputRun.h"

#include "Core/Services/CancellationToken.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/ReviewRequestService.h"

#include <QCoreApplication>
#include <QPointer>

OutputRun::Outcome OutputRun::perform(const std::function<QString()>& work)
{
    Outcome outcome;
    try {
        outcome.output = work();
    } catch (const ProcessingError& e) {
        outcome.error = e;
    } catch (const OperationCancelled&) {
        // Caught ahead of the general handler, so that a cancellation is not reported as a write
        // error.
        outcome.cancelled = true;
    } catch (const std::exception&) {
        outcome.error = ProcessingError::unableToWrite();
    }
    return outcome;
}

void OutputRun::record(Outcome& outcome, const std::function<HistoryContext*()>& history, const QString& toolID)
{
    // perform sets the output only when the work returned, so a failed or cancelled run ends here
    // with its outcome unchanged.
    if (outcome.output.isEmpty())
        return;
    if (std::optional<ProcessingError> error = recordOutputs({outcome.output}, history, toolID))
        outcome.error = std::move(error);
    else
        outcome.recorded = true;
}

std::optional<ProcessingError> OutputRun::recordOutputs(const QStringList& outputs,
                                                        const std::function<HistoryContext*()>& history,
                                                        const QString& toolID, bool countsTowardsReview)
{
    try {
        HistoryContext* context = history ? history() : nullptr;
        if (!context)
            return ProcessingError::unableToWrite();
        ProcessingHistoryStore(*context).record(outputs, toolID);
        // Counted after the record, so that a history that throws adds nothing to the count.
        if (countsTowardsReview)
            ReviewRequestService::shared().recordSuccessfulProcessing();
        return std::nullopt;
    } catch (const ProcessingError& e) {
        return e;
    } catch (const std::exception&) {
        return ProcessingError::unableToWrite();
    }
}

std::function<void(qint64, qint64)> OutputRun::queuedProgress(QObject* receiver, std::function<void(double)> apply)
{
    return [guard = QPointer<QObject>(receiver), apply = std::move(apply)](qint64 done, qint64 total) {
        // Without a positive total there is no share to work out, so the call is dropped.
        if (total <= 0)
            return;
        const double share = double(done) / double(total);
        // Posted to qApp because the receiver may be destroyed while the work runs; the guard is
        // looked at only on the GUI thread, just before `apply`. A done of 3 out of 4 arrives as
        // 0.75.
        QMetaObject::invokeMethod(
            qApp,
            [guard, apply, share] {
                if (guard)
                    apply(share);
            },
            Qt::QueuedConnection);
    };
}
