/*
 * Runs the speed test against small HTTP servers inside the test process, so the results need no
 * outside network. A server takes a status line, the test requests its address, and the future
 * ends with a latency for a 2xx answer or with nothing otherwise. Client and server share one
 * thread, so waiting has to keep the event loop running. The remaining cases cover silence, a
 * refused connection, unusable addresses and the default address.
 */
#include "Features/Organization/SystemMonitor/QuickSpeedTest.h"
#include "Support/RealWait.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A tiny HTTP server on 127.0.0.1 that answers every request with one status line, or
// never answers at all.
class LoopbackServer {
public:
    explicit LoopbackServer(QByteArray statusLine) : m_statusLine(std::move(statusLine))
    {
        // No port is given, so the system picks a free one, and url() reads it back from the
        // server.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // An empty status line leaves the request unanswered and the connection open,
                    // which is how the time-out case is made.
                    if (!socket->readAll().contains("\r\n\r\n") || m_statusLine.isEmpty())
                        return;
                    socket->write("HTTP/1.1 " + m_statusLine + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/nm").arg(m_server.serverPort())); }

private:
    QByteArray m_statusLine;
    QTcpServer m_server;
};

std::optional<qint64> wait(QFuture<std::optional<qint64>> future)
{
    EXPECT_TRUE(RealWait::until([&] { return future.isFinished(); }));
    // Asking an unfinished future for its result would block this thread for good, so a wait that
    // ran out counts as no latency.
    return future.isFinished() ? future.result() : std::nullopt;
}

TEST(QuickSpeedTestTest, SuccessOnlyFor2xx)
{
    LoopbackServer ok("204 No Content");
    const auto latency = wait(QuickSpeedTest::run(ok.url()));
    ASSERT_TRUE(latency);
    EXPECT_GE(*latency, 0);

    LoopbackServer missing("404 Not Found");
    EXPECT_FALSE(wait(QuickSpeedTest::run(missing.url())));
    LoopbackServer failing("500 Internal Server Error");
    EXPECT_FALSE(wait(QuickSpeedTest::run(failing.url())));
}

TEST(QuickSpeedTestTest, FailuresEndTheTest)
{
    LoopbackServer silent("");
    EXPECT_FALSE(wait(QuickSpeedTest::run(silent.url(), 300))) << "no answer within the time-out";

    quint16 closedPort = 0;
    {
        // Listening for a moment yields a port number that was free. The listener is gone at the
        // end of this block, so the request that follows is refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        closedPort = probe.serverPort();
    }
    EXPECT_FALSE(wait(QuickSpeedTest::run(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)))));

    for (const char* address : {"", "not a url", "ftp://127.0.0.1/x"}) {
        const QFuture<std::optional<qint64>> future = QuickSpeedTest::run(QUrl(QString::fromUtf8(address)));
        // No event loop has run since the call, so an unusable address must be turned down at
        // once, not through a request that fails later.
        EXPECT_TRUE(future.isFinished()) << address;
        EXPECT_FALSE(future.result()) << address;
    }
}

TEST(QuickSpeedTestTest, AddressIsASetting)
{
    EXPECT_EQ(QuickSpeedTest::configuredAddress(), QuickSpeedTest::defaultAddress());
}

} // namespace
