// The PDF engine on generated documents and camera-sized JPEGs, one measurement per process so
// that the peak resident memory belongs to that measurement alone. Driven by
// bench/pdf-vs-tools.sh:
//   --make-pdf=FILE --pages=N                      writes an N-page document (text and shapes)
//   --merge=A,B                                    merges the files in order
//   --split=FILE --ranges=TEXT                     splits by the range text
//   --images=DIR --quality=Q --paper=P             images to PDF (Q: sharing, balanced, original;
//                                                  P: original, a4, a5; margin 24 on paper)
//   --strip=FILE                                   time to the first painted page strip, and to
//                                                  render all pages at strip size
//   --pages-png=FILE --out=DIR [--side=172]        every page fitted into SIDE x SIDE by the
//                                                  strip's renderer, written as PNG files: the job
//                                                  of pdftoppm -png -scale-to SIDE
// Each prints one line: what ran, wall time, output bytes, peak resident memory.
#include "BenchScratch.h"
#include "BenchWait.h"
#include "Core/Services/PDFPageRenderer.h"
#include "Features/Documents/PDFPageStrip.h"
#include "Features/Documents/PDFService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>

namespace {

// Times the PDF engine on one job per process, or writes the sample documents that the other jobs
// read. main takes the first job option present, runs it through PDFService, the page strip or a
// renderer, and prints the time and peak memory. Files made by PDFService land in a temporary
// folder, so report has to read their sizes before main returns. Failures inside the measured jobs
// arrive as exceptions and give exit code 1.
QString pdfBenchOption(int argc, char** argv, const char* name)
{
    // The '=' belongs to the prefix and keeps similar names apart: "--pages=" does not match
    // "--pages-png=x.pdf". Without it, the two options could be mistaken for each other.
    const QByteArray prefix = QByteArray(name) + '=';
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.constData(), size_t(prefix.size())) == 0)
            return QString::fromLocal8Bit(argv[i] + prefix.size());
    return {};
}

// ru_maxrss is in kilobytes on Linux. As the peak never falls, a second measurement in the same
// process also carries the memory of the first.
double pdfBenchPeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// A path that does not exist adds 0, so a missing output shows up as a small total and not as an
// error.
qint64 totalBytes(const QStringList& paths)
{
    qint64 total = 0;
    for (const QString& path : paths)
        total += QFileInfo(path).size();
    return total;
}

// The timer keeps running and is read here, so call this directly after the work; anything in
// between would be counted.
void report(const QString& what, const QElapsedTimer& timer, const QStringList& outputs)
{
    std::printf("%s: %.3f s, %lld bytes, peak %.0f MB\n", qPrintable(what), timer.nsecsElapsed() / 1e9,
                static_cast<long long>(totalBytes(outputs)), pdfBenchPeakMegabytes());
}

