// Peak memory and time of the photo analyses over a library that holds one huge PNG
// (4000 x 4000 by default, small enough for a minute; the figures quoted use --side=16000) beside a few ordinary
// photos: the loader's quality inputs (96 px), similar-photo fingerprints (72 px), document-scene thumbnails (720 px)
// and the best-photo pick of a group holding the PNG (512 px), one after the other as separate scans would run them,
// then the quality and scene scans at the same time; first, the huge picture's own 96-pixel thumbnail. Each figure
// comes from a fresh library with an empty thumbnail cache. Peak memory is the process's VmHWM, reset before the
// analyses (the PNG is written by a child process, so its making does not count).
//
//   tolvane_huge_picture_bench --tool=NAME --png=FILE
//     runs one image tool's service on FILE (fit to 500 KB, compress, convert-jpeg, convert-png,
//     resize to 1080 x 1080, enhance) and prints its time and peak memory, or its refusal.
//   tolvane_huge_picture_bench --thumbnail --png=FILE
//     the PNG's 96-pixel thumbnail and quality input alone, a whole process from start to exit
//     (what bench/huge-picture-vs-vips.sh times beside vipsthumbnail -s 96).
//   tolvane_huge_picture_bench [--side=N [--plain] | --png=FILE | --no-huge] [--keep]
//     works in a new folder in $TMPDIR, removed at the end unless --keep is given. The PNG is
//     interlaced unless --plain is given; --png takes an existing PNG (copied into the library)
//     instead of writing one; --no-huge leaves the PNG out (the ordinary photos alone).
#include "BenchScratch.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ImageConversionService.h"
#include "Features/Enhancement/ImageEnhancementService.h"
#include "Features/Enhancement/ImageResizeService.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetLoader.h"
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"
#include "Core/Services/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kOrdinaryPhotos = 12;

// Kilobytes of the process's peak resident memory (VmHWM); none when unreadable.
std::optional<qint64> peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A /proc file has no size: read it whole (it is a few kilobytes).
    const QByteArray text = status.read(64 * 1024);
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("VmHWM:"))
            continue;
        bool ok = false;
        const qint64 kilobytes = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok && kilobytes >= 0 ? std::optional(kilobytes) : std::nullopt;
    }
    return std::nullopt;
}

// Starts the peak over from the present resident size.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

QString peakText()
{
    const std::optional<qint64> peak = peakKilobytes();
    return peak ? QString::number(double(*peak) / 1024.0, 'f', 0) + QStringLiteral(" MB") : QStringLiteral("?");
}

// libpng reports errors by a long jump: nothing here needs destroying on the way out.
bool writePngRows(std::FILE* file, png_bytep* rows, int side, bool interlaced)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1); // the file is for reading
    png_set_IHDR(png, info, png_uint_32(side), png_uint_32(side), 8, PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A picture of rings over a gradient, written as 8-bit RGB. Interlaced (Adam7) PNGs, like
// grey, palette and 16-bit ones, are decoded in full by Qt even when a reduced size is asked
// for; plain 8-bit RGB ones are reduced row by row as they are read, but read whole each time.
bool writeHugePng(const QString& path, int side, bool interlaced)
{
    QImage image(side, side, QImage::Format_RGB888);
    if (image.isNull())
        return false;
    for (int y = 0; y < side; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < side; ++x) {
            const double dx = x - side / 2.0, dy = y - side / 3.0;
            row[3 * x] = uchar(x >> 6);
            row[3 * x + 1] = uchar(y >> 6);
            row[3 * x + 2] = uchar(int(std::sqrt(dx * dx + dy * dy)) >> 3);
        }
    }
    std::vector<png_bytep> rows(static_cast<size_t>(side));
    for (int y = 0; y < side; ++y)
        rows[size_t(y)] = image.scanLine(y);
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    const bool written = writePngRows(file, rows.data(), side, interlaced);
    return std::fclose(file) == 0 && written;
}

