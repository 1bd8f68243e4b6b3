/*
 * Sharpens by comparing each pixel's luma with a blurred copy and adding the scaled difference to
 * the pixel. The QImage overload handles grey pictures itself; for others it settles the format,
 * computes the luma and hands both to the row-based overload. The blur is finished before any row
 * is changed, so the row workers share only data they read and each writes its own rows.
 */
#include "Core/Services/ImageUnsharpMask.h"

#include "Core/Services/ImageRows.h"
#include "Core/Services/Rec709Luma.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Wraps the rows without copying, so the picture's memory must outlive the returned Mat.
cv::Mat grayMat(const ImageRows& rows)
{
    return cv::Mat(rows.height, rows.width, CV_8UC1, rows.bits, size_t(rows.stride));
}

// amount × (luma − blurred luma), indexed by the difference + 255.
std::array<int, 511> shiftTable(double amount)
{
    std::array<int, 511> delta{};
    // Differences of 8-bit values span -255 to 255, hence 511 entries; with amount 1.5 a
    // difference of -10 is stored at index 245 as -15.
    for (int d = -255; d <= 255; ++d)
        delta[size_t(d + 255)] = int(std::lround(amount * d));
    return delta;
}

} // namespace

bool UnsharpMask::isActive() const
{
    // Infinity would pass the comparison with zero, so finiteness is tested separately.
    return std::isfinite(radius) && radius > 0 && std::isfinite(amount) && amount > 0;
}

void UnsharpMask::apply(const ImageRows& pixels, const ImageRows& luma) const
{
    if (!isActive() || pixels.width <= 0 || pixels.height <= 0)
        return;
    const std::array<int, 511> delta = shiftTable(std::min(amount, 4.0));
    cv::Mat blurred;
    // The empty size lets OpenCV derive the kernel from the radius; replicating the border keeps
    // the picture's edges from being blended with black.
    cv::GaussianBlur(grayMat(luma), blurred, cv::Size(), radius, radius, cv::BORDER_REPLICATE);
    forEachImageRow(pixels, [&](int y) {
        QRgb* row = pixels.row(y);
        const quint8* sharp = luma.bytes(y);
        const quint8* soft = blurred.ptr<quint8>(y);
        const int width = pixels.width;
        for (int x = 0; x < width; ++x) {
            // No early exit for a zero shift: on a photo's noise that branch is a coin toss.
            const int shift = delta[size_t(int(sharp[x]) - int(soft[x]) + 255)];
            const QRgb p = row[x];
            // The same shift goes to all three channels and the alpha byte is kept. Each channel
            // is clamped, so red 240 with shift 30 ends at 255 instead of spilling into alpha.
            row[x] = (p & 0xff000000u) | (QRgb(std::clamp(qRed(p) + shift, 0, 255)) << 16)
                     | (QRgb(std::clamp(qGreen(p) + shift, 0, 255)) << 8) | QRgb(std::clamp(qBlue(p) + shift, 0, 255));
        }
    });
}

QImage UnsharpMask::apply(QImage image) const
{
    if (image.isNull())
        return {};
    if (image.format() == QImage::Format_Grayscale8) {
        if (!isActive())
            return image;
        // Taking the rows detaches a shared picture here, before the workers start.
        const ImageRows rows(image);
        const std::array<int, 511> delta = shiftTable(std::min(amount, 4.0));
        cv::Mat blurred;
        cv::GaussianBlur(grayMat(rows), blurred, cv::Size(), radius, radius, cv::BORDER_REPLICATE);
        forEachImageRow(rows, [&](int y) {
            uchar* row = rows.bytes(y);
            const quint8* soft = blurred.ptr<quint8>(y);
            for (int x = 0; x < rows.width; ++x)
                row[x] = uchar(std::clamp(row[x] + delta[size_t(int(row[x]) - int(soft[x]) + 255)], 0, 255));
        });
        return image;
    }
    // Plain ARGB32 rather than premultiplied, so colours can be shifted without regard to alpha.
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.format() != format)
        image = image.convertToFormat(format);
    if (image.isNull() || !isActive())
        return image;
    // Taken only after the conversion, which may replace the pixel buffer.
    const ImageRows pixels(image);
    QImage lumaImage(image.width(), image.height(), QImage::Format_Grayscale8);
    if (lumaImage.isNull())
        return image;
    const ImageRows luma(lumaImage);
    // The whole luma plane must be ready before apply, because the blur reads neighbouring rows.
    forEachImageRow(pixels, [&](int y) {
        const QRgb* row = pixels.row(y);
        uchar* out = luma.bytes(y);
        for (int x = 0; x < pixels.width; ++x)
            out[x] = uchar(Rec709Luma::of(qRed(row[x]), qGreen(row[x]), qBlue(row[x])));
    });
    apply(pixels, luma);
    return image;
}
