/*
 * Reads and writes HEIC/HEIF pictures, converting between libheif's objects and Qt's. Each
 * function that reads a picture or its properties opens the file afresh with openPrimary, which
 * checks the first bytes, parses the container and takes the primary image's handle. Sizes and
 * Exif data come straight from that handle, while the decoding functions pass it, or an embedded
 * thumbnail's, to decodeHandle. The one piece of shared state is the library's initialisation,
 * which has to come before other libheif calls: readers get it through isHeifFile, encode and
 * canEncode ask for it themselves.
 */
#include "Core/Services/HeifImage.h"

#include <QColorSpace>
#include <QFile>
#include <QPointF>

#include <libheif/heif.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The first caller runs heif_init while callers on other threads wait for it to finish; later
// calls return at once.
void ensureInitialized()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

// These deleters let unique_ptr call libheif's own release functions, so the many early returns
// below need no cleanup code.
struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;
using Image = std::unique_ptr<heif_image, ImageDeleter>;

// The order of the members matters: they are destroyed in reverse, so the handle is released
// before the context it came from.
struct Primary {
    Context context;
    Handle handle;
};

// Gives none when any step fails. The caller owns the result and must keep it for as long as it
// uses the handle.
std::optional<Primary> openPrimary(const QString& path)
{
    if (!HeifImage::isHeifFile(path))
        return std::nullopt;
    Primary p;
    p.context.reset(heif_context_alloc());
    if (!p.context)
        return std::nullopt;
    if (heif_context_read_from_file(p.context.get(), QFile::encodeName(path).constData(), nullptr).code
        != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* raw = nullptr;
    if (heif_context_get_primary_image_handle(p.context.get(), &raw).code != heif_error_Ok || !raw)
        return std::nullopt;
    p.handle.reset(raw);
    return p;
}

// The primary image when neither its shown size nor its stored one has more than `maxPixels`.
std::optional<Primary> openPrimaryWithin(const QString& path, qint64 maxPixels)
{
    std::optional<Primary> p = openPrimary(path);
    if (!p)
        return std::nullopt;
    // Held as qint64 so that the products cannot overflow: 50000 x 50000 is 2.5 billion, too much
    // for a 32-bit int. Both sizes are tested because a crop can make the shown picture small
    // while the coded one stays large.
    const qint64 w = heif_image_handle_get_width(p->handle.get());
    const qint64 h = heif_image_handle_get_height(p->handle.get());
    const qint64 iw = heif_image_handle_get_ispe_width(p->handle.get());
    const qint64 ih = heif_image_handle_get_ispe_height(p->handle.get());
    if (w <= 0 || h <= 0 || w * h > maxPixels || iw * ih > maxPixels)
        return std::nullopt;
    return p;
}

// The colour space the image declares: its ICC profile, or its nclx primaries with the sRGB
// curve (a phone's Display P3); none for BT.709 primaries (sRGB's own), HDR curves and no profile.
QColorSpace declaredColorSpace(const heif_image_handle* handle)
{
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        const size_t size = heif_image_handle_get_raw_color_profile_size(handle);
        // The size comes from the file, so anything above 16 MiB (16777216 bytes) is refused
        // before memory is set aside for it.
        if (size == 0 || size > (size_t(1) << 24))
            return {};
        QByteArray profile(qsizetype(size), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok)
            return {};
        return QColorSpace::fromIccProfile(profile);
    }
    if (type != heif_color_profile_type_nclx)
        return {};
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return {};
    QColorSpace space;
    const heif_color_primaries primaries = nclx->color_primaries;
    const heif_transfer_characteristics transfer = nclx->transfer_characteristics;
    // The BT.709 and BT.601 curves and an unspecified one are treated as sRGB's. PQ and HLG are
    // not in the list, so HDR pictures end up without a colour space.
    const bool sRgbLikeCurve = transfer == heif_transfer_characteristic_IEC_61966_2_1
                               || transfer == heif_transfer_characteristic_ITU_R_BT_709_5
                               || transfer == heif_transfer_characteristic_ITU_R_BT_601_6
                               || transfer == heif_transfer_characteristic_unspecified;
    // When this does not hold, space stays invalid and the function returns none. Otherwise the
    // space is built from the white point and primaries in the profile.
    if (sRgbLikeCurve && primaries != heif_color_primaries_ITU_R_BT_709_5
        && primaries != heif_color_primaries_unspecified)
        space = QColorSpace(QPointF(nclx->color_primary_white_x, nclx->color_primary_white_y),
                            QPointF(nclx->color_primary_red_x, nclx->color_primary_red_y),
                            QPointF(nclx->color_primary_green_x, nclx->color_primary_green_y),
                            QPointF(nclx->color_primary_blue_x, nclx->color_primary_blue_y),
                            QColorSpace::TransferFunction::SRgb);
    // The profile has no unique_ptr around it, so it must be freed here; no return may be added
    // between fetching it and this line.
    heif_nclx_color_profile_free(nclx);
    return space.isValid() ? space : QColorSpace();
}

