// The window's own processor use while it sits idle on Home, beside a plain Qt window on the
// same machine in the same run: process CPU time over wall time, in percent of one core
// (target: under 0.3 %). Then the same window minimised and hidden, where it must not poll at
// all: the monitor samples Home asked for in each phase are counted too.
//   [--seconds=N]   length of each phase (default 10)
#include "BenchScratch.h"
#include "BenchWait.h"
#include "Features/Home/HomeDashboardModel.h"
#include "Features/Home/HomeDashboardView.h"
#include "Platform/SystemMonitor/MonitorPoller.h"
#include "TolvaneApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QEventLoop>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {
double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A plain event loop, sleeping between events as the program's own does.
void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The GUI thread alone: rendering and painting, without the monitor's sampling thread.
double guiThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Phase {
    double cpuPercent = 0;
    double guiPercent = 0;
    int samples = 0;
};

// Lets the event loop run for `seconds` and measures what the process spent meanwhile.
Phase measure(double seconds, const int* samples)
{
    const int samplesBefore = samples ? *samples : 0;
    const double cpuStart = processCpuSeconds();
    const double guiStart = guiThreadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    idleFor(int(seconds * 1000));
    Phase phase;
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    phase.cpuPercent = 100.0 * (processCpuSeconds() - cpuStart) / elapsed;
    phase.guiPercent = 100.0 * (guiThreadCpuSeconds() - guiStart) / elapsed;
    phase.samples = samples ? *samples - samplesBefore : 0;
    return phase;
}

double secondsOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            return std::max(1.0, std::atof(argv[i] + 10));
    return 10;
}
} // namespace

int main(int argc, char** argv)
{
    BenchScratch scratch;
    const QString home = QString::fromStdString(scratch.path());
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(variable, (home + QLatin1Char('/') + QLatin1String(variable)).toUtf8());
    QDir().mkpath(home + QStringLiteral("/runtime"));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/runtime")).toUtf8());
    qputenv("TOLVANE_PHOTO_LIBRARY", (home + QStringLiteral("/Pictures")).toUtf8());
    QDir().mkpath(home + QStringLiteral("/Pictures"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    const double seconds = secondsOption(argc, argv);

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    TolvaneApp::applyLightAppearance(app);

    // The peer: a plain window of the same size, doing nothing.
    QMainWindow plain;
    plain.setCentralWidget(new QLabel(QStringLiteral("Tolvane")));
    plain.resize(1180, 800);
    plain.show();
    idleFor(1000);
    const Phase peer = measure(seconds, nullptr);
    plain.hide();

    TolvaneApp tolvane;
    tolvane.window()->resize(1180, 800);
    tolvane.show();
    auto* dashboard = tolvane.window()->findChild<HomeDashboardView*>();
    if (!dashboard) {
        std::fprintf(stderr, "Home is not the page shown\n");
        return 1;
    }
    auto* poller = dashboard->model()->findChild<MonitorPoller*>();
    if (!poller) {
        std::fprintf(stderr, "Home has no monitor poller\n");
        return 1;
    }
    int samples = 0;
    QObject::connect(poller, &MonitorPoller::snapshotArrived, [&samples] { ++samples; });
    if (!benchWaitFor([dashboard] { return dashboard->model()->state().snapshot.has_value(); }, 20000)) {
        std::fprintf(stderr, "no sample arrived on Home\n");
        return 1;
    }
    idleFor(2000); // start-up work (history, thumbnails) settles
    const Phase idle = measure(seconds, &samples);
    tolvane.window()->showMinimized();
    const Phase minimised = measure(seconds, &samples);
    tolvane.window()->showNormal();
    tolvane.window()->hide();
    const Phase hidden = measure(seconds, &samples);

    std::printf("plain Qt window:            %.2f %% of one core\n", peer.cpuPercent);
    std::printf("Home, idle:                 %.2f %% of one core, %d samples in %.0f s (target < 0.3 %%)\n",
                idle.cpuPercent, idle.samples, seconds);
    std::printf("  of which the GUI thread:  %.2f %%\n", idle.guiPercent);
    std::printf("Home, window minimised:     %.2f %% of one core, %d samples (target 0)\n", minimised.cpuPercent,
                minimised.samples);
    std::printf("Home, window hidden:        %.2f %% of one core, %d samples (target 0)\n", hidden.cpuPercent,
                hidden.samples);
    std::printf("ratio Home idle / plain window: %.1f x\n",
                peer.cpuPercent > 0 ? idle.cpuPercent / peer.cpuPercent : 0.0);
    return 0;
}
