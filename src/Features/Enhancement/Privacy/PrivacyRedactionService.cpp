/*
 * Turns a picture into candidate boxes, and boxes into a covered picture. Detection calls the
 * supplied text, face and code functions and gives each hit a fresh id, unconfirmed. Boxes travel
 * normalised to 0…1 and become pixels only in pixelRect(). render() and renderPreview() both build
 * their coverings through pixelRect() and coveredPatch() on the full-size picture, so preview and
 * export cover the same areas. exportFile() chains filtering, reading, rendering, encoding and
 * writing. The steps share no state, so no call depends on an earlier one.
 */
#include "Features/Enhancement/Privacy/PrivacyRedactionService.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ImageMosaic.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/PhotoFaceDetector.h"
#include "Features/Enhancement/Privacy/SensitiveTextMatcher.h"
#include "Platform/Vision/BarcodeReader.h"
#include "Platform/Vision/TesseractTextRecognizer.h"

#include <QPainter>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// The reader gives boxes in pixels, while candidates are normalised. On a 1000 × 500 picture, a
// box at (100, 50) of 200 × 200 becomes (0.1, 0.1, 0.2, 0.4).
QList<QRectF> redactionCodeBoxes(const QImage& image)
{
    QList<QRectF> boxes;
    // A null image has sides of 0, which would be the divisors below.
    if (image.isNull())
        return boxes;
    const double w = image.width(), h = image.height();
    for (const BarcodeReader::Reading& reading : BarcodeReader::read(image, BarcodeReader::Symbologies::any)) {
        const QRectF& b = reading.box;
        boxes.append(QRectF(b.x() / w, b.y() / h, b.width() / w, b.height() / h));
    }
    return boxes;
}

// The patch has exactly the size of `area`, with its origin at the area's corner. A null patch
// makes the callers fill the box black.
QImage redactionMosaicPatch(const QImage& source, const QRect& area)
{
    const QImage grid = ImageMosaic::grid(
        source, QRectF(area), ImageMosaic::gridSize(QSizeF(area.size()), PrivacyRedactionService::mosaicBlock));
    if (grid.isNull())
        return {};
    QImage patch(area.size(), grid.format());
    if (patch.isNull())
        return {};
    QPainter painter(&patch);
    // A new QImage holds uninitialised pixels; Source mode overwrites them, alpha included,
    // instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    ImageMosaic::draw(painter, grid, QRectF(QPointF(0, 0), QSizeF(area.size())));
    return patch;
}

// Blurs a copy of the area, so `source` stays untouched for the other boxes. The conversion gives
// the four 8-bit channels that CV_8UC4 expects.
QImage redactionBlurPatch(const QImage& source, const QRect& area)
{
    QImage patch = source.copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (patch.isNull())
        return {};
    try {
        // The matrix borrows the patch's memory, so the blur lands in `patch` without copying
        // back. It needs bytesPerLine() as its stride, and `patch` must outlive it.
        cv::Mat pixels(patch.height(), patch.width(), CV_8UC4, patch.bits(), size_t(patch.bytesPerLine()));
        // The area's own edge is repeated outward, so the blur draws in nothing from beyond it
        // and its border stays as opaque as the picture.
        cv::GaussianBlur(pixels, pixels, cv::Size(0, 0), PrivacyRedactionService::blurSigma,
                         PrivacyRedactionService::blurSigma, cv::BORDER_REPLICATE);
    } catch (const std::exception&) {
        return {};
    }
    return patch;
}

} // namespace

// The detectors are fetched inside the lambdas, so building this set does not yet touch Tesseract
// or the face detector.
RedactionDetectors RedactionDetectors::standard()
{
    RedactionDetectors detectors;
    detectors.textLines = [](const QImage& image) {
        TextRecognitionRequest request;
        request.level = TextRecognitionRequest::Level::fast;
        request.languages = {QStringLiteral("zh-Hans"), QStringLiteral("en-US")};
        return TesseractTextRecognizer::shared().recognize(image, request);
    };
    detectors.faces = [](const QImage& image) { return PhotoFaceDetector::standard()->faceBoxes(image); };
    detectors.codes = redactionCodeBoxes;
    return detectors;
}

PrivacyRedactionService::PrivacyRedactionService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

// Judges the text alone; detect() uses the overload that also takes the recognised line and the
// picture size.
bool PrivacyRedactionService::isSensitive(const QString& line)
{
    return SensitiveTextMatcher::matches(line);
}

// An empty function skips its kind. Only missing language data is survived; another failure of the
// text reader leaves through here, and the caller gets no boxes at all.
RedactionDetection PrivacyRedactionService::detect(const QImage& image, const RedactionDetectors& detectors)
{
    RedactionDetection detection;
    if (image.isNull())
        return detection;
    QList<RedactionCandidate> texts;
    try {
        if (detectors.textLines) {
            for (const RecognizedTextLine& line : detectors.textLines(image)) {
                if (SensitiveTextMatcher::matches(line, image.size()))
                    texts.append({QUuid::createUuid(), line.boundingBox, RedactionKind::text, false});
            }
        }
    } catch (const TextRecognitionUnavailable&) {
        // Faces and codes are still worth finding; the screen says the text was not searched.
        detection.textSearched = false;
    }
    detection.candidates = texts;
    if (detectors.faces)
        for (const QRectF& box : detectors.faces(image))
            detection.candidates.append({QUuid::createUuid(), box, RedactionKind::face, false});
    if (detectors.codes)
        for (const QRectF& box : detectors.codes(image))
            detection.candidates.append({QUuid::createUuid(), box, RedactionKind::qrCode, false});
    return detection;
}

