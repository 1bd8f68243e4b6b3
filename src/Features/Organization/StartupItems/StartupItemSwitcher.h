#pragma once

#include "Features/Organization/StartupItems/StartupItem.h"
#include "Features/Organization/StartupItems/StartupItemScanner.h"

#include <QString>

#include <optional>

class SystemdUserManager;

struct StartupSwitchResult {
    bool succeeded = false;
    // What went wrong, for the user; empty on success.
    QString error;
    // The item as read after the attempt (nothing when it is gone).
    std::optional<StartupItem> item;
    // Switching on did its part, yet the item stays off through a setting of its own.
    bool staysOffByOwnSetting = false;
};

// Switches one item for this user only: renames the user's own entries, writes the user's
// override of a system entry, asks the user manager for units. Never asks for privileges,
// never writes a system folder, never follows or replaces a link.
class StartupItemSwitcher {
public:
    StartupItemSwitcher(const StartupItemScanner& scanner, SystemdUserManager* manager);

    StartupSwitchResult switchItem(const StartupItem& item, bool enable) const;

private:
    QString switchUserEntry(const StartupItem& item, bool enable) const;
    QString switchSystemEntry(const StartupItem& item, bool enable) const;
    QString switchUnit(const StartupItem& item, bool enable) const;

    const StartupItemScanner& m_scanner;
    SystemdUserManager* m_manager;
};
