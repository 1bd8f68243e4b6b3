// The keep-awake hold against stand-in login and screen-saver services on a private bus that
// serves as both system and session bus. Runs only under its own CTest entry
// (TOLVANE_PRIVATE_BUS): it must never claim these names on a real machine.
#include "Platform/Desktop/PowerInhibitor.h"
#include "Support/RealWait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

class StandInLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~StandInLoginManager() override
    {
        if (readEnd >= 0)
            ::close(readEnd);
    }
    QStringList calls;
    int readEnd = -1; // our end of the last hold handed out

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        calls << QStringList{what, who, why, mode}.join(u'|');
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            return {};
        if (readEnd >= 0)
            ::close(readEnd);
        readEnd = pipeEnds[0];
        QDBusUnixFileDescriptor handed(pipeEnds[1]); // keeps a duplicate for the reply
        ::close(pipeEnds[1]);
        return handed;
    }
};

class StandInScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;

public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        calls << QStringLiteral("inhibit %1|%2").arg(application, reason);
        return 7;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("uninhibit %1").arg(cookie); }
};

namespace {
template <typename Work>
auto onInhibitorWorker(Work work)
{
    // The stand-ins answer on this thread, so the blocking client call runs elsewhere.
    auto future = QtConcurrent::run(work);
    while (!future.isFinished())
        QTest::qWait(5);
    return future.result();
}

// True while some process still holds the write end of the stand-in's pipe.
bool holdIsOpen(int readEnd)
{
    pollfd entry{readEnd, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 0;
}
} // namespace

TEST(PowerInhibitorBusTest, HoldsTheLoginDescriptorAndTheCookieUntilReleased)
{
    if (qEnvironmentVariableIsEmpty("TOLVANE_PRIVATE_BUS"))
        GTEST_SKIP() << "needs its private bus (own CTest entry)";
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("inhibit-stand-in"));
    ASSERT_TRUE(bus.isConnected());
    StandInLoginManager login;
    StandInScreenSaver screenSaver;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &login, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.login1")));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    DBusPowerInhibitor inhibitor;
    ASSERT_TRUE(onInhibitorWorker([&inhibitor] { return inhibitor.acquire(); }));
    EXPECT_EQ(login.calls, QStringList{"idle|Tolvane|Tolvane Caffeine Mode Active|block"});
    EXPECT_EQ(screenSaver.calls, QStringList{"inhibit Tolvane|Tolvane Caffeine Mode Active"});
    ASSERT_GE(login.readEnd, 0);
    EXPECT_TRUE(holdIsOpen(login.readEnd));

    // A second start gives the first hold back before taking a new one.
    const int firstHold = ::fcntl(login.readEnd, F_DUPFD_CLOEXEC, 0);
    ASSERT_TRUE(onInhibitorWorker([&inhibitor] { return inhibitor.acquire(); }));
    EXPECT_FALSE(holdIsOpen(firstHold));
    ::close(firstHold);
    EXPECT_TRUE(holdIsOpen(login.readEnd));

    onInhibitorWorker([&inhibitor] {
        inhibitor.release();
        return true;
    });
    EXPECT_FALSE(inhibitor.isHeld());
    EXPECT_FALSE(holdIsOpen(login.readEnd));
    EXPECT_EQ(screenSaver.calls.last(), "uninhibit 7");

    // A process that dies while holding: the kernel closes its descriptor.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TOLVANE_INHIBITOR_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PowerInhibitorBusTest.ChildTakesTheHoldAndDies")});
    ASSERT_TRUE(RealWait::until([&child] { return child.state() == QProcess::NotRunning; }));
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(login.calls.size(), 3);
    EXPECT_FALSE(holdIsOpen(login.readEnd));

    // Nobody on the bus offers a hold: not held, nothing pretended.
    bus.unregisterService(QStringLiteral("org.freedesktop.login1"));
    bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    EXPECT_FALSE(onInhibitorWorker([&inhibitor] { return inhibitor.acquire(); }));
    EXPECT_FALSE(inhibitor.isHeld());
    QDBusConnection::disconnectFromBus(QStringLiteral("inhibit-stand-in"));
}

TEST(PowerInhibitorBusTest, ChildTakesTheHoldAndDies)
{
    if (qEnvironmentVariableIsEmpty("TOLVANE_INHIBITOR_CHILD"))
        GTEST_SKIP() << "runs as the child of the bus test";
    DBusPowerInhibitor inhibitor;
    if (!inhibitor.acquire())
        std::_Exit(3);
    // Ends without releasing, as a crash would.
    std::_Exit(0);
}

#include "PowerInhibitorBusTest.moc"
