// The LAN transfer server on loopback.
//   --serve=DIR [--port=N]   serves DIR on 127.0.0.1 (0: any port) and prints its address, until
//                            standard input closes; the side-by-side script drives it with curl.
//   --loopback=MiB           in one process: a file of MiB downloaded and uploaded over
//                            127.0.0.1 (MB/s, SHA-256 equal), then 20 clients × 10 requests; peak RSS.
//   no arguments             --loopback=64
#include "BenchScratch.h"
#include "Features/Conversion/LocalTransfer/LocalTransferService.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

// Measures LocalTransferService over loopback sockets, or keeps one serving a folder for an
// outside client. main chooses between the two: serve waits on standard input in the Qt event
// loop, while loopback builds a random file, starts a service on a free port and times requests
// against it. Those requests go through exchangeOverLoopback on plain threads, using blocking
// socket calls. The main thread sits in join meanwhile, so the figures depend on the service
// answering without the main event loop. A transfer counts as correct when its SHA-256 matches
// that of the source file.
QString argumentValue(const QStringList& arguments, const QString& name)
{
    // The '=' is part of the match, so "--port" finds "--port=8080" and yields "8080", but does
    // not match a longer option that merely begins the same way. The first match wins.
    for (const QString& argument : arguments)
        if (argument.startsWith(name + u'='))
            return argument.mid(name.size() + 1);
    // Callers test with isEmpty, so a missing option and one with nothing after '=' are treated
    // alike.
    return {};
}

// Linux gives ru_maxrss in kilobytes, hence the division. It is a high-water mark that never
// falls, so the value covers everything the process did before the call.
long peakResidentMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// A status of 0 means that no complete answer header was read, for example because the connection
// failed.
struct Exchange {
    int status = 0;
    qint64 bodyBytes = 0;
    QByteArray digest;
};

// A plain client: sends `head` then `bodyFile` (if any) and reads the answer, hashing its body.
// `source` is the loopback address to send from: each client is a device of its own, as the
// server's per-device share of its slots sees it.
Exchange exchangeOverLoopback(quint16 port, const QByteArray& head, const QString& bodyFile = {},
                              const QByteArray& bodyTail = {}, const QString& source = QStringLiteral("127.0.0.1"))
{
    Exchange result;
    QTcpSocket socket;
    socket.bind(QHostAddress(source), 0);
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000))
        return result;
    socket.write(head);
    if (!bodyFile.isEmpty()) {
        QFile file(bodyFile);
        file.open(QIODevice::ReadOnly);
        // The file goes out in 1 MiB chunks, and no further chunk is read while more than 4 MiB
        // wait in the socket's buffer. Without that brake a large upload would pile up in memory
        // and inflate the peak RSS, which includes the clients.
        for (QByteArray chunk = file.read(1 << 20); !chunk.isEmpty(); chunk = file.read(1 << 20)) {
            socket.write(chunk);
            while (socket.bytesToWrite() > (4 << 20))
                socket.waitForBytesWritten(10000);
        }
        socket.write(bodyTail);
    }
    while (socket.bytesToWrite() > 0)
        socket.waitForBytesWritten(10000);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray pending;
    bool inBody = false;
    // The length header is not parsed: the answer ends when the peer closes the connection or 30 s
    // pass without data. The second condition picks up bytes still buffered when the wait reports
    // false.
    while (socket.waitForReadyRead(30000) || socket.bytesAvailable() > 0) {
        QByteArray chunk = socket.readAll();
        if (!inBody) {
            pending += chunk;
            // The blank line that ends the header may be split between two reads, so the chunks
            // are joined until it is found. Whatever follows it in the same read is already body.
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            // In "HTTP/1.1 200 OK" the code starts at offset 9 and has three digits.
            result.status = pending.mid(9, 3).toInt();
            chunk = pending.mid(end + 4);
            inBody = true;
        }
        result.bodyBytes += chunk.size();
        hash.addData(chunk);
    }
    result.digest = hash.result();
    return result;
}

QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads through the device piece by piece, so the whole file is never held in memory.
    hash.addData(&file);
    return hash.result();
}

int serve(const QString& folder, quint16 port)
{
    LocalTransferService::Options options;
    options.shareBoxPath = folder;
    options.port = port;
    options.limits.freeSpaceReserveBytes = 0;
    LocalTransferService service(options);
    service.start(QStringLiteral("127.0.0.1"));
    // The wait ends on success or on an error message, whichever comes first. Checking isRunning
    // again separates success from an error and from a timeout, where the message may be empty.
    if (!QTest::qWaitFor([&] { return service.isRunning() || service.errorMessage(); }, 10000)
        || !service.isRunning()) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(service.errorMessage().value_or(QString())));
        return 1;
    }
    std::printf("%s\n", qPrintable(service.serverURLString()));
    // Piped output is buffered in blocks, so without the flush the script would not see the
    // address while the server runs.
    std::fflush(stdout);
    // Runs until the driving script closes our standard input.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        // Zero means end of input and a negative value an error; both quit. Other input is read
        // only to drop it, since unread bytes would trigger the notifier again.
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

