// Document outlines on labelled generated photos, and straightening with the page filters.
//
//   tolvane_document_scan_bench --generate=<folder> [--count=48] [--blank=12] [--width=4000]
//                               [--height=3000] [--seed=20240611]
//       writes <name>.jpg (quality 95) and labels.tsv: documents on wood, pale and cluttered desks
//       at random perspective, turn and scale, every other one photographed-looking; and blank desks.
//   tolvane_document_scan_bench --detect=<folder> [--overlays=<folder>]
//       detects every photo (document mode, the asynchronous entry's settings, on this thread) and
//       prints one line per photo and a summary: detection rate (an outline whose corners all lie
//       within 0.05 of the label), mean and 95th-percentile corner error of those, false positives
//       on blank desks, median and 95th-percentile milliseconds per detection (decoding not counted).
//   tolvane_document_scan_bench --straighten=<photo> --quad=x0,y0,x1,y1,x2,y2,x3,y3
//                               [--filter=original|enhanced|blackAndWhite|grayscale] --out=<file>
//       one process per run, as a command-line tool runs: decode, straighten, filter, write (PPM for
//       colour, PGM for grey). Prints the output size and the milliseconds of each step.
//   tolvane_document_scan_bench --batch=<folder> --out=<folder> [--lanes=2] [--filter=enhanced]
//                               [--quads=<file>]
//       the batch straightening run of the screen (every photo of the folder in lanes, detection,
//       straightening, filter and PNG written in the lanes) with a 10 ms GUI-thread heartbeat beside
//       it; prints files per minute, the longest heartbeat gap and the share of PNG encoding in the
//       lanes' time (the outputs encoded again once), and writes the outline each photo was
//       straightened to (name, corners) for the peer run. With --whole neither the encoding again
//       nor the outlines: the process does the batch alone, to be timed whole from outside.
//
//   tolvane_document_scan_bench --import=<file>[,<file>…]
//       the scan import sheet's load on this thread: every picture decoded upright and every PDF
//       page rendered on white at twice its size (within 2400 × 3200); prints pages, milliseconds in
//       all and per page, pages left out and the peak resident memory.
//
// bench/document-scan-vs-magick.sh drives the first three beside ImageMagick, and
// bench/scan-correct-vs-magick.sh the batch run, bench/scan-import-vs-pdftoppm.sh the import.

#include "Core/Services/BatchQueueRun.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Features/Documents/ScanImportLoader.h"
#include "Features/Documents/Scanner/DocumentPerspectiveTransformer.h"
#include "Features/Documents/Scanner/DocumentRectangleDetector.h"
#include "Features/Documents/Scanner/DocumentScanBatchEngine.h"
#include "Features/Documents/Scanner/DocumentScanCorrectionModel.h"
#include "Support/DocumentPhotoGenerator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QImageReader>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>

namespace {

namespace Generator = DocumentPhotoGenerator;

// Finds name=value options only; a bare switch such as --whole has to be looked up separately. The
// first match wins, and "--count=" returns an empty text and not the fallback, which a later
// toInt() turns into 0.
QString option(const QStringList& arguments, const QString& name, const QString& fallback = {})
{
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    for (const QString& argument : arguments)
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
    return fallback;
}

// Writes x and y of each corner in turn as fractions of the picture's width and height.
// parseCorners() reads the same form back, so the two have to change together.
QString cornersText(const Generator::Corners& corners)
{
    QStringList numbers;
    for (const QPointF& p : corners)
        numbers << QString::number(p.x(), 'f', 6) << QString::number(p.y(), 'f', 6);
    return numbers.join(QLatin1Char(','));
}

// Returns nothing unless there are exactly eight valid numbers. detect() relies on this: the empty
// last field of a blank desk splits into one part, so it yields no label.
std::optional<Generator::Corners> parseCorners(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 8)
        return std::nullopt;
    Generator::Corners corners;
    for (int i = 0; i < 4; ++i) {
        bool okX = false, okY = false;
        // Corner i takes numbers 2i and 2i + 1, so corner 1 reads the third and fourth.
        corners[size_t(i)] = QPointF(parts[2 * i].toDouble(&okX), parts[2 * i + 1].toDouble(&okY));
        if (!okX || !okY)
            return std::nullopt;
    }
    return corners;
}

