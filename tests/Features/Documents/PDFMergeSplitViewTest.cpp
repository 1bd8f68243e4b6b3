/*
 * Drives the merge and split view with mouse clicks and typed text on real PDF files, then checks
 * the model's state, the visible widgets and the files written. SetUp wires the model to an
 * exporter, a history database and a working root that all sit in one temporary directory.
 * Importing, processing, zipping and page rendering end later than the call that starts them, so
 * the helpers wait on a state flag or a pending count before a test reads the outcome. The strip
 * counts pages from 1, while the renderer and the preview count from 0.
 */
#include "Features/Documents/PDFMergeSplitView.h"

#include "Core/Services/HistoryContainer.h"
#include "Features/Documents/PDFPagePreviewDialog.h"
#include "Core/Services/PDFPageRenderer.h"
#include "Features/Documents/PDFPageStrip.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Support/PDFTestFiles.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Widgets are found by object name, so the names used here have to match those the view sets. An
// ASSERT inside a helper such as importAndWait leaves only that helper: the failure is recorded,
// but the calling test runs on.
class PDFMergeSplitViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        PDFMergeSplitModel::Environment environment;
        // The environment holds functions, not objects. The exporter is built afresh on each call,
        // and the history function goes through a raw pointer, so m_history must exist before the
        // view and outlive it.
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        environment.history = [history = m_history.get()] { return &history->mainContext(); };
        environment.workingRoot = m_dir.path();
        m_view = std::make_unique<PDFMergeSplitView>(new PDFMergeSplitModel(environment));
        m_view->resize(820, 1500);
        m_view->show();
    }
    PDFMergeSplitModel* model() const { return m_view->model(); }
    bool shown(const QString& name) const
    {
        // A widget that does not exist counts as not shown. isVisibleTo asks about the view, not
        // the screen, so a widget scrolled out of sight still counts as shown.
        auto* widget = m_view->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(m_view.get());
    }
    QString drawn(const QString& name, int pages, bool landscapeFirst = false)
    {
        const QString path = m_dir.filePath(name);
        PDFTestFiles::writeDrawn(path, pages, landscapeFirst);
        return path;
    }
    void importAndWait(const QStringList& paths)
    {
        model()->importPDFs(paths);
        ASSERT_TRUE(RealWait::until([&] { return !model()->state().isImporting; }));
        // Rows added to a shown list appear on the next turn of the event loop.
        QCoreApplication::processEvents();
    }
    void pressActionAndWait()
    {
        auto* action = m_view->findChild<PrimaryToolActionButton*>(QStringLiteral("pdf-merge-split-action"));
        ASSERT_TRUE(action);
        // The second click may arrive while the first run is still going. The counts checked
        // later, such as one history record after one merge, hold only if a double press starts a
        // single run.
        QTest::mouseClick(action, Qt::LeftButton);
        QTest::mouseClick(action, Qt::LeftButton);
        ASSERT_TRUE(RealWait::until([&] { return !model()->state().isProcessing; }));
    }
    // Waits until the strip has rendered what it shows.
    void waitForStrip()
    {
        PDFPageStrip* strip = m_view->pageStrip();
        // The event loop runs for 50 ms first so that the strip can paint and ask for its pages.
        // Without it the pending count could be 0 simply because nothing had been requested yet.
        QTest::qWait(50);
        ASSERT_TRUE(RealWait::until([&] { return strip->renderer()->pendingCount() == 0; }));
        QCoreApplication::processEvents();
    }
    void scrollTo(const QString& name)
    {
        auto* scroll = m_view->findChild<QScrollArea*>(QStringLiteral("pdf-merge-split-scroll"));
        auto* target = m_view->findChild<QWidget*>(name);
        if (scroll && target)
            scroll->ensureWidgetVisible(target, 0, 0);
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order: the view first, then the history its environment
    // points to, and last the directory that holds the database file. Keep this order.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<PDFMergeSplitView> m_view;
};

} // namespace

