/*
 * Drives the page organizer view through its grid and list layouts and checks that clicks on
 * cards, rows and toolbar buttons change the model's list of pages as expected. The page list is
 * one widget that draws its own controls, so the tests ask it for the rectangle of a part and
 * click there, while the surrounding buttons are found by object name. Positions are places in the
 * current arrangement; originalPageIndex says which source page sits there, and the two drift
 * apart after a move. Import, export and rendering are waited for before their results are read.
 */
#include "Features/Documents/PDFPageOrganizerView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Features/Documents/PDFPageOrganizerList.h"
#include "Features/Documents/PDFPagePreviewDialog.h"
#include "Core/Services/PDFPageRenderer.h"
#include "Shared/Components/DocumentImportActionButton.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Support/PDFTestFiles.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets a new view, history database and output path inside its own temporary directory,
// so no state carries over from one test to the next.
class PDFPageOrganizerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        OrganizerModel::Environment environment;
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        // Captures a raw pointer, so the history has to be created before the view and destroyed
        // after it. The order of the members below sees to the second part.
        environment.history = [history = m_history.get()] { return &history->mainContext(); };
        environment.workingRoot = m_dir.path();
        m_view = std::make_unique<PDFPageOrganizerView>(new OrganizerModel(environment));
        m_view->resize(820, 1500);
        m_view->show();
    }
    OrganizerModel* model() const { return m_view->model(); }
    PDFPageOrganizerList* pages() const { return m_view->pageList(); }
    bool shown(const QString& name) const
    {
        auto* widget = m_view->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(m_view.get());
    }
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        // Uses EXPECT because an ASSERT cannot be used in a function that returns a value. A
        // missing widget is reported by name and the caller receives null.
        auto* widget = m_view->findChild<T*>(name);
        EXPECT_TRUE(widget) << name.toStdString();
        return widget;
    }
    void importDrawn(int count)
    {
        const QString path = m_dir.filePath(QStringLiteral("Quarterly report.pdf"));
        PDFTestFiles::writeDrawn(path, count);
        model()->importPDF(path);
        ASSERT_TRUE(RealWait::until([&] { return !model()->state().isImporting; }));
        // Widgets and rows added during the import take their places on the next turn of the event
        // loop, and clicks need their final positions.
        QCoreApplication::processEvents();
    }
    void click(int position, PDFPageOrganizerList::Part part)
    {
        // A part that is not offered at a position has a null rectangle. The check stops the
        // click, which would otherwise land near the viewport's corner and perhaps hit something
        // else.
        const QRect rect = pages()->partRect(position, part);
        ASSERT_FALSE(rect.isNull()) << position << " " << int(part);
        QTest::mouseClick(pages()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void waitForPictures()
    {
        // Waits for the pictures first and then lets the event loop run for 50 ms, so that they
        // are painted before a screenshot is taken.
        EXPECT_TRUE(RealWait::until([&] { return pages()->renderer()->pendingCount() == 0; }));
        QTest::qWait(50);
    }
    QList<qint64> sources() const
    {
        // Gives the source index at each position in the current order, so a move shows up as a
        // changed sequence.
        QList<qint64> list;
        for (const PDFPageItem& item : model()->state().items)
            list << item.originalPageIndex;
        return list;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<PDFPageOrganizerView> m_view;
};

} // namespace

TEST_F(PDFPageOrganizerViewTest, GridCardsActOnTheirPagesAndTheToolbarFollowsTheSelection)
{
    EXPECT_TRUE(shown(QStringLiteral("pdf-organizer-import")));
    EXPECT_EQ(find<DocumentImportActionButton>(QStringLiteral("pdf-organizer-import"))->titleKey(),
              QStringLiteral("pdf-compression.select-pdf"));
    // Before an import the file row, the pages and the export button are all absent or hidden;
    // shown treats both alike.
    for (const char* name : {"pdf-organizer-file", "pdf-organizer-pages", "pdf-organizer-export"})
        EXPECT_FALSE(shown(QString::fromLatin1(name))) << name;

    importDrawn(6);
    EXPECT_EQ(find<DocumentImportActionButton>(QStringLiteral("pdf-organizer-import"))->titleKey(),
              QStringLiteral("pdf-compression.replace-pdf"));
    // The picked file's own name, never the private copy's.
    EXPECT_EQ(find<QLabel>(QStringLiteral("pdf-organizer-file-name"))->text(), u"Quarterly report.pdf");
    EXPECT_TRUE(QFileInfo(*model()->state().inputURL).fileName().startsWith(QStringLiteral("organize-source-")));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("pdf-organizer-mode-grid"))->isChecked());
    EXPECT_FALSE(shown(QStringLiteral("pdf-organizer-edit")));
    EXPECT_EQ(pages()->model()->rowCount(), 6);
    // The thumbnails come from the working copy.
    EXPECT_EQ(pages()->renderer()->documentPath(), *model()->state().inputURL);

    // Grid cards: no left on the first, no right on the last.
    EXPECT_TRUE(pages()->partRect(0, PDFPageOrganizerList::Part::Earlier).isNull());
    EXPECT_TRUE(pages()->partRect(5, PDFPageOrganizerList::Part::Later).isNull());
    // Source page 1 is turned, then page 0 is moved later twice: 0, 1, 2 becomes 1, 0, 2 and then
    // 1, 2, 0. The turn travels with its page, so the 90 degrees are found at position 0
    // afterwards.
    click(1, PDFPageOrganizerList::Part::Rotate);
    click(0, PDFPageOrganizerList::Part::Later);
    click(1, PDFPageOrganizerList::Part::Later);
    EXPECT_EQ(sources(), (QList<qint64>{1, 2, 0, 3, 4, 5}));
    EXPECT_EQ(model()->state().items[0].rotationAngle, 90);

    // Nothing selected: only "rotate all"; a selection brings the other three.
    EXPECT_TRUE(shown(QStringLiteral("pdf-organizer-rotate-all")));
    EXPECT_FALSE(shown(QStringLiteral("pdf-organizer-delete")));
    click(3, PDFPageOrganizerList::Part::SelectionMark);
    click(4, PDFPageOrganizerList::Part::SelectionMark);
    EXPECT_EQ(model()->selectedCount(), 2);
    EXPECT_FALSE(shown(QStringLiteral("pdf-organizer-rotate-all")));
    for (const char* name : {"pdf-organizer-rotate-selected", "pdf-organizer-duplicate", "pdf-organizer-delete"})
        EXPECT_TRUE(shown(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("pdf-organizer-delete"))->isEnabled());
    QCoreApplication::processEvents(); // widgets added to a shown layout appear on the next turn
    EXPECT_TRUE(shown(QStringLiteral("pdf-organizer-chip-%1").arg(int(OrganizerQuickSelection::Clear))));
    find<QPushButton>(QStringLiteral("pdf-organizer-chip-%1").arg(int(OrganizerQuickSelection::All)))->click();
    // Deleting everything would leave no page, so with all pages selected the delete button is
    // disabled and the hint about keeping one is shown.
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("pdf-organizer-delete"))->isEnabled());
    EXPECT_TRUE(shown(QStringLiteral("pdf-organizer-keep-one")));
    // The chip replaces the full selection with half of the pages. That makes deletion possible
    // again: three of six go.
    find<QPushButton>(QStringLiteral("pdf-organizer-chip-%1").arg(int(OrganizerQuickSelection::Odd)))->click();
    find<QPushButton>(QStringLiteral("pdf-organizer-rotate-selected"))->click();
    EXPECT_EQ(model()->state().items[2].rotationAngle, 90);
    find<QPushButton>(QStringLiteral("pdf-organizer-delete"))->click();
    EXPECT_EQ(pages()->model()->rowCount(), 3);
    EXPECT_TRUE(shown(QStringLiteral("pdf-organizer-undo")));
    // Undo brings back the deleted pages and then disappears, as that one step has been used.
    find<QPushButton>(QStringLiteral("pdf-organizer-undo"))->click();
    EXPECT_EQ(pages()->model()->rowCount(), 6);
    EXPECT_FALSE(shown(QStringLiteral("pdf-organizer-undo")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("pdf-organizer-summary"))->text(), model()->summaryText());
    waitForPictures();
    saveScreenshot(m_view.get(), QStringLiteral("pdf-organizer-grid"));

    // The preview: the page as turned, titled with its source page; Escape closes it.
    click(0, PDFPageOrganizerList::Part::Thumbnail);
    ASSERT_TRUE(m_view->previewDialog());
    // Position 0 holds source index 1 after the moves above, so the dialog opens index 1 and its
    // title says 2. The preview follows the source page, not the position.
    EXPECT_EQ(m_view->previewDialog()->pageIndex(), 1);
    EXPECT_EQ(m_view->previewDialog()->windowTitle(), AppLocalization::format(QStringLiteral("第 %lld 页详情"), {2}));
    ASSERT_TRUE(RealWait::until([&] { return m_view->previewDialog()->showsPage(); }));
    saveScreenshot(m_view->previewDialog(), QStringLiteral("pdf-organizer-preview"));
    QTest::keyClick(m_view->previewDialog(), Qt::Key_Escape);
    ASSERT_TRUE(RealWait::until([&] { return !model()->state().previewItem; }));
}

