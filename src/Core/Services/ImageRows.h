#pragma once

#include <QImage>
#include <QtGlobal>

#include <functional>

// The rows of a picture, taken once, so worker threads never call into the shared QImage
// (whose scanLine() counts detaches without a lock). The picture must outlive the rows.
struct ImageRows {
    uchar* bits = nullptr;
    qsizetype stride = 0;
    int width = 0;
    int height = 0;

    ImageRows() = default;
    explicit ImageRows(QImage& image)
        : bits(image.bits()), stride(image.bytesPerLine()), width(image.width()), height(image.height())
    {
    }
    // Rows only to read from: no copy of a shared picture is made, and writing through them is
    // not allowed.
    static ImageRows readOnly(const QImage& image)
    {
        ImageRows rows;
        rows.bits = const_cast<uchar*>(image.constBits());
        rows.stride = image.bytesPerLine();
        rows.width = image.width();
        rows.height = image.height();
        return rows;
    }
    // Row `y` of a 32-bit picture.
    QRgb* row(int y) const { return reinterpret_cast<QRgb*>(bits + stride * y); }
    // Row `y` of an 8-bit picture.
    uchar* bytes(int y) const { return bits + stride * y; }
};

// Row-parallel work over pictures, shared by every filter that runs on OpenCV's pool.
namespace ImageRowParallel {

// Sets OpenCV's thread count once for the process, to half the cores: its pool and the program's
// own pools (batch lanes, previews, thumbnails) run side by side, and a full-width pool under each
// of them would oversubscribe a small machine.
void configureThreads();

// Calls `stripe(first, end)` for ranges of rows that together cover 0 ≤ y < height, spread over
// OpenCV's pool in stripes of about 64 K pixels. Returns when every stripe is done.
void forEachStripe(int width, int height, const std::function<void(int first, int end)>& stripe);

} // namespace ImageRowParallel

// Calls `row(y)` for every row of `image`, the rows spread as forEachStripe spreads them.
template <typename RowFunction>
void forEachImageRow(const ImageRows& image, RowFunction row)
{
    ImageRowParallel::forEachStripe(image.width, image.height, [&row](int first, int end) {
        for (int y = first; y < end; ++y)
            row(y);
    });
}
