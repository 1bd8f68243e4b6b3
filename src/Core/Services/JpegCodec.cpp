#include "Core/Services/JpegCodec.h"

#include "Core/Services/ProcessingError.h"
#include "Core/Services/SteadyFileReader.h"

#include <QFile>
#include <QScopeGuard>
#include <QSysInfo>

#include <turbojpeg.h>
// After turbojpeg.h: jpeglib.h needs the standard types declared first.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <csetjmp>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct TurboHandleDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboHandle = std::unique_ptr<void, TurboHandleDeleter>;

// QImage's RGB32 is 0xffRRGGBB in native byte order.
int nativeRgb32PixelFormat()
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
}

// The example tables of the JPEG standard (Annex K), natural order.
constexpr unsigned int kLuminanceTable[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                              14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                              18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                              49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr unsigned int kChrominanceTable[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                                24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                                99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                                99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Optimised Huffman tables keep every coefficient of the picture until the end (three bytes a
// pixel at 4:2:0, six at 4:4:4): worth it for a camera photo, not for a huge picture.
constexpr qint64 kOptimizedCodingPixels = 24'000'000;

struct JpegErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jumpOnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->jump, 1);
}
void ignoreJpegMessage(j_common_ptr, int) {}

// The encoder's output gathered in a byte array of its own: a run stopped half way leaves
// nothing behind to free (the library's memory destination hands its grown buffer back only
// once the run ends).
struct ByteArrayDestination {
    jpeg_destination_mgr manager{};
    QByteArray bytes;
    static constexpr qsizetype kStep = 1 << 16;

    void attach(j_compress_ptr info)
    {
        manager.init_destination = [](j_compress_ptr c) {
            auto* self = reinterpret_cast<ByteArrayDestination*>(c->dest);
            self->bytes.resize(kStep);
            self->manager.next_output_byte = reinterpret_cast<JOCTET*>(self->bytes.data());
            self->manager.free_in_buffer = size_t(kStep);
        };
        manager.empty_output_buffer = [](j_compress_ptr c) -> boolean {
            // Called with the whole buffer full, whatever free_in_buffer says.
            auto* self = reinterpret_cast<ByteArrayDestination*>(c->dest);
            const qsizetype used = self->bytes.size();
            self->bytes.resize(used + std::max(kStep, used / 2));
            self->manager.next_output_byte = reinterpret_cast<JOCTET*>(self->bytes.data() + used);
            self->manager.free_in_buffer = size_t(self->bytes.size() - used);
            return TRUE;
        };
        manager.term_destination = [](j_compress_ptr c) {
            auto* self = reinterpret_cast<ByteArrayDestination*>(c->dest);
            self->bytes.resize(self->bytes.size() - qsizetype(self->manager.free_in_buffer));
        };
        info->dest = &manager;
    }
};
static_assert(offsetof(ByteArrayDestination, manager) == 0);

// Compresses `image` (RGB32 or Grayscale8) into `destination`. Arms its own jump: no object with a
// destructor lives here.
bool compressFitted(jpeg_compress_struct* info, JpegErrorJump* error, const QImage* image, const unsigned int* tables,
                    QSize chromaBlock, ByteArrayDestination* destination)
{
    if (setjmp(error->jump)) {
        jpeg_destroy_compress(info);
        return false;
    }
    jpeg_create_compress(info);
    destination->attach(info);
    const bool grey = image->format() == QImage::Format_Grayscale8;
    info->image_width = JDIMENSION(image->width());
    info->image_height = JDIMENSION(image->height());
    info->input_components = grey ? 1 : 4;
    info->in_color_space =
        grey ? JCS_GRAYSCALE : (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB);
    jpeg_set_defaults(info); // YCbCr with 2 x 2 luminance samples to each colour sample
    if (!grey) {
        info->comp_info[0].h_samp_factor = chromaBlock.width();
        info->comp_info[0].v_samp_factor = chromaBlock.height();
    }
    info->dct_method = JDCT_FLOAT;
    info->optimize_coding = qint64(image->width()) * image->height() <= kOptimizedCodingPixels ? TRUE : FALSE;
    jpeg_add_quant_table(info, 0, tables, 100, TRUE);
    jpeg_add_quant_table(info, 1, tables + 64, 100, TRUE);
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height) {
        JSAMPROW row = const_cast<uchar*>(image->constScanLine(int(info->next_scanline)));
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    jpeg_destroy_compress(info);
    return true;
}

// A JPEG file's bytes for the decoder, read whole into memory and never mapped: another program
// may cut the file short while it is decoded, which would kill a mapping's reader. Files too
// small to be a JPEG, too large for the library's length type or for the pixels allowed are
// refused; one that changes while it is read throws ProcessingError::unreadableFile saying so.
struct JpegFileBytes {
    QByteArray copy;
    const uchar* data = nullptr;
    qint64 size = 0;

    bool open(const QString& path, qint64 maxPixels)
    {
        // Compressed data at the highest quality stays well under three bytes a pixel; markers,
        // metadata and an embedded preview come on top.
        // (Far within the library's unsigned long length.)
        const qint64 bound = std::min<qint64>(maxPixels, qint64(1) << 34) * 4 + (64 << 20);
        try {
            copy = SteadyFileReader::readAll(path, bound);
        } catch (const ProcessingError& e) {
            // A refusal that says why (changed while read, gone, not permitted) reaches the
            // tool; a file over the bound is simply no JPEG this decoder takes.
            if (!e.reason().isEmpty())
                throw;
            return false;
        }
        size = copy.size();
        if (size < 4)
            return false;
        data = reinterpret_cast<const uchar*>(copy.constData());
        return true;
    }
};

} // namespace

