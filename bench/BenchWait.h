#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

// Runs the event loop until `done` holds or `timeoutMs` pass. Unlike QTest::qWaitFor it never
// sleeps between checks, so a chain of worker results (one page after another) is timed as
// the app runs it, not with a nap after every step.
template <typename Predicate>
bool benchWaitFor(Predicate done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}
