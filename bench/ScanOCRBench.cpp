// Text recognition of the scan tool, and its PDF of scanned pages.
//
//   tolvane_scan_ocr_bench --generate=<folder>
//       writes a4.png (A4 at 300 dpi: Chinese and English lines of print), photo.jpg (the same page
//       photographed at 12 MP on a grey desk, seen at a slant), truth.txt (the page's lines) and
//       blank.png (a small empty picture, for timing an engine's set-up).
//   tolvane_scan_ocr_bench --straightened=<photo.jpg> --out=<png>
//       the photo straightened to where the page lies in it, without a filter.
//   tolvane_scan_ocr_bench --recognize=<picture> [--out=<text file>] [--whole]
//       the engine is set up on a small picture first and timed apart; then the picture is read once
//       through OCRService (decoding not counted). Prints the set-up and the recognition milliseconds
//       and writes the text. With --whole there is no separate set-up: the process decodes the
//       picture, sets the engine up and reads it once, the job of one tesseract command, and is
//       timed from outside as a whole.
//   tolvane_scan_ocr_bench --accuracy=<folder>
//       character error rate against truth.txt (blanks not counted) of the clean page and of the
//       photo straightened to its outline, with each page filter.
//   tolvane_scan_ocr_bench --pdf=<folder of JPEG pages> --out=<folder>
//       the scan tool's PDF of the pages (each page written as a page file and fitted for sharing),
//       prints milliseconds and bytes.
//   tolvane_scan_ocr_bench --pages=<folder> [--count=20]
//       writes <count> A4 pages at 300 dpi as JPEG (quality 92) for --pdf and its peer.
//
// Without arguments: a small case in a temporary folder (the clean page's error rate, a three-page
// PDF), removed afterwards. bench/scan-ocr-vs-tesseract.sh sets the recognition beside the
// tesseract command and the PDF beside img2pdf.

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "Features/Documents/OCRService.h"
#include "Features/Documents/ScanOCRModel.h"
#include "Features/Documents/Scanner/DocumentPerspectiveTransformer.h"
#include "Platform/Vision/TesseractTextRecognizer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygonF>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTransform>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString option(const QStringList& arguments, const QString& name, const QString& fallback = {})
{
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    for (const QString& argument : arguments)
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
    return fallback;
}

const QStringList& truthLines()
{
    static const QStringList lines{
        QStringLiteral("增值税电子普通发票"),
        QStringLiteral("Invoice number 20240815"),
        QStringLiteral("购买方名称 上海星河科技有限公司"),
        QStringLiteral("Delivery address 88 Century Avenue"),
        QStringLiteral("项目名称 办公用品 数量 12"),
        QStringLiteral("Unit price 45.00 Total 540.00"),
        QStringLiteral("开票日期 2024年8月15日"),
        QStringLiteral("Payment due within thirty days"),
        QStringLiteral("备注 请于收到发票后核对信息"),
        QStringLiteral("Thank you for your business"),
    };
    return lines;
}

// A4 at 300 dpi with the truth lines, Chinese in Noto Sans CJK and English in DejaVu Sans.
QImage printedPage(int pageNumber = 0)
{
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(25, 25, 25));
    int y = 360;
    for (const QString& line : truthLines()) {
        const bool han = line.front().script() == QChar::Script_Han;
        QFont font(han ? QStringLiteral("Noto Sans CJK SC") : QStringLiteral("DejaVu Sans"));
        font.setPixelSize(64);
        painter.setFont(font);
        painter.drawText(QPoint(240, y), line);
        y += 220;
    }
    if (pageNumber > 0) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(48);
        painter.setFont(font);
        painter.drawText(QPoint(1180, 3300), QString::number(pageNumber));
    }
    return page;
}

