/*
 * Drives the scan-and-OCR view in a shown window and checks what appears on screen against the
 * state of the ScanOCRModel behind it. The fixture gives the model a picker with queued answers, a
 * recogniser that returns scripted texts, and a camera whose captures the test finishes by hand.
 * Tests look widgets up by object name, click them, then wait on the model's state, because
 * loading, reading and PDF making end some time after the click. History, settings and output
 * files live in a temporary folder, and copied text lands in a string of the fixture.
 */
#include "Features/Documents/ScanAndOCRToolView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/SettingsStore.h"
#include "Features/Documents/DocumentScannerView.h"
#include "Features/Documents/Scanner/LiveCameraScannerView.h"
#include "Features/Documents/Scanner/PerspectiveCropView.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/SegmentedControl.h"
#include "Support/DocumentPhotoGenerator.h"
#include "Support/EncodedImage.h"
#include "Support/FakeCameraSession.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"
#include "Support/ScriptedTextRecognizer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A printed page whose corner pixel carries the recogniser's key.
QImage keyedPage(int red, quint32 seed)
{
    QImage page = DocumentPhotoGenerator::printedPage(QSize(420, 594), seed);
    // The key has to survive encoding exactly, which is why pickPages turns these pages into PNG
    // bytes and not into a lossy format.
    page.setPixel(0, 0, qRgb(red, 0, 0));
    return page;
}

