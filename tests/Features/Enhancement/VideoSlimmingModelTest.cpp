/*
 * Drives a batch slimming model from queue to summary with small real movies in a temporary
 * folder, then reads back its state, the output folder, the history database and the review
 * counter. A test enqueues paths, starts a run and polls until isRunning falls, because the batch
 * goes on after startRun returns. Progress and final results are also fed in directly where a real
 * encode would not give the wanted values on demand. The review counter and the active-window
 * check are shared by the whole process, so the fixture sets both before a test.
 */
#include "Features/Enhancement/VideoSlimmingModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/SettingsStore.h"
#include "Shared/ByteCountFormatter.h"
#include "Support/RealWait.h"
#include "Support/VideoTestFiles.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class VideoSlimmingModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The history has to exist before the model, whose environment keeps a plain pointer to
        // its main context.
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // The counter lives in the shared settings, so a count left by an earlier test would upset
        // the exact values checked below.
        SettingsStore::shared().remove(ReviewRequestService::processCountKey);
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        VideoSlimmingModel::Environment environment;
        // The folder is captured by value when the lambda is made, so the factory does not reach
        // back into the fixture when the model calls it.
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        environment.history = &m_history->mainContext();
        m_model = std::make_unique<VideoSlimmingModel>(environment);
    }
    void TearDown() override { ReviewRequestService::setActiveWindowCheck({}); }

    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    // Hidden files are listed too, so a leftover working file would change the count. A folder
    // that was never created gives an empty list.
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden); }
    qint64 reviewCount() const { return SettingsStore::shared().integer(ReviewRequestService::processCountKey); }
    QString movie(const QString& name, int frames = 10)
    {
        VideoTestFiles::MovieOptions options;
        options.frames = frames;
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(VideoTestFiles::writeVideo(path, options));
        return path;
    }
    void runAndWait()
    {
        // A fatal assertion here leaves this helper but not the test that called it, so the checks
        // after a timeout still run.
        m_model->startRun();
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isRunning; }));
    }

    // Members are destroyed in reverse order: the model goes first, then the history it points
    // into, then the folder that holds the database.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<VideoSlimmingModel> m_model;
};

} // namespace

TEST_F(VideoSlimmingModelTest, QueueTakesEachMovieOnce)
{
    EXPECT_EQ(m_model->actionTitle(), AppLocalization::string(QStringLiteral("mac-videoslim.cta.idle")));
    EXPECT_TRUE(m_model->isActionDisabled());
    // With an empty queue startRun has to be a no-op, even when it is called past the disabled
    // button.
    m_model->startRun();
    EXPECT_FALSE(m_model->state().isRunning);

    const QString a = movie(QStringLiteral("a.mp4"));
    // The copies hold the same bytes as a.mp4, so their names alone decide: .MOV is taken despite
    // its capitals and .mkv is refused.
    QFile::copy(a, m_dir.filePath(QStringLiteral("b.MOV")));
    QFile::copy(a, m_dir.filePath(QStringLiteral("c.mkv")));
    QDir(m_dir.path()).mkdir(QStringLiteral("folder"));
    m_model->enqueue({a, a, m_dir.filePath(QStringLiteral("b.MOV")), m_dir.filePath(QStringLiteral("c.mkv")),
                      m_dir.filePath(QStringLiteral("folder")), m_dir.filePath(QStringLiteral("missing.mp4"))});
    // Another spelling of a path already queued. It must add no row, and it must not wipe the
    // refusal message checked below.
    m_model->enqueue({m_dir.filePath(QStringLiteral("folder/../a.mp4"))});
    ASSERT_EQ(m_model->state().queue.size(), 2);
    // The Matroska file is named, with the kinds this tool takes; the folder and the missing
    // file are not files of another kind.
    EXPECT_EQ(m_model->state().errorMessage,
              AppLocalization::format(QStringLiteral("media-refusal.container-not-taken"),
                                      {QStringLiteral("c.mkv"), QStringLiteral("MP4, MOV, M4V, TS, M2TS, MTS")}));
    const auto& row = m_model->state().queue[0];
    EXPECT_EQ(row.size, QFileInfo(a).size());
    EXPECT_EQ(row.status, AppLocalization::string(QStringLiteral("mac-batch.status.queued")));
    EXPECT_EQ(row.progress, 0);
    EXPECT_FALSE(m_model->isActionDisabled());
    EXPECT_EQ(m_model->actionTitle(), AppLocalization::format(QStringLiteral("mac-videoslim.cta.run.format"), {2}));

    // The lane count is clamped to 1 through 4, so 9 becomes 4 and 0 becomes 1.
    m_model->setLaneCount(9);
    EXPECT_EQ(m_model->state().laneCount, 4);
    m_model->setLaneCount(0);
    EXPECT_EQ(m_model->state().laneCount, 1);
}

