#pragma once

// Short movies written by the tests themselves with FFmpeg's own MPEG-4 and AAC encoders:
// pictures, sound or both, turned by a display matrix when asked.

#include <QColor>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>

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
    // True: frame i is a flat grey that tells its index (frameIndexOfGrey reads it back).
    bool greyByFrameIndex = false;
    // Container metadata, e.g. {"creation_time", "2024-05-01T10:00:00.000000Z"} or
    // {"com.apple.quicktime.content.identifier", "…"} (written as QuickTime keys in "mov").
    QList<QPair<QByteArray, QByteArray>> metadata;
    // False: a sound-only file (give a sound rate).
    bool includeVideo = true;
    // Positive: an AAC sound track (a 440 Hz tone) as long as the pictures, or `audioSeconds`.
    int audioSampleRate = 0;
    int audioChannels = 1;
    double audioSeconds = 0;
    // A display matrix that shows the stored pictures turned clockwise by this many degrees
    // (90: a phone held upright whose sensor stores landscape).
    double rotationDegrees = 0;
    // True: every picture packet says how long its frame lasts, as cameras and the ffmpeg
    // program write them (the last frame then has a length too); false leaves it to the muxer.
    bool frameDurations = false;
    // Valid: the pixels' shape (width : height), written in the stream and the bitstream;
    // {4, 3} shows each stored pixel a third wider than high.
    QSize sampleAspect;
};

// Encodes `seconds` of a tone into `stream`, interleaved by the muxer with the pictures.
inline bool writeTestTone(AVFormatContext* format, AVCodecContext* encoder, AVStream* stream, double seconds)
{
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = frame && packet;
    auto drain = [&]() {
        while (avcodec_receive_packet(encoder, packet) >= 0) {
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0)
                ok = false;
        }
    };
    const int rate = encoder->sample_rate;
    const qint64 total = std::llround(seconds * rate);
    for (qint64 done = 0; ok && done < total;) {
        const int n = int(qMin<qint64>(encoder->frame_size, total - done));
        frame->nb_samples = n;
        frame->format = encoder->sample_fmt;
        frame->sample_rate = rate;
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        ok = av_frame_get_buffer(frame, 0) >= 0;
        if (!ok)
            break;
        for (int c = 0; c < encoder->ch_layout.nb_channels; ++c) {
            auto* samples = reinterpret_cast<float*>(frame->data[c]);
            for (int i = 0; i < n; ++i)
                samples[i] = float(0.3 * std::sin(2 * M_PI * 440 * double(done + i) / rate));
        }
        frame->pts = done;
        done += n;
        ok = avcodec_send_frame(encoder, frame) >= 0;
        av_frame_unref(frame);
        drain();
    }
    if (ok) {
        avcodec_send_frame(encoder, nullptr);
        drain();
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    return ok;
}

// Studio-range luma of frame i of a greyByFrameIndex movie: 36 steps apart enough to survive
// coding, scaling and a GIF palette.
inline uint8_t lumaOfFrameIndex(int i)
{
    return uint8_t(16 + 6 * (i % 36));
}

// The frame index a greyByFrameIndex picture was made from, from one of its full-range grey
// values (red, green or blue); -1 when it is too far from every step.
inline int frameIndexOfGrey(int grey)
{
    const double step = 6 * 255.0 / 219.0;
    const int index = int(std::lround(grey / step));
    return index >= 0 && index < 36 && std::abs(grey - index * step) < step / 2 - 0.5 ? index : -1;
}

