#include "Platform/PhotoLibrary/PhotoThumbnailRenderer.h"

#include "Core/Services/HeifImage.h"
#include "Core/Services/PngChunkGuard.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/SteadyFileReader.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/MediaFile.h"
#include "Platform/Media/MediaOrientation.h"
#include "Platform/Media/VideoFrameImage.h"

#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QLoggingCategory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

Q_LOGGING_CATEGORY(lcThumbnails, "tolvane.photolibrary.thumbnails")

namespace {

// A movie whose first picture has not come out after this many of its packets is broken.
constexpr int kMaxVideoPackets = 1000;
// The largest JPEG file looked at: as many bytes as the largest picture decoded has pixel bytes,
// with room for metadata and an embedded preview.
constexpr qint64 kMaxJpegFileBytes = SharedImageProcessingContext::maxDecodedPixels * 4 + (64 << 20);

QString ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// Whether a JPEG file's compressed data runs on to its end marker. The JPEG decoder pads a
// truncated file with grey and reports success, so truncation is found here. The file is read
// into memory, bounded, and never mapped: sync and import programs rewrite library files, and a
// mapping of a file cut short kills its reader.
bool jpegReachesEndMarker(const QString& path)
{
    QByteArray copy;
    try {
        copy = SteadyFileReader::readAll(path, kMaxJpegFileBytes);
    } catch (const std::exception&) {
        return false; // unreadable, too large, or changed while it was read
    }
    const qint64 size = copy.size();
    const auto* data = reinterpret_cast<const uchar*>(copy.constData());
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    qint64 pos = 2;
    bool inScan = false;
    while (pos < size) {
        if (inScan) {
            // Entropy-coded data: 0xFF is followed by a stuffed 0x00, a restart marker or fill,
            // unless a real marker ends the scan.
            const void* found = std::memchr(data + pos, 0xFF, size_t(size - pos));
            if (!found)
                return false;
            pos = static_cast<const uchar*>(found) - data;
            if (pos + 1 >= size)
                return false;
            const uchar next = data[pos + 1];
            if (next == 0xFF)
                pos += 1;
            else if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                pos += 2;
            else
                inScan = false;
            continue;
        }
        if (data[pos] != 0xFF)
            return false;
        while (pos < size && data[pos] == 0xFF)
            ++pos;
        if (pos >= size)
            return false;
        const uchar marker = data[pos++];
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (pos + 2 > size)
            return false;
        const int length = (data[pos] << 8) | data[pos + 1];
        if (length < 2)
            return false;
        pos += length;
        // The next progressive scan starts with its own header, like the first one.
        inScan = marker == 0xDA;
    }
    return false;
}

// The first picture of the stream that decodes without errors.
FFmpegFrame firstFrame(AVFormatContext* format, int streamIndex, AVCodecContext* codec)
{
    FFmpegPacket packet(av_packet_alloc());
    FFmpegFrame frame(av_frame_alloc());
    if (!packet || !frame)
        return nullptr;
    auto receive = [&] {
        while (avcodec_receive_frame(codec, frame.get()) == 0) {
            if (!(frame->flags & AV_FRAME_FLAG_CORRUPT) && frame->width > 0 && frame->height > 0)
                return true;
            av_frame_unref(frame.get());
        }
        return false;
    };
    for (int packets = 0; packets < kMaxVideoPackets;) {
        if (av_read_frame(format, packet.get()) < 0) {
            // End of file (or an unreadable rest): the decoder may still hold pictures.
            avcodec_send_packet(codec, nullptr);
            return receive() ? std::move(frame) : nullptr;
        }
        if (packet->stream_index == streamIndex) {
            ++packets;
            // A damaged packet is skipped; the decoder picks up again at the next one it can use.
            avcodec_send_packet(codec, packet.get());
            av_packet_unref(packet.get());
            if (receive())
                return frame;
        } else {
            av_packet_unref(packet.get());
        }
    }
    return nullptr;
}

std::optional<QImage> renderVideo(const QString& path, const QSize& targetSize, PhotoImageContentMode mode)
{
    int error = 0;
    const MediaFile::FormatContext format = MediaFile::open(path, &error);
    if (!format) {
        qCWarning(lcThumbnails) << "cannot open movie" << path << ffmpegError(error);
        return std::nullopt;
    }

    const AVCodec* decoder = nullptr;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (streamIndex < 0 || !decoder) {
        qCWarning(lcThumbnails) << "no decodable picture stream in" << path;
        return std::nullopt;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = int(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    AVStream* stream = format->streams[streamIndex];

    FFmpegCodec codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
        return std::nullopt;
    // Slice threads only: frame threads would hold the first picture back.
    codec->thread_count = 0;
    codec->thread_type = FF_THREAD_SLICE;
    if (const int error = avcodec_open2(codec.get(), decoder, nullptr); error < 0) {
        qCWarning(lcThumbnails) << "cannot open the decoder for" << path << ffmpegError(error);
        return std::nullopt;
    }

    const FFmpegFrame frame = firstFrame(format.get(), streamIndex, codec.get());
    if (!frame) {
        qCWarning(lcThumbnails) << "no picture could be decoded from" << path;
        return std::nullopt;
    }

    // Shown size before the turn: non-square pixels widen or narrow the picture.
    QSize shown(frame->width, frame->height);
    const AVRational pixelAspect = av_guess_sample_aspect_ratio(format.get(), stream, frame.get());
    if (pixelAspect.num > 0 && pixelAspect.den > 0 && pixelAspect.num != pixelAspect.den)
        shown.setWidth(qMax(1, int(std::lround(double(frame->width) * pixelAspect.num / pixelAspect.den))));

    const auto matrix = MediaOrientation::displayMatrix(stream, frame.get());
    const QTransform turn = matrix ? MediaOrientation::displayTransform(*matrix) : QTransform();
    const bool quarterTurn = turn.m11() == 0;
    const QSize upright = quarterTurn ? shown.transposed() : shown;
    const QSize thumbnail = PhotoThumbnailRenderer::scaledSize(upright, targetSize, mode);
    if (!thumbnail.isValid())
        return std::nullopt;

    const QImage image = VideoFrameImage::converted(frame.get(), quarterTurn ? thumbnail.transposed() : thumbnail);
    if (image.isNull()) {
        qCWarning(lcThumbnails) << "cannot convert the picture of" << path;
        return std::nullopt;
    }
    return VideoFrameImage::turned(image, turn);
}

// The picture's size from its header, turned as it is shown; nullopt when the header has none.
std::optional<QSize> uprightStoredSize(QImageReader& reader)
{
    QSize stored = reader.size();
    if (!stored.isValid())
        return std::nullopt;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        stored.transpose();
    return stored;
}

std::optional<QImage> renderImage(const QString& path, const QSize& targetSize, PhotoImageContentMode mode)
{
    // The upright size from the header decides how small the decoder may go.
    std::optional<QSize> upright;
    if (HeifImage::isHeifFile(path)) {
        upright = HeifImage::displaySize(path);
    } else {
        if (!PngChunkGuard::isSoundFile(path)) {
            qCWarning(lcThumbnails) << "PNG chunk larger than the file or too large:" << path;
            return std::nullopt;
        }
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead()) {
            qCWarning(lcThumbnails) << "not a readable image:" << path << reader.errorString();
            return std::nullopt;
        }
        if (reader.format() == "jpeg" && !jpegReachesEndMarker(path)) {
            qCWarning(lcThumbnails) << "truncated JPEG:" << path;
            return std::nullopt;
        }
        upright = uprightStoredSize(reader);
    }
    // Without a size in the header the picture is decoded in full and scaled afterwards.
    double longestSide = std::numeric_limits<double>::infinity();
    if (upright && upright->isValid()) {
        const QSize wanted = PhotoThumbnailRenderer::scaledSize(*upright, targetSize, mode);
        if (!wanted.isValid())
            return std::nullopt;
        longestSide = qMax(wanted.width(), wanted.height());
    }

    std::optional<QImage> image = SharedImageProcessingContext::downsampledImage(path, longestSide);
    if (!image || image->isNull()) {
        qCWarning(lcThumbnails) << "cannot decode image" << path;
        return std::nullopt;
    }
    // The decoder stops at its nearest reduced size; the last step is exact.
    const QSize thumbnail = PhotoThumbnailRenderer::scaledSize(image->size(), targetSize, mode);
    if (thumbnail != image->size())
        return image->scaled(thumbnail, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

namespace PhotoThumbnailRenderer {

QSize scaledSize(const QSize& source, const QSize& target, PhotoImageContentMode mode)
{
    if (source.isEmpty() || target.isEmpty())
        return {};
    const double horizontal = double(target.width()) / source.width();
    const double vertical = double(target.height()) / source.height();
    const double scale = std::min(1.0, mode == PhotoImageContentMode::aspectFill ? std::max(horizontal, vertical)
                                                                                 : std::min(horizontal, vertical));
    if (scale >= 1.0)
        return source;
    return QSize(qMax(1, int(std::lround(source.width() * scale))), qMax(1, int(std::lround(source.height() * scale))));
}

std::optional<QSize> largePictureSize(const QString& path)
{
    std::optional<QSize> upright;
    if (HeifImage::isHeifFile(path)) {
        upright = HeifImage::displaySize(path);
    } else {
        if (!PngChunkGuard::isSoundFile(path))
            return std::nullopt;
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead() || reader.format() == "jpeg")
            return std::nullopt;
        upright = uprightStoredSize(reader);
    }
    if (!upright || !upright->isValid()
        || qint64(upright->width()) * upright->height() <= SharedImageProcessingContext::largeDecodePixels)
        return std::nullopt;
    return upright;
}

std::optional<QImage> render(const QString& path, bool isVideo, const QSize& targetSize, PhotoImageContentMode mode)
{
    if (targetSize.isEmpty())
        return std::nullopt;
    if (!QFileInfo(path).isFile()) {
        qCWarning(lcThumbnails) << "no such file:" << path;
        return std::nullopt;
    }
    return isVideo ? renderVideo(path, targetSize, mode) : renderImage(path, targetSize, mode);
}

} // namespace PhotoThumbnailRenderer