namespace JpegCodec {

QByteArray encodeFitted(const QImage& source, double fraction, QSize chromaBlock)
{
    if (chromaBlock.width() < 1 || chromaBlock.width() > 4 || chromaBlock.height() < 1 || chromaBlock.height() > 4)
        chromaBlock = halfChroma;
    if (source.isNull())
        return {};
    QImage image = source;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32
        && image.format() != QImage::Format_Grayscale8)
        image = image.convertToFormat(QImage::Format_RGB32); // the alpha byte of ARGB32 is skipped
    if (image.isNull())
        return {};
    // The encoder's own curve (5000 / q below 50, 200 - 2q from 50) through fractional q.
    const double quality = std::isfinite(fraction) ? std::clamp(fraction * 100.0, 1.0, 100.0) : 1.0;
    const double scale = quality < 50 ? 5000.0 / quality : 200.0 - 2.0 * quality;
    unsigned int tables[128];
    for (int i = 0; i < 128; ++i) {
        const unsigned int basic = i < 64 ? kLuminanceTable[i] : kChrominanceTable[i - 64];
        tables[i] = unsigned(std::clamp(std::floor((basic * scale + 50.0) / 100.0), 1.0, 255.0));
    }
    jpeg_compress_struct info{};
    JpegErrorJump error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOnJpegError;
    error.manager.emit_message = ignoreJpegMessage;
    ByteArrayDestination destination;
    if (!compressFitted(&info, &error, &image, tables, chromaBlock, &destination))
        return {};
    return destination.bytes;
}

qint64 encodedBytesAtLeast(QSize size, bool grey, QSize chromaBlock)
{
    if (size.isEmpty())
        return 0;
    if (chromaBlock.width() < 1 || chromaBlock.width() > 4 || chromaBlock.height() < 1 || chromaBlock.height() > 4)
        chromaBlock = halfChroma;
    const auto blocks = [&](int across, int down) {
        return ((qint64(size.width()) + 8 * across - 1) / (8 * across))
               * ((qint64(size.height()) + 8 * down - 1) / (8 * down));
    };
    const qint64 luminance = blocks(1, 1);
    const qint64 colour = grey ? 0 : 2 * blocks(chromaBlock.width(), chromaBlock.height());
    // The standard tables (jpeg_set_defaults): luminance DC 0 takes "00" and its end of block
    // "1010"; colour DC 0 "00" and end of block "00". Optimised tables give no code under a bit.
    const bool standardTables = qint64(size.width()) * size.height() > kOptimizedCodingPixels;
    const qint64 bits = standardTables ? luminance * 6 + colour * 4 : (luminance + colour) * 2;
    return bits / 8;
}

int qualityFromFraction(double fraction)
{
    if (!std::isfinite(fraction))
        return 1;
    return int(qBound(1.0, std::round(fraction * 100.0), 100.0));
}

