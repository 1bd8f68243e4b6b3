// The erase tool, one measure per process. Driven by bench/smart-erase-vs-tools.sh:
//   --strokes=N --width=W --height=H [--draw=FILE] [--out=PNG]
//       rasterises N generated strokes at W × H (the mask of a run); prints the time and the white
//       pixels; --draw writes the same strokes as ImageMagick drawing primitives
//   --generate=FILE --width=W --height=H          a generated texture photo (PNG), the truth
//   --hole=small|medium|large --width=W --height=H --out=PNG [--count=1…3]
//       a mask with (three) round holes of 0.5 %, 2 % and 5 % of the longer side in radius
//   --erase=PHOTO --mask=MASK --out=PNG          one erase: load (decode and mask) and fill times
//   --error=TRUTH --result=PNG --mask=MASK       the mean absolute error inside the holes (0–255)
//   --round-hole=FX,FY --share=S --like=PHOTO --out=PNG
//       a mask of PHOTO's size with one round hole covering the share S of the picture, centred at
//       (FX, FY) as fractions of the width and height
//   --fill=PHOTO --mask=MASK --out=PNG [--peer=telea]
//       one run of the tool over the whole mask (decode, fill, PNG): load and fill times; with
//       --peer=telea the same run with OpenCV's fast marching (cv::inpaint, Telea, radius 3) over
//       the whole picture in place of the tool's fill
//   --quality=PHOTO --result=PNG --mask=MASK     SSIM and PSNR inside the hole against the photo
#include "BenchScratch.h"
#include "BenchTimedApplication.h"
#include "Support/HoleSimilarity.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Features/Enhancement/SmartErase/InpaintingAdapter.h"
#include "Features/Enhancement/SmartErase/SmartEraseMaskRaster.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextStream>

#include <opencv2/photo.hpp>

#include <cmath>
#include <cstdio>

namespace {

SmartEraseMask benchStrokes(int count)
{
    QRandomGenerator random(23);
    const auto unit = [&random](double low, double high) { return low + (high - low) * random.generateDouble(); };
    SmartEraseMask mask;
    for (int i = 0; i < count; ++i) {
        SmartEraseStroke stroke;
        stroke.width = unit(0.004, 0.03);
        stroke.isEraser = i % 10 == 9;
        QPointF p(unit(0.05, 0.95), unit(0.05, 0.95));
        const int points = 2 + int(random.bounded(12));
        for (int k = 0; k < points; ++k) {
            stroke.points.append({p.x(), p.y()});
            p += QPointF(unit(-0.03, 0.03), unit(-0.03, 0.03));
        }
        mask.commit(stroke);
    }
    return mask;
}

qint64 whitePixels(const QImage& raster)
{
    qint64 count = 0;
    for (int y = 0; y < raster.height(); ++y) {
        const uchar* row = raster.constScanLine(y);
        for (int x = 0; x < raster.width(); ++x)
            count += row[x] >= 128;
    }
    return count;
}

int rasterBench(int count, int width, int height, const QString& draw, const QString& out)
{
    const SmartEraseMask mask = benchStrokes(count);
    QElapsedTimer timer;
    timer.start();
    const QImage raster = SmartEraseMaskRaster::maskImage({width, height}, mask);
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("%.1f ms %lld white\n", ms, qlonglong(whitePixels(raster)));
    if (!out.isEmpty())
        raster.save(out);
    if (draw.isEmpty())
        return 0;
    QFile file(draw);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream text(&file);
    const double longer = std::max(width, height);
    for (const SmartEraseStroke& stroke : mask.strokes) {
        const char* colour = stroke.isEraser ? "black" : "white";
        const double lw = std::max(stroke.width * longer, 1.0);
        text << "stroke " << colour << " fill none stroke-width " << lw
             << " stroke-linecap round stroke-linejoin round polyline";
        for (const SmartEraseStroke::Point& p : stroke.points)
            text << ' ' << p.x * width << ',' << p.y * height;
        const double cx = stroke.points.first().x * width;
        const double cy = stroke.points.first().y * height;
        text << "\nstroke none fill " << colour << " circle " << cx << ',' << cy << ' ' << cx + lw / 2 << ',' << cy
             << '\n';
    }
    return 0;
}

// Bricks with mortar and grain: edges to continue and texture to copy.
int generateTexture(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(5);
    const int brickW = std::max(16, width / 40);
    const int brickH = std::max(8, brickW / 2);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int course = y / brickH;
        for (int x = 0; x < width; ++x) {
            const int shifted = x + (course % 2) * brickW / 2;
            const bool mortar = y % brickH < 2 || shifted % brickW < 2;
            const int grain = int(random.bounded(24));
            const int tone = (course * 37 + shifted / brickW * 53) % 40;
            row[x] = mortar ? qRgb(200 + grain / 2, 196 + grain / 2, 188 + grain / 2)
                            : qRgb(150 + tone + grain, 70 + tone / 2 + grain / 2, 50 + grain / 2);
        }
    }
    return image.save(path) ? 0 : 1;
}

