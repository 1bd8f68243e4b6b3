/*
 * Drives the QR code view through its real widgets, found by object name, and checks what the user
 * would see, copy, open or share. The fixture gives the view a temporary folder, its own history
 * database and a scripted picture picker, and its callbacks store what the view sends out in
 * fields the tests read back. One test goes through the generator form to a written picture, one
 * scans pictures made on the spot, and one opens and closes the camera sheet. Picture loads and
 * scans finish later, so those steps wait on the model's signals before checking anything.
 */
#include "Features/Conversion/QRCode/QRCodeView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Features/Conversion/QRCode/QRCodeCameraScannerSheet.h"
#include "Features/Conversion/QRCode/QRCodeTestPictures.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Support/FakePhotoPicker.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each test gets a fresh fixture from gtest, so clipboard text, opened links and shared texts
// start empty and hold just what that test caused.
class QRCodeViewTest : public ::testing::Test {
protected:
    // The environment must be filled before the view is built, since it is passed to the
    // constructor; the card services and text sharer are set on the view afterwards.
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        QRCodeModel::Environment environment;
        environment.exporter = [this] { return FileExportService(m_dir.filePath(QStringLiteral("out"))); };
        environment.history = [this] { return &m_history->mainContext(); };
        environment.copyText = [this](const QString& text) { m_clipboard = text; };
        environment.openUrl = [this](const QUrl& url) { m_opened << url; };
        environment.workingRoot = m_dir.filePath(QStringLiteral("work"));
        QDir().mkpath(environment.workingRoot);
        m_picker = std::make_shared<FakePhotoPicker>();
        m_view = std::make_unique<QRCodeView>(nullptr, m_picker, environment);
        ProcessingResultCard::Services services;
        services.reveal = [](const QString&) {};
        services.share = [](QWidget*, const QStringList&) {};
        services.save = [](const QStringList&) { return PhotoLibrarySaveResult{}; };
        m_view->setResultCardServices(services);
        m_view->setTextSharer([this](QWidget*, const QString& text) { m_shared << text; });
        m_view->resize(760, 1700);
        // A child of a hidden window reports isVisible() as false, so the visibility checks in the
        // tests need the view shown.
        m_view->show();
    }
    template <typename T>
    T* find(const QString& name) const
    {
        // EXPECT is used because ASSERT returns without a value and would not compile here. A
        // missing widget is reported by name, but the null still reaches the caller.
        T* widget = m_view->findChild<T*>(name);
        EXPECT_TRUE(widget) << name.toStdString();
        return widget;
    }

    // Declared first and so destroyed last: the folder outlives the view and the history whose
    // database lies in it.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::shared_ptr<FakePhotoPicker> m_picker;
    std::unique_ptr<QRCodeView> m_view;
    QString m_clipboard;
    QList<QUrl> m_opened;
    QStringList m_shared;
};

TEST_F(QRCodeViewTest, GeneratorFormSwitchesInputsAndShowsTheResult)
{
    auto* type = find<QComboBox>(QStringLiteral("qr-type-picker"));
    EXPECT_EQ(type->currentText(), AppLocalization::string(QStringLiteral("qr.content-type.网址")));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("qr-palette-black"))->isChecked());
    EXPECT_EQ(find<QLabel>(QStringLiteral("qr-input-hint"))->text(),
              AppLocalization::string(QStringLiteral("qr.hint.url")));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("qr-logo-remove"))->isVisible());
    EXPECT_EQ(find<QPushButton>(QStringLiteral("qr-logo-pick"))->accessibleName(),
              AppLocalization::string(QStringLiteral("添加中心 Logo / 头像")));

    // An empty editor is refused with the alert; nothing is written.
    find<PrimaryToolActionButton>(QStringLiteral("qr-generate-button"))->click();
    auto* alert = m_view->findChild<ProcessingErrorView*>();
    ASSERT_TRUE(alert);
    alert->acknowledgeButton()->click();
    EXPECT_FALSE(m_view->model()->state().error);

    find<QPlainTextEdit>(QStringLiteral("qr-content-editor"))->setPlainText(QStringLiteral("example.com/扫码"));
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
    // emits it by hand after moving the index.
    type->setCurrentIndex(4);
    emit type->activated(4);
    EXPECT_FALSE(find<QWidget>(QStringLiteral("qr-content-editor"))->isVisible());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("qr-wifi-fields"))->isVisible());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("qr-wifi-password"))->echoMode(), QLineEdit::Password);
    type->setCurrentIndex(0);
    emit type->activated(0);
    // The text typed before the switch to Wi-Fi must survive the way back; the generate step below
    // encodes it.
    EXPECT_EQ(find<QPlainTextEdit>(QStringLiteral("qr-content-editor"))->toPlainText(),
              QStringLiteral("example.com/扫码"));

    // A centre picture shows its thumbnail, the remove button and the note.
    QImage logo(120, 120, QImage::Format_RGB32);
    logo.fill(QColor(230, 80, 40));
    // The answer is queued before the click that asks the picker for it.
    m_picker->answers << PhotoPickerResult{{scriptedItem(qrTestPngBytes(logo))}, {}};
    QSignalSpy loaded(m_view->model(), &QRCodeModel::logoLoadFinished);
    find<QPushButton>(QStringLiteral("qr-logo-pick"))->click();
    ASSERT_TRUE(RealWait::forSignal(loaded));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("qr-logo-thumbnail"))->isVisible());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("qr-logo-note"))->isVisible());
    EXPECT_EQ(find<QPushButton>(QStringLiteral("qr-logo-pick"))->accessibleName(),
              AppLocalization::string(QStringLiteral("更换图标")));

    find<QPushButton>(QStringLiteral("qr-palette-purple"))->click();
    find<PrimaryToolActionButton>(QStringLiteral("qr-generate-button"))->click();
    // The card is read without waiting, so generation has to be complete when click() returns.
    ProcessingResultCard* card = m_view->resultCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(QRCodeService::decode(QImage(card->paths().first())),
              QStringList{QStringLiteral("https://example.com/扫码")});
    QApplication::processEvents();
    saveScreenshot(m_view.get(), QStringLiteral("qr-code-generator"));
}

