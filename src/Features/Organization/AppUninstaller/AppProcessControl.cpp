/*
 * Matches running processes to installed applications and asks the matching ones to end. The
 * lister runs afresh for each query. runningIdentifiers condenses one listing into sets, so that
 * many applications can be checked against it, while terminate works on the process records
 * through belongsTo because it needs their pids.
 */
#include "Features/Organization/AppUninstaller/AppProcessControl.h"

#include "Features/Organization/AppUninstaller/AppLeftoverScanner.h"
#include "Platform/SystemMonitor/LinuxSystemProbe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <signal.h>
#include <unistd.h>

#include <utility>

AppProcessControl::AppProcessControl()
    : AppProcessControl(
        [] {
            QList<Process> processes;
            for (const auto& identity : LinuxSystemProbe().processIdentities(::getuid()))
                processes.append(
                    {identity.pid, identity.uid, identity.executable, identity.appImage, identity.applicationId});
            return processes;
        },
        ::getuid())
{
}

AppProcessControl::AppProcessControl(ProcessLister lister, uid_t uid) : m_lister(std::move(lister)), m_uid(uid) {}

AppProcessControl::RunningIdentifiers AppProcessControl::runningIdentifiers() const
{
    RunningIdentifiers running;
    for (const Process& process : m_lister()) {
        if (process.uid != m_uid)
            continue;
        // Ids are lowered here and in isRunning, so they match in any case; paths are only cleaned
        // and stay case-sensitive.
        if (!process.applicationId.isEmpty())
            running.appIds.insert(process.applicationId.toLower());
        if (!process.executable.isEmpty())
            running.paths.insert(QDir::cleanPath(process.executable));
        if (!process.appImage.isEmpty())
            running.paths.insert(QDir::cleanPath(process.appImage));
    }
    return running;
}

bool AppProcessControl::isRunning(const InstalledAppItem& app, const RunningIdentifiers& running)
{
    if (app.bundleId && !app.bundleId->isEmpty() && running.appIds.contains(app.bundleId->toLower()))
        return true;
    if (!app.programPath.isEmpty() && !AppLeftoverScanner::isSharedName(QFileInfo(app.programPath).fileName())
        && running.paths.contains(QDir::cleanPath(app.programPath)))
        return true;
    return running.paths.contains(QDir::cleanPath(app.appPath));
}

bool AppProcessControl::belongsTo(const Process& process, const InstalledAppItem& app, uid_t uid)
{
    // kill treats 0 as the caller's process group and negative numbers as groups or as everything
    // it may signal, so such a pid must never match.
    if (process.uid != uid || process.pid <= 0)
        return false;
    if (app.bundleId && !app.bundleId->isEmpty()
        && process.applicationId.compare(*app.bundleId, Qt::CaseInsensitive) == 0)
        return true;
    const QString program = QDir::cleanPath(app.programPath.isEmpty() ? app.appPath : app.programPath);
    // An interpreter or launcher (python3, env, sh) runs many programs: its path says nothing.
    if (!process.executable.isEmpty() && QDir::cleanPath(process.executable) == program
        && !AppLeftoverScanner::isSharedName(QFileInfo(program).fileName()))
        return true;
    return !process.appImage.isEmpty() && QDir::cleanPath(process.appImage) == QDir::cleanPath(app.appPath);
}

int AppProcessControl::terminate(const InstalledAppItem& app, int waitMs) const
{
    QList<qint32> signalled;
    // The kill comes last in the condition, after this program itself is ruled out and the match
    // is made. Only pids that accepted the signal are waited for.
    for (const Process& process : m_lister())
        if (process.pid != qint32(::getpid()) && belongsTo(process, app, m_uid) && ::kill(process.pid, SIGTERM) == 0)
            signalled.append(process.pid);
    QElapsedTimer clock;
    clock.start();
    while (true) {
        // Still running means still listed as the application's: a process that ended but is
        // not yet reaped has no program any more.
        QList<qint32> alive;
        // The match is repeated because a freed pid can be taken over by an unrelated process.
        for (const Process& process : m_lister())
            if (signalled.contains(process.pid) && belongsTo(process, app, m_uid))
                alive.append(process.pid);
        // The test follows a listing, so a wait of 0 still looks once. With nothing signalled the
        // list is empty and the call returns 0 at once.
        if (alive.isEmpty() || clock.elapsed() >= waitMs)
            return int(alive.size());
        QThread::msleep(50);
    }
}
