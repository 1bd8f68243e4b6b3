// Precision and recall of the blurry-photo rule on the labelled set of the tests
// (tests/Features/Organization/PhotoLibrary/BlurPhotoFixture.h: real photographs from Debian
// packages with planted Gaussian and motion blur, their untouched copies, flat sharp pictures),
// every photo with all six planted blurs (--all; by default one of them in turn). Side by side:
//   before: the earlier measure, the mean neighbour difference of a 64 x 64 gray raster of the
//           96-pixel thumbnail, with its thresholds (0.025, 0.035 for clipped photos);
//   after:  PhotoSharpness on the 1024-pixel rendering of the file (a JPEG at quality 92, as a
//           library holds it) and the review rule of PhotoQualityAnalysisService.
// No faces are looked for (none of the photographs shows one).
//
//   tolvane_blur_photo_bench [--all] [--list]
//     --all plants all six blurs in every photo (the figures quoted; a few minutes); without it
//     each photo gets one of them in turn, within a minute. --list names every picture each
//     rule got wrong.
#include "BenchScratch.h"
#include "BlurPhotoFixture.h"

#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/PhotoGrayRaster.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityAnalysisService.h"
#include "Features/Organization/PhotoLibrary/PhotoSharpness.h"
#include "Platform/PhotoLibrary/PhotoThumbnailRenderer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMap>

#include <cstdio>
#include <cstdlib>

namespace {

// The earlier rule, as it stood: measured on the 96-pixel aspect-fill thumbnail.
bool flaggedBefore(const QImage& picture)
{
    const QSize small =
        PhotoThumbnailRenderer::scaledSize(picture.size(), QSize(96, 96), PhotoImageContentMode::aspectFill);
    const QImage thumbnail = picture.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const std::optional<PhotoGrayRaster> raster = PhotoGrayRaster::render(thumbnail, 64, 64);
    if (!raster)
        return false;
    qint64 sum = 0;
    qint64 pairs = 0;
    for (int y = 0; y < raster->height; ++y)
        for (int x = 0; x < raster->width; ++x) {
            if (x + 1 < raster->width) {
                sum += std::abs(raster->at(x, y) - raster->at(x + 1, y));
                ++pairs;
            }
            if (y + 1 < raster->height) {
                sum += std::abs(raster->at(x, y) - raster->at(x, y + 1));
                ++pairs;
            }
        }
    const double sharpness =
        double(sum) / (double(pairs) * 255.0) * PhotoQualityAnalysisService::resolutionFactor(QSizeF(picture.size()));
    const double exposure = PhotoQualityAnalysisService::clippedExposure(*raster);
    return sharpness < (exposure >= 0.35 ? 0.035 : 0.025);
}

struct Tally {
    int pictures = 0;
    int before = 0;
    int after = 0;
};

} // namespace

int main(int argc, char** argv)
{
    BenchScratch scratch;
    QGuiApplication app(argc, argv); // fonts for the made pictures
    const bool list = app.arguments().contains(QStringLiteral("--list"));
    const bool everyVariant = app.arguments().contains(QStringLiteral("--all"));
    QElapsedTimer timer;
    timer.start();
    const QList<BlurPhotoFixture::Picture> set = BlurPhotoFixture::make(everyVariant);
    std::printf("labelled set: %lld pictures, made in %.1f s\n", qlonglong(set.size()), timer.nsecsElapsed() / 1e9);

    QMap<QString, Tally> byVariant;
    QStringList variants;
    int tp[2] = {0, 0}, fp[2] = {0, 0}, fn[2] = {0, 0};
    double measureMs = 0;
    for (const BlurPhotoFixture::Picture& picture : set) {
        const bool before = flaggedBefore(picture.image);
        const QImage stored = QImage::fromData(ImageFileWriter::encode(picture.image, StillImageFormat::Jpeg, 92));
        timer.restart();
        const PhotoSharpness measured = PhotoSharpness::measure(stored);
        measureMs += timer.nsecsElapsed() / 1e6;
        PhotoQualityScore score{
            measured.judged ? measured.value * PhotoQualityAnalysisService::resolutionFactor(QSizeF(stored.size())) : 0,
            PhotoQualityAnalysisService::clippedExposure(stored), std::nullopt};
        score.judged = measured.judged;
        const bool after = PhotoQualityAnalysisService::isSuggested(score);
        if (!byVariant.contains(picture.variant))
            variants << picture.variant;
        Tally& tally = byVariant[picture.variant];
        ++tally.pictures;
        tally.before += before;
        tally.after += after;
        const bool flagged[2] = {before, after};
        for (int rule = 0; rule < 2; ++rule) {
            if (BlurPhotoFixture::counts(picture))
                flagged[rule] ? ++tp[rule] : ++fn[rule];
            else if (picture.label != BlurPhotoFixture::Label::blurred && flagged[rule])
                ++fp[rule];
            const bool isWrong = BlurPhotoFixture::counts(picture)
                                     ? !flagged[rule]
                                     : picture.label != BlurPhotoFixture::Label::blurred && flagged[rule];
            if (list && isWrong)
                std::printf("  %s wrong: %s%s\n", rule ? "after " : "before", qPrintable(picture.name),
                            rule && !measured.judged ? " (not judged)" : "");
        }
    }
    std::printf("%-20s %8s %14s %14s\n", "pictures", "count", "flagged before", "flagged after");
    for (const QString& variant : variants) {
        const Tally& t = byVariant[variant];
        std::printf("%-20s %8d %14d %14d\n", qPrintable(variant), t.pictures, t.before, t.after);
    }
    for (int rule = 0; rule < 2; ++rule) {
        const double precision = tp[rule] + fp[rule] ? double(tp[rule]) / (tp[rule] + fp[rule]) : 0;
        const double recall = tp[rule] + fn[rule] ? double(tp[rule]) / (tp[rule] + fn[rule]) : 0;
        std::printf("%s: precision %.2f, recall %.2f (blur of sigma 3 or more and motion; sharp and flat pictures "
                    "flagged: %d)\n",
                    rule ? "after " : "before", precision, recall, fp[rule]);
    }
    std::printf("measure: %.1f ms a picture (1600-pixel file to 1024-pixel gray rendering and score)\n",
                measureMs / std::max<qsizetype>(1, set.size()));
    return EXIT_SUCCESS;
}
