/*
 * Drives the transfer service over real loopback sockets and checks both the HTTP answers and what
 * is left in the share directory. Most tests start the service through the fixture on a port the
 * system picks, build raw request bytes with its helpers, send them with the test client and then
 * compare the directory listing. Tests that need a client to misbehave hold sockets open
 * themselves, binding them to different 127.0.0.x addresses so that the server counts them as
 * different peers. The request helpers read the port and token of the current service, so it must
 * be started before they are called, and requests built for one service do not fit the next. The
 * last test skips the service and runs the server object on its own thread, to control when its
 * event loop first runs.
 */
#include "Features/Conversion/LocalTransfer/LocalTransferServer.h"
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

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using LocalTransferTestClient::exchange;
using LocalTransferTestClient::multipart;

// A running service on 127.0.0.1 with a port of the system's choosing.
class LocalTransferServerTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a directory
    // that could not be created.
    void SetUp() override { ASSERT_TRUE(m_box.isValid()); }

    // May be called again within a test: the assignment destroys the previous service and its port
    // and token are gone, while the share directory and its files stay. Limits are copied into the
    // options, so changing the caller's struct later has no effect until the next call.
    LocalTransferService& startService(LocalTransferLimits limits = {})
    {
        LocalTransferService::Options options;
        options.shareBoxPath = m_box.path();
        options.port = 0;
        options.limits = limits;
        m_service = std::make_unique<LocalTransferService>(options);
        m_service->start(QStringLiteral("127.0.0.1"));
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void. Waiting here is what makes port() valid for the helpers below.
        EXPECT_TRUE(RealWait::until([&] { return m_service->isRunning(); }));
        return *m_service;
    }

    quint16 port() const { return m_service->boundPort(); }
    QByteArray prefix() const { return "/" + m_service->token(); }
    // Carries the port as well as the address, and ends in CRLF so that it can be joined with
    // further header lines.
    QByteArray host() const { return "Host: 127.0.0.1:" + QByteArray::number(port()) + "\r\n"; }
    QByteArray get(const QByteArray& route) const
    {
        return "GET " + prefix() + route + " HTTP/1.1\r\n" + host() + "\r\n";
    }
    // The boundary is fixed, so a body must be delimited with this same one. Content-Length is the
    // size of the body as passed in: a shortened body is announced with its short length, while
    // cutting the finished request leaves the length too high. Each line in extraHeaders must end
    // in CRLF.
    QByteArray upload(const QByteArray& body, const QByteArray& extraHeaders = {}) const
    {
        return "POST " + prefix() + "/upload HTTP/1.1\r\n" + host() + extraHeaders
               + "Content-Type: multipart/form-data; boundary=----TolvaneForm7\r\nContent-Length: "
               + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    // The assertion leaves only this helper on failure; the calling test goes on.
    void writeFile(const QString& name, const QByteArray& data) const
    {
        QFile f(m_box.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Hidden entries are included so that staging files, whose names begin with a dot, show up in
    // the comparisons. Sorting by name makes two listings comparable with ==.
    QStringList entries() const
    {
        return QDir(m_box.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Declared before the service so that it is destroyed after it: members go in reverse order,
    // and the directory must outlive the service that writes into it.
    QTemporaryDir m_box;
    std::unique_ptr<LocalTransferService> m_service;
};

// Counts this process's open descriptors through Linux's /proc. QDir::System is needed because
// links to sockets and pipes have no real target and would otherwise be left out. The descriptor
// used for the listing may be counted too, but equally in each call, so differences between two
// calls hold.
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
    // A second directory gives the link a target outside the share; its file only has to exist, so
    // opening it for writing and dropping the QFile is enough.
    QTemporaryDir outside;
    QFile(outside.filePath(QStringLiteral("secret.txt"))).open(QIODevice::WriteOnly);
    QFile::link(outside.filePath(QStringLiteral("secret.txt")), m_box.filePath(QStringLiteral("link.txt")));
    // This link's target is inside the share and is itself served, so refusing it shows that links
    // are turned down as such, not for where they lead.
    QFile::link(m_box.filePath(QStringLiteral("empty.bin")), m_box.filePath(QStringLiteral("inner-link.bin")));
    // Opening a FIFO for reading normally blocks until a writer appears, so a server that opened
    // it like a file could hang instead of answering 404.
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_box.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
    // A name that is not UTF-8 ("caf\xe9.txt") is left out of the page, since it cannot be asked for.
    const QByteArray latin1Name = QFile::encodeName(m_box.path()) + "/caf\xe9.txt";
    // Created with the system call because the raw byte 0xE9 is no valid UTF-8 and the name would
    // not survive a trip through QString.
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
    // Of everything created above only "a&b <c>.txt" and "empty.bin" qualify, hence two rows.
    EXPECT_EQ(page.body.count("class=\"file-item\""), 2);
    EXPECT_FALSE(page.body.contains("caf"));
    for (const char* absent :
         {"name=%2Ehidden", "name=folder", "name=link%2Etxt", "name=inner%2Dlink%2Ebin", "name=pipe"})
        EXPECT_FALSE(page.body.contains(absent)) << absent;
    EXPECT_EQ(exchange(port(), get("/index.html")).body, page.body);

    // The ampersand has to be sent as %26, or it would end the name parameter after "a". Decoded,
    // the value is "a&b <c>.txt", and the reply's header below encodes it again, this time with
    // the dot as %2E.
    const auto file = exchange(port(), get("/download?name=a%26b%20%3Cc%3E.txt"));
    EXPECT_EQ(file.status(), 200);
    EXPECT_EQ(file.body, QByteArray("hello"));
    EXPECT_TRUE(file.head.contains("Cache-Control: no-store\r\n"));
    EXPECT_TRUE(file.head.contains("Content-Disposition: attachment; filename*=UTF-8''a%26b%20%3Cc%3E%2Etxt"));
    // An empty file is a success with an explicit zero length, not a missing file.
    const auto empty = exchange(port(), get("/download?name=empty.bin"));
    EXPECT_EQ(empty.status(), 200);
    EXPECT_TRUE(empty.head.contains("Content-Length: 0"));
    EXPECT_TRUE(empty.body.isEmpty());
    EXPECT_TRUE(empty.closed);

    // Traversal, hidden names, an encoded slash, a missing parameter, non-regular entries and a
    // name that does not exist get the same 404, so the status does not tell a client which of
    // them it hit.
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
    // The Host is right in these two requests and only the token is absent, which is answered like
    // an unknown path, 404. With the token present, a wrong Host or a foreign Origin gives 403
    // instead.
    EXPECT_EQ(exchange(port(), "GET / HTTP/1.1\r\n" + h + "\r\n").status(), 404);
    EXPECT_EQ(exchange(port(), "GET /download?name=a.txt HTTP/1.1\r\n" + h + "\r\n").status(), 404);
    EXPECT_EQ(exchange(port(), "GET " + prefix() + "/ HTTP/1.1\r\nHost: attacker.example\r\n\r\n").status(), 403);
    EXPECT_EQ(exchange(port(), upload(multipart("x.txt", "x"), "Origin: http://attacker.example\r\n")).status(), 403);
    // Cuts the token out of the request line of an otherwise valid upload; the rest, including
    // Content-Length, stays as it was.
    const QByteArray withoutToken = upload(multipart("x.txt", "x")).replace(prefix() + "/upload", "/upload");
    EXPECT_EQ(exchange(port(), withoutToken).status(), 404);
    EXPECT_EQ(exchange(port(), "HEAD " + prefix() + "/ HTTP/1.1\r\n" + h + "\r\n").status(), 400);
    // The refused uploads above must leave neither x.txt nor a staging file.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("a.txt")});

    // A GET with a body is answered, its body ignored.
    const auto withBody = exchange(port(), "GET " + prefix() + "/ HTTP/1.1\r\n" + h + "Content-Length: 3\r\n\r\nabc");
    EXPECT_EQ(withBody.status(), 200);
}

TEST_F(LocalTransferServerTest, UploadsLandUnderFreeNamesAndLeaveNothingBehindOnFailure)
{
    startService();
    // Created before the first upload, since a spy records only signals emitted after its
    // construction.
    QSignalSpy received(m_service.get(), &LocalTransferService::fileReceived);
    // An Origin naming the service's own address and port is accepted, the counterpart to the
    // foreign one refused in the test before.
    const auto stored = exchange(port(), upload(multipart("报告.pdf", "%PDF-1.4 body"),
                                                "Origin: http://127.0.0.1:" + QByteArray::number(port()) + "\r\n"));
    EXPECT_EQ(stored.status(), 200);
    EXPECT_EQ(stored.body, QByteArray("上传成功"));
    // The client can have its reply before the signal is seen on this thread, so the signal is
    // waited for rather than checked at once.
    ASSERT_TRUE(RealWait::until([&] { return received.size() == 1; }));
    EXPECT_EQ(QFileInfo(m_service->receivedFiles().value(0)).fileName(), QStringLiteral("报告.pdf"));
    QFile landed(m_box.filePath(QStringLiteral("报告.pdf")));
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    EXPECT_EQ(landed.readAll(), QByteArray("%PDF-1.4 body"));

    // Two uploads of one name at once: the name and the next free one.
    QByteArray big(3 << 20, 'z');
    // Assertions sit inside the threads, and the main thread then blocks in join() without running
    // its event loop. The uploads can finish only because the service does its work on another
    // thread.
    std::thread first([&] { EXPECT_EQ(exchange(port(), upload(multipart("photo.jpg", big))).status(), 200); });
    std::thread second([&] { EXPECT_EQ(exchange(port(), upload(multipart("photo.jpg", big))).status(), 200); });
    first.join();
    second.join();
    // Which upload gets which name is left open; only that both names exist afterwards.
    EXPECT_TRUE(QFileInfo::exists(m_box.filePath(QStringLiteral("photo.jpg"))));
    EXPECT_TRUE(QFileInfo::exists(m_box.filePath(QStringLiteral("photo (1).jpg"))));
    EXPECT_EQ(exchange(port(), upload(multipart("empty.txt", {}))).status(), 200);
    EXPECT_EQ(QFileInfo(m_box.filePath(QStringLiteral("empty.txt"))).size(), 0);

    // Everything from here to the end of the test must fail, so this listing is the state that has
    // to be found again.
    const QStringList before = entries();
    const QByteArray good = multipart("bad.txt", "data");
    // Six bad bodies: an empty name, a blank one, a hidden one, one with a path, stray bytes
    // before the first delimiter, and a valid body without its last two bytes. Each is sent with a
    // Content-Length that matches, so the contents are at fault and not the length.
    for (const QByteArray& body : {multipart("", "x"), multipart("   ", "x"), multipart(".hidden", "x"),
                                   multipart("../x", "x"), QByteArray("junk") + good, good.left(good.size() - 2)}) {
        const auto refused = exchange(port(), upload(body));
        EXPECT_EQ(refused.status(), 400);
        EXPECT_EQ(refused.body, QByteArray("上传失败，请重试"));
    }
    // More bytes than announced, a 201-byte boundary, a body cut off by the client.
    EXPECT_EQ(exchange(port(), upload(good) + "GET / HTTP/1.1\r\n\r\n").status(), 400);
    // Only the header holds the text "boundary=", so the replacement leaves the body alone.
    EXPECT_EQ(
        exchange(port(),
                 QByteArray(upload(good)).replace("boundary=----TolvaneForm7", "boundary=" + QByteArray(201, 'b')))
            .status(),
        400);
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port());
        ASSERT_TRUE(socket.waitForConnected(RealWait::ceilingMs));
        // Half of a request of about 1 MiB is sent, well past the head, so the client vanishes
        // while its file is being received.
        const QByteArray whole = upload(multipart("cut.bin", QByteArray(1 << 20, 'c')));
        socket.write(whole.left(whole.size() / 2));
        socket.waitForBytesWritten(RealWait::ceilingMs);
        // Gives the server time to take in the first half before abort() drops the connection
        // without sending anything more.
        QTest::qWait(200);
        socket.abort();
    }
    QTest::qWait(300);
    EXPECT_EQ(entries(), before);
    // The four that succeeded: the PDF, two photos and the empty file. None of the refused or cut
    // uploads may be counted.
    EXPECT_EQ(m_service->receivedFiles().size(), 4);
}

TEST_F(LocalTransferServerTest, HalfClosedRequestsAreAnsweredAndLeaveNothing)
{
    startService();
    writeFile(QStringLiteral("a.txt"), "hello");
    const QStringList before = entries();
    // Content-Length is fixed here for the whole body, so each shortened copy below announces more
    // than it delivers.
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
        // The final true makes the client shut its sending side after the request. Having seen the
        // end of input, the server must answer now instead of waiting for a deadline.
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
    // With these two numbers each limit is hit alone. 2000 bytes exceed the 1000 for one file. 800
    // bytes fit and leave 700 of the 1500 for the run, so the next 800 are refused although the
    // file itself is small enough.
    limits.maxFileBytes = 1000;
    limits.quotaBytesPerRun = 1500;
    // Long enough that the clients held past the connection cap are still open when the next
    // one asks, on a busy machine too; the closing of slow clients is waited for, not timed.
    limits.headerDeadlineMs = 2000;
    limits.idleTimeoutMs = 2500;
    limits.maxConnections = 4;
    // Equal to the overall cap, with no slot kept back, so that a single address can fill all four
    // slots below and the overall cap is what refuses the fifth client.
    limits.maxConnectionsPerPeer = 4;
    limits.slotsKeptForNewPeers = 0;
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
    // The head and most of the body arrive, then nothing, so this client falls under the idle
    // timeout while slowHead falls under the header deadline.
    slowBody.write(partial.left(partial.size() - 100));
    slowBody.waitForBytesWritten(RealWait::ceilingMs);
    // The short waits let each socket process its own events; without them state() would not
    // change when the server closes.
    EXPECT_TRUE(RealWait::until([&] {
        slowHead.waitForReadyRead(10);
        slowBody.waitForReadyRead(10);
        return slowHead.state() == QAbstractSocket::UnconnectedState
               && slowBody.state() == QAbstractSocket::UnconnectedState;
    }));
    // The staging file of the interrupted upload must be gone as well.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("one.bin")});

    // Past the connection cap a client is told to come back later. Requests under way hold
    // the slots (sockets whose head is incomplete do not, see below): downloads that the
    // clients do not read, of a file larger than the sockets' buffers.
    {
        // Resizing makes a 256 MiB file without writing the data. The block closes it before it is
        // requested.
        QFile large(m_box.filePath(QStringLiteral("large.bin")));
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        ASSERT_TRUE(large.resize(qint64(256) << 20));
    }
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        // With a full 4096-byte buffer the socket stops reading, the kernel's buffers fill, and
        // the server's download stalls and keeps its slot.
        held.back()->setReadBufferSize(4096);
        held.back()->connectToHost(QStringLiteral("127.0.0.1"), port());
        ASSERT_TRUE(held.back()->waitForConnected(RealWait::ceilingMs));
        held.back()->write(get("/download?name=large.bin"));
        held.back()->waitForBytesWritten(RealWait::ceilingMs);
    }
    QTest::qWait(100);
    EXPECT_EQ(exchange(port(), get("/")).status(), 503);
    // Destroying the sockets drops the connections. The server notices in its own time, so the
    // next line asks repeatedly until a slot is free.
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
    // As many silent sockets as there are slots: if they counted, the visitor after the loop would
    // get 503.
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
    // The front element is the oldest socket, so it is the one that must have been closed to make
    // room.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            silent.front()->waitForReadyRead(10);
            return silent.front()->state() == QAbstractSocket::UnconnectedState;
        },
        60000));

    // A short first-byte deadline closes a silent socket on its own.
    silent.clear();
    // Takes effect through the restart on the next line; the running service keeps its ten
    // minutes.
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
    limits.slotsKeptForNewPeers = 1;
    limits.freeSpaceReserveBytes = 0;
    startService(limits);

    // Two requests under way from 127.0.0.1 take its share; another address still gets in.
    const QByteArray underWay = upload(multipart("held.bin", "h")).chopped(20);
    const auto first = heldSocket(port(), underWay);
    const auto second = heldSocket(port(), underWay);
    ASSERT_TRUE(first && second);
    QTest::qWait(50);
    // Two of four slots are free, yet this address already holds its two, so the refusal comes
    // from the share per peer and not from the cap.
    EXPECT_EQ(exchange(port(), get("/")).status(), 503);
    const auto other = heldSocket(port(), get("/"), QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(other);
    const auto otherReply = LocalTransferTestClient::readReply(*other);
    EXPECT_EQ(otherReply.status(), 200);
    // The last slot is kept for an address that holds none: 127.0.0.2, holding one, is
    // refused it, 127.0.0.3 gets it.
    const auto third = heldSocket(port(), underWay, QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(third);
    QTest::qWait(50);
    EXPECT_EQ(exchange(port(), get("/"), false, RealWait::ceilingMs, false, QStringLiteral("127.0.0.2")).status(), 503);
    EXPECT_EQ(exchange(port(), get("/"), false, RealWait::ceilingMs, false, QStringLiteral("127.0.0.3")).status(), 200);

    // Below the minimum rate a request is closed and its slot is free again; a head that
    // does not come whole in time is closed too.
    limits.minBytesPerSecond = 200;
    limits.rateWindowMs = 300;
    limits.headerDeadlineMs = 300;
    startService(limits);
    const auto slowHead = heldSocket(port(), "GET / HTTP/1.1\r\n");
    ASSERT_TRUE(slowHead);
    const QByteArray whole = upload(multipart("trickle.bin", QByteArray(1000, 't')));
    // Index of the blank line plus its 4 bytes ends the head; 150 bytes of body follow, so the
    // upload has really begun before it slows to a trickle.
    const auto trickle = heldSocket(port(), whole.left(whole.indexOf("\r\n\r\n") + 4 + 150));
    ASSERT_TRUE(trickle);
    // Stops when the server closes the connection; the 600 rounds only keep a failing run from
    // going on without end.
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
    // Covers the restarted service and the one before it, since both staged uploads in this same
    // directory.
    EXPECT_TRUE(QTest::qWaitFor([&] { return entries().isEmpty(); }, 60000)) << entries().join(u' ').toStdString();
}

TEST_F(LocalTransferServerTest, FullDiskIsRefusedUpFront)
{
    LocalTransferLimits limits;
    // Halving the maximum leaves room to add a file's size to it without overflowing qint64.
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
        // Marks start at 12345 and lie 101,715,969 bytes apart, so the second is at 101,728,314
        // and eleven fit in the file. Each is its own offset in decimal, repeated 1000 times, so
        // data moved to another place changes the digest.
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
    // The true asks for a byte count and a digest, which are checked here in place of the body
    // itself.
    const auto whole = exchange(port(), get("/download?name=large.bin"), true);
    EXPECT_EQ(whole.status(), 200);
    EXPECT_EQ(whole.bodyBytes, qint64(1) << 30);
    EXPECT_EQ(whole.digest, expected.result());

    // Stopped mid-download: the transfer under way ends whole, no new client gets in.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port());
    ASSERT_TRUE(socket.waitForConnected(RealWait::ceilingMs));
    socket.write(get("/download?name=large.bin"));
    // The first bytes of the reply prove that the transfer has begun. Stopping earlier could catch
    // a request the server had not yet taken up.
    ASSERT_TRUE(socket.waitForReadyRead(RealWait::ceilingMs));
    // Saved before stop(), because the late client below needs the port the service was bound to.
    const quint16 oldPort = port();
    m_service->stop();
    EXPECT_FALSE(m_service->isRunning());
    EXPECT_TRUE(m_service->serverURLString().isEmpty());
    qint64 got = socket.readAll().size();
    while (socket.waitForReadyRead(RealWait::ceilingMs))
        got += socket.readAll().size();
    // The count includes the response head, so a complete transfer is strictly more than 1 GiB.
    EXPECT_GT(got, qint64(1) << 30);
    QTcpSocket late;
    late.connectToHost(QStringLiteral("127.0.0.1"), oldPort);
    EXPECT_FALSE(late.waitForConnected(1000));
}

TEST_F(LocalTransferServerTest, StartTwiceBindsOnceAndATakenPortIsReported)
{
    // Holds a port for the length of the first half, so the service asks for one that is certain
    // to be taken.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    LocalTransferService::Options options;
    options.shareBoxPath = m_box.path();
    options.port = squatter.serverPort();
    LocalTransferService service(options);
    service.start(QStringLiteral("127.0.0.1"));
    // The second call comes while the first may still be in progress; afterwards the service must
    // have settled in the failed state, neither running nor starting.
    service.start(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(RealWait::until([&] { return service.errorMessage().has_value(); }));
    EXPECT_FALSE(service.isRunning());
    EXPECT_FALSE(service.isStarting());
    EXPECT_FALSE(service.errorMessage()->isEmpty());

    // Once the port is free the same object can be started again: a failed start is not final.
    squatter.close();
    service.start(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(RealWait::until([&] { return service.isRunning(); }));
    EXPECT_EQ(service.boundPort(), options.port);
}

TEST_F(LocalTransferServerTest, TwentyClientsTimesTenRequestsAllAnsweredNothingLeaks)
{
    startService();
    writeFile(QStringLiteral("a.txt"), QByteArray(100000, 'a'));
    // Taken with the service already running, so its own listening descriptors are part of the
    // baseline.
    const int descriptorsBefore = openDescriptors();
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 20; ++c) {
        // The client number is captured by value because the loop changes it while the threads
        // run. The rest is by reference, which holds because the threads are joined before the
        // test ends.
        clients.emplace_back([&, c] {
            for (int r = 0; r < 10; ++r) {
                // Mixes the three kinds across clients at any moment: client 0 starts with a page,
                // client 1 with a download, client 2 with an upload. That makes 66 of the 200
                // requests uploads, all under the name load.txt, so free names are sought under
                // load.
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
    // The server may close its side slightly after the client has its reply, so the count is
    // polled until it falls back.
    EXPECT_TRUE(RealWait::until([&] { return openDescriptors() <= descriptorsBefore; }))
        << openDescriptors() << " open, " << descriptorsBefore << " before";
    for (const QString& name : entries())
        EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
}

TEST_F(LocalTransferServerTest, HeadsSentAByteAtATimeShutNoDeviceOut)
{
    // Peers without the token keep heads open that never end (within the test's time); the
    // phone, another address with the token, still loads its page and uploads.
    const struct {
        const char* what;
        int addresses;
        int perAddress;
        int room;
    } cases[] = {
        {"32 heads from 4 addresses, each at its share of the room", 4, 8, 128},
        {"40 heads from 40 addresses, more than the room holds", 40, 1, 16},
    };
    for (const auto& c : cases) {
        LocalTransferLimits limits;
        // Ten minutes for both deadlines, so a head that disappears during the test was pushed out
        // by a newcomer and not timed out.
        limits.firstByteDeadlineMs = 600'000;
        limits.headerDeadlineMs = 600'000;
        limits.maxWaiting = c.room;
        limits.freeSpaceReserveBytes = 0;
        startService(limits);
        std::vector<std::unique_ptr<QTcpSocket>> heads;
        for (int a = 0; a < c.addresses; ++a) {
            for (int i = 0; i < c.perAddress; ++i) {
                heads.push_back(heldSocket(port(), "G", QStringLiteral("127.0.0.%1").arg(10 + a)));
                ASSERT_TRUE(heads.back()) << c.what;
            }
        }
        const QString phone = QStringLiteral("127.0.0.2");
        EXPECT_EQ(exchange(port(), get("/"), false, RealWait::ceilingMs, false, phone).status(), 200) << c.what;
        const auto stored = exchange(port(), upload(multipart("phone.jpg", QByteArray(1 << 20, 'p'))), false,
                                     RealWait::ceilingMs, false, phone);
        EXPECT_EQ(stored.status(), 200) << c.what;
        EXPECT_TRUE(entries().contains(QStringLiteral("phone.jpg"))) << c.what;
        if (c.addresses * c.perAddress > c.room) {
            // The heads that had to make room were told to come back later.
            const auto evicted = LocalTransferTestClient::readReply(*heads.front());
            EXPECT_EQ(evicted.status(), 503) << c.what;
            EXPECT_TRUE(evicted.closed) << c.what;
        }
        // Both cases share one directory: left in place, this file would satisfy the second case's
        // check even if its own upload had not been stored under that name.
        QFile::remove(m_box.filePath(QStringLiteral("phone.jpg")));
    }
}

namespace {

// A blocking socket from `source` connected to 127.0.0.1:`port`, or -1.
int rawConnection(quint16 port, const QByteArray& source)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.constData(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Sends all of `bytes` on a blocking socket; false when the connection failed under it.
bool sendAll(int fd, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        // A blocking send may still take only part of the bytes, so the loop goes on with the
        // rest. MSG_NOSIGNAL turns a closed connection into an error return, where SIGPIPE would
        // end the whole test process.
        const ssize_t sent = ::send(fd, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes = bytes.sliced(sent);
    }
    return true;
}

// Reads until the server closes; nullopt when the connection was reset instead.
std::optional<QByteArray> readAll(int fd)
{
    QByteArray got;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0)
            got.append(chunk, n);
        else if (n == 0)
            return got;
        else if (errno != EINTR)
            return std::nullopt;
    }
}

} // namespace

TEST_F(LocalTransferServerTest, ARefusedUploadReadsItsBusyAnswer)
{
    LocalTransferLimits limits;
    // The unfinished upload below takes the only slot, so the next client is certain to be
    // refused.
    limits.maxConnections = 1;
    limits.slotsKeptForNewPeers = 0;
    limits.freeSpaceReserveBytes = 0;
    startService(limits);
    const auto underWay = heldSocket(port(), upload(multipart("held.bin", "h")).chopped(20));
    ASSERT_TRUE(underWay);
    QTest::qWait(50);
    // Far more than the socket buffers hold, sent whole before the answer is read, as a
    // browser does: the server reads the rest instead of resetting the connection under it.
    const int fd = rawConnection(port(), "127.0.0.2");
    ASSERT_GE(fd, 0);
    // Bounds each blocking send and receive, so a server that stops reading makes the test fail
    // instead of hang.
    timeval ceiling{RealWait::ceilingMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &ceiling, sizeof ceiling);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &ceiling, sizeof ceiling);
    // 16 MiB go out before a single byte of the answer is read. Closing with unread input would
    // make the kernel reset the connection, and the client could lose the answer already sent to
    // it.
    EXPECT_TRUE(sendAll(fd, upload(multipart("big.bin", QByteArray(16 << 20, 'b')))));
    const std::optional<QByteArray> refused = readAll(fd);
    ::close(fd);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->startsWith("HTTP/1.1 503 ")) << refused->left(40).toStdString();
    EXPECT_TRUE(refused->endsWith("\r\n\r\n" + QByteArray("连接过多，请稍后重试")));
    // Only the staging file of the upload under way.
    EXPECT_LE(entries().size(), 1);
    // The name prefix tells the staging file of the held upload from a stored big.bin, which must
    // not be there.
    for (const QString& name : entries())
        EXPECT_TRUE(name.startsWith(QStringLiteral(".upload-"))) << name.toStdString();
}

TEST_F(LocalTransferServerTest, RequestsQueuedBeforeTheServerLooksAreEachAnswered)
{
    // The server runs on this thread, so every client below has connected and sent its whole
    // request before the server's loop runs once. A small room and few slots: none of them
    // may be taken for silent and closed without a word, each one is answered.
    LocalTransferLimits limits;
    limits.maxWaiting = 8;
    limits.maxConnections = 4;
    LocalTransferServer server(m_box.path(), limits);
    quint16 bound = 0;
    // The server lives on this thread, so the slot runs directly inside listen() and the port is
    // known when that call returns, before the event loop has run.
    QObject::connect(&server, &LocalTransferServer::listening, [&](quint64, bool ok, quint16 port, const QString&) {
        if (ok)
            bound = port;
    });
    const QByteArray token = LocalTransferService::makeToken();
    server.listen(1, QStringLiteral("127.0.0.1"), 0, token);
    ASSERT_NE(bound, 0);
    const QByteArray request =
        "GET /" + token + "/ HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(bound) + "\r\n\r\n";

    struct Client {
        int fd = -1;
        QByteArray received;
        bool done = false;
        bool reset = false;
    };
    std::vector<Client> clients(40);
    for (std::size_t i = 0; i < clients.size(); ++i) {
        clients[i].fd = rawConnection(bound, "127.0.0." + QByteArray::number(int(i) + 2));
        ASSERT_GE(clients[i].fd, 0);
        ASSERT_EQ(::send(clients[i].fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL),
                  ssize_t(request.size()));
    }
    // Reads must not block: the server needs this same thread to answer, so waiting in recv()
    // would stop both. Each pass takes what has arrived and moves on to the next client, and the
    // event loop runs between passes.
    const auto allDone = [&] {
        for (Client& client : clients) {
            char chunk[65536];
            while (!client.done) {
                const ssize_t got = ::recv(client.fd, chunk, sizeof chunk, MSG_DONTWAIT);
                if (got > 0) {
                    client.received.append(chunk, got);
                    continue;
                }
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    break;
                // Zero is an orderly close; a negative result other than "nothing yet" counts as a
                // reset, meaning the client may have lost its answer.
                client.done = true;
                client.reset = got < 0;
            }
        }
        return std::all_of(clients.begin(), clients.end(), [](const Client& c) { return c.done; });
    };
    EXPECT_TRUE(RealWait::until(allDone));
    int served = 0;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const QByteArray& got = clients[i].received;
        EXPECT_FALSE(clients[i].reset) << "client " << i;
        EXPECT_TRUE(got.startsWith("HTTP/1.1 200 ") || got.startsWith("HTTP/1.1 503 "))
            << "client " << i << ": " << got.left(40).toStdString();
        served += got.startsWith("HTTP/1.1 200 ") ? 1 : 0;
        ::close(clients[i].fd);
    }
    // Answering 503 to all 40 would satisfy the loop above, so at least one page must have been
    // served.
    EXPECT_GT(served, 0);
}
