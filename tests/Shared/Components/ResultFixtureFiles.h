#pragma once

// Small result files (image, PDF, sound, movie) written by the tests themselves.

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QtEndian>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace ResultFixtureFiles {

// A picture with a diagonal band; with `transparent` its right half is see-through.
inline bool writeImage(const QString& path, int width, int height, bool transparent = false)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 220));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(250, 200, 40), std::max(4, width / 12)));
    painter.drawLine(0, height, width, 0);
    if (transparent) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(width / 2, 0, width - width / 2, height, Qt::transparent);
    }
    painter.end();
    return image.save(path);
}

// A PDF of `pages` numbered pages of `size` (A4 portrait unless given).
inline bool writePdf(const QString& path, int pages, QPageSize size = QPageSize(QPageSize::A4),
                     QPageLayout::Orientation orientation = QPageLayout::Portrait)
{
    QPdfWriter writer(path);
    writer.setPageSize(size);
    writer.setPageOrientation(orientation);
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        const QRect area(0, 0, writer.width(), writer.height());
        painter.fillRect(area.adjusted(40, 40, -40, -area.height() / 2), QColor(210, 230, 250));
        QFont font = painter.font();
        font.setPixelSize(48);
        painter.setFont(font);
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("Page %1").arg(page + 1));
    }
    return painter.end();
}

// A 16-bit mono PCM WAV of silence with a faint tone, `seconds` long at 8 kHz.
inline bool writeWav(const QString& path, double seconds)
{
    const quint32 rate = 8000;
    const quint32 samples = quint32(seconds * rate);
    const quint32 dataBytes = samples * 2;
    QByteArray bytes;
    auto put32 = [&bytes](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    };
    auto put16 = [&bytes](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
    };
    bytes.append("RIFF", 4);
    put32(36 + dataBytes);
    bytes.append("WAVEfmt ", 8);
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    bytes.append("data", 4);
    put32(dataBytes);
    for (quint32 i = 0; i < samples; ++i)
        put16(quint16(qint16((i % 40) < 20 ? 800 : -800)));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A one-second MPEG-4 (ASP) movie in an MP4 container, made with FFmpeg's own encoder.
inline bool writeMp4(const QString& path, int width = 160, int height = 120, int frames = 25)
{
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "mp4", file.constData()) < 0 || !format)
        return false;
    bool ok = false;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    do {
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        AVStream* stream = encoder ? avformat_new_stream(format, nullptr) : nullptr;
        codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
        if (!stream || !codec)
            break;
        codec->width = width;
        codec->height = height;
        codec->time_base = AVRational{1, 25};
        codec->framerate = AVRational{25, 1};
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
        if (avformat_write_header(format, nullptr) < 0)
            break;
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        frame->format = codec->pix_fmt;
        frame->width = width;
        frame->height = height;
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
        for (int i = 0; i < frames && !failed; ++i) {
            av_frame_make_writable(frame);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    frame->data[0][y * frame->linesize[0] + x] = uint8_t(x + y + i * 4);
            for (int y = 0; y < height / 2; ++y)
                for (int x = 0; x < width / 2; ++x) {
                    frame->data[1][y * frame->linesize[1] + x] = uint8_t(128 + y);
                    frame->data[2][y * frame->linesize[2] + x] = uint8_t(64 + x + i * 2);
                }
            frame->pts = i;
            send(frame);
        }
        send(nullptr);
        ok = !failed && av_write_trailer(format) == 0;
    } while (false);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format->pb)
        avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}

} // namespace ResultFixtureFiles
