/*
 * Tests the sheet that turns dropped or chosen PDFs and pictures into scanned pages. The fixture
 * builds a sheet whose callbacks append a line to one shared list, so a single comparison shows
 * which callbacks ran, in what order and how often. Input arrives by a synthetic drop, a replaced
 * file chooser or a direct loadFromPaths call. Loads finish later, so a test waits until the sheet
 * is idle before it reads their outcome.
 */
#include "Features/Documents/DocumentScannerView.h"

#include "Core/Localization/AppLocalization.h"
#include "Support/PDFTestFiles.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class DocumentScannerViewTest : public ::testing::Test {
protected:
    // A sheet whose callbacks write what they get into `calls`.
    std::unique_ptr<DocumentScannerView> sheet(bool pages = true, bool images = true)
    {
        DocumentScannerView::Callbacks callbacks;
        // A callback that is switched off is left unset, which stands for a caller that supplied
        // only the other one.
        if (pages)
            callbacks.onCompletePages = [this](const QList<ScannedDocumentPage>& list, qint64 leftOut) {
                calls << QStringLiteral("pages %1 left out %2").arg(list.size()).arg(leftOut);
                for (const ScannedDocumentPage& page : list)
                    pageSizes << page.rawImage.size();
            };
        if (images)
            callbacks.onComplete = [this](const QList<QImage>& list, qint64) {
                calls << QStringLiteral("images %1").arg(list.size());
            };
        callbacks.onCancel = [this] { calls << QStringLiteral("cancel"); };
        callbacks.onError = [this](const ProcessingError& error) {
            calls << QStringLiteral("error ") + error.errorDescription();
        };
        auto view = std::make_unique<DocumentScannerView>(callbacks);
        view->resize(520, 400);
        view->show();
        return view;
    }
    QString png(const QString& name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // ASSERT macros work only in functions returning void, so a failed save is recorded here
        // and the path is returned all the same.
        EXPECT_TRUE(image.save(m_dir.filePath(name)));
        return m_dir.filePath(name);
    }
    QString pdf(const QString& name, int pages, QSizeF size = QSizeF(612, 792))
    {
        PDFTestFiles::write(m_dir.filePath(name), pages, QStringLiteral("scan"), size);
        return m_dir.filePath(name);
    }
    static bool drop(DocumentScannerView& view, const QList<QUrl>& urls)
    {
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(30, 30), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &enter);
        // Read between the two events, because the drop has to clear the highlight again, whether
        // it is accepted or refused.
        const bool targeted = view.isTargeted();
        QDropEvent event(QPointF(30, 30), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
        EXPECT_FALSE(view.isTargeted());
        return targeted && event.isAccepted();
    }
    static void waitIdle(DocumentScannerView& view)
    {
        EXPECT_TRUE(RealWait::until([&] { return !view.isLoading(); }));
    }

    QTemporaryDir m_dir;
    QStringList calls;
    QList<QSize> pageSizes;
};

TEST_F(DocumentScannerViewTest, DropOfAPDFAndAPictureDeliversFourPagesThenFourImages)
{
    auto view = sheet();
    saveScreenshot(view.get(), QStringLiteral("scan-import-sheet"));
    ASSERT_TRUE(drop(*view, {QUrl::fromLocalFile(pdf(QStringLiteral("three.pdf"), 3)),
                             QUrl::fromLocalFile(png(QStringLiteral("last.png"), {30, 20}))}));
    // The drop only starts the load: no events have been processed since, so the sheet must still
    // be busy here.
    EXPECT_TRUE(view->isLoading());
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("scan-import-loading"))->isVisible());
    waitIdle(*view);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("pages 4 left out 0"), QStringLiteral("images 4")}));
    // A PDF page of 612 × 792 points comes out at two pixels a point, 1224 × 1584, while the
    // picture keeps its own 30 × 20. The order is that of the dropped files.
    EXPECT_EQ(pageSizes, (QList<QSize>{{1224, 1584}, {1224, 1584}, {1224, 1584}, {30, 20}}));
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("scan-import-choose"))->isVisible());
}

