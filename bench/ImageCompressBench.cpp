// The photo compressor on camera-sized JPEGs, one measurement per process so that the peak
// resident memory belongs to that measurement alone. Driven by bench/image-compress-vs-tools.sh:
//   --generate=FILE --width=W --height=H   writes a noisy camera-like JPEG (quality 92)
//   --fit=FILE --budget=BYTES [--out=COPY] [--no-counts]
//                                          fits FILE under the budget as the screen does (and
//                                          copies the result to COPY); then searches again for the
//                                          trial count, unless --no-counts (for a process timed
//                                          whole from outside)
//   --level=DIR|FILE [--level-name=standard]
//                                          compresses every JPEG in DIR (or the one FILE) at a
//                                          level, one batch
// Each prints one line: what ran, wall time, trials, output bytes, peak resident memory.
#include "BenchScratch.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Features/Conversion/ImageConversionService.h"
#include "Features/Conversion/JpegBudgetFit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <sys/resource.h>

namespace {

QString benchOption(int argc, char** argv, const char* name)
{
    const QByteArray prefix = QByteArray(name) + '=';
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.constData(), size_t(prefix.size())) == 0)
            return QString::fromLocal8Bit(argv[i] + prefix.size());
    return {};
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Gradients, shapes and sensor-like noise: JPEG sizes of it behave like a photo's.
QImage cameraLikePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(0.5, QColor(210, 190, 120));
    gradient.setColorAt(1, QColor(60, 120, 50));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 600; ++i) {
        painter.setPen(QPen(QColor::fromHsv((i * 13) % 360, 180, 170), 1 + i % 9));
        painter.drawEllipse(QPoint((i * 7919) % width, (i * 6271) % height), 20 + i % 300, 10 + i % 200);
    }
    painter.end();
    std::mt19937 random(42);
    std::normal_distribution<float> noise(0, 7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(noise(random));
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"self", "--generate={}/photo.jpg", "--width=2000", "--height=1500"}},
            {{"self", "--fit={}/photo.jpg", "--budget=300000"}},
        });
    QGuiApplication app(argc, argv);
    SharedImageProcessingContext::installImageAllocationLimit();
    QTemporaryDir out;

    if (const QString file = benchOption(argc, argv, "--generate"); !file.isEmpty()) {
        const int width = benchOption(argc, argv, "--width").toInt();
        const int height = benchOption(argc, argv, "--height").toInt();
        if (width <= 0 || height <= 0 || !cameraLikePicture(width, height).save(file, "JPEG", 92)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        return 0;
    }

    if (const QString file = benchOption(argc, argv, "--fit"); !file.isEmpty()) {
        const qint64 budget = benchOption(argc, argv, "--budget").toLongLong();
        QElapsedTimer timer;
        timer.start();
        // The service's own path, then the search again for its counts (not timed).
        const QString written = ImageConversionService(FileExportService(out.path())).compress(file, budget);
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double peak = peakMegabytes();
        const qint64 size = QFileInfo(written).size();
        if (const QString copy = benchOption(argc, argv, "--out"); !copy.isEmpty() && !QFile::copy(written, copy))
            std::fprintf(stderr, "cannot copy the result to %s\n", qPrintable(copy));
        if (std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--no-counts") == 0; })) {
            std::printf("tolvane fit budget=%lld: %.2f s, %lld bytes (fits: %s), peak %.0f MB\n", budget, seconds,
                        size, size <= budget ? "yes" : "no", peak);
            return 0;
        }
        const JpegBudgetFit::Result counts = JpegBudgetFit::fit(ImageFileRenderer::normalizedImage(file), budget,
                                                                   ImageFileRenderer::uprightChromaSampling(file));
        std::printf("tolvane fit budget=%lld: %.2f s, %d trials, %lld bytes (%dx%d, fits: %s), peak %.0f MB\n",
                    budget, seconds, counts.trialCount, size, counts.pixelSize.width(),
                    counts.pixelSize.height(), size <= budget ? "yes" : "no", peak);
        return 0;
    }

    if (const QString folder = benchOption(argc, argv, "--level"); !folder.isEmpty()) {
        QStringList inputs;
        if (QFileInfo(folder).isFile()) {
            inputs << folder;
        } else {
            for (const QString& name : QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
                inputs << QDir(folder).filePath(name);
        }
        const QString levelName = benchOption(argc, argv, "--level-name");
        const CompressionLevel level = CompressionLevels::fromRawValue(levelName.isEmpty() ? QStringLiteral("standard") : levelName)
                                           .value_or(CompressionLevel::Standard);
        QElapsedTimer timer;
        timer.start();
        const QStringList written = ImageConversionService(FileExportService(out.path())).compress(inputs, level);
        const double seconds = timer.nsecsElapsed() / 1e9;
        qint64 total = 0;
        for (const QString& path : written)
            total += QFileInfo(path).size();
        std::printf("tolvane level %s: %lld photos in %.2f s (%.3f s a photo), %lld bytes out, peak %.0f MB\n",
                    qPrintable(CompressionLevels::rawValue(level)), qlonglong(written.size()), seconds,
                    seconds / qMax<qsizetype>(1, written.size()), total, peakMegabytes());
        return 0;
    }
    std::fprintf(stderr, "usage: %s --generate=FILE --width=W --height=H | --fit=FILE --budget=N | --level=DIR\n", argv[0]);
    return 2;
}