TEST_F(PDFMergeSplitViewTest, MergeListOrdersFilesAndWritesOneRecord)
{
    EXPECT_FALSE(shown("pdf-merge-split-files"));
    EXPECT_FALSE(shown("pdf-merge-split-action"));
    importAndWait({drawn("a.pdf", 2), drawn("b.pdf", 3), drawn("c.pdf", 1)});
    EXPECT_TRUE(shown("pdf-merge-split-files"));
    // The first row has no "up" and the last no "down", as neither move has anywhere to go. With
    // three files these are rows 0 and 2.
    EXPECT_FALSE(shown("pdf-merge-split-up-0"));
    EXPECT_FALSE(shown("pdf-merge-split-down-2"));
    EXPECT_TRUE(shown("pdf-merge-split-down-0"));
    EXPECT_FALSE(shown("pdf-merge-split-pages"));
    auto* pages = m_view->findChild<QLabel*>(QStringLiteral("pdf-merge-split-file-pages-1"));
    ASSERT_TRUE(pages);
    EXPECT_TRUE(pages->text().contains(QStringLiteral("3")));
    // Moving row 0 down swaps a.pdf (2 pages) with b.pdf (3 pages), so the counts go from 2, 3, 1
    // to 3, 2, 1.
    QTest::mouseClick(m_view->findChild<QPushButton*>(QStringLiteral("pdf-merge-split-down-0")), Qt::LeftButton);
    EXPECT_EQ(model()->state().pageCounts, (QList<qint64>{3, 2, 1}));
    // Rows name the picked files, never their private copies; a second "a.pdf" is told apart.
    QDir(m_dir.path()).mkpath(QStringLiteral("again"));
    // The second a.pdf needs its own subdirectory, or it would overwrite the first one on disk. A
    // later import adds to the end of the list, so it becomes row 3 and the earlier reordering
    // stays.
    importAndWait({drawn(QStringLiteral("again/a.pdf"), 1)});
    QStringList names;
    for (int i = 0; i < 4; ++i)
        names << m_view->findChild<QLabel*>(QStringLiteral("pdf-merge-split-file-%1").arg(i))->text();
    EXPECT_EQ(names, (QStringList{QStringLiteral("b.pdf"), QStringLiteral("a.pdf"), QStringLiteral("c.pdf"),
                                  QStringLiteral("a (2).pdf")}));
    m_view->findChild<QPushButton*>(QStringLiteral("pdf-merge-split-remove-3"))->click();
    saveScreenshot(m_view.get(), QStringLiteral("pdf-merge-split-merge"));

    pressActionAndWait();
    ASSERT_EQ(model()->state().resultURLs.size(), 1);
    // Row 3 was removed before the merge, so the result has 3 + 2 + 1 = 6 pages; with it there
    // would be 7.
    EXPECT_EQ(PDFTestFiles::pageCount(model()->state().resultURLs[0]), 6);
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 1);
    EXPECT_TRUE(m_view->resultCard());
    // A merge gives one file, so neither the zip button nor the per-range rows of a split appear.
    EXPECT_FALSE(shown("pdf-merge-split-zip"));
    EXPECT_FALSE(shown("pdf-merge-split-result-ranges"));
}

TEST_F(PDFMergeSplitViewTest, SplitChosenOnTheStripWithResultRowsAndZip)
{
    QTest::mouseClick(m_view->findChild<QPushButton*>(QStringLiteral("pdf-merge-split-mode-1")), Qt::LeftButton);
    ASSERT_EQ(model()->state().mode, PDFMergeSplitMode::Split);
    importAndWait({drawn("report.pdf", 9, true)});
    ASSERT_TRUE(shown("pdf-merge-split-pages"));
    PDFPageStrip* strip = m_view->pageStrip();
    waitForStrip();

    // Taps on the strip rewrite the text; the text field drives the selection back.
    for (const qint64 page : {3, 4, 7})
        QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, strip->cellRect(page).center());
    // Page 1 is already selected after an import, so clicking 3, 4 and 7 gives 1, 3, 4, 7.
    // Neighbouring pages are joined into one range, hence "3-4".
    EXPECT_EQ(model()->state().rangesText, QStringLiteral("1, 3-4, 7"));
    auto* field = m_view->findChild<QLineEdit*>(QStringLiteral("pdf-merge-split-ranges"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("1, 3-4, 7"));
    field->selectAll();
    // The selected text is replaced by what is typed. Page 12 lies past the end of the 9-page
    // file, so the message appears and the action is disabled.
    QTest::keyClicks(field, QStringLiteral("1-2, 12"));
    EXPECT_TRUE(shown("pdf-merge-split-range-validation"));
    EXPECT_TRUE(
        m_view->findChild<PrimaryToolActionButton*>(QStringLiteral("pdf-merge-split-action"))->isActionDisabled());
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("1-2, 5, 8-9"));
    EXPECT_FALSE(shown("pdf-merge-split-range-validation"));
    EXPECT_EQ(model()->state().selectedPages, (QSet<qint64>{1, 2, 5, 8, 9}));

    pressActionAndWait();
    // Each range becomes its own file with its own history record: "1-2", "5" and "8-9" make
    // three, although five pages are selected.
    ASSERT_EQ(model()->state().resultURLs.size(), 3);
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 3);
    ASSERT_TRUE(shown("pdf-merge-split-result-ranges"));
    auto* firstRow = m_view->findChild<QLabel*>(QStringLiteral("pdf-merge-split-result-range-0"));
    ASSERT_TRUE(firstRow);
    EXPECT_TRUE(firstRow->text().contains(QFileInfo(model()->state().resultURLs[0]).fileName()));
    ASSERT_TRUE(shown("pdf-merge-split-zip"));
    QTest::mouseClick(m_view->findChild<QPushButton*>(QStringLiteral("pdf-merge-split-zip")), Qt::LeftButton);
    ASSERT_TRUE(RealWait::until([&] { return !model()->state().isCreatingZip; }));
    EXPECT_TRUE(model()->state().zipArchiveURL);
    EXPECT_TRUE(shown("pdf-merge-split-zip-result"));
    // Zipping bundles results that are already recorded, so the history stays at 3.
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 3);
    waitForStrip();
    scrollTo(QStringLiteral("pdf-merge-split-pages"));
    saveScreenshot(m_view.get(), QStringLiteral("pdf-merge-split-split-results"));
}

