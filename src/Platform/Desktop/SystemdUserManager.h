#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The user's service manager: lists unit files and enables or disables them for this user.
// Nothing here asks for privileges.
class SystemdUserManager {
public:
    struct UnitFile {
        QString path;  // where the unit file lies
        QString state; // "enabled", "disabled", "static"…
    };

    virtual ~SystemdUserManager() = default;
    // Unit files in `states` whose names match `patterns`; nothing when the manager cannot
    // be reached (no session bus, no user manager).
    virtual std::optional<QList<UnitFile>> listUnitFiles(const QStringList& states, const QStringList& patterns) = 0;
    // Empty on success, else the manager's message. Both act on the persistent configuration
    // and are followed by a reload of the manager.
    virtual QString enableUnitFiles(const QStringList& names) = 0;
    virtual QString disableUnitFiles(const QStringList& names) = 0;
};

// The real manager: org.freedesktop.systemd1 on the session bus.
class DBusSystemdUserManager : public SystemdUserManager {
public:
    std::optional<QList<UnitFile>> listUnitFiles(const QStringList& states, const QStringList& patterns) override;
    QString enableUnitFiles(const QStringList& names) override;
    QString disableUnitFiles(const QStringList& names) override;
};
