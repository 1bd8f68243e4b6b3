/*
 * Runs tool work through ToolRun and compares what comes back with what is left on disk and in the
 * history. The fixture prepares a temporary folder holding a history database and an output
 * folder, and its helper starts a run and waits for the outcome to land. Work lambdas write real
 * one-byte files and register them as outputs, so a lost, leftover or unrecorded file shows up in
 * a folder listing or a record count. Progress delivery and the review counter are checked through
 * the same helper. The closed-screen case starts its run directly, because no callback will arrive
 * there to wait for.
 */
#include "Core/Services/ToolRun.h"

#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/SettingsStore.h"
#include "Support/RealWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ToolRunTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without its
    // folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // QFile does not create missing folders, so without this step write() would fail for each
        // output.
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
        // The folder path is captured by value, so the exporter does not refer back to the
        // fixture, and each call builds its own service.
        m_environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        m_environment.history = &m_history->mainContext();
    }

    // Gives the path only when the single byte was written, and an empty string otherwise. Opening
    // for writing truncates an existing file, so outputs meant to be counted separately need
    // different names.
    QString write(const QString& name) const
    {
        const QString path = QDir(m_dir.filePath(QStringLiteral("out"))).filePath(name);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1 ? path : QString();
    }
    // Reads through m_history rather than the environment, so it does not depend on the history
    // pointer that a test may set to null.
    qsizetype recordCount() const { return ProcessingHistoryStore(m_history->mainContext()).items().size(); }

    // Turns the asynchronous start into a plain call: the callback stores the outcome in a local,
    // and the wait lasts until it is filled.
    template <typename Work>
    ToolRun::Outcome<int> run(QObject* receiver, ToolRun::Options options, Work work)
    {
        std::optional<ToolRun::Outcome<int>> landed;
        ToolRun::start(receiver, m_environment, std::move(options), std::move(work),
                       [&landed](ToolRun::Outcome<int> outcome) { landed = std::move(outcome); });
        // EXPECT is used because ASSERT can only stand in a function returning void; after a
        // timeout the caller gets a default outcome and the test is already marked as failed.
        EXPECT_TRUE(RealWait::until([&] { return landed.has_value(); }));
        return landed.value_or(ToolRun::Outcome<int>{});
    }

    // Declared first and therefore destroyed last, so the history object is gone before the folder
    // with its database file is deleted.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    // Holds a plain pointer to the main context owned by m_history, so that object has to outlive
    // the runs using it.
    ToolEnvironment m_environment;
};

} // namespace

