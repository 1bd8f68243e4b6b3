/*
 * Runs a batch of files through the lanes as one tool run and carries their progress back to the
 * GUI thread. Lane reports land in a shared, mutex-guarded buffer, and the first one after a
 * delivery queues a flush on the application. That flush empties the buffer into the progress
 * callback, while results take a separate path through ToolRun to the finish callback.
 */
#include "Core/Services/BatchQueueRun.h"

#include "Core/Services/ToolRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <mutex>

namespace {

// The newest fraction of every file since the last delivery, filled by the lanes and handed to
// the GUI thread in one go, so a fast step cannot flood the event loop.
struct ProgressBuffer {
    std::mutex lock;
    QList<QString> order;
    QHash<QString, double> latest;
    bool deliveryQueued = false;
    QElapsedTimer sinceDelivery;
    QPointer<QObject> receiver;
    int interval = 0;
    BatchQueueRun::ItemProgress apply;

    // The pending timer holds `self`, so the buffer outlives the run that made it if a delivery is
    // still due.
    void flush(const std::shared_ptr<ProgressBuffer>& self)
    {
        QList<QString> due;
        QHash<QString, double> fractions;
        {
            std::lock_guard guard(lock);
            // Before the first delivery the timer is invalid and counts as a full interval, so the
            // first report goes out without delay.
            const qint64 elapsed = sinceDelivery.isValid() ? sinceDelivery.elapsed() : interval;
            if (elapsed < interval) {
                // With an interval of 100 and 30 ms elapsed, this waits 70 ms more.
                // `deliveryQueued` stays true meanwhile, so new reports only update the buffer.
                QTimer::singleShot(interval - elapsed, qApp, [self] { self->flush(self); });
                return;
            }
            sinceDelivery.start();
            deliveryQueued = false;
            due.swap(order);
            fractions.swap(latest);
        }
        // The callback runs outside the lock, so lanes can keep reporting; `receiver` is checked
        // again for each file because a callback may destroy it.
        for (const QString& input : std::as_const(due))
            if (receiver)
                apply(input, fractions.value(input));
    }
};

} // namespace

void BatchQueueRun::run(QObject* receiver, const ToolEnvironment& environment, const QString& toolID,
                        const QStringList& inputs, int laneCount, BatchLaneRunner::Process process,
                        int progressInterval, ItemProgress onItemProgress, std::function<void(const Results&)> finish,
                        const CancellationToken& cancel)
{
    auto buffer = std::make_shared<ProgressBuffer>();
    buffer->receiver = receiver;
    buffer->interval = qMax(0, progressInterval);
    buffer->apply = std::move(onItemProgress);
    const BatchLaneRunner::ItemProgress report = [buffer](const QString& input, double fraction) {
        std::lock_guard guard(buffer->lock);
        // Must be tested before the insert below, so a file enters `order` once however often it
        // reports.
        if (!buffer->latest.contains(input))
            buffer->order.append(input);
        buffer->latest.insert(input, fraction);
        if (buffer->deliveryQueued || !buffer->apply)
            return;
        buffer->deliveryQueued = true;
        // Queued on the application: the screen may close while the lanes still report.
        QMetaObject::invokeMethod(
            qApp, [buffer] { buffer->flush(buffer); }, Qt::QueuedConnection);
    };
    ToolRun::Options options;
    options.toolID = toolID;
    options.cancel = cancel;
    options.recordFailure = ToolRun::RecordFailure::Ignored;
    // Every file ends on its own: what finished before the cancel stays and is recorded.
    options.cancelAfterWorkDiscards = false;
    ToolRun::start(
        receiver, environment, std::move(options),
        [inputs, laneCount, process = std::move(process), report, cancel](const ToolRun::Context& context) {
            const Results results = BatchLaneRunner::run(inputs, laneCount, process, report, cancel);
            QStringList outputs;
            // Files without an output are skipped, and an output shared by several files is
            // recorded once.
            for (const auto& result : results)
                if (result.output && !outputs.contains(*result.output))
                    outputs << *result.output;
            context.addOutputs(outputs);
            return results;
        },
        [finish = std::move(finish)](const ToolRun::Outcome<Results>& outcome) {
            if (outcome.result)
                finish(*outcome.result);
        });
}
