// Background removal and replacement on generated photos whose subjects are known, one step
// per process so that /usr/bin/time gives each its own peak memory
// (bench/background-vs-magick.sh sets them beside a full-size GrabCut and ImageMagick):
//   --generate=<jpg> --truth=<png> --width=W --height=H   a scene (subject on texture) and its truth
//   --cutout=<jpg> --out=<folder> [--truth=<png>]         the shipped cut-out; time and IoU
//   --grabcut=<jpg> --truth=<png>                         OpenCV's GrabCut at full size, initialised
//                                                         with the subject's box; time and IoU
//   --compose=<png> --background=<jpg> --out=<folder>     the cut-out on a photo, as a JPEG
//   --composites=<folder>                                 the cut-out on real composites and on photos
//                                                         without a subject: IoU, confidence,
//                                                         refusal and time per picture; overlays
//                                                         of the masks saved in the folder
// Without arguments: the small default case on a 2 MP scene.

#include "BenchScratch.h"
#include "Core/Services/ClassicalSubjectMaskModel.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Features/Enhancement/Background/BackgroundRemovalService.h"
#include "Features/Enhancement/Background/BackgroundReplacementService.h"
#include "Support/RealSubjectComposites.h"
#include "Support/SubjectScenes.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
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
    box = cv::Rect(box.x - room, box.y - room, box.width + 2 * room, box.height + 2 * room)
          & cv::Rect(0, 0, picture.cols, picture.rows);
    QElapsedTimer clock;
    clock.start();
    cv::Mat mask;
    cv::Mat background;
    cv::Mat foreground;
    cv::grabCut(picture, mask, box, background, foreground, 2, cv::GC_INIT_WITH_RECT);
    const qint64 ms = clock.elapsed();
    cv::Mat subject = ((mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD));
    const QImage found(subject.data, subject.cols, subject.rows, int(subject.step), QImage::Format_Grayscale8);
    std::printf("grabcut %lld ms\nIoU %.4f\n", ms,
                maskIoU(found, QImage(truthPath).convertToFormat(QImage::Format_Grayscale8)));
    return 0;
}

int compose(const QString& cutoutPath, const QString& backgroundPath, const QString& out)
{
    QElapsedTimer clock;
    clock.start();
    const QString jpg = BackgroundReplacementService(FileExportService(out))
                            .compose(cutoutPath, BackgroundReplacement::image(backgroundPath));
    std::printf("compose %lld ms: %s\n", clock.elapsed(), qPrintable(jpg));
    return 0;
}