bool writeOrdinaryPhotos(const QString& folder)
{
    for (int i = 0; i < kOrdinaryPhotos; ++i) {
        QImage image(3000, 2000, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 29 % 360, 160, 200));
        QPainter painter(&image);
        for (int k = 0; k < 40; ++k)
            painter.fillRect((k * 73 + i * 11) % 2800, (k * 47) % 1800, 180, 120,
                             QColor::fromHsv(k * 37 % 360, 200, 120));
        painter.end();
        if (!image.save(folder + QStringLiteral("/photo-%1.jpg").arg(i, 2, 10, QChar('0')), "JPEG", 88))
            return false;
    }
    return true;
}

struct Run {
    QString name;
    double seconds = 0;
    QString peak;
};

std::shared_ptr<FolderPhotoLibrary> openLibrary(const QString& library, const QString& work, SettingsStore* settings,
                                                int generation)
{
    FolderPhotoLibrary::Options options;
    options.libraryFolder = library;
    options.databasePath = work + QStringLiteral("/index-%1.sqlite").arg(generation);
    options.thumbnailCacheFolder = work + QStringLiteral("/thumbnails-%1").arg(generation);
    options.settings = settings;
    auto opened = std::make_shared<FolderPhotoLibrary>(options);
    opened->refresh();
    return opened;
}

PhotoLibraryAssetLoader loaderOf(const std::shared_ptr<FolderPhotoLibrary>& library)
{
    PhotoLibraryAssetLoader loader(library);
    // Only the thumbnails are measured here, not the barcode and text readers.
    loader.setSceneSignalDetector([](const QImage&) { return PhotoSceneSignals{}; });
    return loader;
}

