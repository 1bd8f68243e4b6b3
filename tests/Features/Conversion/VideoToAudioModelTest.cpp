/*
 * Drives the video-to-audio model through choosing a video, reading its duration, extracting the
 * sound and recording the result, using real movie files written to a temporary directory. A fresh
 * fixture gives each test its own history database, output folder and scripted picker, so nothing
 * carries over except process-wide settings, which SetUp resets. Durations and extractions finish
 * asynchronously, so the tests poll the model's state before they check results.
 */
#include "Features/Conversion/VideoToAudioModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/SettingsStore.h"
#include "Support/FakePhotoPicker.h"
#include "Support/RealWait.h"
#include "Support/VideoTestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class VideoToAudioModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // The count and the window check below are process-wide, not part of the fixture, so they
        // are set before every test; TearDown puts back an empty check.
        SettingsStore::shared().remove(ReviewRequestService::processCountKey);
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        m_picker = std::make_shared<FakePhotoPicker>();
        VideoToAudioModel::Environment environment;
        // The exporter is a factory that captures the output path by value, so it does not depend
        // on the fixture when called.
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        environment.history = &m_history->mainContext();
        m_model = std::make_unique<VideoToAudioModel>(m_picker, environment);
    }
    void TearDown() override { ReviewRequestService::setActiveWindowCheck({}); }

    QString movie(const QString& name, int frames, int sampleRate)
    {
        VideoTestFiles::MovieOptions options;
        options.frames = frames;
        options.audioSampleRate = sampleRate;
        const QString path = m_dir.filePath(name);
        // A non-fatal check is needed here because ASSERT macros only compile in functions
        // returning void.
        EXPECT_TRUE(VideoTestFiles::writeVideo(path, options));
        return path;
    }
    void extractAndWait()
    {
        m_model->extract();
        // On timeout this returns from the helper only; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    }

    // Members are destroyed in reverse order: the model goes before the history whose context it
    // points to, and the directory goes last, once the database in it is no longer held.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::shared_ptr<FakePhotoPicker> m_picker;
    std::unique_ptr<VideoToAudioModel> m_model;
};

} // namespace

TEST_F(VideoToAudioModelTest, DurationTexts)
{
    // Fractions are cut, not rounded, and minutes never roll over into hours: 3725.9 is 62 × 60 +
    // 5.9, giving "62:05".
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{3725.9, "62:05"}, {7200, "120:00"}, {0.4, "00:00"}, {59.99, "00:59"}, {3600, "60:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(VideoToAudioModel::durationText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    // Values that cannot be shown as minutes and seconds give no text at all.
    EXPECT_FALSE(VideoToAudioModel::durationText(std::nan("")));
    EXPECT_FALSE(VideoToAudioModel::durationText(1e300));
}

TEST_F(VideoToAudioModelTest, ExtractRecordsOnceAndRetryMakesASecondFile)
{
    EXPECT_EQ(m_model->pickerTitle(), AppLocalization::string(QStringLiteral("file-tools.从相册选择视频")));
    const QString clip = movie(QStringLiteral("clip.mp4"), 25, 44100);
    // The answer must be queued before the pick, since the path is checked straight afterwards
    // without waiting.
    m_picker->answers.append(PhotoPicker::itemsFromPaths({clip}, 1));
    m_model->pickFromLibrary();
    EXPECT_EQ(m_model->state().videoPath, clip); // read in place
    EXPECT_EQ(m_model->pickerTitle(), AppLocalization::string(QStringLiteral("file-tools.重新选视频")));
    ASSERT_TRUE(RealWait::until([&] { return m_model->state().videoDuration.has_value(); }));
    EXPECT_EQ(m_model->state().videoDuration, QStringLiteral("00:01"));

    m_model->extract();
    // The format chosen during a run is the next run's.
    m_model->setFormat(AudioExportFormat::Wav);
    // extractAndWait is not used for this run because the format change has to fall between the
    // start and the wait.
    ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    ASSERT_TRUE(m_model->state().resultPath);
    EXPECT_TRUE(m_model->state().resultPath->endsWith(QStringLiteral(".m4a")));
    auto records = m_history->mainContext().fetchAll();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0]->toolID(), QStringLiteral("video-to-audio"));

    // The same video is still chosen, so this run differs only in format and must add a second
    // record.
    extractAndWait();
    EXPECT_TRUE(m_model->state().resultPath->endsWith(QStringLiteral(".wav")));
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 2);
}

TEST_F(VideoToAudioModelTest, SilentVideoShowsTheRangeErrorAndTheLatestChoiceWins)
{
    // A sample rate of 0 yields a movie without sound, which the extraction refuses.
    const QString silent = movie(QStringLiteral("silent.mp4"), 10, 0);
    m_model->chooseFile(silent);
    extractAndWait();
    ASSERT_TRUE(m_model->state().error);
    EXPECT_EQ(m_model->state().error->errorCase(), ProcessingError::Case::InvalidVideoRange);
    EXPECT_EQ(m_model->state().error->errorDescription(),
              AppLocalization::format(QStringLiteral("media-refusal.no-sound"), {QStringLiteral("silent.mp4")}));
    EXPECT_FALSE(m_model->state().resultPath);
    // Backing out of the file dialog also clears the error left by the failed run.
    m_model->fileChoiceCancelled();
    EXPECT_FALSE(m_model->state().error);

    // Two choices in a row: the duration shown is the second one's, whichever read ends last.
    const QString longer = movie(QStringLiteral("longer.mp4"), 90, 0); // 3.6 s
    // The two texts differ, so a mix-up would show: 10 frames at 25 per second last 0.4 s,
    // "00:00", against "00:03" for 90 frames.
    m_model->chooseFile(silent);
    m_model->chooseFile(longer);
    QTest::qWait(300);
    ASSERT_TRUE(RealWait::until([&] { return m_model->state().videoDuration == QStringLiteral("00:03"); }));
    // The extra wait gives a late read of the first file time to overwrite the text before the
    // second check.
    QTest::qWait(200);
    EXPECT_EQ(m_model->state().videoDuration, QStringLiteral("00:03"));

    // A library item that is no file.
    m_model->loadPickedItems({scriptedItem(QByteArray("x"))});
    ASSERT_TRUE(m_model->state().error);
    EXPECT_EQ(m_model->state().error->errorCase(), ProcessingError::Case::MediaNotAvailable);
    // A failed pick leaves the earlier video chosen.
    EXPECT_EQ(m_model->state().videoPath, longer);
}
