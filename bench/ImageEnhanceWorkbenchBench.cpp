// The enhancement workbench under a slider drag, one photo per process. Driven by
// bench/image-enhance-workbench-vs-magick.sh:
//   --generate=FILE --width=W --height=H     writes a test photo (JPEG, gradients and noise)
//   --drag=FILE [--base-out=FILE.ppm]        loads FILE into the workbench's model as the screen
//       does (the whole screen, offscreen), waits for its preview and the eleven thumbnails (timed), then moves the
//       brightness slider 60 times a second for 3 s over the film preset and reports the renders made, the time from
//       the last change to its preview, and the longest GUI-thread stall (a 1 ms heartbeat's longest gap, and the
//       longest model call); then the chain's time for one render of the 1080-px base with the drag's last values,
//       written to --base-out for the side-by-side run.
//   --render=BASE.ppm --out=FILE.ppm          one render of that base with the drag's last values,
//       read and written as PPM: one process per change, the job of one ImageMagick command
#include "BenchScratch.h"
#include "BenchTimedApplication.h"
#include "BenchWait.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Features/Enhancement/ImageEnhancementModel.h"
#include "Features/Enhancement/ImageEnhancementView.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int dragBench(const QString& file, const QString& baseOut)
{
    QTemporaryDir work;
    ImageEnhancementModel::Environment environment;
    environment.workingRoot = work.path();
    environment.exporter = [out = work.filePath(QStringLiteral("out"))] { return FileExportService(out); };
    // The whole screen, shown offscreen, so every change also redraws its widgets.
    auto* owned = new ImageEnhancementModel(nullptr, environment);
    ImageEnhancementView view(owned);
    view.resize(430, 900);
    view.show();
    ImageEnhancementModel& model = *owned;

    QElapsedTimer clock;
    clock.start();
    model.load(std::make_shared<FilePhotoPickerItem>(file));
    if (!benchWaitFor([&] { return model.hasPhoto() && !model.isPreviewRendering(); }, 120000)
        || model.state().previewImage.isNull()) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(file));
        return 1;
    }
    const double loaded = clock.nsecsElapsed() / 1e6;
    benchWaitFor([&] { return model.state().presetThumbnails.size() == 11; }, 120000);
    const double thumbnails = clock.nsecsElapsed() / 1e6;
    const QSize base = model.state().previewImage.size();
    std::printf("%s: base %dx%d, loaded and first preview in %.0f ms, 11 thumbnails %dx%d after %.0f ms\n",
                qPrintable(QFileInfo(file).fileName()), base.width(), base.height(), loaded,
                model.state().thumbnailBaseImage.width(), model.state().thumbnailBaseImage.height(), thumbnails);

    model.apply(ImageEnhancementPreset::Film);
    benchWaitFor([&] { return !model.isPreviewRendering(); }, 20000);

    // The heartbeat: the longest gap between its ticks is the longest time the GUI thread was
    // not free to run a timer (scheduler delays of a busy machine included).
    QElapsedTimer beat;
    double longestGap = 0;
    qint64 lastBeat = -1;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = beat.nsecsElapsed();
        if (lastBeat >= 0)
            longestGap = std::max(longestGap, (now - lastBeat) / 1e6);
        lastBeat = now;
    });
    double longestCall = 0;

    const int rendersBefore = model.previewRenderCount();
    constexpr int changes = 180; // 60 a second for 3 s
    int made = 0;
    qint64 lastChange = 0;
    QTimer drag;
    drag.setTimerType(Qt::PreciseTimer);
    drag.setInterval(1000 / 60);
    QObject::connect(&drag, &QTimer::timeout, [&] {
        const float value = -0.2f + 0.4f * float(made) / (changes - 1);
        QElapsedTimer call;
        call.start();
        model.setAdjustment(EnhancementAdjustment::Brightness, value);
        longestCall = std::max(longestCall, call.nsecsElapsed() / 1e6);
        lastChange = beat.nsecsElapsed();
        if (++made == changes)
            drag.stop();
    });
    auto* app = static_cast<BenchTimedApplication*>(QCoreApplication::instance());
    app->startMeasuring();
    beat.start();
    heartbeat.start();
    drag.start();
    benchWaitFor([&] { return made == changes; }, 60000);
    benchWaitFor([&] { return !model.isPreviewRendering(); }, 60000);
    const double latency = (beat.nsecsElapsed() - lastChange) / 1e6;
    heartbeat.stop();
    app->stopMeasuring();
    const bool newest = model.adjustedPreviewSettings() == model.state().settings;
    std::printf(
        "  drag: %d changes in 3 s, %d renders, last change to its preview %.1f ms (%s), "
        "longest GUI-thread event %.1f ms (event type %d; %.1f ms of processor time), longest heartbeat gap %.1f ms (other programs' "
        "time included), longest slider call %.2f ms\n",
        changes, model.previewRenderCount() - rendersBefore, latency, newest ? "newest values" : "STALE",
        app->longest(), app->longestType(), app->longestProcessor(), longestGap, longestCall);

    // One render of the chain alone on the base with the last values, for the side-by-side run.
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer timer;
        timer.start();
        ImageEnhancementService::preview(model.state().previewImage, model.state().settings);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("  chain on the base: median %.1f ms a render\n", times[times.size() / 2]);
    // The eleven thumbnails as the strip's background task renders them, from the 160-px base.
    QElapsedTimer strip;
    strip.start();
    for (const ImageEnhancementPreset preset : ImageEnhancementPresets::allCases())
        ImageEnhancementService::preview(model.state().thumbnailBaseImage, ImageEnhancementPresets::settings(preset));
    std::printf("  the 11 preset thumbnails: %.1f ms together\n", strip.nsecsElapsed() / 1e6);
    if (!baseOut.isEmpty())
        model.state().previewImage.convertToFormat(QImage::Format_RGB888).save(baseOut, "PPM");
    QThreadPool::globalInstance()->waitForDone();
    return newest ? 0 : 1;
}

// The drag's last values: the film preset with the brightness slider at its end.
ImageEnhancementSettings dragEndSettings()
{
    ImageEnhancementSettings settings = ImageEnhancementPresets::settings(ImageEnhancementPreset::Film);
    settings.brightness = 0.2f;
    return settings;
}

int renderOnce(const QString& base, const QString& out)
{
    const QImage image(base);
    if (image.isNull())
        return 1;
    const QImage rendered = ImageEnhancementService::preview(image, dragEndSettings());
    return rendered.convertToFormat(QImage::Format_RGB888).save(out, "PPM") ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"self", "--generate={}/photo.jpg", "--width=2000", "--height=1500"}},
            {{"self", "--drag={}/photo.jpg"}},
        });
    BenchTimedApplication app(argc, argv);
    SharedImageProcessingContext::installImageAllocationLimit();
    try {
        if (const QString file = benchOption(argc, argv, "--generate"); !file.isEmpty())
            return benchWritePhoto(file, benchOption(argc, argv, "--width").toInt(),
                                   benchOption(argc, argv, "--height").toInt());
        if (const QString file = benchOption(argc, argv, "--drag"); !file.isEmpty())
            return dragBench(file, benchOption(argc, argv, "--base-out"));
        if (const QString base = benchOption(argc, argv, "--render"); !base.isEmpty())
            return renderOnce(base, benchOption(argc, argv, "--out"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: --generate=FILE --width=W --height=H | --drag=FILE [--base-out=FILE.ppm]"
                         " | --render=BASE.ppm --out=FILE.ppm\n");
    return 2;
}