TEST_F(DocumentScannerViewTest, EachInitialiserGetsOnlyItsOwnCallback)
{
    const QString picture = png(QStringLiteral("one.png"), {10, 10});
    auto imagesOnly = sheet(false, true);
    imagesOnly->loadFromPaths({picture});
    waitIdle(*imagesOnly);
    EXPECT_EQ(calls, QStringList{QStringLiteral("images 1")});
    // Both sheets write into the same list, so the first one's entry has to go before the second
    // one loads.
    calls.clear();
    auto pagesOnly = sheet(true, false);
    pagesOnly->loadFromPaths({picture});
    waitIdle(*pagesOnly);
    EXPECT_EQ(calls, QStringList{QStringLiteral("pages 1 left out 0")});
}

TEST_F(DocumentScannerViewTest, ChooserOutcomes)
{
    auto view = sheet();
    auto* choose = view->findChild<QPushButton*>(QStringLiteral("scan-import-choose"));
    // A failure: one onError with the chooser's own error, and no load.
    view->setFileChooser([](QWidget*) {
        return DocumentScannerView::ChooserOutcome{
            .paths = {}, .error = ProcessingError::unreadableFile(QStringLiteral("smb://x")), .dismissed = false};
    });
    // click() runs the chooser before it returns, so the outcome can be checked without waiting.
    choose->click();
    EXPECT_FALSE(view->isLoading());
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("error ")));
    // Dismissed: nothing at all.
    calls.clear();
    view->setFileChooser(
        [](QWidget*) { return DocumentScannerView::ChooserOutcome{.paths = {}, .error = {}, .dismissed = true}; });
    choose->click();
    EXPECT_TRUE(calls.isEmpty());
    // Success without files, or with nothing readable, ends with onCancel.
    for (const QStringList& paths : {QStringList{}, QStringList{m_dir.filePath(QStringLiteral("missing.png"))}}) {
        calls.clear();
        // Captured by value, since the sheet still holds this chooser after the loop variable is
        // gone.
        view->setFileChooser([paths](QWidget*) {
            return DocumentScannerView::ChooserOutcome{.paths = paths, .error = {}, .dismissed = false};
        });
        choose->click();
        waitIdle(*view);
        EXPECT_EQ(calls, QStringList{QStringLiteral("cancel")});
    }
}

TEST_F(DocumentScannerViewTest, DropWithoutLocalFilesIsRefused)
{
    auto view = sheet();
    EXPECT_FALSE(drop(*view, {}));
    EXPECT_FALSE(drop(*view, {QUrl(QStringLiteral("https://example.invalid/a.pdf"))}));
    EXPECT_FALSE(view->isLoading());
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(DocumentScannerViewTest, LongLoadShowsItsCountAndCancelDeliversNothing)
{
    auto view = sheet();
    // Sixty large pages keep the load running long enough to be caught halfway; a short one could
    // end before the cancel button is clicked.
    view->loadFromPaths({pdf(QStringLiteral("long.pdf"), 60, QSizeF(1200, 1600))});
    auto* status = view->findChild<QLabel*>(QStringLiteral("scan-import-loading-text"));
    ASSERT_TRUE(RealWait::until([&] { return view->pagesRead() >= 2; }));
    // Lets updates already queued reach the label before its text is compared with the count.
    QCoreApplication::processEvents();
    EXPECT_TRUE(status->text().contains(QString::number(view->pagesRead()))) << status->text().toStdString();
    saveScreenshot(view.get(), QStringLiteral("scan-import-sheet-loading"));
    auto* cancel = view->findChild<QPushButton*>(QStringLiteral("scan-import-cancel"));
    ASSERT_TRUE(cancel->isVisible());
    cancel->click();
    EXPECT_FALSE(view->isLoading());
    // Work still running on the global pool ends first and its queued events are then delivered,
    // so a late pages or images call would show up in the list after the cancel.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, QStringList{QStringLiteral("cancel")});
}

TEST_F(DocumentScannerViewTest, LoadBeyondTheBudgetHandsOverWhatItLeftOut)
{
    auto view = sheet(true, false);
    // Room for exactly two pages at four bytes a pixel: 1224 × 1584 × 4 is 7,755,264 bytes, twice
    // that 15,510,528. Two pages that fill the limit to the byte must still fit.
    view->setByteLimit(qint64(1224) * 1584 * 4 * 2);
    view->loadFromPaths({pdf(QStringLiteral("five.pdf"), 5), png(QStringLiteral("after.png"), {8, 8})});
    waitIdle(*view);
    // Six items went in, five pages and a picture. Two are delivered, and the other three pages
    // and the picture make the 4 left out; even the 8 × 8 picture finds no room.
    EXPECT_EQ(calls, QStringList{QStringLiteral("pages 2 left out 4")});
}

} // namespace
