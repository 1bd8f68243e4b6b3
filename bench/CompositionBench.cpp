// The image composition tools, one measure per process. Driven by bench/composition-vs-magick.sh:
//   --generate=FILE --width=W --height=H           writes a test photo (JPEG)
//   --screenshots=FOLDER --shots=N --overlap=R     writes N screenshots (1080 × 2340 PNG, a 120-row
//       status bar) of one text page in English and Chinese, neighbours sharing R page rows
//   --stitch=FOLDER --out=FOLDER [--seams=automatic] the long image of every JPEG (or, with
//       automatic seams, every PNG) of FOLDER in name order, top to bottom, seams kept whole or
//       found automatically; prints the output's size
//   --collage=FOLDER --out=FOLDER                 the square collage of the folder's first nine JPEGs
//   --slice=PHOTO --out=FOLDER                    sixteen tiles (4 × 4, no square cut)
//   --icons=PHOTO --out=FOLDER                    an icon package with every set
//   --collage-drag=FOLDER                         the collage screen with the folder's first nine
//       photos while its spacing slider is dragged through its 21 steps one frame (16 ms) apart:
//       the preview's latency after the last step and the longest GUI-thread event
// Without arguments: the small default case, on small photos in a scratch folder.
#include "BenchScratch.h"
#include "BenchTimedApplication.h"
#include "BenchWait.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Features/Enhancement/Composition/AppIconGeneratorService.h"
#include "Features/Enhancement/Composition/CollageModel.h"
#include "Features/Enhancement/Composition/CollageService.h"
#include "Features/Enhancement/Composition/CollageView.h"
#include "Features/Enhancement/Composition/GridSliceService.h"
#include "Features/Enhancement/Composition/LongImageService.h"
#include "Features/Enhancement/Composition/ScrollingPageFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QSlider>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Sorts by name before it cuts to `limit`, so "the first nine" means the first nine names, and the
// order is plain text order: p10.jpg comes before p2.jpg. Subfolders aren't entered, and a missing
// folder gives an empty list, as an empty one does.
QStringList photosIn(const QString& folder, int limit = 1000, const QString& pattern = QStringLiteral("*.jpg"))
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths.mid(0, limit);
}

int dragBench(const QString& folder)
{
    const QStringList photos = photosIn(folder, CollageService::maxPhotos);
    // Declared before the view, so it is destroyed after it: the working folder is still there
    // while the screen is torn down.
    QTemporaryDir work;
    CollageModel::Environment environment;
    environment.workingRoot = work.path();
    environment.exporter = [out = work.filePath(QStringLiteral("out"))] { return FileExportService(out); };
    environment.history = [] { return nullptr; };
    auto* model = new CollageModel(nullptr, environment);
    CollageView view(model);
    view.resize(760, 1300);
    view.show();
    QList<PhotoPickerItemPtr> items;
    for (const QString& photo : photos)
        items << std::make_shared<FilePhotoPickerItem>(photo);
    model->load(items);
    // Waits for the first preview as well as for the photos. Otherwise drawing that preview would
    // fall into the measured stretch and count as work of the drag.
    if (!benchWaitFor([&] { return !model->state().isLoading && !model->isPreviewPending(); }, 300000)) {
        std::fprintf(stderr, "cannot load the photos\n");
        return 1;
    }
    auto* slider = view.findChild<QSlider*>(QStringLiteral("collage-spacing"));
    // The cast holds because main() creates a BenchTimedApplication before it calls this function.
    auto* app = static_cast<BenchTimedApplication*>(QCoreApplication::instance());
    int redraws = 0;
    // Counts pictures, not signals: a state change that carries the same image as the signal
    // before has the same cache key and adds nothing. `last` lives in the mutable lambda and so
    // keeps its value from signal to signal.
    QObject::connect(model, &CollageModel::stateChanged, [&, last = qint64(0)]() mutable {
        if (model->state().liveCollage.cacheKey() != last) {
            last = model->state().liveCollage.cacheKey();
            ++redraws;
        }
    });
    app->startMeasuring();
    // The upper bound is included, so a slider with maximum 20 makes 21 steps, the number that the
    // summary prints as maximum + 1.
    for (int step = 0; step <= slider->maximum(); ++step) {
        slider->setValue(step);
        // The condition is never true, so the wait lasts its full 16 ms and the steps keep the
        // pace of a drag however quickly a preview is done.
        benchWaitFor([] { return false; }, 16);
    }
    // The clock starts after the last step's own 16 ms wait, so a preview that was ready within
    // that frame reads as almost 0 ms.
    QElapsedTimer latency;
    latency.start();
    // The result of the wait isn't looked at: a preview that doesn't settle shows up as a latency
    // of about 60000 ms, not as an error.
    benchWaitFor([&] { return !model->isPreviewPending(); }, 60000);
    const double settled = latency.nsecsElapsed() / 1e6;
    // Stopped only after the last preview has settled, so the longest event covers the drag and
    // the work that was still pending at its end.
    app->stopMeasuring();
    std::printf("slider drag over %lld photos, %d steps 16 ms apart: %d previews drawn; the last shown %.1f ms after "
                "the last step; longest GUI-thread event %.1f ms (%.1f ms of processor time)\n",
                qlonglong(photos.size()), slider->maximum() + 1, redraws, settled, app->longest(),
                app->longestProcessor());
    return 0;
}

} // namespace