int generate(const QString& folder, int count, int blanks, QSize size, quint32 seed)
{
    if (!QDir().mkpath(folder))
        return 1;
    QFile labels(QDir(folder).filePath(QStringLiteral("labels.tsv")));
    if (!labels.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    // Declared after the file, so it is destroyed first and its buffer reaches labels.tsv while
    // that is still open, on the early returns too.
    QTextStream out(&labels);
    QElapsedTimer timer;
    timer.start();
    // The label is written only after its picture was saved, so labels.tsv doesn't name a photo
    // that isn't there.
    const auto save = [&](const Generator::Photo& photo) {
        QImageWriter writer(QDir(folder).filePath(photo.name + QStringLiteral(".jpg")), "jpeg");
        writer.setQuality(95);
        if (!writer.write(photo.image))
            return false;
        // Five fields, parted by tabs. A blank desk has an empty last field but keeps the tab
        // before it, which detect() needs, as it skips lines with fewer than five fields.
        out << photo.name << '\t' << (photo.sheet ? "document" : "blank") << '\t' << Generator::deskName(photo.desk)
            << '\t' << (photo.photographed ? "photographed" : "clean") << '\t'
            << (photo.sheet ? cornersText(*photo.sheet) : QString()) << '\n';
        return true;
    };
    // The first picture that can't be saved ends the run with code 1; the photos and labels
    // written so far stay.
    for (int i = 0; i < count; ++i)
        if (!save(Generator::documentPhoto(seed, i, size)))
            return 1;
    for (int i = 0; i < blanks; ++i)
        if (!save(Generator::blankPhoto(seed, i, size)))
            return 1;
    std::printf("generated %d documents and %d blank desks of %dx%d in %.1f s\n", count, blanks, size.width(),
                size.height(), timer.elapsed() / 1000.0);
    return 0;
}

// The nearest-rank percentile: always a value that was measured, not one between two. With 12
// values, 0.5 takes the sixth and 0.95 takes rank ceil(11.4) = 12, the largest. The list comes by
// value, so sorting leaves the caller's order alone.
double percentile(QList<double> values, double share)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype index = std::min(values.size() - 1, qsizetype(std::ceil(share * values.size())) - 1);
    // A share of 0 would give index -1, hence the lower bound.
    return values[std::max<qsizetype>(index, 0)];
}

