/*
 * Runs batches over made-up inputs with a probe in place of real work, and checks order, progress,
 * limits and clean-up. The lanes call the probe's make() side by side, so its counters change
 * under a mutex; the tests read them without it, after the run has ended. One test covers runs
 * that succeed, the other runs that end in a failure or a cancellation and must leave the output
 * folder empty.
 */
#include "Core/Services/OutputBatch.h"

#include "Core/Services/ProcessingError.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// A batch over files named after their cost in bytes ("300-a"): each step writes a file of its
// own into the output folder and notes how much cost was under way beside it.
struct OutputBatchProbe {
    QTemporaryDir dir;
    QMutex mutex;
    // The two running figures rise and fall with each call; the two "most" figures keep the
    // highest value seen. The mutex guards all four.
    qint64 underWay = 0;
    qint64 mostUnderWay = 0;
    int mostRunning = 0;
    int running = 0;
    // Filled before the run and only read during it, so it needs no lock.
    QStringList failing;

    // Takes the number before the first dash: "300-a" costs 300. It is static so that its address
    // can be handed over as the cost function.
    static qint64 costOf(const QString& input) { return input.section(u'-', 0, 0).toLongLong(); }
    QString make(const QString& input)
    {
        {
            // Held for the counting alone; holding it through the file work would keep the lanes
            // from overlapping.
            const QMutexLocker lock(&mutex);
            underWay += costOf(input);
            mostUnderWay = std::max(mostUnderWay, underWay);
            mostRunning = std::max(mostRunning, ++running);
        }
        // Takes the cost back on a return and on a throw alike, so a failing input does not stay
        // counted.
        const auto leave = qScopeGuard([&] {
            const QMutexLocker lock(&mutex);
            underWay -= costOf(input);
            --running;
        });
        // Thrown before the file is created, so the failing input leaves no output of its own.
        if (failing.contains(input))
            throw ProcessingError::unreadableFile(input);
        const QString output = dir.filePath(input + QStringLiteral(".out"));
        QFile file(output);
        if (!file.open(QIODevice::WriteOnly))
            throw ProcessingError::unableToWrite();
        return output;
    }
    QStringList written() const { return QDir(dir.path()).entryList(QDir::Files); }
};

OutputBatch::Lanes outputBatchLanes(int lanes, qint64 budget)
{
    return {lanes, budget, &OutputBatchProbe::costOf};
}

} // namespace

TEST(OutputBatch, LanesKeepOrderProgressAndBudget)
{
    // Outputs in input order and progress numbers rising one by one, whatever lane made them;
    // the inputs under way never cost more than the budget, except one alone that does.
    const struct {
        QStringList inputs;
        int lanes;
        qint64 budget;
        // An upper bound. With a budget of 250, two inputs of 100 fit and a third would make 300,
        // so 200 is the most despite three lanes. The 900 exceeds its budget of 300 and must run
        // alone: 900, not 1000.
        qint64 mostUnderWay;
    } cases[] = {
        {{"100-a", "100-b", "100-c", "100-d", "100-e", "100-f", "100-g"}, 3, 250, 200},
        {{"100-a", "900-b", "100-c", "100-d"}, 4, 300, 900},
        {{"10-a", "10-b"}, 1, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inputs.join(u' ').toStdString());
        OutputBatchProbe probe;
        QList<int> numbers;
        OutputBatch::Control control;
        // Appends without a lock, so this relies on progress calls that do not overlap.
        control.progress = [&](int number, int total) {
            EXPECT_EQ(total, c.inputs.size());
            numbers.append(number);
        };
        const QStringList outputs = OutputBatch::run(
            c.inputs, control, [&](const QString& input) { return probe.make(input); },
            outputBatchLanes(c.lanes, c.budget));
        ASSERT_EQ(outputs.size(), c.inputs.size());
        for (qsizetype i = 0; i < outputs.size(); ++i)
            EXPECT_TRUE(outputs[i].endsWith(c.inputs[i] + QStringLiteral(".out")));
        for (qsizetype i = 0; i < numbers.size(); ++i)
            EXPECT_EQ(numbers[i], i + 1);
        EXPECT_EQ(numbers.size(), c.inputs.size());
        // Compared with "at most", since how far the lanes really overlap depends on the
        // scheduling of threads.
        EXPECT_LE(probe.mostUnderWay, c.mostUnderWay);
        EXPECT_LE(probe.mostRunning, c.lanes);
    }
}

TEST(OutputBatch, LanesTakeBackEverythingOnAFailureOrACancellation)
{
    // Eight inputs of cost 1 stay below the budget of 10 together, so only the three lanes limit
    // this run.
    const QStringList inputs{"1-a", "1-b", "1-c", "1-d", "1-e", "1-f", "1-g", "1-h"};
    for (const QString& failing : {QStringLiteral("1-b"), QStringLiteral("1-h")}) {
        SCOPED_TRACE(failing.toStdString());
        OutputBatchProbe probe;
        // In the first round both 1-b and 1-h fail and the one earlier in the input must be
        // reported; in the second only the last input fails.
        probe.failing = {failing, QStringLiteral("1-h")};
        try {
            OutputBatch::run(
                inputs, {}, [&](const QString& input) { return probe.make(input); }, outputBatchLanes(3, 10));
            ADD_FAILURE() << "no error";
        } catch (const ProcessingError& e) {
            EXPECT_EQ(e.filePath(), failing) << "the earliest failure";
        }
        EXPECT_TRUE(probe.written().isEmpty());
    }
    OutputBatchProbe probe;
    OutputBatch::Control control;
    // Cancels from inside the run at the fourth report, when there are outputs to take back and
    // inputs still to come.
    control.progress = [&](int number, int) {
        if (number == 4)
            control.cancel.cancel();
    };
    EXPECT_THROW(OutputBatch::run(
                     inputs, control, [&](const QString& input) { return probe.make(input); }, outputBatchLanes(3, 10)),
                 OperationCancelled);
    EXPECT_TRUE(probe.written().isEmpty());
}