int loopback(qint64 mebibytes)
{
    const QString folder = QDir::temp().filePath(QStringLiteral("share"));
    QDir().mkpath(folder);
    const QString source = QDir::temp().filePath(QStringLiteral("source.bin"));
    {
        // The inner scope closes the file, which flushes it before it is copied and hashed.
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        // A fixed seed gives the same bytes on every run. Each 1 MiB block is filled as 262,144
        // 32-bit values.
        QRandomGenerator generator(55);
        for (qint64 i = 0; i < mebibytes; ++i) {
            generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            file.write(block);
        }
    }
    QFile::copy(source, QDir(folder).filePath(QStringLiteral("file.bin")));
    const QByteArray expected = fileDigest(source);

    LocalTransferService::Options options;
    options.shareBoxPath = folder;
    options.port = 0;
    options.limits.freeSpaceReserveBytes = 0;
    LocalTransferService service(options);
    service.start(QStringLiteral("127.0.0.1"));
    if (!QTest::qWaitFor([&] { return service.isRunning(); }, 10000))
        return 1;
    // Port 0 was requested, so the real number is known only once the service runs.
    const quint16 port = service.boundPort();
    const QByteArray prefix = "/" + service.token();
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    // Converts MiB to decimal megabytes: 64 MiB is about 67.1 MB.
    const double megabytes = double(mebibytes) * 1048576.0 / 1e6;

    Exchange download;
    QElapsedTimer timer;
    timer.start();
    std::thread([&] {
        download = exchangeOverLoopback(port, "GET " + prefix + "/download?name=file.bin HTTP/1.1\r\n" + host + "\r\n");
    }).join();
    const double downloadSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("download %lld MiB: %.2f s, %.0f MB/s, %s\n", mebibytes, downloadSeconds, megabytes / downloadSeconds,
                download.digest == expected && download.status == 200 ? "SHA-256 equal" : "DIFFERS");

    const QByteArray boundary = "----TolvaneBench";
    const QByteArray partHead =
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"up.bin\"\r\n\r\n";
    const QByteArray partTail = "\r\n--" + boundary + "--\r\n";
    // Content-Length must count the part header, the file and the closing boundary exactly as they
    // are sent.
    const qint64 length = partHead.size() + QFileInfo(source).size() + partTail.size();
    Exchange upload;
    timer.restart();
    std::thread([&] {
        upload = exchangeOverLoopback(port,
                                      "POST " + prefix + "/upload HTTP/1.1\r\n" + host
                                          + "Content-Type: multipart/form-data; boundary=" + boundary
                                          + "\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n" + partHead,
                                      source, partTail);
    }).join();
    const double uploadSeconds = timer.nsecsElapsed() / 1e9;
    // The stored copy is hashed after uploadSeconds is taken, so the check does not count as
    // upload time.
    std::printf("upload %lld MiB: %.2f s, %.0f MB/s, %s\n", mebibytes, uploadSeconds, megabytes / uploadSeconds,
                upload.status == 200 && fileDigest(QDir(folder).filePath(QStringLiteral("up.bin"))) == expected
                    ? "SHA-256 equal"
                    : "DIFFERS");

    std::atomic<int> answered{0};
    timer.restart();
    std::vector<std::thread> clients;
    for (int c = 0; c < 20; ++c)
        clients.emplace_back([&, c] {
            const QString device = QStringLiteral("127.0.0.%1").arg(c + 1);
            for (int r = 0; r < 10; ++r)
                if (exchangeOverLoopback(port, "GET " + prefix + "/ HTTP/1.1\r\n" + host + "\r\n", {}, {}, device)
                        .status
                    == 200)
                    ++answered;
        });
    // All clients must be joined before the counter is read and the vector destroyed.
    for (std::thread& client : clients)
        client.join();
    std::printf("20 clients x 10 page requests: %d of 200 answered in %.2f s\n", answered.load(),
                timer.nsecsElapsed() / 1e9);
    std::printf("peak RSS (server and clients in one process): %ld MB\n", peakResidentMegabytes());
    return answered.load() == 200 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch scratch;
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString folder = argumentValue(arguments, QStringLiteral("--serve"));
    // --serve takes precedence over --loopback. A missing --port converts to 0, which means any
    // free port.
    if (!folder.isEmpty())
        return serve(folder, quint16(argumentValue(arguments, QStringLiteral("--port")).toUInt()));
    const QString size = argumentValue(arguments, QStringLiteral("--loopback"));
    return loopback(size.isEmpty() ? 64 : size.toLongLong());
}
