#include "Core/Services/BatchLaneRunner.h"

#include "Core/Services/ProcessingError.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

using BatchLaneRunner::ItemResult;
using BatchLaneRunner::Outcome;
using BatchLaneRunner::ProgressSink;

namespace {

QString laneRunnerFile(const QTemporaryDir& dir, const QString& name, qint64 bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
    return path;
}

} // namespace

// Three inputs in two lanes: 0 and 1 start together, 2 only after 0's step has ended; the
// results come back in input order although input 1 ends last, with the step's flag and the
// real sizes, and a failure becomes its record.
TEST(BatchLaneRunner, LanesStartInTurnAndResultsKeepInputOrder)
{
    QTemporaryDir dir;
    const QStringList inputs{laneRunnerFile(dir, QStringLiteral("a.jpg"), 100),
                             laneRunnerFile(dir, QStringLiteral("b.jpg"), 200),
                             laneRunnerFile(dir, QStringLiteral("c.jpg"), 300)};
    std::mutex lock;
    QStringList events;
    std::atomic<int> running = 0;
    std::atomic<int> mostAtOnce = 0;
    const auto log = [&](const QString& event) {
        std::lock_guard guard(lock);
        events << event;
    };
    const auto seen = [&](const QString& event) {
        std::lock_guard guard(lock);
        return events.contains(event);
    };
    const auto results = BatchLaneRunner::run(
        inputs, 2,
        [&](const QString& input, const ProgressSink& sink, const CancellationToken&) {
            const QString name = QFileInfo(input).baseName();
            mostAtOnce = std::max(mostAtOnce.load(), ++running);
            log(QStringLiteral("start ") + name);
            sink.report(0.5);
            // a waits until b has started (the two lanes run side by side); b waits until c has
            // started, so it ends last.
            while (name == QStringLiteral("a") && !seen(QStringLiteral("start b")))
                QThread::msleep(5);
            while (name == QStringLiteral("b") && !seen(QStringLiteral("start c")))
                QThread::msleep(5);
            if (name == QStringLiteral("b"))
                QThread::msleep(50);
            log(QStringLiteral("end ") + name);
            --running;
            if (name == QStringLiteral("c"))
                throw ProcessingError::invalidImageDimensions();
            return Outcome{laneRunnerFile(dir, name + QStringLiteral("_out.png"), 40), name == QStringLiteral("a")};
        },
        [&](const QString& input, double fraction) {
            log(QFileInfo(input).baseName() + u' ' + QString::number(fraction));
        });

    EXPECT_EQ(mostAtOnce.load(), 2);
    EXPECT_LT(events.indexOf(QStringLiteral("end a")), events.indexOf(QStringLiteral("start c")));
    EXPECT_LT(events.indexOf(QStringLiteral("start b")), events.indexOf(QStringLiteral("end a")));
    EXPECT_EQ(events.last(), QStringLiteral("end b"));
    EXPECT_EQ(events.filter(QStringLiteral(" 0.5")).size(), 3);

    ASSERT_EQ(results.size(), 3);
    ItemResult a{inputs[0], dir.filePath(QStringLiteral("a_out.png")), std::nullopt, 100, 40, true};
    ItemResult b{inputs[1], dir.filePath(QStringLiteral("b_out.png")), std::nullopt, 200, 40, false};
    ItemResult c{inputs[2], std::nullopt, ProcessingError::invalidImageDimensions().errorDescription(), 300, 0, false};
    EXPECT_EQ(results, (QList<ItemResult>{a, b, c}));

    EXPECT_TRUE(BatchLaneRunner::run(
                    {}, 4,
                    [](const QString&, const ProgressSink&, const CancellationToken&) -> Outcome {
                        ADD_FAILURE();
                        return {};
                    },
                    [](const QString&, double) { ADD_FAILURE(); })
                    .isEmpty());
}

// Cancelling while the first item of each lane runs: those end as their steps end (one
// finishes, one stops with the cancellation), every later item is cancelled unstarted with its
// real size, and the list stays complete.
TEST(BatchLaneRunner, CancelDuringFirstItemsKeepsTheListComplete)
{
    QTemporaryDir dir;
    QStringList inputs;
    for (int i = 0; i < 6; ++i)
        inputs << laneRunnerFile(dir, QStringLiteral("p%1.png").arg(i), 10 + i);
    CancellationToken cancel;
    std::atomic<int> started = 0;
    const auto results = BatchLaneRunner::run(
        inputs, 2,
        [&](const QString& input, const ProgressSink&, const CancellationToken& token) {
            if (++started == 2)
                cancel.cancel();
            while (!token.isCancelled())
                QThread::msleep(5);
            if (input == inputs[0])
                return Outcome{laneRunnerFile(dir, QStringLiteral("done.png"), 7), true};
            throw OperationCancelled();
        },
        {}, cancel);
    EXPECT_EQ(started.load(), 2);
    ASSERT_EQ(results.size(), 6);
    EXPECT_TRUE(results[0].isSucceeded());
    EXPECT_EQ(results[0].outputSize, 7);
    for (int i = 1; i < 6; ++i) {
        EXPECT_EQ(results[i].errorMessage, BatchLaneRunner::cancelledText()) << i;
        EXPECT_EQ(results[i].inputSize, 10 + i) << i;
        EXPECT_FALSE(results[i].output) << i;
        EXPECT_FALSE(results[i].detected) << i;
    }
}