// Takes the image by value and paints on its own copy, so the caller's picture stays as it is. The
// label is drawn first and the found outline over it, so where the two coincide, red hides green.
void drawOverlay(const QString& path, QImage image, const std::optional<DocumentQuad>& found,
                 const std::optional<Generator::Corners>& label)
{
    QPainter painter(&image);
    // Turns fractions into pixels: x = 0.25 in a picture 4000 wide is 1000.
    const auto polygon = [&](const Generator::Corners& c) {
        QPolygonF p;
        for (const QPointF& q : c)
            p << QPointF(q.x() * image.width(), q.y() * image.height());
        return p;
    };
    // The width grows with the picture because the overlay is shrunk at the end: 4000 pixels give
    // a line of about 13, which is still about 3 wide at 1000.
    const double width = std::max(2.0, image.width() / 300.0);
    if (label) {
        painter.setPen(QPen(QColor(40, 200, 60), width));
        painter.drawPolygon(polygon(*label));
    }
    if (found) {
        painter.setPen(QPen(QColor(230, 30, 30), width));
        painter.drawPolygon(polygon({found->topLeft, found->topRight, found->bottomRight, found->bottomLeft}));
        // The brush is set only after the outline is drawn, since it would fill the polygon too.
        // The dot marks the corner that the detector calls top left, so a turned order of corners
        // can be seen.
        painter.setBrush(QColor(230, 30, 30));
        painter.drawEllipse(QPointF(found->topLeft.x() * image.width(), found->topLeft.y() * image.height()), width * 4,
                            width * 4);
    }
    // The painter has to let go of the image before it is scaled and saved.
    painter.end();
    image.scaled(1000, 1000, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(path);
}

// Each labelled photo ends in one of five ways: a document is found, outlined wrongly or missed, a
// blank desk is left alone or is a false positive. The exit code is 0 however good the detection
// was; only a missing labels.tsv gives 1.
int detect(const QString& folder, const QString& overlays)
{
    QFile labels(QDir(folder).filePath(QStringLiteral("labels.tsv")));
    if (!labels.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "no labels.tsv in %s\n", qPrintable(folder));
        return 1;
    }
    if (!overlays.isEmpty())
        QDir().mkpath(overlays);
    QList<double> milliseconds, cornerErrors;
    int documents = 0, detected = 0, blanks = 0, falsePositives = 0;
    QTextStream in(&labels);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char('\t'));
        // Passes over empty or cut lines, so the fields read below exist.
        if (fields.size() < 5)
            continue;
        const QString path = QDir(folder).filePath(fields[0] + QStringLiteral(".jpg"));
        const QImage image = ImageFileRenderer::normalizedImage(path);
        // No label means a blank desk. The words "document" and "blank" in the second field aren't
        // consulted.
        const std::optional<Generator::Corners> label = parseCorners(fields[4]);
        QElapsedTimer timer;
        timer.start();
        const std::optional<DocumentQuad> found = DocumentRectangleDetector::detect(
            image, DocumentRectangleDetector::defaultMaxDimension, DocumentRectangleDetector::defaultContrastLevels(),
            ImageOrientation::up, ScanMode::document);
        const double ms = timer.nsecsElapsed() / 1e6;
        milliseconds.append(ms);
        QString verdict;
        if (label) {
            ++documents;
            if (found) {
                // Put into the order of the labels, clockwise from the top left, so that index i
                // means the same corner in both lists.
                const Generator::Corners corners{found->topLeft, found->topRight, found->bottomRight,
                                                 found->bottomLeft};
                const double worst = Generator::largestCornerError(corners, *label);
                // The limit is a fraction of the picture: at 4000 × 3000 it allows 200 pixels
                // sideways or 150 up and down.
                if (worst <= 0.05) {
                    ++detected;
                    // Only accepted outlines add their errors. A wrong one lowers the detection
                    // rate but doesn't distort the mean, and it isn't counted as a false positive
                    // either.
                    for (size_t i = 0; i < 4; ++i)
                        cornerErrors.append(
                            std::hypot(corners[i].x() - (*label)[i].x(), corners[i].y() - (*label)[i].y()));
                    verdict = QStringLiteral("found, largest corner error %1").arg(worst, 0, 'f', 4);
                } else {
                    verdict = QStringLiteral("WRONG outline, largest corner error %1").arg(worst, 0, 'f', 3);
                }
            } else {
                verdict = QStringLiteral("MISSED");
            }
        } else {
            ++blanks;
            if (found)
                ++falsePositives;
            verdict = found ? QStringLiteral("FALSE POSITIVE") : QStringLiteral("nothing, correctly");
        }
        std::printf("%-40s %8.1f ms  %s\n", qPrintable(fields[0]), ms, qPrintable(verdict));
        if (!overlays.isEmpty())
            drawOverlay(QDir(overlays).filePath(fields[0] + QStringLiteral(".png")), image, found, label);
    }
    // Each error is divided before it is added, so the sum is already the mean. Without an
    // accepted outline the loop doesn't run and the mean stays 0.
    double meanError = 0;
    for (double e : cornerErrors)
        meanError += e / std::max<qsizetype>(1, cornerErrors.size());
    std::printf("detection rate %d/%d (%.1f %%); corner error mean %.4f, p95 %.4f; false positives %d/%d blank desks; "
                "%.1f ms median, %.1f ms p95 per photo\n",
                detected, documents, documents ? 100.0 * detected / documents : 0.0, meanError,
                percentile(cornerErrors, 0.95), falsePositives, blanks, percentile(milliseconds, 0.5),
                percentile(milliseconds, 0.95));
    return 0;
}