// Holds the window, the view and the services the model works with. The environment keeps raw
// pointers to the history, the settings and the fixture itself, so the window with its view has to
// be destroyed before them; the order of the fields below sees to that.
class ScanAndOCRToolViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.ini")));
        m_recognizer = std::make_shared<ScriptedRecognizer>();
        // Three lines of text: a line break makes a text foldable, which is what brings up the
        // expand control in the first test.
        m_recognizer->script(
            10, QStringLiteral("电子发票 Invoice No. 2024-0815\n开票日期 2024年8月15日\nTotal amount 1,280.00"));
        // The import tests compare the model's text with this exact string to prove that a page
        // with key 20 replaced one with key 10.
        m_recognizer->script(20, QStringLiteral("Delivery note 4711\n收货地址 上海市浦东新区"));
        m_picker = std::make_shared<FakePhotoPicker>();
        ScanOCRModel::Environment environment;
        // A factory, so the service is built when the model asks for one. The output folder is not
        // created here.
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        // Captures a plain pointer; m_history must outlive the model.
        environment.history = [history = m_history.get()] { return &history->mainContext(); };
        environment.workingRoot = m_dir.path();
        environment.recognizer = m_recognizer;
        environment.settings = m_settings.get();
        // Keeps the system clipboard out of the tests, so other programs can neither disturb a
        // check nor lose their content.
        environment.copyToClipboard = [this](const QString& text) { m_clipboard = text; };
        // Runs the real card detection, but with the scripted recogniser. The lambda holds a
        // shared pointer, so the recogniser lives as long as the environment does.
        environment.detectCard = [recognizer = m_recognizer](const QImage& photo) {
            return IDCardDetectionService::processImportedCard(photo, *recognizer);
        };
        m_window.resize(780, 1400);
        // The window is the view's Qt parent and deletes it, so nothing here frees m_view.
        m_view = new ScanAndOCRToolView(new ScanOCRModel(m_picker, environment), &m_window);
        m_view->resize(m_window.size());
        // Runs when a scanner needs a camera, and reads m_cameraAvailable at that moment: a test
        // must set the flag before it opens the scanner. Ownership passes to the caller, and
        // m_camera stays behind as a plain pointer to the latest session.
        m_view->setCameraFactory([this] {
            auto camera = std::make_unique<FakeCameraSession>();
            camera->available = m_cameraAvailable;
            m_camera = camera.get();
            return camera;
        });
        // The camera scanner is a child of this window, and a child's isVisible() is true only
        // while its window is shown.
        m_window.show();
    }
    ScanOCRModel* model() const { return m_view->model(); }
    // True if the widget exists and neither it nor a parent below the window is hidden. A widget
    // that was not built counts as not shown, so a negative check covers both cases.
    bool shown(const QString& name) const
    {
        auto* widget = m_window.findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(&m_window);
    }
    // Searches the whole tree under the window, including dialogs parented to it. A missing widget
    // is reported by name, but EXPECT does not end the test and null is returned, so use findChild
    // directly where absence is the expected outcome.
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        auto* widget = m_window.findChild<T*>(name);
        EXPECT_TRUE(widget) << name.toStdString();
        return widget;
    }
    // Takes pairs of recogniser key and page seed, and imports them through the view's own button.
    // It returns when the photos are loaded, not when they are read, so a test can still look at a
    // running recognition; call settle() to wait for its end.
    void pickPages(const QList<std::pair<int, quint32>>& pages)
    {
        QList<PhotoPickerItemPtr> items;
        for (const auto& [red, seed] : pages)
            items << scriptedItem(pngBytes(keyedPage(red, seed)));
        // The answer has to be queued before the click that makes the picker ask for it.
        m_picker->answers.append({items, std::nullopt});
        find<QPushButton>(QStringLiteral("scan-ocr-pick-photos"))->click();
        ASSERT_TRUE(RealWait::until([&] { return !model()->state().isLoadingPhotos; }));
    }
    // Photographs a page with the open camera scanner and confirms it in the corner editor.
    void shootPage(quint32 seed)
    {
        // Follows one photo through the scanner's phases: viewfinder, capture, corner editor and
        // viewfinder again. It can be called repeatedly, as it ends in the phase it starts from.
        LiveCameraScannerView* scanner = m_view->camera();
        ASSERT_TRUE(RealWait::until([&] { return scanner->phase() == LiveCameraScannerView::Phase::viewfinder; }));
        scanner->captureAndProceed();
        // The fake session holds the capture open until finishCapture() supplies the picture, so
        // the test decides when the photo arrives.
        ASSERT_TRUE(m_camera->isCapturePending());
        m_camera->finishCapture(DocumentPhotoGenerator::printedPage(QSize(800, 600), seed));
        ASSERT_TRUE(RealWait::until([&] { return scanner->editor() != nullptr; }));
        // Accepts the corners as they stand; the scanner then drops back to the viewfinder, which
        // the next wait confirms.
        scanner->editor()->model()->applyCropAndFinish();
        ASSERT_TRUE(RealWait::until([&] { return scanner->phase() == LiveCameraScannerView::Phase::viewfinder; }));
    }
    // Waits until no recognition run is under way. It returns at once if none has begun, so call
    // it after the step that starts the run.
    void settle()
    {
        ASSERT_TRUE(RealWait::until([&] { return !model()->state().ocrProgress; }));
    }

    // Declared first and so destroyed last: the database and the settings file inside are closed
    // before the folder is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<SettingsStore> m_settings;
    std::shared_ptr<ScriptedRecognizer> m_recognizer;
    std::shared_ptr<FakePhotoPicker> m_picker;
    QString m_clipboard;
    bool m_cameraAvailable = true;
    // Not owned. It points into the scanner's session and must not be used after that scanner has
    // closed.
    FakeCameraSession* m_camera = nullptr;
    // Declared after the services, so it is destroyed before them and takes the view along while
    // their pointers are still valid.
    QWidget m_window;
    ScanAndOCRToolView* m_view = nullptr;
};

} // namespace