// Decodes `handle` (transforms applied) into a QImage of its own format.
std::optional<QImage> decodeHandle(const heif_image_handle* handle, bool upright = true)
{
    // Alpha decides both the layout asked of libheif and the QImage format. The two must agree, at
    // 4 bytes a pixel with alpha and 3 without, or the row copy below would be wrong.
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    if (options) {
        options->ignore_transformations = upright ? 0 : 1;
        // The structure grows with libheif's versions, and this field exists only from version 2
        // of it.
        if (options->version >= 2)
            options->convert_hdr_to_8bit = 1;
    }
    heif_image* rawImage = nullptr;
    const heif_error error =
        heif_decode_image(handle, &rawImage, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    // Wrapped before the error is looked at, so the image is released on each way out.
    Image image(rawImage);
    if (error.code != heif_error_Ok || !image)
        return std::nullopt;
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* data = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!data || width <= 0 || height <= 0 || stride <= 0)
        return std::nullopt;
    QImage result(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (result.isNull())
        return std::nullopt;
    // Only the pixel bytes of a row are copied, since the two sides pad their rows differently.
    // QImage aligns rows to 4 bytes: 5 RGB pixels take 15 bytes in a 16-byte row, while libheif's
    // row length is its stride.
    const qsizetype rowBytes = qsizetype(width) * (alpha ? 4 : 3);
    for (int y = 0; y < height; ++y)
        std::memcpy(result.scanLine(y), data + qsizetype(y) * stride, size_t(rowBytes));
    // Frees libheif's copy of the pixels before the conversion, which may need another buffer of
    // its own.
    image.reset();
    result.convertTo(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // This only labels the pixels with their colour space; their values are not converted.
    result.setColorSpace(declaredColorSpace(handle));
    return result;
}

// Scales both sides by one factor: 4000 x 3000 with a limit of 1000 gives 1000 x 750. The lower
// bound matters for thin images: 5000 x 20 with a limit of 100 would round to a height of 0 and
// gets 1. Smaller sizes come back unchanged.
QSize fitted(QSize size, int maxSide)
{
    const int longest = qMax(size.width(), size.height());
    if (longest <= maxSide)
        return size;
    const double scale = double(maxSide) / longest;
    return QSize(qBound(1, qRound(size.width() * scale), maxSide), qBound(1, qRound(size.height() * scale), maxSide));
}

} // namespace

namespace HeifImage {

bool isHeifFile(const QString& path)
{
    ensureInitialized();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(64);
    // The opening box's size, type and main brand take up the first 12 bytes, so less than that
    // cannot be judged.
    if (head.size() < 12)
        return false;
    const heif_filetype_result type =
        heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()));
    // An uncertain answer is let through; openPrimary still fails if libheif then cannot parse the
    // file.
    return type == heif_filetype_yes_supported || type == heif_filetype_maybe;
}

std::optional<QSize> storedSize(const QString& path)
{
    const std::optional<Primary> p = openPrimary(path);
    if (!p)
        return std::nullopt;
    // `ispe` is the coded size before any irot/imir/clap transform; libheif's get_width /
    // get_height report the size after them (a quarter turn swaps the two), so they serve only
    // for a file without `ispe`.
    int width = heif_image_handle_get_ispe_width(p->handle.get());
    int height = heif_image_handle_get_ispe_height(p->handle.get());
    // One missing side replaces both, so a width from one source is never paired with a height
    // from the other.
    if (width <= 0 || height <= 0) {
        width = heif_image_handle_get_width(p->handle.get());
        height = heif_image_handle_get_height(p->handle.get());
    }
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return QSize(width, height);
}

