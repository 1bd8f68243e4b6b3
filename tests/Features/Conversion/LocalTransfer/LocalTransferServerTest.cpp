#include "Features/Conversion/LocalTransfer/LocalTransferService.h"
#include "LocalTransferTestClient.h"
#include "Support/RealWait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using LocalTransferTestClient::exchange;
using LocalTransferTestClient::multipart;

// A running service on 127.0.0.1 with a port of the system's choosing.
class LocalTransferServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_box.isValid()); }

    LocalTransferService& startService(LocalTransferLimits limits = {})
    {
        LocalTransferService::Options options;
        options.shareBoxPath = m_box.path();
        options.port = 0;
        options.limits = limits;
        m_service = std::make_unique<LocalTransferService>(options);
        m_service->start(QStringLiteral("127.0.0.1"));
        EXPECT_TRUE(RealWait::until([&] { return m_service->isRunning(); }));
        return *m_service;
    }

    quint16 port() const { return m_service->boundPort(); }
    QByteArray prefix() const { return "/" + m_service->token(); }
    QByteArray host() const { return "Host: 127.0.0.1:" + QByteArray::number(port()) + "\r\n"; }
    QByteArray get(const QByteArray& route) const
    {
        return "GET " + prefix() + route + " HTTP/1.1\r\n" + host() + "\r\n";
    }
    QByteArray upload(const QByteArray& body, const QByteArray& extraHeaders = {}) const
    {
        return "POST " + prefix() + "/upload HTTP/1.1\r\n" + host() + extraHeaders
               + "Content-Type: multipart/form-data; boundary=----TolvaneForm7\r\nContent-Length: "
               + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    void writeFile(const QString& name, const QByteArray& data) const
    {
        QFile f(m_box.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QStringList entries() const
    {
        return QDir(m_box.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir m_box;
    std::unique_ptr<LocalTransferService> m_service;
};

int openDescriptors()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

} // namespace

TEST_F(LocalTransferServerTest, PageAndDownloadsServeOnlyVisibleRegularFiles)
{
    startService();
    EXPECT_TRUE(m_service->serverURLString().startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_TRUE(m_service->serverURLString().endsWith(QString::fromLatin1(m_service->token()) + u'/'));
    EXPECT_EQ(m_service->token().size(), 32);

    writeFile(QStringLiteral("a&b <c>.txt"), "hello");
    writeFile(QStringLiteral("empty.bin"), {});
    writeFile(QStringLiteral(".hidden"), "secret");
    writeFile(QStringLiteral("  "), "blank"); // would be a row without a name
    QDir(m_box.path()).mkdir(QStringLiteral("folder"));
    QTemporaryDir outside;
    QFile(outside.filePath(QStringLiteral("secret.txt"))).open(QIODevice::WriteOnly);
    QFile::link(outside.filePath(QStringLiteral("secret.txt")), m_box.filePath(QStringLiteral("link.txt")));
    QFile::link(m_box.filePath(QStringLiteral("empty.bin")), m_box.filePath(QStringLiteral("inner-link.bin")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_box.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
    // A name that is not UTF-8 ("caf\xe9.txt") is left out of the page, since it cannot be asked for.
    const QByteArray latin1Name = QFile::encodeName(m_box.path()) + "/caf\xe9.txt";
    const int latin1Fd = ::open(latin1Name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(latin1Fd, 0);
    ::close(latin1Fd);

    const auto page = exchange(port(), get("/"));
    EXPECT_EQ(page.status(), 200);
    EXPECT_TRUE(page.head.contains("Content-Type: text/html; charset=utf-8"));
    EXPECT_TRUE(page.head.contains("Cache-Control: no-store\r\n")); // the page carries the token
    EXPECT_TRUE(page.closed);
    EXPECT_TRUE(page.body.contains("a&amp;b &lt;c&gt;.txt"));
    EXPECT_TRUE(page.body.contains("empty.bin"));
    EXPECT_EQ(page.body.count("class=\"file-item\""), 2);
    EXPECT_FALSE(page.body.contains("caf"));
    for (const char* absent :
         {"name=%2Ehidden", "name=folder", "name=link%2Etxt", "name=inner%2Dlink%2Ebin", "name=pipe"})
        EXPECT_FALSE(page.body.contains(absent)) << absent;
    EXPECT_EQ(exchange(port(), get("/index.html")).body, page.body);

    const auto file = exchange(port(), get("/download?name=a%26b%20%3Cc%3E.txt"));
    EXPECT_EQ(file.status(), 200);
    EXPECT_EQ(file.body, QByteArray("hello"));
    EXPECT_TRUE(file.head.contains("Cache-Control: no-store\r\n"));
    EXPECT_TRUE(file.head.contains("Content-Disposition: attachment; filename*=UTF-8''a%26b%20%3Cc%3E%2Etxt"));
    const auto empty = exchange(port(), get("/download?name=empty.bin"));
    EXPECT_EQ(empty.status(), 200);
    EXPECT_TRUE(empty.head.contains("Content-Length: 0"));
    EXPECT_TRUE(empty.body.isEmpty());
    EXPECT_TRUE(empty.closed);

    for (const QByteArray route :
         {"/download?name=../secret.txt", "/download?name=.hidden", "/download?name=sub%2Ffile.txt", "/download?foo=1",
          "/download?name=folder", "/download?name=link.txt", "/download?name=inner-link.bin", "/download?name=pipe",
          "/download?name=missing"}) {
        const auto refused = exchange(port(), get(route));
        EXPECT_EQ(refused.status(), 404) << route.toStdString();
    }
}

TEST_F(LocalTransferServerTest, TokenHostAndOriginGuardEveryRoute)
{
    startService();
    writeFile(QStringLiteral("a.txt"), "hello");
    const QByteArray h = host();
    EXPECT_EQ(exchange(port(), "GET / HTTP/1.1\r\n" + h + "\r\n").status(), 404);
    EXPECT_EQ(exchange(port(), "GET /download?name=a.txt HTTP/1.1\r\n" + h + "\r\n").status(), 404);
    EXPECT_EQ(exchange(port(), "GET " + prefix() + "/ HTTP/1.1\r\nHost: attacker.example\r\n\r\n").status(), 403);
    EXPECT_EQ(exchange(port(), upload(multipart("x.txt", "x"), "Origin: http://attacker.example\r\n")).status(), 403);
    const QByteArray withoutToken = upload(multipart("x.txt", "x")).replace(prefix() + "/upload", "/upload");
    EXPECT_EQ(exchange(port(), withoutToken).status(), 404);
    EXPECT_EQ(exchange(port(), "HEAD " + prefix() + "/ HTTP/1.1\r\n" + h + "\r\n").status(), 400);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("a.txt")});

    // A GET with a body is answered, its body ignored.
    const auto withBody = exchange(port(), "GET " + prefix() + "/ HTTP/1.1\r\n" + h + "Content-Length: 3\r\n\r\nabc");
    EXPECT_EQ(withBody.status(), 200);
}

TEST_F(LocalTransferServerTest, UploadsLandUnderFreeNamesAndLeaveNothingBehindOnFailure)
{
    startService();
    QSignalSpy received(m_service.get(), &LocalTransferService::fileReceived);
    const auto stored = exchange(port(), upload(multipart("报告.pdf", "%PDF-1.4 body"),
                                                "Origin: http://127.0.0.1:" + QByteArray::number(port()) + "\r\n"));
    EXPECT_EQ(stored.status(), 200);
    EXPECT_EQ(stored.body, QByteArray("上传成功"));
    ASSERT_TRUE(RealWait::until([&] { return received.size() == 1; }));
    EXPECT_EQ(QFileInfo(m_service->receivedFiles().value(0)).fileName(), QStringLiteral("报告.pdf"));
    QFile landed(m_box.filePath(QStringLiteral("报告.pdf")));
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    EXPECT_EQ(landed.readAll(), QByteArray("%PDF-1.4 body"));

    // Two uploads of one name at once: the name and the next free one.
    QByteArray big(3 << 20, 'z');
    std::thread first([&] { EXPECT_EQ(exchange(port(), upload(multipart("photo.jpg", big))).status(), 200); });
    std::thread second([&] { EXPECT_EQ(exchange(port(), upload(multipart("photo.jpg", big))).status(), 200); });
    first.join();
    second.join();
    EXPECT_TRUE(QFileInfo::exists(m_box.filePath(QStringLiteral("photo.jpg"))));
    EXPECT_TRUE(QFileInfo::exists(m_box.filePath(QStringLiteral("photo (1).jpg"))));
    EXPECT_EQ(exchange(port(), upload(multipart("empty.txt", {}))).status(), 200);
    EXPECT_EQ(QFileInfo(m_box.filePath(QStringLiteral("empty.txt"))).size(), 0);

    const QStringList before = entries();
    const QByteArray good = multipart("bad.txt", "data");
    for (const QByteArray& body : {multipart("", "x"), multipart("   ", "x"), multipart(".hidden", "x"),
                                   multipart("../x", "x"), QByteArray("junk") + good, good.left(good.size() - 2)}) {
        const auto refused = exchange(port(), upload(body));
        EXPECT_EQ(refused.status(), 400);
        EXPECT_EQ(refused.body, QByteArray("上传失败，请重试"));
    }
    // More bytes than announced, a 201-byte boundary, a body cut off by the client.
    EXPECT_EQ(exchange(port(), upload(good) + "GET / HTTP/1.1\r\n\r\n").status(), 400);
    EXPECT_EQ(
        exchange(port(),
                 QByteArray(upload(good)).replace("boundary=----TolvaneForm7", "boundary=" + QByteArray(201, 'b')))
            .status(),
        400);
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port());
        ASSERT_TRUE(socket.waitForConnected(RealWait::ceilingMs));
        const QByteArray whole = upload(multipart("cut.bin", QByteArray(1 << 20, 'c')));
        socket.write(whole.left(whole.size() / 2));
        socket.waitForBytesWritten(RealWait::ceilingMs);
        QTest::qWait(200);
        socket.abort();
    }
    QTest::qWait(300);
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(m_service->receivedFiles().size(), 4);
}

TEST_F(LocalTransferServerTest, HalfClosedRequestsAreAnsweredAndLeaveNothing)
{
    startService();
    writeFile(QStringLiteral("a.txt"), "hello");
    const QStringList before = entries();
    const QByteArray whole = upload(multipart("half.bin", QByteArray(300000, 'h')));
    // The client shuts its sending side and waits for the answer.
    const struct {
        const char* what;
        QByteArray sent;
        int status;
        QByteArray body;
    } cases[] = {
        {"nothing", {}, 400, "上传失败，请重试"},
        {"part of a head", get("/").left(20), 400, "上传失败，请重试"},
        {"a head without its blank line", get("/").chopped(2), 400, "上传失败，请重试"},
        {"half an upload's head", whole.left(whole.indexOf("\r\n\r\n") / 2), 400, "上传失败，请重试"},
        {"half an upload's body", whole.left(whole.size() / 2), 400, "上传失败，请重试"},
        {"all of an upload but its closing delimiter", whole.chopped(10), 400, "上传失败，请重试"},
        {"a whole page request", get("/"), 200, {}},
        {"a whole download request", get("/download?name=a.txt"), 200, "hello"},
    };
    for (const auto& c : cases) {
        const auto reply = exchange(port(), c.sent, false, 10000, true);
        EXPECT_EQ(reply.status(), c.status) << c.what;
        EXPECT_TRUE(reply.closed) << c.what;
        if (!c.body.isEmpty()) {
            EXPECT_EQ(reply.body, c.body) << c.what;
        }
    }
    // No staging file stays behind; the descriptors are given back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return entries() == before; }, 60000)) << entries().join(u' ').toStdString();
}

TEST_F(LocalTransferServerTest, LimitsRefuseBeforeAByteIsWrittenAndCloseSlowClients)
{
    LocalTransferLimits limits;
    limits.maxFileBytes = 1000;
    limits.quotaBytesPerRun = 1500;
    // Long enough that the clients held past the connection cap are still open when the next
    // one asks, on a busy machine too; the closing of slow clients is waited for, not timed.
    limits.headerDeadlineMs = 2000;
    limits.idleTimeoutMs = 2500;
    limits.maxConnections = 4;
    limits.maxConnectionsPerPeer = 4;
    limits.freeSpaceReserveBytes = 0;
    limits.lingerMs = 200;
    startService(limits);

    const auto tooLarge = exchange(port(), upload(multipart("big.bin", QByteArray(2000, 'b'))));
    EXPECT_EQ(tooLarge.status(), 413);
    EXPECT_EQ(exchange(port(), upload(multipart("one.bin", QByteArray(800, 'o')))).status(), 200);
    EXPECT_EQ(exchange(port(), upload(multipart("two.bin", QByteArray(800, 't')))).status(),
              413); // over the run's quota
    EXPECT_EQ(entries(), QStringList{QStringLiteral("one.bin")});

    // A client that never finishes its head, and one that stops mid-body, are closed.
    QTcpSocket slowHead;
    slowHead.connectToHost(QStringLiteral("127.0.0.1"), port());
    ASSERT_TRUE(slowHead.waitForConnected(RealWait::ceilingMs));
    slowHead.write("GET / HTTP/1.1\r\n");
    slowHead.waitForBytesWritten(RealWait::ceilingMs);
    QTcpSocket slowBody;
    slowBody.connectToHost(QStringLiteral("127.0.0.1"), port());
    ASSERT_TRUE(slowBody.waitForConnected(RealWait::ceilingMs));
    const QByteArray partial = upload(multipart("slow.bin", QByteArray(500, 's')));
    slowBody.write(partial.left(partial.size() - 100));
    slowBody.waitForBytesWritten(RealWait::ceilingMs);
    EXPECT_TRUE(RealWait::until([&] {
        slowHead.waitForReadyRead(10);
        slowBody.waitForReadyRead(10);
        return slowHead.state() == QAbstractSocket::UnconnectedState
               && slowBody.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("one.bin")});

    // Past the connection cap a client is told to come back later. Requests under way hold
    // the slots (sockets that said nothing do not, see below).
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QStringLiteral("127.0.0.1"), port());
        ASSERT_TRUE(held.back()->waitForConnected(RealWait::ceilingMs));
        held.back()->write("GET / HTTP/1.1\r\n");
        held.back()->waitForBytesWritten(RealWait::ceilingMs);
    }
    QTest::qWait(100);
    EXPECT_EQ(exchange(port(), get("/")).status(), 503);
    held.clear();
    EXPECT_TRUE(RealWait::until([&] { return exchange(port(), get("/")).status() == 200; }));
}

namespace {

// A connected socket from `source` (an address of the loopback net) that has sent `bytes`.
std::unique_ptr<QTcpSocket> heldSocket(quint16 port, const QByteArray& bytes = {},
                                       const QString& source = QStringLiteral("127.0.0.1"))
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(source), 0);
    socket->connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket->waitForConnected(10000))
        return nullptr;
    if (!bytes.isEmpty()) {
        socket->write(bytes);
        socket->waitForBytesWritten(10000);
    }
    return socket;
}

} // namespace

