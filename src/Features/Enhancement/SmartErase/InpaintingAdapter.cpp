/*
 * Cuts the marked part of a photo out with some surroundings, has a model fill it and blends the
 * answer back. render() is the path through it: contextRegion() picks the region, fittedRect() and
 * fittedImage() place it on the model's canvas unless the model takes any size, and composite()
 * puts the answer back. The rectangle from fittedRect() serves twice, to draw the region in and to
 * cut the answer out, so both directions share one scale and offset. Nothing is kept between
 * calls, and input or answers that do not fit end in a SmartEraseError thrown by fail().
 */
#include "Features/Enhancement/SmartErase/InpaintingAdapter.h"

#include "Features/Enhancement/SmartErase/SmartEraseMask.h"

#include <QPainter>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace InpaintingAdapter {
namespace {

[[noreturn]] void fail(SmartEraseError::Case c)
{
    throw SmartEraseError(c);
}

QImage::Format formatOf(InpaintingModel::PixelFormat format)
{
    return format == InpaintingModel::PixelFormat::grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
}

// The model's input in its declared size and format (the fitted canvas is model-sized; a mask
// input of another size gets the same canvas scaled).
QImage declared(const QImage& fitted, const InpaintingModel::ImageInput& input)
{
    QImage image = fitted.convertToFormat(formatOf(input.format));
    const QSize size(input.width, input.height);
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

QRect contextRegion(const QImage& mask)
{
    const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        fail(SmartEraseError::Case::invalidMask);
    const int w = grey.width();
    const int h = grey.height();
    // Start values no pixel can produce: if nothing is marked, maxX stays -1 and below minX, which
    // the check after the loop reads as an empty mask.
    int minX = w, maxX = -1, minY = h, maxY = -1;
    // Counted in 64 bits, as is the product w × h it is compared with, so a very large picture
    // cannot overflow an int.
    qint64 marked = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* row = grey.constScanLine(y);
        int first = -1, last = -1;
        for (int x = 0; x < w; ++x) {
            if (row[x] >= 128) {
                if (first < 0)
                    first = x;
                last = x;
                ++marked;
            }
        }
        if (first < 0)
            continue;
        minX = std::min(minX, first);
        maxX = std::max(maxX, last);
        minY = std::min(minY, y);
        maxY = y;
    }
    if (maxX < minX || maxY < minY)
        fail(SmartEraseError::Case::emptyMask);
    const int bw = maxX - minX + 1;
    const int bh = maxY - minY + 1;
    // Marks that span the picture in only one direction still get a square here. For a 1000 × 800
    // picture with marks in x 100…149 and y 200…219, the box is 50 × 20, the side max(100, 256) =
    // 256 and the centre (125, 210). The square starts at (-3, 82), and cutting it by the picture
    // leaves 253 × 256 pixels from (0, 82).
    if (bw < w || bh < h) {
        const double side = std::max(2.0 * std::max(bw, bh), 256.0);
        const double cx = minX + bw / 2.0;
        const double cy = minY + bh / 2.0;
        const int left = int(std::floor(cx - side / 2));
        const int top = int(std::floor(cy - side / 2));
        // Right and bottom are exclusive edges, so their difference to left and top is the size.
        // An odd box width of 51 puts the centre on a half pixel, and floor and ceil then give 257
        // pixels instead of losing half a pixel on each side.
        const int right = int(std::ceil(cx + side / 2));
        const int bottom = int(std::ceil(cy + side / 2));
        return QRect(left, top, right - left, bottom - top).intersected(QRect(0, 0, w, h));
    }
    if (marked == qint64(w) * h)
        fail(SmartEraseError::Case::invalidMask); // no context would be left
    return QRect(0, 0, w, h);
}

QRectF fittedRect(const QSize& region, const QSize& model)
{
    const double rw = region.width();
    const double rh = region.height();
    // The smaller ratio makes both sides fit. A 400 × 200 region on a 512 × 512 canvas has ratios
    // 1.28 and 2.56, so it becomes 512 × 256 and lies at (0, 128) with bars above and below.
    const double s = std::min(model.width() / rw, model.height() / rh);
    const double fw = rw * s;
    const double fh = rh * s;
    return QRectF((model.width() - fw) * 0.5, (model.height() - fh) * 0.5, fw, fh);
}

QImage fittedImage(const QImage& image, const QSize& size, const QRectF& rect, QImage::Format format)
{
    QImage canvas(size, QImage::Format_RGB32);
    // A canvas that could not be allocated goes back as a null image; render() tests for that.
    if (canvas.isNull())
        return canvas;
    canvas.fill(Qt::black);
    {
        // The painter's own scope ends the painting before the canvas is converted.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, image);
    }
    return canvas.convertToFormat(format);
}

QImage composite(const QImage& input, const QImage& patch, const QRectF& patchSource, const QImage& mask,
                 const QRect& region)
{
    const bool alpha = input.hasAlphaChannel();
    // Both formats store red, green and blue as the first three bytes, in the same order as the
    // RGB888 patch, so the blend loop can copy by index and leave a fourth alpha byte alone.
    QImage result = input.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    if (result.isNull() || grey.size() != result.size())
        fail(SmartEraseError::Case::invalidMask);
    const QRect area = region.intersected(result.rect());
    if (area.isEmpty())
        return result;

    // The patch at the region's size: the exact fitted rectangle, scaled back.
    QImage placed(area.size(), QImage::Format_RGB32);
    if (placed.isNull())
        fail(SmartEraseError::Case::invalidMask);
    placed.fill(Qt::black);
    {
        QPainter painter(&placed);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // When the region sticks out of the picture, its offset from the cut area is negative. A
        // region starting at x = -10 is drawn at -10 in `placed`, so it keeps its scale and the
        // part outside is clipped rather than squeezed in.
        painter.drawImage(QRectF(QPointF(region.topLeft() - area.topLeft()), QSizeF(region.size())), patch,
                          patchSource);
    }
    placed = placed.convertToFormat(QImage::Format_RGB888);

    // Softened mask: blurred, then multiplied by the mask, so softening eats only into the marks.
    // Marks never reach the region's edge unless the picture ends there, so a black border
    // outside the region is what lies there.
    const cv::Rect roi(area.x(), area.y(), area.width(), area.height());
    // Wraps the pixels of `grey` without copying, so `grey` must outlive the matrix. The row step
    // is passed because QImage pads its rows to four bytes. The const_cast only satisfies the
    // constructor; the matrix is read, not written.
    const cv::Mat maskMat(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
                          size_t(grey.bytesPerLine()));
    cv::Mat hard = maskMat(roi);
    cv::Mat blurred;
    cv::GaussianBlur(hard, blurred, cv::Size(7, 7), 1.0, 1.0, cv::BORDER_CONSTANT);
    cv::Mat soft;
    // The scale 1/255 keeps the product within a byte: a fully marked pixel (255) whose blurred
    // value is 100 gets weight 100, and a pixel with mask value 0 gets weight 0 however much the
    // blur spreads onto it.
    cv::multiply(blurred, hard, soft, 1.0 / 255.0);

    const int channels = alpha ? 4 : 3;
    for (int y = 0; y < area.height(); ++y) {
        // scanLine() detaches `result` if it still shares its pixels with `input`, so the caller's
        // picture is not written to.
        uchar* out = result.scanLine(area.y() + y) + area.x() * channels;
        const uchar* from = placed.constScanLine(y);
        const uchar* weight = soft.ptr<uchar>(y);
        for (int x = 0; x < area.width(); ++x, out += channels, from += 3) {
            const int s = weight[x];
            if (s == 0)
                continue;
            // Weighted mean in integers, with 127 added for rounding. Weight 128, patch 200 and
            // photo 100 give 38427 / 255 = 150; weight 255 gives exactly the patch value.
            for (int c = 0; c < 3; ++c)
                out[c] = uchar((s * from[c] + (255 - s) * out[c] + 127) / 255);
        }
    }
    return result;
}

QImage render(const QImage& input, const QImage& mask, const QString& modelPath)
{
    // Null images are refused before the model file is read; the overload called below also
    // compares the sizes.
    if (input.isNull() || mask.isNull())
        fail(SmartEraseError::Case::invalidMask);
    const std::unique_ptr<InpaintingModel> model = InpaintingModelLoader::load(modelPath);
    return render(input, mask, *model);
}

QImage render(const QImage& input, const QImage& mask, const InpaintingModel& model)
{
    if (input.isNull() || mask.isNull() || mask.size() != input.size())
        fail(SmartEraseError::Case::invalidMask);
    const std::optional<InpaintingModel::ImageInput> imageInput = model.imageInput(QStringLiteral("image"));
    const std::optional<InpaintingModel::ImageInput> maskInput = model.imageInput(QStringLiteral("mask"));
    if (!imageInput || !maskInput)
        fail(SmartEraseError::Case::modelUnavailable);
    const QSize modelSize(imageInput->width, imageInput->height);

    const QRect region = contextRegion(mask);
    // contextRegion() has cut the region by the mask, which is as large as the picture, so both
    // copies lie fully inside and match pixel for pixel.
    const QImage regionPicture = input.copy(region);
    const QImage regionMask = mask.copy(region);
    if (regionPicture.isNull() || regionMask.isNull())
        fail(SmartEraseError::Case::invalidMask);

    InpaintingModel::Request request;
    QSize answerSize = modelSize;
    QRectF fitted;
    if (model.takesAnySize()) {
        // The region as it is: nothing scaled down and back up, so the fill stays as sharp as the photo.
        answerSize = region.size();
        // The whole answer counts as picture, so composite() puts it back at a scale of 1.
        fitted = QRectF(QPointF(0, 0), QSizeF(answerSize));
        request.inputs.insert(imageInput->name, regionPicture.convertToFormat(formatOf(imageInput->format)));
        request.inputs.insert(maskInput->name, regionMask.convertToFormat(formatOf(maskInput->format)));
    } else {
        // Black bars in the mask mean keep: the model is never asked to fill them.
        fitted = fittedRect(region.size(), modelSize);
        const QImage fittedPicture = fittedImage(regionPicture, modelSize, fitted, QImage::Format_RGB888);
        const QImage fittedMask = fittedImage(regionMask, modelSize, fitted, QImage::Format_Grayscale8);
        if (fittedPicture.isNull() || fittedMask.isNull())
            fail(SmartEraseError::Case::invalidMask);
        request.inputs.insert(imageInput->name, declared(fittedPicture, *imageInput));
        request.inputs.insert(maskInput->name, declared(fittedMask, *maskInput));
    }
    request.content = fitted;
    const QHash<QString, QImage> outputs = model.predict(request);
    const QString outputName = QStringLiteral("output");
    // The output must be both declared by the model as an image and present in this answer.
    if (!model.imageOutputs().contains(outputName) || !outputs.contains(outputName))
        fail(SmartEraseError::Case::modelUnavailable);
    const QImage output = outputs.value(outputName);
    // `fitted` is measured in pixels of the expected answer; with an answer of another size it
    // would cut out the wrong part.
    if (output.size() != answerSize)
        fail(SmartEraseError::Case::modelUnavailable);
    return composite(input, output, fitted, mask, region);
}

} // namespace InpaintingAdapter
