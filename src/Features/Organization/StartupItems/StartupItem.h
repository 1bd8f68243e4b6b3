#pragma once

#include "Core/Models/ScannedFileIdentity.h"

#include <QList>
#include <QString>

#include <optional>

// Where a startup item comes from.
enum class StartupItemType {
    userAgent,    // the user's autostart entries
    systemAgent,  // autostart entries installed for every user
    systemDaemon, // the user's service manager units that start with the session
};

namespace StartupItemTypes {
QList<StartupItemType> allCases();
QString rawValue(StartupItemType type);
std::optional<StartupItemType> fromRawValue(const QString& raw);
QString titleKey(StartupItemType type);
QString localizedTitle(StartupItemType type);
QString systemImage(StartupItemType type);
} // namespace StartupItemTypes

// One thing that starts with the session: an autostart entry or a user unit.
struct StartupItem {
    QString id;    // the entry's path, or the unit name for a unit
    QString label; // the desktop id or the unit name
    QString displayName;
    QString filePath; // where the entry lies now (".disabled" included)
    std::optional<QString> programPath;
    StartupItemType type = StartupItemType::userAgent;
    bool isEnabled = false;
    // Parts of the session, or enabled for every user: one user cannot switch them here.
    bool isProtected = false;
    // For a system entry: the user's override file (existing or not).
    QString overridePath;
    // What the list saw: a user entry's file (a link as the link), and a system entry's
    // override when there was one (unrecorded when there was none). A switch acts only on
    // these same entries.
    ScannedFileIdentity identity;
    ScannedFileIdentity overrideIdentity;
    // OnlyShowIn or NotShowIn keep it from starting on this desktop, whatever its switch says.
    bool notForThisDesktop = false;

    // Whether it really starts with this session: switched on and meant for this desktop.
    bool startsHere() const { return isEnabled && !notForThisDesktop; }

    bool operator==(const StartupItem&) const = default;
};

namespace StartupItemNames {
// The readable name of an item: a Han short name, a known product, the entry's own name,
// the program's name (not a bare "launch"), else the short name.
QString friendlyName(const QString& label, const std::optional<QString>& program, const QString& ownName = {});
QString shortName(const QString& label);
} // namespace StartupItemNames

// Those that start here first, then by display name as people read numbers ("Item 9" before "Item 10");
// equal items keep their order.
void sortStartupItems(QList<StartupItem>& items);