TEST_F(LocalTransferServerTest, SilentSocketsShutNoVisitorOut)
{
    // The default cap, and first bytes that would be waited for far longer than this test
    // runs: the visitor gets in because silent sockets hold no slot.
    LocalTransferLimits limits;
    limits.firstByteDeadlineMs = 600'000;
    startService(limits);
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < limits.maxConnections; ++i) {
        silent.push_back(heldSocket(port()));
        ASSERT_TRUE(silent.back());
    }
    QTest::qWait(100);
    EXPECT_EQ(exchange(port(), get("/")).status(), 200);
    // Still 32 silent ones, then more than the waiting room holds: each newcomer makes room
    // by closing the oldest silent socket of the peer holding the most.
    for (int i = 0; i < limits.maxConnections; ++i) {
        silent.push_back(heldSocket(port()));
        ASSERT_TRUE(silent.back());
    }
    EXPECT_EQ(exchange(port(), get("/")).status(), 200);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            silent.front()->waitForReadyRead(10);
            return silent.front()->state() == QAbstractSocket::UnconnectedState;
        },
        60000));

    // A short first-byte deadline closes a silent socket on its own.
    silent.clear();
    limits.firstByteDeadlineMs = 200;
    startService(limits);
    const auto quiet = heldSocket(port());
    ASSERT_TRUE(quiet);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            quiet->waitForReadyRead(10);
            return quiet->state() == QAbstractSocket::UnconnectedState;
        },
        60000));
}

