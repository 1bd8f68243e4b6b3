/*
 * Exercises the choice between a shipped model, an installed copy and a download. The fixture
 * configures a manager with a loopback server as the source, a temporary models folder and a
 * free-space answer the test controls, then runs prepareModel and waits for the outcome. Results
 * are read from that outcome, from the files in the version folder and from the connections the
 * server counted. Set server.answer and free before calling prepare, since both are read while it
 * runs.
 */
#include "Features/Enhancement/SmartErase/SmartEraseModelManager.h"

#include "Features/Enhancement/SmartErase/InpaintingModel.h"
#include "Features/Enhancement/SmartErase/SmartEraseMask.h"
#include "Support/FileSizeLimit.h"
#include "Support/RealWait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A one-answer HTTP server on the loopback address.
class ModelLoopbackServer {
public:
    // An answer is a status, a body and the way its length is announced; announcing more than the
    // body holds imitates a transfer cut short.
    struct Answer {
        int status = 200;
        QByteArray body;
        bool announceLength = true;
        qint64 announcedLength = -1; // when set, the length announced instead of the body's
    };

    ModelLoopbackServer()
    {
        // Port 0 lets the system pick a free port, which url() reads back, so the address is known
        // once listening has begun.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++requests;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces, so bytes are gathered until the blank line
                    // that ends the headers. The buffer belongs to the server, not to the socket,
                    // and is emptied so that the next request starts from nothing.
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    m_request.clear();
                    QByteArray head =
                        "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\nConnection: close\r\n";
                    // Without Content-Length the client learns that the body has ended when the
                    // connection closes.
                    if (answer.announceLength)
                        head += "Content-Length: "
                                + QByteArray::number(answer.announcedLength >= 0 ? answer.announcedLength
                                                                                 : answer.body.size())
                                + "\r\n";
                    socket->write(head + "\r\n" + answer.body);
                    socket->flush();
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/SmartErase.model").arg(m_server.serverPort())); }

    Answer answer;
    int requests = 0;

private:
    QTcpServer m_server;
    QByteArray m_request;
};

QByteArray managerModelBytes(const QString& kind = QStringLiteral("classical"))
{
    return QStringLiteral(R"({"kind": "%1", "inputs": [{"name": "image", "width": 64, "height": 64, "format": "rgb"},
 {"name": "mask", "width": 64, "height": 64, "format": "grey"}], "outputs": [{"name": "output"}]})")
        .arg(kind)
        .toUtf8();
}

QString managerSha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class SmartEraseModelManagerTest : public ::testing::Test {
protected:
    SmartEraseModelManager::Configuration remote(const QString& checksum)
    {
        SmartEraseModelManager::Configuration c;
        c.downloadURL = server.url();
        c.expectedChecksum = checksum;
        c.modelsDirectory = dir.filePath(QStringLiteral("models"));
        c.resourceModelPath = InpaintingModelLoader::resourceModelPath();
        // free is read when the manager asks, not when the configuration is built, and the counter
        // shows whether it asked at all.
        c.freeSpace = [this](const QString&) {
            ++freeSpaceAsked;
            return free;
        };
        return c;
    }

    // Turns the callback into a return value by waiting until it arrives. After a timeout the
    // expectation fails and an empty outcome is returned, so the test can still run on.
    SmartEraseModelManager::Outcome prepare(SmartEraseModelManager& manager, bool consent)
    {
        std::optional<SmartEraseModelManager::Outcome> outcome;
        manager.prepareModel(consent, [&](const SmartEraseModelManager::Outcome& o) { outcome = o; });
        EXPECT_TRUE(RealWait::until([&] { return outcome.has_value(); }));
        return outcome.value_or(SmartEraseModelManager::Outcome{});
    }

    // Rethrows the stored exception to learn its type. nullopt covers both no error and an
    // exception of another type, so comparing with a Case fails for either.
    static std::optional<SmartEraseError::Case> errorCase(const SmartEraseModelManager::Outcome& outcome)
    {
        try {
            if (outcome.error)
                std::rethrow_exception(outcome.error);
        } catch (const SmartEraseError& e) {
            return e.errorCase();
        } catch (...) {
        }
        return std::nullopt;
    }

    QStringList leftovers(const SmartEraseModelManager& manager) const
    {
        return QDir(manager.versionFolder()).entryList({QStringLiteral("SmartErase-download-*")}, QDir::Files);
    }

    // Writes straight to the manager's paths, as if an earlier run had installed the model. A null
    // checksumFile, such as {}, leaves the checksum file out. The return type is void because the
    // ASSERT macros need that.
    void install(const SmartEraseModelManager& manager, const QByteArray& model, const QByteArray& checksumFile) const
    {
        QDir().mkpath(manager.versionFolder());
        QFile m(manager.installedModelPath());
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        m.write(model);
        m.close();
        if (checksumFile.isNull())
            return;
        QFile c(manager.checksumPath());
        ASSERT_TRUE(c.open(QIODevice::WriteOnly));
        c.write(checksumFile);
    }

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    ModelLoopbackServer server;
    // 500 × 1024 × 1024 bytes, just enough for a download: ADownloadNeedsConsentAndRoom expects
    // one byte less to be refused.
    std::optional<qint64> free = 524'288'000;
    int freeSpaceAsked = 0;
};

} // namespace

