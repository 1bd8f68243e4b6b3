// The blurry-photo and similar-photo review scans, as their screens run them, over a generated
// 10,000-photo library (see PhotoLibraryGenerator.h): photos analysed per second of wall time,
// and the longest the GUI thread went without running its event loop while the scan ran
// (a 2 ms timer on the GUI thread measures the gaps), beside the GUI thread's own processor time
// within a gap (on a loaded machine a gap can be waiting for a processor rather than work; the
// target, at most 50 ms, is for the work). The index is
// built and the thumbnail cache is cold before each scan, so the figures include decoding.
//
//   tolvane_photo_review_scan_bench --library=DIR [--work=DIR]
//     DIR is made with: tolvane_photo_library_bench --generate-only=DIR --count=10000
#include "BenchScratch.h"
#include "Features/Organization/PhotoLibrary/BlurPhotoReviewModel.h"
#include "Features/Organization/PhotoLibrary/SimilarPhotoReviewModel.h"
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"
#include "Core/Services/SettingsStore.h"

#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

#include <time.h>

namespace {

QString benchOption(int argc, char** argv, const char* name)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
            return QString::fromLocal8Bit(argv[i] + length + 1);
    return {};
}

double guiThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1.0e6;
}

struct ScanFigures {
    qint64 photos = 0;
    double seconds = 0;
    qint64 longestStallMs = 0;
    // The GUI thread's own processor time within that longest gap: what of the gap was our
    // work rather than the machine's other load keeping the thread waiting.
    double longestBusyMs = 0;
    qsizetype found = 0;
};

// Runs one model's scan to its end while a GUI-thread timer measures the event loop's gaps.
template <typename Model>
ScanFigures runScan(Model& model, const std::function<qsizetype()>& found)
{
    model.appear();
    while (model.review().scanProgress.totalCount == 0 && model.review().currentTotalCount == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ScanFigures figures;
    QElapsedTimer gap;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    double cpuAtTick = guiThreadCpuMs();
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 wall = gap.restart();
        const double cpu = guiThreadCpuMs();
        figures.longestStallMs = std::max(figures.longestStallMs, wall);
        figures.longestBusyMs = std::max(figures.longestBusyMs, cpu - cpuAtTick);
        cpuAtTick = cpu;
    });
    QElapsedTimer wall;
    wall.start();
    gap.start();
    ticker.start();
    model.startOrResume();
    while (model.review().isScanning)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ticker.stop();
    figures.seconds = wall.elapsed() / 1000.0;
    figures.photos = model.review().scanProgress.processedCount;
    figures.found = found();
    return figures;
}

void printFigures(const char* name, const ScanFigures& f)
{
    std::printf("%-20s %6lld photos %7.1f s %7.1f photos/s  longest event-loop gap %lld ms,"
                " longest GUI-thread busy time between ticks %.1f ms  found %lld\n",
                name, qlonglong(f.photos), f.seconds, f.seconds > 0 ? f.photos / f.seconds : 0.0,
                qlonglong(f.longestStallMs), f.longestBusyMs, qlonglong(f.found));
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"tolvane_photo_library_bench", "--generate-only={}/library", "--count=100"}},
            {{"self", "--library={}/library", "--work={}"}},
        });
    const QString library = benchOption(argc, argv, "--library");
    if (library.isEmpty() || !QDir(library).exists()) {
        std::fprintf(stderr, "usage: %s --library=DIR [--work=DIR]\n", argv[0]);
        return 2;
    }
    QTemporaryDir scratch(benchOption(argc, argv, "--work").isEmpty()
                              ? QDir::tempPath() + QStringLiteral("/photo-review-bench-XXXXXX")
                              : benchOption(argc, argv, "--work") + QStringLiteral("/photo-review-bench-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "cannot create a work folder\n");
        return 1;
    }
    // The scans keep their progress in the settings: these go to the work folder, never the
    // account's own.
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", scratch.filePath(QStringLiteral("cache")).toLocal8Bit());
    QGuiApplication app(argc, argv);
    SettingsStore settings(scratch.filePath(QStringLiteral("library.ini")));
    settings.setString(QStringLiteral("photo-library.access"), QStringLiteral("authorized"));

    const auto makeLibrary = [&](const QString& cache) {
        FolderPhotoLibrary::Options options;
        options.libraryFolder = library;
        options.databasePath = scratch.filePath(QStringLiteral("index.sqlite"));
        options.thumbnailCacheFolder = scratch.filePath(cache);
        options.settings = &settings;
        auto folder = std::make_shared<FolderPhotoLibrary>(options);
        folder->refresh();
        PhotoLibrary::setShared(folder);
    };

    makeLibrary(QStringLiteral("thumbnails-blurry"));
    BlurPhotoReviewModel blurry;
    const ScanFigures blur = runScan(blurry, [&] { return blurry.candidates().size(); });
    printFigures("blurry-photo scan", blur);

    makeLibrary(QStringLiteral("thumbnails-similar"));
    SimilarPhotoReviewModel similar;
    const ScanFigures near = runScan(similar, [&] { return similar.groups().size(); });
    printFigures("similar-photo scan", near);

    PhotoLibrary::setShared(nullptr);
    return blur.longestBusyMs <= 50 && near.longestBusyMs <= 50 ? 0 : 3;
}
