// The uninstaller's listing of a generated 100-application home (launchers, leftover folders
// in the data, cache, config and state folders), with the leftover sizes checked against
// `du -sb --apparent-size` on the same folders; and the package lookup for the system's
// launchers, one dpkg-query call for the folder against one call per file.
#include "BenchScratch.h"
#include "Features/Organization/AppUninstaller/AppUninstallEngine.h"
#include "Platform/Desktop/PackageOwnership.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
// The number of made applications. The benchmark also builds its du and find arguments from it, so
// the home and the check cover the same folders.
constexpr int uninstallerBenchApps = 100;

// Fills the home on the first call and hands the same folder to later callers, so the engine and
// the du check look at identical files. The static QTemporaryDir deletes it at process exit.
const QTemporaryDir& uninstallerBenchHome()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (made)
        return dir;
    made = true;
    const QString home = dir.path();
    auto write = [](const QString& path, qint64 size) {
        // QFile does not create missing parent folders, so they are made first.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(size, 'b'));
    };
    for (int i = 0; i < uninstallerBenchApps; ++i) {
        const QString name = QStringLiteral("BenchApp%1").arg(i);
        QFile entry(home + QStringLiteral("/.local/share/applications/bench%1.desktop").arg(i));
        QDir().mkpath(QFileInfo(entry).path());
        if (entry.open(QIODevice::WriteOnly))
            entry.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=/opt/bench/"
                        + name.toUtf8() + "\n");
        // Each application gets 20 files in each of four folders, spread over d0 to d3. One such
        // folder holds 27030 + 220 * i bytes: 27030 for BenchApp0, 27250 for BenchApp1. All 400
        // together hold 15168000 bytes.
        for (const char* folder : {".local/share", ".cache", ".config", ".local/state"}) {
            for (int f = 0; f < 20; ++f)
                write(home + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') + name
                          + QStringLiteral("/d%1/file%2.bin").arg(f % 4).arg(f),
                      qint64(1000 + 37 * f + 11 * i));
        }
    }
    return dir;
}

// Points the environment and the catalogue at the generated home, so the scan's result does not
// depend on what the user has installed.
AppUninstallEngine uninstallerBenchEngine()
{
    const QString home = uninstallerBenchHome().path();
    AppUninstallEngine::Dependencies dependencies;
    dependencies.environment = JunkEnvironment::forHome(home);
    LinuxAppCatalogue::Folders folders;
    folders.home = home;
    folders.dataHome = home + QStringLiteral("/.local/share");
    folders.preferredLanguages = {QStringLiteral("en")};
    dependencies.catalogue = std::make_shared<LinuxAppCatalogue>(folders, nullptr, nullptr);
    // The process source returns an empty list, so no made application is seen as running.
    dependencies.processes = std::make_shared<AppProcessControl>([] { return QList<AppProcessControl::Process>{}; }, 0);
    return AppUninstallEngine(dependencies);
}

void BM_ScanHundredApps(benchmark::State& state)
{
    // Built before the timed loop, so writing the 8000 files is not part of the scan's time.
    const AppUninstallEngine engine = uninstallerBenchEngine();
    qint64 leftoverBytes = 0;
    qsizetype apps = 0;
    for (auto _ : state) {
        const auto list = engine.scanInstalledApps();
        apps = list.size();
        // Reset on each pass: the counter must hold the total of one scan, not the sum of all
        // five.
        leftoverBytes = 0;
        for (const auto& app : list)
            leftoverBytes += app.residualSize();
        benchmark::DoNotOptimize(leftoverBytes);
    }
    // du counts the folders' own entries as well: the files alone are its total minus theirs.
    QStringList roots;
    const QString home = uninstallerBenchHome().path();
    for (int i = 0; i < uninstallerBenchApps; ++i)
        for (const char* folder : {".local/share", ".cache", ".config", ".local/state"})
            roots.append(home + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/BenchApp%1").arg(i));
    // du and find run after the loop, so their time is not measured.
    QProcess du;
    // With -c, du ends its output with a grand total, which is the line read below.
    du.start(QStringLiteral("du"), QStringList{QStringLiteral("-sbc"), QStringLiteral("--apparent-size")} + roots);
    du.waitForFinished(-1);
    const QList<QByteArray> lines = du.readAllStandardOutput().trimmed().split('\n');
    const qint64 duTotal = lines.isEmpty() ? -1 : lines.last().split('\t').first().toLongLong();
    QProcess folders;
    // Prints the size of each directory itself: a root and its d0 to d3, so five per root. The
    // paths must come before the tests on find's command line.
    folders.start(QStringLiteral("find"), roots
                                              + QStringList{QStringLiteral("-type"), QStringLiteral("d"),
                                                            QStringLiteral("-printf"), QStringLiteral("%s\\n")});
    folders.waitForFinished(-1);
    qint64 folderBytes = 0;
    // The empty piece after the last newline converts to 0 and adds nothing.
    for (const QByteArray& line : folders.readAllStandardOutput().split('\n'))
        folderBytes += line.toLongLong();
    state.counters["apps"] = double(apps);
    state.counters["leftover_bytes"] = double(leftoverBytes);
    state.counters["du_apparent_bytes"] = double(duTotal);
    state.counters["du_files_only_bytes"] = double(duTotal - folderBytes);
    // A mismatch shows as 0 in the report and does not stop the run.
    state.counters["equal"] = leftoverBytes == duTotal - folderBytes ? 1 : 0;
}
BENCHMARK(BM_ScanHundredApps)->Unit(benchmark::kMillisecond)->Iterations(5);

QStringList uninstallerBenchSystemEntries()
{
    // Gives bare file names, not paths, and does not look into subfolders.
    return QDir(QStringLiteral("/usr/share/applications")).entryList({QStringLiteral("*.desktop")}, QDir::Files);
}

void BM_PackageLookupOneCallPerFolder(benchmark::State& state)
{
    const DpkgPackageOwnership packages;
    qsizetype owned = 0;
    for (auto _ : state) {
        owned = packages.ownersInFolder(QStringLiteral("/usr/share/applications")).size();
        benchmark::DoNotOptimize(owned);
    }
    state.counters["files"] = double(uninstallerBenchSystemEntries().size());
    state.counters["owned"] = double(owned);
}
BENCHMARK(BM_PackageLookupOneCallPerFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PackageLookupOneCallPerFile(benchmark::State& state)
{
    const DpkgPackageOwnership packages;
    const QStringList files = uninstallerBenchSystemEntries();
    qsizetype owned = 0;
    for (auto _ : state) {
        owned = 0;
        // An empty owner means that no package claims the file, so it is not counted.
        for (const QString& file : files)
            owned += packages.ownerOfFile(QStringLiteral("/usr/share/applications/") + file).isEmpty() ? 0 : 1;
        benchmark::DoNotOptimize(owned);
    }
    state.counters["files"] = double(files.size());
    state.counters["owned"] = double(owned);
}
BENCHMARK(BM_PackageLookupOneCallPerFile)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv)
{
    // Must come before the benchmarks run: the generated home is created on first use and goes
    // wherever TMPDIR then points.
    BenchScratch scratch;
    QCoreApplication app(argc, argv);
    // Takes the library's own --benchmark_ flags out of argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