// The boxes refer to the upright picture, so exportFile() reads the file through the same
// normalizedImage().
RedactionDetection PrivacyRedactionService::detectFile(const QString& path, const RedactionDetectors& detectors)
{
    return detect(ImageFileRenderer::normalizedImage(path), detectors);
}

// On a 100 × 50 picture, a box at (0.101, 0.11) of 0.25 × 0.2 spans 10.1…35.1 by 5.5…15.5 and
// gives QRect(10, 5, 26, 11). Taking min and max of the edges also accepts a box with a negative
// width or height.
QRect PrivacyRedactionService::pixelRect(const QRectF& box, const QSize& size)
{
    const double w = size.width(), h = size.height();
    const double left = box.left() * w, top = box.top() * h, right = box.right() * w, bottom = box.bottom() * h;
    // A NaN could pass through the clamping, and converting it to int is undefined.
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom))
        return {};
    // Widened to whole pixels, so no edge pixel is left partly covered; then cut to the picture.
    const double x0 = std::clamp(std::floor(std::min(left, right)), 0.0, w);
    const double y0 = std::clamp(std::floor(std::min(top, bottom)), 0.0, h);
    const double x1 = std::clamp(std::ceil(std::max(left, right)), 0.0, w);
    const double y1 = std::clamp(std::ceil(std::max(top, bottom)), 0.0, h);
    // A box beyond the picture has both ends clamped to one edge: 1.2…1.5 on a width of 100 gives
    // 100 and 100.
    if (x1 <= x0 || y1 <= y0)
        return {};
    return QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

// `area` must lie wholly inside `source`, which a non-empty pixelRect() result for the same size
// does.
QImage PrivacyRedactionService::coveredPatch(const QImage& source, const QRect& area, RedactionStyle style)
{
    if (source.isNull() || area.isEmpty() || !source.rect().contains(area))
        return {};
    switch (style) {
    case RedactionStyle::mosaic:
        return redactionMosaicPatch(source, area);
    case RedactionStyle::blur:
        return redactionBlurPatch(source, area);
    case RedactionStyle::blackBar:
        break;
    }
    QImage black(area.size(), QImage::Format_RGB32);
    if (!black.isNull())
        black.fill(Qt::black);
    return black;
}

QImage PrivacyRedactionService::render(QImage image, const QList<RedactionCandidate>& candidates, RedactionStyle style)
{
    if (image.isNull())
        return image;
    // Every covering is made from the untouched picture before any is drawn.
    QList<std::pair<QRect, QImage>> patches;
    for (const RedactionCandidate& candidate : candidates) {
        const QRect area = pixelRect(candidate.rect, image.size());
        if (!area.isEmpty())
            patches.append({area, coveredPatch(image, area, style)});
    }
    if (patches.isEmpty())
        return image;
    // QPainter cannot draw on some formats, such as indexed ones. The alpha format is chosen only
    // where there is alpha to keep.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QPainter painter(&image);
    // Patches replace what lies below. With the default blending, a translucent patch pixel would
    // let the original show through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Drawn in list order, so the later box wins where two overlap.
    for (const auto& [area, patch] : patches) {
        // A box that cannot be covered as asked is never left bare.
        if (patch.isNull())
            painter.fillRect(area, Qt::black);
        else
            painter.drawImage(area.topLeft(), patch);
    }
    return image;
}

// With `full` at 2800 × 2000 and `display` at 1400 × 1000, both scales are 0.5, so a 200 × 100
// patch from (400, 300) fills 100 × 50 at (200, 150). Confirmation is not checked here; the caller
// passes only the boxes to cover.
QImage PrivacyRedactionService::renderPreview(const QImage& display, const QImage& full,
                                              const QList<RedactionCandidate>& candidates, RedactionStyle style)
{
    if (display.isNull() || full.isNull() || candidates.isEmpty())
        return display;
    QImage canvas = display.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    // Smoothing would soften the hard edges of the mosaic blocks, while a blur scales better with
    // it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, style != RedactionStyle::mosaic);
    const double sx = double(display.width()) / full.width();
    const double sy = double(display.height()) / full.height();
    QList<std::pair<QRectF, QImage>> patches;
    for (const RedactionCandidate& candidate : candidates) {
        const QRect area = pixelRect(candidate.rect, full.size());
        if (!area.isEmpty())
            patches.append({QRectF(area.x() * sx, area.y() * sy, area.width() * sx, area.height() * sy),
                            coveredPatch(full, area, style)});
    }
    for (const auto& [target, patch] : patches) {
        if (patch.isNull())
            painter.fillRect(target, Qt::black);
        else
            painter.drawImage(target, patch);
    }
    painter.end();
    return canvas;
}

// Confirmation is checked before the file is read, and the output name is taken only once the JPEG
// bytes exist.
QString PrivacyRedactionService::exportFile(const QString& path, const QList<RedactionCandidate>& candidates,
                                            RedactionStyle style) const
{
    QList<RedactionCandidate> confirmed;
    for (const RedactionCandidate& candidate : candidates)
        if (candidate.isConfirmed)
            confirmed.append(candidate);
    if (confirmed.isEmpty())
        throw ProcessingError::noInput();
    // `bytes` lives outside the block so that the full-size covered picture is freed before the
    // file is written.
    QByteArray bytes;
    {
        const QImage covered = render(ImageFileRenderer::normalizedImage(path), confirmed, style);
        bytes = ImageFileWriter::encode(covered, StillImageFormat::Jpeg, jpegQuality);
    }
    if (bytes.isEmpty())
        throw ProcessingError::unableToWrite();
    const QString output = m_exporter.uniqueFilePath(outputWord, QStringLiteral("jpg"));
    ImageFileWriter::writeBytes(output, bytes);
    return output;
}