TEST_F(PDFPageOrganizerViewTest, ListRowsDragAndDeleteInEditModeAndExportShowsTheResult)
{
    importDrawn(5);
    find<QPushButton>(QStringLiteral("pdf-organizer-mode-list"))->click();
    EXPECT_EQ(model()->state().viewMode, OrganizerViewMode::List);
    EXPECT_TRUE(shown(QStringLiteral("pdf-organizer-edit")));
    // Rows offer a delete control only in edit mode, so its rectangle is null here; the same part
    // is clicked further down, once editing is on.
    EXPECT_TRUE(pages()->partRect(0, PDFPageOrganizerList::Part::Delete).isNull());
    click(2, PDFPageOrganizerList::Part::Rotate);
    click(2, PDFPageOrganizerList::Part::Rotate);
    // Changes the order to 1, 0, 2, 3, 4, which is where the drag below starts from.
    click(0, PDFPageOrganizerList::Part::Later);
    click(4, PDFPageOrganizerList::Part::SelectionMark);
    waitForPictures();
    saveScreenshot(m_view.get(), QStringLiteral("pdf-organizer-list"));

    // Edit mode: a row dragged below the last one goes to the end; its delete control deletes.
    find<QPushButton>(QStringLiteral("pdf-organizer-edit"))->click();
    ASSERT_TRUE(pages()->isEditing());
    const QRect first = pages()->visualRect(pages()->model()->index(0, 0));
    const QRect last = pages()->visualRect(pages()->model()->index(4, 0));
    QWidget* viewport = pages()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, first.center());
    // The event is built by hand so that it reports the left button as held during the move. The
    // target is a third of a row below the last row's centre: still inside that row but in its
    // lower half, so the drop goes after it and not before it.
    QMouseEvent move(QEvent::MouseMove, QPointF(last.center() + QPoint(0, last.height() / 3)),
                     viewport->mapToGlobal(QPointF(last.center())), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, last.center() + QPoint(0, last.height() / 3));
    // Source page 1 was in the first row and is now at the end. Deleting position 0 then removes
    // source page 0 and leaves four pages.
    EXPECT_EQ(sources(), (QList<qint64>{0, 2, 3, 4, 1}));
    click(0, PDFPageOrganizerList::Part::Delete);
    EXPECT_EQ(sources(), (QList<qint64>{2, 3, 4, 1}));

    // Export: the arrangement as a new PDF, recorded and shown; an edit hides it.
    auto* exportButton = find<PrimaryToolActionButton>(QStringLiteral("pdf-organizer-export"));
    QTest::mouseClick(exportButton, Qt::LeftButton);
    ASSERT_TRUE(RealWait::until([&] { return !model()->state().isProcessing; }));
    // The processing flag can clear before the result card has been laid out, so pending events
    // are handled before the card is looked for.
    QCoreApplication::processEvents();
    ASSERT_TRUE(m_view->resultCard());
    EXPECT_TRUE(m_view->resultCard()->isVisibleTo(m_view.get()));
    EXPECT_EQ(PDFTestFiles::pageCount(*model()->state().resultURL), 4);
    // Turning a page makes the exported file out of date, so the view drops the result card
    // altogether and resultCard() returns null.
    click(0, PDFPageOrganizerList::Part::Rotate);
    EXPECT_FALSE(m_view->resultCard());
}

