/*
 * Turns a cleaner service into two callable jobs: each lambda captures the shared pointer by value
 * and forwards its arguments, moving the progress callback on to the service.
 */
#include "Features/Organization/JunkCleaner/JunkCleanerJobs.h"

#include <utility>

JunkCleanerJobs JunkCleanerJobs::forService(std::shared_ptr<MacJunkCleanerService> service)
{
    JunkCleanerJobs jobs;
    jobs.scan = [service](const std::optional<QString>& folder, MacJunkCleanerService::ScanProgress progress) {
        return service->scanJunk(folder, std::move(progress));
    };
    jobs.clean = [service](const QList<JunkItem>& items, bool useTrash, MacJunkCleanerService::CleanProgress progress) {
        return service->cleanItems(items, useTrash, std::move(progress));
    };
    return jobs;
}
