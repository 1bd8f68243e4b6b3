/*
 * Carries out the parts of a run that do not depend on its result type: throttled progress, the
 * list of outputs, the error mapping, clean-up and the history record. Copies of a Context share
 * one mutex-guarded state, which the worker fills through addOutput() and progress(). After the
 * work, checkOutputs() compares each output with what it was when added, and removeOutputs()
 * clears up after a failure or cancel. Recording is split: a worker writes the items to the
 * database, then a handler on the application's thread hands them to the context and calls `done`.
 */
#include "Core/Services/ToolRun.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/ProcessedItem.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/RunJournal.h"
#include "Core/Services/RunNotices.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <sys/stat.h>

namespace {

// The size of a folder is left at 0, since only files and links are compared by size; `identity`
// is the raw lstat() result that the journal's note is given.
struct OutputState {
    bool folder = false;
    qint64 size = 0;
    struct stat identity {};
};

// What is at `path` (a link is not followed): a regular file or a link (a copied link is an
// output too) with its size, or a folder.
std::optional<OutputState> outputState(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    if (S_ISDIR(info.st_mode))
        return OutputState{true, 0, info};
    // Devices, FIFOs and sockets count as nothing there, so checkOutputs() fails a run that adds
    // one.
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
        return std::nullopt;
    return OutputState{false, qint64(info.st_size), info};
}

} // namespace

// The state behind all copies of one Context. `outputs` and `states` run in parallel, so an index
// means the same output in both, and `added` holds the same paths for a quick duplicate test. The
// mutex guards these together with `sinceReport` and `lastTotal`.
struct ToolRun::Context::Shared {
    QPointer<QObject> receiver;
    std::function<void(qint64, qint64)> onProgress;
    int interval = 0;
    std::mutex mutex;
    QElapsedTimer sinceReport;
    qint64 lastTotal = -1;
    QStringList outputs;
    QSet<QString> added;
    // What each output was when it was added: none when nothing was there.
    QList<std::optional<OutputState>> states;
    std::shared_ptr<RunJournal> journal;
};

std::shared_ptr<ToolRun::Context::Shared> ToolRun::makeShared(QObject* receiver,
                                                              std::function<void(qint64, qint64)> onProgress,
                                                              int interval, std::shared_ptr<RunJournal> journal)
{
    auto shared = std::make_shared<Context::Shared>();
    shared->receiver = receiver;
    shared->onProgress = std::move(onProgress);
    // A negative interval becomes 0, and with 0 the elapsed time is always enough, so every report
    // goes through.
    shared->interval = qMax(0, interval);
    shared->journal = std::move(journal);
    return shared;
}

std::shared_ptr<RunJournal> ToolRun::openJournal(const HistoryLookup& history, const QString& toolID)
{
    if (toolID.isEmpty())
        return nullptr;
    HistoryContext* context = history ? history() : nullptr;
    const QString database = context ? context->databasePath() : QString();
    // A history of no file of its own (in memory) has no place beside it for the note.
    if (database.isEmpty() || !QFileInfo(database).isAbsolute())
        return nullptr;
    return std::make_shared<RunJournal>(RunJournal::folderFor(database), toolID);
}

void ToolRun::closeJournal(const std::shared_ptr<RunJournal>& journal)
{
    if (journal)
        journal->finish();
}

void ToolRun::Context::closeJournal() const
{
    if (m_shared)
        ToolRun::closeJournal(m_shared->journal);
}

void ToolRun::Context::progress(qint64 done, qint64 total) const
{
    if (!m_shared || !m_shared->onProgress)
        return;
    {
        const std::lock_guard lock(m_shared->mutex);
        const bool first = !m_shared->sinceReport.isValid();
        // With an interval of 33 and a total of 100, report 1 goes at once, report 2 ten
        // milliseconds later is dropped, and report 100 goes whatever the time because done has
        // reached total.
        const bool due = first || total != m_shared->lastTotal || done >= total
                         || m_shared->sinceReport.elapsed() >= m_shared->interval;
        if (!due)
            return;
        // Restarted only for a report that goes out; restarting it for dropped ones would let a
        // fast stream of reports hold back the next one indefinitely.
        m_shared->sinceReport.start();
        m_shared->lastTotal = total;
    }
    // Queued on the application: the receiver may be gone by the time it is handled.
    QMetaObject::invokeMethod(
        qApp,
        [shared = m_shared, done, total] {
            if (shared->receiver)
                shared->onProgress(done, total);
        },
        Qt::QueuedConnection);
}

void ToolRun::Context::addOutput(const QString& path) const
{
    if (path.isEmpty() || !m_shared)
        return;
    const std::lock_guard lock(m_shared->mutex);
    // The first state stays: a file that changes size after it was added fails checkOutputs(), and
    // adding it again does not refresh the size.
    if (m_shared->added.contains(path))
        return;
    m_shared->added.insert(path);
    const std::optional<OutputState> state = outputState(path);
    m_shared->outputs.append(path);
    m_shared->states.append(state);
    // The journal gets only a path that exists, along with the identity it had at this moment.
    if (state && m_shared->journal)
        m_shared->journal->note(path, state->identity);
}

OutputBatch::Control ToolRun::Context::batchControl() const
{
    OutputBatch::Control control;
    control.cancel = m_cancel;
    // Each callback holds its own copy of the Context, which keeps the shared state alive as long
    // as the batch holds the control.
    control.progress = [context = *this](int number, int total) { context.progress(number, total); };
    control.written = [context = *this](const QString& path) { context.addOutput(path); };
    return control;
}