// A run that ends well keeps and records its outputs; one that fails or is stopped, at any
// point, takes back everything it wrote and records nothing.
TEST_F(ToolRunTest, OutputsAreRecordedOnSuccessAndRemovedOnFailureOrCancel)
{
    QObject receiver;
    ToolRun::Options options;
    options.toolID = QStringLiteral("image-compress");
    // Inside the lambda, run names the context and hides the fixture's helper of the same name.
    const ToolRun::Outcome<int> good = run(&receiver, options, [this](const ToolRun::Context& run) {
        run.addOutput(write(QStringLiteral("a.jpg")));
        run.addOutput(write(QStringLiteral("b.jpg")));
        return 2;
    });
    ASSERT_TRUE(good.result.has_value());
    EXPECT_EQ(*good.result, 2);
    EXPECT_FALSE(good.error);
    EXPECT_TRUE(good.recorded);
    EXPECT_EQ(good.outputs.size(), 2);
    EXPECT_EQ(recordCount(), 2);

    struct Case {
        const char* name;
        std::function<int(const ToolRun::Context&)> work;
        bool cancelFirst;
        bool cancelled;
        // Empty when the case must end without an error, as a stop does: it is told by the
        // cancelled flag alone.
        std::optional<ProcessingError::Case> error;
    };
    const QList<Case> cases{
        {"a refusal",
         [this](const ToolRun::Context& run) -> int {
             run.addOutput(write(QStringLiteral("c.jpg")));
             throw ProcessingError::unreadableFile(QStringLiteral("/picked/c.jpg"));
         },
         false, false, ProcessingError::unreadableFile(QString()).errorCase()},
        {"a disk failure",
         [this](const ToolRun::Context& run) -> int {
             run.addOutput(write(QStringLiteral("d.jpg")));
             // An exception that is not a ProcessingError must still arrive as one, here as the
             // unable-to-write case.
             throw std::runtime_error("disk full");
         },
         false, false, ProcessingError::unableToWrite().errorCase()},
        {"a stop between steps",
         [this](const ToolRun::Context& run) {
             run.addOutput(write(QStringLiteral("e.jpg")));
             run.throwIfCancelled();
             return 1;
         },
         true, true, std::nullopt},
        {"a stop after the last step",
         [this](const ToolRun::Context& run) {
             // This work never looks at the token, so the run itself has to notice the stop after
             // the work has returned normally.
             run.addOutput(write(QStringLiteral("f.jpg")));
             return 1;
         },
         true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun::Options stopped = options;
        // A new token for each case keeps one case's cancel from reaching the next.
        stopped.cancel = CancellationToken();
        if (c.cancelFirst)
            stopped.cancel.cancel();
        const ToolRun::Outcome<int> outcome = run(&receiver, stopped, c.work);
        EXPECT_FALSE(outcome.result.has_value());
        EXPECT_TRUE(outcome.outputs.isEmpty());
        EXPECT_EQ(outcome.cancelled, c.cancelled);
        EXPECT_EQ(outcome.error.has_value(), c.error.has_value());
        if (outcome.error && c.error) {
            EXPECT_EQ(outcome.error->errorCase(), *c.error);
        }
    }
    // Only the two files of the first, successful run remain; c.jpg to f.jpg must be gone.
    EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("out"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
    EXPECT_EQ(recordCount(), 2);
}

// A screen closed during its run gets no call back, yet the run still records its outputs; a
// history that refuses fails the run unless the tool asked to keep its result.
TEST_F(ToolRunTest, AClosedScreenStillRecordsAndAMissingHistoryIsTold)
{
    auto receiver = std::make_unique<QObject>();
    bool called = false;
    ToolRun::Options options;
    options.toolID = QStringLiteral("pdf-compress");
    ToolRun::start(
        receiver.get(), m_environment, options,
        [this](const ToolRun::Context& run) {
            // The pause gives the test time to destroy the receiver while the work is still going
            // on.
            QThread::msleep(50);
            run.addOutput(write(QStringLiteral("late.pdf")));
            return 0;
        },
        [&called](const ToolRun::Outcome<int>&) { called = true; });
    receiver.reset();
    // With no callback to signal the end, the new history record is the sign that the run has
    // finished.
    EXPECT_TRUE(RealWait::until([this] { return recordCount() == 1; }));
    EXPECT_FALSE(called);

    m_environment.history = nullptr;
    QObject screen;
    const auto work = [this](const ToolRun::Context& run) {
        run.addOutput(write(QStringLiteral("unrecorded.pdf")));
        return 7;
    };
    const ToolRun::Outcome<int> refused = run(&screen, options, work);
    ASSERT_TRUE(refused.error.has_value());
    EXPECT_EQ(refused.error->errorCase(), ProcessingError::unableToWrite().errorCase());
    EXPECT_FALSE(refused.result.has_value());
    EXPECT_FALSE(refused.recorded);
    // The same work and the same null history now yield the result 7, with recorded still false.
    options.recordFailure = ToolRun::RecordFailure::Ignored;
    const ToolRun::Outcome<int> kept = run(&screen, options, work);
    EXPECT_FALSE(kept.error.has_value());
    EXPECT_EQ(kept.result, 7);
    EXPECT_FALSE(kept.recorded);
}

// Progress reaches the GUI thread in order, bounded in rate, with the first and the last step.
TEST_F(ToolRunTest, ProgressArrivesOnTheGuiThreadWithItsFirstAndLastStep)
{
    QObject receiver;
    QList<qint64> seen;
    bool onGuiThread = true;
    ToolRun::Options options;
    options.progressInterval = 1000;
    options.onProgress = [&](qint64 done, qint64 total) {
        // The receiver lives on the test's own thread, and one call on another thread leaves the
        // flag false for good.
        onGuiThread = onGuiThread && QThread::currentThread() == receiver.thread();
        EXPECT_EQ(total, 10000);
        seen << done;
    };
    run(&receiver, options, [](const ToolRun::Context& run) {
        for (qint64 i = 1; i <= 10000; ++i)
            run.progress(i, 10000);
        return 0;
    });
    // The last step may be delivered after the outcome, so it is awaited separately.
    EXPECT_TRUE(RealWait::until([&] { return !seen.isEmpty() && seen.last() == 10000; }));
    EXPECT_TRUE(onGuiThread);
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(seen.first(), 1);
    // 10000 reported steps must shrink to fewer than 100 deliveries.
    EXPECT_LT(seen.size(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// A run recorded as it is asked: counted towards the review request, or only recorded.
TEST_F(ToolRunTest, ARecordedRunCountsTowardsTheReviewOnlyWhenItShould)
{
    SettingsStore::shared().remove(ReviewRequestService::processCountKey);
    ReviewRequestService::setActiveWindowCheck([] { return false; });
    QObject receiver;
    for (const bool counts : {false, true}) {
        // Compared as a difference: from 0, the quiet run must leave 0 and the counted one make it
        // 1.
        const qint64 before = SettingsStore::shared().integer(ReviewRequestService::processCountKey);
        ToolRun::Options options;
        options.toolID = QStringLiteral("image-format");
        options.countsTowardsReview = counts;
        const ToolRun::Outcome<int> outcome = run(&receiver, options, [this, counts](const ToolRun::Context& run) {
            run.addOutput(write(counts ? QStringLiteral("counted.jpg") : QStringLiteral("quiet.jpg")));
            return 1;
        });
        EXPECT_TRUE(outcome.recorded) << counts;
        EXPECT_EQ(SettingsStore::shared().integer(ReviewRequestService::processCountKey), before + (counts ? 1 : 0))
            << counts;
    }
    EXPECT_EQ(recordCount(), 2);
    // Takes back the check installed above, so later tests do not inherit it.
    ReviewRequestService::setActiveWindowCheck({});
}
