/*
 * Operates the signature and watermark screen as a user would, by clicking and typing into widgets
 * found by object name, and checks that the visible cards, labels and preview follow the model's
 * state. A function that returns a prepared path takes the place of the file dialog, and history
 * and settings live in a temporary directory. Clicks change the state at once, but imports,
 * preview pages and exports finish later and have to be waited for. One test walks through the
 * whole screen in order, each step building on the one before; the other covers drawing a
 * signature.
 */
#include "Features/Documents/PDFSignatureWatermarkView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/SettingsStore.h"
#include "Features/Documents/PDFWatermarkLivePreview.h"
#include "Features/Documents/SignatureDrawing.h"
#include "Features/Documents/SignaturePad.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Support/FakePhotoPicker.h"
#include "Support/PDFTestFiles.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The view is declared after the history and the settings and so is destroyed before them, which
// its model needs because it holds plain pointers to both.
class PDFSignatureWatermarkViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.ini")));
        PDFSignatureWatermarkModel::Environment environment;
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        environment.history = [history = m_history.get()] { return &history->mainContext(); };
        environment.workingRoot = m_dir.path();
        environment.settings = m_settings.get();
        auto* model = new PDFSignatureWatermarkModel(std::make_shared<FakePhotoPicker>(), environment);
        // The path is read when the import button is clicked, so a test sets m_nextPick first. An
        // empty path stands for a cancelled dialog.
        m_view = std::make_unique<PDFSignatureWatermarkView>(model, [this](QWidget*) { return m_nextPick; });
        m_view->resize(760, 2200);
        m_view->show();
    }
    void TearDown() override { ReviewRequestService::setActiveWindowCheck({}); }

    PDFSignatureWatermarkModel* model() const { return m_view->model(); }
    // Gives null when no child has that name and type. Callers that use the result directly depend
    // on the object name being right.
    template <typename T = QWidget>
    T* child(const QString& name) const
    {
        return m_view->findChild<T*>(name);
    }
    // Asks whether the widget would be visible if the view were, so a hidden card also hides what
    // is inside it, while being scrolled out of sight doesn't count. A name that isn't found reads
    // as not shown, so a check for hidden passes for a missing widget too.
    bool shown(const QString& name) const
    {
        QWidget* widget = child(name);
        return widget && widget->isVisibleTo(m_view.get());
    }
    // Goes through the button and the prepared path, then waits twice: for the working copy, then
    // for the preview to finish loading it. The first wait looks for any inputURL at all, so it is
    // meaningful only for the first import in a test.
    void importDocument(int pages)
    {
        m_nextPick = m_dir.filePath(QStringLiteral("会议纪要.pdf"));
        PDFTestFiles::writeText(m_nextPick, pages);
        child<QAbstractButton>(QStringLiteral("pdf-signature-watermark-import"))->click();
        ASSERT_TRUE(RealWait::until([&] { return model()->state().inputURL.has_value(); }));
        ASSERT_TRUE(RealWait::until([&] { return !m_view->preview()->isLoading(); }));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<PDFSignatureWatermarkView> m_view;
    QString m_nextPick;
};

} // namespace

