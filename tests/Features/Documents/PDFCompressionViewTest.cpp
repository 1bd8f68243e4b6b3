/*
 * Drives the compression and password screens as a user would, with mouse clicks, typed keys and
 * the clipboard, and checks what the widgets show against the state of the model behind them. The
 * shared fixture gives the models a temporary folder for working copies and exports and a history
 * database in that folder. A test creates the model, hands it to the view, imports a generated PDF
 * through the model, and then finds widgets by object name. Imports and runs finish after the call
 * that starts them, so the steps that depend on them wait on the model's state first. Renaming a
 * widget in a view therefore means renaming it here too.
 */
#include "Features/Documents/PDFCompressionView.h"
#include "Features/Documents/PDFPasswordView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ReviewRequestService.h"
#include "Shared/Components/PDFPreview.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Support/PDFTestFiles.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A document with a heading band and a grainy photo per page, so it compresses well and the
// screenshots show a page.
void writeBrochurePDF(const QString& path, int pages)
{
    {
        // Leaving this inner block destroys the painter first and the writer after it, in reverse
        // order of declaration. The PDF is complete on disk only once painting has ended, so
        // callers can import the file as soon as the function returns.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dots per inch one painter unit is one PDF point, so a full A4 page measures about
        // 595 by 842 units and the sizes below read as points.
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int n = 1; n <= pages; ++n) {
            // A fresh writer already stands on its first page, so asking for another when n is 1
            // would put a blank page in front.
            if (n > 1)
                writer.newPage();
            const QRect page = painter.viewport();
            // The hue moves on by 53 degrees a page, giving 53, 106 and 159 for the first three.
            // The remainder keeps it below 360, as fromHsv requires: page 7 would give 371, which
            // becomes 11.
            painter.fillRect(QRect(0, 0, page.width(), page.height() / 4), QColor::fromHsv((n * 53) % 360, 110, 235));
            QFont font = painter.font();
            font.setPixelSize(40);
            painter.setFont(font);
            painter.drawText(QRect(0, 0, page.width(), page.height() / 4), Qt::AlignCenter,
                             QStringLiteral("Report %1").arg(n));
            // A grainy photo: it takes room in the document, far less as a page picture.
            QImage photo(640, 480, QImage::Format_RGB32);
            // Seeding with the page number makes the noise differ between pages yet come out the
            // same on each run, so file sizes and screenshots stay repeatable.
            QRandomGenerator random{quint32(n)};
            for (int y = 0; y < photo.height(); ++y)
                for (int x = 0; x < photo.width(); ++x)
                    photo.setPixel(x, y,
                                   qRgb(80 + x / 4 + int(random.bounded(40)), 120 + int(random.bounded(40)),
                                        200 - y / 4 + int(random.bounded(40))));
            // The target leaves 60 units free on the left and right, and its height is three
            // quarters of its width, which keeps the 640 by 480 photo in proportion.
            painter.drawImage(QRect(60, page.height() / 3, page.width() - 120, (page.width() - 120) * 3 / 4), photo);
        }
    }
}

// Both screens' tests share this setup. gtest builds a new fixture object for each test, so no
// history record or exported file carries over from one to the next.
class PDFToolViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // The check is static and would outlive the test, so TearDown replaces it with an empty
        // function. Until then it answers that no window is active.
        ReviewRequestService::setActiveWindowCheck([] { return false; });
    }
    void TearDown() override { ReviewRequestService::setActiveWindowCheck({}); }

    // Works for any environment type that has these three members, which is how one helper serves
    // both models. The exporter captures the folder's path by value, but the history function
    // captures a raw pointer, so the container has to outlive the model that calls it.
    template <typename Environment>
    Environment environment()
    {
        Environment environment;
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        environment.history = [history = m_history.get()] { return &history->mainContext(); };
        environment.workingRoot = m_dir.path();
        return environment;
    }
    // isVisibleTo asks whether the widget would be visible if the view were, so a hidden parent in
    // between counts as hidden. A widget that does not exist also counts as not shown, which suits
    // parts that are built later.
    bool shown(QWidget* view, const QString& name) const
    {
        auto* widget = view->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(view);
    }
    // A missing label yields a marker text, so the comparison fails with a readable message and no
    // null pointer is followed.
    QString label(QWidget* view, const QString& name) const
    {
        auto* widget = view->findChild<QLabel*>(name);
        return widget ? widget->text() : QStringLiteral("<missing>");
    }

    // Declared before the history so that it is destroyed after it: the database is closed before
    // its folder is deleted.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
};

} // namespace