QByteArray encode(const QImage& source, int quality)
{
    if (source.isNull())
        return {};
    QImage image = source;
    int pixelFormat = nativeRgb32PixelFormat();
    int subsampling = quality >= 90 ? TJSAMP_444 : TJSAMP_420;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32: // the alpha byte is skipped: callers flatten first
        break;
    case QImage::Format_Grayscale8:
        pixelFormat = TJPF_GRAY;
        subsampling = TJSAMP_GRAY;
        break;
    default:
        image = image.convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            return {};
    }
    TurboHandle handle(tjInitCompress());
    if (!handle)
        return {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int result =
        tjCompress2(handle.get(), image.constBits(), image.width(), int(image.bytesPerLine()), image.height(),
                    pixelFormat, &buffer, &size, subsampling, qBound(1, quality, 100), 0);
    QByteArray bytes;
    if (result == 0 && buffer && size > 0)
        bytes = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    tjFree(buffer);
    return bytes;
}

std::optional<QSize> chromaSampling(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The frame header sits before the scans; tables and metadata rarely pass 256 KB.
    const QByteArray head = file.read(256 * 1024);
    TurboHandle handle(tjInitDecompress());
    int width = 0, height = 0, subsampling = -1, colorspace = 0;
    if (!handle || head.isEmpty()
        || tjDecompressHeader3(handle.get(), reinterpret_cast<const unsigned char*>(head.constData()),
                               static_cast<unsigned long>(head.size()), &width, &height, &subsampling, &colorspace)
               != 0
        || subsampling < 0 || subsampling >= TJ_NUMSAMP || subsampling == TJSAMP_GRAY || colorspace != TJCS_YCbCr)
        return std::nullopt;
    return QSize(tjMCUWidth[subsampling] / 8, tjMCUHeight[subsampling] / 8);
}

namespace {
// Reads the header from `file` up to the first scan; false when it is no JPEG. Arms its own jump:
// no object with a destructor lives here.
bool readHeaderFrom(jpeg_decompress_struct* info, JpegErrorJump* error, FILE* file)
{
    if (setjmp(error->jump))
        return false;
    jpeg_stdio_src(info, file);
    return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK;
}
} // namespace

std::optional<qint64> decoderHeldBytes(const QString& path)
{
    // Read through a stream, a buffer at a time: metadata before the first scan may be long.
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rbe");
    if (!file)
        return std::nullopt;
    const auto closeFile = qScopeGuard([file] { std::fclose(file); });
    jpeg_decompress_struct info{};
    JpegErrorJump error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOnJpegError;
    error.manager.emit_message = ignoreJpegMessage;
    jpeg_create_decompress(&info);
    const auto destroy = qScopeGuard([&info] { jpeg_destroy_decompress(&info); });
    if (!readHeaderFrom(&info, &error, file))
        return std::nullopt;
    if (!jpeg_has_multiple_scans(&info))
        return 0;
    // The coefficient arrays as the decoder sizes them: each component's blocks rounded up to
    // whole sampling units.
    qint64 bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const auto roundUp = [](qint64 value, qint64 unit) {
            return unit > 0 ? (value + unit - 1) / unit * unit : value;
        };
        bytes += roundUp(component.width_in_blocks, component.h_samp_factor)
                 * roundUp(component.height_in_blocks, component.v_samp_factor) * qint64(sizeof(JBLOCK));
    }
    return bytes;
}

QByteArray withDensity(const QByteArray& jpeg, int dotsPerInch)
{
    if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8)
        return jpeg;
    const auto high = char((dotsPerInch >> 8) & 0xFF);
    const auto low = char(dotsPerInch & 0xFF);
    QByteArray result = jpeg;
    // APP0 "JFIF\0": version at 11, units at 13 (1 = dots per inch), x and y density at 14 and 16.
    if (result.size() >= 18 && uchar(result[2]) == 0xFF && uchar(result[3]) == 0xE0
        && result.mid(6, 5) == QByteArray("JFIF\0", 5)) {
        result[13] = 1;
        result[14] = high;
        result[15] = low;
        result[16] = high;
        result[17] = low;
        return result;
    }
    const char header[] = {char(0xFF), char(0xE0), 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 1, high, low, high, low, 0, 0};
    result.insert(2, header, sizeof header);
    return result;
}

bool isJpegFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(3);
    return head.size() == 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8 && uchar(head[2]) == 0xFF;
}

namespace {

// The smallest downscaling factor whose picture covers `atLeast`; 1/1 when none does.
tjscalingfactor coveringScale(int width, int height, const QSize& atLeast)
{
    tjscalingfactor best{1, 1};
    if (atLeast.isEmpty())
        return best;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num <= 0 || f.denom <= 0 || f.num > f.denom)
            continue;
        if (TJSCALED(width, f) >= atLeast.width() && TJSCALED(height, f) >= atLeast.height()
            && qint64(f.num) * best.denom < qint64(best.num) * f.denom)
            best = f;
    }
    return best;
}