inline bool writeVideo(const QString& path, const MovieOptions& movieOptions)
{
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, movieOptions.container, file.constData()) < 0 || !format)
        return false;
    bool ok = false;
    AVCodecContext* codec = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* soundStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVDictionary* options = nullptr;
    do {
        for (const auto& [key, value] : movieOptions.metadata)
            av_dict_set(&format->metadata, key.constData(), value.constData(), 0);
        if (movieOptions.audioSampleRate > 0) {
            const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
            soundStream = aac ? avformat_new_stream(format, nullptr) : nullptr;
            sound = aac ? avcodec_alloc_context3(aac) : nullptr;
            if (!soundStream || !sound)
                break;
            sound->sample_fmt = AV_SAMPLE_FMT_FLTP;
            sound->sample_rate = movieOptions.audioSampleRate;
            sound->bit_rate = 64000;
            av_channel_layout_default(&sound->ch_layout, movieOptions.audioChannels);
            sound->time_base = AVRational{1, movieOptions.audioSampleRate};
            if (format->oformat->flags & AVFMT_GLOBALHEADER)
                sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            if (avcodec_open2(sound, aac, nullptr) < 0
                || avcodec_parameters_from_context(soundStream->codecpar, sound) < 0)
                break;
            soundStream->time_base = sound->time_base;
        }
        const double soundSeconds = movieOptions.audioSeconds > 0
                                        ? movieOptions.audioSeconds
                                        : double(movieOptions.frames) / movieOptions.framesPerSecond;
        if (!movieOptions.includeVideo) {
            if (!sound || avio_open(&format->pb, file.constData(), AVIO_FLAG_WRITE) < 0
                || avformat_write_header(format, nullptr) < 0)
                break;
            ok = writeTestTone(format, sound, soundStream, soundSeconds) && av_write_trailer(format) == 0;
            break;
        }
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        AVStream* stream = encoder ? avformat_new_stream(format, nullptr) : nullptr;
        codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
        if (!stream || !codec)
            break;
        if (movieOptions.rotationDegrees != 0) {
            auto* matrix = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9));
            if (!matrix)
                break;
            av_display_rotation_set(matrix, movieOptions.rotationDegrees);
        }
        codec->width = movieOptions.width;
        codec->height = movieOptions.height;
        codec->time_base = AVRational{1, movieOptions.framesPerSecond};
        codec->framerate = AVRational{movieOptions.framesPerSecond, 1};
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        if (movieOptions.sampleAspect.isValid()) {
            codec->sample_aspect_ratio =
                AVRational{movieOptions.sampleAspect.width(), movieOptions.sampleAspect.height()};
            stream->sample_aspect_ratio = codec->sample_aspect_ratio;
        }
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
                if (movieOptions.frameDurations)
                    packet->duration = 1;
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
            const bool grey = movieOptions.greyByFrameIndex;
            const bool flat = grey || movieOptions.fill.isValid();
            const uint8_t flatY = grey ? lumaOfFrameIndex(i) : yValue;
            for (int y = 0; y < movieOptions.height; ++y)
                for (int x = 0; x < movieOptions.width; ++x)
                    frame->data[0][y * frame->linesize[0] + x] = flat ? flatY : uint8_t(x + y + i * 4);
            for (int y = 0; y < (movieOptions.height + 1) / 2; ++y)
                for (int x = 0; x < (movieOptions.width + 1) / 2; ++x) {
                    frame->data[1][y * frame->linesize[1] + x] = grey ? 128 : flat ? uValue : uint8_t(128 + y);
                    frame->data[2][y * frame->linesize[2] + x] = grey ? 128 : flat ? vValue : uint8_t(64 + x + i * 2);
                }
            frame->pts = i;
            send(frame);
        }
        send(nullptr);
        if (sound && !failed)
            failed = !writeTestTone(format, sound, soundStream, soundSeconds);
        ok = !failed && av_write_trailer(format) == 0;
    } while (false);
    av_dict_free(&options);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avcodec_free_context(&sound);
    if (format->pb)
        avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}

// What a written file holds, read back with FFmpeg (any demuxer: the tests' own files).
struct StreamFacts {
    bool opened = false;
    QString videoCodec; // e.g. "h264"; empty without pictures
    int width = 0;
    int height = 0;
    QString pixelFormat;
    QString audioCodec; // e.g. "aac", "pcm_s16le"; empty without sound
    int sampleRate = 0;
    double durationSeconds = 0;
    QString formatName;
};

inline StreamFacts readFacts(const QString& path)
{
    StreamFacts facts;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return facts;
    avformat_find_stream_info(format, nullptr);
    facts.opened = true;
    facts.formatName = QString::fromLatin1(format->iformat->name);
    if (format->duration > 0)
        facts.durationSeconds = double(format->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && facts.videoCodec.isEmpty()) {
            facts.videoCodec = QString::fromLatin1(avcodec_get_name(p->codec_id));
            facts.width = p->width;
            facts.height = p->height;
            if (const char* name = av_get_pix_fmt_name(AVPixelFormat(p->format)))
                facts.pixelFormat = QString::fromLatin1(name);
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO && facts.audioCodec.isEmpty()) {
            facts.audioCodec = QString::fromLatin1(avcodec_get_name(p->codec_id));
            facts.sampleRate = p->sample_rate;
        }
    }
    avformat_close_input(&format);
    return facts;
}

// How many pictures of the first video stream decode, every packet read and the decoder
// drained; -1 when the file cannot be opened or has no decodable video stream.
inline int countDecodedFrames(const QString& path)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return -1;
    int frames = -1;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const int index = avformat_find_stream_info(format, nullptr) >= 0
                          ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                          : -1;
    const AVCodec* decoder = index >= 0 ? avcodec_find_decoder(format->streams[index]->codecpar->codec_id) : nullptr;
    if (decoder && (codec = avcodec_alloc_context3(decoder))
        && avcodec_parameters_to_context(codec, format->streams[index]->codecpar) >= 0
        && avcodec_open2(codec, decoder, nullptr) >= 0) {
        frames = 0;
        auto drain = [&] {
            while (avcodec_receive_frame(codec, frame) == 0)
                ++frames;
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(codec, packet) >= 0)
                drain();
            av_packet_unref(packet);
        }
        avcodec_send_packet(codec, nullptr);
        drain();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return frames;
}

} // namespace VideoTestFiles
