#pragma once

#include "Features/Organization/StartupItems/StartupItemScanner.h"
#include "Features/Organization/StartupItems/StartupItemSwitcher.h"

#include <QFuture>
#include <QThreadPool>

#include <functional>
#include <memory>

class SystemdUserManager;

// The startup items' engine: one worker thread runs every scan and switch, one at a time,
// so a switch never meets a scan half done and a second flip waits for the first.
class StartupItemsService {
public:
    using RootsProvider = std::function<StartupItemRoots()>;

    // The real user's folders and the user manager on the session bus.
    StartupItemsService();
    StartupItemsService(RootsProvider roots, std::shared_ptr<SystemdUserManager> manager);
    ~StartupItemsService();

    StartupItemsService(const StartupItemsService&) = delete;
    StartupItemsService& operator=(const StartupItemsService&) = delete;

    QFuture<StartupScanResult> scanStartupItems();
    QFuture<StartupSwitchResult> toggleItem(const StartupItem& item, bool enable);

    // What services made without arguments use; empty restores the real ones. Tests confine
    // every screen to fixture folders and a fake manager with it.
    static void setDefaults(RootsProvider roots, std::shared_ptr<SystemdUserManager> manager);

private:
    RootsProvider m_roots;
    std::shared_ptr<SystemdUserManager> m_manager;
    QThreadPool m_worker;
};
