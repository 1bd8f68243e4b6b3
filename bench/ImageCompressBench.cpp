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
//   --level-beside-libjpeg=DIR [--pairs=N]  in-process against the peer's library in-process:
//                                          the level batch over every JPEG in DIR, then the same
//                                          files decoded and encoded by libjpeg-turbo alone (what
//                                          djpeg | cjpeg do, at our quality with the chroma sampling
//                                          ours writes, islow DCT), interleaved over N pairs
//                                          (default 5): each pair's wall and processor time and
//                                          the median ratios ours/libjpeg
// Each prints one line: what ran, wall time, trials, output bytes, peak resident memory.
#include "BenchScratch.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/JpegCodec.h"
#include "Core/Services/ImageConversionService.h"
#include "Core/Services/JpegBudgetFit.h"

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
#include <turbojpeg.h>

namespace {

// Returns the text after "NAME=" in the first argument that starts with it, so "--width=2000"
// gives "2000". The equals sign belongs to the prefix, which keeps "--level" from matching
// "--level-name=" or "--level-beside-libjpeg=". An absent option and one with an empty value both
// come back empty, and callers treat them alike.
QString benchOption(int argc, char** argv, const char* name)
{
    const QByteArray prefix = QByteArray(name) + '=';
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.constData(), size_t(prefix.size())) == 0)
            return QString::fromLocal8Bit(argv[i] + prefix.size());
    return {};
}

// ru_maxrss is a high-water mark for the whole process and never falls, so read it before any
// later work that should not count. Linux reports it in kilobytes, hence the division by 1024.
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
    // Position, size, hue and pen width all derive from i, so the same dimensions give the same
    // shapes on each run. At 2000x1500, i = 1 puts the centre at (7919 % 2000, 6271 % 1500) =
    // (1919, 271), with radii 21 and 11 and a pen 2 wide.
    for (int i = 0; i < 600; ++i) {
        painter.setPen(QPen(QColor::fromHsv((i * 13) % 360, 180, 170), 1 + i % 9));
        painter.drawEllipse(QPoint((i * 7919) % width, (i * 6271) % height), 20 + i % 300, 10 + i % 200);
    }
    // The painter has to let go of the image before its pixels are written directly below.
    painter.end();
    // A fixed seed repeats the same noise each run, so output sizes stay comparable between
    // measurements.
    std::mt19937 random(42);
    std::normal_distribution<float> noise(0, 7);
    for (int y = 0; y < height; ++y) {
        // Format_RGB32 holds one 32-bit QRgb per pixel, which is what makes this cast valid;
        // another format would need other access.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // One offset serves all three channels, so the noise changes brightness rather than
            // colour. The cast truncates towards zero, so draws between -1 and 1 leave the pixel
            // as it is.
            const int n = int(noise(random));
            const QRgb c = line[x];
            // Clamping keeps a channel from wrapping: 250 with noise 9 becomes 255, not 259.
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

// User plus system time summed over all threads of the process, so parallel work can show more
// processor time than wall time. The value is cumulative: take one reading before and one after,
// and subtract.
double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The peer: decode to RGB and encode again with the library alone, one file after another, as a
// djpeg | cjpeg loop does, writing each result to a file.
bool libjpegBatch(const QStringList& inputs, const QString& folder, int sampling, int quality)
{
    // Both handles are reused for the whole batch. If either could not be created, ok starts false
    // and the loop stops at its first test.
    tjhandle decoder = tjInitDecompress();
    tjhandle encoder = tjInitCompress();
    bool ok = decoder && encoder;
    std::vector<unsigned char> pixels;
    for (const QString& path : inputs) {
        // Also catches a failed write of the previous file, which clears ok without leaving the
        // loop itself.
        if (!ok)
            break;
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            ok = false;
            break;
        }
        const QByteArray bytes = in.readAll();
        int width = 0, height = 0, subsampling = 0, colourspace = 0;
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        if (tjDecompressHeader3(decoder, data, (unsigned long)bytes.size(), &width, &height, &subsampling, &colourspace)
            != 0) {
            ok = false;
            break;
        }
        // Three bytes a pixel with no row padding, matching the pitch of 0 passed to both calls
        // below; 2000x1500 needs 9,000,000 bytes. The size_t casts keep the product out of int
        // range limits.
        pixels.resize(size_t(width) * size_t(height) * 3);
        if (tjDecompress2(decoder, data, (unsigned long)bytes.size(), pixels.data(), width, 0, height, TJPF_RGB, 0)
            != 0) {
            ok = false;
            break;
        }
        // A null pointer with size 0 makes TurboJPEG allocate the output buffer, which then
        // belongs to this function and must go back through tjFree on success and failure alike.
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        if (tjCompress2(encoder, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size, sampling, quality, 0) != 0) {
            tjFree(jpeg);
            ok = false;
            break;
        }
        QFile out(QDir(folder).filePath(QFileInfo(path).fileName()));
        // A short write counts as a failure too. The result is only stored here, so the buffer is
        // still freed before the loop ends.
        ok = out.open(QIODevice::WriteOnly)
             && out.write(reinterpret_cast<const char*>(jpeg), qint64(size)) == qint64(size);
        tjFree(jpeg);
    }
    // Every break above lands here. Each handle is tested separately because one may exist without
    // the other.
    if (decoder)
        tjDestroy(decoder);
    if (encoder)
        tjDestroy(encoder);
    return ok;
}

