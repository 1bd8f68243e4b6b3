// Background removal and replacement on generated photos whose subjects are known, one step
// per process so that /usr/bin/time gives each its own peak memory
// (bench/background-vs-magick.sh sets them beside a full-size GrabCut and ImageMagick):
//   --generate=<jpg> --truth=<png> --width=W --height=H   a scene (subject on texture) and its truth
//   --cutout=<jpg> --out=<folder> [--truth=<png>]         the shipped cut-out; time and IoU
//   --grabcut=<jpg> --truth=<png>                         OpenCV's GrabCut at full size, initialised
//                                                         with the subject's box; time and IoU
//   --compose=<png> --background=<jpg> --out=<folder>     the cut-out on a photo, as a JPEG
// Without arguments: the small default case on a 2 MP scene.

#include "BenchScratch.h"
#include "Core/Services/ClassicalSubjectMaskModel.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Features/Enhancement/Background/BackgroundRemovalService.h"
#include "Features/Enhancement/Background/BackgroundReplacementService.h"
#include "Support/SubjectScenes.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>

namespace {

int generate(const QString& path, const QString& truthPath, int width, int height)
{
    const SubjectScene scene = subjectScenes(width, height).first();
    if (!scene.picture.save(path, "JPEG", 92) || !scene.truth.save(truthPath))
        return 1;
    std::printf("scene %dx%d: %s\n", width, height, qPrintable(path));
    return 0;
}

int cutout(const QString& path, const QString& out, const QString& truthPath)
{
    QElapsedTimer clock;
    clock.start();
    const QString png = BackgroundRemovalService(FileExportService(out)).removeBackground(path);
    const qint64 ms = clock.elapsed();
    std::printf("cut-out %lld ms: %s\n", ms, qPrintable(png));
    if (!truthPath.isEmpty()) {
        QImage coverage = QImage(png).convertToFormat(QImage::Format_Alpha8);
        coverage.reinterpretAsFormat(QImage::Format_Grayscale8);
        std::printf("IoU %.4f\n", maskIoU(coverage, QImage(truthPath).convertToFormat(QImage::Format_Grayscale8)));
    }
    return 0;
}

int grabcut(const QString& path, const QString& truthPath)
{
    const cv::Mat picture = cv::imread(path.toStdString(), cv::IMREAD_COLOR);
    const cv::Mat truth = cv::imread(truthPath.toStdString(), cv::IMREAD_GRAYSCALE);
    if (picture.empty() || truth.empty())
        return 1;
    // The box a person would draw: the subject's bounds with a little room.
    cv::Rect box = cv::boundingRect(truth >= 128);
    const int room = std::min(picture.cols, picture.rows) / 40;
    box = cv::Rect(box.x - room, box.y - room, box.width + 2 * room, box.height + 2 * room) &
          cv::Rect(0, 0, picture.cols, picture.rows);
    QElapsedTimer clock;
    clock.start();
    cv::Mat mask;
    cv::Mat background;
    cv::Mat foreground;
    cv::grabCut(picture, mask, box, background, foreground, 2, cv::GC_INIT_WITH_RECT);
    const qint64 ms = clock.elapsed();
    cv::Mat subject = ((mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD));
    const QImage found(subject.data, subject.cols, subject.rows, int(subject.step), QImage::Format_Grayscale8);
    std::printf("grabcut %lld ms\nIoU %.4f\n", ms, maskIoU(found, QImage(truthPath).convertToFormat(QImage::Format_Grayscale8)));
    return 0;
}

int compose(const QString& cutoutPath, const QString& backgroundPath, const QString& out)
{
    QElapsedTimer clock;
    clock.start();
    const QString jpg =
        BackgroundReplacementService(FileExportService(out)).compose(cutoutPath, BackgroundReplacement::image(backgroundPath));
    std::printf("compose %lld ms: %s\n", clock.elapsed(), qPrintable(jpg));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"self", "--generate={}/scene.jpg", "--truth={}/truth.png", "--width=1600", "--height=1200"}},
            {{"self", "--generate={}/backdrop.jpg", "--truth={}/backdrop-truth.png", "--width=1200", "--height=1200"}},
            {{"self", "--cutout={}/scene.jpg", "--out={}/out", "--truth={}/truth.png"}},
            {{"self", "--grabcut={}/scene.jpg", "--truth={}/truth.png"}},
            {{"sh", "-c", "{self} --compose=\"$(ls {}/out/background-removed-*.png)\" --background={}/backdrop.jpg --out={}/out"}},
        });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The program's own decoding limit, so 48 MP pictures are read as the program reads them.
    SharedImageProcessingContext::installImageAllocationLimit();
    QCommandLineParser parser;
    for (const char* name : {"generate", "truth", "width", "height", "cutout", "out", "grabcut", "compose", "background"})
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), {}, QStringLiteral("value")));
    parser.process(app);
    try {
        if (parser.isSet(QStringLiteral("generate")))
            return generate(parser.value(QStringLiteral("generate")), parser.value(QStringLiteral("truth")),
                            parser.value(QStringLiteral("width")).toInt(), parser.value(QStringLiteral("height")).toInt());
        if (parser.isSet(QStringLiteral("cutout")))
            return cutout(parser.value(QStringLiteral("cutout")), parser.value(QStringLiteral("out")),
                          parser.value(QStringLiteral("truth")));
        if (parser.isSet(QStringLiteral("grabcut")))
            return grabcut(parser.value(QStringLiteral("grabcut")), parser.value(QStringLiteral("truth")));
        if (parser.isSet(QStringLiteral("compose")))
            return compose(parser.value(QStringLiteral("compose")), parser.value(QStringLiteral("background")),
                           parser.value(QStringLiteral("out")));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "nothing to do\n");
    return 2;
}