// The cut-out on real subjects laid over real photos (their truth known to the pixel) and on
// photos without a clear subject: per picture the time, the model's confidence, whether it
// refused, and the IoU with the truth. With --out, each picture's mask is saved beside an
// overlay of it on the picture, to be looked at.
int composites(const QString& out)
{
    struct Case {
        QString name;
        QImage picture;
        QImage truth; // null: no subject to find
    };
    QList<Case> cases;
    for (const SubjectScene& scene : RealSubjectComposites::scenes())
        cases.append({scene.name, scene.picture, scene.truth});
    for (const SubjectScene& scene : subjectScenes())
        cases.append({scene.name, scene.picture, scene.hasSubject ? scene.truth : QImage()});
    // Landscapes, a sea and a wall of texture with nothing in front: refused, or a sensible mask.
    for (const char* path :
         {"/usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg",
          "/usr/share/backgrounds/sunset_by_Aitzol_Berasategi.jpg", "/usr/share/backgrounds/Infinite-Sea_by_Aury88.jpg",
          "/usr/share/backgrounds/mate/nature/Dune.jpg", "/usr/share/backgrounds/mate/nature/GreenMeadow.jpg",
          "/usr/share/backgrounds/mate/nature/Storm.jpg", "/usr/share/backgrounds/mate/nature/Wood.jpg",
          "/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg", "/usr/share/backgrounds/Dragonfly_by_Bolly.jpg",
          "/usr/share/backgrounds/mate/nature/LadyBird.jpg", "/usr/share/backgrounds/mate/nature/YellowFlower.jpg"}) {
        const QImage photo(QString::fromLatin1(path));
        if (!photo.isNull())
            cases.append({QFileInfo(QString::fromLatin1(path)).completeBaseName(),
                          photo.scaledToWidth(800, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32),
                          {}});
    }
    const ClassicalSubjectMaskModel model;
    std::printf("%-36s %7s %6s %8s %6s\n", "picture", "IoU", "conf", "refused", "ms");
    qint64 totalMs = 0;
    int index = 0;
    for (const Case& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const ClassicalSubjectMaskModel::Verdict verdict = model.judge(c.picture);
        const qint64 ms = clock.elapsed();
        totalMs += ms;
        const double iou = c.truth.isNull() || verdict.mask.isNull() ? -1 : maskIoU(verdict.mask, c.truth);
        std::printf("%-36s %7.3f %6.3f %8s %6lld\n", qPrintable(c.name), iou, verdict.confidence,
                    verdict.trusted ? "no" : "REFUSED", ms);
        std::fflush(stdout);
        if (!out.isEmpty() && !verdict.mask.isNull()) {
            QImage overlay = c.picture.convertToFormat(QImage::Format_RGB32);
            // Background dimmed; what the mask wrongly kept in red, what it missed in blue.
            for (int y = 0; y < overlay.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(overlay.scanLine(y));
                const uchar* m = verdict.mask.constScanLine(y);
                const uchar* t = c.truth.isNull() ? nullptr : c.truth.constScanLine(y);
                for (int x = 0; x < overlay.width(); ++x) {
                    const bool kept = m[x] >= 128;
                    const bool subject = t ? t[x] >= 128 : kept;
                    if (kept && !subject)
                        line[x] = qRgb(qRed(line[x]) / 3 + 170, qGreen(line[x]) / 3, qBlue(line[x]) / 3);
                    else if (!kept && subject)
                        line[x] = qRgb(qRed(line[x]) / 3, qGreen(line[x]) / 3, qBlue(line[x]) / 3 + 170);
                    else if (!kept)
                        line[x] = qRgb(qRed(line[x]) / 4, qGreen(line[x]) / 4 + 60, qBlue(line[x]) / 4);
                }
            }
            overlay.save(QStringLiteral("%1/%2.png").arg(out).arg(index, 2, 10, QLatin1Char('0')));
        }
        ++index;
    }
    std::printf("total %lld ms\n", totalMs);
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
            {{"sh", "-c",
              "{self} --compose=\"$(ls {}/out/background-removed-*.png)\" --background={}/backdrop.jpg --out={}/out"}},
        });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The program's own decoding limit, so 48 MP pictures are read as the program reads them.
    SharedImageProcessingContext::installImageAllocationLimit();
    QCommandLineParser parser;
    for (const char* name :
         {"generate", "truth", "width", "height", "cutout", "out", "grabcut", "compose", "background", "composites"})
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), {}, QStringLiteral("value")));
    parser.process(app);
    try {
        if (parser.isSet(QStringLiteral("generate")))
            return generate(parser.value(QStringLiteral("generate")), parser.value(QStringLiteral("truth")),
                            parser.value(QStringLiteral("width")).toInt(),
                            parser.value(QStringLiteral("height")).toInt());
        if (parser.isSet(QStringLiteral("cutout")))
            return cutout(parser.value(QStringLiteral("cutout")), parser.value(QStringLiteral("out")),
                          parser.value(QStringLiteral("truth")));
        if (parser.isSet(QStringLiteral("grabcut")))
            return grabcut(parser.value(QStringLiteral("grabcut")), parser.value(QStringLiteral("truth")));
        if (parser.isSet(QStringLiteral("composites")))
            return composites(parser.value(QStringLiteral("composites")));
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
