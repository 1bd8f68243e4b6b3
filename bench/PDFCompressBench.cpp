// PDF compression and passwords on generated documents, one measurement per process so that
// the peak resident memory belongs to that measurement alone. Driven by
// bench/pdf-compress-vs-tools.sh:
//   --make-mixed=FILE --pages=N          text pages and photo pages, alternating (QPdfWriter)
//   --make-scan=FILE --pages=N           A4 pages, each one greyscale JPEG of printed lines
//   --make-noise=FILE --megabytes=M      pages of noisy colour JPEGs, about M MB in all
//   --compress=FILE --level=L --out=DIR  L: light, standard, strong
//   --protect=FILE --password=P --out=DIR
//   --unlock=FILE --password=P --out=DIR
// Each run prints one line: what ran, wall time, output bytes, peak resident memory.
#include "BenchScratch.h"
#include "Core/Services/ImageFileWriter.h"
#include "Features/Documents/PDFCompressionService.h"
#include "Features/Documents/PDFPasswordService.h"
#include "Features/Documents/PDFService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

// Returns the text after "name=" from the first argument that matches, so "--pages=10" gives "10"
// for the name "--pages". A missing option and one with nothing after the sign both give an empty
// string, and main picks its mode by testing for that.
QString compressBenchOption(int argc, char** argv, const char* name)
{
    // The equals sign belongs to the compared prefix, so a longer option that merely starts with
    // the same letters does not match.
    const QByteArray prefix = QByteArray(name) + '=';
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.constData(), size_t(prefix.size())) == 0)
            return QString::fromLocal8Bit(argv[i] + prefix.size());
    return {};
}

// Must be called when the measured work is done: the clock is read while the line is printed, the
// size comes from the finished file on disk, and the peak covers the process up to this moment.
void compressBenchReport(const QString& what, const QElapsedTimer& timer, const QString& output)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss counts kilobytes, so 204800 prints as 200 MB.
    std::printf("%s: %.3f s, %lld bytes, peak %.0f MB\n", qPrintable(what), timer.nsecsElapsed() / 1e9,
                static_cast<long long>(QFileInfo(output).size()), usage.ru_maxrss / 1024.0);
}

// The page number seeds the generator, so a given page gets the same picture in every run and file
// sizes stay comparable. Red and green carry random grain of 0 to 23 over a gradient; blue is a
// plain gradient.
QImage compressBenchPhoto(int seed)
{
    QImage photo(900, 675, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int grain = int(random.bounded(24));
            // The remainder keeps each channel within a byte by wrapping. For seed 2, x = 899 and
            // grain 23, red is 254 + 74 + 23 = 351, which becomes 95.
            line[x] = qRgb((x * 255 / photo.width() + seed * 37 + grain) % 256,
                           (y * 255 / photo.height() + grain) % 256, (x + y + seed * 11) % 256);
        }
    }
    return photo;
}

void makeMixed(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots per inch one painter unit is one point, so the distances below are points on the
    // page.
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    for (int n = 1; n <= pages; ++n) {
        // The writer opens the first page itself when the painter begins; a call before page 1
        // would leave a blank sheet in front.
        if (n > 1)
            writer.newPage();
        const QRect page = painter.viewport();
        if (n % 2 == 0) {
            // Height is three quarters of the width, the shape of the 900 x 675 photo, so nothing
            // is stretched: 520 wide gives 390 high.
            painter.drawImage(QRect(40, 60, page.width() - 80, (page.width() - 80) * 3 / 4), compressBenchPhoto(n));
            painter.drawText(QRect(40, page.height() - 80, page.width() - 80, 40), Qt::AlignCenter,
                             QStringLiteral("Figure %1").arg(n));
        } else {
            for (int line = 0; line < 60; ++line)
                painter.drawText(
                    40, 60 + line * 12,
                    QStringLiteral("Page %1, line %2: the quick brown fox jumps over the lazy dog 0123456789")
                        .arg(n)
                        .arg(line + 1));
        }
    }
}

// Dark bars of random width stand in for words on a near-white sheet. 1240 x 1754 pixels is A4 at
// 150 dots per inch.
QByteArray scanPageJpeg(int n)
{
    QImage scan(1240, 1754, QImage::Format_Grayscale8);
    scan.fill(248);
    QPainter painter(&scan);
    QRandomGenerator random{quint32(n)};
    // Bars are 30 to 74 pixels wide on a pitch of 85, so at least 11 pixels stay free between
    // words. The last bar ends by x = 1129 and y = 1582, inside the image.
    for (int line = 0; line < 48; ++line)
        for (int word = 0; word < 12; ++word)
            painter.fillRect(QRect(120 + word * 85, 160 + line * 30, 30 + int(random.bounded(45)), 12),
                             QColor(40, 40, 40));
    // Painting has to be finished before the encoder reads the image.
    painter.end();
    return ImageFileWriter::encode(scan, StillImageFormat::Jpeg, 75);
}

