#pragma once

// Short movies written by the tests themselves with FFmpeg's own MPEG-4 encoder.

#include <QColor>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

namespace VideoTestFiles {

struct MovieOptions {
    int width = 160;
    int height = 120;
    int frames = 25;
    int framesPerSecond = 25;
    // "mp4" or "mov".
    const char* container = "mp4";
    // Invalid: a moving gradient; valid: every frame this colour.
    QColor fill;
    // Container metadata, e.g. {"creation_time", "2024-05-01T10:00:00.000000Z"} or
    // {"com.apple.quicktime.content.identifier", "…"} (written as QuickTime keys in "mov").
    QList<QPair<QByteArray, QByteArray>> metadata;
};

inline bool writeVideo(const QString& path, const MovieOptions& movieOptions)
{
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, movieOptions.container, file.constData()) < 0 || !format)
        return false;
    bool ok = false;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVDictionary* options = nullptr;
    do {
        for (const auto& [key, value] : movieOptions.metadata)
            av_dict_set(&format->metadata, key.constData(), value.constData(), 0);
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        AVStream* stream = encoder ? avformat_new_stream(format, nullptr) : nullptr;
        codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
        if (!stream || !codec)
            break;
        codec->width = movieOptions.width;
        codec->height = movieOptions.height;
        codec->time_base = AVRational{1, movieOptions.framesPerSecond};
        codec->framerate = AVRational{movieOptions.framesPerSecond, 1};
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->gop_size = 12;
        codec->bit_rate = 300000;
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(codec, encoder, nullptr) < 0 || avcodec_parameters_from_context(stream->codecpar, codec) < 0)
            break;
        stream->time_base = codec->time_base;
        if (avio_open(&format->pb, file.constData(), AVIO_FLAG_WRITE) < 0)
            break;
        // QuickTime "keys" metadata carries the com.apple.quicktime.* entries.
        if (qstrcmp(movieOptions.container, "mov") == 0)
            av_dict_set(&options, "movflags", "use_metadata_tags", 0);
        if (avformat_write_header(format, &options) < 0)
            break;
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        frame->format = codec->pix_fmt;
        frame->width = movieOptions.width;
        frame->height = movieOptions.height;
        if (av_frame_get_buffer(frame, 0) < 0)
            break;
        bool failed = false;
        auto send = [&](AVFrame* f) {
            if (avcodec_send_frame(codec, f) < 0) {
                failed = true;
                return;
            }
            while (avcodec_receive_packet(codec, packet) == 0) {
                av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
                packet->stream_index = stream->index;
                if (av_interleaved_write_frame(format, packet) < 0)
                    failed = true;
            }
        };
        // BT.601 studio range, as the decoder will read it back.
        const int r = movieOptions.fill.red(), g = movieOptions.fill.green(), b = movieOptions.fill.blue();
        const auto yValue = uint8_t(16 + (66 * r + 129 * g + 25 * b + 128) / 256);
        const auto uValue = uint8_t(128 + (-38 * r - 74 * g + 112 * b + 128) / 256);
        const auto vValue = uint8_t(128 + (112 * r - 94 * g - 18 * b + 128) / 256);
        for (int i = 0; i < movieOptions.frames && !failed; ++i) {
            av_frame_make_writable(frame);
            for (int y = 0; y < movieOptions.height; ++y)
                for (int x = 0; x < movieOptions.width; ++x)
                    frame->data[0][y * frame->linesize[0] + x] = movieOptions.fill.isValid() ? yValue : uint8_t(x + y + i * 4);
            for (int y = 0; y < movieOptions.height / 2; ++y)
                for (int x = 0; x < movieOptions.width / 2; ++x) {
                    frame->data[1][y * frame->linesize[1] + x] = movieOptions.fill.isValid() ? uValue : uint8_t(128 + y);
                    frame->data[2][y * frame->linesize[2] + x] = movieOptions.fill.isValid() ? vValue : uint8_t(64 + x + i * 2);
                }
            frame->pts = i;
            send(frame);
        }
        send(nullptr);
        ok = !failed && av_write_trailer(format) == 0;
    } while (false);
    av_dict_free(&options);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format->pb)
        avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}

} // namespace VideoTestFiles
