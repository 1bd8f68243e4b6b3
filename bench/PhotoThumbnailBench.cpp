// Photo-library thumbnails of 12-megapixel (4032 x 3024) JPEGs, decoded at reduced size with the
// cache off: 96-pixel aspect-fill thumbnails (the quality scans) and 512-pixel ones (similar
// photos). Two extra modes serve bench/photo-thumbnails-vs-vips.sh:
//   --generate=DIR [--count=N]        writes N camera-sized JPEGs into DIR
//   --render=DIR [--size=S] [--fit] [--out=DIR]
//                                     renders every JPEG below DIR once and prints the rate; with
//                                     --out each thumbnail is also written there as a JPEG at
//                                     quality 75 (what vipsthumbnail writes by default)
#include "BenchScratch.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Platform/PhotoLibrary/PhotoThumbnailRenderer.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Each run takes one of three paths, chosen in main: write test photos, render a folder once, or
// run the registered benchmarks. The first and the last share the same painting and saving code,
// so a photo with a given number has the same name and recipe in both. The benchmarks read their
// photos through file-level variables that must be filled before they start and stay on disk until
// they end. Failures to write or render photos in the first two paths end in exit code 1.
constexpr QSize kPhotoSize(4032, 3024);

// A camera-like picture: smooth gradients with fine detail, different for each seed.
QImage photo(int seed)
{
    QImage image(kPhotoSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, image.width(), image.height());
    // The three stops sit 120 degrees apart on the hue circle and turn by 37 degrees per seed:
    // seed 0 gives hues 0, 120 and 240, seed 1 gives 37, 157 and 277.
    gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 160, 200));
    gradient.setColorAt(0.5, QColor::fromHsv((seed * 37 + 120) % 360, 120, 240));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 240) % 360, 200, 120));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 400; ++i) {
        const int x = (i * 7919 + seed * 104729) % image.width();
        const int y = (i * 6271 + seed * 15485863) % image.height();
        // The outlines supply the fine detail: pens run from 1 to 7 pixels wide, and the radii
        // below from 20 to 219 across and 10 to 159 down.
        painter.setPen(QPen(QColor::fromHsv((i * 13 + seed) % 360, 200, 180), 1 + i % 7));
        painter.drawEllipse(QPoint(x, y), 20 + i % 200, 10 + i % 150);
    }
    return image;
}

// Paints and saves one photo per seed from 0 to count - 1, and returns true only if each save
// worked. The names are padded to four digits, so seed 7 becomes photo-0007.jpg; makeFiles builds
// the same names again, so the two patterns must change together.
bool generate(const QString& folder, int count)
{
    if (!QDir().mkpath(folder))
        return false;
    QList<int> seeds;
    for (int i = 0; i < count; ++i)
        seeds.append(i);
    // Writing is slow next to reading; spread it over the cores.
    const QList<bool> written = QtConcurrent::blockingMapped(seeds, [&folder](int seed) {
        return photo(seed).save(QDir(folder).filePath(QStringLiteral("photo-%1.jpg").arg(seed, 4, 10, QChar('0'))),
                                "JPEG", 90);
    });
    return !written.contains(false);
}