// Where the page lies in the 12 MP photo: a slanted quad, corners clockwise from the top left.
const DocumentQuad& photoQuad()
{
    static const DocumentQuad quad{QPointF(0.27, 0.08), QPointF(0.73, 0.11), QPointF(0.76, 0.93), QPointF(0.24, 0.90)};
    return quad;
}

QImage photographedPage(const QImage& page)
{
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(QColor(120, 118, 112));
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const DocumentQuad& q = photoQuad();
    const QPolygonF target{QPointF(q.topLeft.x() * 4000, q.topLeft.y() * 3000),
                           QPointF(q.topRight.x() * 4000, q.topRight.y() * 3000),
                           QPointF(q.bottomRight.x() * 4000, q.bottomRight.y() * 3000),
                           QPointF(q.bottomLeft.x() * 4000, q.bottomLeft.y() * 3000)};
    const QPolygonF source{QPointF(0, 0), QPointF(page.width(), 0), QPointF(page.width(), page.height()),
                           QPointF(0, page.height())};
    QTransform transform;
    if (QTransform::quadToQuad(source, target, transform)) {
        painter.setTransform(transform);
        painter.drawImage(0, 0, page);
    }
    painter.resetTransform();
    // Uneven light across the desk and the sheet.
    QLinearGradient light(0, 0, 4000, 3000);
    light.setColorAt(0, QColor(255, 255, 255, 0));
    light.setColorAt(1, QColor(0, 0, 0, 40));
    painter.fillRect(photo.rect(), light);
    return photo;
}

// Levenshtein distance over characters, blanks removed, divided by the truth's length.
double characterErrorRate(const QString& truth, const QString& read)
{
    const auto compact = [](const QString& text) {
        std::vector<char32_t> out;
        for (char32_t c : text.toUcs4())
            if (!QChar::isSpace(c))
                out.push_back(c);
        return out;
    };
    const std::vector<char32_t> a = compact(truth), b = compact(read);
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return a.empty() ? 0 : double(row[b.size()]) / double(a.size());
}

double warmUp()
{
    QImage small(200, 80, QImage::Format_RGB32);
    small.fill(Qt::white);
    QElapsedTimer timer;
    timer.start();
    OCRService().recognize(small);
    return double(timer.nsecsElapsed()) / 1e6;
}

