/*
 * Works the slimming screen through its widgets, found by object name, and checks that clicks
 * reach the model and that model changes show on the screen. The fixture builds the view over a
 * real model with a temporary output folder and history, so the run in the main test encodes
 * actual files. Files are enqueued through the model, while quality, mute, lanes and the start go
 * through the controls. Further tests cover the drop zone's accessible name and the layout shared
 * with other tool screens.
 */
#include "Features/Enhancement/VideoSlimmingView.h"

#include "Core/Services/HistoryContainer.h"
#include "Features/Enhancement/VideoBatchSlimmer.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Support/BatchScreenFixture.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"
#include "Support/TestEnvironment.h"
#include "Support/VideoTestFiles.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class VideoSlimmingViewTest : public BatchScreenFixture<VideoSlimmingView> {
protected:
    void SetUp() override
    {
        // The base set-up goes first, because the environment below already uses the fixture's
        // m_dir and m_history.
        BatchScreenFixture::SetUp();
        VideoSlimmingModel::Environment environment;
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        environment.history = &m_history->mainContext();
        open(new VideoSlimmingView(new VideoSlimmingModel(environment)));
    }
};

} // namespace

TEST_F(VideoSlimmingViewTest, QueueRunAndSummaryThroughTheScreen)
{
    auto* run = child<PrimaryToolActionButton>("video-slimming-run");
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->isActionDisabled());
    EXPECT_TRUE(shown("video-slimming-queue-empty"));
    EXPECT_FALSE(shown("video-slimming-summary"));
    EXPECT_FALSE(shown("video-slimming-running"));
    saveScreenshot(m_view.get(), QStringLiteral("video-slimming-empty"));

    QStringList videos;
    for (const char* name : {"Holiday clip.mp4", "Beach & sea.mov"}) {
        const QString path = m_dir.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(VideoTestFiles::writeVideo(path, {}));
        videos << path;
    }
    m_view->model()->enqueue(videos);
    EXPECT_FALSE(run->isActionDisabled());
    EXPECT_FALSE(shown("video-slimming-queue-empty"));
    // Row names count from 0, so this is the bar of the second file, and finding it shows that
    // both rows were built.
    ASSERT_TRUE(child<QProgressBar>("video-slimming-row-progress-1"));

    child<QPushButton>("video-slimming-quality-compact")->click();
    EXPECT_EQ(m_view->model()->state().quality, VideoSlimmingQuality::Compact);
    child<QCheckBox>("video-slimming-mute")->click();
    EXPECT_TRUE(m_view->model()->state().isMuted);
    // Three lies inside the model's range of 1 to 4, so it arrives unclamped.
    child<QSpinBox>("video-slimming-lanes")->setValue(3);
    EXPECT_EQ(m_view->model()->state().laneCount, 3);

    run->click();
    // Checked straight after the click, before any waiting: the running state must show at once,
    // and the lane count is locked while the batch uses it.
    EXPECT_TRUE(shown("video-slimming-running"));
    EXPECT_FALSE(child<QSpinBox>("video-slimming-lanes")->isEnabled());
    ASSERT_TRUE(RealWait::until([&] { return !m_view->model()->state().isRunning; }));
    EXPECT_TRUE(shown("video-slimming-summary"));
    EXPECT_TRUE(shown("video-slimming-reveal"));
    EXPECT_TRUE(shown("video-slimming-row-saved-0"));
    // The bar counts in thousandths, so a finished row with progress 1 stands at 1000.
    EXPECT_EQ(child<QProgressBar>("video-slimming-row-progress-0")->value(), 1000);
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 2);
    saveScreenshot(m_view.get(), QStringLiteral("video-slimming-done"));
}

// The drop zone lists every container the picker and the queue accept, transport streams too.
TEST_F(VideoSlimmingViewTest, DropZoneNamesEveryAcceptedFormat)
{
    auto* drop = child<QWidget>("video-slimming-drop");
    ASSERT_TRUE(drop);
    const QString text = drop->accessibleName();
    // Fixing the count at six keeps the loop below from passing on an empty list, and makes a
    // newly accepted format show up here.
    ASSERT_EQ(VideoBatchSlimmer::allowedExtensions().size(), 6);
    for (const QString& extension : VideoBatchSlimmer::allowedExtensions())
        EXPECT_TRUE(text.contains(extension.toUpper())) << text.toStdString() << " lacks " << extension.toStdString();
}

TEST_F(VideoSlimmingViewTest, LooksLikeEveryToolScreen)
{
    expectsSharedPageGeometry("video-slimming", "video-slimming-quality", "video-slimming-controls");
}
