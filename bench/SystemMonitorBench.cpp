// One monitor sample beside `top -b -n 1` on the same machine, interleaved round by round:
// the machine is first made to hold 2,000 processes (sleeping children of this program), so
// both read the same crowded /proc. Also the summary sample Home takes while its card is
// folded (no process list).
//   [--processes=N]   processes on the machine during the run (default 2000)
//   [--rounds=N]      samples of each (default 10)
#include "BenchProcesses.h"
#include "Platform/SystemMonitor/SystemMonitorService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {
int intOption(int argc, char** argv, const char* name, int fallback)
{
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
            return std::max(1, std::atoi(argv[i] + length + 1));
    return fallback;
}

double milliseconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Processor time of the whole process (the sample runs on a pool thread while this one waits).
double processorMilliseconds(const std::function<void()>& work)
{
    timespec start{};
    timespec end{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    work();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    const int processes = intOption(argc, argv, "--processes", 2000);
    const int rounds = intOption(argc, argv, "--rounds", 10);
    BenchProcesses crowd(processes);
    QCoreApplication app(argc, argv);

    SystemMonitorService service;
    service.fetchSnapshot().waitForFinished(); // the first sample only takes baselines
    std::vector<double> ours;
    std::vector<double> oursProcessor;
    std::vector<double> summary;
    std::vector<double> top;
    int listed = 0;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(milliseconds([&] { service.fetchSnapshot().waitForFinished(); }));
        oursProcessor.push_back(processorMilliseconds([&] { service.fetchSnapshot().waitForFinished(); }));
        summary.push_back(milliseconds([&] { service.fetchSummary().waitForFinished(); }));
        top.push_back(milliseconds([&] {
            QProcess peer;
            peer.start(QStringLiteral("top"), {QStringLiteral("-b"), QStringLiteral("-n"), QStringLiteral("1")});
            peer.waitForFinished(-1);
            listed = QString::fromLocal8Bit(peer.readAllStandardOutput()).count(QLatin1Char('\n'));
        }));
    }
    std::printf("machine: %d processes in /proc (top listed %d lines)\n", BenchProcesses::running(), listed);
    std::printf("full sample (monitor page):   median %.1f ms\n", median(ours));
    std::printf("  its processor time:         median %.1f ms\n", median(oursProcessor));
    std::printf("summary sample (Home folded): median %.1f ms\n", median(summary));
    std::printf("top -b -n 1:                  median %.1f ms\n", median(top));
    std::printf("ratio full sample / top: %.2f x, %d rounds interleaved\n", median(ours) / median(top), rounds);
    return 0;
}