// Walks one session from the empty screen through a held recognition run, editing, copying and a
// PDF back to the empty screen. The final deletions run from index 2 down to 0, so removing one
// tile does not shift the indexes still to be deleted.
TEST_F(ScanAndOCRToolViewTest, PagesProgressTextAndResultShowAsTheyArrive)
{
    // Empty: the header and the import row only.
    EXPECT_EQ(find<QPushButton>(QStringLiteral("scan-ocr-pick-photos"))->accessibleName(),
              AppLocalization::string(QStringLiteral("相册选文档")));
    for (const char* name :
         {"scan-ocr-pages", "scan-ocr-progress", "scan-ocr-create-pdf", "scan-ocr-text", "scan-ocr-result"})
        EXPECT_FALSE(shown(QString::fromLatin1(name))) << name;
    saveScreenshot(&m_window, QStringLiteral("scan-ocr-empty"));

    // Pages with a run under way: the progress line names the page, the PDF button works.
    const auto gate = std::make_shared<PhotoPickerGate>();
    // The gate keeps the third page from being answered. Without it the run could finish before
    // the progress line is checked.
    m_recognizer->script(30, QStringLiteral("第三页"), false, gate);
    pickPages({{10, 1}, {20, 2}, {30, 3}});
    // The first number counts from zero: {2, 3} means two pages are done and the third of three is
    // being read.
    ASSERT_TRUE(RealWait::until([&] { return model()->state().ocrProgress == OCRProgress{2, 3}; }));
    // With pages in the list the same button offers to append, so its accessible name changes as
    // well.
    EXPECT_EQ(find<QPushButton>(QStringLiteral("scan-ocr-pick-photos"))->accessibleName(),
              AppLocalization::string(QStringLiteral("追加相册文档")));
    EXPECT_TRUE(shown(QStringLiteral("scan-ocr-progress")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("scan-ocr-progress-text"))->text(), (OCRProgress{2, 3}).description());
    EXPECT_TRUE(shown(QStringLiteral("scan-ocr-create-pdf")));
    // A strip lower than its tiles would cut them off.
    EXPECT_GE(find(QStringLiteral("scan-ocr-page-strip"))->height(), find(QStringLiteral("scan-ocr-page-0"))->height());
    // The first tile has nowhere to go on the left and the last nowhere on the right, so those
    // buttons are not built at all. findChild is used because find() would record the absence as a
    // failure.
    EXPECT_FALSE(m_window.findChild<QWidget*>(QStringLiteral("scan-ocr-left-0")));
    EXPECT_TRUE(shown(QStringLiteral("scan-ocr-left-1")));
    EXPECT_FALSE(m_window.findChild<QWidget*>(QStringLiteral("scan-ocr-right-2")));
    saveScreenshot(&m_window, QStringLiteral("scan-ocr-pages-progress"));
    gate->open();
    settle();
    EXPECT_FALSE(shown(QStringLiteral("scan-ocr-progress")));
    ASSERT_TRUE(shown(QStringLiteral("scan-ocr-text")));
    EXPECT_TRUE(shown(QStringLiteral("scan-ocr-expand")));

    // Editing: the editor holds the text, and what is typed is what is copied.
    find<QPushButton>(QStringLiteral("scan-ocr-edit"))->click();
    auto* editor = find<QPlainTextEdit>(QStringLiteral("scan-ocr-editor"));
    ASSERT_TRUE(editor->isVisibleTo(&m_window));
    // Replaces the whole content with itself plus one line, which reaches the model like typed
    // text; the copy below must therefore end with that line.
    editor->setPlainText(editor->toPlainText() + QStringLiteral("\n手工补充一行"));
    find<QPushButton>(QStringLiteral("scan-ocr-copy"))->click();
    EXPECT_TRUE(m_clipboard.endsWith(QStringLiteral("手工补充一行")));
    // Checked straight after the click, since the confirmation label is temporary.
    EXPECT_EQ(find<QPushButton>(QStringLiteral("scan-ocr-copy"))->accessibleName(),
              AppLocalization::string(QStringLiteral("已复制")));
    // The size starts at 16 and one step adds 2, which gives the 18 checked next.
    find<QToolButton>(QStringLiteral("scan-ocr-font-larger"))->click();
    EXPECT_EQ(find<QToolButton>(QStringLiteral("scan-ocr-font-size"))->text(),
              AppLocalization::format(QStringLiteral("%lld pt"), {18}));
    saveScreenshot(&m_window, QStringLiteral("scan-ocr-text-editing"));
    // The same button ends editing.
    find<QPushButton>(QStringLiteral("scan-ocr-edit"))->click();

    // The PDF: the result card, whose run-again makes another file.
    find<PrimaryToolActionButton>(QStringLiteral("scan-ocr-create-pdf"))->click();
    ASSERT_TRUE(RealWait::until([&] { return shown(QStringLiteral("scan-ocr-result")); }));
    saveScreenshot(&m_window, QStringLiteral("scan-ocr-result"));

    // Deleting every page hides all cards.
    for (int i = 2; i >= 0; --i)
        find<QToolButton>(QStringLiteral("scan-ocr-delete-%1").arg(i))->click();
    // The names of the first check again: with no pages left the screen has to look as it did at
    // the start, with the result card gone too.
    for (const char* name :
         {"scan-ocr-pages", "scan-ocr-progress", "scan-ocr-create-pdf", "scan-ocr-text", "scan-ocr-result"})
        EXPECT_FALSE(shown(QString::fromLatin1(name))) << name;
}

