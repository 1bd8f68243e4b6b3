#include "Features/Enhancement/Privacy/ImageWatermarkService.h"

#include "Core/Services/FileOperations.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/MarkupFont.h"
#include "Core/Services/ProcessingError.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>
#include <QTransform>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// A batch marks up to this many photos at once, while what they hold takes at most this much:
// four 12-megapixel camera photos (one scan), three progressive ones at 4:2:0, two at 4:2:2 or
// 4:4:4; two up to 28 megapixels, one at a time beyond.
constexpr int kBatchLanes = 4;
constexpr qint64 kBatchBudgetBytes = 272LL * 1024 * 1024;
// The canvas (four bytes a pixel) and the shadow's coverage (one).
constexpr qint64 kBytesPerMarkedPixel = 5;

// Where the copies go and how they are turned.
struct WatermarkPlacement {
    QTransform transform;
    QList<QPointF> origins;
};

WatermarkPlacement watermarkPlacement(const ImageWatermarkStyle& style, const QSizeF& imageSize, const QSizeF& textSize)
{
    WatermarkPlacement placement;
    if (style.corner != ImageWatermarkCorner::tiled) {
        placement.origins = {ImageWatermarkService::singleOrigin(style.corner, imageSize, textSize)};
        return placement;
    }
    placement.transform.rotate(ImageWatermarkService::rotationDegrees);
    const QRectF picture(QPointF(0, 0), imageSize);
    // Copies that fall wholly outside the picture are not drawn: they would change nothing.
    for (const QPointF& origin :
         ImageWatermarkService::tileOrigins(imageSize, ImageWatermarkService::tileStep(textSize, style.density))) {
        if (placement.transform.mapRect(QRectF(origin, textSize)).intersects(picture))
            placement.origins.append(origin);
    }
    return placement;
}

void drawWatermarkCopies(QPainter& painter, const QString& text, double size, const WatermarkPlacement& placement)
{
    for (const QPointF& origin : placement.origins)
        MarkupFont::drawLines(painter, text, origin, size);
}

// The shadow: the copies' coverage, blurred, laid under the text in the shadow colour. Its
// offset is in picture space, not turned with the tiles.
void drawWatermarkShadow(QImage& canvas, const QString& text, double size, const WatermarkPlacement& placement,
                         double scale, const QColor& color, double opacity)
{
    QImage mask(canvas.size(), QImage::Format_Alpha8);
    if (mask.isNull())
        return; // no memory: the mark goes without its shadow
    mask.fill(0);
    MarkupFont::makeDrawable(mask);
    {
        QPainter painter(&mask);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setPen(QColor(0, 0, 0, 255));
        QTransform shifted =
            QTransform::fromTranslate(ImageWatermarkService::shadowOffset, ImageWatermarkService::shadowOffset);
        painter.setTransform(placement.transform * shifted * QTransform::fromScale(scale, scale));
        drawWatermarkCopies(painter, text, size, placement);
    }
    cv::Mat alpha(mask.height(), mask.width(), CV_8UC1, mask.bits(), size_t(mask.bytesPerLine()));
    // A blur radius of r draws like a Gaussian of sigma r / 2.
    cv::GaussianBlur(alpha, alpha, cv::Size(0, 0), std::max(0.2, scale * ImageWatermarkService::shadowBlurRadius / 2),
                     0, cv::BORDER_CONSTANT);

    // Source-over of the colour at the mask's coverage onto the premultiplied canvas.
    const int strength = int(std::lround(color.alphaF() * opacity * 255));
    if (strength <= 0)
        return;
    const int red = color.red(), green = color.green(), blue = color.blue();
    const int width = canvas.width(), height = canvas.height();
    for (int y = 0; y < height; ++y) {
        const uchar* coverage = mask.constScanLine(y);
        auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (!coverage[x])
                continue;
            const int a = (coverage[x] * strength + 127) / 255;
            const int keep = 255 - a;
            const QRgb d = line[x];
            line[x] = qRgba((red * a + qRed(d) * keep + 127) / 255, (green * a + qGreen(d) * keep + 127) / 255,
                            (blue * a + qBlue(d) * keep + 127) / 255, a + (qAlpha(d) * keep + 127) / 255);
        }
    }
}

} // namespace

