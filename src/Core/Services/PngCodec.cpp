#include "Core/Services/PngCodec.h"

#include "Core/Services/PngChunkGuard.h"

#include <QByteArray>
#include <QColorSpace>
#include <QFile>
#include <QSysInfo>

#include <png.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int kSignatureBytes = 8;

// libpng reports an error by a long jump back to the function that armed it; nothing is printed.
void pngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// The open file and libpng's reading state, released however the read ends.
struct PngFile {
    PngFile() = default;
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;
    ~PngFile()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file)
            std::fclose(file);
    }
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// A regular file opened for reading; a FIFO or device is refused before anything is read.
std::FILE* openRegularFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

// What the rows look like once libpng has turned every kind of PNG into 8-bit RGBA.
struct Reduction {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
    bool alpha = false;
    png_uint_32 shrink = 1;
    png_uint_32 outWidth = 0;
    png_uint_32 outHeight = 0;
};

// Reads the header and asks for 8-bit RGBA rows (opaque files get a filler byte). Arms its own
// jump: no object with a destructor lives here.
bool readHeader(png_structp png, png_infop info, Reduction* reduction)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (transparentColour)
        png_set_tRNS_to_alpha(png);
    if (depth == 16)
        png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || transparentColour;
    if (!alpha)
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    // Interlace handling stays off: each pass is read as the small picture it is.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4)
        return false;
    reduction->width = width;
    reduction->height = height;
    reduction->interlaced = interlace != PNG_INTERLACE_NONE;
    reduction->alpha = alpha;
    return true;
}

// (x + x / 255) rounded, the premultiplied channel without a division.
inline quint32 times255Divided(quint32 t)
{
    t += 128;
    return (t + (t >> 8)) >> 8;
}

// Adds `count` pixels of one row, found at x0, x0 + step, …, to the sums of the blocks they fall
// in (`channels` sums a block).
template <typename Sum, bool Alpha>
void addRow(const png_byte* row, png_uint_32 count, png_uint_32 x0, png_uint_32 step, png_uint_32 shrink, Sum* sums)
{
    constexpr int channels = Alpha ? 4 : 3;
    png_uint_32 x = x0;
    png_uint_32 block = x / shrink;
    png_uint_32 nextEdge = (block + 1) * shrink;
    Sum* sum = sums + size_t(block) * channels;
    for (png_uint_32 i = 0; i < count; ++i, x += step, row += 4) {
        while (x >= nextEdge) {
            nextEdge += shrink;
            sum += channels;
        }
        if constexpr (Alpha) {
            const quint32 a = row[3];
            sum[0] += Sum(times255Divided(row[0] * a));
            sum[1] += Sum(times255Divided(row[1] * a));
            sum[2] += Sum(times255Divided(row[2] * a));
            sum[3] += Sum(a);
        } else {
            sum[0] += row[0];
            sum[1] += row[1];
            sum[2] += row[2];
        }
    }
}

// One row of reduced pixels from the sums of its blocks, `blockRows` source rows high.
template <typename Sum, bool Alpha>
void emitRow(const Sum* sums, png_uint_32 blockRows, const Reduction& r, QRgb* out)
{
    constexpr int channels = Alpha ? 4 : 3;
    for (png_uint_32 ox = 0; ox < r.outWidth; ++ox, sums += channels) {
        const quint64 count = quint64(blockRows) * std::min(r.shrink, r.width - ox * r.shrink);
        const auto mean = [count](Sum s) { return int((quint64(s) + count / 2) / count); };
        out[ox] = Alpha ? qRgba(mean(sums[0]), mean(sums[1]), mean(sums[2]), mean(sums[3]))
                        : qRgb(mean(sums[0]), mean(sums[1]), mean(sums[2]));
    }
}

