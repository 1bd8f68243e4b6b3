#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/OutputBatch.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

class RunJournal;

// The one shape of a tool's run: plain parameters go into `work`, which runs off the GUI
// thread and returns the result; the run owns the rest — the worker and its cancellation,
// progress handed to the GUI thread at a bounded rate, the outputs the work wrote (recorded in
// the history on success, removed on failure or cancel), and the hand-back of the outcome to
// the screen. The outcome is handled on the application, so a run that outlives its screen
// still records (or removes) its outputs; `finish` runs only while `receiver` lives.
class ToolRun {
public:
    // What the work sees on the worker.
    class Context {
    public:
        const CancellationToken& cancel() const { return m_cancel; }
        void throwIfCancelled() const { m_cancel.throwIfCancelled(); }
        // The output folder of this run.
        FileExportService exporter() const { return m_exporter ? m_exporter() : FileExportService::live(); }
        // Reports progress; reaches the screen on the GUI thread, the first report, every change
        // of `total` and the last step at once, the others at most every `progressInterval` ms.
        void progress(qint64 done, qint64 total) const;
        // A file the run wrote, whole: recorded when the run succeeds, removed when it fails or is
        // cancelled. Added at once, it is noted beside the history, so that the next start
        // records it if the program is killed before the run ends. Adding a path again does nothing.
        void addOutput(const QString& path) const;
        void addOutputs(const QStringList& paths) const;
        QStringList outputs() const;
        // A batch's control tied to this run: its Cancel, its progress, and each output added as
        // soon as it is written.
        OutputBatch::Control batchControl() const;

    private:
        friend class ToolRun;
        // Each output is still there with the size it had when it was added; otherwise the
        // error that names its folder.
        std::optional<ProcessingError> checkOutputs() const;
        // The run has recorded or removed its outputs: its note goes.
        void closeJournal() const;
        struct Shared;
        CancellationToken m_cancel;
        std::function<FileExportService()> m_exporter;
        std::shared_ptr<Shared> m_shared;
    };

    template <typename Result>
    struct Outcome {
        std::optional<Result> result; // what `work` returned, when it ended well
        QStringList outputs;          // the outputs it wrote and kept
        std::optional<ProcessingError> error;
        bool cancelled = false;
        bool recorded = false; // the outputs went into the history
        // Why the outputs, saved in the output folder, could not go into the history: "saved to
        // … but not added to Recent Items: reason".
        std::optional<ProcessingError> recordError;
    };

    // What a refusal of the history to record does; either way the outputs stay in the output
    // folder, unrecorded, and the user is told so, never left to guess:
    // FailsTheRun: the run fails with the record error;
    // Ignored: the result stands and the window says the record failed;
    // Shown: the result stands and the screen shows `Outcome::recordError` itself.
    enum class RecordFailure { FailsTheRun, Ignored, Shown };

    struct Options {
        QString toolID;                                 // records under this id; empty: no record
        CancellationToken cancel;                       // the screen's way to stop the run
        std::function<void(qint64, qint64)> onProgress; // on the GUI thread, while `receiver` lives
        int progressInterval = 33;                      // ms between reports (0: every report)
        std::shared_ptr<const void> hold;               // kept alive until the run ends (a working folder)
        RecordFailure recordFailure = RecordFailure::FailsTheRun;
        // true: a Cancel pressed while the run still shows as running takes the outputs back even
        // when the work had passed its last look at Cancel (the user asked to stop before seeing
        // a result); false: only for work that looks at Cancel within every step up to its last,
        // so that a Cancel it never saw came once the whole result was there, and the result stays.
        bool cancelAfterWorkDiscards = true;
        bool countsTowardsReview = true; // a recorded run counts towards the review request
        QThreadPool* pool = nullptr;     // where the work runs; null: the global pool
    };

    // Starts `work(const Context&) -> Result` on the worker; `finish(Outcome<Result>)` then runs on
    // the GUI thread while `receiver` lives. A ProcessingError the work throws is the outcome's
    // error, OperationCancelled a quiet cancel, anything else ProcessingError::unableToWrite.
    template <typename Work, typename Finish>
    static void start(QObject* receiver, const ToolEnvironment& environment, Options options, Work work, Finish finish)
    {
        using Result = std::decay_t<std::invoke_result_t<Work&, const Context&>>;
        Context context;
        context.m_cancel = options.cancel;
        context.m_exporter = environment.exporter;
        std::shared_ptr<RunJournal> journal = openJournal(environment.history, options.toolID);
        context.m_shared = makeShared(receiver, std::move(options.onProgress), options.progressInterval, journal);
        auto future = QtConcurrent::run(
            options.pool ? options.pool : QThreadPool::globalInstance(),
            [context, work = std::move(work), discardLate = options.cancelAfterWorkDiscards]() mutable {
                Outcome<Result> outcome;
                outcome.error = perform([&] { outcome.result.emplace(work(context)); }, outcome.cancelled);
                if (!outcome.error && !outcome.cancelled && discardLate && context.m_cancel.isCancelled())
                    outcome.cancelled = true;
                // Only what is there, whole, is kept and recorded.
                if (!outcome.error && !outcome.cancelled)
                    outcome.error = context.checkOutputs();
                if (outcome.error || outcome.cancelled) {
                    outcome.result.reset();
                    removeOutputs(context.outputs());
                    context.closeJournal();
                } else {
                    outcome.outputs = context.outputs();
                }
                return outcome;
            });
        deliver(std::move(future), QPointer<QObject>(receiver), environment.history, std::move(options.toolID),
                options.recordFailure, options.countsTowardsReview, std::move(options.hold), std::move(journal),
                std::move(finish));
    }

