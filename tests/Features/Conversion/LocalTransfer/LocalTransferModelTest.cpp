/*
 * Runs a real LocalTransferModel on loopback sockets, with its data folder, trash, clipboard,
 * power hold and network addresses replaced by ones the fixture controls. The tests call the model
 * and then read what it publishes through state(). Starting is asynchronous, so the address, port
 * and token are read after a wait for the running flag, while stopping, deleting and clearing are
 * checked as soon as the call returns. Files placed in the share folder directly go around the
 * model, which lists them after a refresh.
 */
#include "Features/Conversion/LocalTransfer/LocalTransferModel.h"
#include "Core/Services/TrashMover.h"
#include "Features/Conversion/LocalTransfer/LocalTransferService.h"
#include "Features/Conversion/QRCode/QRCodeService.h"
#include "LocalTransferTestClient.h"
#include "Support/FakePhotoPicker.h"
#include "Support/FakePowerInhibitor.h"
#include "Support/RealWait.h"

#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The list stays public so that a test can fill it before building a model. Left empty, as in the
// first test, the model still starts and serves on 127.0.0.1.
class FixedAddresses : public NetworkAddressSource {
public:
    QList<NetworkInterfaceAddress> list;
    QList<NetworkInterfaceAddress> addresses() const override { return list; }
};

NetworkInterfaceAddress loopbackAlias(const QString& name, const QString& address, NetworkInterfaceAddress::Kind kind)
{
    // Addresses of the loopback range standing in for a Wi-Fi and an Ethernet card.
    return {name, address, kind, true, true, false, true};
}

