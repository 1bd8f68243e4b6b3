/*
 * Checks the batch runner for videos: how inputs are dealt to lanes, which files are let into the
 * queue, and how a run turns successes, failures and cancellation into one record per input. The
 * work is passed in as a function, so small dummy files stand for movies and the tests decide when
 * an item finishes, throws or waits. These functions are called from worker lanes, hence the
 * atomics and the mutex.
 */
#include "Features/Enhancement/VideoBatchSlimmer.h"

#include "Core/Services/ProcessingError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

using namespace VideoBatchSlimmer;

namespace {

// The exact byte count matters, since the runner reports file sizes that the tests compare.
QString writeBatchFile(const QTemporaryDir& dir, const QString& name, qint64 bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
    return path;
}

} // namespace

TEST(VideoBatchSlimmer, SplitLanesDealsInTurn)
{
    QList<int> twenty;
    for (int i = 0; i < 20; ++i)
        twenty << i;
    // Element i goes to lane i modulo the lane count. No elements give no lanes, spare lanes are
    // dropped instead of staying empty, and a count below 1 works as 1.
    const struct {
        QList<int> elements;
        int laneCount;
        QList<QList<int>> lanes;
    } cases[] = {
        {{}, 4, {}},
        {{0, 1, 2}, 4, {{0}, {1}, {2}}},
        {{0, 1, 2}, 1, {{0, 1, 2}}},
        {{0, 1, 2}, 0, {{0, 1, 2}}},
        {{0, 1, 2}, -5, {{0, 1, 2}}},
        {{0, 1, 2, 3, 4}, 2, {{0, 2, 4}, {1, 3}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitLanes(c.elements, c.laneCount), c.lanes) << c.laneCount;
    // Twelve lanes are asked for but eight is the most that is given, so the first lane holds 0, 8
    // and 16.
    const auto eight = splitLanes(twenty, 12);
    ASSERT_EQ(eight.size(), 8);
    EXPECT_EQ(eight[0], (QList<int>{0, 8, 16}));
}

TEST(VideoBatchSlimmer, FilterKeepsExistingUnqueuedMovies)
{
    QTemporaryDir dir;
    const QString upper = writeBatchFile(dir, QStringLiteral("A.MOV"), 10);
    const QString mp4 = writeBatchFile(dir, QStringLiteral("b.mp4"), 10);
    const QString mkv = writeBatchFile(dir, QStringLiteral("c.mkv"), 10);
    const QString queued = writeBatchFile(dir, QStringLiteral("d.m4v"), 10);
    // The folder has to exist for the path through "sub/.." to lead to the real file.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QString viaDots = dir.filePath(QStringLiteral("sub/../d.m4v"));
    const QString missing = dir.filePath(QStringLiteral("gone.mp4"));
    // Dropped are the mkv for its type, the dotted path because it is the queued d.m4v, the
    // missing file, and the second b.mp4. The upper-case extension is accepted.
    EXPECT_EQ(filteredURLs({upper, mp4, mkv, viaDots, missing, mp4}, {queued}), (QStringList{upper, mp4}));
    EXPECT_TRUE(filteredURLs({}, {}).isEmpty());
}

TEST(VideoBatchSlimmer, RunKeepsInputOrderAndTurnsFailuresIntoRecords)
{
    QTemporaryDir dir;
    const QString a = writeBatchFile(dir, QStringLiteral("a.mp4"), 100);
    const QString b = writeBatchFile(dir, QStringLiteral("b.mp4"), 200);
    const QString c = writeBatchFile(dir, QStringLiteral("c.mp4"), 300);
    std::atomic<int> calls = 0;
    std::mutex lock;
    QList<QPair<QString, double>> progress;
    // While a sleeps, b can already have failed, so a list in order of completion would not start
    // with a.
    const auto results = run(
        {a, b, c}, 2,
        [&](const QString& input, const ProgressSink& sink, const CancellationToken&) -> QString {
            ++calls;
            sink.report(0.5);
            if (input == a)
                QThread::msleep(100); // lane 1 finishes first
            if (input == b)
                throw ProcessingError::unableToWrite();
            return writeBatchFile(dir, QFileInfo(input).baseName() + QStringLiteral("-out.mp4"), 40);
        },
        [&](const QString& input, double v) {
            std::lock_guard guard(lock);
            progress.append({input, v});
        });
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(calls.load(), 3);
    // One report per item, including b, which reports before it throws; the runner adds none of
    // its own.
    EXPECT_EQ(progress.size(), 3);
    EXPECT_EQ(results[0].input, a);
    EXPECT_TRUE(results[0].isSucceeded());
    EXPECT_EQ(results[0].inputSize, 100);
    EXPECT_EQ(results[0].outputSize, 40);
    EXPECT_EQ(results[1].input, b);
    EXPECT_EQ(results[1].errorMessage, ProcessingError::unableToWrite().errorDescription());
    EXPECT_EQ(results[1].inputSize, 200);
    EXPECT_EQ(results[1].outputSize, 0);
    EXPECT_TRUE(results[2].isSucceeded());

    const Summary total = summary(results);
    // Two succeeded and one failed. The sizes count successes only: 100 + 300 = 400 in, without
    // b's 200, and 40 + 40 = 80 out.
    EXPECT_EQ(total, (Summary{2, 1, 400, 80}));
    EXPECT_TRUE(run({}, 2,
                    [&](const QString&, const ProgressSink&, const CancellationToken&) -> QString {
                        ADD_FAILURE();
                        return {};
                    },
                    {})
                    .isEmpty());

    // An error message outweighs an output path when both are set.
    ItemResult both;
    both.output = a;
    both.errorMessage = QStringLiteral("x");
    EXPECT_FALSE(both.isSucceeded());
}

TEST(VideoBatchSlimmer, CancelEndsRunningItemsAndSkipsTheRest)
{
    QTemporaryDir dir;
    QStringList inputs;
    for (int i = 0; i < 6; ++i)
        inputs << writeBatchFile(dir, QStringLiteral("v%1.mp4").arg(i), 10 + i);
    CancellationToken cancel;
    std::atomic<int> started = 0;
    const auto results = run(
        inputs, 2,
        [&](const QString&, const ProgressSink&, const CancellationToken& token) -> QString {
            // The first item waits until cancellation, so the second start means both lanes are
            // busy. Cancelling then leaves the other four items unstarted.
            if (++started == 2)
                cancel.cancel();
            while (!token.isCancelled())
                QThread::msleep(5);
            throw OperationCancelled();
        },
        {}, cancel);
    EXPECT_EQ(started.load(), 2);
    ASSERT_EQ(results.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(results[i].errorMessage, cancelledText()) << i;
        // The input size is filled in even for items that never started.
        EXPECT_EQ(results[i].inputSize, 10 + i) << i;
        EXPECT_FALSE(results[i].output);
    }
}
