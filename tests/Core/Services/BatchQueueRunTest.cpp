#include "Core/Services/BatchQueueRun.h"

#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Support/RealWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The screen's side as the batch screens keep it.
struct Row {
    QUuid id;
    QString path;
    qint64 size = 0;
    double progress = 0;
    QString status;
};
struct State {
    QList<Row> queue;
    int laneCount = 1;
    bool isRunning = false;
    std::optional<QString> summaryText;
    std::optional<QString> errorMessage;
    std::optional<QString> firstOutputPath;
};

class BatchQueueRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        m_environment.history = &m_history->mainContext();
        for (const char* name : {"a.txt", "b.txt", "bad.txt", "c.txt"}) {
            const QString path = m_dir.filePath(QString::fromLatin1(name));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
            m_inputs << path;
        }
    }
    // Copies the input beside it as "<name>.out", reporting half way; "bad" fails.
    BatchLaneRunner::Process copyStep(std::shared_ptr<QSemaphore> gate = {})
    {
        return
            [gate](const QString& input, const BatchLaneRunner::ProgressSink& sink, const CancellationToken& cancel) {
                sink.report(0.5);
                if (gate)
                    gate->acquire();
                cancel.throwIfCancelled();
                if (input.contains(u"bad"))
                    throw ProcessingError::unreadableFile(input);
                const QString output = input + QStringLiteral(".out");
                if (!QFile::copy(input, output))
                    throw ProcessingError::unableToWrite();
                return BatchLaneRunner::Outcome{output, false};
            };
    }
    QStringList recorded() const
    {
        QStringList paths;
        for (const ProcessedItemPtr& item : ProcessingHistoryStore(m_history->mainContext()).items())
            paths << item->filePath();
        paths.sort();
        return paths;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    ToolEnvironment m_environment;
    QStringList m_inputs;
};

} // namespace

// One result per input in input order, every output recorded once under the tool's id; a run
// whose screen closed meanwhile still records.
TEST_F(BatchQueueRunTest, OutputsAreRecordedOnceEvenAfterTheScreenClosed)
{
    auto receiver = std::make_unique<QObject>();
    auto gate = std::make_shared<QSemaphore>();
    std::optional<BatchQueueRun::Results> results;
    BatchQueueRun::run(receiver.get(), m_environment, QStringLiteral("tool"), m_inputs, 2, copyStep(gate), 0, {},
                       [&results](const BatchQueueRun::Results& finished) { results = finished; });
    receiver.reset(); // the screen closes while the lanes work
    gate->release(int(m_inputs.size()));
    ASSERT_TRUE(RealWait::until([&] { return recorded().size() == 3; }));
    EXPECT_FALSE(results) << "nobody is told once the screen has gone";
    EXPECT_EQ(recorded(), (QStringList{m_inputs[0] + QStringLiteral(".out"), m_inputs[1] + QStringLiteral(".out"),
                                       m_inputs[3] + QStringLiteral(".out")}));
    for (const ProcessedItemPtr& item : ProcessingHistoryStore(m_history->mainContext()).items())
        EXPECT_EQ(item->toolID(), QStringLiteral("tool"));
}

// A cancel ends the files not started as cancelled and keeps, and records, what finished
// before it; rows under way say they are being cancelled, and reports of the run no longer
// move them once it has ended.
TEST_F(BatchQueueRunTest, ACancelledRunKeepsWhatFinished)
{
    QObject receiver;
    State state;
    for (const QString& input : std::as_const(m_inputs))
        state.queue << BatchQueueRows::queued<Row>(input);
    BatchQueueRun run;
    auto gate = std::make_shared<QSemaphore>();
    std::optional<BatchQueueRun::Results> results;
    int changes = 0;
    run.start(
        &receiver, m_environment, state, QStringLiteral("tool"), copyStep(gate), 0, [&changes] { ++changes; },
        [&](const BatchQueueRun::Results& finished) {
            results = finished;
            state.isRunning = false;
        });
    EXPECT_TRUE(state.isRunning);
    gate->release(); // the first file finishes, the second waits half way
    ASSERT_TRUE(RealWait::until([&] { return state.queue[1].progress == 0.5; }));
    EXPECT_TRUE(run.cancel(state.queue));
    EXPECT_EQ(state.queue[1].status, AppLocalization::string(QStringLiteral("mac-batch.status.cancelling")));
    gate->release(int(m_inputs.size()));
    ASSERT_TRUE(RealWait::until([&] { return results.has_value(); }));
    ASSERT_EQ(results->size(), m_inputs.size());
    EXPECT_TRUE((*results)[0].isSucceeded());
    for (qsizetype i = 1; i < results->size(); ++i)
        EXPECT_FALSE((*results)[i].isSucceeded()) << i;
    EXPECT_EQ(recorded(), QStringList{m_inputs[0] + QStringLiteral(".out")});
    EXPECT_TRUE(QFile::exists(m_inputs[0] + QStringLiteral(".out")));
    EXPECT_FALSE(run.applyProgress(state, run.currentBatch(), m_inputs[2], 0.9));
    EXPECT_GT(changes, 0);
}
