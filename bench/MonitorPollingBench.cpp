// The monitor page's own processor use while it polls the live machine for about 10 s:
// process CPU time over wall time, in percent of one core (target: under 2 % with 2,000
// processes, which the machine is made to hold first: sleeping children of this program). The
// page is shown offscreen; the first sample only takes baselines and is left out.
//   [--processes=N]   processes on the machine during the run (default 2000)
#include "BenchProcesses.h"
#include "Features/Organization/SystemMonitor/SystemMonitorView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
// The GUI thread alone: the page's rendering and painting, without the service's sampling.
double guiThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
} // namespace

int main(int argc, char** argv)
{
    int processes = 2000;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--processes=", 12) == 0)
            processes = std::max(1, std::atoi(argv[i] + 12));
    BenchProcesses crowd(processes);
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    SystemMonitorView view;
    view.resize(1180, 1500);
    view.show();
    if (!QTest::qWaitFor([&] { return view.state().snapshot.has_value(); }, 20000)) {
        std::fprintf(stderr, "no snapshot arrived\n");
        return 1;
    }
    const double cpuStart = processCpuSeconds();
    const double guiStart = guiThreadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // A plain event loop that sleeps between events, as the program's own does (QTest::qWait
    // would wake every 10 ms and bill the page for its own polling).
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = processCpuSeconds() - cpuStart;
    const double gui = guiThreadCpuSeconds() - guiStart;
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    std::printf("machine: %d processes in /proc\n", BenchProcesses::running());
    std::printf("monitor page polling: %.3f s CPU over %.2f s wall = %.2f %% of one core\n", cpu, seconds,
                100.0 * cpu / seconds);
    std::printf("of which the GUI thread (render and paint): %.3f s = %.2f %% of one core\n", gui,
                100.0 * gui / seconds);
    return 0;
}
