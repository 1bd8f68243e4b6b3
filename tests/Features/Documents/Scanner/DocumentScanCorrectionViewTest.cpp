/*
 * Drives the scan correction screen as a user would, with drops, clicks and a spin box, and checks
 * both the widgets and the model behind them. Widgets are found by object name through the shared
 * batch fixture, which also supplies the folder and the history. The main test follows one path:
 * drop two photos, choose filter and lanes, run, read the rows, then reveal the first output. The
 * reveal goes through a static hook, which has to be cleared after each test.
 */
#include "Features/Documents/Scanner/DocumentScanCorrectionView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Support/BatchScreenFixture.h"
#include "Support/DocumentPhotoGenerator.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class DocumentScanCorrectionViewTest : public BatchScreenFixture<DocumentScanCorrectionView> {
protected:
    void SetUp() override
    {
        // The base has to set up first, since the history context used below comes from it.
        BatchScreenFixture::SetUp();
        DocumentScanCorrectionModel::Environment environment;
        environment.history = &m_history->mainContext();
        open(new DocumentScanCorrectionView(new DocumentScanCorrectionModel(environment)));
    }
    // The hook outlives the test, while the function installed in it captures a local string by
    // reference; clearing it prevents a later call from writing to a dead variable.
    void TearDown() override { FileManagerReveal::setShowItems({}); }
    void drop(const QStringList& paths, const QList<QUrl>& extra = {})
    {
        QWidget* card = child<QWidget>("scan-correct-queue");
        // The events keep only a pointer to this object, so it must live until both have been
        // sent.
        QMimeData mime;
        QList<QUrl> urls = extra;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        mime.setUrls(urls);
        // Events are sent straight to the card, without a real drag. Entering must switch the drop
        // highlight on and the drop must switch it off again, which the two checks on
        // isDropTargeted follow.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card, &enter);
        EXPECT_TRUE(m_view->model()->state().isDropTargeted);
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card, &event);
        EXPECT_FALSE(m_view->model()->state().isDropTargeted);
    }
};

} // namespace

TEST_F(DocumentScanCorrectionViewTest, QueueRunSummaryAndRevealThroughTheScreen)
{
    auto* run = child<PrimaryToolActionButton>("scan-correct-run");
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->isActionDisabled());
    EXPECT_TRUE(shown("scan-correct-queue-empty"));
    EXPECT_FALSE(shown("scan-correct-summary"));
    // The file dialog filter offers TIFF but not HEIC, in line with what the queue accepts.
    EXPECT_TRUE(DocumentScanCorrectionView::imageNameFilter().contains(QStringLiteral("*.tiff")));
    EXPECT_FALSE(DocumentScanCorrectionView::imageNameFilter().contains(QStringLiteral("heic")));

    const QString desk = m_dir.filePath(QStringLiteral("Receipt on desk.jpg"));
    ASSERT_TRUE(DocumentPhotoGenerator::documentPhoto(7, 0, QSize(1600, 1200)).image.save(desk));
    const QString blank = m_dir.filePath(QStringLiteral("Empty table.png"));
    ASSERT_TRUE(DocumentPhotoGenerator::blankPhoto(7, 1, QSize(1200, 900)).image.save(blank));
    // Only local files count; a remote address is ignored.
    drop({desk, blank}, {QUrl(QStringLiteral("https://example.com/a.jpg"))});
    // The remote address comes first in the dropped list, so this also shows that it does not stop
    // the local files behind it from being taken.
    ASSERT_EQ(m_view->model()->state().queue.size(), 2);
    EXPECT_FALSE(run->isActionDisabled());
    child<QPushButton>("scan-correct-filter-grayscale")->click();
    EXPECT_EQ(m_view->model()->state().filterMode, DocumentFilterMode::grayscale);
    child<QSpinBox>("scan-correct-lanes")->setValue(3);
    EXPECT_EQ(m_view->model()->state().laneCount, 3);
    saveScreenshot(m_view.get(), QStringLiteral("scan-correct-queue"));

    run->click();
    // Checked straight after the click, before events are processed: the run has to start within
    // the click, and lanes and output folder are locked while it lasts.
    EXPECT_TRUE(shown("scan-correct-running"));
    EXPECT_FALSE(child<QSpinBox>("scan-correct-lanes")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("scan-correct-output")->isEnabled());
    ASSERT_TRUE(RealWait::until([&] { return !m_view->model()->state().isRunning; }));
    EXPECT_TRUE(shown("scan-correct-summary"));
    // Model progress goes from 0 to 1 and the bar shows it in thousandths, so a finished row
    // stands at 1000.
    EXPECT_EQ(child<QProgressBar>("scan-correct-row-progress-0")->value(), 1000);
    // Row numbers in object names start at 0, so this is the blank photo: it gets an output and
    // the fallback status.
    EXPECT_EQ(child<QLabel>("scan-correct-row-result-1")->text(), QStringLiteral("Empty table_corrected.png"));
    EXPECT_EQ(child<QLabel>("scan-correct-row-status-1")->text(),
              AppLocalization::string(QStringLiteral("mac-scancorrect.fallback")));
    saveScreenshot(m_view.get(), QStringLiteral("scan-correct-done"));

    QString revealed;
    // Takes the place of the desktop call: it notes the address and reports success through the
    // callback.
    FileManagerReveal::setShowItems([&](const QString& uri, std::function<void(bool)> finished) {
        revealed = uri;
        finished(true);
    });
    ASSERT_TRUE(shown("scan-correct-reveal"));
    child<QPushButton>("scan-correct-reveal")->click();
    // The address is a URI, in which the spaces of the file name may be percent-encoded, so it is
    // turned back into a local path before comparing.
    EXPECT_EQ(QUrl(revealed).toLocalFile(), m_dir.filePath(QStringLiteral("Receipt on desk_corrected.png")));
}

TEST_F(DocumentScanCorrectionViewTest, LooksLikeEveryToolScreen)
{
    // The geometry checks live in the shared fixture; this screen supplies only its object names.
    expectsSharedPageGeometry("scan-correct", "scan-correct-filter", "scan-correct-controls");
}