    // The options of a new run under `toolID`: `cancel` starts afresh and is the run's way to stop.
    static Options freshOptions(const QString& toolID, CancellationToken& cancel)
    {
        cancel = CancellationToken();
        Options options;
        options.toolID = toolID;
        options.cancel = cancel;
        return options;
    }

    // Progress as a share from 0 to 1 in `share`, kept while `running` holds; `changed` tells the
    // screen. The run calls it only while its receiver, which owns both, lives.
    static std::function<void(qint64, qint64)> shareProgress(double& share, const bool& running,
                                                             std::function<void()> changed)
    {
        return [&share, &running, changed = std::move(changed)](qint64 done, qint64 total) {
            if (running && total > 0) {
                share = double(done) / double(total);
                changed();
            }
        };
    }

    // Progress as the number of the item under way in `number`, kept while `running` holds.
    static std::function<void(qint64, qint64)> stepProgress(int& number, const bool& running,
                                                            std::function<void()> changed)
    {
        return [&number, &running, changed = std::move(changed)](qint64 done, qint64) {
            if (!running)
                return;
            number = int(done);
            changed();
        };
    }

    // The outcome of a run that ends in one result: the result, or else its error, goes into the
    // screen's state; a recorded success is told to `recordSuccess`, when there is one.
    template <typename Result>
    static void settle(Outcome<Result>& outcome, const std::function<void()>& recordSuccess,
                       std::optional<Result>& result, std::optional<ProcessingError>& error)
    {
        if (outcome.result) {
            if (outcome.recorded && recordSuccess)
                recordSuccess();
            result = std::move(outcome.result);
        } else if (outcome.error) {
            error = std::move(outcome.error);
        }
    }

    // Records outputs a screen has made otherwise (a result it already holds) the way a run
    // records its own: written off the GUI thread, then `done` on the GUI thread with the refusal
    // ("saved to … but not added to Recent Items: reason"; none when recorded), which an Ignored
    // refusal also tells the window. A record that `countsTowardsReview` adds one to the review
    // request's count.
    static void recordOutputs(const QStringList& outputs, const HistoryLookup& history, const QString& toolID,
                              RecordFailure recordFailure, std::function<void(std::optional<ProcessingError>)> done,
                              bool countsTowardsReview = true);

private:
    template <typename Result, typename Finish>
    static void deliver(QFuture<Outcome<Result>> future, QPointer<QObject> receiver, HistoryLookup history,
                        QString toolID, RecordFailure recordFailure, bool countsTowardsReview,
                        std::shared_ptr<const void> hold, std::shared_ptr<RunJournal> journal, Finish finish)
    {
        auto* watcher = new QFutureWatcher<Outcome<Result>>(qApp);
        QObject::connect(
            watcher, &QFutureWatcherBase::finished, qApp,
            [watcher, receiver, history = std::move(history), toolID = std::move(toolID), recordFailure,
             countsTowardsReview, hold = std::move(hold), journal = std::move(journal),
             finish = std::move(finish)]() mutable {
                watcher->deleteLater();
                if (watcher->future().resultCount() == 0)
                    return;
                auto outcome = std::make_shared<Outcome<Result>>(watcher->result());
                // One hold however often the step below is copied: it goes as the outcome is handed over.
                auto held = std::make_shared<std::shared_ptr<const void>>(std::move(hold));
                auto complete = [outcome, receiver, recordFailure, held, journal,
                                 finish = std::move(finish)](std::optional<ProcessingError> refused) mutable {
                    closeJournal(journal);
                    if (refused) {
                        outcome->recordError = refused;
                        if (recordFailure == RecordFailure::FailsTheRun) {
                            outcome->error = refused;
                            outcome->result.reset();
                        }
                    }
                    held->reset();
                    if (receiver)
                        finish(std::move(*outcome));
                };
                if (toolID.isEmpty() || outcome->outputs.isEmpty()) {
                    complete(std::nullopt);
                    return;
                }
                // The history is written off the GUI thread; the outcome is handed over after it.
                recordOffThread(
                    outcome->outputs, history, toolID, countsTowardsReview, recordFailure, journal,
                    [outcome, complete = std::move(complete)](std::optional<ProcessingError> refused) mutable {
                        outcome->recorded = !refused;
                        complete(std::move(refused));
                    });
            });
        watcher->setFuture(future);
    }

    // Writes the records on a worker, then, on the GUI thread, takes them into the history's
    // context, counts the run towards the review request and calls `done` with the refusal
    // (none when recorded); an Ignored refusal is also told to the window.
    static void recordOffThread(const QStringList& outputs, const HistoryLookup& history, const QString& toolID,
                                bool countsTowardsReview, RecordFailure recordFailure,
                                std::shared_ptr<RunJournal> journal,
                                std::function<void(std::optional<ProcessingError>)> done);
    // The note of a run that records under `toolID` into `history`; none when it records nowhere.
    static std::shared_ptr<RunJournal> openJournal(const HistoryLookup& history, const QString& toolID);
    static void closeJournal(const std::shared_ptr<RunJournal>& journal);
    static std::shared_ptr<Context::Shared> makeShared(QObject* receiver,
                                                       std::function<void(qint64, qint64)> onProgress, int interval,
                                                       std::shared_ptr<RunJournal> journal);
    static std::optional<ProcessingError> perform(const std::function<void()>& body, bool& cancelled);
    static void removeOutputs(const QStringList& outputs);
};