TEST_F(LocalTransferServerTest, OnePeerHoldsOnlyItsShareAndATrickleEnds)
{
    LocalTransferLimits limits;
    limits.maxConnections = 4;
    limits.maxConnectionsPerPeer = 2;
    limits.freeSpaceReserveBytes = 0;
    startService(limits);

    // Two requests under way from 127.0.0.1 take its share; another address still gets in.
    const auto first = heldSocket(port(), "GET / HTTP/1.1\r\n");
    const auto second = heldSocket(port(), "GET / HTTP/1.1\r\n");
    ASSERT_TRUE(first && second);
    QTest::qWait(50);
    EXPECT_EQ(exchange(port(), get("/")).status(), 503);
    const auto other = heldSocket(port(), get("/"), QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(other);
    const auto otherReply = LocalTransferTestClient::readReply(*other);
    EXPECT_EQ(otherReply.status(), 200);

    // Below the minimum rate, head or body, a request is closed and its slot is free again.
    limits.minBytesPerSecond = 200;
    limits.rateWindowMs = 300;
    startService(limits);
    const auto slowHead = heldSocket(port(), "GET / HTTP/1.1\r\n");
    ASSERT_TRUE(slowHead);
    const QByteArray whole = upload(multipart("trickle.bin", QByteArray(1000, 't')));
    const auto trickle = heldSocket(port(), whole.left(whole.indexOf("\r\n\r\n") + 4 + 150));
    ASSERT_TRUE(trickle);
    for (int i = 0; i < 600 && trickle->state() == QAbstractSocket::ConnectedState; ++i) {
        trickle->write("t");
        trickle->waitForBytesWritten(100);
        trickle->waitForReadyRead(100);
    }
    EXPECT_EQ(trickle->state(), QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            slowHead->waitForReadyRead(10);
            return slowHead->state() == QAbstractSocket::UnconnectedState;
        },
        60000));
    EXPECT_EQ(exchange(port(), get("/")).status(), 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return entries().isEmpty(); }, 60000)) << entries().join(u' ').toStdString();
}