// The options are tried in a fixed order and the first one with a value decides the measure; later
// ones are ignored. Exit codes: 0 for a finished measure, 1 for a failed one, 2 if no option
// matched.
int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    // The order of the rows counts. The three photos feed the JPEG measures after them, and the
    // screenshots must exist before the stitch with automatic seams reads them. Results go to the
    // subfolder out, which photosIn() doesn't enter, so they don't become input of a later row.
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"self", "--generate={}/p1.jpg", "--width=1600", "--height=400"}},
            {{"self", "--generate={}/p2.jpg", "--width=1600", "--height=400"}},
            {{"self", "--generate={}/p3.jpg", "--width=1600", "--height=400"}},
            {{"self", "--stitch={}", "--out={}/out"}},
            {{"self", "--screenshots={}/shots", "--shots=4", "--overlap=320"}},
            {{"self", "--stitch={}/shots", "--out={}/out", "--seams=automatic"}},
            {{"self", "--collage={}", "--out={}/out"}},
            {{"self", "--slice={}/p1.jpg", "--out={}/out"}},
            {{"self", "--icons={}/p1.jpg", "--out={}/out"}},
            {{"self", "--collage-drag={}"}},
        });
    // Without a display the screens run offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is built, so the variable has to be set
    // before this line.
    BenchTimedApplication app(argc, argv);
    SharedImageProcessingContext::installImageAllocationLimit();
    try {
        // A width or height that isn't a number becomes 0, since toInt() reports failure that way.
        if (const QString file = benchOption(argc, argv, "--generate"); !file.isEmpty())
            return benchWritePhoto(file, benchOption(argc, argv, "--width").toInt(),
                                   benchOption(argc, argv, "--height").toInt());
        const QString out = benchOption(argc, argv, "--out");
        QElapsedTimer timer;
        // Started before the folder is listed, so the printed times include listing, decoding,
        // composing and writing.
        timer.start();
        if (const QString folder = benchOption(argc, argv, "--screenshots"); !folder.isEmpty()) {
            using namespace ScrollingPageFixture;
            // The page's height is computed from the cut, so the number of shots and the shared
            // rows decide how much text is laid out.
            const Cut cut{benchOption(argc, argv, "--shots").toInt(), benchOption(argc, argv, "--overlap").toInt(),
                          true};
            QDir().mkpath(folder);
            const QList<QImage> shots = screenshots(textPage(cut.pageHeight()), cut);
            // The number is padded to two digits (shot00.png, shot01.png) because --stitch takes
            // the files in name order. Through shot99 that order is the order down the page.
            for (qsizetype i = 0; i < shots.size(); ++i)
                if (!shots[i].save(QDir(folder).filePath(QStringLiteral("shot%1.png").arg(i, 2, 10, QLatin1Char('0')))))
                    return 1;
            return 0;
        }
        if (const QString folder = benchOption(argc, argv, "--stitch"); !folder.isEmpty()) {
            // The seam mode also chooses the file type: automatic seams read the PNG files that
            // --screenshots writes, kept seams read the JPEG files that --generate writes.
            const bool automatic = benchOption(argc, argv, "--seams") == QLatin1String("automatic");
            const QStringList photos =
                photosIn(folder, 1000, automatic ? QStringLiteral("*.png") : QStringLiteral("*.jpg"));
            // Must come before the seam list: with no pictures, its length would be -1.
            if (photos.isEmpty()) {
                std::fprintf(stderr, "no %s pictures in %s\n", automatic ? "PNG" : "JPEG", qPrintable(folder));
                return 1;
            }
            // One seam between each pair of neighbours, so four pictures have three seams and a
            // single picture has none.
            const QList<LongImageService::SeamMode> seams(photos.size() - 1,
                                                          automatic ? LongImageService::SeamMode::automatic()
                                                                    : LongImageService::SeamMode::preserve());
            const QString written =
                LongImageService(FileExportService(out)).stitch(photos, seams, LongImageService::Layout::Vertical);
            // Asks the written file itself, so the printed size is that of the picture on disk. A
            // file that can't be read prints as -1x-1.
            const QSize size = QImageReader(written).size();
            std::printf("%dx%d %s %.0f ms\n", size.width(), size.height(), qPrintable(written),
                        timer.nsecsElapsed() / 1e6);
            return 0;
        }
        if (const QString folder = benchOption(argc, argv, "--collage"); !folder.isEmpty()) {
            const QString written =
                CollageService(FileExportService(out))
                    .render(photosIn(folder, CollageService::maxPhotos), CollageTemplate::Square, 12, 14);
            std::printf("%s %.0f ms\n", qPrintable(written), timer.nsecsElapsed() / 1e6);
            return 0;
        }
        if (const QString photo = benchOption(argc, argv, "--slice"); !photo.isEmpty()) {
            const QStringList tiles = GridSliceService(FileExportService(out)).slice(photo, 4, 4, false);
            // Only the first tile's size is printed, as a sample for the others.
            std::printf("%lld tiles of %dx%d %.0f ms\n", qlonglong(tiles.size()),
                        QImageReader(tiles.first()).size().width(), QImageReader(tiles.first()).size().height(),
                        timer.nsecsElapsed() / 1e6);
            return 0;
        }
        if (const QString photo = benchOption(argc, argv, "--icons"); !photo.isEmpty()) {
            // The generator gets a plain folder path here, not a FileExportService as the other
            // tools do, so the folder is created first. mkpath() also succeeds if it already
            // exists.
            QDir().mkpath(out);
            const QString package =
                AppIconGeneratorService::generateIconPackage(ImageFileRenderer::storedImage(photo), {}, out);
            std::printf("%s %.0f ms\n", qPrintable(package), timer.nsecsElapsed() / 1e6);
            return 0;
        }
        if (const QString folder = benchOption(argc, argv, "--collage-drag"); !folder.isEmpty())
            return dragBench(folder);
    } catch (const std::exception& e) {
        // An exception from any of the tools ends up here as one line on stderr, and the exit code
        // tells the calling script that the measure has no result.
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: see the comment at the top of CompositionBench.cpp\n");
    return 2;
}
