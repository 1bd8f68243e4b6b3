/*
 * Asks two D-Bus services to hold off idling: logind on the system bus and the screen saver on the
 * session bus. Acquiring first drops an earlier hold, then tries both independently, so a failure
 * of one leaves the other's hold in place. The descriptor and the cookie record what was granted;
 * -1 and an empty optional mean not held, and releasing returns both to that.
 */
#include "Platform/Desktop/PowerInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QVariant>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Applies to each call; an acquire that must first give back a cookie makes up to three calls, so
// it can wait 15 seconds for replies.
constexpr int inhibitorCallTimeoutMs = 5000;

QDBusMessage inhibitorCall(const QDBusConnection& bus, const QString& service, const QString& path,
                           const QString& interface, const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, inhibitorCallTimeoutMs);
}
} // namespace

DBusPowerInhibitor::~DBusPowerInhibitor()
{
    release();
}

bool DBusPowerInhibitor::acquire()
{
    release();
    const QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        const QDBusMessage reply =
            inhibitorCall(system, QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                          QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"),
                          {QStringLiteral("idle"), holderName(), holdReason(), QStringLiteral("block")});
        // An error reply, a timeout or an invalid descriptor leaves m_loginDescriptor at -1, as
        // does a failed fcntl, which returns -1 itself.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const auto descriptor = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
            // The message's copy closes with it; the hold lasts as long as our own duplicate.
            if (descriptor.isValid())
                m_loginDescriptor = ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
        }
    }
    const QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        const QDBusMessage reply = inhibitorCall(
            session, QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"), {holderName(), holdReason()});
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // The optional marks the hold, not the cookie's value, so a cookie of 0 still counts
            // as held.
            bool ok = false;
            const uint cookie = reply.arguments().constFirst().toUInt(&ok);
            if (ok)
                m_screenSaverCookie = cookie;
        }
    }
    return isHeld();
}

void DBusPowerInhibitor::release()
{
    if (m_loginDescriptor >= 0) {
        ::close(m_loginDescriptor);
        m_loginDescriptor = -1;
    }
    if (m_screenSaverCookie) {
        const QDBusConnection session = QDBusConnection::sessionBus();
        if (session.isConnected())
            inhibitorCall(session, QStringLiteral("org.freedesktop.ScreenSaver"),
                          QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
                          QStringLiteral("UnInhibit"), {*m_screenSaverCookie});
        // Cleared even when the bus is gone or UnInhibit fails, so a second release, such as the
        // destructor's, does nothing.
        m_screenSaverCookie.reset();
    }
}