// Reads every row into the reduced picture (a plain file: one row of blocks in `sums` at a time)
// or, for an interlaced file, whose passes each cover the whole picture, adds every row to the
// sums of all the blocks, which the caller turns into pixels. Arms its own jump: no object with a
// destructor lives here.
template <typename Sum, bool Alpha>
bool readRows(png_structp png, const Reduction& r, png_byte* row, Sum* sums, uchar* out, qsizetype outStride)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    constexpr int channels = Alpha ? 4 : 3;
    const size_t rowSums = size_t(r.outWidth) * channels;
    if (!r.interlaced) {
        for (png_uint_32 oy = 0; oy < r.outHeight; ++oy) {
            std::fill(sums, sums + rowSums, Sum(0));
            const png_uint_32 blockRows = std::min(r.shrink, r.height - oy * r.shrink);
            for (png_uint_32 i = 0; i < blockRows; ++i) {
                png_read_row(png, row, nullptr);
                addRow<Sum, Alpha>(row, r.width, 0, 1, r.shrink, sums);
            }
            emitRow<Sum, Alpha>(sums, blockRows, r, reinterpret_cast<QRgb*>(out + oy * outStride));
        }
        return true;
    }
    std::fill(sums, sums + rowSums * r.outHeight, Sum(0));
    for (int pass = 0; pass < 7; ++pass) {
        const png_uint_32 columns = PNG_PASS_COLS(r.width, pass);
        const png_uint_32 rows = PNG_PASS_ROWS(r.height, pass);
        if (columns == 0 || rows == 0)
            continue; // libpng skips empty passes too
        for (png_uint_32 i = 0; i < rows; ++i) {
            png_read_row(png, row, nullptr);
            const png_uint_32 y = PNG_PASS_START_ROW(pass) + (i << PNG_PASS_ROW_SHIFT(pass));
            addRow<Sum, Alpha>(row, columns, PNG_PASS_START_COL(pass), png_uint_32(1) << PNG_PASS_COL_SHIFT(pass),
                               r.shrink, sums + size_t(y / r.shrink) * rowSums);
        }
    }
    return true;
}

QImage::Format formatOf(const Reduction& r)
{
    return r.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

template <typename Sum, bool Alpha>
std::optional<QImage> reducePlain(png_structp png, const Reduction& r)
{
    constexpr int channels = Alpha ? 4 : 3;
    QImage out(int(r.outWidth), int(r.outHeight), formatOf(r));
    if (out.isNull())
        return std::nullopt;
    try {
        std::vector<png_byte> row(size_t(r.width) * 4);
        std::vector<Sum> sums(size_t(r.outWidth) * channels);
        if (!readRows<Sum, Alpha>(png, r, row.data(), sums.data(), out.bits(), out.bytesPerLine()))
            return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return out;
}

void freePixels(void* pixels)
{
    std::free(pixels);
}

// The sums of every block become the reduced picture in their own memory, row after row: a row
// of pixels (four bytes each) never reaches the sums of the rows after it (at least six bytes a
// block), so the picture needs no memory of its own beside the sums, and the sums' surplus is
// handed back once it is made.
template <typename Sum, bool Alpha>
std::optional<QImage> reduceInterlaced(png_structp png, const Reduction& r)
{
    constexpr int channels = Alpha ? 4 : 3;
    static_assert(channels * sizeof(Sum) > sizeof(QRgb));
    const size_t rowSums = size_t(r.outWidth) * channels;
    const size_t rowBytes = size_t(r.outWidth) * sizeof(QRgb);
    void* block = std::malloc(rowSums * r.outHeight * sizeof(Sum));
    if (!block)
        return std::nullopt;
    auto* sums = static_cast<Sum*>(block);
    try {
        std::vector<png_byte> row(size_t(r.width) * 4);
        std::vector<QRgb> pixels(r.outWidth);
        if (!readRows<Sum, Alpha>(png, r, row.data(), sums, nullptr, 0)) {
            std::free(block);
            return std::nullopt;
        }
        // A whole row is read before it is written: the first rows overlap their own sums.
        for (png_uint_32 oy = 0; oy < r.outHeight; ++oy) {
            emitRow<Sum, Alpha>(sums + size_t(oy) * rowSums, std::min(r.shrink, r.height - oy * r.shrink), r,
                                pixels.data());
            std::memcpy(static_cast<uchar*>(block) + size_t(oy) * rowBytes, pixels.data(), rowBytes);
        }
    } catch (const std::bad_alloc&) {
        std::free(block);
        return std::nullopt;
    }
    // Shrinking keeps the picture in place; should it fail, the larger block still holds it.
    void* picture = std::realloc(block, rowBytes * r.outHeight);
    if (!picture)
        picture = block;
    QImage out(static_cast<uchar*>(picture), int(r.outWidth), int(r.outHeight), qsizetype(rowBytes), formatOf(r),
               freePixels, picture);
    if (out.isNull()) {
        std::free(picture);
        return std::nullopt;
    }
    return out;
}

template <typename Sum, bool Alpha>
std::optional<QImage> reduce(png_structp png, const Reduction& r)
{
    return r.interlaced ? reduceInterlaced<Sum, Alpha>(png, r) : reducePlain<Sum, Alpha>(png, r);
}

} // namespace

namespace PngCodec {

namespace {

void appendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}
void flushNothing(png_structp) {}

// Writes `image` (RGB32, ARGB32 or Grayscale8) into `out`. Arms its own jump: no object with a
// destructor lives here.
bool writeQuick(png_structp png, png_infop info, const QImage* image, const QByteArray* profile, QByteArray* out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, appendPngBytes, flushNothing);
    const QImage::Format format = image->format();
    const int colorType = format == QImage::Format_Grayscale8 ? PNG_COLOR_TYPE_GRAY
                          : format == QImage::Format_ARGB32   ? PNG_COLOR_TYPE_RGB_ALPHA
                                                              : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, png_uint_32(image->width()), png_uint_32(image->height()), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image->dotsPerMeterX() > 0 || image->dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(std::max(0, image->dotsPerMeterX())),
                     png_uint_32(std::max(0, image->dotsPerMeterY())), PNG_RESOLUTION_METER);
    if (!profile->isEmpty())
        png_set_iCCP(png, info, "icc", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(profile->constData()), png_uint_32(profile->size()));
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
    png_set_compression_strategy(png, Z_RLE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    // QImage's 32-bit pixels are 0xAARRGGBB words: B, G, R, A in memory on little-endian machines.
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if (colorType != PNG_COLOR_TYPE_GRAY) {
        if (littleEndian)
            png_set_bgr(png);
        else if (colorType == PNG_COLOR_TYPE_RGB_ALPHA)
            png_set_swap_alpha(png);
        if (colorType == PNG_COLOR_TYPE_RGB)
            png_set_filler(png, 0, littleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    }
    for (int y = 0; y < image->height(); ++y)
        png_write_row(png, image->constScanLine(y));
    png_write_end(png, info);
    return true;
}

} // namespace

QByteArray encodeQuick(const QImage& source)
{
    if (source.isNull())
        return {};
    QImage image = source;
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 && format != QImage::Format_Grayscale8)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const QColorSpace space = image.colorSpace();
    const QByteArray profile = space.isValid() && space != QColorSpace::SRgb ? space.iccProfile() : QByteArray();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    QByteArray bytes;
    // Filtered, run-length coded pixels rarely take more than the raw ones.
    bytes.reserve(qsizetype(image.bytesPerLine()) * image.height() / 2);
    const bool written = info && writeQuick(png, info, &image, &profile, &bytes);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return written ? bytes : QByteArray();
}