// The environment's callbacks capture the fixture, so a model must not outlive it. The tests keep
// theirs in a local variable, which is gone before the fixture's members are destroyed.
class LocalTransferModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no model is built on an
        // unusable folder.
        ASSERT_TRUE(m_root.isValid());
        m_addresses = std::make_shared<FixedAddresses>();
        m_inhibitor = std::make_shared<FakePowerInhibitor>();
    }

    // Call this after m_addresses->list is filled: the address test reads the choices straight
    // after construction, without asking for a refresh.
    std::unique_ptr<LocalTransferModel> makeModel()
    {
        LocalTransferModel::Environment environment;
        environment.addresses = m_addresses;
        environment.inhibitor = m_inhibitor;
        // Port 0 lets the system pick a free port, so tests can run side by side. The number has
        // to be read back from boundPort() after each start.
        environment.port = 0;
        environment.appDataFolder = m_root.filePath(QStringLiteral("data"));
        environment.trash = [this] { return TrashMover(m_root.filePath(QStringLiteral("Trash"))); };
        environment.copyText = [this](const QString& text) { m_copied = text; };
        return std::make_unique<LocalTransferModel>(environment);
    }

    // Has to name the same folder the model creates below appDataFolder; the first test confirms
    // that it exists right after construction.
    QString box() const { return m_root.filePath(QStringLiteral("data/LAN Share")); }
    // The box folder must exist already, so build a model first. A failed ASSERT here leaves this
    // helper but not the calling test, which goes on with a failure recorded.
    void put(const QString& name, const QByteArray& data = "x") const
    {
        QFile f(QDir(box()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    QTemporaryDir m_root;
    std::shared_ptr<FixedAddresses> m_addresses;
    std::shared_ptr<FakePowerInhibitor> m_inhibitor;
    // Receives the text of the latest copyText call, in place of the system clipboard.
    QString m_copied;
};

} // namespace

TEST_F(LocalTransferModelTest, RunsOnceListeningWithADecodableAddressAndKeepsAwake)
{
    auto model = makeModel();
    QFileInfo folder(box());
    EXPECT_TRUE(folder.isDir());
    // The mask keeps the group-read, other-read and other-execute bits, and the result must be
    // empty: other accounts can neither list the folder nor enter it. The owner's bits are masked
    // out and play no part.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), QFile::Permissions{});
    EXPECT_TRUE(model->state().qrCode.isNull());

    model->start();
    // start() returns before the server listens. At this point the state is starting and not yet
    // running, which is why the address is read after the wait.
    EXPECT_TRUE(model->state().starting);
    EXPECT_FALSE(model->state().running);
    ASSERT_TRUE(RealWait::until([&] { return model->state().running; }));
    const QString address = model->state().address;
    EXPECT_TRUE(address.startsWith(QStringLiteral("http://127.0.0.1:"))) << address.toStdString();
    EXPECT_TRUE(model->state().keepsAwake);
    EXPECT_EQ(m_inhibitor->acquired, 1);

    // The code, on the white it is shown on, reads back as exactly the shown address.
    QImage shown(model->state().qrCode.size() + QSize(40, 40), QImage::Format_RGB32);
    shown.fill(Qt::white);
    // An offset of 20 in an image 40 pixels larger each way leaves a 20-pixel white margin on all
    // four sides; QR readers need such a quiet zone to find the code. The temporary painter ends
    // with this statement, so the drawing is complete before decoding.
    QPainter(&shown).drawImage(20, 20, model->state().qrCode);
    EXPECT_EQ(QRCodeService::decode(shown), QStringList{address});

    model->copyAddress();
    EXPECT_EQ(m_copied, address);

    // No wait follows: address, code and power hold must all be given up by the time stop()
    // returns.
    model->stop();
    EXPECT_FALSE(model->state().running);
    EXPECT_TRUE(model->state().address.isEmpty());
    EXPECT_TRUE(model->state().qrCode.isNull());
    EXPECT_EQ(m_inhibitor->released, 1);

    // Without a hold granted the server still runs, and says nothing of a kept screen.
    m_inhibitor->grants = false;
    model->start();
    ASSERT_TRUE(RealWait::until([&] { return model->state().running; }));
    EXPECT_FALSE(model->state().keepsAwake);
}

TEST_F(LocalTransferModelTest, ReceivedFilesSurviveStopAndLeavingStopsTheServer)
{
    auto model = makeModel();
    model->start();
    ASSERT_TRUE(RealWait::until([&] { return model->state().running; }));
    LocalTransferService& service = model->service();
    const quint16 port = service.boundPort();
    const QByteArray body = LocalTransferTestClient::multipart("notes.txt", "hello");
    // The boundary named in the header has to be the one that separates the parts in the body, and
    // Content-Length counts the body alone. Changing the helper's boundary means changing it here
    // too.
    const QByteArray request = "POST /" + service.token()
                               + "/upload HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                               + "\r\nContent-Type: multipart/form-data; boundary=----TolvaneForm7\r\nContent-Length: "
                               + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    EXPECT_EQ(LocalTransferTestClient::exchange(port, request).status(), 200);
    // The status seen by the client says nothing about the model's own lists, so the received file
    // is awaited instead of being read at once.
    ASSERT_TRUE(RealWait::until([&] { return model->state().receivedFiles.size() == 1; }));
    EXPECT_EQ(model->state().sharedFiles.value(0).name, QStringLiteral("notes.txt"));

    model->stop();
    // The list of received files belongs to the model's state and not to one server run, so
    // stopping keeps it.
    EXPECT_EQ(model->state().receivedFiles.size(), 1);
    model->start();
    ASSERT_TRUE(RealWait::until([&] { return model->state().running; }));
    // The port is chosen anew at each start, and it must be copied now because the model cannot be
    // asked after the reset.
    const quint16 secondPort = model->service().boundPort();
    // Destroying a running model, with no stop() before it, must close the listening socket; the
    // connection attempt below therefore has to fail.
    model.reset();
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), secondPort);
    EXPECT_FALSE(socket.waitForConnected(1000));
}

