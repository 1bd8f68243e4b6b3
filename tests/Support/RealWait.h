#pragma once

#include <QSignalSpy>
#include <QTest>

#include <utility>

// Waiting for something real: a worker thread, a child process, a bus, a server, a file system
// event. A wait ends as soon as its condition holds, so a long ceiling costs nothing when all is
// well; it only keeps a busy machine (a parallel build, a loaded CI runner) from failing a test
// for no fault of the code. How fast things happen is the benchmarks' business, never a test's.
//
// Waits that prove something does NOT happen ("no second signal within 200 ms") keep their
// short windows and do not use these.
namespace RealWait {
// How long a test waits at most for a real condition.
inline constexpr int ceilingMs = 60000;

// Processes events until `condition` holds; false when the ceiling passed first.
template <typename Condition>
[[nodiscard]] bool until(Condition&& condition)
{
    return QTest::qWaitFor(std::forward<Condition>(condition), ceilingMs);
}

// Waits for the next emission `spy` records; false when the ceiling passed first.
[[nodiscard]] inline bool forSignal(QSignalSpy& spy)
{
    return spy.wait(ceilingMs);
}
} // namespace RealWait
