/*
 * Drives the transfer screen through its widgets, found by object name, on top of a real model
 * whose folders, trash and power hold are replaced for the test. A click goes from the widget to
 * the model, the test waits for the model's state or signal, and then reads back what the widgets
 * show. One test walks through a whole session from stopped to hidden, one covers a failed copy
 * and a refused power hold, and one checks the wording of the instructions in three languages.
 */
#include "Features/Conversion/LocalTransfer/LocalTransferView.h"
#include "Core/Services/TrashMover.h"
#include "Features/Conversion/LocalTransfer/LocalTransferModel.h"
#include "Features/Conversion/QRCode/QRCodeService.h"
#include "Features/ToolDestinationRouter.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Support/FakePhotoPicker.h"
#include "Support/FakePowerInhibitor.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// An empty interface list keeps the network of the machine running the test out of the result.
class NoAddresses : public NetworkAddressSource {
public:
    QList<NetworkInterfaceAddress> addresses() const override { return {}; }
};

// The model comes back without a parent, and the callers hand it straight to a view. Its data and
// its trash both lie under `root`, so `root` has to be declared before the view and outlive it.
LocalTransferModel* transferModel(const QTemporaryDir& root, std::shared_ptr<PowerInhibitor> inhibitor)
{
    LocalTransferModel::Environment environment;
    environment.addresses = std::make_shared<NoAddresses>();
    environment.inhibitor = std::move(inhibitor);
    // By socket convention port 0 asks for any free port, so parallel runs do not compete for a
    // fixed one.
    environment.port = 0;
    environment.appDataFolder = root.filePath(QStringLiteral("data"));
    const QString trash = root.filePath(QStringLiteral("Trash"));
    // The path is captured by value because the callback is used long after this function has
    // returned.
    environment.trash = [trash] { return TrashMover(trash); };
    environment.copyText = [](const QString& text) { QApplication::clipboard()->setText(text); };
    return new LocalTransferModel(environment);
}

} // namespace

