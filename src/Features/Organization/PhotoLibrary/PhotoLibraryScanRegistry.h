#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryScanTask.h"

#include <array>
#include <functional>
#include <mutex>

// Lets only one run of each scan count at a time, process-wide. Starting a run hands out a
// fresh generation token and makes every earlier token of that task stale, so a cancelled
// run that finishes late cannot overwrite what the newer run saved.
class PhotoLibraryScanRegistry {
public:
    static PhotoLibraryScanRegistry& shared();

    // Starts a run of `task`, superseding any run in progress. Tokens are never 0.
    quint64 begin(PhotoLibraryScanTask task);
    bool isCurrent(PhotoLibraryScanTask task, quint64 token) const;
    bool isRunning(PhotoLibraryScanTask task) const;
    // Runs `write` only while `token` is still the task's current run, under the registry's
    // lock so no newer run can begin in between. Returns whether it ran.
    bool commit(PhotoLibraryScanTask task, quint64 token, const std::function<void()>& write);
    // Ends the run; a stale token changes nothing.
    void finish(PhotoLibraryScanTask task, quint64 token);
    // Makes the task's current run stale (pause, rescan).
    void cancel(PhotoLibraryScanTask task);

private:
    mutable std::mutex m_mutex;
    std::array<quint64, PhotoLibraryScanTasks::count> m_current{};
    quint64 m_nextToken = 1;
};
