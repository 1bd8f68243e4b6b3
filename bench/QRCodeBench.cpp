// QR codes beside their command-line peers (see qr-code-vs-tools.sh):
//   --write-set=DIR        writes the decode set (a 12 MP photo with a small code, a rotated
//                          code, two codes, a blurred code) and DIR/expected.tsv
//   --decode=DIR           reads every picture of the set as the scanner does; prints the time
//                          and whether exactly the expected payloads came back
//   --write-hard-set=DIR [--per-group=N]
//                          writes the labelled hard set (clean, rotated, perspective, low
//                          contrast, inverted, blurred, noisy, none; N of each, 10 by default)
//                          as DIR/<name>.png with its payload bytes in DIR/<name>.payload and
//                          the list in DIR/expected.tsv (name, group)
//   --decode-hard=DIR [--single-pass]
//                          reads every picture of the hard set with the program's reader (or,
//                          with --single-pass, with one default pass of the library as the
//                          reader did before) and prints one line per group: exact reads, wrong
//                          or extra payloads, time
//   --generate=DIR --count=N
//                          writes N codes of the payloads of DIR/payloads.txt (one a line) and
//                          prints the time per code; the paths go to DIR/outputs.txt
//   --worst-case           a version 40 code at level H with a centre picture, on this (the
//                          GUI) thread: milliseconds per code over ten runs
#include "BenchScratch.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ImageBytesReader.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Features/Conversion/QRCode/QRCodeHardSet.h"
#include "Features/Conversion/QRCode/QRCodeService.h"
#include "Platform/Vision/BarcodeReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTransform>

#include <cstdio>
#include <map>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace {

QString optionValue(const QStringList& arguments, const QString& name)
{
    for (const QString& argument : arguments)
        if (argument.startsWith(name + u'='))
            return argument.mid(name.size() + 1);
    return {};
}

// A photo-like background: smooth gradients and noise, so the reader has texture to reject.
QImage photoBackground(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(120, 140, 110));
    gradient.setColorAt(0.5, QColor(200, 180, 150));
    gradient.setColorAt(1, QColor(70, 80, 100));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(7);
    for (int k = 0; k < 4000; ++k) {
        painter.setPen(QColor(random.bounded(256), random.bounded(256), random.bounded(256), 90));
        painter.drawEllipse(QPoint(random.bounded(width), random.bounded(height)), random.bounded(3, 40),
                            random.bounded(3, 40));
    }
    return image;
}

void placeCode(QImage& canvas, const QByteArray& payload, const QPointF& centre, double side, double degrees)
{
    const QImage code = QRCodeService::render(payload, QRCodePalette::Black, false);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(centre);
    painter.rotate(degrees);
    painter.drawImage(QRectF(-side / 2, -side / 2, side, side), code);
}