ImageWatermarkService::ImageWatermarkService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

QString ImageWatermarkService::markText(const QString& content)
{
    return MarkupFont::lines(content.trimmed()).join(QLatin1Char(' '));
}

double ImageWatermarkService::fontSize(double imageWidth, ImageWatermarkCorner corner)
{
    return corner == ImageWatermarkCorner::tiled ? std::max(imageWidth / 26, 18.0) : std::max(imageWidth / 24, 22.0);
}

double ImageWatermarkService::clampedOpacity(double opacity)
{
    if (!(opacity > 0)) // NaN too
        return 0;
    return std::min(opacity, 1.0);
}

double ImageWatermarkService::effectiveDensity(double density)
{
    if (!(density > 0.4))
        return 0.4;
    return std::min(density, 2.2);
}

QSizeF ImageWatermarkService::tileStep(const QSizeF& textSize, double density)
{
    const double d = effectiveDensity(density);
    const double tw = textSize.width();
    const double th = textSize.height();
    return {std::max(std::max(120.0, 1.5 * tw) / d, 1.05 * tw), std::max(std::max(80.0, 3.5 * th) / d, 1.4 * th)};
}

QList<QPointF> ImageWatermarkService::tileOrigins(const QSizeF& imageSize, const QSizeF& step)
{
    QList<QPointF> origins;
    const double diagonal = std::hypot(imageSize.width(), imageSize.height());
    if (!(diagonal > 0) || !(step.width() > 0) || !(step.height() > 0))
        return origins;
    // Counted in whole steps so that rounding never adds or drops a row.
    const auto count = [diagonal](double stepLength) {
        return qsizetype(std::ceil(2.5 * diagonal / stepLength - 1e-9));
    };
    const qsizetype rows = count(step.height());
    const qsizetype columns = count(step.width());
    origins.reserve(rows * columns);
    for (qsizetype r = 0; r < rows; ++r)
        for (qsizetype c = 0; c < columns; ++c)
            origins.append({-diagonal + double(c) * step.width(), -diagonal + double(r) * step.height()});
    return origins;
}

QPointF ImageWatermarkService::singleOrigin(ImageWatermarkCorner corner, const QSizeF& imageSize,
                                            const QSizeF& textSize)
{
    const double w = imageSize.width(), h = imageSize.height();
    const double tw = textSize.width(), th = textSize.height();
    switch (corner) {
    case ImageWatermarkCorner::topLeading:
        return {margin, margin};
    case ImageWatermarkCorner::topTrailing:
        return {w - tw - margin, margin};
    case ImageWatermarkCorner::bottomLeading:
        return {margin, h - th - margin};
    case ImageWatermarkCorner::bottomTrailing:
        return {w - tw - margin, h - th - margin};
    case ImageWatermarkCorner::center:
    case ImageWatermarkCorner::tiled:
        break;
    }
    return {(w - tw) / 2, (h - th) / 2};
}

QImage ImageWatermarkService::render(QImage image, const ImageWatermarkStyle& style)
{
    const QSizeF fullSize(image.size());
    return renderPreview(std::move(image), fullSize, style);
}

