#include "Features/Enhancement/VideoSlimmingView.h"

#include "Core/Services/HistoryContainer.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Support/Screenshot.h"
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

class VideoSlimmingViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        VideoSlimmingModel::Environment environment;
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        environment.history = &m_history->mainContext();
        m_view = std::make_unique<VideoSlimmingView>(new VideoSlimmingModel(environment));
        m_view->resize(900, 1000);
        m_view->show();
    }
    bool shown(const char* name) const
    {
        auto* widget = m_view->findChild<QWidget*>(QString::fromLatin1(name));
        return widget && widget->isVisibleTo(m_view.get());
    }
    template <typename T>
    T* child(const char* name) const
    {
        return m_view->findChild<T*>(QString::fromLatin1(name));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<VideoSlimmingView> m_view;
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
    ASSERT_TRUE(child<QProgressBar>("video-slimming-row-progress-1"));

    child<QPushButton>("video-slimming-quality-compact")->click();
    EXPECT_EQ(m_view->model()->state().quality, VideoSlimmingQuality::Compact);
    child<QCheckBox>("video-slimming-mute")->click();
    EXPECT_TRUE(m_view->model()->state().isMuted);
    child<QSpinBox>("video-slimming-lanes")->setValue(3);
    EXPECT_EQ(m_view->model()->state().laneCount, 3);

    run->click();
    EXPECT_TRUE(shown("video-slimming-running"));
    EXPECT_FALSE(child<QSpinBox>("video-slimming-lanes")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_view->model()->state().isRunning; }, 60000));
    EXPECT_TRUE(shown("video-slimming-summary"));
    EXPECT_TRUE(shown("video-slimming-reveal"));
    EXPECT_TRUE(shown("video-slimming-row-saved-0"));
    EXPECT_EQ(child<QProgressBar>("video-slimming-row-progress-0")->value(), 1000);
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 2);
    saveScreenshot(m_view.get(), QStringLiteral("video-slimming-done"));
}
