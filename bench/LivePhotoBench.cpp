// The Live Photo tool on one job per process, so that peak memory is the run's own:
//   --frame=MOVIE --at=S             one JPEG frame at S seconds
//   --gif=MOVIE [--fps=8] [--max-pixel=640]   a GIF of the whole movie
//   --load=FOLDER                    every subfolder (a Live Photo's still and movie) split and
//                                    measured as the screen loads a selection
// Prints one line: what, seconds, output bytes, peak resident memory. Outputs go to --out
// (default: a temporary folder that is removed).

#include "BenchArguments.h"
#include "BenchScratch.h"
#include "Core/Services/FileExportService.h"
#include "Features/Enhancement/LivePhotoService.h"
#include "Features/Enhancement/VideoMediaExportService.h"
#include "Platform/Media/MediaProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

// Runs one Live Photo job per call and prints its time, byte count and peak memory. The options
// are tried in the order frame, gif, load, and the first non-empty one decides the job; the others
// are then ignored. The jobs share one exporter bound to the output folder and one clock started
// before the choice, so probing a movie counts towards the time. An exception inside a job ends
// the run with exit code 1, and no job at all with 2.
int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    // Each step feeds the next: the folder must exist before ffmpeg writes into it, the still is
    // the first frame of the generated movie, and the three jobs then read the pair. The frame at
    // 1.5 s falls inside the 3 s clip, and the single subfolder of pairs gives the load job one
    // bundle.
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"mkdir", "-p", "{}/pairs/IMG_0001"}},
            {{"ffmpeg",
              "-v",
              "error",
              "-f",
              "lavfi",
              "-i",
              "testsrc2=size=480x640:rate=30",
              "-t",
              "3",
              "-c:v",
              "libx265",
              "-preset",
              "ultrafast",
              "-tag:v",
              "hvc1",
              "-pix_fmt",
              "yuv420p",
              "-x265-params",
              "log-level=error",
              "{}/pairs/IMG_0001/IMG_0001.MOV"}},
            {{"ffmpeg", "-v", "error", "-i", "{}/pairs/IMG_0001/IMG_0001.MOV", "-frames:v", "1",
              "{}/pairs/IMG_0001/IMG_0001.JPG"}},
            {{"self", "--frame={}/pairs/IMG_0001/IMG_0001.MOV", "--at=1.5"}},
            {{"self", "--gif={}/pairs/IMG_0001/IMG_0001.MOV"}},
            {{"self", "--load={}/pairs"}},
        });
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Must outlive the exports, since its path is the default output folder. It is deleted when
    // main returns, so a path printed from it is gone after the run; pass --out to keep the file.
    QTemporaryDir scratch;
    const QString out = benchArgument(arguments, QStringLiteral("out"), scratch.path());
    // A folder named with --out may not exist yet; for the temporary one this changes nothing.
    QDir().mkpath(out);
    const FileExportService exporter(out);
    QElapsedTimer clock;
    clock.start();
    try {
        if (const QString movie = benchArgument(arguments, QStringLiteral("frame")); !movie.isEmpty()) {
            const double at = benchArgument(arguments, QStringLiteral("at"), QStringLiteral("0")).toDouble();
            const QString output = VideoMediaExportService(exporter).exportFrame(movie, {at});
            std::printf("tolvane frame at %.3f s: %.3f s, %lld bytes, peak %ld MB, %s\n", at, clock.elapsed() / 1000.0,
                        qlonglong(QFileInfo(output).size()), benchPeakMegabytes(), qPrintable(output));
        } else if (const QString gifMovie = benchArgument(arguments, QStringLiteral("gif")); !gifMovie.isEmpty()) {
            // The length is taken from the movie itself so that the GIF spans all of it; there is
            // no option for a shorter range.
            const auto probe = MediaProbe::read(gifMovie);
            VideoGIFOptions options;
            options.duration = probe ? probe->durationSeconds : 0;
            options.fps = benchArgument(arguments, QStringLiteral("fps"), QStringLiteral("8")).toInt();
            options.maxPixel = benchArgument(arguments, QStringLiteral("max-pixel"), QStringLiteral("640")).toInt();
            const QString output = VideoMediaExportService(exporter).exportGIF(gifMovie, options);
            std::printf("tolvane gif %d fps %d px: %.3f s, %lld bytes, %d frames, peak %ld MB, %s\n", options.fps,
                        options.maxPixel, clock.elapsed() / 1000.0, qlonglong(QFileInfo(output).size()),
                        *options.frameCount(), benchPeakMegabytes(), qPrintable(output));
        } else if (const QString folder = benchArgument(arguments, QStringLiteral("load")); !folder.isEmpty()) {
            const LivePhotoService service(nullptr);
            int loaded = 0;
            qint64 bytes = 0;
            // Without NoDotAndDotDot the folder itself and its parent would be handled as bundles
            // too. Plain files lying directly in the folder are passed over.
            for (const QFileInfo& bundle : QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
                const auto components = service.extractComponents(bundle.filePath(), exporter);
                // A subfolder that yields no pair is skipped rather than ending the run, so one
                // odd folder does not lose the measurement.
                if (!components)
                    continue;
                const auto probe = MediaProbe::read(components->pairedVideoPath);
                // The empty check must stay first, as the duration is read through the probe. A
                // skipped bundle adds nothing to the count or the bytes, but its time stays in the
                // clock: with one of three skipped, the line says 2 Live Photos and the seconds
                // cover all three.
                if (!probe || !probe->hasFiniteDuration())
                    continue;
                ++loaded;
                // For this job the byte figure is the sizes of stills and movies added up, not one
                // output file.
                bytes += components->stillBytes + components->videoBytes;
            }
            std::printf("tolvane load: %.3f s, %d Live Photos, %lld bytes, peak %ld MB\n", clock.elapsed() / 1000.0,
                        loaded, qlonglong(bytes), benchPeakMegabytes());
        } else {
            std::fprintf(stderr, "usage: --frame=MOVIE --at=S | --gif=MOVIE | --load=FOLDER [--out=FOLDER]\n");
            return 2;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
