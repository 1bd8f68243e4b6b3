#include "Platform/Media/VideoFrameImage.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace {

struct FrameScalerFreer {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

} // namespace

namespace VideoFrameImage {

QImage converted(const AVFrame* frame, const QSize& size)
{
    const auto sourceFormat = AVPixelFormat(frame->format);
    std::unique_ptr<SwsContext, FrameScalerFreer> scaler(sws_getContext(frame->width, frame->height, sourceFormat,
                                                                        size.width(), size.height(), AV_PIX_FMT_RGB32,
                                                                        SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler)
        return {};
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(sourceFormat);
    if (descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_RGB)) {
        int colorspace = frame->colorspace;
        // Unlabelled high-definition pictures are BT.709 in practice, smaller ones BT.601.
        if (colorspace == AVCOL_SPC_UNSPECIFIED || colorspace == AVCOL_SPC_RGB)
            colorspace = frame->height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
        const bool fullRange = frame->color_range == AVCOL_RANGE_JPEG || sourceFormat == AV_PIX_FMT_YUVJ420P
                               || sourceFormat == AV_PIX_FMT_YUVJ422P || sourceFormat == AV_PIX_FMT_YUVJ444P;
        sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(colorspace), fullRange ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    // swscale's vector paths write whole blocks of pixels, past the end of a row whose width is
    // not a multiple of 16 (1080, 360, 200...): it writes only into a buffer laid out as FFmpeg's
    // own allocator lays it out, rows rounded up to 64 bytes and the buffer padded at its end.
    // The image then shares that buffer, freed with it.
    uint8_t* destination[4] = {};
    int destinationStride[4] = {};
    if (av_image_alloc(destination, destinationStride, size.width(), size.height(), AV_PIX_FMT_RGB32, 64) < 0)
        return {};
    const auto release = [](void* buffer) { av_free(buffer); };
    QImage image(destination[0], size.width(), size.height(), destinationStride[0], QImage::Format_RGB32, release,
                 destination[0]);
    if (image.isNull()) {
        av_free(destination[0]);
        return {};
    }
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, destination, destinationStride) <= 0)
        return {};
    return image;
}

QImage turned(const QImage& image, QTransform transform)
{
    if (transform.isIdentity())
        return image;
    QImage result = image;
    if (transform.determinant() < 0) {
        result = result.mirrored(true, false);
        transform = QTransform(-1, 0, 0, 1, 0, 0) * transform;
    }
    return transform.isIdentity() ? result : result.transformed(transform);
}

} // namespace VideoFrameImage
