/*
 * Runs the QR code screen model against a fixture whose environment is made of lambdas and a
 * temporary folder, so exported files, history records, copied text and opened links land where a
 * test can read them. Tests change the form or hand over picture bytes, then check state().
 * Picture loads and scans finish later, so a test starts one, waits for its finish signal and then
 * looks; history records are polled for. Gated picker items hold back an older load to fix the
 * order in which two loads end.
 */
#include "Features/Conversion/QRCode/QRCodeModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Features/Conversion/QRCode/QRCodeTestPictures.h"
#include "Support/FakePhotoPicker.h"
#include "Support/RealWait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Puts two codes side by side on one white sheet with a border of 30 pixels and 40 between the
// codes, since the second starts at 70 plus the first one's width. The height follows the taller
// code, so codes of different sizes fit.
QImage twoCodes(const QByteArray& a, const QByteArray& b)
{
    const QImage first = QRCodeService::render(a, QRCodePalette::Black, false);
    const QImage second = QRCodeService::render(b, QRCodePalette::Black, false);
    QImage sheet(first.width() + second.width() + 100, std::max(first.height(), second.height()) + 60,
                 QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.drawImage(30, 30, first);
    painter.drawImage(70 + first.width(), 30, second);
    return sheet;
}

class QRCodeModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // The lambda reads m_folderFails on each call, so a test can make the output folder fail
        // after the model has been built and has already exported.
        m_environment.exporter = [this] {
            if (m_folderFails)
                throw ProcessingError::unableToWrite();
            return FileExportService(outputDir());
        };
        // Hands the model the same context that records() reads from, which is how a test sees
        // what the model has stored.
        m_environment.history = [this] { return &m_history->mainContext(); };
        m_environment.recordSuccessfulProcessing = [this] { ++m_successes; };
        m_environment.copyText = [this](const QString& text) { m_clipboard = text; };
        m_environment.openUrl = [this](const QUrl& url) { m_opened << url; };
        m_environment.workingRoot = m_dir.filePath(QStringLiteral("work"));
        QDir().mkpath(m_environment.workingRoot);
        m_environment.confirmationMilliseconds = 300;
        m_picker = std::make_shared<FakePhotoPicker>();
        m_model = std::make_unique<QRCodeModel>(m_picker, m_environment);
    }
    QString outputDir() const { return m_dir.filePath(QStringLiteral("out")); }
    // An output folder that does not exist yet lists as empty, so this also works before the first
    // export; SetUp creates just the working folder.
    QStringList outputs() const { return QDir(outputDir()).entryList(QDir::Files); }
    int records() const { return int(ProcessingHistoryStore(m_history->mainContext(), outputDir()).items().size()); }
    // The spy exists before start() runs, so a scan that ends at once is still noticed.
    // ASSERT_TRUE needs a function that returns void, and on a timeout it leaves this helper, not
    // the calling test.
    void waitForDecode(const std::function<void()>& start)
    {
        QSignalSpy done(m_model.get(), &QRCodeModel::decodeFinished);
        start();
        ASSERT_TRUE(RealWait::forSignal(done));
    }

    // Members are destroyed in reverse order, so the model goes before the picker, the environment
    // and the history container, and the folder holding the database goes last. Keep m_dir first,
    // since the other paths lie inside it.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    QRCodeModel::Environment m_environment;
    std::shared_ptr<FakePhotoPicker> m_picker;
    std::unique_ptr<QRCodeModel> m_model;
    bool m_folderFails = false;
    int m_successes = 0;
    QString m_clipboard;
    QList<QUrl> m_opened;
};

