/*
 * Talks to systemd over D-Bus to flush the DNS cache and to find and restart the user's sound
 * services. The resolver is reached on the system bus, the units through the user's manager on the
 * session bus. Calls that change something return an empty string on success and the D-Bus error
 * text otherwise, while the queries turn a failure into false or an empty list. A sound restart
 * first asks activeSoundUnits() and then passes each name to restartUserUnit().
 */
#include "Features/Organization/SystemTweaks/SystemRescueServices.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QVariant>

namespace {
const QString resolverService = QStringLiteral("org.freedesktop.resolve1");
const QString userManagerService = QStringLiteral("org.freedesktop.systemd1");
// The longest a single blocking call may hold its thread, in milliseconds.
constexpr int rescueCallTimeoutMs = 25000;

QDBusMessage userManagerCall(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(userManagerService, QStringLiteral("/org/freedesktop/systemd1"),
                                                       QStringLiteral("org.freedesktop.systemd1.Manager"), method);
    call.setArguments(arguments);
    // The bus must not try to start a user manager: when none is running, the call comes back as
    // an error message.
    call.setAutoStartService(false);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, rescueCallTimeoutMs);
}
} // namespace

QStringList SystemRescueServices::soundUnitNames()
{
    return {QStringLiteral("pipewire.service"), QStringLiteral("pipewire-pulse.service"),
            QStringLiteral("wireplumber.service"), QStringLiteral("pulseaudio.service")};
}

bool DBusSystemRescueServices::hasResolver()
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A failed query yields false from value(), so it falls through to the second check.
    if (bus.interface()->isServiceRegistered(resolverService).value())
        return true;
    // A resolver that is not running still counts when the bus can start it, because the call in
    // flushResolverCaches() leaves auto-start on.
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(resolverService);
}

QString DBusSystemRescueServices::flushResolverCaches()
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return bus.lastError().message();
    const QDBusMessage call = QDBusMessage::createMethodCall(
        resolverService, QStringLiteral("/org/freedesktop/resolve1"),
        QStringLiteral("org.freedesktop.resolve1.Manager"), QStringLiteral("FlushCaches"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, rescueCallTimeoutMs);
    // FlushCaches returns no data, so the type of the reply alone tells success from failure.
    return reply.type() == QDBusMessage::ReplyMessage ? QString() : reply.errorMessage();
}

QStringList DBusSystemRescueServices::activeSoundUnits()
{
    if (!QDBusConnection::sessionBus().isConnected())
        return {};
    const QDBusMessage reply = userManagerCall(QStringLiteral("ListUnitsByNames"), {soundUnitNames()});
    // An error reply, such as from a manager that lacks this method, is treated like having no
    // active units.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // a(ssssssouso): name, description, load state, active state, sub state, …
    const auto argument = reply.arguments().constFirst().value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::ArrayType)
        return {};
    QStringList active;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString name, description, loadState, activeState, subState, following, jobType;
        QDBusObjectPath unitPath, jobPath;
        uint jobId = 0;
        argument.beginStructure();
        // The ten fields must be read in the order of the signature, including those not used
        // here; leaving one out would put later values into the wrong variables.
        argument >> name >> description >> loadState >> activeState >> subState >> following >> unitPath >> jobId
            >> jobType >> jobPath;
        argument.endStructure();
        // Asking by name can also return units that are stopped or not installed, so the active
        // state decides.
        if (activeState == QLatin1String("active"))
            active << name;
    }
    argument.endArray();
    // Restart in the fixed order, whatever order the manager answered in.
    QStringList ordered;
    for (const QString& name : soundUnitNames())
        if (active.contains(name))
            ordered << name;
    return ordered;
}

QString DBusSystemRescueServices::restartUserUnit(const QString& unit)
{
    if (!QDBusConnection::sessionBus().isConnected())
        return QDBusConnection::sessionBus().lastError().message();
    // The mode "replace" lets this job take the place of a conflicting one already queued. A
    // normal reply means the manager accepted the job, not that the unit is up again.
    const QDBusMessage reply = userManagerCall(QStringLiteral("RestartUnit"), {unit, QStringLiteral("replace")});
    return reply.type() == QDBusMessage::ReplyMessage ? QString() : reply.errorMessage();
}