TEST(LocalTransferView, StoppedShowsOnlyTheSwitchRunningShowsAddressCodeAndBox)
{
    EXPECT_TRUE(ToolDestinationRouter::hasScreen(QStringLiteral("local-transfer")));
    QTemporaryDir root;
    auto picker = std::make_shared<FakePhotoPicker>();
    // The picker callback below holds this list by reference and reads it at the moment of the
    // click, so the test can fill it in later. It must therefore outlive the view.
    QStringList pickedFiles;
    LocalTransferView view(transferModel(root, std::make_shared<FakePowerInhibitor>()), picker,
                           [&](QWidget*, std::function<void(const QStringList&)> done) { done(pickedFiles); });
    const QString box = view.model()->state().shareBoxPath;
    // The file goes into the folder behind the model's back, hence the explicit refresh. Its
    // upper-case ending also checks that the row further down still gets the photo icon.
    QFile existing(QDir(box).filePath(QStringLiteral("IMG.PNG")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("png");
    existing.close();
    view.model()->refreshShareBox();
    view.resize(720, 1400);
    view.show();
    // `findChild` returns hidden widgets too, so visibility is asked separately, relative to the
    // view. A name that is not found counts as not shown.
    const auto shown = [&](const char* name) {
        auto* widget = view.findChild<QWidget*>(QString::fromUtf8(name));
        return widget && widget->isVisibleTo(&view);
    };
    EXPECT_TRUE(shown("lan-control-card"));
    EXPECT_FALSE(shown("lan-access-card"));
    EXPECT_FALSE(shown("lan-share-card"));
    EXPECT_FALSE(shown("lan-received-card"));
    EXPECT_FALSE(shown("lan-address-choice"));
    // Its main action is the program's primary button, as on every other screen.
    auto* toggle = view.findChild<PrimaryToolActionButton*>(QStringLiteral("lan-toggle"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), AppLocalization::string(QStringLiteral("开启服务")));
    saveScreenshot(&view, QStringLiteral("local-transfer-stopped"));

    toggle->click();
    // The address, the code and the box are read once the model reports that it runs; without that
    // the checks below would mean nothing, so a timeout ends the test.
    ASSERT_TRUE(RealWait::until([&] { return view.model()->state().running; }));
    EXPECT_TRUE(shown("lan-access-card"));
    EXPECT_TRUE(shown("lan-share-card"));
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("lan-status-title"))->text(),
              AppLocalization::string(QStringLiteral("传输服务运行中（屏幕常亮保护）")));
    const QString address = view.findChild<QLabel*>(QStringLiteral("lan-address"))->text();
    EXPECT_EQ(address, view.model()->state().address);

    // The code as drawn on the screen, 140 points with hard edges, reads back as the address.
    auto* code = view.findChild<QLabel*>(QStringLiteral("lan-qr-code"));
    // Readers need a light margin around a code, so the label is drawn at (8, 8) on white with 8
    // pixels to spare on each side: 140 by 140 becomes 156 by 156.
    QImage drawn(code->size() + QSize(16, 16), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    code->render(&painter, QPoint(8, 8));
    // The painter has to let go of the image before the decoder reads it.
    painter.end();
    EXPECT_EQ(QRCodeService::decode(drawn), QStringList{address});

    view.findChild<QPushButton*>(QStringLiteral("lan-copy-address"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), address);

    const auto rows = view.findChildren<QWidget*>(QStringLiteral("lan-share-row"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->findChild<QLabel*>(QStringLiteral("lan-row-icon"))->property("symbol").toString(),
              QStringLiteral("photo"));
    // A button that shows just an icon needs an accessible name, or a screen reader has nothing to
    // say for it.
    for (auto* button : view.findChildren<QPushButton*>())
        EXPECT_FALSE(button->accessibleName().isEmpty() && button->text().isEmpty())
            << button->objectName().toStdString();
    saveScreenshot(&view, QStringLiteral("local-transfer-running"));

    // Documents and photos land in the box.
    QTemporaryDir picked;
    pickedFiles = {picked.filePath(QStringLiteral("report.pdf"))};
    // Opening for writing creates the file, and the temporary object closes it at the end of the
    // statement. An empty document is enough here.
    QFile(pickedFiles[0]).open(QIODevice::WriteOnly);
    // The spy exists before the click because the picker callback answers inside it, and a signal
    // sent that early must still be recorded.
    QSignalSpy copies(view.model(), &LocalTransferModel::copiesFinished);
    view.findChild<QPushButton*>(QStringLiteral("lan-pick-files"))->click();
    ASSERT_TRUE(RealWait::forSignal(copies));
    picker->answers = {PhotoPickerResult{{scriptedItem("jpeg bytes")}, std::nullopt}};
    view.findChild<QPushButton*>(QStringLiteral("lan-pick-photos"))->click();
    ASSERT_TRUE(RealWait::forSignal(copies));
    // Three rows: the picture placed at the start, the document and the photo.
    EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("lan-share-row")).size(), 3);

    // Emptying asks first; cancelling keeps everything.
    view.findChild<QPushButton*>(QStringLiteral("lan-clear"))->click();
    // The dialog can be looked up right after the click, so it must open without blocking; one
    // that ran its own event loop inside `click()` would never let the test get here.
    auto* dialog = view.findChild<QMessageBox*>(QStringLiteral("lan-clear-dialog"));
    ASSERT_TRUE(dialog);
    dialog->findChild<QPushButton*>(QStringLiteral("lan-clear-cancel"))->click();
    EXPECT_EQ(view.model()->state().sharedFiles.size(), 3);
    view.findChild<QPushButton*>(QStringLiteral("lan-clear"))->click();
    // The pointer is fetched again because the earlier one belongs to the dialog that was
    // cancelled.
    dialog = view.findChild<QMessageBox*>(QStringLiteral("lan-clear-dialog"));
    ASSERT_TRUE(dialog);
    dialog->findChild<QPushButton*>(QStringLiteral("lan-clear-confirm"))->click();
    EXPECT_TRUE(view.model()->state().sharedFiles.isEmpty());
    EXPECT_TRUE(shown("lan-share-empty"));
    // Emptying the box moves the three files to the trash instead of deleting them.
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("Trash/files"))).entryList(QDir::Files).size(), 3);

    // Leaving the screen stops the server.
    view.hide();
    EXPECT_FALSE(view.model()->state().running);
}

