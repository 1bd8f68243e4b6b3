// Identity cards and the live camera's frame analysis.
//   --generate=DIR [--count=16] [--width=3000 --height=2250]: card photos on a desk, the i-th turned
//       i mod 4 quarter turns clockwise ("card-007-t3.png"), each with its printed card
//       ("card-007-upright.png") and that card alone, turned the same way ("card-007-card-t3.png").
//   --cards=DIR: every card photo through the card detection (downsample, rectangles, two
//       recognitions): ms per card, how many came back cut out, and how many upright.
//       --cards=PHOTO: that one photo alone (one process a card, as the tesseract command runs).
//   --frames [--count=30]: analysed camera frames of 1280 × 720 and 1920 × 1080 (a sheet on a desk),
//       ms per frame against the 100 ms between analysed frames.
// No arguments: 8 photos at 2400 × 1800, then the frames, in a scratch folder removed afterwards.
// bench/id-card-vs-tesseract.sh sets the orientation beside `tesseract --psm 0` on the same photos.

#include "BenchOptions.h"
#include "BenchScratch.h"
#include "Features/Documents/IDCardDetectionService.h"
#include "Features/Documents/Scanner/FrameAnalyzer.h"
#include "Support/DocumentPhotoGenerator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTransform>

#include <algorithm>
#include <cstdio>

namespace {

int generate(const QString& folder, int count, QSize size)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const auto photo = DocumentPhotoGenerator::cardPhoto(size, i % 4, quint32(1000 + i));
        const QString stem = QDir(folder).filePath(QStringLiteral("card-%1").arg(i, 3, 10, QLatin1Char('0')));
        // The card alone, turned as in the photo: what an orientation detector of whole pages can read.
        const QImage turnedCard = photo.card.transformed(QTransform().rotate(90.0 * (i % 4)));
        if (!photo.image.save(stem + QStringLiteral("-t%1.png").arg(i % 4))
            || !photo.card.save(stem + QStringLiteral("-upright.png"))
            || !turnedCard.save(stem + QStringLiteral("-card-t%1.png").arg(i % 4)))
            return 1;
    }
    std::printf("generated %d card photos at %dx%d\n", count, size.width(), size.height());
    return 0;
}

int cards(const QString& given)
{
    const QFileInfo info(given);
    const QString folder = info.isFile() ? info.path() : given;
    const QStringList photos = info.isFile() ? QStringList{info.fileName()}
                                             : QDir(folder).entryList({QStringLiteral("card-[0-9][0-9][0-9]-t?.png")},
                                                                      QDir::Files, QDir::Name);
    if (photos.isEmpty())
        return 1;
    int cropped = 0, upright = 0;
    double totalMs = 0, worstMs = 0;
    for (const QString& name : photos) {
        const QImage photo(QDir(folder).filePath(name));
        const QImage printed(QDir(folder).filePath(name.left(8) + QStringLiteral("-upright.png")));
        QElapsedTimer timer;
        timer.start();
        const auto result = IDCardDetectionService::processImportedCard(photo);
        const double ms = timer.nsecsElapsed() / 1e6;
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
        cropped += result.isCropped ? 1 : 0;
        const bool right = result.isCropped && result.cardImage.width() > result.cardImage.height()
                           && DocumentPhotoGenerator::uprightness(result.cardImage, printed) > 0;
        upright += right ? 1 : 0;
        std::printf("%s\t%s\t%.0f ms\n", qPrintable(name), right ? "upright" : "WRONG", ms);
    }
    std::printf("cards: %lld, cut out %d, upright %d (%.0f %%), %.0f ms a card (worst %.0f ms)\n",
                qlonglong(photos.size()), cropped, upright, 100.0 * upright / photos.size(), totalMs / photos.size(),
                worstMs);
    return 0;
}

int frames(int count)
{
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
        const QImage frame = DocumentPhotoGenerator::documentPhoto(7, 1, size).image;
        FrameAnalyzer analyzer;
        double totalMs = 0, worstMs = 0;
        int found = 0;
        for (int i = 0; i < count; ++i) {
            QElapsedTimer timer;
            timer.start();
            const auto shown = analyzer.analyse(frame, qint64(i + 1) * 200000);
            const double ms = timer.nsecsElapsed() / 1e6;
            totalMs += ms;
            worstMs = std::max(worstMs, ms);
            found += shown && *shown ? 1 : 0;
        }
        std::printf("frames %dx%d: %.1f ms a frame (worst %.1f ms, budget 100 ms), outline in %d of %d\n", size.width(),
                    size.height(), totalMs / count, worstMs, found, count);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 1) {
        const BenchScratch scratch;
        return scratch.runDefaultCase({
            {{"self", "--generate={}/cards", "--count=8", "--width=2400", "--height=1800"}},
            {{"self", "--cards={}/cards"}},
            {{"self", "--frames", "--count=20"}},
        });
    }
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (const QString folder = benchOption(arguments, QStringLiteral("generate")); !folder.isEmpty())
        return generate(folder, benchOption(arguments, QStringLiteral("count"), QStringLiteral("16")).toInt(),
                        QSize(benchOption(arguments, QStringLiteral("width"), QStringLiteral("3000")).toInt(),
                              benchOption(arguments, QStringLiteral("height"), QStringLiteral("2250")).toInt()));
    if (const QString folder = benchOption(arguments, QStringLiteral("cards")); !folder.isEmpty())
        return cards(folder);
    if (arguments.contains(QStringLiteral("--frames")))
        return frames(benchOption(arguments, QStringLiteral("count"), QStringLiteral("30")).toInt());
    std::fprintf(stderr, "usage: see the head of bench/IDCardBench.cpp\n");
    return 2;
}
