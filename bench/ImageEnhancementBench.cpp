// The enhancement chain and the format converter, one measurement per process so that the peak
// resident memory belongs to that measurement alone. Driven by bench/image-format-vs-tools.sh:
//   --preview=FILE [--side=1080] [--rounds=40]   the chain on FILE downsampled to SIDE pixels,
//                                                  per preset: median and slowest render
//   --export=FILE [--preset=胶片]                  one full-size export as the workbench does
//   --convert=DIR --format=jpeg|png|heic           every file of DIR converted one by one
//   --convert=FILE --format=…                      that one file (one process a photo, as the
//                                                  command-line converters run)
// Each prints what ran, wall time and peak resident memory.
#include "BenchScratch.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageConversionService.h"
#include "Features/Enhancement/ImageEnhancementChain.h"
#include "Features/Enhancement/ImageEnhancementService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include <sys/resource.h>

namespace {

// Runs one measurement per call: main hands the first non-empty option of preview, export and
// convert, in that order, to its bench function, which times calls into the image services and
// prints the result. Processor time and peak memory are read for the whole process, so the peak
// also holds whatever ran before the reading. Export and convert write to a temporary folder that
// goes away when the function returns. Exceptions from the services end up in main, which turns
// them into exit code 1.
QString enhancementBenchOption(int argc, char** argv, const char* name)
{
    // The equals sign is part of the match, so a bare --preview with no value is not taken for the
    // option. The first matching argument wins.
    const QByteArray prefix = QByteArray(name) + '=';
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.constData(), size_t(prefix.size())) == 0)
            return QString::fromLocal8Bit(argv[i] + prefix.size());
    // An absent option and one given with nothing after the equals sign both come back empty, and
    // callers treat them alike.
    return {};
}

// Processor time of the whole process (every thread), in milliseconds: on a busy machine the wall
// time of a render swells with the other work, its processor time does not.
double enhancementProcessorMilliseconds()
{
    // User and system time are added, each split into whole seconds and microseconds: 1 s and
    // 250,000 µs make 1000 + 250 = 1250 ms.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double enhancementPeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes, hence the division. It is a high-water mark that does
    // not fall when memory is freed.
    return usage.ru_maxrss / 1024.0;
}

int previewBench(const QString& file, int side, int rounds)
{
    // Reading and downsampling happen once, outside the timers, so each preset and round renders
    // from the same pixels.
    const std::optional<QImage> base = SharedImageProcessingContext::downsampledImage(file, side);
    if (!base) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
        return 1;
    }
    std::printf("preview base %dx%d, %d renders a preset\n", base->width(), base->height(), rounds);
    for (ImageEnhancementPreset preset : ImageEnhancementPresets::allCases()) {
        const ImageEnhancementSettings settings = ImageEnhancementPresets::settings(preset);
        std::vector<double> times;
        // Processor time is taken around the whole loop and divided by the rounds, so it is an
        // average, unlike the median and slowest wall times. The caller must pass at least one
        // round: zero would divide by zero here and leave times empty for back() below.
        const double processorBefore = enhancementProcessorMilliseconds();
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer timer;
            timer.start();
            const QImage out = ImageEnhancementService::preview(*base, settings);
            times.push_back(timer.nsecsElapsed() / 1e6);
            if (out.isNull())
                return 1;
        }
        const double processor = (enhancementProcessorMilliseconds() - processorBefore) / rounds;
        // Sorting puts the slowest render last and the median at index size / 2: index 2 of 5
        // rounds, and index 20 of 40, the upper of the two middle values.
        std::sort(times.begin(), times.end());
        std::printf("  %-12s median %6.2f ms, slowest %6.2f ms, processor %6.2f ms a render (%lld steps)\n",
                    qPrintable(ImageEnhancementPresets::titleKey(preset).section(u'.', -1)), times[times.size() / 2],
                    times.back(), processor, qlonglong(ImageEnhancementChain::steps(settings).size()));
    }
    return 0;
}