std::optional<ProcessingError> ToolRun::Context::checkOutputs() const
{
    if (!m_shared)
        return std::nullopt;
    const std::lock_guard lock(m_shared->mutex);
    for (qsizetype i = 0; i < m_shared->outputs.size(); ++i) {
        const QString& path = m_shared->outputs[i];
        const std::optional<OutputState>& added = m_shared->states[i];
        const std::optional<OutputState> now = outputState(path);
        // A file added at 500 bytes and now 300 fails, as does one that was missing when added,
        // even if it has appeared since. A folder need only still be a folder.
        const bool whole = added && now && added->folder == now->folder && (now->folder || added->size == now->size);
        if (!whole)
            return ProcessingError::unableToWrite().withReason(AppLocalization::format(
                QStringLiteral("error.output-missing.format"), {QDir::toNativeSeparators(QFileInfo(path).path())}));
    }
    return std::nullopt;
}

void ToolRun::Context::addOutputs(const QStringList& paths) const
{
    for (const QString& path : paths)
        addOutput(path);
}

QStringList ToolRun::Context::outputs() const
{
    if (!m_shared)
        return {};
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->outputs;
}

// `cancelled` is only ever set to true here, so the caller passes it in as false. The general
// std::exception handler comes last, so that the specific errors keep their own reasons.
std::optional<ProcessingError> ToolRun::perform(const std::function<void()>& body, bool& cancelled)
{
    try {
        body();
    } catch (const ProcessingError& e) {
        return e;
    } catch (const OperationCancelled&) {
        cancelled = true;
    } catch (const FileSystemError& e) {
        // The system's own reason, with the place it could not write (a full disk said so).
        return ProcessingError::unableToWriteTo(e.path(), e.errorNumber());
    } catch (const std::exception&) {
        // The output folder could not be made, or a file could not be written.
        return ProcessingError::unableToWrite();
    }
    return std::nullopt;
}

void ToolRun::removeOutputs(const QStringList& outputs)
{
    for (const QString& path : outputs) {
        // Only what the run wrote, as a file of its own: never through a link.
        const QFileInfo info(path);
        // isFile() follows links, so a link to a file passes it and needs the second test; a
        // folder fails the first and stays.
        if (info.isFile() && !info.isSymLink())
            QFile::remove(path);
    }
}

void ToolRun::recordOutputs(const QStringList& outputs, const HistoryLookup& history, const QString& toolID,
                            RecordFailure recordFailure, std::function<void(std::optional<ProcessingError>)> done,
                            bool countsTowardsReview)
{
    if (!done)
        done = [](const std::optional<ProcessingError>&) {};
    if (outputs.isEmpty() || toolID.isEmpty()) {
        done(std::nullopt);
        return;
    }
    recordOffThread(outputs, history, toolID, countsTowardsReview, recordFailure, nullptr, std::move(done));
}

void ToolRun::recordOffThread(const QStringList& outputs, const HistoryLookup& history, const QString& toolID,
                              bool countsTowardsReview, RecordFailure recordFailure,
                              std::shared_ptr<RunJournal> journal,
                              std::function<void(std::optional<ProcessingError>)> done)
{
    // Needs at least one output; the message names the folder of the first.
    const QString folder = QDir::toNativeSeparators(QFileInfo(outputs.first()).path());
    const auto refusal = [folder](const QString& reason) {
        return ProcessingError::unableToWrite().withReason(
            AppLocalization::format(QStringLiteral("history.not-recorded.format"), {folder, reason}));
    };
    const auto refuse = [recordFailure, done](const ProcessingError& error) {
        // A screen that keeps its result says nothing of the record itself: the window does.
        if (recordFailure == RecordFailure::Ignored)
            RunNotices::shared().postRecordNotSaved(error.errorDescription());
        done(error);
    };
    HistoryContext* context = history ? history() : nullptr;
    if (!context) {
        refuse(refusal(AppLocalization::string(QStringLiteral("history.not-open"))));
        return;
    }
    struct Written {
        QList<ProcessedItemPtr> items;
        QString failure;
    };
    // Thread and path are read here so that the worker never touches the context, which may be
    // gone before it ends.
    QThread* guiThread = context->thread();
    const QString database = context->databasePath();
    auto* watcher = new QFutureWatcher<Written>(qApp);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, qApp,
        [watcher, context = QPointer<HistoryContext>(context), countsTowardsReview, refusal, refuse, done] {
            watcher->deleteLater();
            const Written written = watcher->result();
            if (!written.failure.isEmpty() || !context) {
                refuse(refusal(written.failure.isEmpty() ? AppLocalization::string(QStringLiteral("history.not-open"))
                                                         : written.failure));
                return;
            }
            context->adoptSaved(written.items);
            if (countsTowardsReview)
                ReviewRequestService::shared().recordSuccessfulProcessing();
            done(std::nullopt);
        });
    // Set after the connection, so that a quick finish is not missed.
    watcher->setFuture(QtConcurrent::run([outputs, toolID, database, guiThread, journal] {
        Written written;
        const QDateTime now = QDateTime::currentDateTime();
        for (const QString& path : outputs) {
            auto item = std::make_shared<ProcessedItem>(path, toolID, now);
            // Qt lets an object be moved only from the thread it lives in, so this worker, which
            // made the item, must hand it to the context's thread.
            item->moveToThread(guiThread);
            written.items.append(std::move(item));
        }
        try {
            HistoryContext::saveNewItems(database, written.items);
        } catch (const HistoryStoreError& e) {
            written.failure = e.message();
        }
        // Recorded, or refused and told: the next start has nothing to record.
        closeJournal(journal);
        return written;
    }));
}
