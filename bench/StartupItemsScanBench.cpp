// Scan of 2,000 generated autostart entries (every fifth hidden), beside
// `grep -rl '^Hidden=true'` on the same folder; both must find the same hidden entries.
#include "BenchScratch.h"
#include "Features/Organization/StartupItems/StartupItemScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {
// Two benchmarks work on one temporary folder of generated desktop entries: one times the app's
// scanner, the other times a grep process over the same files. Whichever runs first has the folder
// filled, and the other reuses it. Both report how many hidden entries they found, and the grep
// side also compares its file names with the scanner's labels, so a speed figure comes with a
// check that the two agree.
constexpr int startupEntryCount = 2000;

const QTemporaryDir& generatedAutostart()
{
    // Both statics last until the program exits, so the files are written once and the temporary
    // folder is removed at the end.
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        QDir().mkpath(dir.path() + QStringLiteral("/autostart"));
        for (int i = 0; i < startupEntryCount; ++i) {
            QFile file(dir.path() + QStringLiteral("/autostart/org.example.app%1.desktop").arg(i));
            if (!file.open(QIODevice::WriteOnly))
                continue;
            QByteArray text = "[Desktop Entry]\nType=Application\nName=App " + QByteArray::number(i)
                              + "\nName[de]=Programm " + QByteArray::number(i) + "\nExec=/opt/app"
                              + QByteArray::number(i) + "/bin/app --tray %U\nComment=Generated entry\n";
            // Indexes 0, 5, 10 up to 1995 get the key, which makes 400 of the 2000 entries hidden.
            if (i % 5 == 0)
                text += "Hidden=true\n";
            file.write(text);
        }
    }
    return dir;
}

StartupItemRoots startupBenchRoots()
{
    const QString root = generatedAutostart().path();
    // The folders "none" and "units" are not created here, so the entries come from "autostart"
    // alone.
    return {root + QStringLiteral("/autostart"),
            {root + QStringLiteral("/none")},
            root + QStringLiteral("/units"),
            {},
            root};
}

void BM_ScanAutostartEntries(benchmark::State& state)
{
    // Fetched before the timed loop, so writing the files is not counted.
    const StartupItemRoots roots = startupBenchRoots();
    qsizetype hidden = 0;
    for (auto _ : state) {
        const StartupScanResult result = StartupItemScanner(roots, nullptr).scan();
        hidden =
            std::count_if(result.items.begin(), result.items.end(), [](const StartupItem& i) { return !i.isEnabled; });
        benchmark::DoNotOptimize(hidden);
    }
    state.counters["entries"] = startupEntryCount;
    state.counters["hidden"] = double(hidden);
}
BENCHMARK(BM_ScanAutostartEntries)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GrepHiddenSide(benchmark::State& state)
{
    const StartupItemRoots roots = startupBenchRoots();
    QSet<QString> grepped;
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral("grep"),
                      {QStringLiteral("-rl"), QStringLiteral("^Hidden=true"), roots.userAutostart});
        // -1 lifts the default 30-second limit. Starting the process is part of the measured time.
        process.waitForFinished(-1);
        grepped.clear();
        // grep prints full paths, cut here to file names. The output ends in a newline, so the
        // split leaves an empty last piece to skip.
        for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                grepped.insert(QFileInfo(QString::fromUtf8(line)).fileName());
    }
    // This scan comes after the timed loop and does not add to grep's time.
    QSet<QString> ours;
    for (const StartupItem& item : StartupItemScanner(roots, nullptr).scan().items)
        if (!item.isEnabled)
            ours.insert(item.label);
    state.counters["hidden"] = double(grepped.size());
    // 1 needs equal sets, not just equal counts: a disabled item's label must match a file name
    // that grep listed.
    state.counters["same"] = grepped == ours ? 1 : 0;
}
BENCHMARK(BM_GrepHiddenSide)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

int main(int argc, char** argv)
{
    BenchScratch scratch;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