// Returns 2 for unusable options, before any work is done, and 1 if no page results or it can't be
// written.
int straighten(const QString& photo, const QString& quadText, const QString& filterName, const QString& out)
{
    const std::optional<Generator::Corners> corners = parseCorners(quadText);
    // A missing --filter means "original" here, whereas batch() takes "enhanced".
    const std::optional<DocumentFilterMode> filter =
        DocumentFilterModes::fromRawValue(filterName.isEmpty() ? QStringLiteral("original") : filterName);
    if (!corners || !filter) {
        std::fprintf(stderr, "bad --quad or --filter\n");
        return 2;
    }
    // One clock runs through all steps and each time is the difference of two readings: marks of
    // 300, 420 and 450 ms mean 300 to decode, 120 to straighten and 30 to filter.
    QElapsedTimer timer;
    timer.start();
    const QImage image = ImageFileRenderer::normalizedImage(photo);
    const double decoded = timer.nsecsElapsed() / 1e6;
    const DocumentQuad quad{(*corners)[0], (*corners)[1], (*corners)[2], (*corners)[3]};
    const std::optional<QImage> straight = DocumentPerspectiveTransformer::transform(image, quad);
    const double warped = timer.nsecsElapsed() / 1e6;
    if (!straight) {
        std::fprintf(stderr, "no straightened page\n");
        return 1;
    }
    const QImage filtered = DocumentPerspectiveTransformer::applyFilter(*filter, *straight);
    const double finished = timer.nsecsElapsed() / 1e6;
    // The format follows the filtered image and not the filter's name. Both formats store plain
    // pixels, so the write time contains no compression.
    QImageWriter writer(out, filtered.format() == QImage::Format_Grayscale8 ? "pgm" : "ppm");
    if (!writer.write(filtered)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("size %dx%d; decode %.1f ms, straighten %.1f ms, filter %.1f ms, write %.1f ms\n", straight->width(),
                straight->height(), decoded, warped - decoded, finished - warped,
                timer.nsecsElapsed() / 1e6 - finished);
    return 0;
}

// The run goes on in the lanes while this thread only turns an event loop, as it would on the
// screen. All extra measuring comes after the wall time has been taken.
int batch(const QString& folder, const QString& out, int lanes, const QString& filterName, const QString& quadsPath,
          bool whole)
{
    const std::optional<DocumentFilterMode> filter =
        DocumentFilterModes::fromRawValue(filterName.isEmpty() ? QStringLiteral("enhanced") : filterName);
    if (!filter || out.isEmpty()) {
        std::fprintf(stderr, "bad --filter or no --out\n");
        return 2;
    }
    QStringList inputs;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        inputs << QDir(folder).filePath(name);
    QElapsedTimer wall;
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    // restart() returns the time since the last tick and begins the next one. The gap includes the
    // normal interval, so a loop that is never held up reads about 10 ms, not 0.
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    QList<DocumentScanBatchEngine::ItemResult> results;
    QEventLoop loop;
    wall.start();
    // Must be running before the first tick, because restart() needs a timer that was started.
    sinceTick.start();
    heartbeat.start();
    // The screen's run, without a history to record into.
    BatchQueueRun::run(&loop, ToolEnvironment(), QString(), inputs, lanes,
                       DocumentScanCorrectionModel::correctionStep(inputs, *filter, out), 100, {},
                       [&](const BatchQueueRun::Results& finished) {
                           // `finished` is a reference that belongs to the run, so the results are
                           // copied out for use after the loop.
                           results = finished;
                           loop.quit();
                       });
    // Blocks until the callback quits the loop. The callback has to arrive through this loop: a
    // quit() before exec() has no effect, and the wait would not end.
    loop.exec();
    // Read before the encoding and the detection below, so neither adds to the files per minute.
    const double seconds = wall.nsecsElapsed() / 1e9;
    heartbeat.stop();
    const DocumentScanBatchEngine::Summary total = DocumentScanBatchEngine::summary(results);
    // The PNG share: every output encoded once more on one thread, against the lanes' summed time.
    QElapsedTimer encode;
    qint64 encodeNs = 0;
    for (const auto& result : std::as_const(results)) {
        // A photo that failed has no output and is passed over. With --whole nothing is encoded,
        // so the share comes out as 0 and the summary marks it as not measured.
        if (!result.output || whole)
            continue;
        // Reading the file back happens outside the clock; only the encoding is timed.
        const QImage image = QImageReader(*result.output).read();
        encode.start();
        ImageFileWriter::encode(image, StillImageFormat::Png);
        encodeNs += encode.nsecsElapsed();
    }
    // The results aren't asked for the outlines. Each photo is decoded and detected once more on
    // this thread, which may take a while on a large folder.
    if (!quadsPath.isEmpty() && !whole) {
        QFile quads(quadsPath);
        if (quads.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QTextStream stream(&quads);
            for (const QString& input : std::as_const(inputs)) {
                const std::optional<DocumentQuad> quad = DocumentRectangleDetector::detect(
                    ImageFileRenderer::normalizedImage(input), DocumentRectangleDetector::defaultMaxDimension,
                    DocumentRectangleDetector::defaultContrastLevels(), ImageOrientation::up, ScanMode::document);
                // The base name keeps inner dots, so a.b.jpg is listed as a.b. A photo without an
                // outline gets "none", so every input has its line.
                stream << QFileInfo(input).completeBaseName() << '\t'
                       << (quad ? cornersText(
                               Generator::Corners{quad->topLeft, quad->topRight, quad->bottomRight, quad->bottomLeft})
                                : QStringLiteral("none"))
                       << '\n';
            }
        }
    }
    // The lanes' summed time counts no more lanes than there are files. Three files in two lanes
    // over 30 s make 60 lane seconds, and 12 s of encoding are then 20 %.
    const double laneSeconds = seconds * std::min<qsizetype>(std::max(1, lanes), std::max<qsizetype>(1, inputs.size()));
    std::printf("lanes %d: %d files (%d straightened, %d failed) in %.1f s: %.1f files a minute; longest GUI stall "
                "%lld ms; PNG encoding %.0f %% of the lanes' time%s\n",
                lanes, int(results.size()), total.detectedCount, total.failedCount, seconds,
                results.size() * 60.0 / std::max(seconds, 1e-9), qlonglong(longestGap),
                100.0 * encodeNs / 1e9 / std::max(laneSeconds, 1e-9), whole ? " (not measured)" : "");
    // A single failed file makes the exit code 1, although the summary is printed either way.
    return total.failedCount == 0 ? 0 : 1;
}

// Files are loaded in the order given, with a token that nobody cancels, so the load runs to its
// end. The code is 1 only if no page came out; pages left out are reported but don't count as
// failure.
int importFiles(const QStringList& paths)
{
    QElapsedTimer timer;
    timer.start();
    const ScanImportLoader::Result result = ScanImportLoader::load(paths, CancellationToken());
    const double ms = timer.nsecsElapsed() / 1e6;
    struct rusage usage {};
    // Linux reports ru_maxrss in KiB, so dividing by 1024 gives MiB. It is the peak of the whole
    // process, Qt's start included.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("import: %d pages in %.0f ms, %.1f ms a page, %lld left out, peak %ld MB\n", int(result.pages.size()),
                ms, ms / std::max<qsizetype>(1, result.pages.size()), qlonglong(result.pagesLeftOut),
                usage.ru_maxrss / 1024);
    return result.pages.isEmpty() ? 1 : 0;
}

} // namespace