int exportBench(const QString& file, const QString& presetRaw)
{
    const ImageEnhancementPreset preset =
        ImageEnhancementPresets::fromRawValue(presetRaw).value_or(ImageEnhancementPreset::Film);
    // Declared before the service and alive until the function returns, so the written file still
    // exists when its size is read for the report.
    QTemporaryDir out;
    const ImageEnhancementService service{FileExportService(out.path())};
    QElapsedTimer timer;
    timer.start();
    const QString written = service.enhance(file, ImageEnhancementPresets::settings(preset));
    // Read before the source's pixel size is looked up, so that extra access to the file stays out
    // of the reported time.
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Used for the report alone; without a size the line shows 0x0.
    const std::optional<QSize> size = ImageFileRenderer::uprightPixelSize(file);
    std::printf("export %s (%dx%d, %s): %.2f s, %lld bytes, peak %.0f MB\n", qPrintable(QFileInfo(file).fileName()),
                size ? size->width() : 0, size ? size->height() : 0, qPrintable(presetRaw), seconds,
                qlonglong(QFileInfo(written).size()), enhancementPeakMegabytes());
    return 0;
}

int convertBench(const QString& folder, const QString& formatRaw)
{
    const std::optional<ImageOutputFormat> format = ImageOutputFormats::fromRawValue(formatRaw);
    // The empty check comes first, so the format is dereferenced only once the raw value is known
    // to name one.
    if (!format || !ImageConversionService::canConvert(*format)) {
        std::fprintf(stderr, "cannot convert to %s here\n", qPrintable(formatRaw));
        return 1;
    }
    QTemporaryDir out;
    const ImageConversionService service{FileExportService(out.path())};
    // A single file becomes a list of one, so both uses share the loop. A folder is read without
    // its subfolders, in name order, which keeps the order the same between runs.
    const QFileInfoList files = QFileInfo(folder).isFile() ? QFileInfoList{QFileInfo(folder)}
                                                           : QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    qint64 bytes = 0;
    QElapsedTimer timer;
    timer.start();
    for (const QFileInfo& file : files)
        bytes += QFileInfo(service.convert(file.filePath(), *format)).size();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The divisor is at least 1, so an empty folder reports 0 photos instead of dividing by zero;
    // 12 photos in 3 s give 0.250 s a photo.
    std::printf("tolvane convert to %s: %lld photos in %.2f s (%.3f s a photo), %lld bytes out, peak %.0f MB\n",
                qPrintable(formatRaw), qlonglong(files.size()), seconds, seconds / qMax<qsizetype>(1, files.size()),
                qlonglong(bytes), enhancementPeakMegabytes());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    // The order matters: the first command generates the photo that the preview and export runs
    // then read.
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"tolvane_image_compress_bench", "--generate={}/photo.jpg", "--width=2000", "--height=1500"}},
            {{"self", "--preview={}/photo.jpg", "--rounds=5"}},
            {{"self", "--export={}/photo.jpg"}},
        });
    QGuiApplication app(argc, argv);
    // Has to come before the modes below, which are what decode images.
    SharedImageProcessingContext::installImageAllocationLimit();
    try {
        if (const QString file = enhancementBenchOption(argc, argv, "--preview"); !file.isEmpty()) {
            // toInt gives 0 for a missing or non-numeric value, so the greater-than-zero tests
            // below catch those as well as zero and negatives: --rounds=abc runs 40 rounds.
            const int side = enhancementBenchOption(argc, argv, "--side").toInt();
            const int rounds = enhancementBenchOption(argc, argv, "--rounds").toInt();
            return previewBench(file, side > 0 ? side : 1080, rounds > 0 ? rounds : 40);
        }
        if (const QString file = enhancementBenchOption(argc, argv, "--export"); !file.isEmpty()) {
            const QString preset = enhancementBenchOption(argc, argv, "--preset");
            return exportBench(file, preset.isEmpty() ? ImageEnhancementPresets::rawValue(ImageEnhancementPreset::Film)
                                                      : preset);
        }
        if (const QString folder = enhancementBenchOption(argc, argv, "--convert"); !folder.isEmpty())
            return convertBench(folder, enhancementBenchOption(argc, argv, "--format"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: --preview=FILE | --export=FILE [--preset=RAW] | --convert=DIR --format=FORMAT\n");
    // Exit code 2 means no mode was chosen, while 1 means a chosen one failed.
    return 2;
}