// Follows a tile click into the preview, from there into the corner editor, and back to the page
// list with the edited page in its old place.
TEST_F(ScanAndOCRToolViewTest, ATileOpensThePreviewThenTheCornerEditor)
{
    pickPages({{10, 1}, {20, 2}});
    settle();
    find<QAbstractButton>(QStringLiteral("scan-ocr-page-1"))->click();
    ASSERT_TRUE(m_view->preview());
    // pageNumberText() takes an index from zero, so 1 stands for the second page.
    EXPECT_EQ(find<QLabel>(QStringLiteral("scan-ocr-preview-title"))->text(), ScanOCRModel::pageNumberText(1));
    find<QPushButton>(QStringLiteral("scan-ocr-preview-edit"))->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_view->preview());
    ASSERT_TRUE(RealWait::until([&] { return m_view->cornerEditor() != nullptr; }));
    // The page already has its corners. Detecting them again on opening would overwrite what the
    // user had set.
    EXPECT_FALSE(m_view->cornerEditor()->model()->shouldAutoDetectOnAppear());
    // The editor works under the id of the second page, which ties its result to that page.
    EXPECT_EQ(m_view->cornerEditor()->model()->pageID(), model()->state().pages[1].id);

    // Done straightens the page, replaces it at its place and reads the pages again.
    m_view->cornerEditor()->model()->selectFilter(DocumentFilterMode::grayscale);
    m_view->cornerEditor()->model()->applyCropAndFinish();
    ASSERT_TRUE(RealWait::until([&] { return !m_view->cornerEditor(); }));
    EXPECT_EQ(model()->state().pages[1].filterMode, DocumentFilterMode::grayscale);
    settle();
}

// Opens the sheet three times and leaves it by a finished import, by Cancel and by Escape. After
// each the window must be usable again.
TEST_F(ScanAndOCRToolViewTest, TheImportSheetClosesAfterAnImportACancelAndEscape)
{
    // No sheet left on screen and nothing modal blocking the window: the sheet is really gone.
    const auto sheetGone = [&] {
        // Qt does not promise to run deleteLater() from a nested event pump, so the deferred
        // deletions are sent by hand in each round. The three conditions differ: the view has
        // forgotten the sheet, the widget itself is destroyed, and no modal dialog still swallows
        // input.
        return RealWait::until([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !m_view->scanner() && !m_window.findChild<DocumentScannerView*>()
                   && !QApplication::activeModalWidget();
        });
    };
    const QString file = m_dir.filePath(QStringLiteral("imported.png"));
    ASSERT_TRUE(keyedPage(20, 5).save(file));
    find<QPushButton>(QStringLiteral("scan-ocr-import-files"))->click();
    ASSERT_TRUE(m_view->scanner());
    EXPECT_TRUE(m_view->scanner()->isVisible());
    // Takes the place of the file dialog and answers at once; a real dialog would wait for a user.
    // The path is captured by value, so the function does not depend on the local variable.
    m_view->scanner()->setFileChooser([file](QWidget*) {
        return DocumentScannerView::ChooserOutcome{.paths = {file}, .error = {}, .dismissed = false};
    });
    m_view->scanner()->findChild<QPushButton*>(QStringLiteral("scan-import-choose"))->click();
    EXPECT_TRUE(sheetGone()) << "the sheet stays after its page was imported";
    settle();
    EXPECT_EQ(model()->state().pages.size(), 1);

    // The window answers again: the next import asks before replacing the page.
    find<QPushButton>(QStringLiteral("scan-ocr-import-files"))->click();
    ASSERT_TRUE(find<QMessageBox>(QStringLiteral("scan-ocr-replace-confirmation")));
    find<QPushButton>(QStringLiteral("scan-ocr-replace"))->click();
    // The sheet does not open within the click on the question's button, so its pointer has to be
    // waited for.
    ASSERT_TRUE(RealWait::until([&] { return m_view->scanner() != nullptr; }));
    m_view->scanner()->findChild<QPushButton*>(QStringLiteral("scan-import-cancel"))->click();
    EXPECT_TRUE(sheetGone()) << "Cancel leaves the sheet";

    find<QPushButton>(QStringLiteral("scan-ocr-import-files"))->click();
    find<QPushButton>(QStringLiteral("scan-ocr-replace"))->click();
    ASSERT_TRUE(RealWait::until([&] { return m_view->scanner() != nullptr; }));
    // Sent as a key event, to go through the dialog's own handling of Escape as a user's key press
    // would.
    QTest::keyClick(m_view->scanner(), Qt::Key_Escape);
    EXPECT_TRUE(sheetGone()) << "Escape leaves the sheet";
    // Agreeing to replace removes nothing by itself. The old page goes when new pages arrive, and
    // here none did.
    EXPECT_EQ(model()->state().pages.size(), 1) << "a cancelled sheet keeps the pages";
}