// Independent random pixels are about the hardest content for JPEG, so few pages add up to many
// megabytes.
QByteArray noisePageJpeg(int n)
{
    QImage noise(1000, 1000, QImage::Format_RGB32);
    QRandomGenerator random{quint32(n)};
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
        // Format_RGB32 expects an opaque top byte, so it is forced to 0xff while the other three
        // stay random.
        for (int x = 0; x < noise.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return ImageFileWriter::encode(noise, StillImageFormat::Jpeg, 92);
}

// Pages of one JPEG each, written by the PDF engine into the folder of `path`, then renamed.
void makeImagePages(const QString& path, int pages, const QSizeF& points, const std::function<QByteArray(int)>& jpeg,
                    const QSize& pixels)
{
    // An entry holds a function instead of bytes, so building the list encodes nothing. The
    // function and the page number are captured by value, because n changes with the loop and is
    // gone after it.
    QList<PDFImagePage> list;
    for (int n = 1; n <= pages; ++n)
        list.append({{QRectF(QPointF(0, 0), points), std::nullopt, 0}, pixels, [jpeg, n] { return jpeg(n); }});
    const QString written = PDFService(FileExportService(QFileInfo(path).absolutePath()))
                                .writeImagePages(list, QStringLiteral("generated"));
    // QFile::rename does not overwrite, so a file left from an earlier run has to go first.
    QFile::remove(path);
    QFile::rename(written, path);
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"mkdir", "-p", "{}/out"}},
            {{"self", "--make-mixed={}/mixed.pdf", "--pages=10"}},
            {{"self", "--compress={}/mixed.pdf", "--level=standard", "--out={}/out"}},
            {{"self", "--protect={}/mixed.pdf", "--password=u", "--out={}/out"}},
        });
    QGuiApplication app(argc, argv);
    const QString out = compressBenchOption(argc, argv, "--out");
    const QString password = compressBenchOption(argc, argv, "--password");
    QElapsedTimer timer;
    try {
        // The first mode option with a value wins. A variable declared in one of these conditions
        // stays in scope through the later branches, so each has a name of its own and none hides
        // another.
        if (const QString path = compressBenchOption(argc, argv, "--make-mixed"); !path.isEmpty()) {
            makeMixed(path, compressBenchOption(argc, argv, "--pages").toInt());
        } else if (const QString scan = compressBenchOption(argc, argv, "--make-scan"); !scan.isEmpty()) {
            makeImagePages(scan, compressBenchOption(argc, argv, "--pages").toInt(), QSizeF(595, 842), scanPageJpeg,
                           QSize(1240, 1754));
        } else if (const QString noise = compressBenchOption(argc, argv, "--make-noise"); !noise.isEmpty()) {
            // Page 0 is encoded once as a sample to turn megabytes into pages: 50 MB at 1,250,000
            // bytes a page gives 40. The 64-bit product avoids overflow above 2147 MB, and the
            // lower bound of 1 covers a missing number or one below a page.
            const int megabytes = compressBenchOption(argc, argv, "--megabytes").toInt();
            const qint64 perPage = noisePageJpeg(0).size();
            const int pages = int(std::max<qint64>(1, qint64(megabytes) * 1000000 / perPage));
            makeImagePages(noise, pages, QSizeF(720, 720), noisePageJpeg, QSize(1000, 1000));
        } else if (const QString input = compressBenchOption(argc, argv, "--compress"); !input.isEmpty()) {
            const QString levelName = compressBenchOption(argc, argv, "--level");
            // A missing or unknown level name runs as Standard, while the report prints the name
            // as it was given.
            PDFCompressionLevel level = PDFCompressionLevel::Standard;
            if (levelName == u"light")
                level = PDFCompressionLevel::Light;
            else if (levelName == u"strong")
                level = PDFCompressionLevel::Strong;
            // Started after the options are parsed, so the time covers the service alone. The
            // three --make modes never start the timer and print no report.
            timer.start();
            const PDFCompressionResult result =
                PDFCompressionService::forLevel(FileExportService(out), level).compress(input);
            compressBenchReport(QStringLiteral("tolvane compress %1").arg(levelName), timer, result.outputPath);
            std::printf("output %s\n", qPrintable(result.outputPath));
        } else if (const QString locked = compressBenchOption(argc, argv, "--protect"); !locked.isEmpty()) {
            timer.start();
            const QString output = PDFPasswordService(FileExportService(out)).protect(locked, password);
            compressBenchReport(QStringLiteral("tolvane protect (AES-256)"), timer, output);
            std::printf("output %s\n", qPrintable(output));
        } else if (const QString unlocked = compressBenchOption(argc, argv, "--unlock"); !unlocked.isEmpty()) {
            timer.start();
            const QString output = PDFPasswordService(FileExportService(out)).unlock(unlocked, password);
            compressBenchReport(QStringLiteral("tolvane unlock"), timer, output);
            std::printf("output %s\n", qPrintable(output));
        } else {
            std::fprintf(stderr, "nothing to do\n");
            // Exit code 2 means that no mode was chosen; 1 is kept for a run that threw.
            return 2;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