bool isPngFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(kSignatureBytes);
    return head.size() == kSignatureBytes
           && png_sig_cmp(reinterpret_cast<png_const_bytep>(head.constData()), 0, kSignatureBytes) == 0;
}

std::optional<QImage> decodeReduced(const QString& path, int shrink, qint64 maxPixels)
{
    PngFile f;
    f.file = openRegularFile(path);
    if (!f.file)
        return std::nullopt;
    png_byte signature[kSignatureBytes] = {};
    if (std::fread(signature, 1, kSignatureBytes, f.file) != kSignatureBytes
        || png_sig_cmp(signature, 0, kSignatureBytes) != 0)
        return std::nullopt;
    f.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!f.png)
        return std::nullopt;
    f.info = png_create_info_struct(f.png);
    if (!f.info)
        return std::nullopt;
    png_init_io(f.png, f.file);
    png_set_sig_bytes(f.png, kSignatureBytes);
    // Debian's libpng leaves ancillary chunks unbounded: libpng's own defaults bound them here.
    png_set_chunk_malloc_max(f.png, PngChunkGuard::maxAncillaryChunkBytes);
    png_set_chunk_cache_max(f.png, 1000);

    Reduction r;
    if (!readHeader(f.png, f.info, &r) || r.width == 0 || r.height == 0
        || qint64(r.width) * qint64(r.height) > maxPixels)
        return std::nullopt;
    r.shrink = png_uint_32(std::clamp(shrink, 1, maxShrink));
    r.outWidth = (r.width + r.shrink - 1) / r.shrink;
    r.outHeight = (r.height + r.shrink - 1) / r.shrink;

    // A block of 16 x 16 pixels sums to at most 65280: interlaced files, which keep a sum for
    // every block, keep them in 16 bits while blocks are that small.
    const bool narrow = r.interlaced && r.shrink <= 16;
    std::optional<QImage> reduced =
        narrow ? (r.alpha ? reduce<quint16, true>(f.png, r) : reduce<quint16, false>(f.png, r))
               : (r.alpha ? reduce<quint32, true>(f.png, r) : reduce<quint32, false>(f.png, r));
    if (!reduced)
        return std::nullopt;
    QImage& out = *reduced;

    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(f.png, f.info, &name, &compression, &profile, &length) == PNG_INFO_iCCP && profile && length > 0) {
        const QColorSpace space =
            QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length)));
        if (space.isValid())
            out.setColorSpace(space);
    } else if (png_get_valid(f.png, f.info, PNG_INFO_sRGB)) {
        out.setColorSpace(QColorSpace::SRgb);
    }
    return reduced;
}

} // namespace PngCodec