TEST_F(QRCodeViewTest, ScannerRowsOfferTheirActions)
{
    const QImage wifi = QRCodeService::render("WIFI:T:WPA;S:Cafe;P:latte42;;", QRCodePalette::Black, false);
    const QImage phone = QRCodeService::render("tel:+86 (10) 8888-6666", QRCodePalette::Black, false);
    // Room for both codes with 40 pixels of white around and between them: 40 + wifi + 40 + phone
    // + 40 gives the 120 extra in width, 40 above and below the 80 in height.
    QImage sheet(wifi.width() + phone.width() + 120, std::max(wifi.height(), phone.height()) + 80,
                 QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.drawImage(40, 40, wifi);
    painter.drawImage(80 + wifi.width(), 40, phone);
    painter.end();
    const QString path = m_dir.filePath(QStringLiteral("two.png"));
    ASSERT_TRUE(sheet.save(path));
    m_view->setFilePicker([path](QWidget*) { return path; });
    // The spy is made before the click so that a quick decode cannot finish unseen.
    QSignalSpy decoded(m_view->model(), &QRCodeModel::decodeFinished);
    find<QPushButton>(QStringLiteral("qr-scan-file"))->click();
    ASSERT_TRUE(RealWait::forSignal(decoded));
    EXPECT_EQ(find<QLabel>(QStringLiteral("qr-scan-message"))->text(),
              AppLocalization::format(QStringLiteral("qr.detected-count.format"), {2}));

    const QStringList payloads = m_view->model()->state().decodedContents;
    const int wifiRow = payloads.indexOf(QStringLiteral("WIFI:T:WPA;S:Cafe;P:latte42;;"));
    // The order in which the two codes are found is not assumed. With two rows, the other index is
    // 1 minus this one: 0 gives 1, and 1 gives 0. If the payload is missing, indexOf gives -1 and
    // the assertion below stops the test before either index is used.
    const int phoneRow = 1 - wifiRow;
    ASSERT_GE(wifiRow, 0);
    find<QPushButton>(QStringLiteral("qr-action-%1-0").arg(wifiRow))->click(); // copy password
    EXPECT_EQ(m_clipboard, QStringLiteral("latte42"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("qr-action-message"))->text(), QStringLiteral("已复制 Wi-Fi 密码"));
    find<QPushButton>(QStringLiteral("qr-action-%1-2").arg(wifiRow))->click(); // share the whole payload
    EXPECT_EQ(m_shared, QStringList{QStringLiteral("WIFI:T:WPA;S:Cafe;P:latte42;;")});
    find<QPushButton>(QStringLiteral("qr-action-%1-0").arg(phoneRow))->click(); // call
    // The spaces, brackets and hyphens of "+86 (10) 8888-6666" are dropped for the link, while the
    // leading plus stays.
    EXPECT_EQ(m_opened, QList<QUrl>{QUrl(QStringLiteral("tel:+861088886666"))});
    QApplication::processEvents();
    saveScreenshot(m_view.get(), QStringLiteral("qr-code-scanner"));

    // A text file named like a picture: the rows go and the status says so.
    const QString text = m_dir.filePath(QStringLiteral("fake.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    m_view->setFilePicker([text](QWidget*) { return text; });
    find<QPushButton>(QStringLiteral("qr-scan-file"))->click();
    ASSERT_TRUE(RealWait::forSignal(decoded));
    EXPECT_EQ(find<QLabel>(QStringLiteral("qr-scan-message"))->text(),
              AppLocalization::string(QStringLiteral("qr.decode-failed")));
    // Uses findChild directly because find() would count the expected absence as a failure.
    EXPECT_FALSE(m_view->findChild<QWidget*>(QStringLiteral("qr-decoded-row-0")));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("qr-action-message"))->isVisible()); // the confirmation outlives a decode
}

TEST_F(QRCodeViewTest, CameraSheetShowsItsNoticeAndCloses)
{
    // Opens the sheet through the model's state, with no button involved; closing it must set that
    // same state back.
    m_view->model()->setShowingCameraScanner(true);
    auto* sheet = m_view->findChild<QRCodeCameraScannerSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("qr-camera-title"))->text(),
              AppLocalization::string(QStringLiteral("qr-scanner.unavailable.title")));
    auto* close = sheet->findChild<QPushButton*>(QStringLiteral("qr-camera-close"));
    EXPECT_FALSE(close->accessibleName().isEmpty());
    close->click();
    // The sheet may be deleted only once the event loop runs, so this keeps processing events
    // until it is gone or the time limit passes.
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->findChild<QRCodeCameraScannerSheet*>(), RealWait::ceilingMs);
    EXPECT_FALSE(m_view->model()->state().showingCameraScanner);
    EXPECT_TRUE(m_view->model()->state().decodedContents.isEmpty());
}

} // namespace