int generate(const QString& folder)
{
    QDir().mkpath(folder);
    const QImage page = printedPage();
    page.save(QDir(folder).filePath(QStringLiteral("a4.png")));
    photographedPage(page).save(QDir(folder).filePath(QStringLiteral("photo.jpg")), "JPEG", 92);
    QFile truth(QDir(folder).filePath(QStringLiteral("truth.txt")));
    if (!truth.open(QIODevice::WriteOnly))
        return 1;
    truth.write((truthLines().join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    QImage blank(200, 80, QImage::Format_RGB32);
    blank.fill(Qt::white);
    blank.save(QDir(folder).filePath(QStringLiteral("blank.png")));
    std::printf("generated %s\n", qPrintable(folder));
    return 0;
}

int recognize(const QString& picture, const QString& out, bool whole)
{
    const QImage image = ImageFileRenderer::normalizedImage(picture);
    const double setUp = whole ? 0.0 : warmUp();
    QElapsedTimer timer;
    timer.start();
    const QString text = OCRService().recognize(image);
    const double milliseconds = double(timer.nsecsElapsed()) / 1e6;
    if (!out.isEmpty()) {
        QFile file(out);
        if (file.open(QIODevice::WriteOnly))
            file.write((text + QLatin1Char('\n')).toUtf8());
    }
    std::printf("set-up %.0f ms, recognition %.0f ms, %lld characters\n", setUp, milliseconds, qlonglong(text.size()));
    return 0;
}

int accuracy(const QString& folder)
{
    const QString truth = truthLines().join(QLatin1Char('\n'));
    const QImage clean = ImageFileRenderer::normalizedImage(QDir(folder).filePath(QStringLiteral("a4.png")));
    const QImage photo = ImageFileRenderer::normalizedImage(QDir(folder).filePath(QStringLiteral("photo.jpg")));
    warmUp();
    const OCRService service;
    std::printf("character error rate (blanks not counted):\n");
    std::printf("  %-28s %.4f\n", "clean A4 page", characterErrorRate(truth, service.recognize(clean)));
    const std::optional<QImage> straightened = DocumentPerspectiveTransformer::transform(photo, photoQuad());
    if (!straightened)
        return 1;
    for (const DocumentFilterMode mode : DocumentFilterModes::allCases()) {
        const QImage page = DocumentPerspectiveTransformer::applyFilter(mode, *straightened);
        const QString name = QStringLiteral("12 MP photo, %1").arg(DocumentFilterModes::rawValue(mode));
        std::printf("  %-28s %.4f\n", qPrintable(name), characterErrorRate(truth, service.recognize(page)));
    }
    return 0;
}

int pages(const QString& folder, int count)
{
    QDir().mkpath(folder);
    for (int i = 1; i <= count; ++i)
        printedPage(i).save(QDir(folder).filePath(QStringLiteral("page-%1.jpg").arg(i, 2, 10, QLatin1Char('0'))),
                            "JPEG", 92);
    std::printf("wrote %d pages\n", count);
    return 0;
}

int pdf(const QString& folder, const QString& out)
{
    QList<QImage> images;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        images << ImageFileRenderer::normalizedImage(QDir(folder).filePath(name));
    QDir().mkpath(out);
    const QTemporaryDir work;
    QElapsedTimer timer;
    timer.start();
    const QString path = ScanOCRModel::writePDF(images, FileExportService(out), work.path());
    const double milliseconds = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%lld pages: %.0f ms, %lld bytes\n", qlonglong(images.size()), milliseconds,
                qlonglong(QFileInfo(path).size()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    SharedImageProcessingContext::installImageAllocationLimit();
    const QStringList arguments = app.arguments();
    try {
        if (const QString folder = option(arguments, QStringLiteral("generate")); !folder.isEmpty())
            return generate(folder);
        if (const QString picture = option(arguments, QStringLiteral("recognize")); !picture.isEmpty())
            return recognize(picture, option(arguments, QStringLiteral("out")),
                             arguments.contains(QStringLiteral("--whole")));
        if (const QString photo = option(arguments, QStringLiteral("straightened")); !photo.isEmpty()) {
            const std::optional<QImage> page =
                DocumentPerspectiveTransformer::transform(ImageFileRenderer::normalizedImage(photo), photoQuad());
            return page && page->save(option(arguments, QStringLiteral("out")), "PNG") ? 0 : 1;
        }
        if (const QString folder = option(arguments, QStringLiteral("accuracy")); !folder.isEmpty())
            return accuracy(folder);
        if (const QString folder = option(arguments, QStringLiteral("pages")); !folder.isEmpty())
            return pages(folder, option(arguments, QStringLiteral("count"), QStringLiteral("20")).toInt());
        if (const QString folder = option(arguments, QStringLiteral("pdf")); !folder.isEmpty())
            return pdf(folder, option(arguments, QStringLiteral("out")));

        // The small default case.
        const QTemporaryDir work;
        const QString pageFolder = QDir(work.path()).filePath(QStringLiteral("pages"));
        generate(work.path());
        const QString truth = truthLines().join(QLatin1Char('\n'));
        const double setUp = warmUp();
        QElapsedTimer timer;
        timer.start();
        const QString read = OCRService().recognize(printedPage());
        std::printf("clean A4 page: set-up %.0f ms, recognition %.0f ms, character error rate %.4f\n", setUp,
                    double(timer.nsecsElapsed()) / 1e6, characterErrorRate(truth, read));
        pages(pageFolder, 3);
        return pdf(pageFolder, QDir(work.path()).filePath(QStringLiteral("out")));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
}
