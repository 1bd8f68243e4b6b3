// The background cut-out on the wide held-back set (tests/Support/HeldBackCutouts.h): real subjects
// with exact alpha over every packaged photograph, fitted on one half and reported on the other.
// Per scene the IoU of what the model made, its confidence, whether it wrote the cut-out, and the
// IoU of OpenCV's GrabCut started from the subject's true box (what a person drawing the box would
// get); then the table written / right (IoU >= 0.85) / wrong / refused.
//   --half=fit|held-back   the half (held-back by default)
//   --count=N              scenes in the half (60 by default)
//   --first=I              the first scene's index (0 by default)
//   --out=<folder>         each scene, and an overlay of its mask, saved to be looked at
//   --signs                the model's own measures of each mask, one line each
//   --originals            the twelve composites the unit tests use instead
//   --bare                 the same photographs with no subject laid on them: a cut-out written
//                          there is invented

#include "Core/Services/ClassicalSubjectMaskModel.h"
#include "Support/HeldBackCutouts.h"
#include "Support/RealSubjectComposites.h"
#include "Support/SubjectScenes.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <opencv2/imgproc.hpp>

#include <cstdio>

namespace {

constexpr double kRight = 0.85;

// OpenCV's GrabCut on the scene at the model's working size, from the subject's true box with a
// little room, as a person would draw it.
double grabCutFromTrueBox(const SubjectScene& scene)
{
    const double scale = std::min(1.0, std::sqrt(200'000.0 / (double(scene.picture.width()) * scene.picture.height())));
    const QImage small =
        scene.picture.scaled(scene.picture.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_BGR888);
    const QImage truth = scene.truth.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const cv::Mat picture(small.height(), small.width(), CV_8UC3, const_cast<uchar*>(small.constBits()),
                          size_t(small.bytesPerLine()));
    const cv::Mat truthMat(truth.height(), truth.width(), CV_8U, const_cast<uchar*>(truth.constBits()),
                           size_t(truth.bytesPerLine()));
    cv::Rect box = cv::boundingRect(truthMat >= 128);
    const int room = std::min(picture.cols, picture.rows) / 40;
    box = cv::Rect(box.x - room, box.y - room, box.width + 2 * room, box.height + 2 * room)
          & cv::Rect(0, 0, picture.cols, picture.rows);
    cv::Mat mask;
    cv::Mat background;
    cv::Mat foreground;
    const cv::RNG saved = cv::theRNG();
    cv::theRNG() = cv::RNG(1);
    cv::grabCut(picture, mask, box, background, foreground, 4, cv::GC_INIT_WITH_RECT);
    cv::theRNG() = saved;
    cv::Mat subject = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
    const QImage found(subject.data, subject.cols, subject.rows, int(subject.step), QImage::Format_Grayscale8);
    return maskIoU(found, truth);
}

void saveOverlay(const SubjectScene& scene, const QImage& mask, const QString& path)
{
    QImage overlay = scene.picture.convertToFormat(QImage::Format_RGB32);
    // Background dimmed; what the mask wrongly kept in red, what it missed in blue.
    for (int y = 0; y < overlay.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(overlay.scanLine(y));
        const uchar* m = mask.isNull() ? nullptr : mask.constScanLine(y);
        const uchar* t = scene.truth.constScanLine(y);
        for (int x = 0; x < overlay.width(); ++x) {
            const bool kept = m && m[x] >= 128;
            const bool subject = t[x] >= 128;
            if (kept && !subject)
                line[x] = qRgb(qRed(line[x]) / 3 + 170, qGreen(line[x]) / 3, qBlue(line[x]) / 3);
            else if (!kept && subject)
                line[x] = qRgb(qRed(line[x]) / 3, qGreen(line[x]) / 3, qBlue(line[x]) / 3 + 170);
            else if (!kept)
                line[x] = qRgb(qRed(line[x]) / 4, qGreen(line[x]) / 4 + 60, qBlue(line[x]) / 4);
        }
    }
    overlay.scaled(overlay.size() / 2).save(path);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    for (const char* name : {"half", "count", "first", "out"})
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), {}, QStringLiteral("value")));
    parser.addOption(QCommandLineOption(QStringLiteral("signs")));
    parser.addOption(QCommandLineOption(QStringLiteral("bare")));
    parser.addOption(QCommandLineOption(QStringLiteral("originals")));
    parser.process(app);
    const HeldBackCutouts::Half half = parser.value(QStringLiteral("half")) == QStringLiteral("fit")
                                           ? HeldBackCutouts::Half::fit
                                           : HeldBackCutouts::Half::heldBack;
    const int count = parser.isSet(QStringLiteral("count")) ? parser.value(QStringLiteral("count")).toInt() : 60;
    const int first = parser.value(QStringLiteral("first")).toInt();
    const QString out = parser.value(QStringLiteral("out"));
    if (!out.isEmpty())
        QDir().mkpath(out);
    const bool signs = parser.isSet(QStringLiteral("signs"));
    const bool bare = parser.isSet(QStringLiteral("bare"));
    const QList<SubjectScene> originals =
        parser.isSet(QStringLiteral("originals")) ? RealSubjectComposites::scenes() : QList<SubjectScene>();