TEST_F(LocalTransferModelTest, AddressChoicePrefersWifiAndMovesARunningServer)
{
    // Ethernet comes first on purpose: finding wlan0 at index 0 then proves that the model sorts
    // the choices and does not just keep the order it was given.
    m_addresses->list = {
        loopbackAlias(QStringLiteral("eth0"), QStringLiteral("127.0.0.3"), NetworkInterfaceAddress::Kind::ethernet),
        loopbackAlias(QStringLiteral("wlan0"), QStringLiteral("127.0.0.2"), NetworkInterfaceAddress::Kind::wifi)};
    auto model = makeModel();
    ASSERT_EQ(model->state().addressChoices.size(), 2);
    EXPECT_EQ(model->state().addressChoices[0].interfaceName, QStringLiteral("wlan0"));
    model->start();
    ASSERT_TRUE(RealWait::until([&] { return model->state().running; }));
    EXPECT_TRUE(model->state().address.startsWith(QStringLiteral("http://127.0.0.2:")));
    const QByteArray firstToken = model->service().token();
    // The argument is an index into addressChoices, where 1 is now eth0. The wait that follows
    // polls a flag that was already true, so the checks after it rely on the flag having dropped,
    // or the move being complete, when this call returns.
    model->chooseAddress(1);
    ASSERT_TRUE(RealWait::until([&] { return model->state().running; }));
    EXPECT_TRUE(model->state().address.startsWith(QStringLiteral("http://127.0.0.3:")));
    // The move gives the server a new token, so the path changes together with the host.
    EXPECT_NE(model->service().token(), firstToken);
}

TEST_F(LocalTransferModelTest, AddsAndImportsTakeFreeNamesAndReportFailures)
{
    auto model = makeModel();
    // With photo.jpg and photo (1).jpg taken, the first free name for another photo.jpg is photo
    // (2).jpg.
    put(QStringLiteral("photo.jpg"));
    put(QStringLiteral("photo (1).jpg"));
    QTemporaryDir picked;
    const QString photo = picked.filePath(QStringLiteral("photo.jpg"));
    const QString readme = picked.filePath(QStringLiteral("README"));
    const QString fifo = picked.filePath(QStringLiteral("pipe"));
    for (const QString& path : {photo, readme}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("picked");
    }
    // A FIFO exists and has a name but is no regular file. Opening one for reading normally blocks
    // until a writer appears, so a copy that did not sort it out could hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A spy records signals from its construction on, so it has to exist before the copy starts.
    QSignalSpy finished(model.get(), &LocalTransferModel::copiesFinished);
    // The FIFO sits in the middle to show that one failure does not end the batch. README is given
    // twice, so the second copy must notice the name the first one has just taken and become
    // README (1).
    model->addFiles({photo, fifo, readme, readme});
    ASSERT_TRUE(RealWait::forSignal(finished));
    for (const char* name : {"photo (2).jpg", "README", "README (1)"})
        EXPECT_TRUE(QFileInfo::exists(QDir(box()).filePath(QString::fromUtf8(name)))) << name;
    ASSERT_TRUE(model->state().errorMessage.has_value());
    EXPECT_TRUE(model->state().errorMessage->contains(QStringLiteral("pipe")));
    // Two files put there at the start plus three copied ones; the FIFO adds nothing.
    EXPECT_EQ(model->state().sharedFiles.size(), 5);
    model->dismissError();
    EXPECT_FALSE(model->state().errorMessage);

    QStringList progress;
    // stateChanged can fire several times with the same text, so repeats and the empty text are
    // dropped and what remains is the order of the steps.
    QObject::connect(model.get(), &LocalTransferModel::stateChanged, [&] {
        if (!model->state().importProgressText.isEmpty() && !progress.contains(model->state().importProgressText))
            progress << model->state().importProgressText;
    });
    // The middle item is scripted with an empty value and is the one that fails: three steps are
    // counted, an error is reported and two files arrive, so the third item is still handled.
    model->importMedia({scriptedItem("one"), scriptedItem({}), scriptedItem("three")});
    EXPECT_TRUE(model->state().importing);
    ASSERT_TRUE(RealWait::forSignal(finished));
    EXPECT_EQ(progress, (QStringList{QStringLiteral("正在从相册导出 (1/3)…"), QStringLiteral("正在从相册导出 (2/3)…"),
                                     QStringLiteral("正在从相册导出 (3/3)…")}));
    EXPECT_FALSE(model->state().importing);
    EXPECT_TRUE(model->state().importProgressText.isEmpty());
    EXPECT_TRUE(model->state().errorMessage.has_value());
    const QStringList imported = QDir(box()).entryList({QStringLiteral("IMG_*")}, QDir::Files);
    ASSERT_EQ(imported.size(), 2);
    for (const QString& name : imported)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^IMG_[0-9A-F]{8}\\.jpg$")).match(name).hasMatch())
            << name.toStdString();
    // QDir::Hidden is needed for dot-named files to be listed at all; without it this check would
    // pass even if some were left behind.
    EXPECT_TRUE(
        QDir(box()).entryList(QDir::Hidden | QDir::Files).filter(QRegularExpression(QStringLiteral("^\\."))).isEmpty());
}