QImage blurred(const QImage& image, int radius)
{
    // A box blur by scaling down and up: cheap and enough to soften module edges.
    const QSize small(std::max(1, image.width() / radius), std::max(1, image.height() / radius));
    return image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int writeSet(const QString& folder)
{
    QDir().mkpath(folder);
    QFile expected(QDir(folder).filePath(QStringLiteral("expected.tsv")));
    if (!expected.open(QIODevice::WriteOnly))
        return 1;
    QTextStream out(&expected);
    const auto save = [&](const QImage& image, const QString& name, const char* format, const QStringList& payloads) {
        image.save(QDir(folder).filePath(name), format, 92);
        out << name << '\t' << payloads.join(u'|') << '\n';
    };
    {
        QImage photo = photoBackground(4000, 3000);
        placeCode(photo, "https://example.com/small", QPointF(2900, 2100), 260, 0);
        save(photo, QStringLiteral("photo-12mp-small-code.jpg"), "JPEG", {QStringLiteral("https://example.com/small")});
    }
    {
        QImage photo = photoBackground(1600, 1200);
        placeCode(photo, "rotated 旋转", QPointF(800, 600), 520, 33);
        save(photo, QStringLiteral("rotated.png"), "PNG", {QStringLiteral("rotated 旋转")});
    }
    {
        QImage photo = photoBackground(1800, 1000);
        placeCode(photo, "WIFI:T:WPA;S:Cafe;P:latte42;;", QPointF(450, 500), 600, 0);
        placeCode(photo, "tel:+86 (10) 8888-6666", QPointF(1350, 500), 600, 0);
        save(photo, QStringLiteral("two-codes.png"), "PNG",
             {QStringLiteral("WIFI:T:WPA;S:Cafe;P:latte42;;"), QStringLiteral("tel:+86 (10) 8888-6666")});
    }
    {
        QImage photo = photoBackground(1600, 1200);
        placeCode(photo, "blurred text", QPointF(800, 600), 520, 0);
        save(blurred(photo, 4), QStringLiteral("blurred.png"), "PNG", {QStringLiteral("blurred text")});
    }
    return 0;
}

int decodeSet(const QString& folder)
{
    QFile expected(QDir(folder).filePath(QStringLiteral("expected.tsv")));
    if (!expected.open(QIODevice::ReadOnly))
        return 1;
    int hits = 0;
    int total = 0;
    while (!expected.atEnd()) {
        const QStringList fields = QString::fromUtf8(expected.readLine()).trimmed().split(u'\t');
        if (fields.size() != 2)
            continue;
        QFile file(QDir(folder).filePath(fields[0]));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QElapsedTimer timer;
        timer.start();
        const QByteArray bytes = file.readAll();
        const std::optional<QImage> image =
            ImageBytesReader::read(bytes, 4096, SharedImageProcessingContext::maxDecodedPixels);
        QStringList found = image ? QRCodeService::decode(*image) : QStringList();
        const double ms = timer.nsecsElapsed() / 1e6;
        QStringList wanted = fields[1].split(u'|');
        found.sort();
        wanted.sort();
        const bool hit = found == wanted;
        hits += hit;
        ++total;
        std::printf("%-28s %8.1f ms  %s\n", qPrintable(fields[0]), ms,
                    hit ? "hit" : qPrintable(QStringLiteral("MISS: ") + found.join(u'|')));
    }
    std::printf("hit rate %d / %d\n", hits, total);
    return 0;
}

int writeHardSet(const QString& folder, int perGroup)
{
    QDir().mkpath(folder);
    QFile expected(QDir(folder).filePath(QStringLiteral("expected.tsv")));
    if (!expected.open(QIODevice::WriteOnly))
        return 1;
    for (const QRCodeHardPicture& picture : QRCodeHardSet::make(perGroup)) {
        if (!picture.image.save(QDir(folder).filePath(picture.name), "PNG"))
            return 1;
        QFile payload(QDir(folder).filePath(picture.name + QStringLiteral(".payload")));
        if (!payload.open(QIODevice::WriteOnly) || payload.write(picture.payload) != picture.payload.size())
            return 1;
        expected.write((picture.name + u'\t' + picture.group + u'\n').toUtf8());
    }
    return 0;
}

// One pass of the library with the hints the reader used before it retried.
QList<QByteArray> singlePass(const QImage& gray)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setTryDownscale(true);
    QList<QByteArray> found;
    for (const ZXing::Result& result :
         ZXing::ReadBarcodes(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                              int(gray.bytesPerLine())),
                             hints))
        if (result.isValid())
            found << QByteArray(reinterpret_cast<const char*>(result.bytes().data()), qsizetype(result.bytes().size()));
    return found;
}

