/*
 * Drives the converter screen as a user would, with clicks on widgets found by object name, and
 * checks the widgets, the model behind them and the files written. A test opens the screen through
 * the router, which picks a file at once, then may change source or target and convert. The
 * fixture shares its own history container with the application and clears the live output folder
 * afterwards. Widget names and the order of the menus are part of what these tests rely on.
 */
#include "Features/Conversion/TextEncoding/TextEncodingConverterView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/HistoryContainer.h"
#include "Features/Conversion/TextEncoding/EncodingSampleCard.h"
#include "Features/Conversion/TextEncoding/IconvTestText.h"
#include "Features/Home/RecentItemsController.h"
#include "Features/ToolDestinationRouter.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

class TextEncodingConverterViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_output = FileExportService::live().directoryPath();
        m_container = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // The shared pointer does not own the container. TearDown sets it back to null before the
        // fixture's members are destroyed, so it is not left dangling.
        HistoryContainer::setShared(m_container.get());
    }
    void TearDown() override
    {
        HistoryContainer::setShared(nullptr);
        // An empty path makes QDir stand for the working directory, and removeRecursively would
        // then delete that.
        if (!m_output.isEmpty())
            QDir(m_output).removeRecursively();
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // Opens the screen through the router and picks `path` with its pick button.
    TextEncodingConverterView* open(const QString& path)
    {
        // m_screen owns the widget, so the pointer returned below is borrowed and ends with the
        // next open() or with the test. It is null when the router gives another kind of screen,
        // hence the ASSERT_TRUE(view) in the tests.
        m_screen.reset(ToolDestinationRouter::destination(QStringLiteral("text-encoding")));
        auto* view = qobject_cast<TextEncodingConverterView*>(m_screen.get());
        if (!view)
            return nullptr;
        // Stands in for the file dialog, which would wait for a user. The path is captured by
        // value because the view keeps the function after open() has returned.
        view->setFilePicker([path](QWidget*) { return path; });
        view->resize(900, 1400);
        // isVisible() is false for a child of a window that is not shown, whatever the child's own
        // setting.
        view->show();
        QSignalSpy read(view->model(), &TextEncodingConverterModel::fileRead);
        view->findChild<PrimaryToolActionButton*>(QStringLiteral("text-encoding-pick-button"))->click();
        EXPECT_TRUE(RealWait::forSignal(read));
        return view;
    }
    static void convert(TextEncodingConverterView* view)
    {
        QSignalSpy finished(view->model(), &TextEncodingConverterModel::conversionFinished);
        view->findChild<PrimaryToolActionButton*>(QStringLiteral("text-encoding-convert-button"))->click();
        ASSERT_TRUE(RealWait::forSignal(finished));
    }

    QTemporaryDir m_dir;
    QString m_output;
    std::unique_ptr<HistoryContainer> m_container;
    // Declared last, so destroyed first: the screen goes before the history container.
    std::unique_ptr<QWidget> m_screen;
};

// Big5 text whose bytes GB 18030 also reads as Chinese without private-use characters.
const QString kViewChinese = QStringLiteral("這是繁體測試檔檢查編碼轉換確第話裡國家電腦資間問題開發學習經濟\n學習經濟");

} // namespace

TEST_F(TextEncodingConverterViewTest, CardsPreselectAndTapsChangeTheSource)
{
    // Big5 bytes: GB 18030 reads them as Chinese too, so two cards carry the badge.
    const QByteArray big5 = iconvEncode(kViewChinese.repeated(20), "BIG5");
    ASSERT_FALSE(big5.isEmpty());
    TextEncodingConverterView* view = open(write(QStringLiteral("big5.txt"), big5));
    ASSERT_TRUE(view);
    const QList<EncodingSampleCard*> cards = view->findChildren<EncodingSampleCard*>();
    ASSERT_GE(cards.size(), 2);
    int badges = 0;
    for (EncodingSampleCard* card : cards) {
        badges += card->sample().isLikelyValid ? 1 : 0;
        // Holds for the cards on both sides: the Big5 card has to be selected and the others must
        // not be, even one that carries a badge too.
        EXPECT_EQ(card->isSelected(), card->sample().encoding == SupportedEncoding::Big5);
        EXPECT_FALSE(card->accessibleName().isEmpty());
    }
    EXPECT_GE(badges, 2);
    auto* preview = view->findChild<QPlainTextEdit*>(QStringLiteral("text-encoding-preview"));
    EXPECT_TRUE(preview->toPlainText().startsWith(kViewChinese));
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("text-encoding-file-name"))->text(), QStringLiteral("big5.txt"));
    QCoreApplication::processEvents(); // let the layouts settle before the picture
    saveScreenshot(view, QStringLiteral("text-encoding-cards"));

    // The source menu offers all eleven encodings the converter reads, the target only three.
    auto* source = view->findChild<QComboBox*>(QStringLiteral("text-encoding-source-picker"));
    EXPECT_EQ(source->count(), 11);
    // Pins a position in the menu as well as its length, so an encoding added or moved ahead of
    // this one fails here.
    EXPECT_EQ(source->itemText(6), SupportedEncodings::displayName(SupportedEncoding::Iso885915));
    EXPECT_EQ(source->currentText(), SupportedEncodings::displayName(SupportedEncoding::Big5));
    EXPECT_EQ(
        view->findChild<QWidget*>(QStringLiteral("text-encoding-target-picker"))->findChildren<QPushButton*>().size(),
        3);

    EncodingSampleCard* western =
        view->findChild<EncodingSampleCard*>(QStringLiteral("text-encoding-sample-windows-1252"));
    ASSERT_TRUE(western);
    western->click();
    EXPECT_TRUE(western->isSelected());
    EXPECT_EQ(source->currentText(), SupportedEncodings::displayName(SupportedEncoding::Windows1252));
    EXPECT_FALSE(preview->toPlainText().startsWith(kViewChinese));

    // UTF-16 reads an odd number of bytes as nothing: the note shows.
    source->setCurrentIndex(int(SupportedEncodings::allCases().indexOf(SupportedEncoding::Utf16LE)));
    // Qt emits activated for a user's choice, not for setCurrentIndex, so the signal is sent by
    // hand.
    emit source->activated(source->currentIndex());
    if (big5.size() % 2 == 1) {
        EXPECT_TRUE(view->findChild<QLabel*>(QStringLiteral("text-encoding-preview-note"))->isVisible());
        EXPECT_FALSE(preview->isVisible());
    }
}

