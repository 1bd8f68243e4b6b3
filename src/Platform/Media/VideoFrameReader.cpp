/*
 * Finds the movie picture shown at a given time by seeking back and decoding forward, then scales
 * and turns it for display. Packets flow from the file into the decoder, and the `take` lambda
 * drains it into `held`, the best candidate so far. The read loop and `take` share `held`,
 * `hasHeld` and `done`, which ends the loop early once no later picture can be better.
 */
#include "Platform/Media/VideoFrameReader.h"

#include "Core/Services/ProcessingError.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/MediaFile.h"
#include "Platform/Media/MediaOrientation.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/MediaRefusal.h"
#include "Platform/Media/VideoFrameImage.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <memory>

namespace {

// Stored timestamps are rounded (to a 600th of a second in many phone movies): a picture this
// close after the asked time still counts as starting at it.
constexpr double kFrameOnTime = 0.0005;

} // namespace

namespace VideoFrameReader {

QImage frameAt(const QString& path, double seconds, const CancellationToken& cancel)
{
    const MediaFile::FormatContext input = MediaFile::open(path);
    if (!input)
        throw ProcessingError::unreadableFile(path);
    const MediaProbe probe = MediaProbe::of(input.get());
    if (!probe.hasVideo())
        throw MediaRefusal::noVideo(path);
    AVStream* stream = input->streams[probe.videoStreamIndex];
    // The demuxer is told to drop the other streams, so sound packets cost no reading work here.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = input->streams[i] == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    FFmpegCodec codec(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
        throw ProcessingError::unreadableFile(path);
    // The decoder needs the unit of the packets' timestamps to work out times of its own.
    codec->pkt_timebase = stream->time_base;
    // Zero lets FFmpeg choose the thread count. Threaded decoding can hold pictures back, which
    // the flush at the end of the file brings out.
    codec->thread_count = 0;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        throw ProcessingError::unreadableFile(path);

    // Times count from where the file's clock starts.
    const qint64 origin = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
    // Negative, infinite and NaN times all become 0, which asks for the first picture.
    const double target = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    // Stream -1 means the time is in AV_TIME_BASE units (microseconds), the unit `origin` already
    // has. Seeking backward lands before the target, so the pictures that the wanted one is
    // predicted from are decoded too.
    if (target > 0)
        av_seek_frame(input.get(), -1, qint64(target * AV_TIME_BASE) + origin, AVSEEK_FLAG_BACKWARD);

    FFmpegFrame held(av_frame_alloc());
    FFmpegFrame decoded(av_frame_alloc());
    FFmpegPacket packet(av_packet_alloc());
    if (!held || !decoded || !packet)
        throw ProcessingError::unreadableFile(path);
    bool hasHeld = false;
    bool done = false;
    auto take = [&] {
        while (!done && avcodec_receive_frame(codec.get(), decoded.get()) == 0) {
            if ((decoded->flags & AV_FRAME_FLAG_CORRUPT) || decoded->width <= 0 || decoded->height <= 0) {
                av_frame_unref(decoded.get());
                continue;
            }
            const qint64 pts =
                decoded->best_effort_timestamp != AV_NOPTS_VALUE ? decoded->best_effort_timestamp : decoded->pts;
            // A picture without a timestamp counts as on time. Otherwise the stream's ticks become
            // seconds and the file's start is taken off: 180000 ticks of 1/90000 with an origin of
            // 500000 give 2.0 - 0.5 = 1.5.
            const double time = pts == AV_NOPTS_VALUE
                                    ? target
                                    : double(pts) * av_q2d(stream->time_base) - double(origin) / AV_TIME_BASE;
            // A later picture ends the search once one is held; before that it is the best there is.
            if (time > target + kFrameOnTime && hasHeld) {
                done = true;
            } else {
                // Moving a reference overwrites the destination without freeing it, so the
                // previous picture is released first.
                av_frame_unref(held.get());
                av_frame_move_ref(held.get(), decoded.get());
                hasHeld = true;
                // True here only when the first picture is already late, as none after it can be
                // closer.
                done = time > target + kFrameOnTime;
            }
            av_frame_unref(decoded.get());
        }
    };
    bool ended = false;
    while (!done && !ended) {
        cancel.throwIfCancelled();
        if (av_read_frame(input.get(), packet.get()) < 0) {
            ended = true;
            // A null packet starts draining: the decoder then gives out the pictures it still
            // holds, which the `take` below collects.
            avcodec_send_packet(codec.get(), nullptr);
        } else {
            if (packet->stream_index == stream->index)
                avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
        }
        take();
    }
    if (!hasHeld)
        throw ProcessingError::unreadableFile(path);

    // Shown size before the turn: non-square pixels widen or narrow the picture.
    QSize shown(held->width, held->height);
    const AVRational aspect = av_guess_sample_aspect_ratio(input.get(), stream, held.get());
    // Only the width changes: 1440 x 1080 with 4:3 pixels is shown as 1920 x 1080.
    if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den)
        shown.setWidth(std::max(1, int(std::lround(double(held->width) * aspect.num / aspect.den))));
    const auto matrix = MediaOrientation::displayMatrix(stream, held.get());
    const QImage image = VideoFrameImage::converted(held.get(), shown);
    if (image.isNull())
        throw ProcessingError::unreadableFile(path);
    // A matrix found for the stream or this picture wins over the turn the probe read from the
    // file.
    return VideoFrameImage::turned(image, matrix ? MediaOrientation::displayTransform(*matrix) : probe.turn);
}

} // namespace VideoFrameReader
