// The crop and resize export on camera-sized photos, one measurement per process so that the peak
// resident memory belongs to that measurement alone. Driven by bench/image-resize-vs-tools.sh:
//   --generate=FILE --width=W --height=H [--heic]   writes a noisy camera-like JPEG or HEIC
//   --export=FILE --width=W --height=H [--turns=N] [--whole]
//                                                   N turns (default one), the centred 90 % box
//                                                   (or the whole picture), exactly W x H
//   --stall=FILE                                    the crop screen loads FILE, turns it once
//                                                   and loads it again
// Each prints one line.
#include "BenchScratch.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Features/Enhancement/CropModel.h"
#include "Features/Enhancement/ImageResizeService.h"
#include "Features/Enhancement/ImageResizeView.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <time.h>

namespace {

QString resizeBenchOption(int argc, char** argv, const char* name)
{
    const QByteArray prefix = QByteArray(name) + '=';
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.constData(), size_t(prefix.size())) == 0)
            return QString::fromLocal8Bit(argv[i] + prefix.size());
    return {};
}

bool resizeBenchFlag(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

double resizeBenchPeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Gradients, shapes and sensor-like noise, so the codecs work as hard as on a photo.
QImage resizeBenchPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(1, QColor(210, 190, 120));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 400; ++i) {
        painter.setPen(QPen(QColor::fromHsv((i * 17) % 360, 170, 180), 1 + i % 7));
        painter.drawEllipse(QPoint((i * 7919) % width, (i * 6271) % height), 30 + i % 250, 15 + i % 180);
    }
    painter.end();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = noise(random);
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

// The GUI thread's own processor time: what of a gap was our work, not the machine's other load.
double resizeBenchThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1.0e6;
}

// The longest time the GUI thread could not answer, and the processor time it spent in that
// gap (on a busy machine the gap also holds time other processes had the processor).
struct ResizeBenchGap {
    qint64 ms = 0;
    double cpuMs = 0;
};

// Runs the event loop until `done`, measuring the longest gap between 2 ms ticks.
ResizeBenchGap longestGapWhile(const std::function<bool()>& done)
{
    ResizeBenchGap longest;
    QElapsedTimer gap;
    double gapCpu = resizeBenchThreadCpuMs();
    const auto tick = [&] {
        const double cpu = resizeBenchThreadCpuMs();
        const qint64 ms = gap.restart();
        if (ms > longest.ms)
            longest = {ms, cpu - gapCpu};
        gapCpu = cpu;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    gap.start();
    ticker.start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // A few more ticks, so the last delivery and its repaint are inside the measure.
    QElapsedTimer tail;
    tail.start();
    while (tail.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    tick();
    return longest;
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"self", "--generate={}/photo.jpg", "--width=4000", "--height=3000"}},
            {{"self", "--export={}/photo.jpg", "--width=1080", "--height=810"}},
            {{"self", "--stall={}/photo.jpg"}},
        });
    QApplication app(argc, argv);
    SharedImageProcessingContext::installImageAllocationLimit();
    QTemporaryDir out;

    if (const QString file = resizeBenchOption(argc, argv, "--generate"); !file.isEmpty()) {
        const int width = resizeBenchOption(argc, argv, "--width").toInt();
        const int height = resizeBenchOption(argc, argv, "--height").toInt();
        if (width <= 0 || height <= 0)
            return 2;
        try {
            ImageFileWriter::write(
                resizeBenchPicture(width, height),
                resizeBenchFlag(argc, argv, "--heic") ? StillImageFormat::Heic : StillImageFormat::Jpeg, 92, file);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(file), e.what());
            return 1;
        }
        return 0;
    }

    if (const QString file = resizeBenchOption(argc, argv, "--export"); !file.isEmpty()) {
        const QString turns = resizeBenchOption(argc, argv, "--turns");
        CropBox box;
        if (resizeBenchFlag(argc, argv, "--whole"))
            box = CropBox{QPointF(0, 0), QSizeF(1, 1)};
        const ImageResizeService::Job job{file, resizeBenchOption(argc, argv, "--width").toLongLong(),
                                          resizeBenchOption(argc, argv, "--height").toLongLong(), box,
                                          turns.isEmpty() ? 1 : turns.toInt()};
        QElapsedTimer timer;
        timer.start();
        try {
            const QString written = ImageResizeService(FileExportService(out.path())).resize(job);
            const double seconds = timer.nsecsElapsed() / 1e9;
            const QSize size = QImageReader(written).size();
            std::printf("tolvane: %.2f s, %dx%d, %lld bytes, peak %.0f MB\n", seconds, size.width(), size.height(),
                        qlonglong(QFileInfo(written).size()), resizeBenchPeakMegabytes());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "export failed: %s\n", e.what());
            return 1;
        }
        return 0;
    }

    if (const QString file = resizeBenchOption(argc, argv, "--stall"); !file.isEmpty()) {
        CropModel::Environment environment;
        environment.exporter = [folder = out.path()] { return FileExportService(folder); };
        environment.workingRoot = out.path();
        auto* model = new CropModel(nullptr, environment);
        ImageResizeView view(model);
        view.resize(520, 1400);
        view.show();
        QCoreApplication::processEvents();
        const PhotoPickerResult picked = PhotoPicker::itemsFromPaths({file}, 1);
        if (picked.items.isEmpty())
            return 1;
        // The first photo also brings the editing controls onto the screen; a second one
        // replaces a photo that is shown.
        QElapsedTimer wall;
        wall.start();
        model->load(picked.items.first());
        const ResizeBenchGap loadGap = longestGapWhile([&] { return !model->state().isLoading; });
        const double loadSeconds = wall.nsecsElapsed() / 1e9;
        if (!model->hasPhoto()) {
            std::fprintf(stderr, "the photo did not load\n");
            return 1;
        }
        // The turn runs on the GUI thread; its own time and the gap it leaves with the repaint.
        QElapsedTimer turn;
        qint64 turnMs = 0;
        double turnCpuMs = 0;
        QTimer::singleShot(0, [&] {
            turn.start();
            const double cpu = resizeBenchThreadCpuMs();
            model->rotateClockwise();
            turnCpuMs = resizeBenchThreadCpuMs() - cpu;
            turnMs = turn.elapsed();
        });
        const ResizeBenchGap turnGap = longestGapWhile([&] { return model->state().rotationTurns == 1; });
        model->load(picked.items.first());
        const ResizeBenchGap secondLoadGap = longestGapWhile([&] { return !model->state().isLoading; });
        const QSize source = model->state().sourceSize;
        std::printf("tolvane stall %dx%d: load %.2f s, longest GUI-thread gap while loading %lld ms (GUI-thread"
                    " processor time %.1f ms), loading a second photo %lld ms (%.1f ms); turn %lld ms (GUI-thread"
                    " processor time %.1f ms), longest gap with its repaint %lld ms (%.1f ms); peak %.0f MB\n",
                    source.width(), source.height(), loadSeconds, qlonglong(loadGap.ms), loadGap.cpuMs,
                    qlonglong(secondLoadGap.ms), secondLoadGap.cpuMs, qlonglong(turnMs), turnCpuMs,
                    qlonglong(turnGap.ms), turnGap.cpuMs, resizeBenchPeakMegabytes());
        QThreadPool::globalInstance()->waitForDone();
        return 0;
    }
    std::fprintf(stderr,
                 "usage: %s --generate=FILE --width=W --height=H [--heic] | --export=FILE --width=W"
                 " --height=H | --stall=FILE\n",
                 argv[0]);
    return 2;
}
