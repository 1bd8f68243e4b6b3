#pragma once

#include "Features/Organization/StartupItems/StartupItem.h"

#include <QList>
#include <QString>
#include <QStringList>

class SystemdUserManager;

// The folders startup items are read from.
struct StartupItemRoots {
    QString userAutostart;       // $XDG_CONFIG_HOME/autostart
    QStringList systemAutostart; // each $XDG_CONFIG_DIRS/autostart, first wins
    QString userUnits;           // $XDG_CONFIG_HOME/systemd/user
    // The names this desktop goes by ($XDG_CURRENT_DESKTOP), for OnlyShowIn and NotShowIn.
    QStringList currentDesktops;
    // The real user's home: the user's autostart folder is reached from it one real folder at
    // a time when it lies inside. Empty: from the folder above the config folder.
    QString home;

    // From the environment, with `home` standing for the real user's home.
    static StartupItemRoots fromEnvironment(const QString& home);
};

struct StartupScanResult {
    QList<StartupItem> items;
    // The units could not be listed (no session bus or no user manager).
    bool unitsUnavailable = false;
};

// Reads what starts with the session; never changes a file.
class StartupItemScanner {
public:
    StartupItemScanner(StartupItemRoots roots, SystemdUserManager* manager);

    // Every item in display order.
    StartupScanResult scan() const;
    // The item as it is now (looked up by type and label), or nothing when it is gone.
    std::optional<StartupItem> reread(const StartupItem& item) const;

    const StartupItemRoots& roots() const { return m_roots; }

private:
    QList<StartupItem> scanUserEntries() const;
    QList<StartupItem> scanSystemEntries() const;
    std::optional<QList<StartupItem>> scanUnits() const;

    StartupItemRoots m_roots;
    SystemdUserManager* m_manager;
};
