/*
 * Drives the GIF screen through its model and checks which parts of it show: drop area, trim and
 * custom controls, result and error cards. Each test loads a generated clip, waits for the model
 * to read its length or refuse it, and some go on to change settings or generate. Loading and
 * generating finish after the call returns, so the state they set has to be awaited. The history
 * database lives in the fixture's temporary directory, and a finished GIF adds one record to it.
 */
#include "Features/Enhancement/VideoToGIFView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingError.h"
#include "Platform/Media/MediaRefusal.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"
#include "Support/VideoTestFiles.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class VideoToGIFViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        VideoToGIFModel::Environment environment;
        environment.history = &m_history->mainContext();
        m_view = std::make_unique<VideoToGIFView>(new VideoToGIFModel(environment));
        m_view->resize(760, 1300);
        m_view->show();
    }
    // Looks at visibility relative to the view, so it doesn't depend on the window being on
    // screen. A name that matches no widget counts as not shown, so a misspelt name would pass an
    // EXPECT_FALSE.
    bool shown(const char* name) const
    {
        auto* widget = m_view->findChild<QWidget*>(QString::fromLatin1(name));
        return widget && widget->isVisibleTo(m_view.get());
    }
    QString movie(const QString& name, int frames)
    {
        VideoTestFiles::MovieOptions options;
        options.frames = frames;
        options.width = 320;
        options.height = 180;
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(VideoTestFiles::writeVideo(path, options));
        return path;
    }
    VideoToGIFModel* model() const { return m_view->model(); }
    // An assertion that fails here leaves only this helper, and the test goes on. The wait relies
    // on generate() setting isProcessing before it returns; otherwise it would end at once.
    void generateAndWait()
    {
        model()->generate();
        ASSERT_TRUE(RealWait::until([&] { return !model()->state().isProcessing; }));
    }

    // Members are destroyed in reverse order: the view goes before the history its model points
    // to, and the directory with the database file goes last.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<VideoToGIFView> m_view;
};

} // namespace

TEST_F(VideoToGIFViewTest, LoadTrimAndPresets)
{
    EXPECT_TRUE(shown("video-to-gif-drop"));
    EXPECT_FALSE(shown("video-to-gif-source"));
    model()->generate(); // nothing chosen: nothing happens
    EXPECT_FALSE(model()->state().isProcessing);
    EXPECT_EQ(model()->state().trimDuration, 3);

    model()->loadVideo(movie(QStringLiteral("short.mp4"), 80)); // 3.2 s
    EXPECT_EQ(m_view->findChild<QLabel*>(QStringLiteral("video-to-gif-title"))->text(), QStringLiteral("short.mp4"));
    ASSERT_TRUE(RealWait::until([&] { return model()->state().sourceDuration > 0; }));
    EXPECT_FALSE(shown("video-to-gif-drop"));
    EXPECT_TRUE(shown("video-to-gif-trim"));
    const double length = model()->state().sourceDuration; // about 3.2 s
    EXPECT_NEAR(length, 3.2, 0.1);
    // A new clip selects its whole length, about 3.2 s, in place of the initial 3 s.
    EXPECT_DOUBLE_EQ(model()->state().trimDuration, length);
    EXPECT_EQ(model()->state().sourceDimensions, QSize(320, 180));
    // The latest start leaves room for the shortest range, 0.2 s.
    EXPECT_DOUBLE_EQ(model()->trimStartMaximum(), length - 0.2);

    // Frame estimates are ceilings of the current rate.
    model()->setTrimDuration(3.0);
    EXPECT_EQ(model()->estimatedFrames(), 45);
    model()->setPreset(GIFQualityPreset::High);
    EXPECT_EQ(model()->currentFPS(), 20);
    EXPECT_EQ(model()->currentMaxPixel(), 800);
    EXPECT_FALSE(shown("video-to-gif-custom"));
    model()->setPreset(GIFQualityPreset::Custom);
    EXPECT_TRUE(shown("video-to-gif-custom"));
    model()->setCustomFPS(12);
    model()->setCustomMaxPixel(487);
    EXPECT_EQ(model()->currentFPS(), 12);
    // 487 comes back as 480: the model snaps sizes to its own steps.
    EXPECT_EQ(model()->currentMaxPixel(), 480);
    model()->setPreset(GIFQualityPreset::Balanced);
    EXPECT_EQ(model()->currentFPS(), 15);
    EXPECT_EQ(model()->state().customFPS, 12);

    // Moving the start leaves the stored length alone; the length range follows the start.
    model()->setTrimStart(2.5);
    // 2.5 + 3.0 runs past the 3.2 s clip, yet the stored length stays; only the maximum shrinks,
    // to about 0.7 s.
    EXPECT_NEAR(model()->state().trimDuration, 3.0, 1e-9);
    EXPECT_NEAR(model()->trimDurationMaximum(), length - 2.5, 1e-9);
}

TEST_F(VideoToGIFViewTest, GenerateShowsResultThenBothCardsAfterAFailure)
{
    const QString clip = movie(QStringLiteral("clip.mp4"), 50);
    model()->loadVideo(clip);
    ASSERT_TRUE(RealWait::until([&] { return model()->state().sourceDuration > 0; }));
    model()->setTrimDuration(1.0);
    generateAndWait();
    ASSERT_TRUE(model()->state().exportResult);
    EXPECT_EQ(model()->state().exportResult->frameCount, 15);
    EXPECT_DOUBLE_EQ(model()->state().progress, 1.0);
    EXPECT_TRUE(shown("video-to-gif-result"));
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 1);
    saveScreenshot(m_view.get(), QStringLiteral("video-to-gif-done"));

    // The file goes away behind the screen's back: the rerun fails, the old result stays.
    QFile::rename(clip, clip + QStringLiteral(".gone"));
    generateAndWait();
    EXPECT_TRUE(shown("video-to-gif-result"));
    EXPECT_TRUE(shown("video-to-gif-error"));
    EXPECT_EQ(model()->state().errorMessage,
              AppLocalization::format(QStringLiteral("生成 GIF 失败：%@"),
                                      {ProcessingError::unreadableFile(clip).errorDescription()}));
    // The failed rerun adds no history record.
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 1);

    // A newer choice clears both at once.
    model()->loadVideo(movie(QStringLiteral("other.mp4"), 25));
    // No wait comes before these checks, so loadVideo() must clear both cards before it returns.
    EXPECT_FALSE(shown("video-to-gif-result"));
    EXPECT_FALSE(shown("video-to-gif-error"));
}

TEST_F(VideoToGIFViewTest, ASoundOnlyMovieIsRefusedForHavingNoVideo)
{
    VideoTestFiles::MovieOptions soundOnly;
    soundOnly.includeVideo = false;
    soundOnly.audioSampleRate = 44100;
    const QString path = m_dir.filePath(QStringLiteral("voice memo.mp4"));
    ASSERT_TRUE(VideoTestFiles::writeVideo(path, soundOnly));
    model()->loadVideo(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model()->state().errorMessage.has_value(); }, 60000));
    // Unlike the message of a failed generation, the refusal at loading stands alone, without a
    // surrounding format.
    EXPECT_EQ(model()->state().errorMessage, MediaRefusal::noVideo(path).errorDescription());
    EXPECT_TRUE(shown("video-to-gif-error"));
}
