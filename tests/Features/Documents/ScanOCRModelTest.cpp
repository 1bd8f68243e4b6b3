/*
 * Tests the scan-and-OCR model without its widgets: importing and editing pages, recognition runs,
 * text and PDF export, and the ID mode with its two card sides. The fixture controls the model's
 * picker, recogniser, clipboard, timer and card detection through an Environment, while files,
 * history and settings are real and lie in a temporary folder. A page's red value selects the text
 * the recogniser returns and also identifies the page in the checks. Work started on the model
 * ends later, so tests wait for isLoadingPhotos, ocrProgress or isProcessing to clear before they
 * look at results.
 */
#include "Features/Documents/ScanOCRModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/SettingsStore.h"
#include "Support/EncodedImage.h"
#include "Support/FakePhotoPicker.h"
#include "Support/FileSizeLimit.h"
#include "Support/HistoryRefusal.h"
#include "Support/PDFTestFiles.h"
#include "Support/RealWait.h"
#include "Support/ScriptedTextRecognizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

// Builds the model and what it depends on, and offers helpers that start an action and wait for
// its end. An ASSERT inside a helper leaves that helper but not the calling test, so a timeout
// there is followed by further failures in the test.
class ScanOCRModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(historyPath());
        // The check is shared by the whole process, so TearDown has to clear it again for tests
        // outside this fixture.
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        // The working folder exists from the start, while the output folder does not: creating it
        // is left to the export under test.
        QDir().mkpath(workingRoot());
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.ini")));
        m_recognizer = std::make_shared<ScriptedRecognizer>();
        // Key 10 answers with \"page 10\", and 20 and 30 likewise. Tests script other keys where
        // they need them.
        for (int red : {10, 20, 30})
            m_recognizer->script(red, QStringLiteral("page %1").arg(red));
        m_picker = std::make_shared<FakePhotoPicker>();
        make();
    }
    void TearDown() override
    {
        // The model goes first, while the objects its environment points to still exist.
        m_model.reset();
        ReviewRequestService::setActiveWindowCheck({});
    }

    // Replaces the model by a new one over the same history and settings. State kept in memory is
    // lost and stored values are read again, which lets a test check what was really saved. The
    // byte limit caps the memory of the imported pages.
    void make(qint64 pageByteLimit = 0)
    {
        // The old model is destroyed before its successor is built, so the two do not work on the
        // same settings at once.
        m_model.reset();
        ScanOCRModel::Environment environment;
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        // Looks the container up at each call instead of capturing it, and answers null if there
        // is none.
        environment.history = [this]() -> HistoryContext* { return m_history ? &m_history->mainContext() : nullptr; };
        environment.workingRoot = workingRoot();
        environment.recognizer = m_recognizer;
        environment.settings = m_settings.get();
        // Collects delayed jobs with their delay in milliseconds and does not run them. A test
        // calls them itself, so it needs no real waiting and can choose the moment.
        environment.schedule = [this](int milliseconds, std::function<void()> job) {
            m_scheduled.append({milliseconds, std::move(job)});
        };
        environment.copyToClipboard = [this](const QString& text) { m_clipboard = text; };
        environment.pageByteLimit = pageByteLimit;
        // The card is the photo itself, so tests tell sides apart by colour and stay fast.
        environment.detectCard = [this](const QImage& photo) {
            ++m_detections;
            if (m_realDetection)
                return IDCardDetectionService::processImportedCard(photo, *m_recognizer);
            // Returns the photo as both images and reports a card as found, which is why
            // croppedFlags is set for sides loaded this way.
            return IDCardDetectionService::ProcessResult{photo, photo, true};
        };
        m_model = std::make_unique<ScanOCRModel>(m_picker, environment);
    }

    QString historyPath() const { return m_dir.filePath(QStringLiteral("history.sqlite")); }
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    QString workingRoot() const { return m_dir.filePath(QStringLiteral("work")); }
    // A missing folder gives an empty list, so this can be called before the first export. Hidden
    // files are not listed; tests that look for leftovers ask for them separately.
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files); }
    const ScanOCRModel::State& state() const { return m_model->state(); }
    // Reads through a store made for this call, so the count reflects what the history holds now.
    int records() const { return int(ProcessingHistoryStore(m_history->mainContext()).items().size()); }

    // Queues the answer first, then asks for photos. It returns once loading is over, and a
    // recognition run may still be going on.
    void pick(const QList<PhotoPickerItemPtr>& items)
    {
        m_picker->answers.append({items, std::nullopt});
        m_model->pickPhotos();
        ASSERT_TRUE(RealWait::until([&] { return !state().isLoadingPhotos; }));
    }
    void pickPages(const QList<int>& reds)
    {
        QList<PhotoPickerItemPtr> items;
        for (int red : reds)
            items << scriptedItem(pngBytes(colourPage(red)));
        pick(items);
    }
    void settle()
    {
        ASSERT_TRUE(RealWait::until([&] { return !state().ocrProgress; }));
    }
    // Replaces the page list, unlike pickPages, which appends to it, and waits until the new pages
    // are read.
    void setPages(const QList<int>& reds)
    {
        QList<ScannedDocumentPage> pages;
        for (int red : reds)
            pages << ScannedDocumentPage(colourPage(red));
        m_model->handleScanPages(pages);
        settle();
    }
    // Reads the processed image, the one that is shown and exported. The pages have one colour, so
    // a turn does not change the value found in the corner.
    QList<int> pageReds() const
    {
        QList<int> reds;
        for (const ScannedDocumentPage& page : state().pages)
            reds << qRed(page.processedImage.pixel(0, 0));
        return reds;
    }
    // generatePDF() sets isProcessing before it returns, so the wait cannot end before the work
    // has begun.
    void generateAndWait()
    {
        m_model->generatePDF();
        ASSERT_TRUE(RealWait::until([&] { return !state().isProcessing; }));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<SettingsStore> m_settings;
    std::shared_ptr<ScriptedRecognizer> m_recognizer;
    std::shared_ptr<FakePhotoPicker> m_picker;
    QList<std::pair<int, std::function<void()>>> m_scheduled;
    QString m_clipboard;
    // Atomic, like the flag below, so that detectCard may run on a worker thread.
    std::atomic<int> m_detections{0};
    std::atomic<bool> m_realDetection{false};
    // Declared last and so destroyed first, ahead of the services whose pointers it holds.
    std::unique_ptr<ScanOCRModel> m_model;
};