int decodeHardSet(const QString& folder, bool single)
{
    QFile expected(QDir(folder).filePath(QStringLiteral("expected.tsv")));
    if (!expected.open(QIODevice::ReadOnly))
        return 1;
    struct Tally {
        int pictures = 0;
        int exact = 0;
        int wrong = 0; // a payload that is not the picture's, or any payload where there is no code
        double ms = 0;
    };
    std::map<QString, Tally> tallies;
    QStringList order;
    while (!expected.atEnd()) {
        const QStringList fields = QString::fromUtf8(expected.readLine()).trimmed().split(u'\t');
        if (fields.size() != 2)
            continue;
        QFile payloadFile(QDir(folder).filePath(fields[0] + QStringLiteral(".payload")));
        if (!payloadFile.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray wanted = payloadFile.readAll();
        QElapsedTimer timer;
        timer.start();
        const QImage gray = QImage(QDir(folder).filePath(fields[0])).convertToFormat(QImage::Format_Grayscale8);
        QList<QByteArray> found;
        if (single) {
            found = singlePass(gray);
        } else {
            for (const BarcodeReader::Reading& reading : BarcodeReader::read(gray, BarcodeReader::Symbologies::qrCode))
                found << reading.bytes;
        }
        if (!tallies.count(fields[1]))
            order << fields[1];
        Tally& tally = tallies[fields[1]];
        tally.ms += timer.nsecsElapsed() / 1e6;
        ++tally.pictures;
        if (!wanted.isEmpty() && found == QList<QByteArray>{wanted})
            ++tally.exact;
        else if (!found.isEmpty())
            ++tally.wrong;
    }
    for (const QString& group : order) {
        const Tally& t = tallies[group];
        std::printf("%-13s %2d / %2d read  %d wrong  %7.1f ms\n", qPrintable(group), t.exact, t.pictures, t.wrong,
                    t.ms);
    }
    return 0;
}

int generate(const QString& folder, int count)
{
    QFile list(QDir(folder).filePath(QStringLiteral("payloads.txt")));
    if (!list.open(QIODevice::ReadOnly))
        return 1;
    QStringList payloads;
    while (!list.atEnd()) {
        QByteArray line = list.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        payloads << QString::fromUtf8(line);
    }
    if (payloads.isEmpty())
        return 1;
    const FileExportService exporter(QDir(folder).filePath(QStringLiteral("ours")));
    QFile outputs(QDir(folder).filePath(QStringLiteral("outputs.txt")));
    if (!outputs.open(QIODevice::WriteOnly))
        return 1;
    QElapsedTimer timer;
    timer.start();
    for (int k = 0; k < count; ++k) {
        const QString path =
            QRCodeService(exporter).generate(payloads[k % payloads.size()], QRCodePalette::Black, std::nullopt);
        outputs.write(path.toUtf8() + '\n');
    }
    std::printf("tolvane: %d codes, %.2f ms per code\n", count, timer.nsecsElapsed() / 1e6 / count);
    return 0;
}

int worstCase()
{
    // 1,273 bytes fill version 40 at level H in 8-bit mode.
    const QString payload = QString(1273, u'w');
    QImage logo(1024, 1024, QImage::Format_RGB32); // the screen keeps centre pictures at most this large
    logo.fill(QColor(30, 120, 200));
    const FileExportService exporter = FileExportService::makeTemporary();
    double best = 1e9;
    double sum = 0;
    for (int k = 0; k < 10; ++k) {
        QElapsedTimer timer;
        timer.start();
        const QString path = QRCodeService(exporter, 2.0).generate(payload, QRCodePalette::Black, logo);
        const double ms = timer.nsecsElapsed() / 1e6;
        best = std::min(best, ms);
        sum += ms;
        QFile::remove(path);
    }
    QDir(exporter.directoryPath()).removeRecursively();
    // Where the time goes, once.
    QElapsedTimer step;
    step.start();
    const QImage code = QRCodeService::render(payload.toUtf8(), QRCodePalette::Black, true);
    const double renderMs = step.nsecsElapsed() / 1e6;
    step.restart();
    const QImage withLogo = QRCodeService::embedLogo(logo, code, 2.0);
    const double logoMs = step.nsecsElapsed() / 1e6;
    step.restart();
    const QByteArray png = ImageFileWriter::encode(withLogo, StillImageFormat::Png);
    const double pngMs = step.nsecsElapsed() / 1e6;
    std::printf("  of which: encode %.1f ms, centre picture %.1f ms, PNG %.1f ms (%d × %d px, %lld bytes)\n", renderMs,
                logoMs, pngMs, withLogo.width(), withLogo.height(), qlonglong(png.size()));
    std::printf("version 40, level H, centre picture, pixel ratio 2: mean %.1f ms, best %.1f ms on the GUI thread\n",
                sum / 10, best);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"self", "--write-set={}/set"}},
            {{"self", "--decode={}/set"}},
            {{"self", "--write-hard-set={}/hard", "--per-group=2"}},
            {{"self", "--decode-hard={}/hard"}},
        });
    QGuiApplication app(argc, argv); // fonts and painting as in the program
    const QStringList arguments = app.arguments();
    if (const QString folder = optionValue(arguments, QStringLiteral("--write-set")); !folder.isEmpty())
        return writeSet(folder);
    if (const QString folder = optionValue(arguments, QStringLiteral("--decode")); !folder.isEmpty())
        return decodeSet(folder);
    if (const QString folder = optionValue(arguments, QStringLiteral("--write-hard-set")); !folder.isEmpty()) {
        const int perGroup = optionValue(arguments, QStringLiteral("--per-group")).toInt();
        return writeHardSet(folder, perGroup > 0 ? perGroup : 10);
    }
    if (const QString folder = optionValue(arguments, QStringLiteral("--decode-hard")); !folder.isEmpty())
        return decodeHardSet(folder, arguments.contains(QStringLiteral("--single-pass")));
    if (const QString folder = optionValue(arguments, QStringLiteral("--generate")); !folder.isEmpty())
        return generate(folder, std::max(1, optionValue(arguments, QStringLiteral("--count")).toInt()));
    if (arguments.contains(QStringLiteral("--worst-case")))
        return worstCase();
    std::fprintf(stderr, "usage: see the head of QRCodeBench.cpp\n");
    return 2;
}