TEST_F(QRCodeModelTest, GenerateRecordsOnceAndRunsAgainFromTheCurrentForm)
{
    EXPECT_EQ(m_model->state().type, QRCodeContentType::Url);
    // The two kinds report emptiness differently: a blank URL is NoInput, a blank phone number is
    // InvalidQRCodeContent. The error is dismissed in between so that the second check cannot see
    // the first one.
    m_model->generate();
    ASSERT_TRUE(m_model->state().error);
    EXPECT_EQ(m_model->state().error->errorCase(), ProcessingError::Case::NoInput);
    m_model->dismissError();
    m_model->setType(QRCodeContentType::Phone);
    m_model->generate();
    EXPECT_EQ(m_model->state().error->errorCase(), ProcessingError::Case::InvalidQRCodeContent);
    m_model->dismissError();
    EXPECT_TRUE(outputs().isEmpty());
    EXPECT_EQ(records(), 0);

    m_model->setType(QRCodeContentType::Url);
    m_model->setContent(QStringLiteral("example.com"));
    m_model->generate();
    ASSERT_TRUE(m_model->state().resultPath);
    const QString first = *m_model->state().resultPath;
    EXPECT_EQ(QRCodeService::decode(QImage(first)), QStringList{QStringLiteral("https://example.com")});
    // Recorded off the GUI thread.
    ASSERT_TRUE(RealWait::until([&] { return records() == 1; }));
    // The success callback is waited for separately from the record, so the test does not depend
    // on which of the two comes first.
    ASSERT_TRUE(RealWait::until([&] { return m_successes == 1; }));
    EXPECT_EQ(ProcessingHistoryStore(m_history->mainContext(), outputDir()).items().first()->toolID(),
              QStringLiteral("qr-code"));

    // Switching types keeps each field; the next run reads the form as it is then.
    m_model->setType(QRCodeContentType::WiFi);
    m_model->setWifiSSID(QStringLiteral("Cafe"));
    // No password was set, so the payload says nopass and keeps an empty P field.
    m_model->generate();
    EXPECT_EQ(QRCodeService::decode(QImage(*m_model->state().resultPath)),
              QStringList{QStringLiteral("WIFI:T:nopass;S:Cafe;P:;;")});
    m_model->setType(QRCodeContentType::Url);
    EXPECT_EQ(m_model->state().content, QStringLiteral("example.com"));
    // One file from the URL run and one from the Wi-Fi run; the two refused runs added none.
    EXPECT_EQ(outputs().size(), 2);
    ASSERT_TRUE(RealWait::until([&] { return records() == 2; }));

    // A failure keeps the earlier result; an output folder that cannot be made is reported
    // even when the form is invalid.
    m_folderFails = true;
    // An empty URL alone gives NoInput, as at the start of this test. Getting UnableToWrite
    // instead shows that the folder is asked for before the form is checked.
    m_model->setContent(QString());
    m_model->generate();
    EXPECT_EQ(m_model->state().error->errorCase(), ProcessingError::Case::UnableToWrite);
    EXPECT_TRUE(m_model->state().resultPath);
}

