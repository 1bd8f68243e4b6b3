#pragma once

#include "Features/Organization/AppUninstaller/AppUninstallerRecords.h"

#include <QList>
#include <QSet>
#include <QString>

#include <sys/types.h>

#include <functional>

// Tells which listed applications run and asks them to quit. A process belongs to an
// application when it runs as this user and either runs in the application's scope (its
// desktop-file or Flatpak id) or runs its program (the executable, or the AppImage it was
// started from); never by a process name. Only the user's own processes get a signal.
class AppProcessControl {
public:
    struct Process {
        qint32 pid = 0;
        uid_t uid = 0;
        QString executable;
        QString appImage;
        QString applicationId;
    };
    using ProcessLister = std::function<QList<Process>()>;

    // Lowercased application ids and program paths of the user's running processes.
    struct RunningIdentifiers {
        QSet<QString> appIds;
        QSet<QString> paths;
    };

    // The user's processes from /proc.
    AppProcessControl();
    AppProcessControl(ProcessLister lister, uid_t uid);

    RunningIdentifiers runningIdentifiers() const;
    static bool isRunning(const InstalledAppItem& app, const RunningIdentifiers& running);
    bool isRunning(const InstalledAppItem& app) const { return isRunning(app, runningIdentifiers()); }
    static bool belongsTo(const Process& process, const InstalledAppItem& app, uid_t uid);

    // Sends SIGTERM to the application's processes and waits up to `waitMs` for them to end.
    // Returns how many are still there afterwards.
    int terminate(const InstalledAppItem& app, int waitMs = 1500) const;

private:
    ProcessLister m_lister;
    uid_t m_uid;
};
