#pragma once

#include "Features/Organization/StartupItems/StartupItemScanner.h"
#include "Features/Organization/StartupItems/StartupItemSwitcher.h"
#include "Core/Services/WorkLane.h"

#include <QObject>

#include <functional>
#include <memory>

class SystemdUserManager;

// The startup items' engine: every scan and switch runs off the GUI thread, one at a time and
// in the order asked, so a switch never meets a scan half done and a second flip waits for the
// first. Answers reach the GUI thread while `receiver` lives.
class StartupItemsService {
public:
    using RootsProvider = std::function<StartupItemRoots()>;

    // The real user's folders and the user manager on the session bus.
    StartupItemsService();
    StartupItemsService(RootsProvider roots, std::shared_ptr<SystemdUserManager> manager);
    ~StartupItemsService();

    StartupItemsService(const StartupItemsService&) = delete;
    StartupItemsService& operator=(const StartupItemsService&) = delete;

    void scanStartupItems(QObject* receiver, std::function<void(const StartupScanResult&)> done);
    void toggleItem(const StartupItem& item, bool enable, QObject* receiver,
                    std::function<void(const StartupSwitchResult&)> done);

    // What services made without arguments use; empty restores the real ones. Tests confine
    // every screen to fixture folders and a fake manager with it.
    static void setDefaults(RootsProvider roots, std::shared_ptr<SystemdUserManager> manager);

private:
    template <typename Work, typename Done>
    void run(QObject* receiver, Work work, Done done);

    RootsProvider m_roots;
    std::shared_ptr<SystemdUserManager> m_manager;
    std::shared_ptr<WorkLane> m_lane = std::make_shared<WorkLane>();
};
