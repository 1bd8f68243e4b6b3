// One monitor sample: fetchSnapshot() on this machine, and on a generated /proc tree of
// 2,000 processes (compare with `time top -b -n 1`).
#include "Features/Organization/SystemMonitor/LinuxSystemProbe.h"
#include "Features/Organization/SystemMonitor/SystemMonitorService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// A machine with `count` processes: daemons, kernel threads and a few desktop applications
// with helpers in their systemd scopes.
void writeMachine(const QString& root, int count)
{
    writeFile(root + QStringLiteral("/proc/meminfo"),
              "MemTotal: 16000000 kB\nMemFree: 4000000 kB\nMemAvailable: 9000000 kB\nSUnreclaim: 200000 kB\n");
    writeFile(root + QStringLiteral("/proc/stat"), "cpu 1000 20 300 9000 50 6 7 0 0 0\n");
    writeFile(root + QStringLiteral("/proc/uptime"), "123456.7 100.0\n");
    writeFile(root + QStringLiteral("/sys/class/net/eth0/flags"), "0x1003\n");
    writeFile(root + QStringLiteral("/sys/class/net/eth0/operstate"), "up\n");
    writeFile(root + QStringLiteral("/sys/class/net/eth0/statistics/rx_bytes"), "123456789\n");
    writeFile(root + QStringLiteral("/sys/class/net/eth0/statistics/tx_bytes"), "23456789\n");
    writeFile(root + QStringLiteral("/usr/share/applications/org.example.Editor.desktop"),
              "[Desktop Entry]\nType=Application\nName=Editor\n");
    const char* daemons[] = {"systemd", "kworker/0:1", "sshd", "bash", "python3", "postgres", "nginx", "containerd",
                             "chrome", "node", "pipewire", "Xwayland", "gnome-shell", "dbus-daemon", "java"};
    for (int i = 0; i < count; ++i) {
        const int pid = 100 + i * 3;
        const QByteArray base = daemons[i % std::size(daemons)];
        const QByteArray name = i % 4 == 0 ? base : base + '-' + QByteArray::number(i);
        const QByteArray rss = QByteArray::number(i % 7 == 0 ? 0 : 200 + (i * 37) % 50000);
        const QString dir = root + QStringLiteral("/proc/%1/").arg(pid);
        writeFile(dir + QStringLiteral("stat"), QByteArray::number(pid) + " (" + name + ") S 1 1 1 0 -1 0 0 0 0 0 "
                                                    + QByteArray::number(i * 11) + " 5 0 0 20 0 1 0 100 100000 " + rss
                                                    + " 0 0 0\n");
        const QByteArray scope = i % 50 == 0 ? "app-gnome-org.example.Editor-" + QByteArray::number(i) + ".scope"
                                             : QByteArray("session-2.scope");
        writeFile(dir + QStringLiteral("cgroup"), "0::/user.slice/user-1000.slice/" + scope + "\n");
    }
}

void fetchSnapshotThisMachine(benchmark::State& state)
{
    SystemMonitorService service;
    service.fetchSnapshot().waitForFinished(); // the first sample only takes baselines
    for (auto _ : state)
        benchmark::DoNotOptimize(service.fetchSnapshot().result());
}
BENCHMARK(fetchSnapshotThisMachine)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void fetchSnapshot2000Processes(benchmark::State& state)
{
    QTemporaryDir dir;
    writeMachine(dir.path(), 2000);
    SystemMonitorService service(std::make_shared<LinuxSystemProbe>(
        dir.path(), QStringList{dir.path() + QStringLiteral("/usr/share/applications")}));
    service.fetchSnapshot().waitForFinished();
    for (auto _ : state)
        benchmark::DoNotOptimize(service.fetchSnapshot().result());
}
BENCHMARK(fetchSnapshot2000Processes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
