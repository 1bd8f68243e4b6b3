#include "Core/Services/ToolRun.h"

#include "Core/Services/OutputRun.h"

#include <QFileInfo>

struct ToolRun::Context::Shared {
    QPointer<QObject> receiver;
    std::function<void(qint64, qint64)> onProgress;
    int interval = 0;
    std::mutex mutex;
    QElapsedTimer sinceReport;
    qint64 lastTotal = -1;
    QStringList outputs;
};

std::shared_ptr<ToolRun::Context::Shared>
ToolRun::makeShared(QObject* receiver, std::function<void(qint64, qint64)> onProgress, int interval)
{
    auto shared = std::make_shared<Context::Shared>();
    shared->receiver = receiver;
    shared->onProgress = std::move(onProgress);
    shared->interval = qMax(0, interval);
    return shared;
}

void ToolRun::Context::progress(qint64 done, qint64 total) const
{
    if (!m_shared || !m_shared->onProgress)
        return;
    {
        const std::lock_guard lock(m_shared->mutex);
        const bool first = !m_shared->sinceReport.isValid();
        const bool due = first || total != m_shared->lastTotal || done >= total
                         || m_shared->sinceReport.elapsed() >= m_shared->interval;
        if (!due)
            return;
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
    m_shared->outputs.append(path);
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

std::optional<ProcessingError> ToolRun::perform(const std::function<void()>& body, bool& cancelled)
{
    try {
        body();
    } catch (const ProcessingError& e) {
        return e;
    } catch (const OperationCancelled&) {
        cancelled = true;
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
        if (info.isFile() && !info.isSymLink())
            QFile::remove(path);
    }
}

std::optional<ProcessingError> ToolRun::record(const QStringList& outputs, const HistoryLookup& history,
                                               const QString& toolID, bool countsTowardsReview)
{
    return OutputRun::recordOutputs(
        outputs, [&history] { return history(); }, toolID, countsTowardsReview);
}