// Checks the question that guards existing pages, then a sheet that delivers a page and a sheet
// that fails.
TEST_F(ScanAndOCRToolViewTest, ImportingFilesOverPagesAsksFirstAndAFailingSheetNamesTheScan)
{
    find<QPushButton>(QStringLiteral("scan-ocr-import-files"))->click();
    ASSERT_TRUE(m_view->scanner()) << "no pages: the sheet opens at once";
    m_view->scanner()->reject();
    ASSERT_TRUE(RealWait::until([&] { return !m_view->scanner(); }));

    pickPages({{10, 1}});
    settle();
    find<QPushButton>(QStringLiteral("scan-ocr-import-files"))->click();
    // With a page in the list the click must bring up the question and not the sheet.
    EXPECT_FALSE(m_view->scanner());
    auto* confirmation = find<QMessageBox>(QStringLiteral("scan-ocr-replace-confirmation"));
    ASSERT_TRUE(confirmation);
    find<QPushButton>(QStringLiteral("scan-ocr-replace"))->click();
    ASSERT_TRUE(RealWait::until([&] { return m_view->scanner() != nullptr; }));

    // The sheet's pages replace the list; pages it left out show in the banner.
    const QString file = m_dir.filePath(QStringLiteral("page.png"));
    ASSERT_TRUE(keyedPage(20, 5).save(file));
    // Hands the path straight to the sheet, without going through its file chooser.
    m_view->scanner()->loadFromPaths({file});
    ASSERT_TRUE(RealWait::until([&] { return !m_view->scanner(); }));
    settle();
    EXPECT_EQ(model()->state().pages.size(), 1);
    // The text belongs to key 20 alone, so the page with key 10 was replaced and not added to.
    EXPECT_EQ(model()->state().text, QStringLiteral("Delivery note 4711\n收货地址 上海市浦东新区"));

    find<QPushButton>(QStringLiteral("scan-ocr-import-files"))->click();
    find<QPushButton>(QStringLiteral("scan-ocr-replace"))->click();
    ASSERT_TRUE(RealWait::until([&] { return m_view->scanner() != nullptr; }));
    // The chooser reports a failure for one path, but the model's error below carries the name
    // \"scan\": the path from the sheet is not passed on to the user.
    m_view->scanner()->setFileChooser([](QWidget*) {
        DocumentScannerView::ChooserOutcome outcome;
        outcome.error = ProcessingError::unreadableFile(QStringLiteral("/nowhere"));
        return outcome;
    });
    m_view->scanner()->findChild<QPushButton*>(QStringLiteral("scan-import-choose"))->click();
    ASSERT_TRUE(RealWait::until([&] { return !m_view->scanner(); }));
    EXPECT_EQ(model()->state().error, ProcessingError::unreadableFile(QStringLiteral("scan")));
    EXPECT_EQ(model()->state().pages.size(), 1);
}

