#pragma once

#include <QString>
#include <QStringList>

// The system services the rescue actions reach. Every call blocks; run them off the GUI thread.
class SystemRescueServices {
public:
    virtual ~SystemRescueServices() = default;
    // systemd-resolved is running or can be started on the system bus.
    virtual bool hasResolver() = 0;
    // Empty on success, else the resolver's message.
    virtual QString flushResolverCaches() = 0;
    // The sound services of this user that are running now, by unit name.
    virtual QStringList activeSoundUnits() = 0;
    // Empty on success, else the user manager's message.
    virtual QString restartUserUnit(const QString& unit) = 0;

    // The sound servers a desktop may run, in the order they are restarted.
    static QStringList soundUnitNames();
};

// org.freedesktop.resolve1 on the system bus and the user's systemd manager on the session bus.
class DBusSystemRescueServices : public SystemRescueServices {
public:
    bool hasResolver() override;
    QString flushResolverCaches() override;
    QStringList activeSoundUnits() override;
    QString restartUserUnit(const QString& unit) override;
};
