/*
 * Binds both junk jobs to one shared service and can hold that service until a running job has
 * ended.
 */
#include "Core/Services/JunkCleanerJobs.h"

#include <QFutureWatcher>
#include <QObject>

#include <utility>

JunkCleanerJobs JunkCleanerJobs::forService(std::shared_ptr<JunkCleanerService> service)
{
    JunkCleanerJobs jobs;
    jobs.scan = [service](const std::optional<QString>& folder, JunkCleanerService::ScanProgress progress) {
        return service->scanJunk(folder, std::move(progress));
    };
    jobs.clean = [service](const QList<JunkItem>& items, bool useTrash, JunkCleanerService::CleanProgress progress) {
        return service->cleanItems(items, useTrash, std::move(progress));
    };
    return jobs;
}

void JunkCleanerJobs::keepAliveUntilFinished(const QFuture<void>& job, const JunkCleanerJobs& jobs)
{
    if (!job.isValid() || job.isFinished())
        return;
    auto* keeper = new QFutureWatcher<void>;
    // The lambda's copy of `jobs` holds the service until the keeper is destroyed; deleteLater
    // waits for the event loop, as the keeper is still emitting here.
    QObject::connect(keeper, &QFutureWatcherBase::finished, keeper, [keeper, jobs] { keeper->deleteLater(); });
    keeper->setFuture(job);
}
