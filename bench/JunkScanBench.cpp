// Whole-home junk scan of a generated home, and the folder measurement beside `du -s -B1`,
// both over the whole tree (the scan's peer walks what the scan walks).
//   [--files=N]   files in the generated home (default 20,000; the figures quoted use 200,000)
// Google Benchmark's own flags follow as usual.
#include "BenchScratch.h"
#include "Core/Services/DirectorySize.h"
#include "Core/Services/JunkLocationTable.h"
#include "Core/Services/JunkScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
int fileCount = 20000;

// Small files spread over caches, logs, developer caches and downloads.
const QTemporaryDir& generatedHome()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        const QString roots[]{QStringLiteral(".cache/app%1/d%2"), QStringLiteral(".local/state/svc%1/d%2"),
                              QStringLiteral(".gradle/caches/m%1/d%2"), QStringLiteral("Downloads/box%1/d%2")};
        for (int i = 0; i < fileCount; ++i) {
            const QString folder = dir.path() + QLatin1Char('/') + roots[i % 4].arg(i % 50).arg(i % 40);
            if (i < 2000)
                QDir().mkpath(folder);
            QFile file(
                folder
                + QStringLiteral("/f%1.%2").arg(i).arg(i % 7 == 0 ? QStringLiteral("log") : QStringLiteral("bin")));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(i % 3000, 'x'));
        }
    }
    return dir;
}

void BM_WholeHomeScan(benchmark::State& state)
{
    const QString home = generatedHome().path();
    qint64 items = 0;
    for (auto _ : state) {
        JunkScanner scanner(JunkEnvironment::forHome(home), JunkLocationTable::linuxSteps());
        items = scanner.scanFullSystem()->totalItemsCount;
    }
    state.counters["items"] = double(items);
    state.counters["files"] = fileCount;
}
BENCHMARK(BM_WholeHomeScan)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CalculateDirectorySize(benchmark::State& state)
{
    const QString home = generatedHome().path();
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = DirectorySize::calculateDirectorySize(home);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_CalculateDirectorySize)->Unit(benchmark::kMillisecond)->Iterations(3);

// du over the same whole tree. It counts the folders' own blocks too; they are added to our
// figure to compare totals.
void BM_DuSide(benchmark::State& state)
{
    const QString folder = generatedHome().path();
    qint64 du = 0;
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("-B1"), folder});
        process.waitForFinished(-1);
        du = QString::fromUtf8(process.readAllStandardOutput()).section(QLatin1Char('\t'), 0, 0).toLongLong();
    }
    qint64 folderBlocks = 0;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList folders{folder};
    while (it.hasNext())
        folders.append(it.next());
    for (const QString& f : folders) {
        struct stat info {};
        if (::lstat(QFile::encodeName(f).constData(), &info) == 0)
            folderBlocks += qint64(info.st_blocks) * 512;
    }
    const qint64 ours = DirectorySize::calculateDirectorySize(folder);
    state.counters["du"] = double(du);
    state.counters["ours_plus_folders"] = double(ours + folderBlocks);
    state.counters["equal"] = du == ours + folderBlocks ? 1 : 0;
}
BENCHMARK(BM_DuSide)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv)
{
    BenchScratch scratch;
    // Our own option, taken out before Google Benchmark reads the rest.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--files=", 8) == 0)
            fileCount = std::max(1, std::atoi(argv[i] + 8));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