// Gives -1 for an empty side. A red value lies between 0 and 255, so the two cannot be confused.
int sideRed(const IDDocumentScanSelection& selection, IDDocumentSide side)
{
    const QImage& image = selection.selectedImages[int(side)];
    return image.isNull() ? -1 : qRed(image.pixel(0, 0));
}

// Keeps the order of the candidates, as the tests check the order too.
QList<int> candidateReds(const IDDocumentScanSelection& selection)
{
    QList<int> reds;
    for (const QImage& image : selection.candidateImages)
        reds << qRed(image.pixel(0, 0));
    return reds;
}

// The pixel sizes of the pictures on each page of a PDF, in page order.
QList<QSize> pagePictureSizes(const QString& path)
{
    // Reads the sizes from the image objects inside the PDF, so it sees the pixels that were
    // stored and not the size at which a page draws them.
    QPDF pdf;
    pdf.processFile(path.toLocal8Bit().constData());
    QList<QSize> sizes;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages())
        for (auto& [name, image] : page.getImages()) {
            QPDFObjectHandle dictionary = image.getDict();
            sizes << QSize(int(dictionary.getKey("/Width").getIntValue()),
                           int(dictionary.getKey("/Height").getIntValue()));
        }
    return sizes;
}

} // namespace

// Goes through an empty screen, a page with text, a PDF in the making and the empty screen again,
// and checks the flags and titles the view relies on.
TEST_F(ScanOCRModelTest, TheScreenShowsWhatItsStateHolds)
{
    // A new screen: only the import row, titled for a first pick.
    EXPECT_FALSE(m_model->showsPageCard());
    EXPECT_FALSE(m_model->showsTextCard());
    EXPECT_FALSE(state().resultURL);
    EXPECT_FALSE(state().ocrProgress);
    EXPECT_EQ(state().mode, ScanOCRModel::Mode::document);
    EXPECT_EQ(m_model->photoPickerTitleKey(), QStringLiteral("相册选文档"));
    EXPECT_EQ(m_model->pdfButtonTitleKey(), QStringLiteral("scan.create-pdf"));

    pickPages({10});
    settle();
    EXPECT_EQ(m_model->photoPickerTitleKey(), QStringLiteral("追加相册文档"));
    EXPECT_TRUE(m_model->showsPageCard());
    EXPECT_TRUE(m_model->showsTextCard());
    EXPECT_EQ(m_model->pageCountText(), AppLocalization::format(QStringLiteral("result.page-count.format"), {1}));

    // While a PDF is made its button is busy, and a second request does nothing.
    m_model->generatePDF();
    EXPECT_TRUE(state().isProcessing);
    EXPECT_EQ(m_model->pdfButtonTitleKey(), QStringLiteral("正在生成 PDF..."));
    // Both requests come while the first PDF is still being made. The single output file checked
    // below proves that they were ignored.
    m_model->generatePDF();
    m_model->retryOutput();
    ASSERT_TRUE(RealWait::until([&] { return !state().isProcessing; }));
    EXPECT_EQ(outputs().size(), 1);
    EXPECT_TRUE(state().resultURL);

    // Deleting the last page hides the page card, the text card and the result card.
    m_model->remove(0);
    EXPECT_FALSE(m_model->showsPageCard());
    EXPECT_FALSE(m_model->showsTextCard());
    EXPECT_FALSE(state().resultURL);

    // A text can be folded if it is longer than 160 characters or has a line break: 160 stay as
    // they are, 161 fold, and so does the three-character \"a\\nb\".
    const struct {
        QString text;
        bool foldable;
    } folds[] = {{QString(160, QLatin1Char('x')), false},
                 {QString(161, QLatin1Char('x')), true},
                 {QStringLiteral("a\nb"), true},
                 {QStringLiteral("短"), false}};
    for (const auto& c : folds)
        EXPECT_EQ(ScanOCRModel::isFoldable(c.text), c.foldable) << c.text.size();
}

