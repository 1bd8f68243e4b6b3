// Showing the history screen over 10,000 records: opening it, switching the filter, and
// the clean-up of records whose file is gone.
#include "BenchScratch.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Features/Home/RecentItemsController.h"
#include "Features/Home/RecentItemsView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 10'000;

// Owns the folder, the one-byte files in it and the database that records them. Members are
// destroyed in reverse order, so the container goes before the folder that holds its database
// file.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<HistoryContainer> container;
    QString output;

    Fixture()
    {
        output = dir.filePath(QStringLiteral("Processed Files"));
        QDir().mkpath(output);
        container = std::make_unique<HistoryContainer>(dir.filePath(QStringLiteral("history.sqlite")));
        const char* extensions[] = {"pdf", "png", "mp4", "zip"};
        QStringList paths;
        for (int i = 0; i < kRecords; ++i) {
            // The extensions take turns by i % 4: file-0.pdf, file-1.png, file-2.mp4, file-3.zip,
            // file-4.pdf, which makes 2,500 files of each kind.
            const QString path =
                QDir(output).filePath(QStringLiteral("file-%1.%2").arg(i).arg(QLatin1String(extensions[i % 4])));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("x");
            paths.append(path);
        }
        ProcessingHistoryStore(container->mainContext(), output).record(paths, QStringLiteral("pdf-compress"));
        HistoryContainer::setShared(container.get());
    }
    // The destructor body runs before the members are destroyed, so the shared pointer is cleared
    // while the container it names still exists.
    ~Fixture() { HistoryContainer::setShared(nullptr); }
};

// The first caller pays for creating 10,000 files and their records; later benchmarks reuse them.
// Call it before the timed loop, and before building a view, because it also sets the shared
// container.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_OpenScreen(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        // The view lives inside the loop, so its construction and destruction are both part of the
        // measured time.
        RecentItemsView view;
        view.resize(900, 700);
        view.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(view.controller()->availableItems().size());
    }
}
BENCHMARK(BM_OpenScreen)->Unit(benchmark::kMillisecond);

void BM_FilterSwitch(benchmark::State& state)
{
    fixture();
    RecentItemsView view;
    view.resize(900, 700);
    view.show();
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        // Even iterations choose All and odd ones Images, so consecutive calls never ask for the
        // same filter.
        view.controller()->setFilter(i++ % 2 ? ProcessedFileCategory::Images : ProcessedFileCategory::All);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_FilterSwitch)->Unit(benchmark::kMillisecond);

// With every recorded file still on disk there is nothing to remove, so repeated iterations work
// on the same records.
void BM_PruneNothingMissing(benchmark::State& state)
{
    Fixture& f = fixture();
    RecentItemsController controller(&f.container->mainContext());
    controller.setOutputFolder(f.output);
    for (auto _ : state)
        benchmark::DoNotOptimize(controller.removeUnavailableItems());
}
BENCHMARK(BM_PruneNothingMissing)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    BenchScratch scratch;
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first. It replaces a value set outside.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