// Photographs two pages with the camera scanner and hands them over. These pages carry no
// recogniser key, so the test counts recognition calls instead of comparing text.
TEST_F(ScanAndOCRToolViewTest, TheCameraScannersPagesFillTheGridAndAreRead)
{
    auto* entry = find<QPushButton>(QStringLiteral("scan-ocr-camera"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->accessibleName(), AppLocalization::string(QStringLiteral("相机扫描")));
    saveScreenshot(&m_window, QStringLiteral("scan-ocr-import-row"));

    entry->click();
    ASSERT_TRUE(m_view->camera()) << "no pages: the scanner opens at once";
    EXPECT_TRUE(m_view->camera()->isVisible());
    EXPECT_EQ(m_view->camera()->parentWidget(), &m_window) << "over the whole window";
    shootPage(1);
    shootPage(2);
    ASSERT_EQ(m_view->camera()->scannedPages().size(), 2);

    // Counting from here leaves out earlier calls, so the difference of 2 is one call for each new
    // page.
    const int callsBefore = m_recognizer->calls();
    m_view->camera()->finishScanning();
    // The view lets go of the scanner within the call, and the run has begun by then too, so
    // neither check needs a wait.
    EXPECT_FALSE(m_view->camera());
    EXPECT_EQ(model()->state().pages.size(), 2);
    EXPECT_TRUE(model()->state().ocrProgress) << "the new pages are read at once";
    settle();
    EXPECT_EQ(m_recognizer->calls() - callsBefore, 2);
    EXPECT_EQ(find<QLabel>(QStringLiteral("scan-ocr-page-count"))->text(), model()->pageCountText());
    // The scanner is gone once the event loop has run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // camera() turned null earlier, but the widget lives until its deferred deletion runs. This
    // looks for the object itself.
    EXPECT_FALSE(m_window.findChild<LiveCameraScannerView*>());
}

// Goes through three ways of backing out: at the question, at the notice for a missing camera, and
// after a photo was already taken.
TEST_F(ScanAndOCRToolViewTest, TheCameraAsksBeforeReplacingAndACancelKeepsThePages)
{
    pickPages({{10, 1}});
    settle();
    ASSERT_EQ(model()->state().pages.size(), 1);
    // The id shows that the very same page survived; a count of one would also hold for a replaced
    // page.
    const QUuid before = model()->state().pages.first().id;

    find<QPushButton>(QStringLiteral("scan-ocr-camera"))->click();
    EXPECT_FALSE(m_view->camera()) << "pages exist: the question comes first";
    auto* question = find<QMessageBox>(QStringLiteral("scan-ocr-replace-confirmation"));
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(), AppLocalization::string(QStringLiteral("相机扫描将替换当前的扫描页面。要继续吗？")));
    find<QPushButton>(QStringLiteral("scan-ocr-replace-cancel"))->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_view->camera());

    // Without a camera the scanner's own notice shows; its cancel leaves the pages as they were.
    m_cameraAvailable = false;
    // The flag was cleared before this click, so the factory builds a session that reports no
    // camera.
    find<QPushButton>(QStringLiteral("scan-ocr-camera"))->click();
    find<QPushButton>(QStringLiteral("scan-ocr-replace"))->click();
    ASSERT_TRUE(RealWait::until([&] { return m_view->camera() != nullptr; }));
    ASSERT_TRUE(
        RealWait::until([&] { return m_view->camera()->phase() == LiveCameraScannerView::Phase::unavailable; }));
    QTest::mouseClick(m_view->camera()->findChild<QAbstractButton*>(QStringLiteral("live-camera-unavailable-cancel")),
                      Qt::LeftButton);
    EXPECT_FALSE(m_view->camera());
    ASSERT_EQ(model()->state().pages.size(), 1);
    EXPECT_EQ(model()->state().pages.first().id, before);
    // Backing out must not start a recognition run either.
    EXPECT_FALSE(model()->state().ocrProgress);

    // A scanner closed after a photo keeps them too.
    m_cameraAvailable = true;
    find<QPushButton>(QStringLiteral("scan-ocr-camera"))->click();
    find<QPushButton>(QStringLiteral("scan-ocr-replace"))->click();
    ASSERT_TRUE(RealWait::until([&] { return m_view->camera() != nullptr; }));
    // The photo is confirmed in the scanner but stays there: pages reach the model through
    // finishScanning(), which closing does not do.
    shootPage(3);
    QTest::mouseClick(m_view->camera()->findChild<QAbstractButton*>(QStringLiteral("live-camera-close")),
                      Qt::LeftButton);
    EXPECT_FALSE(m_view->camera());
    ASSERT_EQ(model()->state().pages.size(), 1);
    EXPECT_EQ(model()->state().pages.first().id, before);
}