int renderFolder(const QString& folder, int side, PhotoImageContentMode mode, const QString& out)
{
    // Every JPEG below the folder (a photo library's subfolders too), in a fixed order.
    QStringList names;
    QDirIterator it(folder, {QStringLiteral("*.jpg"), QStringLiteral("*.JPG")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order, so the names are sorted before the clock starts.
    names.sort();
    if (names.isEmpty()) {
        std::fprintf(stderr, "no JPEGs in %s\n", qPrintable(folder));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    int made = 0;
    for (const QString& name : names) {
        const auto thumbnail =
            PhotoThumbnailRenderer::render(QDir(folder).filePath(name), false, QSize(side, side), mode);
        // Without an output folder the test stops before the save. With one, a failed save counts
        // as a failed thumbnail, and the encoding time is part of the printed rate.
        if (thumbnail && (out.isEmpty() || thumbnail->save(QDir(out).filePath(QFileInfo(name).fileName()), "JPEG", 75)))
            ++made;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("tolvane: %d thumbnails (%d px %s) in %.2f s: %.1f thumbnails per second\n", made, side,
                mode == PhotoImageContentMode::aspectFill ? "aspect fill" : "aspect fit", seconds, made / seconds);
    // The rate is printed even when some photos failed; the exit code tells whether it covers them
    // all.
    return made == names.size() ? 0 : 1;
}

// Created by makeFiles and deleted at the end of main, which removes the photos from disk.
QTemporaryDir* folder = nullptr;
// Must not be empty when a benchmark runs, as its size is the divisor that cycles through the
// files.
QStringList photos;

void makeFiles()
{
    folder = new QTemporaryDir;
    constexpr int count = 4;
    if (!generate(folder->path(), count)) {
        std::fprintf(stderr, "could not write the test photos into %s\n", qPrintable(folder->path()));
        std::exit(1);
    }
    for (int i = 0; i < count; ++i)
        photos.append(folder->filePath(QStringLiteral("photo-%1.jpg").arg(i, 4, 10, QChar('0'))));
}

// Renders the photos in turn, starting again from the first on each call. The expected size guards
// against timing a wrong result: aspect fill scales the short side to the requested one and leaves
// the long side uncropped.
void renderThumbnails(benchmark::State& state, int side, QSize expected)
{
    qsizetype next = 0;
    for (auto _ : state) {
        const auto thumbnail = PhotoThumbnailRenderer::render(photos[next++ % photos.size()], false, QSize(side, side),
                                                              PhotoImageContentMode::aspectFill);
        if (!thumbnail || thumbnail->size() != expected)
            state.SkipWithError("thumbnail failed");
        benchmark::DoNotOptimize(thumbnail);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Thumbnail96AspectFill12Mp(benchmark::State& state)
{
    // 4032 * 96 / 3024 = 128.
    renderThumbnails(state, 96, QSize(128, 96));
}
BENCHMARK(BM_Thumbnail96AspectFill12Mp)->Unit(benchmark::kMillisecond);

void BM_Thumbnail512AspectFill12Mp(benchmark::State& state)
{
    // 4032 * 512 / 3024 = 682.67, rounded to 683.
    renderThumbnails(state, 512, QSize(683, 512));
}
BENCHMARK(BM_Thumbnail512AspectFill12Mp)->Unit(benchmark::kMillisecond);

// For comparison: the photo decoded in full and scaled afterwards.
void BM_FullDecodeThenScale96(benchmark::State& state)
{
    qsizetype next = 0;
    for (auto _ : state) {
        QImage image(photos[next++ % photos.size()]);
        // The target has the photo's own 4:3 shape, so ignoring the aspect ratio distorts nothing,
        // and the result is as large as the 96-pixel aspect-fill thumbnail.
        image = image.scaled(128, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FullDecodeThenScale96)->Unit(benchmark::kMillisecond);

// Returns the text after "name=" from the first match. The '=' must follow the name directly, so
// "--generate-only=x" is not taken for "--generate". A missing option and an empty value both give
// an empty string, and callers then use their default.
QString option(int argc, char** argv, const char* name)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
            return QString::fromLocal8Bit(argv[i] + length + 1);
    }
    return {};
}

bool flag(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch scratch;
    // Qt picks its platform plugin when the application object is built, so this has to come
    // first. A value already set in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    SharedImageProcessingContext::installImageAllocationLimit();

    if (const QString target = option(argc, argv, "--generate"); !target.isEmpty()) {
        const int count = option(argc, argv, "--count").isEmpty() ? 200 : option(argc, argv, "--count").toInt();
        // Text that is not a number converts to 0 and is refused here, before the folder is
        // created.
        if (count <= 0 || !generate(target, count)) {
            std::fprintf(stderr, "could not write %d photos into %s\n", count, qPrintable(target));
            return 1;
        }
        return 0;
    }
    if (const QString source = option(argc, argv, "--render"); !source.isEmpty()) {
        const int side = option(argc, argv, "--size").isEmpty() ? 96 : option(argc, argv, "--size").toInt();
        if (side <= 0) {
            std::fprintf(stderr, "--size must be a positive number of pixels\n");
            return 1;
        }
        return renderFolder(source, side,
                            flag(argc, argv, "--fit") ? PhotoImageContentMode::aspectFit
                                                      : PhotoImageContentMode::aspectFill,
                            option(argc, argv, "--out"));
    }

    makeFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Only after the benchmarks have finished, since they read the photos from this folder in each
    // iteration.
    delete folder;
    return 0;
}
