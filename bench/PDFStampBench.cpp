// The stamp service and the live preview's first picture on generated documents, one
// measurement per process so that the peak resident memory belongs to that measurement alone.
// Driven by bench/pdf-stamp-vs-tools.sh:
//   --make-pdf=FILE --pages=N      writes an N-page text document (Letter)
//   --make-heavy=FILE              writes one Letter page of 40,000 vector strokes (QPdfWriter,
//                                  whose colours carry an ICC profile)
//   --make-heavy-rgb=FILE          the same strokes in plain DeviceRGB
//   --make-stamp=FILE              writes the one-page stamp the service lays over Letter pages
//                                  (watermark and signature), for qpdf --overlay
//   --stamp=FILE                   stamps every page with watermark and signature
//   --preview=FILE                 time until the preview shows its first picture, and until
//                                  that picture is the whole page
//   --render=FILE --width=N [--out=PNG]
//                                  the page renderer alone: the first page N pixels wide (and
//                                  written as PNG, the job of pdftoppm -png)
//   --render-qtpdf=FILE --width=N  the same with QtPdf (minutes on the heavy pages)
// Each measuring run prints: what ran, wall time, output bytes, peak resident memory.
#include "BenchScratch.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/PDFPageRenderer.h"
#include "Features/Documents/PDFStampService.h"
#include "Features/Documents/PDFWatermarkLivePreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <cstring>
#include <sys/resource.h>

namespace {

// Looks for "name=" at the start of each argument, with the sign included, so "--make-heavy" does
// not pick up "--make-heavy-rgb=FILE" and "--out" does not pick up "--output=FILE". No match gives
// an empty string.
QString stampBenchOption(int argc, char** argv, const char* name)
{
    const QByteArray prefix = QByteArray(name) + '=';
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.constData(), size_t(prefix.size())) == 0)
            return QString::fromLocal8Bit(argv[i] + prefix.size());
    return {};
}

double stampBenchPeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Three thick strokes joined end to end on a transparent ground, so that the page shows between
// them when the picture is laid over it.
QImage stampBenchSignature()
{
    QImage image(400, 160, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the ground has to be cleared before anything is drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(13, 64, 166), 8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(20, 120, 120, 30);
    painter.drawLine(120, 30, 220, 130);
    painter.drawLine(220, 130, 380, 40);
    return image;
}

// Shared by --stamp and --make-stamp, so the overlay file carries the same watermark as the
// service's own output. The preview takes just the text from it.
PDFStampOptions stampBenchOptions()
{
    PDFStampOptions options;
    // Chinese text, so drawing it needs a font that has these glyphs.
    options.watermark = QStringLiteral("机密文件·严禁外传");
    options.opacity = 0.25;
    options.position = PDFWatermarkPosition::Center;
    options.repeatsOnEveryPage = true;
    options.repeatsSignatureOnEveryPage = true;
    return options;
}

// Runs the callback once per page with a page number that starts at 1. With 72 dots per inch and
// no margins, painter coordinates are points from the sheet's top left corner, 0 to 612 across and
// 0 to 792 down.
void writeLetterDocument(const QString& path, int pages, const std::function<void(QPainter&, int)>& paint)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (int n = 1; n <= pages; ++n) {
        // Page 1 already exists once the painter has begun, so a new page is started from the
        // second on.
        if (n > 1)
            writer.newPage();
        paint(painter, n);
    }
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"self", "--make-pdf={}/text.pdf", "--pages=20"}},
            {{"self", "--stamp={}/text.pdf", "--output={}/stamped.pdf"}},
            {{"self", "--preview={}/text.pdf"}},
        });
    // Handled ahead of the other modes and always returns, because a process may hold one
    // application object at a time and the QApplication below must not be built beside this one.
    if (const QString path = stampBenchOption(argc, argv, "--render"); !path.isEmpty()) {
        // The page picture's own work, as pdftoppm does it: no application object, no window
        // system, the PNG at zlib's fastest level.
        QCoreApplication core(argc, argv);
        QElapsedTimer clock;
        clock.start();
        const int width = stampBenchOption(argc, argv, "--width").toInt();
        // The box is four times as high as wide, so the width decides the size of ordinary pages:
        // a Letter page 800 pixels wide needs about 1035 of the 3200 allowed.
        const std::optional<QImage> picture = PDFPageRenderer::render(path, 0, QSize(width, width * 4));
        // Taken between drawing and encoding, so the report can show the PNG share as the
        // difference.
        const qint64 drawn = clock.nsecsElapsed();
        const QString png = stampBenchOption(argc, argv, "--out");
        // Without --out a drawn picture is enough for success. With it, encoding must also yield
        // bytes, otherwise the run reports "not written" and returns 1.
        bool written = picture.has_value();
        if (picture && !png.isEmpty()) {
            const QByteArray bytes = ImageFileWriter::encodePng(*picture, ImageFileWriter::PngEffort::Quick);
            written = !bytes.isEmpty();
            if (written)
                ImageFileWriter::writeBytes(png, bytes);
        }
        std::printf("page renderer at %d px wide: %.3f s (drawn in %.3f s, PNG %.3f s), %s, peak %.0f MB\n", width,
                    clock.nsecsElapsed() / 1e9, drawn / 1e9, (clock.nsecsElapsed() - drawn) / 1e9,
                    !picture  ? "failed"
                    : written ? "ok"
                              : "not written",
                    stampBenchPeakMegabytes());
        return written ? 0 : 1;
    }
    // Has to be set before QApplication is built, since the platform plugin is chosen there. The
    // caller's own setting wins over "offscreen".
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir out;
    QElapsedTimer timer;

    if (const QString path = stampBenchOption(argc, argv, "--make-pdf"); !path.isEmpty()) {
        // Forty lines of 16 points start at 100, so the last one ends at 740 and stays on the
        // 792-point page.
        writeLetterDocument(path, stampBenchOption(argc, argv, "--pages").toInt(), [](QPainter& painter, int n) {
            painter.drawText(QRect(40, 60, 530, 30), Qt::AlignLeft, QStringLiteral("Page %1").arg(n));
            for (int line = 0; line < 40; ++line)
                painter.drawText(QRect(40, 100 + line * 16, 530, 16), Qt::AlignLeft,
                                 QStringLiteral("Line %1 of page %2: the quick brown fox jumps over the lazy dog.")
                                     .arg(line)
                                     .arg(n));
        });
        return 0;
    }
    if (const QString path = stampBenchOption(argc, argv, "--make-heavy-rgb"); !path.isEmpty()) {
        // The same strokes in DeviceRGB, written directly: no colour profile to apply per stroke.
        QRandomGenerator random(7);
        QByteArray content;
        // The generator starts from 7 as in --make-heavy and is asked for hue, start point and
        // offset in the same sequence, which is what makes the two sets of strokes match.
        for (int i = 0; i < 40000; ++i) {
            const QColor colour = QColor::fromHsv(int(random.bounded(360)), 160, 200);
            const QPointF a(random.bounded(612.0), random.bounded(792.0));
            const QPointF b = a + QPointF(random.bounded(60.0) - 30, random.bounded(60.0) - 30);
            // In a page's content stream RG sets the stroke colour, w the line width, m the start,
            // l the end, and S draws. PDF counts y from the bottom, so y is turned over: 100 from
            // the top becomes 692. Fixed decimals are needed because PDF numbers have no exponent
            // form.
            content += QStringLiteral("%1 %2 %3 RG 0.7 w %4 %5 m %6 %7 l S\n")
                           .arg(colour.redF(), 0, 'f', 3)
                           .arg(colour.greenF(), 0, 'f', 3)
                           .arg(colour.blueF(), 0, 'f', 3)
                           .arg(a.x(), 0, 'f', 2)
                           .arg(792 - a.y(), 0, 'f', 2)
                           .arg(b.x(), 0, 'f', 2)
                           .arg(792 - b.y(), 0, 'f', 2)
                           .toLatin1();
        }
        // Position in this list decides the object number: entry 0 becomes object 1. The
        // references "2 0 R", "3 0 R" and "4 0 R" depend on that, so entries cannot be reordered
        // alone. The stream length counts the content bytes between the two keywords.
        const QList<QByteArray> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> /Contents 4 0 R >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
        };
        QByteArray pdf = "%PDF-1.7\n";
        QList<qsizetype> offsets;
        for (int i = 0; i < objects.size(); ++i) {
            // The offset is noted before the object is appended, because the cross-reference table
            // must point at the first byte of "N 0 obj".
            offsets << pdf.size();
            pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        // Remembered before the table is written; startxref has to name the position of the word
        // "xref".
        const qsizetype xref = pdf.size();
        // Entry 0 is the head of the free list that the format requires, so four objects make a
        // table of five entries.
        pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
        // A table entry is exactly 20 bytes: ten digits of offset, then these ten characters.
        // Offset 1234 is written as 0000001234.
        for (const qsizetype offset : offsets)
            pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        pdf += "trailer << /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
               + QByteArray::number(xref) + "\n%%EOF\n";
        QFile file(path);
        // Success means that the file opened and took all the bytes.
        return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size() ? 0 : 1;
    }
    if (const QString path = stampBenchOption(argc, argv, "--make-heavy"); !path.isEmpty()) {
        // Each stroke sets a pen of its own, so the writer has to put out a colour change per
        // line. The end point lies up to 30 points from the start in either direction.
        writeLetterDocument(path, 1, [](QPainter& painter, int) {
            QRandomGenerator random(7);
            painter.setRenderHint(QPainter::Antialiasing);
            for (int i = 0; i < 40000; ++i) {
                painter.setPen(QPen(QColor::fromHsv(int(random.bounded(360)), 160, 200), 0.7));
                const QPointF a(random.bounded(612.0), random.bounded(792.0));
                painter.drawLine(a, a + QPointF(random.bounded(60.0) - 30, random.bounded(60.0) - 30));
            }
        });
        return 0;
    }
    if (const QString path = stampBenchOption(argc, argv, "--make-stamp"); !path.isEmpty()) {
        writeLetterDocument(path, 1, [](QPainter& painter, int) {
            // Makes the PDF writer store the signature picture losslessly; without the hint it may
            // use JPEG for images.
            painter.setRenderHint(QPainter::LosslessImageRendering);
            const QRectF page(0, 0, 612, 792);
            PDFStampService::drawWatermark(painter, stampBenchOptions(), page);
            PDFStampService::drawSignature(painter, stampBenchSignature(), page, std::nullopt);
        });
        return 0;
    }
    if (const QString path = stampBenchOption(argc, argv, "--stamp"); !path.isEmpty()) {
        const QString target = stampBenchOption(argc, argv, "--output");
        // Making the signature and the options is timed along with the stamping, since both are
        // built in the call itself.
        timer.start();
        const QString stamped =
            PDFStampService::stamp(path, stampBenchSignature(), FileExportService(out.path()), stampBenchOptions());
        // Fixed here so that neither reading the file size nor the copy below adds to the time.
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("tolvane stamp: %.3f s, %lld bytes, peak %.0f MB\n", seconds,
                    static_cast<long long>(QFileInfo(stamped).size()), stampBenchPeakMegabytes());
        // The stamped file lies in the temporary folder that goes away at exit, so it is copied
        // out on request. QFile::copy does not overwrite, hence the removal first.
        if (!target.isEmpty()) {
            QFile::remove(target);
            QFile::copy(stamped, target);
        }
        return 0;
    }
    if (const QString path = stampBenchOption(argc, argv, "--preview"); !path.isEmpty()) {
        PDFWatermarkLivePreview preview;
        preview.resize(600, 500);
        preview.show();
        PDFWatermarkLivePreview::Inputs inputs;
        inputs.url = path;
        inputs.pageCount = 1;
        inputs.watermark = stampBenchOptions().watermark;
        inputs.signature = stampBenchSignature();
        // The widget is built and shown before the clock starts, so the figures run from handing
        // over the inputs.
        timer.start();
        preview.setInputs(inputs);
        // Loading can also end without a picture, so the end of the wait is not proof enough and
        // isUnavailable is asked as well.
        if (!QTest::qWaitFor([&] { return !preview.isLoading(); }, 60000) || preview.isUnavailable()) {
            std::fprintf(stderr, "no picture\n");
            return 1;
        }
        // repaint draws at once instead of queueing an update, so the time taken next includes the
        // painting.
        preview.repaint();
        const double first = timer.nsecsElapsed() / 1e9;
        // The renderer is found among the preview's child objects by type. Its empty queue marks
        // the whole page as done, a later point than the first picture.
        const PDFPageRenderer* renderer = preview.findChild<PDFPageRenderer*>();
        if (!renderer || !QTest::qWaitFor([&] { return renderer->pendingCount() == 0; }, 60000)) {
            std::fprintf(stderr, "the picture was never finished\n");
            return 1;
        }
        preview.repaint();
        std::printf("tolvane preview: first picture %.3f s, whole page %.3f s, peak %.0f MB\n", first,
                    timer.nsecsElapsed() / 1e9, stampBenchPeakMegabytes());
        return 0;
    }
    if (const QString path = stampBenchOption(argc, argv, "--render-qtpdf"); !path.isEmpty()) {
        const int width = stampBenchOption(argc, argv, "--width").toInt();
        timer.start();
        QPdfDocument document;
        document.load(path);
        const double loaded = timer.nsecsElapsed() / 1e9;
        // Fits the page into the same box as --render does, width by four times the width, so both
        // renderers are asked for a picture of the same width. Time is read after this call, while
        // the load share was taken before it.
        const QImage picture =
            document.render(0, PDFPageRenderer::fittedSize(document.pagePointSize(0), QSize(width, width * 4)));
        std::printf("QtPdf render at %d px wide: %.3f s (load %.3f s), %s\n", width, timer.nsecsElapsed() / 1e9, loaded,
                    picture.isNull() ? "failed" : "ok");
        return 0;
    }
    std::fprintf(stderr, "usage: see the head of PDFStampBench.cpp\n");
    return 2;
}