// For a picture coded as 4000 x 3000 with a quarter turn this gives 3000 x 4000, where storedSize
// gives 4000 x 3000.
std::optional<QSize> displaySize(const QString& path)
{
    const std::optional<Primary> p = openPrimary(path);
    if (!p)
        return std::nullopt;
    const QSize size(heif_image_handle_get_width(p->handle.get()), heif_image_handle_get_height(p->handle.get()));
    if (size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    return size;
}

std::optional<QImage> decode(const QString& path, qint64 maxPixels)
{
    // The pixel limit is checked on the sizes the file declares, before anything is decoded.
    const std::optional<Primary> p = openPrimaryWithin(path, maxPixels);
    if (!p)
        return std::nullopt;
    return decodeHandle(p->handle.get());
}

std::optional<QImage> decodeStored(const QString& path, qint64 maxPixels)
{
    const std::optional<Primary> p = openPrimaryWithin(path, maxPixels);
    if (!p)
        return std::nullopt;
    // Passing false makes libheif ignore the transformations, so the pixels keep the coded
    // orientation that storedSize describes.
    return decodeHandle(p->handle.get(), false);
}

std::optional<QImage> decodeDownsampled(const QString& path, int maxSide, qint64 maxPixels)
{
    if (maxSide < 1)
        return std::nullopt;
    const std::optional<Primary> p = openPrimary(path);
    if (!p)
        return std::nullopt;
    // libheif's transformed size; only used to choose a thumbnail, since libheif 1.15 leaves
    // width and height unswapped when an item lists its irot property before its ispe. The
    // final size is taken from the decoded pixels.
    const QSize full(heif_image_handle_get_width(p->handle.get()), heif_image_handle_get_height(p->handle.get()));
    if (full.width() <= 0 || full.height() <= 0)
        return std::nullopt;
    // Taking the smaller value prevents enlargement: a 4000 x 3000 image with maxSide 512 aims for
    // 512, a 300 x 200 one for 300.
    const int wantedLongest = qMin(maxSide, qMax(full.width(), full.height()));

    // The smallest embedded thumbnail whose longest side reaches the wanted one and that has
    // the image's shape (so it is neither upscaled nor turned differently from the image).
    const int count = heif_image_handle_get_number_of_thumbnails(p->handle.get());
    Handle best;
    int bestLongest = 0;
    if (count > 0) {
        std::vector<heif_item_id> ids(static_cast<size_t>(count));
        const int listed = heif_image_handle_get_list_of_thumbnail_IDs(p->handle.get(), ids.data(), count);
        // Goes by the number of IDs actually written, which may be lower than the count asked for.
        for (int i = 0; i < listed; ++i) {
            heif_image_handle* raw = nullptr;
            if (heif_image_handle_get_thumbnail(p->handle.get(), ids[size_t(i)], &raw).code != heif_error_Ok || !raw)
                continue;
            // Owned from here on, so a thumbnail that is passed over is released at the end of its
            // turn.
            Handle thumb(raw);
            const int tw = heif_image_handle_get_width(thumb.get());
            const int th = heif_image_handle_get_height(thumb.get());
            if (tw <= 0 || th <= 0 || qMax(tw, th) < wantedLongest)
                continue;
            // The shapes may differ by 2 percent, which leaves room for rounded thumbnail sizes.
            // For a 4000 x 3000 image (1.333) the margin is about 0.027: 320 x 240 fits, while 3:2
            // (1.5) and an upright 240 x 320 (0.75) do not.
            const double shape = double(tw) / th;
            const double fullShape = double(full.width()) / full.height();
            if (std::abs(shape - fullShape) > 0.02 * fullShape)
                continue;
            // With 400 wanted and thumbnails of 1024 and 512, the 512 one wins in either order; of
            // two equal ones the first stays.
            if (!best || qMax(tw, th) < bestLongest) {
                best = std::move(thumb);
                bestLongest = qMax(tw, th);
            }
        }
    }

    std::optional<QImage> image;
    if (best)
        image = decodeHandle(best.get());
    // Reached when no thumbnail fits or the chosen one fails to decode. The pixel limit applies
    // only here, so an image above it can still be shown from its thumbnail.
    if (!image) {
        const qint64 iw = heif_image_handle_get_ispe_width(p->handle.get());
        const qint64 ih = heif_image_handle_get_ispe_height(p->handle.get());
        if (qint64(full.width()) * full.height() > maxPixels || iw * ih > maxPixels)
            return std::nullopt;
        image = decodeHandle(p->handle.get());
    }
    if (!image || image->isNull())
        return std::nullopt;
    // Worked out from the decoded pixels: a 1024 x 768 thumbnail with 512 wanted becomes 512 x
    // 384. The target already has the right shape, so the scaling can ignore the aspect ratio.
    const QSize target = fitted(image->size(), wantedLongest);
    if (image->size() != target)
        *image = image->scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QByteArray exifBlock(const QString& path)
{
    const std::optional<Primary> p = openPrimary(path);
    if (!p)
        return {};
    heif_item_id id = 0;
    // Asks for a single ID, so only the first Exif block is used when there are several.
    if (heif_image_handle_get_list_of_metadata_block_IDs(p->handle.get(), "Exif", &id, 1) < 1)
        return {};
    const size_t size = heif_image_handle_get_metadata_size(p->handle.get(), id);
    // A block of 4 bytes or fewer has room for the offset at most and holds no Exif data.
    if (size <= 4)
        return {};
    QByteArray block(qsizetype(size), Qt::Uninitialized);
    if (heif_image_handle_get_metadata(p->handle.get(), id, block.data()).code != heif_error_Ok)
        return {};
    // The block starts with a big-endian offset from its fifth byte to the TIFF header.
    const auto* b = reinterpret_cast<const unsigned char*>(block.constData());
    const quint32 offset = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
    // The offset comes from the file and must stay inside the block. It counts from the fifth
    // byte, so bytes 0, 0, 0, 6 make the result start at index 10. An offset right at the end
    // gives an empty array.
    if (qsizetype(offset) > block.size() - 4)
        return {};
    return block.mid(4 + qsizetype(offset));
}

bool canEncode()
{
    ensureInitialized();
    return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

// Copies the pixels into a libheif image, encodes that into a fresh context and writes the context
// to memory. Each failure on the way gives an empty array.
QByteArray encode(const QImage& source, int quality)
{
    ensureInitialized();
    if (source.isNull())
        return {};
    const bool alpha = source.hasAlphaChannel();
    // Brings the source to the byte order of the libheif layout chosen below, so whole rows can be
    // copied.
    const QImage image = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull())
        return {};
    heif_image* rawPicture = nullptr;
    if (heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawPicture)
            .code
        != heif_error_Ok)
        return {};
    Image picture(rawPicture);
    // The new image has no pixel memory until this plane is added, here with 8 bits for each
    // channel.
    if (heif_image_add_plane(picture.get(), heif_channel_interleaved, image.width(), image.height(), 8).code
        != heif_error_Ok)
        return {};
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(picture.get(), heif_channel_interleaved, &stride);
    if (!plane || stride <= 0)
        return {};
    const size_t rowBytes = size_t(image.width()) * (alpha ? 4 : 3);
    // Copied row by row because the plane's stride and QImage's row length may differ.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, image.constScanLine(y), rowBytes);

    Context context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (!context
        || heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok
        || !rawEncoder)
        return {};
    // Declared after the context, so the encoder is released before it.
    const std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder(rawEncoder, heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder.get(), qBound(0, quality, 100));
    const std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    if (options)
        options->macOS_compatibility_workaround = 0; // one coded item, no grid wrapper
    if (heif_context_encode_image(context.get(), picture.get(), encoder.get(), options.get(), nullptr).code
        != heif_error_Ok)
        return {};
    QByteArray bytes;
    heif_writer writer{};
    writer.writer_api_version = 1;
    // libheif takes a plain C function pointer, so the lambda captures nothing and reaches the
    // byte array through userdata. Appending keeps the output whole even if it arrives in several
    // pieces.
    writer.write = [](heif_context*, const void* data, size_t size, void* userdata) -> heif_error {
        static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    };
    // A failed write returns an empty array, so bytes already collected are not mistaken for a
    // complete file.
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok)
        return {};
    return bytes;
}

} // namespace HeifImage