TEST_F(SmartEraseModelManagerTest, WithoutARemoteModelTheShippedOneIsUsed)
{
    SmartEraseModelManager::Configuration c;
    c.resourceModelPath = InpaintingModelLoader::resourceModelPath();
    c.modelsDirectory = dir.filePath(QStringLiteral("models"));
    SmartEraseModelManager shipped(c);
    const auto outcome = prepare(shipped, false);
    EXPECT_EQ(outcome.modelPath, InpaintingModelLoader::resourceModelPath());
    // Progress stands at 1.0 although nothing was fetched, and the models folder is not even
    // created.
    EXPECT_EQ(shipped.downloadProgress(), 1.0);
    EXPECT_FALSE(QFileInfo::exists(c.modelsDirectory));

    // Nothing shipped: an installed copy is never recognised without an expected digest.
    c.resourceModelPath.clear();
    SmartEraseModelManager none(c);
    install(none, managerModelBytes(), managerSha256(managerModelBytes()).toUtf8());
    EXPECT_EQ(errorCase(prepare(none, true)), SmartEraseError::Case::modelUnavailable);
}

TEST_F(SmartEraseModelManagerTest, InstalledCopyIsRecognisedFromItsChecksumFile)
{
    const QString digest = managerSha256(managerModelBytes());
    SmartEraseModelManager manager(remote(digest));
    // Capitals and a trailing newline in the checksum file must not matter. Consent is false and
    // no request is seen, so the copy was used as it stood.
    install(manager, managerModelBytes(), digest.toUpper().toUtf8() + "\n");
    const auto outcome = prepare(manager, false);
    EXPECT_EQ(outcome.modelPath, manager.installedModelPath());
    EXPECT_EQ(server.requests, 0);
    EXPECT_EQ(manager.downloadProgress(), 1.0);
}

TEST_F(SmartEraseModelManagerTest, ADownloadNeedsConsentAndRoom)
{
    server.answer.body = managerModelBytes();
    const QString digest = managerSha256(managerModelBytes());
    {
        SmartEraseModelManager manager(remote(digest));
        // Consent comes first: without it the free space is not asked for and no folder is made.
        EXPECT_EQ(errorCase(prepare(manager, false)), SmartEraseError::Case::modelDownloadRequiresConfirmation);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("models"))));
        EXPECT_EQ(freeSpaceAsked, 0);
    }
    // One byte short of 500 MiB, then an unknown amount; both are refused before the server is
    // contacted.
    for (const std::optional<qint64>& room : {std::optional<qint64>(524'287'999), std::optional<qint64>()}) {
        free = room;
        SmartEraseModelManager manager(remote(digest));
        EXPECT_EQ(errorCase(prepare(manager, true)), SmartEraseError::Case::insufficientDiskSpace);
        EXPECT_EQ(server.requests, 0);
    }
    free = 524'288'000;
    SmartEraseModelManager manager(remote(digest));
    const auto outcome = prepare(manager, true);
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(outcome.modelPath, manager.installedModelPath());
    EXPECT_EQ(contents(manager.installedModelPath()), managerModelBytes());
    EXPECT_EQ(contents(manager.checksumPath()), digest.toUtf8());
    EXPECT_TRUE(leftovers(manager).isEmpty());
    EXPECT_TRUE(InpaintingModelLoader::load(outcome.modelPath));
}

