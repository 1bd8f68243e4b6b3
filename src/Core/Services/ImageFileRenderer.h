#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

// Image metadata (EXIF, IPTC, XMP) read from a file, to be written onto a new file.
class ImageMetadata {
public:
    ImageMetadata();
    ~ImageMetadata();
    ImageMetadata(const ImageMetadata&);
    ImageMetadata& operator=(const ImageMetadata&);

    // Whether an orientation tag is present (top level of EXIF).
    bool hasOrientation() const;
    // Pixel size recorded in the metadata (0 when absent).
    int pixelWidth() const;
    int pixelHeight() const;
    // Number of EXIF entries kept.
    int exifCount() const;
    // A value by exiv2 key ("Exif.Photo.DateTimeOriginal"), empty when absent.
    QString value(const QString& key) const;
    // Drops the embedded EXIF preview picture, which shows the photo as it was before an edit.
    void removeThumbnail();
    // Whether an EXIF preview picture is embedded.
    bool hasThumbnail() const;

    struct Data;
    std::unique_ptr<Data> d;
};

// Image files read as upright pixels, and their metadata without the orientation, so a tool
// can draw on upright pixels and write the metadata back without a second turn. Every picture
// read here (and by downsampledImage) is in sRGB: a file with another colour profile (Adobe RGB,
// Display P3 …) is converted as it is read (ImageColorProfile), and the picture is left untagged.
namespace ImageFileRenderer {
// The file decoded with its orientation applied (HEIC/HEIF included). Throws
// ProcessingError::unreadableFile(path) when it cannot be decoded, and
// ProcessingError::imageTooLarge (the same case, a message that says why) when its header
// promises more than maxDecodedPixels.
QImage normalizedImage(const QString& path);
// The same; `recycled` is a picture the caller no longer needs, whose memory a JPEG of the same
// size may take over (see JpegCodec::decode).
QImage normalizedImage(const QString& path, QImage* recycled);
// The file decoded upright at the smallest size the format can reduce it to while reading that
// still covers `atLeast` (upright pixels) in both sides: a JPEG at one of its decoder's scales
// (1/8 to 1), a PNG at least twice that size with blocks of whole pixels averaged. Other formats,
// smaller PNGs and an empty `atLeast` give the full size. Both sides shrink by the same factor;
// the caller finds it from the result's size beside uprightPixelSize. Throws as normalizedImage.
QImage normalizedImageCovering(const QString& path, const QSize& atLeast);
// A JPEG stored upright (no turn or mirror to apply) decoded and encoded again at `quality` row
// by row (JpegCodec::recompress): the bytes of writing normalizedImage(path) as a JPEG at
// `quality`, without the whole picture held. None when the file is no JPEG, needs a turn or is
// CMYK or carries a colour profile to convert from: the caller decodes it. Throws as normalizedImage for a damaged file
// or one too large.
std::optional<QByteArray> uprightJpegRecompressed(const QString& path, int quality);
// The file's first frame as stored: no orientation applied (a HEIF's transformations off).
// Throws as normalizedImage.
QImage storedImage(const QString& path);
// The pixel size the file is shown at (a quarter turn of its orientation applied), read from
// its header; none when the file is no image that says its size.
std::optional<QSize> uprightPixelSize(const QString& path);
// The most memory normalizedImage(path) holds at once, in bytes: the upright picture (four bytes
// a pixel) beside the file read whole and, for a JPEG, the decoder's own (all the coefficients of
// a progressive one, JpegCodec::decoderHeldBytes), or a second picture while a stored turn is
// applied. None when the file is no image that says its size.
std::optional<qint64> normalizedImageBytes(const QString& path);
// A JPEG's colour sampling (JpegCodec::chromaSampling) as the picture is shown: a quarter turn
// swaps across and down. None for other files and where the JPEG's header does not say.
std::optional<QSize> uprightChromaSampling(const QString& path);
// The file's metadata with the orientation removed; none when it cannot be read.
std::optional<ImageMetadata> metadataWithoutOrientation(const QString& path);
// Writes `metadata` into an existing image file, orientation set to upright and the colour space
// it names set to sRGB (the pixels read here are sRGB). Returns false
// when the file's format carries no metadata or the write fails.
bool writeMetadata(const QString& path, const ImageMetadata& metadata);
} // namespace ImageFileRenderer

// Decoding limits and the downsampling reader shared by all image work.
namespace SharedImageProcessingContext {
// The largest image (in pixels) the program decodes in full: 268 megapixels.
constexpr qint64 maxDecodedPixels = 268'435'456;
// Pictures above this many pixels (4096 x 4096) that are decoded in full (formats other than
// JPEG, and PNGs wanted at more than half their size) share one process-wide budget of maxDecodedPixels at four bytes a
// pixel: a decode waits until the bytes the others hold leave room for its own, so all decoding threads together never
// hold more than one picture of the largest size allowed.
constexpr qint64 largeDecodePixels = 16'777'216;
// Sets Qt's image allocation limit to match `maxDecodedPixels`; called once at start.
void installImageAllocationLimit();
// The image scaled so its longest side is at most `maxPixelDimension`, orientation applied,
// decoded at reduced size where the format allows (JPEG scaling, HEIF thumbnails, PNGs of at
// least twice the size read row by row, so a huge one is never held whole); never
// larger than the file's own size. None when the file is no readable image or would take more
// than the budget above to decode in full.
std::optional<QImage> downsampledImage(const QString& path, double maxPixelDimension);
} // namespace SharedImageProcessingContext