std::optional<QImage> decodeFile(const QString& path, qint64 maxPixels, const QSize& atLeast, bool* isCmyk,
                                 QImage* recycled)
{
    if (isCmyk)
        *isCmyk = false;
    JpegFileBytes input;
    if (!input.open(path, maxPixels))
        return std::nullopt;
    const uchar* data = input.data;
    const qint64 size = input.size;
    TurboHandle handle(tjInitDecompress());
    if (!handle)
        return std::nullopt;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                            &colorspace)
        != 0)
        return std::nullopt;
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
        if (isCmyk)
            *isCmyk = true;
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || qint64(width) * height > maxPixels)
        return std::nullopt;
    const tjscalingfactor scale = coveringScale(width, height, atLeast);
    const int scaledWidth = TJSCALED(width, scale), scaledHeight = TJSCALED(height, scale);
    QImage image;
    if (recycled && recycled->size() == QSize(scaledWidth, scaledHeight) && recycled->format() == QImage::Format_RGB32
        && recycled->isDetached())
        image = std::exchange(*recycled, QImage());
    else
        image = QImage(scaledWidth, scaledHeight, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    // A warning (a truncated or corrupt stream) stops the decoder: a grey half picture is
    // no photo to compress.
    if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), image.bits(), scaledWidth,
                      int(image.bytesPerLine()), scaledHeight, nativeRgb32PixelFormat(), TJFLAG_STOPONWARNING)
        != 0)
        return std::nullopt;
    return image;
}

} // namespace

namespace {

// The rows between the decoding thread and the encoding one: a ring of `ringRows` rows, row y in
// slot y % ringRows, written by the decoder until the encoder is a whole ring behind.
struct RowRing {
    std::vector<uchar> rows;
    size_t stride = 0;
    int ringRows = 0;
    std::mutex mutex;
    std::condition_variable changed;
    int decoded = 0; // rows the decoder has finished
    int encoded = 0; // rows the encoder has finished
    bool failed = false;

    uchar* row(int y) { return rows.data() + size_t(y % ringRows) * stride; }
    // Waits until row `y` may be written; false when the other side failed.
    bool roomFor(int y)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return failed || y - encoded < ringRows; });
        return !failed;
    }
    // Waits until row `y` has been decoded; false when the other side failed.
    bool decodedRow(int y)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return failed || decoded > y; });
        return decoded > y;
    }
    void advance(int* counter, int to)
    {
        {
            const std::lock_guard lock(mutex);
            *counter = to;
        }
        changed.notify_all();
    }
    void fail()
    {
        {
            const std::lock_guard lock(mutex);
            failed = true;
        }
        changed.notify_all();
    }
};

// A warning (a truncated or corrupt stream) stops the decoder, as TJFLAG_STOPONWARNING does.
void jumpOnJpegWarning(j_common_ptr info, int level)
{
    if (level < 0)
        std::longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->jump, 1);
}

// Reads the header of the stream in memory; false when it is no JPEG. Arms its own jump: no object
// with a destructor lives here.
bool readJpegHeader(jpeg_decompress_struct* info, JpegErrorJump* error, const uchar* data, unsigned long size)
{
    if (setjmp(error->jump))
        return false;
    jpeg_mem_src(info, data, size);
    return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK;
}

// Decodes every row into the ring, as tjDecompress2 decodes (accurate transform, smooth
// upsampling, BGRX or XRGB), then reads to the end of the stream. Arms its own jump.
bool decodeIntoRing(jpeg_decompress_struct* info, JpegErrorJump* error, RowRing* ring)
{
    if (setjmp(error->jump))
        return false;
    info->out_color_space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_start_decompress(info);
    while (info->output_scanline < info->output_height) {
        const int y = int(info->output_scanline);
        if (!ring->roomFor(y))
            return false;
        JSAMPROW row = ring->row(y);
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            return false;
        ring->advance(&ring->decoded, y + 1);
    }
    jpeg_finish_decompress(info);
    return true;
}

