// The user-manager client against a stand-in manager on a private session bus. Runs only
// when the test program was started by dbus-run-session with TOLVANE_PRIVATE_BUS set (its own
// CTest entry): it must never claim the manager's name on a real session.
#include "Platform/Desktop/SystemdUserManager.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

// Travels over the bus as a D-Bus structure of two strings, path first and state second, so a list
// of these has the signature a(ss). The two operators below must keep that field order, because
// D-Bus structures carry no field names.
struct StandInUnitFile {
    QString path;
    QString state;
};
Q_DECLARE_METATYPE(StandInUnitFile)

QDBusArgument& operator<<(QDBusArgument& argument, const StandInUnitFile& file)
{
    argument.beginStructure();
    argument << file.path << file.state;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StandInUnitFile& file)
{
    argument.beginStructure();
    argument >> file.path >> file.state;
    argument.endStructure();
    return argument;
}

// Records every call with its exact arguments.
class StandInSystemdManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Manager")
public:
    QStringList calls;

public slots:
    // The slot names are the D-Bus method names and the parameter types make up the signature, so
    // renaming a slot or changing an argument type means the client's call no longer finds it.
    QList<StandInUnitFile> ListUnitFilesByPatterns(const QStringList& states, const QStringList& patterns)
    {
        calls << QStringLiteral("list %1 %2").arg(states.join(u','), patterns.join(u','));
        return {{QStringLiteral("/home/u/.config/systemd/user/a b.service"), QStringLiteral("enabled")}};
    }
    void DisableUnitFiles(const QStringList& names, bool runtime)
    {
        calls << QStringLiteral("disable %1 %2").arg(names.join(u','), runtime ? "runtime" : "persistent");
    }
    void EnableUnitFiles(const QStringList& names, bool runtime, bool force)
    {
        calls << QStringLiteral("enable %1 %2 %3")
                     .arg(names.join(u','), runtime ? "runtime" : "persistent", force ? "force" : "no-force");
    }
    void Reload() { calls << QStringLiteral("reload"); }
};

namespace {
template <typename Work>
auto onWorker(Work work)
{
    // The stand-in answers on this thread, so the client's blocking call runs elsewhere.
    auto future = QtConcurrent::run(work);
    while (!future.isFinished())
        QTest::qWait(5);
    return future.result();
}
} // namespace

TEST(SystemdUserManagerBusTest, ListsDisablesAndEnablesWithExactArguments)
{
    if (qEnvironmentVariableIsEmpty("TOLVANE_PRIVATE_BUS"))
        GTEST_SKIP() << "needs its private bus (own CTest entry)";
    // QtDBus can marshal the slot's return value only once both the structure and its list are
    // registered, so this comes before the object goes on the bus.
    qDBusRegisterMetaType<StandInUnitFile>();
    qDBusRegisterMetaType<QList<StandInUnitFile>>();
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in"));
    ASSERT_TRUE(bus.isConnected());
    StandInSystemdManager manager;
    ASSERT_TRUE(
        bus.registerObject(QStringLiteral("/org/freedesktop/systemd1"), &manager, QDBusConnection::ExportAllSlots));
    // The name is claimed last, when the object already answers at its path, so no call can reach
    // the name before there is something behind it.
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.systemd1")));

    DBusSystemdUserManager client;
    const auto files = onWorker([&client] {
        return client.listUnitFiles({QStringLiteral("enabled"), QStringLiteral("disabled")},
                                    {QStringLiteral("*.service")});
    });
    ASSERT_TRUE(files.has_value());
    ASSERT_EQ(files->size(), 1);
    EXPECT_EQ(files->at(0).path, QString("/home/u/.config/systemd/user/a b.service"));
    EXPECT_EQ(files->at(0).state, QString("enabled"));
    // An empty string means success here; a failed switch gives back a message instead, as the
    // last part of the test shows.
    EXPECT_TRUE(onWorker([&client] { return client.disableUnitFiles({QStringLiteral("a b.service")}); }).isEmpty());
    EXPECT_TRUE(onWorker([&client] { return client.enableUnitFiles({QStringLiteral("a b.service")}); }).isEmpty());
    // Compares order as well as arguments: each switch is followed by one reload, neither is
    // runtime-only, and enabling does not force. The unit name with a space arrives as one name.
    EXPECT_EQ(manager.calls, (QStringList{"list enabled,disabled *.service", "disable a b.service persistent", "reload",
                                          "enable a b.service persistent no-force", "reload"}));

    // Only the name is given up. The object stays registered, so the calls below fail for want of
    // an owner of the name.
    bus.unregisterService(QStringLiteral("org.freedesktop.systemd1"));
    // No manager on the bus: nothing listed, and a switch reports the bus's message.
    EXPECT_FALSE(onWorker([&client] { return client.listUnitFiles({}, {}).has_value(); }));
    EXPECT_FALSE(onWorker([&client] { return client.disableUnitFiles({QStringLiteral("x.service")}); }).isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in"));
}

#include "SystemdUserManagerBusTest.moc"