TEST_F(PDFPageOrganizerViewTest, FiveThousandPagesOpenWithoutRenderingThemAll)
{
    const QString path = m_dir.filePath(QStringLiteral("long.pdf"));
    PDFTestFiles::write(path, 5000, QStringLiteral("L"));
    model()->importPDF(path);
    ASSERT_TRUE(RealWait::until([&] { return !model()->state().isImporting; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(pages()->model()->rowCount(), 5000);
    EXPECT_TRUE(RealWait::until([&] { return pages()->renderer()->pendingCount() == 0; }));
    // Only the pages in view were rendered: far fewer pictures than pages.
    const qint64 onePicture =
        qint64(PDFPageOrganizerList::kThumbnailWidth) * PDFPageOrganizerList::kThumbnailHeight * 4;
    // A pending count of 0 is also true when nothing was ever requested, so this line proves that
    // some pages were rendered.
    EXPECT_GT(pages()->renderer()->cachedBytes(), 0);
    // The limit of 200 pictures leaves ample room for a tall window, yet is a twenty-fifth of what
    // 5000 full-size thumbnails would take.
    EXPECT_LT(pages()->renderer()->cachedBytes(), 200 * onePicture);
    // Switching the layout must keep all the rows, even for a document of this length.
    find<QPushButton>(QStringLiteral("pdf-organizer-mode-list"))->click();
    EXPECT_EQ(pages()->model()->rowCount(), 5000);
}