// The chroma sampling of a JPEG as TurboJPEG names it (-1 when unreadable).
int samplingOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = -1, colourspace = 0;
    if (tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(bytes.constData()),
                            (unsigned long)bytes.size(), &width, &height, &subsampling, &colourspace)
        != 0)
        subsampling = -1;
    tjDestroy(handle);
    return subsampling;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the two middle
// values: 1.0, 1.4, 1.1, 1.2 gives 1.15. The empty case is tested first because n / 2 - 1 would
// wrap around at zero.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    // The order of the two runs matters: the fit reads the photo that the first one generates.
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"self", "--generate={}/photo.jpg", "--width=2000", "--height=1500"}},
            {{"self", "--fit={}/photo.jpg", "--budget=300000"}},
        });
    QGuiApplication app(argc, argv);
    SharedImageProcessingContext::installImageAllocationLimit();
    // Removed with its contents when main returns, so a result that must outlive the process has
    // to be copied out with --out.
    QTemporaryDir out;

    // The modes are tried in this order and the first one with a value runs alone, since each
    // branch returns.
    if (const QString file = benchOption(argc, argv, "--generate"); !file.isEmpty()) {
        const int width = benchOption(argc, argv, "--width").toInt();
        const int height = benchOption(argc, argv, "--height").toInt();
        // A missing or non-numeric size converts to 0 and is refused here before any drawing
        // starts.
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
        // Time and peak are both taken before the second search below, which would otherwise raise
        // the peak.
        const double peak = peakMegabytes();
        const qint64 size = QFileInfo(written).size();
        // QFile::copy does not replace an existing file, so a COPY left by an earlier run also
        // ends in this message; the measurement is still printed.
        if (const QString copy = benchOption(argc, argv, "--out"); !copy.isEmpty() && !QFile::copy(written, copy))
            std::fprintf(stderr, "cannot copy the result to %s\n", qPrintable(copy));
        // This flag has no value, so it is compared whole; benchOption only finds arguments with
        // an equals sign.
        if (std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--no-counts") == 0; })) {
            std::printf("tolvane fit budget=%lld: %.2f s, %lld bytes (fits: %s), peak %.0f MB\n", budget, seconds, size,
                        size <= budget ? "yes" : "no", peak);
            return 0;
        }
        // Trial count and pixel size come from this second search, while the byte count printed
        // beside them is that of the file the service wrote.
        const JpegBudgetFit::Result counts = JpegBudgetFit::fit(ImageFileRenderer::normalizedImage(file), budget,
                                                                ImageFileRenderer::uprightChromaSampling(file));
        std::printf("tolvane fit budget=%lld: %.2f s, %d trials, %lld bytes (%dx%d, fits: %s), peak %.0f MB\n", budget,
                    seconds, counts.trialCount, size, counts.pixelSize.width(), counts.pixelSize.height(),
                    size <= budget ? "yes" : "no", peak);
        return 0;
    }

    if (const QString folder = benchOption(argc, argv, "--level"); !folder.isEmpty()) {
        QStringList inputs;
        if (QFileInfo(folder).isFile()) {
            inputs << folder;
        } else {
            // Sorted by name, so the batch receives its files in the same order each run. Files
            // ending in .jpeg do not match the filter.
            for (const QString& name : QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
                inputs << QDir(folder).filePath(name);
        }
        const QString levelName = benchOption(argc, argv, "--level-name");
        // Standard is used both when no name is given and when the name is not recognised; the
        // printed line shows the level that really ran.
        const CompressionLevel level =
            CompressionLevels::fromRawValue(levelName.isEmpty() ? QStringLiteral("standard") : levelName)
                .value_or(CompressionLevel::Standard);
        QElapsedTimer timer;
        timer.start();
        const QStringList written = ImageConversionService(FileExportService(out.path())).compress(inputs, level);
        const double seconds = timer.nsecsElapsed() / 1e9;
        qint64 total = 0;
        for (const QString& path : written)
            total += QFileInfo(path).size();
        // The average is over photos written, not photos given, and qMax avoids dividing by zero
        // when none were.
        std::printf("tolvane level %s: %lld photos in %.2f s (%.3f s a photo), %lld bytes out, peak %.0f MB\n",
                    qPrintable(CompressionLevels::rawValue(level)), qlonglong(written.size()), seconds,
                    seconds / qMax<qsizetype>(1, written.size()), total, peakMegabytes());
        return 0;
    }
    if (const QString folder = benchOption(argc, argv, "--level-beside-libjpeg"); !folder.isEmpty()) {
        QStringList inputs;
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
            inputs << QDir(folder).filePath(name);
        // Five pairs by default and never fewer than three: --pairs=1 or a value that is not a
        // number still runs three.
        const int pairs =
            std::max(3, benchOption(argc, argv, "--pairs").isEmpty() ? 5 : benchOption(argc, argv, "--pairs").toInt());
        std::vector<double> wallRatios, cpuRatios;
        // The peer encodes at the quality number of our standard level, so both sides aim at the
        // same setting.
        const int quality = JpegCodec::qualityFromFraction(CompressionLevels::quality(CompressionLevel::Standard));
        int sampling = -1;
        qint64 oursBytes = 0, peerBytes = 0;
        for (int pair = 1; pair <= pairs; ++pair) {
            // Fresh folders for each pair keep the byte totals to that pair's files; both are
            // deleted when the iteration ends.
            QTemporaryDir oursDir, peerDir;
            QElapsedTimer timer;
            double cpu = processorSeconds();
            timer.start();
            const QStringList written =
                ImageConversionService(FileExportService(oursDir.path())).compress(inputs, CompressionLevel::Standard);
            const double oursWall = timer.nsecsElapsed() / 1e9, oursCpu = processorSeconds() - cpu;
            // A batch with photos missing did less work than the peer will, so its ratio would
            // mean nothing.
            if (written.size() != inputs.size()) {
                std::fprintf(stderr, "ours wrote %lld of %lld photos\n", qlonglong(written.size()),
                             qlonglong(inputs.size()));
                return 1;
            }
            // Taken from our own output so that the peer encodes with the same sampling, and read
            // before the peer's clocks start so that this is not charged to it.
            sampling = samplingOf(written.first());
            cpu = processorSeconds();
            timer.restart();
            if (sampling < 0 || !libjpegBatch(inputs, peerDir.path(), sampling, quality)) {
                std::fprintf(stderr, "libjpeg-turbo failed\n");
                return 1;
            }
            const double peerWall = timer.nsecsElapsed() / 1e9, peerCpu = processorSeconds() - cpu;
            // Reset for each pair, so the final line reports the last pair's bytes, not a sum over
            // all pairs.
            oursBytes = peerBytes = 0;
            for (const QString& path : written)
                oursBytes += QFileInfo(path).size();
            for (const QFileInfo& info : QDir(peerDir.path()).entryInfoList(QDir::Files))
                peerBytes += info.size();
            std::printf("pair %d: ours %.3f s wall %.3f s cpu, libjpeg %.3f s wall %.3f s cpu\n", pair, oursWall,
                        oursCpu, peerWall, peerCpu);
            // Below 1 means ours was faster: 1.2 s against 1.5 s gives 0.80.
            wallRatios.push_back(oursWall / peerWall);
            cpuRatios.push_back(oursCpu / peerCpu);
        }
        std::printf(
            "%lld photos at quality %d (chroma sampling %d both sides): median ours/libjpeg wall %.2fx, cpu %.2fx; "
            "bytes out ours %lld, libjpeg %lld\n",
            qlonglong(inputs.size()), quality, sampling, median(wallRatios), median(cpuRatios), oursBytes, peerBytes);
        return 0;
    }
    // Exit status 2 marks a call without a usable mode, apart from the 1 of a failed measurement.
    std::fprintf(
        stderr,
        "usage: %s --generate=FILE --width=W --height=H | --fit=FILE --budget=N | --level=DIR | --level-beside-libjpeg=DIR\n",
        argv[0]);
    return 2;
}