QImage ImageWatermarkService::renderPreview(QImage canvas, const QSizeF& fullSize, const ImageWatermarkStyle& style)
{
    const QString text = markText(style.content);
    if (text.isEmpty() || canvas.isNull() || fullSize.isEmpty())
        return canvas;
    const int dotsX = canvas.dotsPerMeterX(), dotsY = canvas.dotsPerMeterY();
    // Drawn in place when the caller hands the picture over; an opaque picture stays opaque, so
    // the JPEG encoder needs no flattened copy of it.
    const QImage::Format format = canvas.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (canvas.format() != format)
        canvas.convertTo(format);
    canvas.detach();
    if (canvas.isNull())
        return canvas; // no memory for the copy
    MarkupFont::makeDrawable(canvas);
    const double size = fontSize(fullSize.width(), style.corner);
    const QSizeF textSize = MarkupFont::textSize(text, size);
    const WatermarkPlacement placement = watermarkPlacement(style, fullSize, textSize);
    const double opacity = clampedOpacity(style.opacity);
    const double scale = double(canvas.width()) / fullSize.width();

    drawWatermarkShadow(canvas, text, size, placement, scale, ImageWatermarkColors::shadowColor(style.color), opacity);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QColor color = ImageWatermarkColors::textColor(style.color);
    color.setAlphaF(float(opacity));
    painter.setPen(color);
    painter.setTransform(placement.transform * QTransform::fromScale(scale, scale));
    drawWatermarkCopies(painter, text, size, placement);
    painter.end();
    // Pictures are handed on at the density they came in.
    canvas.setDotsPerMeterX(dotsX);
    canvas.setDotsPerMeterY(dotsY);
    return canvas;
}

QString ImageWatermarkService::exportFile(const QString& path, const ImageWatermarkStyle& style) const
{
    QByteArray bytes;
    {
        // Only the encoded bytes outlive this block: the pictures go before the file is written.
        const QImage marked = render(ImageFileRenderer::normalizedImage(path), style);
        bytes = ImageFileWriter::encode(marked, StillImageFormat::Jpeg, jpegQuality);
    }
    if (bytes.isEmpty())
        throw ProcessingError::unableToWrite();
    const QString output = m_exporter.uniqueFilePath(outputWord, QStringLiteral("jpg"));
    std::optional<ImageMetadata> metadata;
    if (!style.removesMetadata)
        metadata = ImageFileRenderer::metadataWithoutOrientation(path);
    if (!metadata) {
        ImageFileWriter::writeBytes(output, bytes);
        return output;
    }
    // The metadata goes onto a hidden name first, so the output name only ever holds a whole file.
    const QString draft =
        m_exporter.uniqueFilePath(QStringLiteral(".") + outputWord + QStringLiteral("-draft"), QStringLiteral("jpg"));
    ImageFileWriter::writeBytes(draft, bytes);
    // The embedded preview shows the photo without its mark.
    metadata->removeThumbnail();
    if (!ImageFileRenderer::writeMetadata(draft, *metadata) || FileOperations::renameNoReplace(draft, output) != 0) {
        QFile::remove(draft);
        throw ProcessingError::unableToWrite();
    }
    return output;
}

QStringList ImageWatermarkService::exportFiles(const QStringList& paths, const ImageWatermarkStyle& style,
                                               const OutputBatch::Control& control) const
{
    // Photos are marked side by side, while what those under way hold stays within one budget.
    OutputBatch::Lanes lanes;
    lanes.lanes = std::clamp(QThread::idealThreadCount(), 1, kBatchLanes);
    lanes.budget = kBatchBudgetBytes;
    lanes.cost = [](const QString& path) { return heldBytes(path); };
    return OutputBatch::run(
        paths, control, [&](const QString& path) { return exportFile(path, style); }, lanes);
}

qint64 ImageWatermarkService::heldBytes(const QString& path)
{
    const std::optional<QSize> size = ImageFileRenderer::uprightPixelSize(path);
    if (!size)
        return 0;
    // Decoding (a progressive JPEG's coefficients beside the picture) or marking (the canvas and
    // the shadow's coverage), whichever holds more; the encoded bytes are far less than either.
    return std::max(ImageFileRenderer::normalizedImageBytes(path).value_or(0),
                    qint64(size->width()) * size->height() * kBytesPerMarkedPixel);
}
