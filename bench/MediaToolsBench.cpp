// The video and audio tools on one file per process, so that peak memory is the run's own:
//   --slim=IN --quality=compact|standard|high      re-encode one video
//   --lanes=N --slim-batch=FOLDER --quality=Q      slim every video of a folder in N lanes
//   --gif=IN --start=S --duration=D --fps=F --max-pixel=P
//   --audio=IN --format=m4a|wav
// Prints one line: what, seconds, output bytes, peak resident memory. Outputs go to --out
// (default: a temporary folder that is removed).

#include "BenchArguments.h"
#include "BenchScratch.h"
#include "Core/Services/FileExportService.h"
#include "Features/Conversion/AudioExtractionService.h"
#include "Features/Enhancement/VideoBatchSlimmer.h"
#include "Features/Enhancement/VideoSlimmingService.h"
#include "Features/Enhancement/VideoToGIFService.h"
#include "Platform/Media/MediaProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

// Runs one media job per process and prints its time, output size and peak memory. The arguments
// select slimming one video, slimming a folder in lanes, making a GIF or extracting audio; the
// first option found in that order wins. The slimming and audio jobs write through one
// FileExportService on the output folder, while the GIF is made elsewhere and moved there. One
// clock, started before the job is chosen, covers the whole of it, and an exception from any job
// becomes exit code 1.
int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    // The rows depend on their order: the ffmpeg row makes a 4-second clip with picture and sound,
    // and the later ones take that clip as input. This branch returns before any application
    // object is created.
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"ffmpeg",
              "-v",
              "error",
              "-f",
              "lavfi",
              "-i",
              "testsrc2=size=640x360:rate=30",
              "-f",
              "lavfi",
              "-i",
              "sine=frequency=440:sample_rate=48000",
              "-t",
              "4",
              "-c:v",
              "libx264",
              "-preset",
              "veryfast",
              "-pix_fmt",
              "yuv420p",
              "-c:a",
              "aac",
              "-shortest",
              "{}/clip.mp4"}},
            {{"self", "--slim={}/clip.mp4", "--quality=standard"}},
            {{"self", "--gif={}/clip.mp4", "--start=0", "--duration=2", "--fps=10", "--max-pixel=320"}},
            {{"self", "--audio={}/clip.mp4", "--format=m4a"}},
        });
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Removed with its contents when main returns, so without --out the printed path no longer
    // exists after the run. Pass --out to keep and inspect a result.
    QTemporaryDir scratch;
    const QString out = benchArgument(arguments, QStringLiteral("out"), scratch.path());
    QDir().mkpath(out);
    const FileExportService exporter(out);
    // An unknown quality name falls back to Standard just as a missing one does, so a typing error
    // does not stop the run. The slim line prints the quality actually used.
    const auto quality = VideoSlimmingQualities::fromRawValue(
                             benchArgument(arguments, QStringLiteral("quality"), QStringLiteral("standard")))
                             .value_or(VideoSlimmingQuality::Standard);
    QElapsedTimer clock;
    // Starts ahead of the option checks, so probing the input or listing the folder is part of the
    // reported time.
    clock.start();
    try {
        if (const QString input = benchArgument(arguments, QStringLiteral("slim")); !input.isEmpty()) {
            const auto probe = MediaProbe::read(input);
            VideoSlimmingOptions options;
            options.quality = quality;
            // If the probe yields nothing, the export still goes ahead with a duration of 0.
            options.duration = probe ? probe->durationSeconds : 0;
            const QString output = VideoSlimmingService(exporter).exportVideo(input, options);
            std::printf("tolvane slim %s: %.2f s, %lld bytes, peak %ld MB, %s\n",
                        qPrintable(VideoSlimmingQualities::rawValue(quality)), clock.elapsed() / 1000.0,
                        qlonglong(QFileInfo(output).size()), benchPeakMegabytes(), qPrintable(output));
        } else if (const QString folder = benchArgument(arguments, QStringLiteral("slim-batch")); !folder.isEmpty()) {
            const int lanes = benchArgument(arguments, QStringLiteral("lanes"), QStringLiteral("2")).toInt();
            QStringList inputs;
            // Takes only the .mp4 files directly in the folder, sorted by name, so that repeated
            // runs get the same list in the same order.
            for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Name))
                inputs << file.absoluteFilePath();
            // The callback handles one input and passes the progress sink and cancellation token
            // on to performExport, keeping just the output of its result. It captures quality and
            // exporter by reference; both outlive the call.
            const auto results = VideoBatchSlimmer::run(
                inputs, lanes,
                [&](const QString& input, const VideoBatchSlimmer::ProgressSink& sink,
                    const CancellationToken& cancel) {
                    return VideoBatchSlimmer::performExport(
                               input, quality, false, [&] { return exporter; }, sink.report, cancel)
                        .output;
                },
                {});
            // Failed videos do not end the batch with an error code here: they appear as a count
            // in the printed line, so read that before comparing times.
            const auto total = VideoBatchSlimmer::summary(results);
            std::printf("tolvane slim batch, %d lanes, %d videos: %.2f s, %lld bytes, %d failed, peak %ld MB\n", lanes,
                        int(inputs.size()), clock.elapsed() / 1000.0, qlonglong(total.totalOutputSize),
                        total.failedCount, benchPeakMegabytes());
        } else if (const QString input = benchArgument(arguments, QStringLiteral("gif")); !input.isEmpty()) {
            VideoToGIFOptions options;
            options.start = benchArgument(arguments, QStringLiteral("start"), QStringLiteral("0")).toDouble();
            options.duration = benchArgument(arguments, QStringLiteral("duration"), QStringLiteral("10")).toDouble();
            options.fps = benchArgument(arguments, QStringLiteral("fps"), QStringLiteral("15")).toInt();
            options.maxPixel = benchArgument(arguments, QStringLiteral("max-pixel"), QStringLiteral("640")).toInt();
            const GIFExportResult result = VideoToGIFService().exportGIF(input, options, {});
            const QString kept = QDir(out).filePath(QStringLiteral("tolvane.gif"));
            // QFile::rename refuses to replace an existing file, so the tolvane.gif of an earlier
            // run in the same folder has to go first.
            QFile::remove(kept);
            // If a plain rename is impossible, as between file systems, Qt copies the file and
            // removes the source. That time then counts too, because the clock is read afterwards.
            QFile::rename(result.filePath, kept);
            std::printf("tolvane gif %dx%d, %d frames: %.2f s, %lld bytes, peak %ld MB, %s\n",
                        result.dimensions.width(), result.dimensions.height(), result.frameCount,
                        clock.elapsed() / 1000.0, qlonglong(result.fileSize), benchPeakMegabytes(), qPrintable(kept));
        } else if (const QString input = benchArgument(arguments, QStringLiteral("audio")); !input.isEmpty()) {
            // Only the exact text "wav" selects WAV; anything else, including no --format at all,
            // gives M4A.
            const AudioExportFormat format = benchArgument(arguments, QStringLiteral("format")) == QLatin1String("wav")
                                                 ? AudioExportFormat::Wav
                                                 : AudioExportFormat::M4a;
            const QString output = AudioExtractionService(exporter).extractAudio(input, format);
            std::printf("tolvane audio %s: %.2f s, %lld bytes, peak %ld MB\n",
                        qPrintable(AudioExportFormats::fileExtension(format)), clock.elapsed() / 1000.0,
                        qlonglong(QFileInfo(output).size()), benchPeakMegabytes());
        } else {
            std::fprintf(stderr, "usage: see the top of MediaToolsBench.cpp\n");
            // Code 2 means that no job was named, which a script can tell from code 1 for a job
            // that failed.
            return 2;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