TEST_F(LocalTransferServerTest, FullDiskIsRefusedUpFront)
{
    LocalTransferLimits limits;
    limits.freeSpaceReserveBytes = std::numeric_limits<qint64>::max() / 2; // no disk has that much free
    startService(limits);
    EXPECT_EQ(exchange(port(), upload(multipart("a.bin", "a"))).status(), 413);
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(LocalTransferServerTest, LargeDownloadArrivesWholeAndStopLetsItFinish)
{
    // 1 GiB, mostly a hole, with data at scattered offsets so a lost or shifted chunk shows.
    const QString path = m_box.filePath(QStringLiteral("large.bin"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(1) << 30));
        for (qint64 at = 12345; at < (qint64(1) << 30); at += 97 * 1024 * 1024 + 4097) {
            f.seek(at);
            f.write(QByteArray::number(at).repeated(1000));
        }
    }
    QCryptographicHash expected(QCryptographicHash::Sha256);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        expected.addData(&f);
    }
    startService();
    const auto whole = exchange(port(), get("/download?name=large.bin"), true);
    EXPECT_EQ(whole.status(), 200);
    EXPECT_EQ(whole.bodyBytes, qint64(1) << 30);
    EXPECT_EQ(whole.digest, expected.result());

    // Stopped mid-download: the transfer under way ends whole, no new client gets in.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port());
    ASSERT_TRUE(socket.waitForConnected(RealWait::ceilingMs));
    socket.write(get("/download?name=large.bin"));
    ASSERT_TRUE(socket.waitForReadyRead(RealWait::ceilingMs));
    const quint16 oldPort = port();
    m_service->stop();
    EXPECT_FALSE(m_service->isRunning());
    EXPECT_TRUE(m_service->serverURLString().isEmpty());
    qint64 got = socket.readAll().size();
    while (socket.waitForReadyRead(RealWait::ceilingMs))
        got += socket.readAll().size();
    EXPECT_GT(got, qint64(1) << 30);
    QTcpSocket late;
    late.connectToHost(QStringLiteral("127.0.0.1"), oldPort);
    EXPECT_FALSE(late.waitForConnected(1000));
}