TEST_F(QRCodeModelTest, CentrePictureLoadsReducedAndTheLatestPickWins)
{
    // 6000 × 3000 is brought down to a longer side of 1024 with its shape kept: 3000 × 1024 / 6000
    // = 512.
    QImage huge(6000, 3000, QImage::Format_RGB32);
    huge.fill(Qt::red);
    QSignalSpy loaded(m_model.get(), &QRCodeModel::logoLoadFinished);
    m_model->loadLogo(scriptedItem(qrTestPngBytes(huge)));
    ASSERT_TRUE(RealWait::forSignal(loaded));
    ASSERT_TRUE(m_model->state().logoImage);
    EXPECT_EQ(m_model->state().logoImage->size(), QSize(1024, 512));

    // Bytes that are no picture leave the picture as it was.
    m_model->loadLogo(scriptedItem("not a picture"));
    // The finish signal is expected for a failed load as well, so the check below runs after that
    // load has ended.
    ASSERT_TRUE(RealWait::forSignal(loaded));
    EXPECT_EQ(m_model->state().logoImage->size(), QSize(1024, 512));

    // An older pick that ends after a newer one is dropped.
    auto gate = std::make_shared<PhotoPickerGate>();
    QImage blue(50, 50, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QImage green(60, 60, QImage::Format_RGB32);
    green.fill(Qt::green);
    // Blue waits behind the gate while green, picked later, finishes. Opening the gate lets blue
    // end second, and its signal is awaited too, so the 60 × 60 check would catch a late blue
    // replacing green.
    m_model->loadLogo(scriptedItem(qrTestPngBytes(blue), gate));
    m_model->loadLogo(scriptedItem(qrTestPngBytes(green)));
    ASSERT_TRUE(RealWait::forSignal(loaded));
    gate->open();
    ASSERT_TRUE(RealWait::forSignal(loaded));
    EXPECT_EQ(m_model->state().logoImage->size(), QSize(60, 60));

    m_model->setContent(QStringLiteral("example.com"));
    m_model->generate();
    const QImage withLogo(*m_model->state().resultPath);
    // The centre pixel lies under the logo, so green here shows that generate() draws the picture
    // that won.
    EXPECT_EQ(withLogo.pixelColor(withLogo.width() / 2, withLogo.height() / 2), QColor(Qt::green));
    m_model->removeLogo();
    EXPECT_FALSE(m_model->state().logoImage);
}

TEST_F(QRCodeModelTest, ScannerStatusesAndTheLatestPicture)
{
    waitForDecode([&] { m_model->decodeData(qrTestPngBytes(twoCodes("tel:+86 (10) 8888", "WIFI:S:Home;P:pw;;"))); });
    EXPECT_EQ(m_model->state().decodedContents.size(), 2);
    EXPECT_EQ(m_model->state().scanMessage, AppLocalization::format(QStringLiteral("qr.detected-count.format"), {2}));

    QImage empty(200, 200, QImage::Format_RGB32);
    empty.fill(Qt::white);
    // A readable picture without a code clears the earlier contents and says that none were found,
    // while bytes that are no picture give the decode-failed message further down. The two
    // outcomes must stay distinct.
    waitForDecode([&] { m_model->decodeData(qrTestPngBytes(empty)); });
    EXPECT_TRUE(m_model->state().decodedContents.isEmpty());
    EXPECT_EQ(m_model->state().scanMessage, AppLocalization::string(QStringLiteral("qr.none-found")));

    const QString text = m_dir.filePath(QStringLiteral("notes.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text");
    file.close();
    // The name ends in .png but the content is text, so the failure comes from the bytes and not
    // from the extension.
    waitForDecode([&] { m_model->scanFile(text); });
    EXPECT_EQ(m_model->state().scanMessage, AppLocalization::string(QStringLiteral("qr.decode-failed")));

    // A picture that declares 100,000 × 100,000 pixels is refused before decoding.
    waitForDecode([&] { m_model->decodeData(qrTestBombPng()); });
    EXPECT_EQ(m_model->state().scanMessage, AppLocalization::string(QStringLiteral("qr.decode-failed")));

    // A file that cannot be read changes nothing.
    m_model->setShowingCameraScanner(true);
    // A camera payload closes the scanner and becomes the sole decoded content. It then serves as
    // the value that the missing file must leave in place, and decodeFinished is still expected
    // for that file.
    m_model->receiveScannedPayload(QStringLiteral("from camera"));
    EXPECT_FALSE(m_model->state().showingCameraScanner);
    waitForDecode([&] { m_model->scanFile(m_dir.filePath(QStringLiteral("missing.png"))); });
    EXPECT_EQ(m_model->state().decodedContents, QStringList{QStringLiteral("from camera")});

    // A slow photo that ends after a newer file is not shown against it.
    auto gate = std::make_shared<PhotoPickerGate>();
    m_picker->answers << PhotoPickerResult{
        {scriptedItem(qrTestPngBytes(QRCodeService::render("old", QRCodePalette::Black, false)), gate)}, {}};
    // The photo is held at its gate, so newer.png, scanned later, is decoded first.
    m_model->pickScanPhoto();
    const QString newer = m_dir.filePath(QStringLiteral("newer.png"));
    QRCodeService::render("newer", QRCodePalette::Black, false).save(newer);
    waitForDecode([&] { m_model->scanFile(newer); });
    // This spy is made after the newer scan has ended, so the signal it waits for is the old
    // photo's. Without that wait the check could pass before the photo had a chance to overwrite
    // the result.
    QSignalSpy done(m_model.get(), &QRCodeModel::decodeFinished);
    gate->open();
    ASSERT_TRUE(RealWait::forSignal(done));
    EXPECT_EQ(m_model->state().decodedContents, QStringList{QStringLiteral("newer")});
}

TEST_F(QRCodeModelTest, ActionsFitEachKind)
{
    using K = QRCodeDecodedAction::Kind;
    const auto captions = [](const QString& payload) {
        QStringList list;
        for (const QRCodeDecodedAction& action : QRCodeModel::actions(payload))
            list << action.captionKey;
        return list;
    };
    // Without a password two actions remain, copying the name and sharing; with one, copying the
    // password comes first and the list grows to three.
    EXPECT_EQ(captions(QStringLiteral("WIFI:S:Home;;")), QStringList({"复制网络名", "分享配置"}));
    const QList<QRCodeDecodedAction> wifi = QRCodeModel::actions(QStringLiteral("WIFI:S:Home;P:secret;;"));
    ASSERT_EQ(wifi.size(), 3);
    EXPECT_EQ(wifi[0], (QRCodeDecodedAction{K::Copy,
                                            QStringLiteral("复制密码"),
                                            true,
                                            QStringLiteral("secret"),
                                            {},
                                            QStringLiteral("已复制 Wi-Fi 密码")}));
    EXPECT_EQ(wifi[2].value, QStringLiteral("WIFI:S:Home;P:secret;;")); // the whole payload is shared

    const QList<QRCodeDecodedAction> phone = QRCodeModel::actions(QStringLiteral("tel:+86 (10) 8888-6666"));
    ASSERT_EQ(phone.size(), 3);
    // The dialled URL drops spaces, brackets and hyphens, while the values of the other two
    // actions keep the number as it was written in the code.
    EXPECT_EQ(phone[0].url, QUrl(QStringLiteral("tel:+861088886666")));
    EXPECT_EQ(phone[1].value, QStringLiteral("+86 (10) 8888-6666"));
    EXPECT_EQ(phone[2].value, QStringLiteral("+86 (10) 8888-6666"));

    const QList<QRCodeDecodedAction> mail =
        QRCodeModel::actions(QStringLiteral("mailto:a@b.c?subject=Hi&attach=/etc/passwd"));
    // The opened mail URL loses the attach field, but the value at index 1 keeps the whole text
    // after the mailto: prefix. An address with a space yields no URL, so the opening action is
    // left out and two captions remain.
    EXPECT_EQ(mail[0].url.toString(), QStringLiteral("mailto:a@b.c?subject=Hi"));
    EXPECT_EQ(mail[1].value, QStringLiteral("a@b.c?subject=Hi&attach=/etc/passwd"));
    EXPECT_EQ(captions(QStringLiteral("mailto:a b@c.d")), QStringList({"复制邮箱", "分享"}));

    EXPECT_EQ(captions(QStringLiteral("https://example.com")), QStringList({"打开链接", "复制链接", "分享"}));
    EXPECT_EQ(captions(QStringLiteral("hello")), QStringList({"复制内容", "分享"}));

    m_model->perform(phone[0]);
    EXPECT_EQ(m_opened, QList<QUrl>{QUrl(QStringLiteral("tel:+861088886666"))});
    // Opening a URL gives no confirmation; copying sets the message that belongs to the action.
    EXPECT_FALSE(m_model->state().actionMessage);
    m_model->perform(phone[1]);
    EXPECT_EQ(m_clipboard, QStringLiteral("+86 (10) 8888-6666"));
    EXPECT_EQ(m_model->state().actionMessage, QStringLiteral("已复制电话号码"));
}

TEST_F(QRCodeModelTest, ConfirmationStaysItsTimeUnlessRepeated)
{
    // With the fixture's 300 milliseconds the first message could be gone before the second
    // arrives, so this test builds its own model with 1000.
    m_environment.confirmationMilliseconds = 1000;
    QRCodeModel model(m_picker, m_environment);
    // A newer, different text keeps its own full time: at 1.1 s the first timer has fired.
    model.notifyAction(QStringLiteral("A"));
    QTest::qWait(300);
    model.notifyAction(QStringLiteral("B"));
    // A is due to expire at 1000 and B at 1300, and the check comes at about 1100, between the
    // two.
    QTest::qWait(800);
    EXPECT_EQ(model.state().actionMessage, QStringLiteral("B"));
    QTRY_VERIFY_WITH_TIMEOUT(!model.state().actionMessage, RealWait::ceilingMs);

    // The same text twice goes with the first one's timer, before the second one's.
    model.notifyAction(QStringLiteral("C"));
    QTest::qWait(300);
    model.notifyAction(QStringLiteral("C"));
    // The same timing with equal texts: the first timer, due at 1000, clears the message although
    // the second would have run until 1300. Together with the check on B, this shows that a timer
    // clears the message if its own text is still the one shown.
    QTest::qWait(800);
    EXPECT_FALSE(model.state().actionMessage);
}

} // namespace
