// How fast the result card appears for large results, and how long until their previews
// arrive: a 50-megapixel JPEG and a 500-page PDF.
#include "BenchScratch.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Shared/Components/PDFPreview.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/TappableImagePreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {
// Held by a raw pointer and deleted at the end of main, which removes the folder with both
// fixtures. The two paths stay empty until makeFixtures() has run.
QTemporaryDir* g_dir = nullptr;
QString g_jpeg;
QString g_pdf;

void makeFixtures()
{
    g_dir = new QTemporaryDir;
    g_jpeg = g_dir->filePath(QStringLiteral("large.jpg"));
    QImage image(8192, 6144, QImage::Format_RGB32); // 50.3 megapixels
    image.fill(QColor(40, 120, 220));
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&image);
        // The blocks step down the diagonal, the last one starting at (7800, 5850), just inside
        // the picture. Hues advance by 9 degrees, from 0 to 351, so all 40 differ.
        for (int i = 0; i < 40; ++i)
            painter.fillRect(i * 200, i * 150, 400, 300, QColor::fromHsv(i * 9 % 360, 200, 230));
    }
    image.save(g_jpeg, "JPEG", 85);

    g_pdf = g_dir->filePath(QStringLiteral("long.pdf"));
    QPdfWriter writer(g_pdf);
    writer.setResolution(72);
    // Declared after the writer and so destroyed before it, which ends painting and completes the
    // PDF before the function returns.
    QPainter painter(&writer);
    for (int page = 0; page < 500; ++page) {
        // The writer begins with a page already open; calling newPage() for page 0 too would give
        // 501 pages.
        if (page > 0)
            writer.newPage();
        painter.drawText(QRect(0, 0, writer.width(), writer.height()), Qt::AlignCenter,
                         QStringLiteral("Page %1").arg(page + 1));
    }
}

// A top-level widget with one result card, shown and rendered by the constructor. The card is a
// child of the widget and is deleted with it, so the raw pointer must not be used after the Window
// is gone.
struct Window {
    QWidget window;
    ProcessingResultCard* card;
    explicit Window(const QString& path)
    {
        window.resize(460, 900);
        card = new ProcessingResultCard({path}, QStringLiteral("Done"), std::nullopt, {}, &window);
        card->setGeometry(20, 20, 420, 860);
        window.show();
        // Forces a complete synchronous render, so the first paint is counted without running the
        // event loop.
        benchmark::DoNotOptimize(window.grab());
    }
};

// Construct, show and paint once: what the GUI thread spends before the card is on screen.
void firstPaint(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        Window w(path);
        // Closing the window and running the events left pending are kept out of the first-paint
        // figure.
        state.PauseTiming();
        w.window.close();
        QTest::qWait(0);
        state.ResumeTiming();
    }
}

void cardFirstPaint50MegapixelJpeg(benchmark::State& state)
{
    firstPaint(state, g_jpeg);
}
BENCHMARK(cardFirstPaint50MegapixelJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void cardFirstPaint500PagePdf(benchmark::State& state)
{
    firstPaint(state, g_pdf);
}
BENCHMARK(cardFirstPaint500PagePdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// From construction to the decoded picture shown.
void cardDecodedPreview50MegapixelJpeg(benchmark::State& state)
{
    for (auto _ : state) {
        Window w(g_jpeg);
        // Looked up once, straight after construction, so the card has to create its preview right
        // away, even though the picture arrives later.
        auto* preview = w.card->findChild<TappableImagePreview*>();
        // Runs the event loop until the preview reports loaded, for at most 60 seconds.
        // SkipWithError does not leave the function; it marks the run as failed and the loop ends
        // at its next check.
        if (!QTest::qWaitFor([&] { return preview->isLoaded(); }, 60000))
            state.SkipWithError("the preview did not arrive");
    }
}
// Waiting in the event loop uses little CPU time on this thread, so wall-clock time has to decide
// the iteration count and the result.
BENCHMARK(cardDecodedPreview50MegapixelJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// From construction to the opened document and the page count line.
void cardPageCount500PagePdf(benchmark::State& state)
{
    for (auto _ : state) {
        Window w(g_pdf);
        auto* pdf = w.card->findChild<PDFPreview*>();
        // Found by object name, so renaming the label in the card breaks this lookup.
        auto* count = w.card->findChild<QLabel*>(QStringLiteral("result-page-count"));
        // Both conditions must hold: the document is open and the label is really on screen.
        // isVisible() also needs the label's parents to be shown, which the Window constructor
        // sees to.
        if (!QTest::qWaitFor([&] { return pdf->isLoaded() && count->isVisible(); }, 60000))
            state.SkipWithError("the page count did not arrive");
    }
}
BENCHMARK(cardPageCount500PagePdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// The longest the GUI thread is held at once while the PDF preview opens its document.
void pdfPreviewDocumentOpen500Pages(benchmark::State& state)
{
    for (auto _ : state) {
        // Without a card around it, the preview is timed from its construction until isLoaded()
        // turns true, with the event loop running in between.
        PDFPreview preview(g_pdf);
        preview.resize(400, 480);
        preview.show();
        if (!QTest::qWaitFor([&] { return preview.isLoaded(); }, 60000))
            state.SkipWithError("the document did not open");
    }
}
BENCHMARK(pdfPreviewDocumentOpen500Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    BenchScratch scratch;
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    // A platform chosen in the environment is kept, so the same benchmark can also run on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    // Installed before any fixture is decoded: at four bytes a pixel, the 8192 x 6144 picture
    // takes 192 MiB.
    SharedImageProcessingContext::installImageAllocationLimit();
    // Needs the application object, since drawing the page text uses fonts, and must finish before
    // the benchmarks read the paths.
    makeFixtures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_dir;
    return 0;
}
