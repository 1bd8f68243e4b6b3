// Reading large results: a 50-megapixel JPEG downsampled to a 1200-pixel preview, its header
// summary, and the summary of a 500-page PDF. The files are made once in a temporary folder.
#include "BenchScratch.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Models/ProcessingResultKind.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A pointer, so that main decides the lifetime: deleting the folder removes both files, and the
// benchmarks read them until the last one has finished.
QTemporaryDir* folder = nullptr;
QString photoPath;
QString pdfPath;

// Runs once, before the benchmarks, so making the files is not part of a timing. 8660 x 5773 is
// 49,994,180 pixels; the benchmarks check for that width and for 500 pages, so change them
// together.
void makeFiles()
{
    folder = new QTemporaryDir;
    photoPath = folder->filePath(QStringLiteral("photo-50mp.jpg"));
    pdfPath = folder->filePath(QStringLiteral("pages-500.pdf"));

    QImage photo(8660, 5773, QImage::Format_RGB32);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&photo);
        QLinearGradient gradient(0, 0, photo.width(), photo.height());
        gradient.setColorAt(0, QColor(30, 90, 200));
        gradient.setColorAt(0.5, QColor(240, 200, 60));
        gradient.setColorAt(1, QColor(20, 140, 80));
        painter.fillRect(photo.rect(), gradient);
        painter.setPen(QPen(Qt::black, 9));
        // Each line runs from x on the top edge to the mirrored x on the bottom edge, so they all
        // cross at the centre.
        for (int x = 0; x < photo.width(); x += 97)
            painter.drawLine(x, 0, photo.width() - x, photo.height());
    }
    if (!photo.save(photoPath, "JPEG", 90)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(photoPath));
        std::exit(1);
    }

    QPdfWriter writer(pdfPath);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int i = 0; i < 500; ++i) {
        // The writer already starts on a first page, so 499 calls make 500 pages.
        if (i > 0)
            writer.newPage();
        painter.drawRect(200, 200, 2000 + i, 3000);
        painter.drawEllipse(400, 400, 1000, 1000 + i);
    }
    // Ending the painter finishes the PDF, which must be complete on disk before its summary is
    // read.
    painter.end();
}

void BM_DownsampleJpeg50MpTo1200(benchmark::State& state)
{
    for (auto _ : state) {
        auto image = SharedImageProcessingContext::downsampledImage(photoPath, 1200);
        // The longer side must be exactly 1200, which makes this photo about 1200x800.
        if (!image || qMax(image->width(), image->height()) != 1200)
            state.SkipWithError("downsampling failed");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_DownsampleJpeg50MpTo1200)->Unit(benchmark::kMillisecond);

// For comparison: the same file decoded in full (orientation applied).
void BM_FullDecodeJpeg50Mp(benchmark::State& state)
{
    for (auto _ : state) {
        QImage image = ImageFileRenderer::normalizedImage(photoPath);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_FullDecodeJpeg50Mp)->Unit(benchmark::kMillisecond);

void BM_ImageSummaryJpeg50Mp(benchmark::State& state)
{
    for (auto _ : state) {
        auto summary = ImageResultSummary::read(photoPath);
        // Comparing the width also catches a summary that was read but holds wrong values.
        if (!summary || summary->pixelWidth != 8660)
            state.SkipWithError("no summary");
        benchmark::DoNotOptimize(summary);
    }
}
BENCHMARK(BM_ImageSummaryJpeg50Mp)->Unit(benchmark::kMicrosecond);

void BM_PdfSummary500Pages(benchmark::State& state)
{
    for (auto _ : state) {
        auto summary = PDFResultSummary::read(pdfPath);
        if (!summary || summary->pageCount != 500)
            state.SkipWithError("no summary");
        benchmark::DoNotOptimize(summary);
    }
}
BENCHMARK(BM_PdfSummary500Pages)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    BenchScratch scratch;
    // Must be set before the application object, which picks its platform on construction. A
    // platform chosen by the caller is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    SharedImageProcessingContext::installImageAllocationLimit();
    // Needs the application object for painting, and must come before the run because the
    // benchmarks use the paths it sets.
    makeFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete folder;
    return 0;
}
