/*
 * Makes one output per input, in a plain loop or on several lanes, and deletes what was made when
 * the batch does not finish. The lanes share one state under a mutex: the next index, the cost
 * under way, the number running and a stop flag. A lane claims an input under the lock, makes it
 * unlocked, then books the result and wakes the lanes waiting for room. Results and failures are
 * stored by input index, so the order in which lanes finish does not show in what is returned or
 * thrown.
 */
#include "Core/Services/OutputBatch.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace OutputBatch {

QStringList run(const QStringList& inputs, const Control& control,
                const std::function<QString(const QString&)>& makeOne)
{
    QStringList written;
    try {
        for (int i = 0; i < inputs.size(); ++i) {
            control.cancel.throwIfCancelled();
            if (control.progress)
                control.progress(i + 1, int(inputs.size()));
            // Appended before `written` is called, so that an exception from that callback removes
            // this output too.
            written.append(makeOne(inputs[i]));
            if (control.written)
                control.written(written.last());
        }
    } catch (...) {
        for (const QString& path : std::as_const(written))
            QFile::remove(path);
        throw;
    }
    return written;
}

QStringList run(const QStringList& inputs, const Control& control,
                const std::function<QString(const QString&)>& makeOne, const Lanes& lanes)
{
    // Never more lanes than inputs; an empty list gives 0 and takes the plain loop.
    const int laneCount = int(std::min<qsizetype>(std::max(1, lanes.lanes), inputs.size()));
    if (laneCount <= 1)
        return run(inputs, control, makeOne);
    const int total = int(inputs.size());
    QMutex mutex;
    QWaitCondition roomFreed;
    int next = 0;
    // The cost of the input at `next`, kept while lanes wait for room, so that it is asked for
    // once per input.
    std::optional<qint64> nextCost;
    qint64 underWay = 0;
    int running = 0;
    bool stopped = false;
    QList<std::optional<QString>> outputs(total);
    QList<std::exception_ptr> failures(total);

    const auto lane = [&] {
        QMutexLocker lock(&mutex);
        for (;;) {
            // The next input starts once it fits beside those under way, or alone.
            if (stopped || next >= total)
                return;
            if (control.cancel.isCancelled()) {
                stopped = true;
                roomFreed.wakeAll();
                return;
            }
            if (!nextCost)
                nextCost = lanes.cost ? std::max<qint64>(0, lanes.cost(inputs[next])) : 0;
            // With a budget of 100 and 70 under way, an input of cost 40 waits (110 > 100) and one
            // of cost 30 starts. With nothing running there is no wait, otherwise an input dearer
            // than the whole budget would never start.
            if (running > 0 && underWay + *nextCost > lanes.budget && lanes.cost) {
                roomFreed.wait(&mutex);
                continue;
            }
            const int index = next++;
            const qint64 cost = *std::exchange(nextCost, std::nullopt);
            underWay += cost;
            ++running;
            // Under the lock, so the numbers are reported in the order the inputs start.
            if (control.progress)
                control.progress(index + 1, total);
            lock.unlock();
            std::optional<QString> output;
            std::exception_ptr failure;
            try {
                // Set before `written` runs: if that callback throws, the input has both an output
                // and a failure, and the file is still removed below.
                output = makeOne(inputs[index]);
                if (control.written)
                    control.written(*output);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.relock();
            underWay -= cost;
            --running;
            outputs[index] = std::move(output);
            failures[index] = failure;
            if (failure)
                stopped = true;
            roomFreed.wakeAll();
        }
    };
    {
        QThreadPool pool;
        pool.setMaxThreadCount(laneCount - 1);
        for (int i = 1; i < laneCount; ++i)
            pool.start(lane);
        lane();
        // The lanes hold the locals above by reference, and the results are read without the lock
        // from here on, so all of them must have ended.
        pool.waitForDone();
    }

    const auto failed =
        std::find_if(failures.cbegin(), failures.cend(), [](const std::exception_ptr& e) { return bool(e); });
    // Once the last input is claimed, lanes no longer look at the cancellation, so a late one does
    // not undo the batch.
    const bool finished = failed == failures.cend() && next >= total;
    QStringList written;
    for (const std::optional<QString>& output : std::as_const(outputs))
        if (output)
            written.append(*output);
    if (finished)
        return written;
    for (const QString& path : std::as_const(written))
        QFile::remove(path);
    if (failed != failures.cend())
        std::rethrow_exception(*failed);
    control.cancel.throwIfCancelled();
    throw std::logic_error("output batch stopped without a cause");
}

} // namespace OutputBatch