TEST_F(SmartEraseModelManagerTest, FailedDownloadsLeaveNothingAndKeepTheEarlierInstall)
{
    // The added space keeps the JSON valid but makes its bytes differ from good, so a replaced
    // install would be noticed.
    const QByteArray earlier = managerModelBytes(QStringLiteral("classical")) + " ";
    struct Case {
        const char* what;
        ModelLoopbackServer::Answer answer;
        QString checksum;
        SmartEraseError::Case error;
    };
    const QByteArray good = managerModelBytes();
    // Cut-off JSON whose own digest is the expected one, so it gets past the checksum and has to
    // fail as a model.
    const QByteArray garbled = "{\"kind\": \"classical\", \"inputs\": [";
    // The truncated case sends 40 bytes but announces good.size(). The wrong digest case sends a
    // loadable model under the digest of other bytes, and it alone ends in invalidModelChecksum.
    const QList<Case> cases{
        {"not found", {404, "missing"}, managerSha256(good), SmartEraseError::Case::modelUnavailable},
        {"not modified", {304, {}}, managerSha256(good), SmartEraseError::Case::modelUnavailable},
        {"truncated",
         {200, good.left(40), true, good.size()},
         managerSha256(good),
         SmartEraseError::Case::modelUnavailable},
        {"wrong digest", {200, good}, managerSha256("other"), SmartEraseError::Case::invalidModelChecksum},
        {"not a model", {200, garbled}, managerSha256(garbled), SmartEraseError::Case::modelUnavailable},
    };
    for (const Case& c : cases) {
        server.answer = c.answer;
        SmartEraseModelManager manager(remote(c.checksum));
        install(manager, earlier, "0000"); // an older install whose digest no longer matches
        EXPECT_EQ(errorCase(prepare(manager, true)), c.error) << c.what;
        EXPECT_TRUE(leftovers(manager).isEmpty()) << c.what;
        // The old pair must survive byte for byte, so a download may replace it only after its
        // checks have passed.
        EXPECT_EQ(contents(manager.installedModelPath()), earlier) << c.what;
        EXPECT_EQ(contents(manager.checksumPath()), "0000") << c.what;
    }
}

TEST_F(SmartEraseModelManagerTest, DigestInCapitalsAndAnswersWithoutLengthStillInstall)
{
    // The third value switches announceLength off. The expected digest below is in capitals, while
    // Qt's toHex writes small letters, so the comparison must ignore case.
    server.answer = {200, managerModelBytes(), false};
    SmartEraseModelManager manager(remote(managerSha256(managerModelBytes()).toUpper()));
    install(manager, "old", {}); // no checksum file: not installed
    QList<double> progress;
    QObject::connect(&manager, &SmartEraseModelManager::downloadProgressChanged, [&](double p) { progress << p; });
    const auto outcome = prepare(manager, true);
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(contents(manager.installedModelPath()), managerModelBytes());
    EXPECT_EQ(progress, QList<double>{1.0}); // no length: nothing moves until it is installed
}

TEST_F(SmartEraseModelManagerTest, AFullDiskEndsTheDownloadWithoutATemporaryFile)
{
    QByteArray big = managerModelBytes();
    // Trailing spaces leave the JSON valid and the digest covers them, so what fails is writing
    // some 300 kB under a limit of 65,536 bytes.
    big.append(QByteArray(300'000, ' '));
    server.answer = {200, big};
    SmartEraseModelManager manager(remote(managerSha256(big)));
    std::optional<SmartEraseError::Case> error;
    runInProcessWithFileSizeLimit(64 * 1024, [&] { error = errorCase(prepare(manager, true)); });
    EXPECT_EQ(error, SmartEraseError::Case::modelUnavailable);
    EXPECT_TRUE(leftovers(manager).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(manager.installedModelPath()));
}