// One image tool's service on `file`, as its screen runs it: time, peak resident memory and the
// output's size, or the message the tool shows when it refuses.
int runTool(const QString& tool, const QString& file)
{
    QTemporaryDir out;
    const FileExportService exporter(out.path());
    const std::map<QString, std::function<QString()>> tools{
        {QStringLiteral("fit"), [&] { return ImageConversionService(exporter).compress(file, qint64(500000)); }},
        {QStringLiteral("compress"),
         [&] {
             return ImageConversionService(exporter).compress(QStringList{file}, CompressionLevel::Standard).value(0);
         }},
        {QStringLiteral("convert-jpeg"),
         [&] { return ImageConversionService(exporter).convert(file, ImageOutputFormat::Jpeg); }},
        {QStringLiteral("convert-png"),
         [&] { return ImageConversionService(exporter).convert(file, ImageOutputFormat::Png); }},
        {QStringLiteral("resize"),
         [&] {
             return ImageResizeService(exporter).resize({file, 1080, 1080, CropBox{QPointF(0, 0), QSizeF(1, 1)}, 0});
         }},
        {QStringLiteral("enhance"),
         [&] {
             ImageEnhancementSettings settings;
             settings.contrast = 1.1f;
             settings.sharpness = 0.4f;
             return ImageEnhancementService(exporter).enhance(file, settings);
         }},
    };
    const auto found = tools.find(tool);
    if (found == tools.end()) {
        std::fprintf(stderr, "--tool: fit, compress, convert-jpeg, convert-png, resize or enhance\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    try {
        const QString written = found->second();
        const QSize size = QImageReader(written).size();
        std::printf("tolvane %s: %.2f s, %dx%d, %lld bytes, peak %s\n", qPrintable(tool), timer.nsecsElapsed() / 1e9,
                    size.width(), size.height(), qlonglong(QFileInfo(written).size()), qPrintable(peakText()));
    } catch (const ProcessingError& error) {
        std::printf("tolvane %s: refused after %.2f s, peak %s: %s\n", qPrintable(tool), timer.nsecsElapsed() / 1e9,
                    qPrintable(peakText()), qPrintable(error.errorDescription()));
    }
    return 0;
}

// The PNG's 96-pixel thumbnail and quality input in a library holding only that file, opened with
// an empty thumbnail cache: the file is hard-linked into a folder beside it, so nothing is copied
// and the timed process does the library's set-up and the PNG's analysis, nothing else.
int runThumbnail(const QString& file)
{
    QTemporaryDir folder(QFileInfo(file).absolutePath() + QStringLiteral("/thumbnail-XXXXXX"));
    const QString library = folder.path() + QStringLiteral("/library");
    const QString linked = library + u'/' + QFileInfo(file).fileName();
    if (!folder.isValid() || !QDir().mkpath(library)
        || ::link(QFile::encodeName(file).constData(), QFile::encodeName(linked).constData()) != 0) {
        std::fprintf(stderr, "cannot put %s into a library\n", qPrintable(file));
        return 1;
    }
    SettingsStore settings(folder.path() + QStringLiteral("/settings.ini"));
    settings.setString(QStringLiteral("photo-library.access"), QStringLiteral("authorized"));
    QElapsedTimer timer;
    timer.start();
    auto opened = openLibrary(library, folder.path(), &settings, 1);
    const bool ok = loaderOf(opened).qualityInputs(0, 1).size() == 1;
    opened->waitForRequests();
    std::printf("tolvane thumbnail: %.2f s, peak %s%s\n", timer.nsecsElapsed() / 1e9, qPrintable(peakText()),
                ok ? "" : " (no thumbnail)");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // --keep leaves the work folder for a look.
    std::optional<BenchScratch> scratch;
    if (std::none_of(argv + 1, argv + argc, [](const char* a) { return qstrcmp(a, "--keep") == 0; }))
        scratch.emplace();
    // The child that writes the PNG, so its gigabyte does not count in the parent's peak.
    if (argc == 5 && qstrcmp(argv[1], "--write-png") == 0) {
        QCoreApplication app(argc, argv);
        return writeHugePng(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(),
                            qstrcmp(argv[4], "plain") != 0)
                   ? 0
                   : 1;
    }

    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    SharedImageProcessingContext::installImageAllocationLimit();
    int side = 4000; // small by default; the figures quoted use --side=16000
    QString givenPng;
    QString tool;
    bool keep = false;
    bool huge = true;
    bool interlaced = true;
    bool thumbnail = false;
    for (const QString& argument : app.arguments().mid(1)) {
        if (argument.startsWith(u"--side=")) {
            bool ok = false;
            side = argument.mid(7).toInt(&ok);
            if (!ok || side < 16 || side > 40000) {
                std::fprintf(stderr, "--side: 16 to 40000\n");
                return 2;
            }
        } else if (argument.startsWith(u"--tool=")) {
            tool = argument.mid(7);
        } else if (argument.startsWith(u"--png=")) {
            givenPng = argument.mid(6);
        } else if (argument == u"--thumbnail") {
            thumbnail = true;
        } else if (argument == u"--plain") {
            interlaced = false;
        } else if (argument == u"--keep") {
            keep = true;
        } else if (argument == u"--no-huge") {
            huge = false;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--side=N [--plain] | --png=FILE | --no-huge] [--keep] | --tool=NAME --png=FILE"
                         " | --thumbnail --png=FILE\n",
                         argv[0]);
            return 2;
        }
    }
    if (!tool.isEmpty())
        return runTool(tool, givenPng);
    if (thumbnail)
        return runThumbnail(givenPng);
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/huge-picture-bench-XXXXXX"));
    folder.setAutoRemove(!keep);
    const QString work = folder.path();
    const QString library = work + QStringLiteral("/library");
    if (!folder.isValid() || !QDir().mkpath(library) || !writeOrdinaryPhotos(library)) {
        std::fprintf(stderr, "cannot write the library in %s\n", qPrintable(work));
        return 1;
    }
    if (huge && !givenPng.isEmpty()) {
        const QString png = library + QStringLiteral("/huge.png");
        if (!QFile::copy(givenPng, png)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(givenPng));
            return 1;
        }
        side = QImageReader(png).size().width();
    } else if (huge) {
        const QString png = library + QStringLiteral("/huge.png");
        QElapsedTimer writing;
        writing.start();
        if (QProcess::execute(app.applicationFilePath(),
                              {QStringLiteral("--write-png"), png, QString::number(side),
                               interlaced ? QStringLiteral("interlaced") : QStringLiteral("plain")})
            != 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(png));
            return 1;
        }
        std::printf("wrote %s (%.0f MB) in %.1f s\n", qPrintable(png), QFileInfo(png).size() / 1e6,
                    writing.nsecsElapsed() / 1e9);
    }
    SettingsStore settings(work + QStringLiteral("/settings.ini"));
    settings.setString(QStringLiteral("photo-library.access"), QStringLiteral("authorized"));
    int generation = 0;
    std::printf("library: %d ordinary 6-megapixel JPEGs%s; peak resident memory reset before each run: %s\n\n",
                kOrdinaryPhotos,
                huge ? qPrintable(QStringLiteral(" and one %1 x %1 PNG (%2)")
                                      .arg(side)
                                      .arg(!givenPng.isEmpty() ? QStringLiteral("given")
                                           : interlaced        ? QStringLiteral("8-bit RGB, interlaced")
                                                               : QStringLiteral("8-bit RGB, not interlaced")))
                     : "",
                resetPeak() ? "yes" : "no (figures include the set-up)");

    QList<Run> runs;
    auto measure = [&](const QString& name,
                       const std::function<bool(const std::shared_ptr<FolderPhotoLibrary>&)>& analyse) {
        auto opened = openLibrary(library, work, &settings, ++generation);
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        const bool ok = analyse(opened);
        runs.append({name + (ok ? QString() : QStringLiteral(" (a thumbnail was missing)")), timer.nsecsElapsed() / 1e9,
                     peakText()});
        opened->waitForRequests();
    };

    // The PNG alone (the newest asset): its 96-pixel thumbnail and quality input, the work
    // vipsthumbnail -s 96 does on the same file.
    if (huge)
        measure(QStringLiteral("the PNG's quality input (96 px thumbnail)"),
                [&](const std::shared_ptr<FolderPhotoLibrary>& opened) {
                    return loaderOf(opened).qualityInputs(0, 1).size() == 1;
                });
    // The four analyses one after the other, as their scans run them.
    measure(QStringLiteral("four analyses in turn"), [&](const std::shared_ptr<FolderPhotoLibrary>& opened) {
        const PhotoLibraryAssetLoader loader = loaderOf(opened);
        const int count = kOrdinaryPhotos + (huge ? 1 : 0);
        bool ok = loader.qualityInputs(0, 500).size() == count;
        QList<PhotoLibraryCandidate> candidates = loader.similarPhotos(0, 500);
        for (const PhotoLibraryCandidate& candidate : std::as_const(candidates))
            ok = ok && candidate.fingerprint.has_value();
        loader.sceneAssets(AlbumSceneFilter::documents, 0, 500);
        SimilarPhotoGroup group;
        group.candidates = candidates.mid(0, 2); // newest first: the PNG and one photo
        ok = ok && loader.recommendedSimilarPhotoIDs({group}).size() == 1;
        return ok;
    });
    // Two scans at once (the quality review and the scene scan of the overview).
    measure(QStringLiteral("quality and scene scans at once"), [&](const std::shared_ptr<FolderPhotoLibrary>& opened) {
        const PhotoLibraryAssetLoader loader = loaderOf(opened);
        qsizetype qualityCount = 0;
        QThread* quality = QThread::create([&] { qualityCount = loader.qualityInputs(0, 500).size(); });
        quality->start();
        loader.sceneAssets(AlbumSceneFilter::documents, 0, 500);
        quality->wait();
        delete quality;
        return qualityCount == kOrdinaryPhotos + (huge ? 1 : 0);
    });

    std::printf("| %-44s | %8s | %10s |\n", "run", "time", "peak RSS");
    std::printf("|----------------------------------------------|----------|------------|\n");
    for (const Run& run : std::as_const(runs))
        std::printf("| %-44s | %6.2f s | %10s |\n", qPrintable(run.name), run.seconds, qPrintable(run.peak));
    if (keep)
        std::printf("\nkept %s\n", qPrintable(work));
    return 0;
}