// Fills both sides of a card in ID mode, sets output, scale and watermark through the widgets,
// makes the file, and returns to document mode.
TEST_F(ScanAndOCRToolViewTest, TheIDModeTakesBothSidesAndMakesTheChosenOutput)
{
    auto* modes = find<SegmentedControl>(QStringLiteral("scan-ocr-mode"));
    // Segment 1 is the ID mode and segment 0 the document mode, which the end of the test selects
    // again.
    modes->segment(1)->click();
    EXPECT_EQ(model()->state().mode, ScanOCRModel::Mode::idDocument);
    EXPECT_TRUE(shown(QStringLiteral("scan-ocr-id")));
    EXPECT_FALSE(shown(QStringLiteral("scan-ocr-pick-photos")));
    auto* generate = find<PrimaryToolActionButton>(QStringLiteral("scan-ocr-id-generate"));
    // Both sides are still empty; the button comes to life once the second one is filled.
    EXPECT_TRUE(generate->isActionDisabled());
    // These controls need an accessible name so that a screen reader can announce them.
    for (const char* name : {"scan-ocr-id-front", "scan-ocr-id-back", "scan-ocr-id-front-pick", "scan-ocr-id-back-pick",
                             "scan-ocr-id-scale", "scan-ocr-id-watermark"})
        EXPECT_FALSE(find(QString::fromLatin1(name))->accessibleName().isEmpty()) << name;
    EXPECT_FALSE(generate->text().isEmpty());

    // An empty tile asks for its photo; the side's button does the same.
    const auto pickSide = [&](const QString& control, int seed) {
        // A plain background with a printed card of 680 × 430 placed at (60, 40). That leaves 60
        // pixels left and right, 40 above and 50 below, so the card has edges to be found.
        QImage photo(800, 520, QImage::Format_RGB32);
        photo.fill(QColor(90, 120, 160));
        // The painter is a temporary that ends with this statement, so the drawing is finished
        // before the photo is encoded.
        QPainter(&photo).drawImage(QRect(60, 40, 680, 430), DocumentPhotoGenerator::printedPage(QSize(680, 430), seed));
        m_picker->answers.append({{scriptedItem(pngBytes(photo))}, std::nullopt});
        find<QAbstractButton>(control)->click();
        // A side's photo is tracked by isProcessing, not by the isLoadingPhotos flag that
        // pickPages waits for.
        ASSERT_TRUE(RealWait::until([&] { return !model()->state().isProcessing; }));
    };
    // The front goes in through its tile and the back through its button, so both ways are used.
    pickSide(QStringLiteral("scan-ocr-id-front"), 3);
    pickSide(QStringLiteral("scan-ocr-id-back-pick"), 4);
    EXPECT_FALSE(model()->state().idSelection.selectedImages[0].isNull());
    EXPECT_FALSE(model()->state().idSelection.selectedImages[1].isNull());
    EXPECT_FALSE(generate->isActionDisabled());

    find<SegmentedControl>(QStringLiteral("scan-ocr-id-output"))->segment(1)->click();
    // The slider counts in percent: 80 arrives in the model as a scale of 0.8.
    find<QSlider>(QStringLiteral("scan-ocr-id-scale"))->setValue(80);
    find<QLineEdit>(QStringLiteral("scan-ocr-id-watermark"))->setText(QStringLiteral("仅供入职使用"));
    EXPECT_EQ(model()->state().output, IDScanOutput::onePagePDF);
    EXPECT_DOUBLE_EQ(model()->state().cardScale, 0.8);
    EXPECT_EQ(model()->state().watermark, QStringLiteral("仅供入职使用"));
    saveScreenshot(&m_window, QStringLiteral("scan-ocr-id-mode"));

    generate->click();
    ASSERT_TRUE(RealWait::until([&] { return model()->state().resultURL.has_value(); }));
    EXPECT_TRUE(QFileInfo(*model()->state().resultURL).fileName().startsWith(QStringLiteral("id-document-combined-")));
    // The result is in the state already; the card on screen may follow a moment later.
    ASSERT_TRUE(RealWait::until([&] { return shown(QStringLiteral("scan-ocr-result")); }));

    // A filled tile opens the corner editor on its card.
    find<QAbstractButton>(QStringLiteral("scan-ocr-id-back"))->click();
    ASSERT_TRUE(m_view->cornerEditor());
    // In ID mode the index names the side: 0 is the front and 1 the back.
    EXPECT_EQ(model()->state().croppingItem->pageIndex, 1);
    model()->cancelCrop();

    modes->segment(0)->click();
    EXPECT_FALSE(shown(QStringLiteral("scan-ocr-id")));
    EXPECT_TRUE(shown(QStringLiteral("scan-ocr-pick-photos")));
}