TEST_F(LocalTransferModelTest, ListingIsNewestFirstAndClearingAsksThenTrashes)
{
    auto model = makeModel();
    put(QStringLiteral("old.txt"));
    put(QStringLiteral(".hidden"));
    QDir(box()).mkdir(QStringLiteral("folder"));
    put(QStringLiteral("new.pdf"));
    QFile(QDir(box()).filePath(QStringLiteral("old.txt")))
        .setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime);
    QFile(QDir(box()).filePath(QStringLiteral("folder")))
        .setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
    // The files were written behind the model's back, so its list is stale until this call.
    model->refreshShareBox();
    QStringList names;
    for (const auto& entry : model->state().sharedFiles)
        names << entry.name;
    // Folders are sorted in among the files by age and not grouped apart, and the dot-named file
    // is left out.
    EXPECT_EQ(names, (QStringList{QStringLiteral("new.pdf"), QStringLiteral("folder"), QStringLiteral("old.txt")}));

    // Takes a full path, not a name. The file is moved to the files folder inside the trash, and
    // the list is already shorter when the call returns.
    model->deleteSharedFile(QDir(box()).filePath(QStringLiteral("new.pdf")));
    EXPECT_TRUE(QFileInfo::exists(m_root.filePath(QStringLiteral("Trash/files/new.pdf"))));
    EXPECT_EQ(model->state().sharedFiles.size(), 2);

    // Asking sets a flag and touches no file; cancelling leaves both entries in place, and the
    // move waits for confirmClear().
    model->requestClear();
    EXPECT_TRUE(model->state().confirmingClear);
    model->cancelClear();
    EXPECT_EQ(model->state().sharedFiles.size(), 2);
    model->requestClear();
    model->confirmClear();
    EXPECT_FALSE(model->state().confirmingClear);
    EXPECT_TRUE(model->state().sharedFiles.isEmpty());
    EXPECT_TRUE(QFileInfo(m_root.filePath(QStringLiteral("Trash/files/folder"))).isDir());
    // Clearing covers what the list shows, so a dot-named file stays in the box.
    EXPECT_TRUE(QFileInfo::exists(QDir(box()).filePath(QStringLiteral(".hidden"))));
}

TEST(LocalTransferShareBoxTest, IconsAndFreeNames)
{
    // The icon follows the last suffix without regard to case: IMG.PNG counts as png and x.tar.gz
    // as gz. An unlisted suffix and a missing one both end at doc.
    const struct {
        const char* name;
        const char* symbol;
    } icons[] = {
        {"IMG.PNG", "photo"},        {"a.heic", "photo"},        {"clip.MOV", "film"}, {"song.flac", "waveform"},
        {"doc.pdf", "doc.richtext"}, {"x.tar.gz", "doc.zipper"}, {"notes.txt", "doc"}, {"README", "doc"}};
    for (const auto& c : icons)
        EXPECT_EQ(LocalTransferModel::fileIconName(QString::fromUtf8(c.name)), QString::fromUtf8(c.symbol)) << c.name;

    QTemporaryDir dir;
    for (const char* name : {"photo.jpg", "photo (1).jpg", "README", "archive.tar.gz"})
        QFile(dir.filePath(QString::fromUtf8(name))).open(QIODevice::WriteOnly);
    const LocalTransferShareBox box(dir.path());
    // The number goes before the last suffix, so archive.tar.gz becomes archive.tar (1).gz, and a
    // name nobody uses comes back unchanged. The result is a full path, hence the comparison by
    // file name.
    const struct {
        const char* wished;
        const char* expected;
    } names[] = {{"photo.jpg", "photo (2).jpg"},
                 {"README", "README (1)"},
                 {"archive.tar.gz", "archive.tar (1).gz"},
                 {"new.txt", "new.txt"}};
    for (const auto& c : names)
        EXPECT_EQ(QFileInfo(box.uniqueTargetPath(QString::fromUtf8(c.wished))).fileName(),
                  QString::fromUtf8(c.expected));
}
