/*
 * Lists, enables and disables unit files through the systemd manager on the session bus, using
 * blocking D-Bus calls. Listing tells failure (no value) from no match (an empty list). Enabling
 * and disabling report errors as text, and each goes on to reload the manager once the change
 * itself went through without an error.
 */
#include "Platform/Desktop/SystemdUserManager.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QVariant>

namespace {
const QString systemdService = QStringLiteral("org.freedesktop.systemd1");
const QString systemdPath = QStringLiteral("/org/freedesktop/systemd1");
const QString systemdManager = QStringLiteral("org.freedesktop.systemd1.Manager");

QDBusMessage systemdCall(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(systemdService, systemdPath, systemdManager, method);
    call.setArguments(arguments);
    // Only a running manager answers; asking the bus to start one is not this tool's call.
    call.setAutoStartService(false);
    // Waits up to 25 seconds; a timeout comes back as an error message, which callers handle like
    // a refusal.
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 25000);
}

QString systemdReload()
{
    const QDBusMessage reply = systemdCall(QStringLiteral("Reload"), {});
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QString();
}
} // namespace

std::optional<QList<SystemdUserManager::UnitFile>> DBusSystemdUserManager::listUnitFiles(const QStringList& states,
                                                                                         const QStringList& patterns)
{
    if (!QDBusConnection::sessionBus().isConnected())
        return std::nullopt;
    const QDBusMessage reply = systemdCall(QStringLiteral("ListUnitFilesByPatterns"), {states, patterns});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // a(ss): path and state of each unit file.
    const auto argument = reply.arguments().constFirst().value<QDBusArgument>();
    // A first value that is not a D-Bus container converts to a default argument of unknown type,
    // so this stops it before the array is read.
    if (argument.currentType() != QDBusArgument::ArrayType)
        return std::nullopt;
    QList<UnitFile> files;
    // Reading moves a cursor over the reply: each begin needs its matching end, and path must be
    // read before state, as the structure orders them.
    argument.beginArray();
    while (!argument.atEnd()) {
        UnitFile file;
        argument.beginStructure();
        argument >> file.path >> file.state;
        argument.endStructure();
        files.append(file);
    }
    argument.endArray();
    return files;
}

QString DBusSystemdUserManager::enableUnitFiles(const QStringList& names)
{
    if (!QDBusConnection::sessionBus().isConnected())
        return QDBusConnection::sessionBus().lastError().message();
    // runtime = false (persistent), force = false (never replace another link).
    const QDBusMessage reply = systemdCall(QStringLiteral("EnableUnitFiles"), {names, false, false});
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorMessage();
    // An error from here means the enabling was already accepted and only the reload failed;
    // nothing is rolled back.
    return systemdReload();
}

QString DBusSystemdUserManager::disableUnitFiles(const QStringList& names)
{
    if (!QDBusConnection::sessionBus().isConnected())
        return QDBusConnection::sessionBus().lastError().message();
    // The false is runtime, so the persistent links are the ones removed; unlike enabling, there
    // is no force argument.
    const QDBusMessage reply = systemdCall(QStringLiteral("DisableUnitFiles"), {names, false});
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorMessage();
    return systemdReload();
}
