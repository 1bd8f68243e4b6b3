#pragma once

#include "Features/Organization/JunkCleaner/JunkCleanResult.h"
#include "Features/Organization/JunkCleaner/JunkScanResult.h"
#include "Features/Organization/JunkCleaner/MacJunkCleanerService.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The two long jobs of the junk cleaner screen, as functions so tests can hand in jobs that
// fail or wait. The screen's own jobs run on one service the functions share; whoever holds
// a copy keeps that service (and its thread) alive.
struct JunkCleanerJobs {
    std::function<QFuture<JunkScanResult>(const std::optional<QString>& folder, MacJunkCleanerService::ScanProgress)>
        scan;
    std::function<QFuture<JunkCleanResult>(const QList<JunkItem>& items, bool useTrash,
                                           MacJunkCleanerService::CleanProgress)>
        clean;

    static JunkCleanerJobs forService(std::shared_ptr<MacJunkCleanerService> service);
};