TEST_F(TextEncodingConverterViewTest, AConvertedFileWalksTheResultRoad)
{
    const QByteArray utf8 = kViewChinese.toUtf8();
    TextEncodingConverterView* view = open(write(QStringLiteral("notes.txt"), utf8));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->model()->state().sourceEncoding, SupportedEncoding::Utf8);
    QStringList revealed;
    ProcessingResultCard::Services services;
    // Records the path instead of opening a file manager. The view keeps this function with a
    // reference to a local of the test, which is fine as long as the click comes before the test
    // ends.
    services.reveal = [&revealed](const QString& path) { revealed << path; };
    services.share = [](QWidget*, const QStringList&) {};
    services.save = [](const QStringList&) { return PhotoLibrarySaveResult{}; };
    view->setResultCardServices(services);

    // To GB 18030: the file is written in the output folder.
    view->findChild<QWidget*>(QStringLiteral("text-encoding-target-picker"))
        ->findChild<QPushButton*>(QStringLiteral("text-encoding-target-1"))
        ->click();
    // The button's text follows the target, which shows that target-1 stands for GB 18030.
    auto* convertButton = view->findChild<PrimaryToolActionButton*>(QStringLiteral("text-encoding-convert-button"));
    EXPECT_EQ(convertButton->text(),
              AppLocalization::format(QStringLiteral("file-tools.encoding.export"),
                                      {SupportedEncodings::displayName(SupportedEncoding::Gb18030)}));
    convert(view);
    ASSERT_TRUE(view->model()->state().resultPath);
    const QString output = *view->model()->state().resultPath;
    EXPECT_EQ(QFileInfo(output).absolutePath(), QFileInfo(m_output).absoluteFilePath());
    QFile written(output);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Equality with iconv's output shows that the file is complete and has no byte-order mark
    // added in front.
    EXPECT_EQ(written.readAll(), iconvEncode(kViewChinese, "GB18030"));
    written.close();

    // The result card shows it; reveal reaches the file manager with its path.
    ProcessingResultCard* card = view->resultCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->paths(), QStringList{output});
    card->findChild<QPushButton*>(QStringLiteral("result-reveal"))->click();
    EXPECT_EQ(revealed, QStringList{output});
    QCoreApplication::processEvents();
    saveScreenshot(view, QStringLiteral("text-encoding-result"));

    // Recent Items lists one record; deleting it there removes the file too.
    RecentItemsController recent(&m_container->mainContext());
    recent.setOutputFolder(m_output);
    recent.refresh();
    ASSERT_EQ(recent.availableItems().size(), 1);
    EXPECT_EQ(recent.availableItems().first()->filePath(), output);
    EXPECT_EQ(recent.availableItems().first()->toolID(), QStringLiteral("text-encoding"));
    // Deletion takes two steps: the request sets the items aside, and the files and records go
    // with deletePendingItems().
    ASSERT_TRUE(recent.requestDeletion(recent.availableItems()));
    recent.deletePendingItems();
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_TRUE(m_container->mainContext().fetchAll().isEmpty());
}

TEST_F(TextEncodingConverterViewTest, AFailedConversionShowsTheErrorAlert)
{
    // Simplified characters that Big5 cannot hold.
    TextEncodingConverterView* view = open(write(QStringLiteral("zh.txt"), QStringLiteral("这个简单").toUtf8()));
    ASSERT_TRUE(view);
    // target-2 is the Big5 button, as the next line confirms. The source stays what the pick
    // found, so the failure comes from encoding, not from reading.
    view->findChild<QPushButton*>(QStringLiteral("text-encoding-target-2"))->click();
    EXPECT_EQ(view->model()->state().targetEncoding, SupportedEncoding::Big5);
    convert(view);
    auto* alert = view->findChild<ProcessingErrorView*>(QStringLiteral("processing-error-alert"));
    ASSERT_TRUE(alert);
    EXPECT_FALSE(view->resultCard());
    EXPECT_EQ(alert->informativeText(), ProcessingError::unableToWrite().errorDescription());
    alert->acknowledgeButton()->click();
    // Polls the model, since the error need not be gone at the moment click() returns.
    EXPECT_TRUE(RealWait::until([&] { return !view->model()->state().error; }));
    // Hidden files are included, so a partly written temporary file would fail this too.
    EXPECT_TRUE(QDir(m_output).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