int writeHoles(const QString& size, int width, int height, const QString& out, int count)
{
    const double longer = std::max(width, height);
    const double radius = longer * (size == u"small" ? 0.005 : size == u"medium" ? 0.02 : 0.05);
    QImage mask(width, height, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Three holes, in the middle and near two corners.
    const QList<QPointF> places{QPointF(0.5, 0.5), QPointF(0.2, 0.25), QPointF(0.8, 0.75)};
    for (const QPointF& at : places.mid(0, std::clamp(count, 1, 3)))
        painter.drawEllipse(QPointF(at.x() * width, at.y() * height), radius, radius);
    painter.end();
    return mask.save(out) ? 0 : 1;
}

// The result written as the tool writes it.
bool writeErased(const QImage& result, const QString& out)
{
    const QByteArray png = ImageFileWriter::encodePng(result, ImageFileWriter::PngEffort::Quick);
    if (png.isEmpty())
        return false;
    ImageFileWriter::writeBytes(out, png);
    return true;
}

// A photo as the tool shows it and a mask as painted, with the time both took to load.
struct ErasePair {
    QImage picture;
    QImage mask;
    double milliseconds = 0;
};

ErasePair loadErasePair(const QString& photo, const QString& maskPath)
{
    QElapsedTimer timer;
    timer.start();
    ErasePair pair{ImageFileRenderer::normalizedImage(photo),
                   QImage(maskPath).convertToFormat(QImage::Format_Grayscale8), 0};
    pair.milliseconds = timer.nsecsElapsed() / 1e6;
    return pair;
}

int eraseBench(const QString& photo, const QString& maskPath, const QString& out)
{
    const ErasePair loaded = loadErasePair(photo, maskPath);
    const QImage& picture = loaded.picture;
    const QImage& mask = loaded.mask;
    const double load = loaded.milliseconds;
    QElapsedTimer timer;
    timer.start();
    // Each hole is one run of the tool, as a user would erase them one after another.
    QImage result = picture;
    const int holes = 3;
    for (int i = 0; i < holes; ++i) {
        QImage one(mask.size(), QImage::Format_Grayscale8);
        one.fill(0);
        // Split by which hole a pixel belongs to: the holes lie in separate thirds of the width.
        for (int y = 0; y < mask.height(); ++y) {
            const uchar* from = mask.constScanLine(y);
            uchar* to = one.scanLine(y);
            for (int x = i * mask.width() / holes; x < (i + 1) * mask.width() / holes; ++x)
                to[x] = from[x];
        }
        if (SmartEraseMaskRaster::hasSelection(one))
            result = InpaintingAdapter::render(result, one, InpaintingModelLoader::resourceModelPath());
    }
    const double fill = timer.nsecsElapsed() / 1e6;
    std::printf("load %.0f ms, fill %.0f ms\n", load, fill);
    return writeErased(result, out) ? 0 : 1;
}

int errorBench(const QString& truthPath, const QString& resultPath, const QString& maskPath)
{
    const QImage truth = QImage(truthPath).convertToFormat(QImage::Format_RGB32);
    const QImage result = QImage(resultPath).convertToFormat(QImage::Format_RGB32);
    const QImage mask = QImage(maskPath).convertToFormat(QImage::Format_Grayscale8);
    if (truth.size() != result.size() || truth.size() != mask.size())
        return 1;
    double sum = 0;
    qint64 n = 0;
    for (int y = 0; y < truth.height(); ++y) {
        const auto* t = reinterpret_cast<const QRgb*>(truth.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(result.constScanLine(y));
        const uchar* m = mask.constScanLine(y);
        for (int x = 0; x < truth.width(); ++x) {
            if (m[x] < 128)
                continue;
            sum += (std::abs(qRed(t[x]) - qRed(r[x])) + std::abs(qGreen(t[x]) - qGreen(r[x]))
                    + std::abs(qBlue(t[x]) - qBlue(r[x])))
                   / 3.0;
            ++n;
        }
    }
    std::printf("%.1f\n", n ? sum / n : 0.0);
    return 0;
}

int roundHole(const QString& at, double share, const QString& like, const QString& out)
{
    const QSize size = ImageFileRenderer::normalizedImage(like).size();
    const QStringList centre = at.split(u',');
    if (size.isEmpty() || centre.size() != 2 || share <= 0)
        return 1;
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const double radius = std::sqrt(share * size.width() * size.height() / M_PI);
    painter.drawEllipse(QPointF(centre[0].toDouble() * size.width(), centre[1].toDouble() * size.height()), radius,
                        radius);
    painter.end();
    return mask.save(out) ? 0 : 1;
}

int fillBench(const QString& photo, const QString& maskPath, const QString& out, bool telea)
{
    const ErasePair loaded = loadErasePair(photo, maskPath);
    const QImage& picture = loaded.picture;
    const QImage& mask = loaded.mask;
    const double load = loaded.milliseconds;
    QElapsedTimer timer;
    timer.start();
    QImage result;
    if (telea) {
        result = picture.convertToFormat(QImage::Format_RGB888);
        if (mask.size() != result.size())
            return 1;
        const cv::Mat rgb(result.height(), result.width(), CV_8UC3, result.bits(), size_t(result.bytesPerLine()));
        const cv::Mat marks(mask.height(), mask.width(), CV_8UC1, const_cast<uchar*>(mask.constBits()),
                            size_t(mask.bytesPerLine()));
        cv::Mat hole;
        cv::threshold(marks, hole, 127, 255, cv::THRESH_BINARY);
        cv::Mat filled;
        cv::inpaint(rgb, hole, filled, 3, cv::INPAINT_TELEA);
        filled.copyTo(rgb);
    } else {
        result = InpaintingAdapter::render(picture, mask, InpaintingModelLoader::resourceModelPath());
    }
    const double fill = timer.nsecsElapsed() / 1e6;
    std::printf("load %.0f ms, fill %.0f ms\n", load, fill);
    return writeErased(result, out) ? 0 : 1;
}

int qualityBench(const QString& photo, const QString& resultPath, const QString& maskPath)
{
    const std::optional<HoleSimilarity::Figures> figures =
        HoleSimilarity::measure(ImageFileRenderer::normalizedImage(photo), QImage(resultPath), QImage(maskPath));
    if (!figures)
        return 1;
    std::printf("SSIM %.4f PSNR %.2f dB\n", figures->ssim, figures->psnr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"self", "--strokes=200", "--width=4000", "--height=3000"}},
            {{"self", "--generate={}/truth.png", "--width=2000", "--height=1500"}},
            {{"self", "--hole=medium", "--width=2000", "--height=1500", "--out={}/mask.png", "--count=1"}},
            {{"self", "--erase={}/truth.png", "--mask={}/mask.png", "--out={}/erased.png"}},
            {{"self", "--error={}/truth.png", "--result={}/erased.png", "--mask={}/mask.png"}},
        });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchTimedApplication app(argc, argv);
    SharedImageProcessingContext::installImageAllocationLimit();
    const int width = benchOption(argc, argv, "--width").toInt();
    const int height = benchOption(argc, argv, "--height").toInt();
    try {
        if (const QString n = benchOption(argc, argv, "--strokes"); !n.isEmpty())
            return rasterBench(n.toInt(), width, height, benchOption(argc, argv, "--draw"),
                               benchOption(argc, argv, "--out"));
        if (const QString file = benchOption(argc, argv, "--generate"); !file.isEmpty())
            return generateTexture(file, width, height);
        if (const QString size = benchOption(argc, argv, "--hole"); !size.isEmpty())
            return writeHoles(
                size, width, height, benchOption(argc, argv, "--out"),
                benchOption(argc, argv, "--count").isEmpty() ? 3 : benchOption(argc, argv, "--count").toInt());
        if (const QString photo = benchOption(argc, argv, "--erase"); !photo.isEmpty())
            return eraseBench(photo, benchOption(argc, argv, "--mask"), benchOption(argc, argv, "--out"));
        if (const QString truth = benchOption(argc, argv, "--error"); !truth.isEmpty())
            return errorBench(truth, benchOption(argc, argv, "--result"), benchOption(argc, argv, "--mask"));
        if (const QString at = benchOption(argc, argv, "--round-hole"); !at.isEmpty())
            return roundHole(at, benchOption(argc, argv, "--share").toDouble(), benchOption(argc, argv, "--like"),
                             benchOption(argc, argv, "--out"));
        if (const QString photo = benchOption(argc, argv, "--fill"); !photo.isEmpty())
            return fillBench(photo, benchOption(argc, argv, "--mask"), benchOption(argc, argv, "--out"),
                             benchOption(argc, argv, "--peer") == u"telea");
        if (const QString photo = benchOption(argc, argv, "--quality"); !photo.isEmpty())
            return qualityBench(photo, benchOption(argc, argv, "--result"), benchOption(argc, argv, "--mask"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: see the comment at the top of SmartEraseBench.cpp\n");
    return 2;
}