    const ClassicalSubjectMaskModel model;
    int written = 0, right = 0, wrong = 0, refused = 0, boxRight = 0, scenes = 0;
    qint64 totalMs = 0;
    std::printf("%-4s %-46s %6s %6s %8s %6s %6s\n", "#", "scene", "IoU", "conf", "written", "box", "ms");
    for (int index = first; index < first + count; ++index) {
        if (!originals.isEmpty() && index >= originals.size())
            break;
        const SubjectScene scene =
            originals.isEmpty() ? HeldBackCutouts::scene(half, index, !bare) : originals.at(index);
        if (scene.picture.isNull())
            continue;
        ++scenes;
        QElapsedTimer clock;
        clock.start();
        const ClassicalSubjectMaskModel::Verdict verdict = model.judge(scene.picture);
        const qint64 ms = clock.elapsed();
        totalMs += ms;
        const double iou = verdict.mask.isNull() ? 0 : maskIoU(verdict.mask, scene.truth);
        const double box = bare ? 0 : grabCutFromTrueBox(scene);
        boxRight += box >= kRight;
        if (verdict.trusted) {
            ++written;
            (iou >= kRight ? right : wrong)++;
        } else {
            ++refused;
        }
        std::printf("%-4d %-46s %6.3f %6.3f %8s %6.3f %6lld%s\n", index, qPrintable(scene.name.left(46)), iou,
                    verdict.confidence, verdict.trusted ? (iou >= kRight ? "right" : "WRONG") : "-", box, ms,
                    verdict.trusted && iou < kRight ? "  <<<" : "");
        if (signs) {
            std::printf("     signs");
            for (const auto& [name, value] : verdict.signs)
                std::printf(" %s=%.3f", qPrintable(name), value);
            std::printf("\n");
        }
        std::fflush(stdout);
        if (!out.isEmpty()) {
            scene.picture.save(QStringLiteral("%1/%2-scene.jpg").arg(out).arg(index, 3, 10, QLatin1Char('0')));
            saveOverlay(scene, verdict.mask,
                        QStringLiteral("%1/%2-mask.png").arg(out).arg(index, 3, 10, QLatin1Char('0')));
        }
    }
    if (bare)
        std::printf("\nhalf %s, %d photos without a subject: cut-outs invented on %d; %lld ms in all\n",
                    half == HeldBackCutouts::Half::fit ? "fit" : "held-back", scenes, written, totalMs);
    else
        std::printf("\nhalf %s, %d scenes: written %d / right %d / wrong %d / refused %d; GrabCut from the true "
                    "box right on %d; %lld ms in all\n",
                    half == HeldBackCutouts::Half::fit ? "fit" : "held-back", scenes, written, right, wrong, refused,
                    boxRight, totalMs);
    return 0;
}