TEST_F(VideoSlimmingModelTest, BatchFillsRowsSummaryAndHistoryOncePerBatch)
{
    const QString a = movie(QStringLiteral("a.mp4"));
    const QString b = movie(QStringLiteral("b.mp4"));
    // Zero seconds: fails with the unreadable-file text, and the batch goes on.
    const QString empty = movie(QStringLiteral("empty.mp4"), 0);
    m_model->enqueue({a, empty, b});
    runAndWait();
    const auto& s = m_model->state();
    EXPECT_EQ(s.queue[0].progress, 1);
    ASSERT_TRUE(s.queue[0].savedText);
    EXPECT_EQ(s.queue[1].progress, 0);
    // The row's status carries the error text itself, and its progress stays at 0 rather than 1.
    EXPECT_EQ(s.queue[1].status, ProcessingError::unreadableFile(empty).errorDescription());
    EXPECT_EQ(s.queue[2].progress, 1);
    EXPECT_EQ(s.summaryText, AppLocalization::format(QStringLiteral("mac-videoslim.summary.partial.format"), {2, 1}));
    ASSERT_TRUE(s.firstOutputPath);
    EXPECT_TRUE(QFile::exists(*s.firstOutputPath));
    EXPECT_EQ(outputs().size(), 2);
    const auto records = m_history->mainContext().fetchAll();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0]->toolID(), QStringLiteral("video-slimming"));
    // Records of one batch share a single timestamp, and the review counter rises by one for the
    // batch, not by two for its two files.
    EXPECT_EQ(records[0]->createdAt(), records[1]->createdAt());
    EXPECT_EQ(reviewCount(), 1);

    // A late report of the finished batch leaves the finished row alone.
    m_model->applyProgress(m_model->currentBatch(), a, 0.99);
    // The report names the current batch, so the batch number cannot be what rejects it. The row's
    // finished state has to.
    EXPECT_EQ(m_model->state().queue[0].progress, 1);
    EXPECT_NE(m_model->state().queue[0].status, QStringLiteral("99%"));

    // Running the queue again writes new files and new records.
    m_model->setMuted(true);
    runAndWait();
    EXPECT_EQ(outputs().size(), 4);
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 4);
    EXPECT_EQ(reviewCount(), 2);
}

TEST_F(VideoSlimmingModelTest, AllFailedGivesNoRecordsNoRevealAndAllSucceededNamesTotals)
{
    const QString empty = movie(QStringLiteral("empty.mp4"), 0);
    m_model->enqueue({empty});
    runAndWait();
    EXPECT_EQ(m_model->state().summaryText,
              AppLocalization::format(QStringLiteral("mac-videoslim.summary.partial.format"), {0, 1}));
    EXPECT_FALSE(m_model->state().firstOutputPath);
    EXPECT_TRUE(m_history->mainContext().fetchAll().isEmpty());
    EXPECT_EQ(reviewCount(), 0);

    VideoBatchSlimmer::ItemResult grown{movie(QStringLiteral("g.mp4")), m_dir.filePath(QStringLiteral("x.mp4")),
                                        std::nullopt, 100, 150};
    // finalize is called without a run, so the sizes are free to choose: one file goes from 0 to
    // 10 bytes, the other from 100 to 150.
    m_model->enqueue({grown.input});
    m_model->finalize(
        {VideoBatchSlimmer::ItemResult{empty, m_dir.filePath(QStringLiteral("e.mp4")), std::nullopt, 0, 10}, grown});
    // A file that grew from 100 to 150 shows 0 percent saved, not a negative figure. The totals
    // follow suit: 0 + 100 = 100 before, 10 + 150 = 160 after, 0 saved.
    EXPECT_EQ(m_model->state().queue[1].savedText,
              AppLocalization::format(QStringLiteral("mac-videoslim.saved.format"), {0}));
    EXPECT_EQ(m_model->state().summaryText, AppLocalization::format(QStringLiteral("mac-videoslim.summary.all.format"),
                                                                    {2, ByteCountFormatter::fileString(100),
                                                                     ByteCountFormatter::fileString(160), 0}));
    EXPECT_EQ(m_model->state().firstOutputPath, m_dir.filePath(QStringLiteral("e.mp4")));
    // Percentages are cut, not rounded: 99.9 shows as 99%, and 1000 down to 385 saves 61.5, given
    // as 61.
    EXPECT_EQ(VideoSlimmingModel::percentText(0.999), QStringLiteral("99%"));
    EXPECT_EQ(VideoSlimmingModel::savedPercent(1000, 385), 61);
}

TEST_F(VideoSlimmingModelTest, CancelMarksWorkingRowsAndEndsEveryUnfinishedRowCancelled)
{
    QStringList inputs;
    for (int i = 0; i < 4; ++i)
        inputs << movie(QStringLiteral("m%1.mp4").arg(i), 250);
    m_model->enqueue(inputs);
    m_model->setLaneCount(2);
    m_model->startRun();
    // Cancelling has to hit a row that is partly encoded, so wait for a progress strictly between
    // 0 and 1.
    ASSERT_TRUE(RealWait::until([&] {
        const auto& q = m_model->state().queue;
        return std::any_of(q.begin(), q.end(), [](const auto& r) { return r.progress > 0 && r.progress < 1; });
    }));
    m_model->cancelRun();
    int cancelling = 0;
    for (const auto& row : m_model->state().queue)
        cancelling += row.status == AppLocalization::string(QStringLiteral("mac-batch.status.cancelling"));
    EXPECT_GE(cancelling, 1);
    // Two lanes cannot have reached the fourth row yet, so it keeps its queued text until the
    // batch winds down.
    EXPECT_EQ(m_model->state().queue[3].status, AppLocalization::string(QStringLiteral("mac-batch.status.queued")));
    // cancelRun only asks for the stop. The run counts as active until the lanes have ended.
    EXPECT_TRUE(m_model->state().isRunning);
    ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isRunning; }));
    int cancelled = 0;
    for (const auto& row : m_model->state().queue) {
        if (row.progress < 1) {
            EXPECT_EQ(row.status, VideoBatchSlimmer::cancelledText());
            EXPECT_EQ(row.progress, 0);
            ++cancelled;
        }
    }
    // One row may still finish in the race with the cancel, so three is the lower bound, not four.
    EXPECT_GE(cancelled, 3);
    // Only finished rows have files.
    EXPECT_EQ(outputs().size(), 4 - cancelled);
}