TEST_F(LocalTransferServerTest, StartTwiceBindsOnceAndATakenPortIsReported)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    LocalTransferService::Options options;
    options.shareBoxPath = m_box.path();
    options.port = squatter.serverPort();
    LocalTransferService service(options);
    service.start(QStringLiteral("127.0.0.1"));
    service.start(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(RealWait::until([&] { return service.errorMessage().has_value(); }));
    EXPECT_FALSE(service.isRunning());
    EXPECT_FALSE(service.isStarting());
    EXPECT_FALSE(service.errorMessage()->isEmpty());

    squatter.close();
    service.start(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(RealWait::until([&] { return service.isRunning(); }));
    EXPECT_EQ(service.boundPort(), options.port);
}

TEST_F(LocalTransferServerTest, TwentyClientsTimesTenRequestsAllAnsweredNothingLeaks)
{
    startService();
    writeFile(QStringLiteral("a.txt"), QByteArray(100000, 'a'));
    const int descriptorsBefore = openDescriptors();
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 20; ++c) {
        clients.emplace_back([&, c] {
            for (int r = 0; r < 10; ++r) {
                const int kind = (c + r) % 3;
                const QByteArray request = kind == 0   ? get("/")
                                           : kind == 1 ? get("/download?name=a.txt")
                                                       : upload(multipart("load.txt", QByteArray(20000, 'l')));
                // Each client is a device of its own: one device gets only its share of the slots.
                const QString device = QStringLiteral("127.0.0.%1").arg(c + 1);
                if (exchange(port(), request, false, 20000, false, device).status() == 200)
                    ++answered;
            }
        });
    }
    for (std::thread& t : clients)
        t.join();
    EXPECT_EQ(answered.load(), 200);
    EXPECT_TRUE(RealWait::until([&] { return openDescriptors() <= descriptorsBefore; }))
        << openDescriptors() << " open, " << descriptorsBefore << " before";
    for (const QString& name : entries())
        EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
}