void makeDocument(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dpi one unit is one point, and the rectangles below are meant in points on an A4 page
    // of about 595 by 842. The writer's much finer default would shrink them into a corner.
    writer.setResolution(72);
    // Declared after the writer and so destroyed before it: the painter finishes the document
    // while the writer still exists.
    QPainter painter(&writer);
    // The writer starts with a page open, so newPage is called only from the second page on;
    // calling it for the first would leave a blank page in front.
    for (int n = 1; n <= pages; ++n) {
        if (n > 1)
            writer.newPage();
        // The remainder keeps the hue within 0 to 359: page 1 gets 37, and page 10 gets 370 % 360
        // = 10.
        painter.fillRect(QRect(40, 40, 515, 60), QColor::fromHsv((n * 37) % 360, 90, 230));
        painter.drawText(QRect(40, 120, 515, 40), Qt::AlignLeft, QStringLiteral("Page %1").arg(n));
        // The 30 lines are 20 units apart, so the last one starts at 170 + 29 * 20 = 750 and ends
        // at 770, still on the page.
        for (int line = 0; line < 30; ++line)
            painter.drawText(
                QRect(40, 170 + line * 20, 515, 20), Qt::AlignLeft,
                QStringLiteral("Line %1 of page %2: the quick brown fox jumps over the lazy dog.").arg(line).arg(n));
    }
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    // The first two rows write the 100-page files that the merge, split and strip rows read, so
    // they have to stay in front. The ranges 1-50 and 51-100 cover all of a.pdf.
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"self", "--make-pdf={}/a.pdf", "--pages=100"}},
            {{"self", "--make-pdf={}/b.pdf", "--pages=100"}},
            {{"self", "--merge={}/a.pdf,{}/b.pdf"}},
            {{"self", "--split={}/a.pdf", "--ranges=1-50, 51-100"}},
            {{"self", "--strip={}/a.pdf"}},
        });
    // Qt picks its platform plugin while QApplication is constructed, so this must come first. A
    // value already set by the caller is kept; only an unset or empty one becomes offscreen.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir out;
    const PDFService service{FileExportService(out.path())};
    QElapsedTimer timer;

    // Preparation, not a measurement: it prints nothing and returns before the timed jobs.
    if (const QString path = pdfBenchOption(argc, argv, "--make-pdf"); !path.isEmpty()) {
        makeDocument(path, pdfBenchOption(argc, argv, "--pages").toInt());
        return 0;
    }
    try {
        if (const QString list = pdfBenchOption(argc, argv, "--merge"); !list.isEmpty()) {
            timer.start();
            // The list is cut at every comma, so the paths themselves cannot contain one.
            const QString merged = service.merge(list.split(u','));
            report(QStringLiteral("tolvane merge"), timer, {merged});
        } else if (const QString path = pdfBenchOption(argc, argv, "--split"); !path.isEmpty()) {
            timer.start();
            // Counting the pages and parsing the ranges fall within the measured time, as the
            // timer is already running.
            const QList<PDFPageRange> ranges =
                PDFPageRangeParser::parse(pdfBenchOption(argc, argv, "--ranges"), PDFService::pageCount(path));
            const QStringList parts = service.split(path, ranges);
            report(QStringLiteral("tolvane split into %1").arg(parts.size()), timer, parts);
        } else if (const QString folder = pdfBenchOption(argc, argv, "--images"); !folder.isEmpty()) {
            const QString qualityName = pdfBenchOption(argc, argv, "--quality");
            const QString paperName = pdfBenchOption(argc, argv, "--paper");
            ImagePDFLayout layout;
            // The last arm catches everything else: "sharing", a missing option and a misspelt
            // name all give SuitableForSharing. The paper below falls back to Original in the same
            // way, while the report prints the names as typed.
            layout.quality = qualityName == u"original"   ? ImagePDFLayout::Quality::Original
                             : qualityName == u"balanced" ? ImagePDFLayout::Quality::Balanced
                                                          : ImagePDFLayout::Quality::SuitableForSharing;
            layout.paper = paperName == u"a4"   ? ImagePDFLayout::Paper::A4
                           : paperName == u"a5" ? ImagePDFLayout::Paper::A5
                                                : ImagePDFLayout::Paper::Original;
            // Reads layout.paper, so it must follow the choice above. A page that takes its size
            // from the image gets no margin.
            layout.margin = layout.paper == ImagePDFLayout::Paper::Original ? 0 : 24;
            QStringList images;
            // Sorting by name fixes the order in which the images are passed to makePDF. The
            // listing is done before the timer starts.
            for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
                images << info.filePath();
            timer.start();
            const QString pdf = service.makePDF(images, layout);
            report(QStringLiteral("tolvane %1 images, %2, paper %3").arg(images.size()).arg(qualityName, paperName),
                   timer, {pdf});
        } else if (const QString path = pdfBenchOption(argc, argv, "--strip"); !path.isEmpty()) {
            timer.start();
            const qint64 pages = PDFService::pageCount(path);
            PDFPageStrip strip;
            strip.resize(800, strip.height());
            strip.setDocument(path, pages);
            strip.show();
            // Delivers the pending show and paint events, so that the strip can ask for its
            // visible pages before the wait begins.
            QCoreApplication::processEvents();
            // An empty queue alone is not enough, since it is also empty before anything was
            // requested; page 0 must be there as well.
            benchWaitFor([&] { return strip.renderer()->pendingCount() == 0 && strip.renderer()->page(0); }, 60000);
            std::printf("tolvane first strip paint (%lld pages, visible cells rendered): %.3f s, peak %.0f MB\n",
                        static_cast<long long>(pages), timer.nsecsElapsed() / 1e9, pdfBenchPeakMegabytes());
            timer.restart();
            // A renderer of its own, so pages the strip has already drawn do not shorten this
            // second timing. The peak printed below still includes the strip's memory.
            PDFPageRenderer renderer(QSize(128, 172));
            renderer.setDocument(path);
            // Each page is requested and waited for before the next, so the total is the cost of
            // rendering one after another.
            for (qint64 i = 0; i < pages; ++i) {
                (void)renderer.page(i);
                benchWaitFor([&] { return renderer.pendingCount() == 0; }, 60000);
            }
            std::printf("tolvane every page at strip size (%lld pages): %.3f s, peak %.0f MB\n",
                        static_cast<long long>(pages), timer.nsecsElapsed() / 1e9, pdfBenchPeakMegabytes());
        } else if (const QString path = pdfBenchOption(argc, argv, "--pages-png"); !path.isEmpty()) {
            const QString folder = pdfBenchOption(argc, argv, "--out");
            const QString sideText = pdfBenchOption(argc, argv, "--side");
            const int side = sideText.isEmpty() ? 172 : sideText.toInt();
            timer.start();
            const std::unique_ptr<PDFRenderableDocument> document = PDFRenderableDocument::open(path);
            // The document is checked first, so no output folder is created when it cannot be
            // opened.
            if (!document || !QDir().mkpath(folder))
                throw std::runtime_error("cannot open the document or the output folder");
            QStringList written;
            for (qint64 i = 0; i < document->pageCount(); ++i) {
                const std::optional<QImage> picture = document->render(i, QSize(side, side));
                // Pads the one-based number to four digits: index 0 becomes page-0001.png. Names
                // therefore sort in page order up to page 9999.
                const QString png =
                    QDir(folder).filePath(QStringLiteral("page-%1.png").arg(i + 1, 4, 10, QLatin1Char('0')));
                // One failed page ends the run without a report, though the PNG files already
                // written stay in the folder.
                if (!picture || !picture->save(png, "PNG"))
                    throw std::runtime_error("a page was not drawn");
                written << png;
            }
            report(QStringLiteral("tolvane %1 pages as PNG within %2 px").arg(written.size()).arg(side), timer,
                   written);
        } else {
            std::fprintf(stderr, "usage: see the comment at the top of PDFBench.cpp\n");
            return 2;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
