/*
 * Cuts a quadrilateral out of a picture as an upright rectangle, recolours pages and turns them by
 * a quarter. The warp and the turn lay OpenCV headers over the memory of Qt images, so pixels are
 * read and written in place, and then compare data pointers to make sure the result landed in the
 * output image. The filters reduce the page to grey first where they need it, then pass it to the
 * shared colour controls. The warp reports failure as none, while the filter and the turn hand
 * back their input.
 */
#include "Features/Documents/Scanner/DocumentPerspectiveTransformer.h"

#include "Core/Services/ImageColorControls.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageRows.h"
#include "Core/Services/ImageUnsharpMask.h"
#include "Core/Services/Rec709Luma.h"

#include <QDebug>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace DocumentPerspectiveTransformer {

namespace {

// A header over the image's rows; the image must outlive it.
cv::Mat matOf(QImage& image, int type)
{
    // The non-const bits() detaches a shared image first, so writes through the header reach this
    // image alone. The stride is passed because Qt pads rows to 32-bit boundaries by default: a
    // grey row 5 pixels wide takes 8 bytes.
    return cv::Mat(image.height(), image.width(), type, image.bits(), size_t(image.bytesPerLine()));
}

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

bool finite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// 8-bit luma, transparency read as white paper.
QImage luma(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    // Straight (not premultiplied) alpha is needed here, because the blend below multiplies by
    // alpha itself; premultiplied values would be darkened twice.
    const QImage source = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QImage out(source.width(), source.height(), QImage::Format_Grayscale8);
    if (source.isNull() || out.isNull())
        return {};
    const ImageRows in = ImageRows::readOnly(source);
    const ImageRows rows(out);
    const bool flattens = source.hasAlphaChannel();
    forEachImageRow(in, [&](int y) {
        const QRgb* from = in.row(y);
        uchar* to = rows.bytes(y);
        for (int x = 0; x < in.width; ++x) {
            const QRgb p = from[x];
            int value = Rec709Luma::of(qRed(p), qGreen(p), qBlue(p));
            // Adding 127 rounds the division to nearest. Black at alpha 128 gives (0 + 255 · 127 +
            // 127) / 255 = 127, and alpha 0 gives 255 whatever the colour, so the value always
            // fits a byte.
            if (flattens) // over white: v·a + 255·(1 − a)
                value = (value * qAlpha(p) + 255 * (255 - qAlpha(p)) + 127) / 255;
            to[x] = uchar(value);
        }
    });
    return out;
}

// The noir look: the luma through a smooth S-curve that deepens shadows and lifts highlights.
QImage noir(const QImage& image)
{
    QImage gray = luma(image);
    if (gray.isNull())
        return {};
    std::array<uchar, 256> curve{};
    for (int v = 0; v < 256; ++v) {
        const double t = v / 255.0;
        // Smoothstep, blended below with 35 % of the straight line so the contrast stays moderate.
        // The ends are fixed and the curve is symmetric about the middle: 0 stays 0, 64 becomes
        // 48, 191 becomes 207 and 255 stays 255.
        const double s = t * t * (3 - 2 * t);
        curve[size_t(v)] = uchar(std::clamp(std::lround((0.35 * t + 0.65 * s) * 255.0), 0L, 255L));
    }
    // For a picture that is already grey, luma returns the input itself, sharing its pixels.
    // Detaching before the rows are written keeps the caller's picture unchanged.
    gray.detach();
    const ImageRows rows(gray);
    forEachImageRow(rows, [&](int y) {
        uchar* row = rows.bytes(y);
        for (int x = 0; x < rows.width; ++x)
            row[x] = curve[row[x]];
    });
    return gray;
}

// The OpenCV element type holding one pixel of `format`, for formats of whole bytes.
std::optional<int> wholePixelType(const QImage& image)
{
    // Depth decides, not the channel layout: a turn moves whole pixels without reading them, so
    // two-byte pixels can travel as two 8-bit channels. 1-bit pictures, and null ones with depth
    // 0, have no type.
    switch (image.depth()) {
    case 8:
        return CV_8UC1;
    case 16:
        return CV_8UC2;
    case 24:
        return CV_8UC3;
    case 32:
        return CV_8UC4;
    case 64:
        return CV_16UC4;
    case 128:
        return CV_32FC4;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QImage> transform(const QImage& image, const DocumentQuad& quad)
{
    if (image.isNull())
        return std::nullopt;
    const double width = image.width(), height = image.height();
    const std::array<QPointF, 4> corners{QPointF(quad.topLeft.x() * width, quad.topLeft.y() * height),
                                         QPointF(quad.topRight.x() * width, quad.topRight.y() * height),
                                         QPointF(quad.bottomRight.x() * width, quad.bottomRight.y() * height),
                                         QPointF(quad.bottomLeft.x() * width, quad.bottomLeft.y() * height)};
    if (!std::all_of(corners.begin(), corners.end(), finite))
        return std::nullopt;
    // Taking the longer of two opposite edges keeps the detail of the side nearer the camera: a
    // top edge of 800 and a bottom edge of 1000 pixels give a width of 1000.
    const double outWidth = std::max(distance(corners[0], corners[1]), distance(corners[3], corners[2]));
    const double outHeight = std::max(distance(corners[0], corners[3]), distance(corners[1], corners[2]));
    // Finite corners can still lie so far apart that their distance overflows to infinity.
    if (!std::isfinite(outWidth) || !std::isfinite(outHeight))
        return std::nullopt;
    const double w = std::max(1.0, std::round(outWidth)), h = std::max(1.0, std::round(outHeight));
    // Compared as doubles, before the sides become int and before anything is allocated, so an
    // enormous quad cannot overflow the product.
    if (w * h > double(SharedImageProcessingContext::maxDecodedPixels))
        return std::nullopt;

    // Corners are points on the picture's edges; OpenCV's pixel centres sit half a pixel inside,
    // so both sides shift by half a pixel and the full quad maps every pixel onto itself.
    std::array<cv::Point2f, 4> from{}, to{};
    for (size_t i = 0; i < 4; ++i)
        from[i] = cv::Point2f(float(corners[i].x() - 0.5), float(corners[i].y() - 0.5));
    // For the full quad of a picture 100 pixels wide, the x values on both sides are −0.5 and
    // 99.5.
    to[0] = cv::Point2f(-0.5f, -0.5f);
    to[1] = cv::Point2f(float(w - 0.5), -0.5f);
    to[2] = cv::Point2f(float(w - 0.5), float(h - 0.5));
    to[3] = cv::Point2f(-0.5f, float(h - 0.5));
    try {
        // Output pixel → picture pixel, which is what the warp samples with.
        const cv::Mat map = cv::getPerspectiveTransform(to.data(), from.data());
        cv::Mat singular;
        cv::SVD::compute(map, singular, cv::SVD::NO_UV);
        const double largest = singular.at<double>(0), smallest = singular.at<double>(2);
        // Singular values come in descending order, so 0 and 2 are the extremes of the 3×3 map.
        // Their ratio is tested, not their size, and the negated comparison also refuses values
        // that are not numbers.
        if (!cv::checkRange(map) || !std::isfinite(largest) || !(smallest > largest * 1e-12))
            return std::nullopt;

        ImageRowParallel::configureThreads();
        QImage source;
        int type = CV_8UC4;
        // White in all colour channels; the fourth 255 also fills the unused byte, which
        // Format_RGB32 expects to be 0xff.
        cv::Scalar outside(255, 255, 255, 255);
        if (image.format() == QImage::Format_Grayscale8) {
            source = image;
            type = CV_8UC1;
            outside = cv::Scalar(255);
        } else if (image.hasAlphaChannel()) {
            // Premultiplied, so interpolation does not bleed the colour of transparent pixels.
            source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            outside = cv::Scalar(0, 0, 0, 0);
        } else {
            source = image.convertToFormat(QImage::Format_RGB32);
        }
        if (source.isNull())
            return std::nullopt;
        QImage out(int(w), int(h), source.format());
        if (out.isNull())
            return std::nullopt;
        // A read-only header: the source is shared and must not detach on other threads.
        const cv::Mat input(source.height(), source.width(), type, const_cast<uchar*>(source.constBits()),
                            size_t(source.bytesPerLine()));
        cv::Mat output = matOf(out, type);
        // The map already leads from output to picture. Without WARP_INVERSE_MAP OpenCV would
        // invert it first and sample the wrong places.
        cv::warpPerspective(input, output, map, output.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                            cv::BORDER_CONSTANT, outside);
        if (output.data != out.constBits()) // OpenCV reallocated: it did not write into the image
            return std::nullopt;
        out.setDevicePixelRatio(1.0);
        return out;
    } catch (const cv::Exception& error) {
        qWarning() << "Perspective correction failed:" << error.what();
        return std::nullopt;
    }
}

QImage applyFilter(DocumentFilterMode mode, const QImage& image)
{
    if (mode == DocumentFilterMode::original || image.isNull())
        return image;
    QImage result;
    switch (mode) {
    case DocumentFilterMode::original:
        return image;
    case DocumentFilterMode::enhanced:
        // The colour controls take brightness, contrast and saturation in that order. They run
        // before the mask, so edges are sharpened at their raised contrast.
        result = UnsharpMask{0.8, 0.5}.apply(ColorControls{0.04, 1.3, 1.1}.apply(image));
        break;
    case DocumentFilterMode::blackAndWhite:
        // Grey comes first, so contrast acts on the luma and saturation stays neutral at 1.0. No
        // threshold is applied here, so shades between black and white can remain.
        result = ColorControls{0.08, 1.75, 1.0}.apply(luma(image));
        break;
    case DocumentFilterMode::grayscale:
        result = ColorControls{0.0, 1.15, 1.0}.apply(noir(image));
        break;
    }
    // A step that could not get its pixels leaves a null image; the unfiltered page is returned
    // then, so the caller does not lose it.
    if (result.isNull())
        return image;
    result.setDevicePixelRatio(1.0);
    return result;
}

QImage rotateClockwise(const QImage& image)
{
    if (image.isNull())
        return image;
    QImage source = image;
    if (!wholePixelType(source)) // 1-bit pictures
        source = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Asked again because the conversion may have changed the depth. A failed conversion leaves a
    // null image, which ends here too.
    const std::optional<int> type = wholePixelType(source);
    if (source.isNull() || !type)
        return image;
    QImage turned(source.height(), source.width(), source.format());
    if (turned.isNull())
        return image;
    // Indexed pixels are only positions in the colour table, so the turned picture needs the same
    // table to show the same colours.
    if (source.format() == QImage::Format_Indexed8)
        turned.setColorTable(source.colorTable());
    try {
        const cv::Mat input(source.height(), source.width(), *type, const_cast<uchar*>(source.constBits()),
                            size_t(source.bytesPerLine()));
        cv::Mat output = matOf(turned, *type);
        // A pixel (x, y) lands at (height − 1 − y, x): in a picture 3 rows high, row 0 becomes
        // column 2.
        cv::rotate(input, output, cv::ROTATE_90_CLOCKWISE);
        if (output.data != turned.constBits()) // OpenCV reallocated: it did not write into the image
            return image;
    } catch (const cv::Exception& error) {
        qWarning() << "Quarter turn failed:" << error.what();
        return image;
    }
    turned.setDevicePixelRatio(image.devicePixelRatio());
    return turned;
}

} // namespace DocumentPerspectiveTransformer