// Encodes the ring's rows as tjCompress2 encodes an RGB32 picture at `quality` (the fast integer
// transform below 96, 4:4:4 from 90, else 4:2:0). Arms its own jump.
bool encodeFromRing(jpeg_compress_struct* info, JpegErrorJump* error, int width, int height, int quality, RowRing* ring,
                    ByteArrayDestination* destination)
{
    if (setjmp(error->jump))
        return false;
    destination->attach(info);
    info->image_width = JDIMENSION(width);
    info->image_height = JDIMENSION(height);
    info->input_components = 4;
    info->in_color_space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    info->dct_method = quality >= 96 ? JDCT_ISLOW : JDCT_FASTEST;
    jpeg_set_colorspace(info, JCS_YCbCr);
    const int sampling = quality >= 90 ? 1 : 2;
    info->comp_info[0].h_samp_factor = sampling;
    info->comp_info[0].v_samp_factor = sampling;
    for (int c = 1; c < 3; ++c) {
        info->comp_info[c].h_samp_factor = 1;
        info->comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height) {
        const int y = int(info->next_scanline);
        if (!ring->decodedRow(y))
            return false;
        JSAMPROW row = ring->row(y);
        jpeg_write_scanlines(info, &row, 1);
        ring->advance(&ring->encoded, y + 1);
    }
    jpeg_finish_compress(info);
    return true;
}

} // namespace

std::optional<QByteArray> recompress(const QString& path, qint64 maxPixels, int quality, bool* isCmyk)
{
    if (isCmyk)
        *isCmyk = false;
    quality = qBound(1, quality, 100);
    JpegFileBytes input;
    if (!input.open(path, maxPixels))
        return std::nullopt;
    const uchar* data = input.data;
    const qint64 size = input.size;

    jpeg_decompress_struct decoder{};
    JpegErrorJump decodeError{};
    decoder.err = jpeg_std_error(&decodeError.manager);
    decodeError.manager.error_exit = jumpOnJpegError;
    decodeError.manager.emit_message = jumpOnJpegWarning;
    jpeg_create_decompress(&decoder);
    const auto destroyDecoder = qScopeGuard([&] { jpeg_destroy_decompress(&decoder); });
    if (!readJpegHeader(&decoder, &decodeError, data, static_cast<unsigned long>(size)))
        return std::nullopt;
    if (decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK) {
        if (isCmyk)
            *isCmyk = true;
        return std::nullopt;
    }
    const int width = int(decoder.image_width), height = int(decoder.image_height);
    if (width <= 0 || height <= 0 || qint64(width) * height > maxPixels)
        return std::nullopt;

    RowRing ring;
    ring.stride = size_t(width) * 4;
    // Two MCU rows of the tallest sampling and more: the encoder takes rows a band at a time.
    ring.ringRows = std::min(height, 64);
    try {
        ring.rows.resize(ring.stride * size_t(ring.ringRows));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    bool decoded = false;
    std::thread decoding;
    try {
        decoding = std::thread([&] {
            decoded = decodeIntoRing(&decoder, &decodeError, &ring);
            if (!decoded)
                ring.fail();
        });
    } catch (const std::system_error&) {
        // No thread to be had: the whole picture, decoded then encoded, gives the same bytes.
        const std::optional<QImage> image = decode(path, maxPixels, isCmyk);
        QByteArray bytes = image ? encode(*image, quality) : QByteArray();
        return bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(std::move(bytes));
    }
    jpeg_compress_struct encoder{};
    JpegErrorJump encodeError{};
    encoder.err = jpeg_std_error(&encodeError.manager);
    encodeError.manager.error_exit = jumpOnJpegError;
    encodeError.manager.emit_message = ignoreJpegMessage;
    jpeg_create_compress(&encoder);
    ByteArrayDestination destination;
    const bool encoded = encodeFromRing(&encoder, &encodeError, width, height, quality, &ring, &destination);
    if (!encoded)
        ring.fail();
    decoding.join();
    jpeg_destroy_compress(&encoder);
    if (!decoded || !encoded || destination.bytes.isEmpty())
        return std::nullopt;
    return std::move(destination.bytes);
}

std::optional<QImage> decode(const QString& path, qint64 maxPixels, bool* isCmyk, QImage* recycled)
{
    return decodeFile(path, maxPixels, QSize(), isCmyk, recycled);
}

std::optional<QImage> decodeCovering(const QString& path, qint64 maxPixels, const QSize& atLeast, bool* isCmyk)
{
    return decodeFile(path, maxPixels, atLeast, isCmyk, nullptr);
}

} // namespace JpegCodec