// Covers appending, unreadable items, a pick that brings nothing, and the memory limit.
TEST_F(ScanOCRModelTest, PickedPhotosAppendInOrderAndUnreadableOnesAreCounted)
{
    // The unusual size shows that a photo keeps its own proportions on import.
    QImage turned = colourPage(20, QSize(60, 20));
    pickPages({10, 30});
    settle();
    EXPECT_EQ(pageReds(), (QList<int>{10, 30}));
    EXPECT_EQ(state().text, QStringLiteral("page 10\n\npage 30"));
    EXPECT_FALSE(state().importFeedback);
    EXPECT_TRUE(QDir(workingRoot()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        << "the picked copies go once read";

    // A second pick appends; an item that is no picture and one that cannot be had are skipped
    // and counted in the banner.
    pick({scriptedItem("not a picture"), scriptedItem(pngBytes(turned)), scriptedItem({})});
    settle();
    EXPECT_EQ(pageReds(), (QList<int>{10, 30, 20}));
    EXPECT_EQ(state().pages[2].processedImage.size(), QSize(60, 20));
    EXPECT_EQ(state().pages[2].filterMode, DocumentFilterMode::original);
    // Three items were picked and one became a page.
    EXPECT_EQ(state().importFeedback, (MediaImportFeedback{3, 1}));
    EXPECT_EQ(state().text, QStringLiteral("page 10\n\npage 30\n\npage 20"));

    // Nothing readable: no page, but the result card goes and the pages are read again, each
    // from the text it already gave.
    generateAndWait();
    ASSERT_TRUE(state().resultURL);
    // Texts are remembered for each page. The run that follows must not ask the recogniser again,
    // so this count has to stay the same.
    const int calls = m_recognizer->calls();
    pick({scriptedItem("still not a picture")});
    EXPECT_EQ(state().pages.size(), 3);
    EXPECT_FALSE(state().resultURL);
    EXPECT_TRUE(state().ocrProgress);
    settle();
    EXPECT_EQ(m_recognizer->calls(), calls);
    EXPECT_EQ(state().text, QStringLiteral("page 10\n\npage 30\n\npage 20"));

    // Pages past the memory budget are left out and counted.
    make(colourPage(10).sizeInBytes() * 2);
    // The limit was set to the bytes of exactly two pages. The third does not fit, so the banner
    // speaks of two out of three.
    pickPages({10, 20, 30});
    settle();
    EXPECT_EQ(pageReds(), (QList<int>{10, 20}));
    EXPECT_EQ(state().importFeedback, (MediaImportFeedback{3, 2}));
}

// Runs the same six actions once with recognised text and once without. A change removes the
// result in both cases, but starts a new run only if there was text.
TEST_F(ScanOCRModelTest, PageActionsReorderTurnAndDeleteAndReadATurnedPageAgainOnceTextExists)
{
    const struct {
        const char* name;
        std::function<void(ScanOCRModel&)> action;
        QList<int> pages;
    } actions[] = {
        {"move left", [](ScanOCRModel& m) { m.moveLeft(1); }, {20, 10, 30}},
        {"move right", [](ScanOCRModel& m) { m.moveRight(1); }, {10, 30, 20}},
        {"first cannot go left", [](ScanOCRModel& m) { m.moveLeft(0); }, {10, 20, 30}},
        {"last cannot go right", [](ScanOCRModel& m) { m.moveRight(2); }, {10, 20, 30}},
        {"turn", [](ScanOCRModel& m) { m.rotate(0); }, {10, 20, 30}},
        {"delete", [](ScanOCRModel& m) { m.remove(1); }, {10, 30}},
    };
    // Without text there is nothing to keep up to date, so an action must not begin to read pages
    // of its own accord.
    for (const bool withText : {false, true}) {
        for (const auto& c : actions) {
            setPages({10, 20, 30});
            if (!withText)
                m_model->setText(QString());
            // Makes a result first, because the test checks whether the action takes it away.
            generateAndWait();
            ASSERT_TRUE(state().resultURL) << c.name;
            const int calls = m_recognizer->calls();
            // The order of the red values gives away a move or a deletion. A turn leaves it as it
            // was and has to be named separately.
            const bool changes = c.pages != QList<int>{10, 20, 30} || QByteArray(c.name) == "turn";
            c.action(*m_model);
            EXPECT_EQ(pageReds(), c.pages) << c.name;
            EXPECT_EQ(!state().resultURL, changes) << c.name;
            EXPECT_EQ(bool(state().ocrProgress), withText && changes) << c.name << " with text " << withText;
            settle();
            // Pages keep their text: only a turned page is read again.
            const bool turned = QByteArray(c.name) == "turn";
            // A moved page brings its remembered text along, while turning a page makes that text
            // invalid, so exactly one call is expected for a turn.
            EXPECT_EQ(m_recognizer->calls() - calls, withText && turned ? 1 : 0) << c.name;
            if (withText && changes) {
                QStringList texts;
                for (int red : c.pages)
                    texts << QStringLiteral("page %1").arg(red);
                EXPECT_EQ(state().text, texts.join(QStringLiteral("\n\n"))) << c.name;
            }
        }
    }

    // Four turns bring the page back, with its id.
    QImage marked = colourPage(10, QSize(40, 30));
    // Marks the top right corner of a 40 × 30 image. A clockwise quarter turn takes (39, 0) to
    // (29, 39), the bottom right of the 30 × 40 result.
    marked.setPixel(39, 0, qRgb(10, 200, 0));
    m_model->handleScanPages({ScannedDocumentPage(marked)});
    const ScannedDocumentPage before = state().pages.first();
    m_model->rotate(0);
    EXPECT_EQ(state().pages.first().processedImage.size(), QSize(30, 40));
    EXPECT_EQ(state().pages.first().processedImage.pixel(29, 39), qRgb(10, 200, 0)) << "a quarter turn clockwise";
    for (int i = 0; i < 3; ++i)
        m_model->rotate(0);
    // The id has to outlast a turn, as an open editor or preview refers to the page by it.
    EXPECT_EQ(state().pages.first().id, before.id);
    EXPECT_EQ(state().pages.first().processedImage, before.processedImage);
    EXPECT_EQ(state().pages.first().quad, before.quad);
    settle();

    // Deleting the only page empties the text.
    m_model->remove(0);
    EXPECT_TRUE(state().text.isEmpty());
    EXPECT_FALSE(state().ocrProgress);
}

// Shows that imported pages take the place of the old ones, and that a failed import leaves pages
// and text alone.
TEST_F(ScanOCRModelTest, TheImportSheetReplacesThePagesAndItsFailureNamesTheScan)
{
    setPages({10, 20});
    generateAndWait();
    QList<ScannedDocumentPage> sheet{ScannedDocumentPage(colourPage(30))};
    // The second argument is the number of pages the sheet left out. One page came and four did
    // not, so the banner says 1 of 5.
    m_model->handleScanPages(sheet, 4);
    EXPECT_FALSE(state().resultURL);
    EXPECT_EQ(state().importFeedback, (MediaImportFeedback{5, 1}));
    settle();
    EXPECT_EQ(pageReds(), (QList<int>{30}));
    EXPECT_EQ(state().text, QStringLiteral("page 30"));

    // Sets the error and nothing else; the checks below find the page and its text unchanged.
    m_model->scanImportFailed();
    EXPECT_EQ(state().error, ProcessingError::unreadableFile(QStringLiteral("scan")));
    EXPECT_EQ(pageReds(), (QList<int>{30}));
    EXPECT_EQ(state().text, QStringLiteral("page 30"));
}

// Leads a page from the preview to the editor, first cancelled, then confirmed, and at last
// confirmed after the page was deleted.
TEST_F(ScanOCRModelTest, TheCornerEditorReplacesThePageAtItsPlace)
{
    setPages({10, 20, 30});
    generateAndWait();
    m_model->inspect(1);
    ASSERT_TRUE(state().inspectingItem);
    EXPECT_EQ(state().inspectingItem->pageIndex, 1);
    EXPECT_EQ(ScanOCRModel::pageNumberText(state().inspectingItem->pageIndex),
              AppLocalization::format(QStringLiteral("image-to-pdf.page-number.format"), {2}));
    // Passes from preview to editor: the inspected item is cleared as the cropping item is set, so
    // the two are not open together.
    m_model->editInspectedPage();
    EXPECT_FALSE(state().inspectingItem);
    ASSERT_TRUE(state().croppingItem);
    // The editor starts from the raw image. Starting from the processed one would apply crop and
    // filter on top of an earlier crop and filter.
    EXPECT_EQ(state().croppingItem->editImage(), state().pages[1].rawImage);

    // Cancel changes nothing.
    m_model->cancelCrop();
    EXPECT_FALSE(state().croppingItem);
    EXPECT_TRUE(state().resultURL);

    // Done replaces the page at its index, hides the result and reads the pages again.
    m_model->inspect(1);
    m_model->editInspectedPage();
    // Has the id, raw image and corners of the page it replaces, but a new filter and a processed
    // image with key 31, so the replacement can be recognised.
    const ScannedDocumentPage edited(state().pages[1].id, state().pages[1].rawImage, state().pages[1].quad,
                                     DocumentFilterMode::enhanced, colourPage(31));
    // Must be scripted before confirmCrop(), which starts the run that reads key 31.
    m_recognizer->script(31, QStringLiteral("edited"));
    m_model->confirmCrop(edited);
    EXPECT_FALSE(state().croppingItem);
    EXPECT_FALSE(state().resultURL);
    // The neighbours keep their places, so the new page went to index 1 and was not appended.
    EXPECT_EQ(pageReds(), (QList<int>{10, 31, 30}));
    settle();
    EXPECT_EQ(state().text, QStringLiteral("page 10\n\nedited\n\npage 30"));

    // A page whose place is gone meanwhile stores nothing.
    m_model->inspect(2);
    m_model->editInspectedPage();
    m_model->remove(2);
    // The editor was opened for index 2 and the list has only two pages left. The confirmed page
    // is dropped and the editor still closes.
    m_model->confirmCrop(ScannedDocumentPage(colourPage(99)));
    EXPECT_FALSE(state().croppingItem);
    EXPECT_EQ(pageReds(), (QList<int>{10, 31}));
}

// Checks how the texts of several pages become one, then a run that fails in the middle.
TEST_F(ScanOCRModelTest, ARunJoinsPageTextsWithBlankLinesAndAFailureKeepsTheText)
{
    m_recognizer->script(40, QString());
    m_recognizer->script(50, QStringLiteral("line one\nline two"));
    // The third argument makes the recogniser fail for this key.
    m_recognizer->script(60, QString(), true);
    const struct {
        const char* name;
        QList<int> pages;
        QString text;
    } joins[] = {
        {"a page without text is left out", {10, 40, 30}, QStringLiteral("page 10\n\npage 30")},
        {"lines of a page stay together", {50, 10}, QStringLiteral("line one\nline two\n\npage 10")},
        {"no text anywhere", {40, 40}, QString()},
    };
    for (const auto& c : joins) {
        // An earlier text is set each time, so that a run which finds no text has to clear it and
        // cannot pass by leaving the field alone.
        m_model->setText(QStringLiteral("earlier"));
        setPages(c.pages);
        EXPECT_EQ(state().text, c.text) << c.name;
        EXPECT_FALSE(state().error) << c.name;
    }

    // A failure on page 2 of 3 ends the run: the text stays, the progress goes, the scan is named.
    setPages({10, 20});
    m_model->setText(QStringLiteral("corrected by hand"));
    const auto gate = std::make_shared<PhotoPickerGate>();
    // Holds the run on its first page, so the progress can be seen at {0, 3} before the failure.
    m_recognizer->script(11, QStringLiteral("first"), false, gate);
    m_model->handleScanPages({ScannedDocumentPage(colourPage(11)), ScannedDocumentPage(colourPage(60)),
                              ScannedDocumentPage(colourPage(30))});
    EXPECT_EQ(state().ocrProgress, (OCRProgress{0, 3}));
    gate->open();
    settle();
    EXPECT_EQ(state().error, ProcessingError::unreadableFile(QStringLiteral("scan")));
    // The first page had been read by then, but a failed run writes nothing, not even the part it
    // has.
    EXPECT_EQ(state().text, QStringLiteral("corrected by hand"));
    EXPECT_FALSE(state().resultURL);
}

// Checks the notice that lists pages whose orientation the recogniser could not determine.
TEST_F(ScanOCRModelTest, PagesWhoseWayUpIsNotFoundAreNamedUntilTheyAreReadAgain)
{
    // Scripts two such pages: key 70 has text, key 80 has none.
    m_recognizer->scriptUnoriented(70, QStringLiteral("nonsense"));
    m_recognizer->scriptUnoriented(80, QString());
    // Pages 2 and 4 have text whose way up was not found; an empty page says nothing.
    setPages({10, 70, 80, 70});
    EXPECT_EQ(state().text, QStringLiteral("page 10\n\nnonsense\n\nnonsense"));
    ASSERT_TRUE(state().orientationNotice);
    // The list counts pages from 1: indexes 1 and 3 have text and become \"2, 4\". The page at
    // index 2 has none and is left out.
    EXPECT_EQ(*state().orientationNotice,
              AppLocalization::format(QStringLiteral("scan.ocr.orientation-unknown.format"), {QStringLiteral("2, 4")}));
    // Once those pages are gone, so is the notice.
    setPages({10, 20});
    EXPECT_FALSE(state().orientationNotice);
    // An empty list starts no reading that could clear the notice, so replacing the pages has to
    // do it.
    setPages({});
    EXPECT_FALSE(state().orientationNotice);
}

// Starts runs that overlap, and shows that a replaced or stopped run cannot change the text when
// it ends late.
TEST_F(ScanOCRModelTest, OnlyTheNewestRunWritesAndStopKeepsTheText)
{
    setPages({10});
    // The first run is slow and hears no cancellation; the second is quick.
    const auto slow = std::make_shared<PhotoPickerGate>();
    m_recognizer->script(70, QStringLiteral("old pages"), false, slow);
    m_model->handleScanPages({ScannedDocumentPage(colourPage(20)), ScannedDocumentPage(colourPage(70))});
    // Makes certain that the first run has really reached its second page and waits at the gate
    // before a new run takes over.
    ASSERT_TRUE(RealWait::until([&] {
        return state().ocrProgress == OCRProgress{1, 2};
    })) << "the line moves to page 2 of 2";
    // Replaces the pages and with them the run. This one can finish while the first is still held
    // back.
    m_model->handleScanPages({ScannedDocumentPage(colourPage(30))});
    settle();
    EXPECT_EQ(state().text, QStringLiteral("page 30"));
    slow->open();
    // Gives the old run time to end and to deliver its result: the pool has to be idle and queued
    // events handled. Checking sooner would pass merely because the late result had not arrived.
    QTest::qWait(100);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(state().text, QStringLiteral("page 30")) << "the older run ended later and was dropped";
    EXPECT_FALSE(state().ocrProgress);

    // Stop: the line goes, the edited text stays, and the stopped run never writes.
    const auto held = std::make_shared<PhotoPickerGate>();
    m_recognizer->script(80, QStringLiteral("never shown"), false, held);
    m_model->setText(QStringLiteral("kept"));
    // With text present a turn starts a run of its own, which the next line replaces at once, so
    // Stop acts on the newest of two.
    m_model->rotate(0);
    m_model->handleScanPages({ScannedDocumentPage(colourPage(80))});
    ASSERT_TRUE(state().ocrProgress);
    m_model->stopRecognition();
    EXPECT_FALSE(state().ocrProgress);
    held->open();
    // There is no state to wait for when nothing is supposed to happen, so a fixed time passes
    // before the check.
    QTest::qWait(200);
    EXPECT_EQ(state().text, QStringLiteral("kept"));
    EXPECT_FALSE(state().error);
}

// Steps are 2 points, and the limits 12 and 28 are compared with the size before the step. So 12
// and 28 stay, but 13 still goes down to 11 and 27 up to 29, where the next step is refused.
TEST_F(ScanOCRModelTest, FontSizeStepsWithinItsBoundsAndIsStored)
{
    EXPECT_EQ(state().ocrTextFontSize, 16);
    EXPECT_EQ(m_model->fontSizeLabel(), AppLocalization::format(QStringLiteral("%lld pt"), {16}));
    const struct {
        double start;
        QList<int> steps; // +1 larger, -1 smaller
        QList<double> sizes;
        bool canDecrease, canIncrease;
    } cases[] = {
        {12, {-1}, {12}, false, true},
        {28, {+1}, {28}, true, false},
        {24, {+1, +1, +1}, {26, 28, 28}, true, false},
        {13, {-1, -1}, {11, 11}, false, true},
        {13, {+1, +1, +1, +1, +1, +1, +1, +1, +1}, {15, 17, 19, 21, 23, 25, 27, 29, 29}, true, false},
    };
    for (const auto& c : cases) {
        // Written before make(), because a model reads the stored size when it is built.
        m_settings->setValue(ScanOCRModel::fontSizeKey, c.start);
        make();
        EXPECT_EQ(state().ocrTextFontSize, c.start);
        QList<double> sizes;
        for (int step : c.steps) {
            step > 0 ? m_model->increaseFontSize() : m_model->decreaseFontSize();
            sizes << state().ocrTextFontSize;
        }
        EXPECT_EQ(sizes, c.sizes) << c.start;
        EXPECT_EQ(m_model->canDecreaseFontSize(), c.canDecrease) << c.start;
        EXPECT_EQ(m_model->canIncreaseFontSize(), c.canIncrease) << c.start;
        // The size is stored along with the step, so the last one is what the next model would
        // start with.
        EXPECT_EQ(m_settings->value(ScanOCRModel::fontSizeKey).toDouble(), c.sizes.last()) << c.start;
    }

    // A menu choice is stored; a value that is no number reads as the default.
    m_model->setFontSize(ScanOCRModel::fontSizeChoices().at(2));
    // A new model has to come up with the chosen size; the third choice in the menu is 18.
    make();
    EXPECT_EQ(state().ocrTextFontSize, 18);
    EXPECT_EQ(ScanOCRModel::fontSizeChoiceKey(18), QStringLiteral("18 pt (大号)"));
    // Qt's number parsing accepts \"nan\" and \"inf\" as doubles, so a successful conversion is
    // not enough. \"big\" fails to convert at all.
    for (const char* stored : {"nan", "inf", "big"}) {
        m_settings->setValue(ScanOCRModel::fontSizeKey, QString::fromLatin1(stored));
        make();
        EXPECT_EQ(state().ocrTextFontSize, 16) << stored;
    }
}

// Each press schedules its own reset after 2000 milliseconds, and a later press does not cancel an
// earlier reset. The test runs the collected resets by hand to show which one ends the
// confirmation.
TEST_F(ScanOCRModelTest, CopyConfirmsUntilTwoSecondsAfterTheFirstPress)
{
    setPages({10});
    m_model->copyText();
    m_model->copyText();
    EXPECT_EQ(m_clipboard, QStringLiteral("page 10"));
    EXPECT_TRUE(state().hasCopiedText);
    // Two presses, two jobs: the second press did not replace the first one's reset.
    ASSERT_EQ(m_scheduled.size(), 2);
    EXPECT_EQ(m_scheduled[0].first, 2000);
    m_scheduled[0].second(); // the first press's reset
    EXPECT_FALSE(state().hasCopiedText);
    // A third press, made between the two resets, turns the confirmation on again.
    m_model->copyText();
    EXPECT_TRUE(state().hasCopiedText);
    m_scheduled[1].second(); // the second press's reset ends the third press's confirmation too
    EXPECT_FALSE(state().hasCopiedText);
}

// Covers an empty text, two exports in a row, the retry and a history that refuses the entry.
TEST_F(ScanOCRModelTest, ExportWritesTheEditedTextAsUtf8AndRecordsEachFile)
{
    m_model->exportText();
    EXPECT_TRUE(outputs().isEmpty()) << "an empty text exports nothing";

    setPages({10});
    const QString edited = QStringLiteral("发票 Invoice\n第二行");
    m_model->setText(edited);
    // This counter lives in the shared settings and may hold a value from other tests, so it is
    // compared before and after instead of with a fixed number.
    const qint64 reviews = SettingsStore::shared().integer(ReviewRequestService::processCountKey);
    m_model->exportText();
    // Called again without waiting: a text export is not ignored while another is being recorded,
    // and each call writes its own file.
    m_model->exportText();
    // Recorded off the GUI thread; the card shows once the text is recorded.
    ASSERT_TRUE(RealWait::until([&] { return records() == 2 && state().resultURL.has_value(); }));
    ASSERT_FALSE(state().error);
    const QStringList files = outputs();
    ASSERT_EQ(files.size(), 2);
    // The name ends in a UUID in capitals, in groups of 8, 4, 4, 4 and 12 digits, so two exports
    // of the same text do not overwrite each other.
    static const QRegularExpression name(
        QStringLiteral("^OCR 识别文字-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.txt$"));
    for (const QString& file : files) {
        EXPECT_TRUE(name.match(file).hasMatch()) << file.toStdString();
        QFile text(QDir(outputFolder()).filePath(file));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        // Comparing the raw bytes would also uncover changed line ends.
        EXPECT_EQ(text.readAll(), edited.toUtf8()) << "UTF-8 without a byte-order mark";
    }
    EXPECT_EQ(records(), 2);
    ASSERT_TRUE(state().resultURL);
    // Either of the two files may be the one recorded last, so the card only has to show one of
    // them.
    EXPECT_TRUE(files.contains(QFileInfo(*state().resultURL).fileName()));
    EXPECT_EQ(SettingsStore::shared().integer(ReviewRequestService::processCountKey), reviews) << "no review count";

    // The retry of a text's card makes the PDF.
    m_model->retryOutput();
    ASSERT_TRUE(RealWait::until([&] { return !state().isProcessing; }));
    EXPECT_TRUE(state().resultURL->endsWith(QLatin1String(".pdf")));

    // A history that refuses: the file stays, the card does not change.
    const QString shown = *state().resultURL;
    // From here on the database turns down new entries, while files can still be written.
    ASSERT_TRUE(refuseHistoryInserts(historyPath()));
    m_model->exportText();
    ASSERT_TRUE(RealWait::until([&] { return state().error.has_value(); }));
    EXPECT_EQ(state().error, ProcessingError::unableToWrite());
    // Said as it is: the file was saved, only the Recent Items entry is missing.
    EXPECT_TRUE(state().error->errorDescription().contains(QDir::toNativeSeparators(outputFolder())))
        << state().error->errorDescription().toStdString();
    EXPECT_EQ(state().resultURL, shown);
    // Two texts, the PDF of the retry, and the text that was saved but not recorded.
    EXPECT_EQ(outputs().size(), 4);
}

// Provokes failed writes, first through a limit on file size and then through a blocked output
// folder, and looks for leftovers after each.
TEST_F(ScanOCRModelTest, AFullOrMissingOutputFolderLeavesNoFile)
{
    setPages({10});
    // A full disk: the text is written aside and never appears in part.
    m_model->setText(QString(4000, QLatin1Char('x')));
    // The folder is made beforehand, so that the export fails in writing the file and not in
    // creating the folder.
    QDir().mkpath(outputFolder());
    // The text takes 4000 bytes and the limit is 100, so the write has to break off.
    runInProcessWithFileSizeLimit(100, [&] { m_model->exportText(); });
    EXPECT_EQ(state().error, ProcessingError::unableToWrite());
    // Hidden files are included, because a file begun under a temporary name would otherwise
    // escape the check.
    EXPECT_TRUE(QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(state().resultURL);

    // The pages of a PDF on a full disk: nothing is left, neither output nor page files.
    runInProcessWithFileSizeLimit(100, [&] {
        // Called directly and not through generatePDF(), so the work ends inside the limited block
        // and the exception can be seen here.
        EXPECT_THROW(ScanOCRModel::writePDF(m_model->images(), FileExportService(outputFolder()), workingRoot()),
                     ProcessingError);
    });
    EXPECT_TRUE(QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QDir(workingRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    // An output folder that cannot be made (a file stands in its place).
    QDir(outputFolder()).removeRecursively();
    // A plain file at the folder's path makes it impossible to create the folder there.
    QFile blocker(outputFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The same error is expected again. Without clearing it the next check would be satisfied by
    // the old one.
    m_model->dismissError();
    m_model->exportText();
    EXPECT_EQ(state().error, ProcessingError::unableToWrite());
    m_model->dismissError();
    generateAndWait();
    EXPECT_EQ(state().error, ProcessingError::unableToWrite());
    EXPECT_FALSE(state().resultURL);
    // None of the failed attempts may leave an entry pointing to a file that does not exist.
    EXPECT_EQ(records(), 0);
}

// Checks number, order and size of the pictures in the PDF, then the history entry, the review
// counter and the cleaning up of page files.
TEST_F(ScanOCRModelTest, ThePDFHasOnePageAPictureInGridOrderFittedForSharing)
{
    m_model->generatePDF();
    EXPECT_FALSE(state().isProcessing) << "no pages, nothing to do";

    m_model->handleScanPages({ScannedDocumentPage(colourPage(10, QSize(3000, 2000))),
                              ScannedDocumentPage(colourPage(20, QSize(1200, 800))),
                              ScannedDocumentPage(colourPage(30, QSize(300, 500)))});
    settle();
    m_model->rotate(2); // turned in the grid, turned in the PDF
    // Set to zero, so one finished PDF has to bring it to exactly 1.
    SettingsStore::shared().setInteger(ReviewRequestService::processCountKey, 0);
    m_model->generatePDF();
    // Comes while the first is still in progress and must not produce a second file.
    m_model->generatePDF();
    ASSERT_TRUE(RealWait::until([&] { return !state().isProcessing; }));
    ASSERT_TRUE(state().resultURL) << (state().error ? state().error->what() : "");
    EXPECT_EQ(outputs().size(), 1);
    EXPECT_TRUE(QFileInfo(*state().resultURL).fileName().startsWith(QLatin1String("images-to-pdf-")));
    // The 3000 × 2000 picture is reduced by 0.6 to 1800 × 1200. The second already fits and keeps
    // its size, and the third was 300 × 500 before its turn.
    EXPECT_EQ(pagePictureSizes(*state().resultURL), (QList<QSize>{{1800, 1200}, {1200, 800}, {500, 300}}));
    // Counted by a second PDF library, so the file has to be readable outside the one that
    // pagePictureSizes uses.
    EXPECT_EQ(PDFTestFiles::popplerPageCount(*state().resultURL), 3);
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(ProcessingHistoryStore(m_history->mainContext()).items().front()->toolID(), ScanOCRModel::toolID);
    EXPECT_EQ(SettingsStore::shared().integer(ReviewRequestService::processCountKey), 1);
    EXPECT_TRUE(QDir(workingRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << "no page file is left behind";

    // A history that refuses: the PDF stays, the error shows, the card keeps what it showed.
    const QString shown = *state().resultURL;
    ASSERT_TRUE(refuseHistoryInserts(historyPath()));
    generateAndWait();
    EXPECT_EQ(state().error, ProcessingError::unableToWrite());
    EXPECT_EQ(state().resultURL, shown);
    // The second PDF was written before its entry was refused, so it is there without being shown.
    EXPECT_EQ(outputs().size(), 2);
}

// MARK: ID mode

class ScanOCRModelIDTest : public ScanOCRModelTest {
protected:
    // The base has to run first, because it builds the model whose mode is set here.
    void SetUp() override
    {
        ScanOCRModelTest::SetUp();
        m_model->setMode(ScanOCRModel::Mode::idDocument);
    }
    // Hands the item straight to the model for one side, without the picker, and waits until the
    // model is idle.
    void loadSide(IDDocumentSide side, const QByteArray& bytes)
    {
        m_model->loadSelectedImage(scriptedItem(bytes), side);
        waitIdle();
    }
    void waitIdle()
    {
        ASSERT_TRUE(RealWait::until([&] { return !state().isProcessing; }));
    }
    // Front 40 and back 50: tests tell by these values which side was kept or replaced.
    void fillBothSides()
    {
        loadSide(IDDocumentSide::front, pngBytes(colourPage(40)));
        loadSide(IDDocumentSide::back, pngBytes(colourPage(50)));
    }
};

// Loads a good photo, two kinds of bad ones and a null item, and checks that the failures touch
// neither side.
TEST_F(ScanOCRModelIDTest, APickedPhotoFillsItsSideAndAnUnreadableOneChangesNothing)
{
    loadSide(IDDocumentSide::front, pngBytes(colourPage(40)));
    EXPECT_EQ(sideRed(state().idSelection, IDDocumentSide::front), 40);
    EXPECT_TRUE(state().idSelection.croppedFlags[0]);
    EXPECT_FALSE(state().error);

    // Bytes that are no picture, or a photo that cannot be had: the error, both sides as they were.
    for (const QByteArray& bytes : {QByteArray("not a picture"), QByteArray()}) {
        // Clears the error of the previous round, so each kind of bad input has to raise it anew.
        m_model->dismissError();
        loadSide(IDDocumentSide::back, bytes);
        EXPECT_EQ(state().error, ProcessingError::mediaNotAvailable());
        EXPECT_EQ(sideRed(state().idSelection, IDDocumentSide::front), 40);
        EXPECT_EQ(sideRed(state().idSelection, IDDocumentSide::back), -1);
        EXPECT_FALSE(state().isProcessing);
    }
    // A null item starts no work, so the model is not busy afterwards.
    m_model->loadSelectedImage(nullptr, IDDocumentSide::back);
    EXPECT_FALSE(state().isProcessing);
}

// Holds back an older pick for the front while a newer one for the same side and one for the back
// go through.
TEST_F(ScanOCRModelIDTest, TheNewerPickForASideWinsAndTheOtherSideLoadsAlongside)
{
    // Keeps the data of the first pick from arriving until the newer one has filled the side.
    auto gate = std::make_shared<PhotoPickerGate>();
    m_model->loadSelectedImage(scriptedItem(pngBytes(colourPage(10)), gate), IDDocumentSide::front);
    m_model->loadSelectedImage(scriptedItem(pngBytes(colourPage(20))), IDDocumentSide::front);
    m_model->loadSelectedImage(scriptedItem(pngBytes(colourPage(30))), IDDocumentSide::back);
    // The two ungated picks load side by side: wait for both, not for whichever comes first.
    ASSERT_TRUE(RealWait::until([&] {
        return sideRed(state().idSelection, IDDocumentSide::back) == 30
               && sideRed(state().idSelection, IDDocumentSide::front) == 20;
    })) << "front "
        << sideRed(state().idSelection, IDDocumentSide::front) << ", back "
        << sideRed(state().idSelection, IDDocumentSide::back);
    // The older front pick still runs: the screen stays busy until it is done.
    EXPECT_TRUE(state().isProcessing);
    gate->open();
    waitIdle();
    // The older pick delivered its photo last, yet key 20 stays: what counts is the order of the
    // picks, not of their arrival.
    EXPECT_EQ(sideRed(state().idSelection, IDDocumentSide::front), 20);
}

TEST_F(ScanOCRModelIDTest, APortraitPhotoWithoutACardFillsItsSideWithTheWholePhotoAsTaken)
{
    // Nothing on it reads better turned: it is not turned a quarter.
    m_realDetection = true;
    // The longer side is brought down to 2048, so 1500 × 3000 becomes 1024 × 2048. The portrait
    // shape also shows that the photo was not turned.
    loadSide(IDDocumentSide::front, pngBytes(colourPage(60, QSize(1500, 3000))));
    const IDDocumentScanSelection& selection = state().idSelection;
    // No card was found, so the whole photo stands in for it and the side is marked as not
    // cropped.
    EXPECT_FALSE(selection.croppedFlags[0]);
    EXPECT_EQ(selection.selectedImages[0].size(), QSize(1024, 2048));
    // The original is stored at the reduced size too.
    EXPECT_EQ(selection.originalImages[0].size(), QSize(1024, 2048));
}

// Hands four pages with red values 1 to 4 to the model and checks where each one ends up.
TEST_F(ScanOCRModelIDTest, TheImportSheetFillsTheChosenSideThenTheEmptyOtherSideThenTheCandidates)
{
    struct Case {
        const char* name;
        std::optional<IDDocumentSide> chosen;
        bool backAlreadySet;
        // The expected red values of the two sides, with -1 for a side that stays empty.
        int front, back;
        QList<int> candidates;
    };
    // Page 1 goes to the chosen side and page 2 to the other one if that is empty; otherwise page
    // 2 is dropped. Pages 3 and 4 become candidates. With no side chosen nothing is filled, and
    // all four are candidates.
    const QList<Case> cases{
        {"front chosen, back empty", IDDocumentSide::front, false, 1, 2, {3, 4}},
        {"front chosen, back set: page 2 dropped", IDDocumentSide::front, true, 1, 99, {3, 4}},
        {"back chosen fills the back, then the front", IDDocumentSide::back, false, 2, 1, {3, 4}},
        {"no side chosen: all candidates", std::nullopt, false, -1, -1, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // Names the case in each failure below, which the loop would otherwise leave open.
        SCOPED_TRACE(c.name);
        // A new model clears the sides of the previous case. It starts in document mode, so the
        // mode has to be set again.
        make();
        m_model->setMode(ScanOCRModel::Mode::idDocument);
        if (c.backAlreadySet)
            loadSide(IDDocumentSide::back, pngBytes(colourPage(99)));
        m_model->setActiveScanningSide(c.chosen);
        QList<ScannedDocumentPage> pages;
        for (int red : {1, 2, 3, 4})
            pages << ScannedDocumentPage(colourPage(red));
        m_model->handleScanPages(pages);
        // The choice holds for one import and is already cleared when the call returns, so a later
        // import does not fill the same side by accident.
        EXPECT_FALSE(state().activeScanningSide);
        waitIdle();
        EXPECT_EQ(sideRed(state().idSelection, IDDocumentSide::front), c.front);
        EXPECT_EQ(sideRed(state().idSelection, IDDocumentSide::back), c.back);
        EXPECT_EQ(candidateReds(state().idSelection), c.candidates);
        // Pages taken over in ID mode must not turn up in the document list.
        EXPECT_TRUE(state().pages.isEmpty());
    }
}

// Opens the editor on the back and confirms a page, which must change that side and leave the
// front alone.
TEST_F(ScanOCRModelIDTest, TheCornerEditorStoresItsPageAsTheSideItOpenedOn)
{
    fillBothSides();
    m_model->editSide(IDDocumentSide::back);
    ASSERT_TRUE(state().croppingItem);
    // A side is no entry of the page list, so the item carries no page, and its index alone says
    // which side is meant.
    EXPECT_FALSE(state().croppingItem->page);
    EXPECT_EQ(state().croppingItem->pageIndex, 1);
    // Raw image 70 and processed image 71 differ, so the checks can tell that the first is stored
    // as the original and the second as the selected image.
    const ScannedDocumentPage edited(QUuid::createUuid(), colourPage(70), DocumentQuad(), DocumentFilterMode::enhanced,
                                     colourPage(71));
    m_model->confirmCrop(edited);
    EXPECT_FALSE(state().croppingItem);
    EXPECT_EQ(sideRed(state().idSelection, IDDocumentSide::back), 71);
    EXPECT_EQ(qRed(state().idSelection.originalImages[1].pixel(0, 0)), 70);
    EXPECT_TRUE(state().idSelection.croppedFlags[1]);
    EXPECT_EQ(sideRed(state().idSelection, IDDocumentSide::front), 40);
}

// Goes from one side to both, then replaces a side, and finally uses the result card's retry with
// another output type.
TEST_F(ScanOCRModelIDTest, TheOutputNeedsBothSidesIsMadeOnceAndRecordedOnce)
{
    // Only the front: nothing happens at all.
    loadSide(IDDocumentSide::front, pngBytes(colourPage(40)));
    m_model->generateIDOutput();
    EXPECT_FALSE(state().isProcessing);
    EXPECT_FALSE(state().error);
    EXPECT_TRUE(outputs().isEmpty());

    loadSide(IDDocumentSide::back, pngBytes(colourPage(50)));
    m_model->generateIDOutput();
    m_model->generateIDOutput(); // busy: ignored
    waitIdle();
    ASSERT_EQ(outputs().size(), 1);
    ASSERT_TRUE(state().resultURL);
    // The state, the folder and, further down, the history entry must all name the same file.
    EXPECT_EQ(QFileInfo(*state().resultURL).fileName(), outputs().first());
    EXPECT_TRUE(outputs().first().startsWith(QStringLiteral("id-document-")));
    EXPECT_TRUE(outputs().first().endsWith(QStringLiteral(".jpg")));
    const QList<ProcessedItemPtr> items = ProcessingHistoryStore(m_history->mainContext()).items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first()->toolID(), QStringLiteral("scan-ocr"));
    EXPECT_EQ(items.first()->fileName(), outputs().first());

    // A new front hides the result card and keeps the back.
    loadSide(IDDocumentSide::front, pngBytes(colourPage(41)));
    // The old output shows the previous front, so it no longer matches what is selected.
    EXPECT_FALSE(state().resultURL);
    EXPECT_EQ(sideRed(state().idSelection, IDDocumentSide::back), 50);

    // The result card's run-again makes the ID output in this mode.
    m_model->setOutput(IDScanOutput::twoPagePDF);
    // The retry follows the mode: here it makes an ID output of the type just set, where document
    // mode would make the PDF of the pages.
    m_model->retryOutput();
    waitIdle();
    ASSERT_TRUE(state().resultURL);
    EXPECT_TRUE(QFileInfo(*state().resultURL).fileName().startsWith(QStringLiteral("id-document-two-page-")));
    EXPECT_EQ(records(), 2);
}

// Makes the output twice, with no watermark at scale 2.0 and with three spaces at 3.0. Equal bytes
// mean that blanks count as no watermark and that 3.0 is held at the upper limit of 2.0.
TEST_F(ScanOCRModelIDTest, ABlankWatermarkAndAnOversizedScaleGiveTheSameFileAsNoneAndTheLargest)
{
    fillBothSides();
    QList<QByteArray> files;
    for (const auto& [watermark, scale] : {std::pair{QString(), 2.0}, std::pair{QStringLiteral("   "), 3.0}}) {
        m_model->setWatermark(watermark);
        m_model->setCardScale(scale);
        m_model->generateIDOutput();
        waitIdle();
        ASSERT_TRUE(state().resultURL);
        QFile file(*state().resultURL);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        files << file.readAll();
    }
    EXPECT_EQ(files[0], files[1]);
}

// Separates two failures with the same error: a refused history entry leaves the file in place,
// and a blocked folder yields none.
TEST_F(ScanOCRModelIDTest, AFailedWriteOrHistoryShowsTheErrorWithoutAResultCard)
{
    fillBothSides();
    // The history refuses: the file stays, unrecorded and without a result card.
    ASSERT_TRUE(refuseHistoryInserts(historyPath()));
    m_model->generateIDOutput();
    waitIdle();
    EXPECT_EQ(state().error, ProcessingError::unableToWrite());
    EXPECT_FALSE(state().resultURL);
    // The file was written before the history was asked, so it remains although no card points to
    // it.
    EXPECT_EQ(outputs().size(), 1);

    // An output folder that cannot be made: no file.
    m_model->dismissError();
    // Removes the file of the first half together with the folder, to make room for the plain file
    // that blocks the path.
    QDir(outputFolder()).removeRecursively();
    QFile blocker(outputFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_model->generateIDOutput();
    waitIdle();
    EXPECT_EQ(state().error, ProcessingError::unableToWrite());
    EXPECT_FALSE(state().resultURL);
}
