#include "Platform/Vision/DataMatrixReader.h"

#include <QStringDecoder>

#include <dmtx.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace DataMatrixReader {

namespace {

constexpr int kMaxCodes = 32;

struct ImageDeleter {
    void operator()(DmtxImage* image) const { dmtxImageDestroy(&image); }
};
struct DecodeDeleter {
    void operator()(DmtxDecode* decode) const { dmtxDecodeDestroy(&decode); }
};
struct RegionDeleter {
    void operator()(DmtxRegion* region) const { dmtxRegionDestroy(&region); }
};
struct MessageDeleter {
    void operator()(DmtxMessage* message) const { dmtxMessageDestroy(&message); }
};

// CPU time this thread has used, in milliseconds: the search's budget is counted in work done,
// so a busy machine does not cut it short.
qint64 threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The payload's text: UTF-8 where the bytes are that, else the symbology's default, ISO-8859-1.
QString textOf(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// The symbol's box: its four corners mapped from the fitted square into the picture. libdmtx
// counts rows from the bottom.
QRectF boxOf(DmtxRegion* region, int height)
{
    double left = 0, right = 0, top = 0, bottom = 0;
    const DmtxVector2 unit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        DmtxVector2 corner = unit[i];
        dmtxMatrix3VMultiplyBy(&corner, region->fit2raw);
        const double x = corner.X, y = height - 1 - corner.Y;
        left = i ? std::min(left, x) : x;
        right = i ? std::max(right, x) : x;
        top = i ? std::min(top, y) : y;
        bottom = i ? std::max(bottom, y) : y;
    }
    return QRectF(QPointF(left, top), QPointF(right + 1, bottom + 1));
}

} // namespace

QList<BarcodeReader::Reading> read(const QImage& gray)
{
    QList<BarcodeReader::Reading> readings;
    if (gray.isNull() || gray.format() != QImage::Format_Grayscale8 || gray.width() < 8 || gray.height() < 8)
        return readings;
    // libdmtx reads rows packed or with a fixed pad; it never writes to the pixels.
    const std::unique_ptr<DmtxImage, ImageDeleter> image(
        dmtxImageCreate(const_cast<unsigned char*>(gray.constBits()), gray.width(), gray.height(), DmtxPack8bppK));
    if (!image)
        return readings;
    dmtxImageSetProp(image.get(), DmtxPropRowPadBytes, int(gray.bytesPerLine()) - gray.width());
    dmtxImageSetProp(image.get(), DmtxPropImageFlip, DmtxFlipNone);
    const std::unique_ptr<DmtxDecode, DecodeDeleter> decode(dmtxDecodeCreate(image.get(), 1));
    if (!decode)
        return readings;
    // Codes are met early (the search refines from coarse to fine); searching a whole photo to its
    // end takes the library tens of seconds. 0.2 s of CPU a megapixel finds what there is. The
    // library only knows wall-clock limits, so it is given short slices and resumes where it
    // stopped (its scan grid lives in the decode) until the CPU budget is spent.
    const qint64 pixels = qint64(gray.width()) * gray.height();
    const qint64 budgetMs = std::clamp<qint64>(pixels / 5000, 100, 2500);
    const qint64 startMs = threadCpuMs();
    constexpr long kSliceMs = 25;
    while (readings.size() < kMaxCodes) {
        DmtxTime slice = dmtxTimeAdd(dmtxTimeNow(), kSliceMs);
        const std::unique_ptr<DmtxRegion, RegionDeleter> region(dmtxRegionFindNext(decode.get(), &slice));
        if (!region) {
            if (!dmtxTimeExceeded(slice))
                break; // searched the whole picture
            if (threadCpuMs() - startMs >= budgetMs)
                break; // out of time
            continue;
        }
        const std::unique_ptr<DmtxMessage, MessageDeleter> message(
            dmtxDecodeMatrixRegion(decode.get(), region.get(), DmtxUndefined));
        if (!message)
            continue;
        const QByteArray bytes(reinterpret_cast<const char*>(message->output), message->outputIdx);
        const QRectF box = boxOf(region.get(), gray.height());
        const bool seen = std::any_of(readings.cbegin(), readings.cend(), [&](const BarcodeReader::Reading& r) {
            return r.bytes == bytes && r.box.intersects(box);
        });
        if (!seen)
            readings.append({bytes, textOf(bytes), box});
    }
    return readings;
}

} // namespace DataMatrixReader