TEST_F(PDFToolViewsTest, CompressionScreenShowsOptionsProgressAndSavings)
{
    auto* model = new PDFCompressionModel(environment<PDFCompressionModel::Environment>());
    PDFCompressionView view(model);
    view.resize(760, 1700);
    view.show();
    EXPECT_FALSE(shown(&view, QStringLiteral("pdf-compression-selection")));
    EXPECT_FALSE(shown(&view, QStringLiteral("pdf-compression-results")));

    const QString picked = m_dir.filePath(QStringLiteral("brochure.pdf"));
    writeBrochurePDF(picked, 3);
    model->importPDF(picked);
    // The import ends some time after the call. The selection part and the file name are checked
    // only once the model holds an input.
    ASSERT_TRUE(RealWait::until([&] { return model->state().inputURL.has_value(); }));
    EXPECT_TRUE(shown(&view, QStringLiteral("pdf-compression-selection")));
    // The picked file's own name, never the private copy's.
    EXPECT_EQ(label(&view, QStringLiteral("pdf-compression-file-name")), u"brochure.pdf");
    EXPECT_TRUE(QFileInfo(*model->state().inputURL).fileName().startsWith(QStringLiteral("pdf-compress-original-")));
    // One chip is already marked right after the import, before any click. The chips' object names
    // are these Chinese strings, so they must match the view character for character.
    EXPECT_TRUE(view.findChild<QPushButton*>(QStringLiteral("微信分享 (<10MB)"))->property("selected").toBool());

    // A chip picks its level in the segmented control.
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("邮件附件 (<5MB)")), Qt::LeftButton);
    EXPECT_TRUE(view.findChild<QPushButton*>(QStringLiteral("pdf-compression-level-strong"))->isChecked());
    // The mark leaves the earlier chip when another is picked.
    EXPECT_FALSE(view.findChild<QPushButton*>(QStringLiteral("微信分享 (<10MB)"))->property("selected").toBool());
    // The other direction: a click on the segment itself has to reach the model's compression
    // level.
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("pdf-compression-level-standard")), Qt::LeftButton);
    EXPECT_EQ(model->state().compressionLevel, PDFCompressionLevel::Standard);

    auto* action = view.findChild<PrimaryToolActionButton*>(QStringLiteral("pdf-compression-action"));
    QTest::mouseClick(action, Qt::LeftButton);
    // No wait stands between the click and this check, so the run must be flagged while the click
    // is being handled. The next line relies on that too: if isProcessing were set later, its wait
    // would end at once.
    EXPECT_TRUE(shown(&view, QStringLiteral("pdf-compression-progress")));
    ASSERT_TRUE(RealWait::until([&] { return !model->state().isProcessing; }));
    // Widgets added to a shown page appear on the next turn of the event loop.
    QCoreApplication::processEvents();
    // The streamed text prints the model's own error when there is no result, so a failed run
    // explains itself in the test log.
    ASSERT_TRUE(model->state().result) << (model->state().error ? model->state().error->errorDescription().toStdString()
                                                                : "");
    ASSERT_TRUE(model->state().result->isSmaller());
    ASSERT_TRUE(view.resultCard());
    EXPECT_TRUE(shown(&view, QStringLiteral("pdf-compression-savings")));
    EXPECT_TRUE(label(&view, QStringLiteral("pdf-compression-saved-bytes")).startsWith(u'-'));
    // The expected number comes from the model's own helper, so label and model cannot drift
    // apart. Comparing just the end leaves the text in front of the number free.
    EXPECT_TRUE(label(&view, QStringLiteral("pdf-compression-saved-percent"))
                    .endsWith(QString::number(PDFCompressionModel::savedPercent(*model->state().result)) + u'%'));
    EXPECT_FALSE(shown(&view, QStringLiteral("pdf-compression-keep-original")));

    // The preview opens the output and closing it clears the preview field.
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("pdf-compression-preview")), Qt::LeftButton);
    EXPECT_EQ(model->state().previewingURL, model->state().result->outputPath);
    ASSERT_TRUE(view.previewWindow());
    view.previewWindow()->close();
    ASSERT_TRUE(RealWait::until([&] { return !model->state().previewingURL; }));

    auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("pdf-compression-scroll"));
    // Scrolls the savings into view for the picture; the wait after it runs the event loop for 300
    // ms so that scrolling and painting are done.
    scroll->ensureWidgetVisible(view.findChild<QWidget*>(QStringLiteral("pdf-compression-savings")), 0, 0);
    QTest::qWait(300);
    saveScreenshot(&view, QStringLiteral("pdf-compression-result"));

    // A copy that is not smaller: the note instead of the savings.
    const QString tiny = m_dir.filePath(QStringLiteral("tiny.pdf"));
    PDFTestFiles::write(tiny, 1);
    model->importPDF(tiny);
    // The first document may still have inputURL set, so that condition alone could hold at once.
    // The end of importing is what shows that the new file has been taken in.
    ASSERT_TRUE(RealWait::until([&] { return model->state().inputURL && !model->state().isImporting; }));
    model->compress();
    ASSERT_TRUE(RealWait::until([&] { return !model->state().isProcessing; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(&view, QStringLiteral("pdf-compression-keep-original")));
    EXPECT_FALSE(shown(&view, QStringLiteral("pdf-compression-savings")));
    saveScreenshot(&view, QStringLiteral("pdf-compression-not-smaller"));
}

// Takes one document through protecting and then unlocking with the same view and model, so
// leftovers of the first half would show up in the second.
TEST_F(PDFToolViewsTest, PasswordScreenFollowsModeMeterAndPaste)
{
    // A text of 65 characters lies on the clipboard before the view exists, and the paste button
    // must stay hidden after the import. The 13-character text set later brings the button out
    // without a new import.
    QGuiApplication::clipboard()->setText(QString(65, u'x'));
    auto* model = new PDFPasswordModel(environment<PDFPasswordModel::Environment>());
    PDFPasswordView view(model);
    view.resize(760, 1800);
    view.show();
    EXPECT_FALSE(shown(&view, QStringLiteral("pdf-password-selection")));

    const QString picked = m_dir.filePath(QStringLiteral("brochure.pdf"));
    writeBrochurePDF(picked, 2);
    model->importPDF(picked);
    ASSERT_TRUE(RealWait::until([&] { return model->state().inputURL.has_value(); }));
    // A PDF that opens without a password leaves the mode at Protect; the locked result further
    // down switches it to Unlock.
    EXPECT_EQ(model->state().mode, PDFPasswordMode::Protect);
    EXPECT_EQ(label(&view, QStringLiteral("pdf-password-file-name")), u"brochure.pdf");
    EXPECT_FALSE(shown(&view, QStringLiteral("pdf-password-paste")));
    QGuiApplication::clipboard()->setText(QStringLiteral("Tolvane-2026!"));
    ASSERT_TRUE(RealWait::until([&] { return shown(&view, QStringLiteral("pdf-password-paste")); }));
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("pdf-password-paste")), Qt::LeftButton);
    // One press of paste also fills the confirmation field, so nothing has to be typed twice
    // before protecting.
    EXPECT_EQ(view.findChild<QLineEdit*>(QStringLiteral("pdf-password-confirmation"))->text(),
              QStringLiteral("Tolvane-2026!"));
    EXPECT_TRUE(shown(&view, QStringLiteral("pdf-password-strength")));
    EXPECT_TRUE(label(&view, QStringLiteral("pdf-password-strength-title"))
                    .contains(AppLocalization::string(QStringLiteral("强韧"))));
    auto* field = view.findChild<QLineEdit*>(QStringLiteral("pdf-password-field"));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    auto* preview = view.findChild<PDFPreview*>(QStringLiteral("pdf-password-preview"));
    ASSERT_TRUE(preview);
    // The height checked next follows the proportions of the page, so the document has to be
    // loaded first.
    ASSERT_TRUE(RealWait::until([&] { return preview->isLoaded(); }));
    EXPECT_EQ(preview->height(), 481); // an A4 page: 340 × 842 / 595, within 460…520
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("pdf-password-field-eye")), Qt::LeftButton);
    EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
    saveScreenshot(&view, QStringLiteral("pdf-password-protect"));

    auto* action = view.findChild<PrimaryToolActionButton*>(QStringLiteral("pdf-password-action"));
    QTest::mouseClick(action, Qt::LeftButton);
    // A second press straight after the first must not start another run; the single history
    // record below shows that it did not.
    QTest::mouseClick(action, Qt::LeftButton);
    ASSERT_TRUE(RealWait::until([&] { return !model->state().isProcessing; }));
    ASSERT_TRUE(view.resultCard());
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 1);
    // The password does not stay in the field after a successful run. The unlocking part depends
    // on this, as it types into the same field without clearing it.
    EXPECT_TRUE(field->text().isEmpty());
    QTest::qWait(300);
    saveScreenshot(&view, QStringLiteral("pdf-password-protected-result"));

    // The locked result picked again: unlocking, one field, a refused password inline.
    const QString locked = *model->state().resultURL;
    model->importPDF(locked);
    // Waits for the mode and not for inputURL, which may still be set from the first import. The
    // mode changes once the picked file is found to be locked.
    ASSERT_TRUE(RealWait::until([&] { return model->state().mode == PDFPasswordMode::Unlock; }));
    EXPECT_EQ(label(&view, QStringLiteral("pdf-password-file-name")), QFileInfo(locked).fileName());
    EXPECT_FALSE(shown(&view, QStringLiteral("pdf-password-confirmation-row")));
    QTest::keyClicks(field, QStringLiteral("wrong"));
    QTest::mouseClick(action, Qt::LeftButton);
    // The refusal appears in the view itself, and only after the attempt has run, hence the wait.
    ASSERT_TRUE(RealWait::until([&] { return shown(&view, QStringLiteral("pdf-password-validation")); }));
    QTest::qWait(300);
    saveScreenshot(&view, QStringLiteral("pdf-password-unlock-refused"));
}