TEST_F(PDFMergeSplitViewTest, PreviewButtonOpensThePageAndClosingClearsIt)
{
    model()->setMode(PDFMergeSplitMode::Split);
    importAndWait({drawn("three.pdf", 3)});
    PDFPageStrip* strip = m_view->pageStrip();
    waitForStrip();
    // The preview button lies on the page's cell but must not act as a tap on the cell. Page 3 on
    // the strip is index 2 in the state and the dialog, and the dialog's title turns it back into
    // 3.
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, strip->previewButtonRect(3).center());
    EXPECT_EQ(model()->state().previewPageIndex, std::optional<qint64>(2));
    EXPECT_EQ(model()->state().selectedPages, QSet<qint64>{1}); // the selection is left alone
    PDFPagePreviewDialog* preview = m_view->previewDialog();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->pageIndex(), 2);
    EXPECT_TRUE(preview->windowTitle().contains(QStringLiteral("3")));
    ASSERT_TRUE(RealWait::until([&] { return preview->showsPage(); }));
    saveScreenshot(preview, QStringLiteral("pdf-merge-split-preview"));
    QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("pdf-page-preview-done")), Qt::LeftButton);
    EXPECT_FALSE(model()->state().previewPageIndex);
    // The state is cleared within the click, but the dialog itself may go away only on a later
    // turn of the event loop, so this has to wait.
    ASSERT_TRUE(RealWait::until([&] { return !m_view->previewDialog(); }));

    // A page that is not there shows the unavailable view.
    PDFPagePreviewDialog missing(model()->state().urls.first(), 7);
    // Index 7 is past the end of the three-page file. The title still names page 8, the index plus
    // one.
    ASSERT_TRUE(RealWait::until([&] { return missing.showsUnavailable(); }));
    EXPECT_TRUE(missing.windowTitle().contains(QStringLiteral("8")));
}

TEST_F(PDFMergeSplitViewTest, TenThousandPagesOpenWithoutRenderingThemAll)
{
    const QString path = m_dir.filePath(QStringLiteral("long.pdf"));
    PDFTestFiles::write(path, 10000, QStringLiteral("L"));
    model()->setMode(PDFMergeSplitMode::Split);
    importAndWait({path});
    PDFPageStrip* strip = m_view->pageStrip();
    ASSERT_EQ(strip->pageCount(), 10000);
    waitForStrip();
    // Only the cells on screen asked for their pages.
    EXPECT_TRUE(strip->renderer()->page(0));
    // Index 9999 is the last page, which stays far outside the viewport until the scroll bar is
    // moved to its maximum.
    EXPECT_FALSE(strip->renderer()->page(9999));
    strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    waitForStrip();
    EXPECT_TRUE(strip->renderer()->page(9999));
    // The click also shows that cellRect follows the scroll position: the last cell can be hit
    // only after scrolling. Page 1 stays selected from the import, and the gap keeps the two pages
    // as separate ranges.
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, strip->cellRect(10000).center());
    EXPECT_EQ(model()->state().rangesText, QStringLiteral("1, 10000"));
}