TEST(LocalTransferView, ErrorsShowInOneAlertThatClearsThem)
{
    QTemporaryDir root;
    auto inhibitor = std::make_shared<FakePowerInhibitor>();
    // Set before the start further down, so that the request to keep the screen on is refused.
    inhibitor->grants = false;
    LocalTransferView view(
        transferModel(root, inhibitor), std::make_shared<FakePhotoPicker>(),
        [](QWidget*, std::function<void(const QStringList&)> done) { done({QStringLiteral("/nonexistent/x")}); });
    view.resize(720, 1000);
    view.show();
    QSignalSpy copies(view.model(), &LocalTransferModel::copiesFinished);
    view.findChild<QPushButton*>(QStringLiteral("lan-pick-files"))->click();
    ASSERT_TRUE(RealWait::forSignal(copies));
    auto* alert = view.findChild<QMessageBox*>(QStringLiteral("lan-error-dialog"));
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("x")));
    alert->findChild<QPushButton*>(QStringLiteral("lan-error-ok"))->click();
    // Pressing the button must clear the message in the model as well, not just close the dialog.
    EXPECT_FALSE(view.model()->state().errorMessage);

    // A refused hold must not stop the server from starting; it changes nothing but the title
    // checked below.
    view.model()->start();
    ASSERT_TRUE(RealWait::until([&] { return view.model()->state().running; }));
    // No hold granted: the screen does not promise a kept screen.
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("lan-status-title"))->text(),
              AppLocalization::string(QStringLiteral("传输服务运行中")));
}

TEST(LocalTransferView, InstructionsSendThePhoneToTheComputersPage)
{
    // The computer serves and the phone visits: no text may ask the computer to open a page.
    const struct {
        QLocale locale;
        QString computer;
        QString computerBrowser;
        QString phone;
    } languages[] = {
        {QLocale(QStringLiteral("zh-Hans")), QStringLiteral("这台电脑"), QStringLiteral("电脑浏览器"),
         QStringLiteral("手机")},
        {QLocale(QStringLiteral("zh-Hant")), QStringLiteral("這台電腦"), QStringLiteral("電腦瀏覽器"),
         QStringLiteral("手機")},
        {QLocale(QStringLiteral("en")), QStringLiteral("this computer"), QStringLiteral("computer's browser"),
         QStringLiteral("phone")},
    };
    for (const auto& language : languages) {
        for (const char* key : {"lan.hero.subtitle", "lan.address-intro", "lan.share-box.empty", "lan.qr-caption"}) {
            // The locale is passed in, so the result does not depend on the language of the
            // machine.
            const QString text = AppLocalization::string(QString::fromLatin1(key), language.locale);
            // Both checks are needed: a text with "这台电脑浏览器" contains "这台电脑" and passes the first,
            // and the second catches it through "电脑浏览器". Case is ignored because a phrase may open
            // a sentence, as in "This computer".
            EXPECT_TRUE(text.contains(language.computer, Qt::CaseInsensitive)) << key << ": " << text.toStdString();
            EXPECT_FALSE(text.contains(language.computerBrowser, Qt::CaseInsensitive))
                << key << ": " << text.toStdString();
        }
        // The share box is what the phone downloads, not the computer.
        EXPECT_TRUE(AppLocalization::string(QStringLiteral("lan.share-box.title"), language.locale)
                        .contains(language.phone, Qt::CaseInsensitive));
    }
}
