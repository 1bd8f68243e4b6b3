// The monitor page's own processor use while it polls the live machine for about 10 s:
// process CPU time over wall time, in percent of one core (target: under 2 % with 2,000
// processes, which the machine is made to hold first: sleeping children of this program). The
// page is shown offscreen; the first sample only takes baselines and is left out. Then, round by
// round, the page hidden (it stops sampling), `top -b -d 1.5` runs as long on the same crowded
// machine: its processor time from its own start to its end (all of it polling: its first
// screen reads /proc as every later one does), and the ratio page/top (goal: at most 0.5x).
//   [--processes=N]   processes on the machine during the run (default 2000)
//   [--rounds=N]      page windows and top runs, interleaved (default 3)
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
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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
double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// `top -b -d 1.5` for `samples` screens, output thrown away: its processor seconds and wall seconds.
std::pair<double, double> topRun(int samples)
{
    const std::string count = std::to_string(samples);
    const char* args[] = {"top", "-b", "-d", "1.5", "-n", count.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer wall;
    wall.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "top", &actions, nullptr, const_cast<char* const*>(args), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return {-1, 0};
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return {-1, 0};
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                       + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return {cpu, double(wall.nsecsElapsed()) / 1e9};
}
} // namespace

int main(int argc, char** argv)
{
    int processes = 2000;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--processes=", 12) == 0)
            processes = std::max(1, std::atoi(argv[i] + 12));
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
    }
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
    std::vector<double> pageShares;
    std::vector<double> topShares;
    for (int round = 0; round < rounds; ++round) {
        if (round > 0) {
            // Shown again: the first sample after a rest only takes baselines, so the window
            // starts two samples later.
            view.show();
            QEventLoop settle;
            QTimer::singleShot(3200, &settle, &QEventLoop::quit);
            settle.exec();
        }
        const double cpuStart = processCpuSeconds();
        const double guiStart = guiThreadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        // A plain event loop that sleeps between events, as the program's own does (QTest::qWait
        // would wake every 10 ms and bill the page for its own polling).
        QEventLoop loop;
        QTimer::singleShot(10500, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = processCpuSeconds() - cpuStart;
        const double gui = guiThreadCpuSeconds() - guiStart;
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        view.hide();
        QCoreApplication::processEvents();
        const auto [topCpu, topSeconds] = topRun(7);
        if (topCpu < 0) {
            std::fprintf(stderr, "top did not run\n");
            return 1;
        }
        pageShares.push_back(100.0 * cpu / seconds);
        topShares.push_back(100.0 * topCpu / topSeconds);
        std::printf("round %d: monitor page %.3f s CPU over %.2f s = %.2f %% of one core (GUI thread %.2f %%); "
                    "top -b -d 1.5 %.3f s CPU over %.2f s = %.2f %%; ratio %.2fx\n",
                    round + 1, cpu, seconds, pageShares.back(), 100.0 * gui / seconds, topCpu, topSeconds,
                    topShares.back(), pageShares.back() / topShares.back());
    }
    std::printf("machine: %d processes in /proc, load average %.2f\n", BenchProcesses::running(), [] {
        double load[1] = {0};
        return ::getloadavg(load, 1) == 1 ? load[0] : 0.0;
    }());
    std::printf("monitor page polling: median %.2f %% of one core; top -b -d 1.5: median %.2f %%\n",
                medianOf(pageShares), medianOf(topShares));
    std::vector<double> ratios;
    for (size_t i = 0; i < pageShares.size(); ++i)
        ratios.push_back(pageShares[i] / topShares[i]);
    std::printf("page/top: %.2fx (median of %d interleaved rounds; goal: at most 0.5x)\n", medianOf(ratios), rounds);
    return 0;
}