// The first mode option with a value is run and the others are ignored. Without one the program
// points to the file's head and returns 2.
int main(int argc, char** argv)
{
    // Needed by every mode, as fonts, images and the batch run's event loop depend on it. Qt
    // removes the options it knows from the arguments, so they are read afterwards.
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (const QString folder = option(arguments, QStringLiteral("generate")); !folder.isEmpty()) {
        const QSize size(option(arguments, QStringLiteral("width"), QStringLiteral("4000")).toInt(),
                         option(arguments, QStringLiteral("height"), QStringLiteral("3000")).toInt());
        return generate(folder, option(arguments, QStringLiteral("count"), QStringLiteral("48")).toInt(),
                        option(arguments, QStringLiteral("blank"), QStringLiteral("12")).toInt(), size,
                        option(arguments, QStringLiteral("seed"), QStringLiteral("20240611")).toUInt());
    }
    if (const QString folder = option(arguments, QStringLiteral("detect")); !folder.isEmpty())
        return detect(folder, option(arguments, QStringLiteral("overlays")));
    if (const QString photo = option(arguments, QStringLiteral("straighten")); !photo.isEmpty())
        return straighten(photo, option(arguments, QStringLiteral("quad")), option(arguments, QStringLiteral("filter")),
                          option(arguments, QStringLiteral("out")));
    // --whole has no value, so it is looked up as a complete argument and not through option().
    if (const QString folder = option(arguments, QStringLiteral("batch")); !folder.isEmpty())
        return batch(folder, option(arguments, QStringLiteral("out")),
                     option(arguments, QStringLiteral("lanes"), QStringLiteral("2")).toInt(),
                     option(arguments, QStringLiteral("filter")), option(arguments, QStringLiteral("quads")),
                     arguments.contains(QStringLiteral("--whole")));
    // The list is split at each comma, so a path that contains one can't be given.
    if (const QString files = option(arguments, QStringLiteral("import")); !files.isEmpty())
        return importFiles(files.split(u','));
    std::fprintf(stderr, "usage: see the head of bench/DocumentScanBench.cpp\n");
    return 2;
}
