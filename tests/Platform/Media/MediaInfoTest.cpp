/*
 * Checks that the length of a sound file is read in seconds, and that files without media, a
 * missing file and a folder give no value. The WAV comes from a shared helper, while the M4A is
 * encoded here through FFmpeg: samples go into the encoder frame by frame, and its packets are
 * drained into the container. The header must be written before the packets and the trailer after
 * the last of them.
 */
#include "Platform/Media/MediaInfo.h"

#include "Core/Services/ImageTestFiles.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>

#include <gtest/gtest.h>

using namespace ImageTestFiles;

namespace {

// An M4A of `seconds` of a 440 Hz tone, encoded with FFmpeg's own AAC encoder.
bool writeM4a(const QString& path, double seconds)
{
    const int rate = 44100;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return false;
    AVFormatContext* format = nullptr;
    const QByteArray file = QFile::encodeName(path);
    if (avformat_alloc_output_context2(&format, nullptr, "ipod", file.constData()) < 0 || !format)
        return false;
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // From here on a failure clears `ok` instead of returning, so the clean-up at the end runs on
    // each path.
    bool ok = encoder && frame && packet;
    AVStream* stream = ok ? avformat_new_stream(format, nullptr) : nullptr;
    ok = ok && stream;
    if (ok) {
        encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder->sample_rate = rate;
        encoder->bit_rate = 64000;
        av_channel_layout_default(&encoder->ch_layout, 1);
        encoder->time_base = AVRational{1, rate};
        // Such a container keeps the codec setup in its header, not in the packets. The encoder
        // has to know this before it is opened.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(encoder, codec, nullptr) >= 0
             && avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
        stream->time_base = encoder->time_base;
    }
    ok = ok && avio_open(&format->pb, file.constData(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(format, nullptr) >= 0;
    // Takes packets until the encoder wants more input or has ended. Writing the header may have
    // changed the stream's time base, so the timestamps are rescaled for each packet.
    auto drain = [&]() {
        while (avcodec_receive_packet(encoder, packet) >= 0) {
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0)
                ok = false;
        }
    };
    // For 3.5 seconds this is 154350 samples. With 1024 samples to a frame that makes 150 full
    // frames and a last one of 750.
    const qint64 total = std::llround(seconds * rate);
    for (qint64 done = 0; ok && done < total;) {
        const int n = int(qMin<qint64>(encoder->frame_size, total - done));
        frame->nb_samples = n;
        frame->format = encoder->sample_fmt;
        frame->sample_rate = rate;
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        // The buffer is sized from the sample count, format and channel layout, so those are set
        // first.
        ok = av_frame_get_buffer(frame, 0) >= 0;
        if (!ok)
            break;
        auto* samples = reinterpret_cast<float*>(frame->data[0]);
        // The phase runs on from `done`, which keeps the tone free of jumps between frames.
        for (int i = 0; i < n; ++i)
            samples[i] = float(0.3 * std::sin(2 * M_PI * 440 * double(done + i) / rate));
        // The time base is one sample, so the timestamp is simply the count of samples before this
        // frame.
        frame->pts = done;
        done += n;
        ok = avcodec_send_frame(encoder, frame) >= 0;
        // Clears the frame's fields too, which is why each round sets them again.
        av_frame_unref(frame);
        drain();
    }
    if (ok) {
        // A null frame tells the encoder that the input has ended; the packets it still holds must
        // be written before the trailer.
        avcodec_send_frame(encoder, nullptr);
        drain();
        ok = av_write_trailer(format) >= 0;
    }
    // Null when the output file was not opened.
    if (format->pb)
        avio_closep(&format->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    avformat_free_context(format);
    return ok;
}

} // namespace

TEST(MediaInfo, WavDuration)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("song.wav"));
    ASSERT_TRUE(writeWav(wav, 3.5));
    const auto seconds = MediaInfo::durationSeconds(wav);
    ASSERT_TRUE(seconds.has_value());
    EXPECT_NEAR(*seconds, 3.5, 0.01);
}

TEST(MediaInfo, M4aDuration)
{
    QTemporaryDir dir;
    const QString m4a = dir.filePath(QStringLiteral("voice.m4a"));
    // Whether AAC can be encoded depends on the FFmpeg build, so a failure here skips the test.
    if (!writeM4a(m4a, 3.5))
        GTEST_SKIP() << "FFmpeg cannot encode AAC into M4A here";
    const auto seconds = MediaInfo::durationSeconds(m4a);
    ASSERT_TRUE(seconds.has_value());
    // Looser than for WAV, because AAC works in whole frames of about 0.023 seconds.
    EXPECT_NEAR(*seconds, 3.5, 0.05);
}

TEST(MediaInfo, NoMediaGivesNone)
{
    QTemporaryDir dir;
    const QString fakeAudio = dir.filePath(QStringLiteral("voice.m4a"));
    // The name promises sound, so the answer has to come from the content.
    ASSERT_TRUE(writeText(fakeAudio, "These are only words, not sound.\n"));
    EXPECT_FALSE(MediaInfo::durationSeconds(fakeAudio).has_value());
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(writeText(text, "These are only words, not sound.\nA second line.\n"));
    EXPECT_FALSE(MediaInfo::durationSeconds(text).has_value());
    EXPECT_FALSE(MediaInfo::durationSeconds(dir.filePath(QStringLiteral("missing.wav"))).has_value());
    EXPECT_FALSE(MediaInfo::durationSeconds(dir.path()).has_value());
}