TEST_F(PDFSignatureWatermarkViewTest, ScreenFollowsTheState)
{
    // Before an import: the hero and the import button only.
    EXPECT_FALSE(shown(QStringLiteral("pdf-signature-watermark-working")));
    // An empty pick must leave the screen as it was, with no document and no error to dismiss.
    m_nextPick.clear();
    child<QAbstractButton>(QStringLiteral("pdf-signature-watermark-import"))->click(); // cancelled
    EXPECT_FALSE(model()->state().inputURL);

    importDocument(3);
    EXPECT_TRUE(shown(QStringLiteral("pdf-signature-watermark-working")));
    // The picked file's own name, never the private copy's.
    EXPECT_EQ(child<QLabel>(QStringLiteral("pdf-signature-watermark-file-name"))->text(), u"会议纪要.pdf");
    EXPECT_TRUE(QFileInfo(*model()->state().inputURL).fileName().startsWith(QStringLiteral("stamp-source-")));
    // Nothing typed, no signature set and none saved: each of these parts appears only once it has
    // something to act on.
    EXPECT_FALSE(shown(QStringLiteral("pdf-signature-watermark-options")));
    EXPECT_FALSE(shown(QStringLiteral("pdf-signature-watermark-signature-card")));
    EXPECT_FALSE(shown(QStringLiteral("pdf-signature-watermark-saved")));

    // A preset fills the field exactly; the options card follows the trimmed text.
    child<QPushButton>(QStringLiteral("pdf-signature-watermark-preset-1"))->click();
    // The preset as the interface's language reads it; those words go onto the pages.
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("pdf-signature-watermark-text"))->text(),
              AppLocalization::string(QStringLiteral("机密文件·严禁外传")));
    // The button's label and the text it fills in are the same translated string, so what the user
    // reads is what gets stamped.
    EXPECT_EQ(child<QPushButton>(QStringLiteral("pdf-signature-watermark-preset-1"))->text(),
              AppLocalization::string(QStringLiteral("机密文件·严禁外传")));
    EXPECT_TRUE(shown(QStringLiteral("pdf-signature-watermark-options")));
    // The starting values are 0.09 for size and 0.25 for opacity.
    EXPECT_EQ(child<QLabel>(QStringLiteral("pdf-signature-watermark-size-value"))->text(), QStringLiteral("9%"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("pdf-signature-watermark-opacity-value"))->text(), QStringLiteral("25%"));
    // The slider counts in ten-thousandths, so 5700 means 0.57. The label shows 56% because
    // percentages are cut rather than rounded.
    child<QSlider>(QStringLiteral("pdf-signature-watermark-opacity"))->setValue(5700);
    EXPECT_EQ(child<QLabel>(QStringLiteral("pdf-signature-watermark-opacity-value"))->text(), QStringLiteral("56%"));
    child<QPushButton>(QStringLiteral("pdf-signature-watermark-position-3"))->click();
    EXPECT_EQ(model()->state().watermarkPosition, PDFWatermarkPosition::Tile);
    auto* field = child<QLineEdit>(QStringLiteral("pdf-signature-watermark-text"));
    // Selected first so that the typed spaces replace the preset instead of being added to it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("  "));
    EXPECT_FALSE(shown(QStringLiteral("pdf-signature-watermark-options")));
    // Trimming decides only whether the options card shows; the preview receives the text exactly
    // as typed.
    EXPECT_EQ(m_view->preview()->inputs().watermark, QStringLiteral("  "));
    // Puts real text back, so the options card and the watermark are there for the screenshots and
    // the export below.
    child<QPushButton>(QStringLiteral("pdf-signature-watermark-preset-1"))->click();

    // The saved signature is offered while none is set, and a quick place shows the notice.
    QImage saved(120, 50, QImage::Format_ARGB32);
    saved.fill(QColor(10, 40, 160));
    // Stored straight into the settings, not through the model. The offer is checked on the next
    // line with no wait, so the screen has to react to the stored value by itself.
    ASSERT_TRUE(SavedSignature::store(*m_settings, saved));
    EXPECT_TRUE(shown(QStringLiteral("pdf-signature-watermark-saved")));
    child<QPushButton>(QStringLiteral("pdf-signature-watermark-saved"))->click();
    EXPECT_TRUE(shown(QStringLiteral("pdf-signature-watermark-signature-card")));
    EXPECT_FALSE(shown(QStringLiteral("pdf-signature-watermark-saved")));
    // A signature at its default place has no placement set, so there is nothing to reset and the
    // notice stays hidden. Choosing a quick place sets one, and the reset button clears it again.
    EXPECT_FALSE(shown(QStringLiteral("pdf-signature-watermark-custom-position")));
    child<QPushButton>(QStringLiteral("pdf-signature-watermark-quick-3"))->click();
    EXPECT_TRUE(shown(QStringLiteral("pdf-signature-watermark-custom-position")));
    child<QPushButton>(QStringLiteral("pdf-signature-watermark-reset-position"))->click();
    EXPECT_FALSE(model()->state().signaturePlacement);
    m_view->preview()->showPage(2);
    // Changing the page starts another load; without this wait the screenshot could catch the
    // preview half ready.
    ASSERT_TRUE(RealWait::until([&] { return !m_view->preview()->isLoading(); }));
    saveScreenshot(m_view.get(), QStringLiteral("pdf-signature-watermark-options"));

    // Export: one result card; any change removes it.
    auto* exportButton = child<PrimaryToolActionButton>(QStringLiteral("pdf-signature-watermark-export"));
    exportButton->click();
    // The card exists only after the run has succeeded, so its appearance marks the end of the
    // export. The history record must be there by then.
    ASSERT_TRUE(RealWait::until([&] { return m_view->resultCard() != nullptr; }));
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 1);
    saveScreenshot(m_view.get(), QStringLiteral("pdf-signature-watermark-result"));
    // Removing the signature changes what would be stamped, so the exported file no longer matches
    // the screen, and its card goes together with the signature's own.
    child<QPushButton>(QStringLiteral("pdf-signature-watermark-remove-signature"))->click();
    EXPECT_FALSE(shown(QStringLiteral("pdf-signature-watermark-results")));
    EXPECT_FALSE(shown(QStringLiteral("pdf-signature-watermark-signature-card")));
}

TEST_F(PDFSignatureWatermarkViewTest, DrawButtonOpensThePadAndItsSignatureArrives)
{
    importDocument(1);
    child<QPushButton>(QStringLiteral("pdf-signature-watermark-draw"))->click();
    SignaturePad* pad = m_view->signaturePad();
    // Stops the test here if the pad didn't open, since the lines below dereference it.
    ASSERT_NE(pad, nullptr);
    // Set before finish(), which turns the strokes into a picture; the size expected below depends
    // on it.
    pad->setRenderScale(2);
    pad->canvas()->beginStroke(QPointF(20, 20));
    pad->canvas()->extendStroke(QPointF(120, 60));
    pad->finish();
    ASSERT_TRUE(model()->state().signature);
    // The picture is cropped to the stroke, not the canvas. The stroke spans 100 × 40, the crop
    // adds 4 in each direction, and scale 2 doubles it: 2 × 104 = 208 and 2 × 44 = 88.
    EXPECT_EQ(model()->state().signature->size(), QSize(208, 88));
    EXPECT_TRUE(shown(QStringLiteral("pdf-signature-watermark-signature-card")));
    // With a signature set, the same button now offers to write it again.
    EXPECT_EQ(child<QPushButton>(QStringLiteral("pdf-signature-watermark-draw"))->accessibleName(),
              AppLocalization::string(QStringLiteral("pdf-stamp.rewrite-signature")));
    // Finishing the pad also saves the signature to the settings, from where it can be offered
    // again later.
    EXPECT_TRUE(SavedSignature::load(*m_settings));
}
