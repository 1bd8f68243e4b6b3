#include "Platform/Media/VideoFrameImage.h"

extern "C" {
#include <libavutil/frame.h>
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
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    uint8_t* destination[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int destinationStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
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
