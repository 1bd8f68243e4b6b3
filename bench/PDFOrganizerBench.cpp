// The page organiser on a generated document, one measurement per process so that the peak
// resident memory belongs to it alone. Driven by bench/pdf-organizer-vs-tools.sh:
//   --open=FILE                 the organiser screen opened on FILE: time until the first grid
//                               screen is painted with its pages, the pages on it, the bytes of
//                               the thumbnail cache and the peak memory
//   --export=FILE --copies=K    every page K times in a row, the n-th copy turned n quarter
//                               turns (so duplicates and turns), exported as one document
// Each prints one line.
#include "BenchScratch.h"
#include "BenchWait.h"
#include "Features/Documents/OrganizerModel.h"
#include "Features/Documents/PDFPageOrganizerList.h"
#include "Features/Documents/PDFPageOrganizerService.h"
#include "Features/Documents/PDFPageOrganizerView.h"
#include "Core/Services/PDFPageRenderer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

// Gives the value behind "name=" of the first matching argument, or an empty string when there is
// none, which the mode tests in main take as "not asked for".
QString organizerBenchOption(int argc, char** argv, const char* name)
{
    const QByteArray prefix = QByteArray(name) + '=';
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.constData(), size_t(prefix.size())) == 0)
            return QString::fromLocal8Bit(argv[i] + prefix.size());
    return {};
}

// The figure is the highest resident size so far and never falls, so it is read after the work it
// should cover. Linux reports kilobytes, hence the division.
double organizerBenchPeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The pages whose cells are in view.
QList<int> visiblePages(PDFPageOrganizerList* list)
{
    // Asks the list for the rectangle of each row; a cell that is partly in view counts. Before
    // the layout is done the result can be empty, and the wait in main treats that as "not ready".
    QList<int> pages;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        if (list->visualRect(list->model()->index(row, 0)).intersects(list->viewport()->rect()))
            pages << row;
    return pages;
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    // The order matters: the first command makes the document that the other two open.
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"tolvane_pdf_bench", "--make-pdf={}/doc.pdf", "--pages=50"}},
            {{"self", "--open={}/doc.pdf"}},
            {{"self", "--export={}/doc.pdf", "--copies=2"}},
        });
    // Qt picks its platform plugin when the application object is built, so this comes first. A
    // value already set by the caller is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Exports go here, and the folder is deleted when main returns, so file sizes have to be read
    // before that.
    QTemporaryDir out;
    QElapsedTimer timer;
    try {
        if (const QString path = organizerBenchOption(argc, argv, "--open"); !path.isEmpty()) {
            OrganizerModel::Environment environment;
            environment.exporter = [folder = out.path()] { return FileExportService(folder); };
            environment.history = [] { return nullptr; };
            // Building the model and the view counts towards the first screen, so the clock starts
            // ahead of both.
            timer.start();
            auto* model = new OrganizerModel(environment);
            PDFPageOrganizerView view(model);
            view.resize(860, 1000);
            view.show();
            model->importPDF(path);
            // The import runs on while events are processed. An import that ends with no items is
            // treated like one that never ends: both stop the run with code 1.
            if (!benchWaitFor([&] { return !model->state().isImporting; }, 60000) || model->state().items.isEmpty()) {
                std::fprintf(stderr, "failed: the document did not load\n");
                return 1;
            }
            const double imported = timer.nsecsElapsed() / 1e9;
            PDFPageOrganizerList* list = view.pageList();
            // Gives the list a chance to handle the events queued by the import before its cells
            // are asked for their places.
            QCoreApplication::processEvents();
            QList<int> shown;
            const bool painted = benchWaitFor(
                [&] {
                    // Worked out anew at each try, because the layout may still move cells into or
                    // out of view. The last value supplies the page count that is printed.
                    shown = visiblePages(list);
                    if (shown.isEmpty() || list->renderer()->pendingCount() > 0)
                        return false;
                    // An idle queue alone does not prove that a picture exists, so each visible
                    // row is looked up. The renderer is asked by the page's index in the source
                    // document, not by the row.
                    for (const int row : shown)
                        if (!list->renderer()->page(model->state().items[row].originalPageIndex))
                            return false;
                    return true;
                },
                60000);
            if (!painted) {
                std::fprintf(stderr, "failed: the first screen did not render\n");
                return 1;
            }
            // Total time is read here and includes the import time shown in brackets, so the
            // difference is layout and drawing.
            std::printf(
                "tolvane organiser, %lld pages: first grid screen (%lld pages) in %.3f s (copied and counted after "
                "%.3f s), thumbnail cache %.1f MB, peak %.0f MB\n",
                static_cast<long long>(model->state().items.size()), static_cast<long long>(shown.size()),
                timer.nsecsElapsed() / 1e9, imported, list->renderer()->cachedBytes() / 1048576.0,
                organizerBenchPeakMegabytes());
        } else if (const QString path = organizerBenchOption(argc, argv, "--export"); !path.isEmpty()) {
            // A missing or unreadable number converts to 0 and is raised to one copy.
            const int copies = std::max(1, organizerBenchOption(argc, argv, "--copies").toInt());
            const qint64 pages = PDFService::pageCount(path);
            QList<OrganizedPageConfig> configurations;
            // Copies of a page stay next to each other. Two copies of two pages give page 0 at 0
            // and 90 degrees, then page 1 at 0 and 90; a fifth copy starts again at 0.
            for (qint64 page = 0; page < pages; ++page)
                for (int copy = 0; copy < copies; ++copy)
                    configurations.append({page, (copy % 4) * 90});
            // Counting the pages and building the list are done by now, so the export alone is
            // timed.
            timer.start();
            const QString written =
                PDFPageOrganizerService::exportPages(path, configurations, FileExportService(out.path()));
            std::printf("tolvane organiser export, %lld pages: %.3f s, %lld bytes, peak %.0f MB\n",
                        static_cast<long long>(configurations.size()), timer.nsecsElapsed() / 1e9,
                        static_cast<long long>(QFileInfo(written).size()), organizerBenchPeakMegabytes());
        } else {
            std::fprintf(stderr, "usage: see the comment at the top of PDFOrganizerBench.cpp\n");
            return 2;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
