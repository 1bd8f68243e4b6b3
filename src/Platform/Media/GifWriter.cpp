#include "Platform/Media/GifWriter.h"

#include "Core/Services/ProcessingError.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/FilterChain.h"
#include "Platform/Media/MediaFile.h"
#include "Platform/Media/MediaOrientation.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/MediaRefusal.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// How far after its planned time the first decoded picture may come and still stand for it,
// and how long the last picture stays on screen past its own duration.
constexpr double kGifTolerance = 0.05;
// A picture this close after a planned time counts as on time: stored timestamps are rounded
// (to a 600th of a second in many phone movies).
constexpr double kGifOnTime = 0.002;

QSize gifFitted(const QSize& upright, int maxPixel)
{
    const double scale = std::min({1.0, double(maxPixel) / upright.width(), double(maxPixel) / upright.height()});
    return QSize(std::max(1, int(std::lround(upright.width() * scale))),
                 std::max(1, int(std::lround(upright.height() * scale))));
}

class GifRun {
public:
    GifRun(const GifWriteRequest& request, const CancellationToken& cancel, const std::function<void(double)>& progress)
        : m_request(request), m_cancel(cancel), m_progress(progress)
    {
    }

    ~GifRun()
    {
        if (m_output) {
            // The muxer holds the last packet back until the trailer: a run that stopped after
            // the header (cancelled, failed) still ends the file so that packet is freed; the
            // file itself is removed by the caller.
            if (m_headerWritten && !m_trailerWritten)
                av_write_trailer(m_output);
            if (m_output->pb)
                avio_closep(&m_output->pb);
            avformat_free_context(m_output);
        }
    }

    GifWriteResult run()
    {
        openInput();
        m_delays = GifWriter::frameDelays(m_request.frameCount, m_request.fps);
        m_held.reset(av_frame_alloc());
        m_decoded.reset(av_frame_alloc());
        FFmpegPacket packet(av_packet_alloc());
        if (!m_held || !m_decoded || !packet)
            throw ProcessingError::unableToWrite();
        // Times count from where the file's clock starts (a transport stream's first picture is
        // stamped 1.4 s, not 0).
        m_origin = m_input->start_time != AV_NOPTS_VALUE ? m_input->start_time : 0;
        if (m_request.start > 0)
            av_seek_frame(m_input.get(), -1, qint64(m_request.start * AV_TIME_BASE) + m_origin, AVSEEK_FLAG_BACKWARD);

        bool ended = false;
        while (m_next < m_request.frameCount && !ended) {
            m_cancel.throwIfCancelled();
            if (av_read_frame(m_input.get(), packet.get()) < 0) {
                ended = true;
                avcodec_send_packet(m_decoder.get(), nullptr);
            } else if (packet->stream_index == m_stream->index) {
                avcodec_send_packet(m_decoder.get(), packet.get());
                av_packet_unref(packet.get());
            } else {
                av_packet_unref(packet.get());
                continue;
            }
            while (m_next < m_request.frameCount && avcodec_receive_frame(m_decoder.get(), m_decoded.get()) == 0) {
                takeDecoded();
                av_frame_unref(m_decoded.get());
            }
        }
        // After the last picture: planned times it still covers get it, later ones are skipped.
        while (m_next < m_request.frameCount) {
            m_cancel.throwIfCancelled();
            if (m_hasHeld && plannedTime(m_next) < m_heldTime + m_heldDuration + kGifTolerance)
                emitHeld();
            else
                skip();
        }
        if (!m_encoder)
            throw ProcessingError::unreadableFile(m_request.inputPath);
        finish();
        return GifWriteResult{m_dimensions, m_written, double(m_clock) / 100.0};
    }

private:
    double plannedTime(int i) const { return m_request.start + double(i) / m_request.fps; }

    void openInput()
    {
        m_input = MediaFile::open(m_request.inputPath);
        if (!m_input)
            throw ProcessingError::unreadableFile(m_request.inputPath);
        m_probe = MediaProbe::of(m_input.get());
        if (!m_probe.hasVideo())
            throw MediaRefusal::noVideo(m_request.inputPath);
        m_stream = m_input->streams[m_probe.videoStreamIndex];
        for (unsigned i = 0; i < m_input->nb_streams; ++i)
            m_input->streams[i]->discard = m_input->streams[i] == m_stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        const AVCodec* decoder = avcodec_find_decoder(m_stream->codecpar->codec_id);
        m_decoder.reset(decoder ? avcodec_alloc_context3(decoder) : nullptr);
        if (!m_decoder || avcodec_parameters_to_context(m_decoder.get(), m_stream->codecpar) < 0)
            throw ProcessingError::unreadableFile(m_request.inputPath);
        m_decoder->pkt_timebase = m_stream->time_base;
        m_decoder->thread_count = 0;
        if (avcodec_open2(m_decoder.get(), decoder, nullptr) < 0)
            throw ProcessingError::unreadableFile(m_request.inputPath);
        m_size = gifFitted(m_probe.uprightSize, std::max(1, m_request.maxPixel));
    }

    void takeDecoded()
    {
        const qint64 pts =
            m_decoded->best_effort_timestamp != AV_NOPTS_VALUE ? m_decoded->best_effort_timestamp : m_decoded->pts;
        if (pts == AV_NOPTS_VALUE)
            return;
        const double time = double(pts) * av_q2d(m_stream->time_base) - double(m_origin) / AV_TIME_BASE;
        // A planned time gets the picture on screen then: the last one that starts at or before
        // it. So once a picture starts after a planned time, the held one stands for it. Only
        // the first picture may stand for a time up to the tolerance before it starts.
        const double lateness = m_hasHeld ? kGifOnTime : kGifTolerance;
        while (m_next < m_request.frameCount && time > plannedTime(m_next) + lateness) {
            if (m_hasHeld)
                emitHeld();
            else
                skip();
        }
        av_frame_unref(m_held.get());
        av_frame_ref(m_held.get(), m_decoded.get());
        m_hasHeld = true;
        m_heldTime = time;
        const double frameDuration =
            m_decoded->pkt_duration > 0 ? double(m_decoded->pkt_duration) * av_q2d(m_stream->time_base) : 0;
        m_heldDuration = std::max(frameDuration, 1.0 / std::max(1, m_request.fps));
    }

    void skip()
    {
        // The first frame must exist; a later one past the end is left out where that is allowed.
        if (m_next == 0 || !m_request.skipsMissingFrames)
            throw ProcessingError::unreadableFile(m_request.inputPath);
        ++m_next;
        report();
    }

    void emitHeld()
    {
        if (!m_graph || m_held->width != m_graphWidth || m_held->height != m_graphHeight
            || m_held->format != m_graphFormat)
            buildGraph();
        if (!m_encoder)
            openOutput();
        m_held->pts = m_next;
        m_pending.append(m_next);
        if (av_buffersrc_add_frame_flags(m_source, m_held.get(), AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
            throw ProcessingError::unreadableFile(m_request.inputPath);
        drainGraph();
        ++m_next;
        report();
    }

    void drainGraph()
    {
        FFmpegFrame paletted(av_frame_alloc());
        // The palette filters may hold a picture back until the next one (or the end) comes.
        while (paletted && !m_pending.isEmpty() && av_buffersink_get_frame(m_sink, paletted.get()) >= 0) {
            encode(paletted.get());
            av_frame_unref(paletted.get());
        }
    }

    void buildGraph()
    {
        m_graph.reset(avfilter_graph_alloc());
        if (!m_graph)
            throw ProcessingError::unableToWrite();
        m_graph->nb_threads = 1;
        m_graphWidth = m_held->width;
        m_graphHeight = m_held->height;
        m_graphFormat = m_held->format;
        const QByteArray arguments = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=1/%4:pixel_aspect=1/1")
                                         .arg(m_graphWidth)
                                         .arg(m_graphHeight)
                                         .arg(m_graphFormat)
                                         .arg(std::max(1, m_request.fps))
                                         .toUtf8();
        QStringList filters;
        const QString turn = MediaOrientation::filterChain(m_probe.turn);
        if (!turn.isEmpty())
            filters << turn;
        filters << QStringLiteral("scale=%1:%2:flags=lanczos").arg(m_size.width()).arg(m_size.height())
                << QStringLiteral("split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1");
        const QByteArray chain = filters.join(u',').toUtf8();
        if (avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in", arguments.constData(),
                                         nullptr, m_graph.get())
                < 0
            || avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                            m_graph.get())
                   < 0)
            throw ProcessingError::unableToWrite();
        if (!linkFilterChain(m_graph.get(), m_source, m_sink, chain.constData()))
            throw ProcessingError::unableToWrite();
    }

    void openOutput()
    {
        const QByteArray url = "file:" + QFile::encodeName(m_request.outputPath);
        if (avformat_alloc_output_context2(&m_output, nullptr, "gif", url.constData()) < 0 || !m_output)
            throw ProcessingError::unableToWrite();
        const AVCodec* gif = avcodec_find_encoder(AV_CODEC_ID_GIF);
        m_encoder.reset(gif ? avcodec_alloc_context3(gif) : nullptr);
        AVStream* stream = m_encoder ? avformat_new_stream(m_output, nullptr) : nullptr;
        if (!stream)
            throw ProcessingError::unableToWrite();
        m_encoder->width = av_buffersink_get_w(m_sink);
        m_encoder->height = av_buffersink_get_h(m_sink);
        m_encoder->pix_fmt = AV_PIX_FMT_PAL8;
        m_encoder->time_base = AVRational{1, 100};
        if (avcodec_open2(m_encoder.get(), gif, nullptr) < 0
            || avcodec_parameters_from_context(stream->codecpar, m_encoder.get()) < 0)
            throw ProcessingError::unableToWrite();
        stream->time_base = m_encoder->time_base;
        m_dimensions = QSize(m_encoder->width, m_encoder->height);
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const int opened = avio_open2(&m_output->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, &options);
        av_dict_free(&options);
        if (opened < 0)
            throw ProcessingError::unableToWrite();
        // GIF counts repeats: play-once has no loop block, n plays repeat n − 1 times.
        const int loop = m_request.loopCount == 0 ? 0 : (m_request.loopCount == 1 ? -1 : m_request.loopCount - 1);
        AVDictionary* muxOptions = nullptr;
        av_dict_set_int(&muxOptions, "loop", loop, 0);
        av_dict_set_int(&muxOptions, "final_delay", m_delays.isEmpty() ? 0 : m_delays.last(), 0);
        const int written = avformat_write_header(m_output, &muxOptions);
        av_dict_free(&muxOptions);
        if (written < 0)
            throw ProcessingError::unableToWrite();
        m_headerWritten = true;
        m_encoded.reset(av_packet_alloc());
        if (!m_encoded)
            throw ProcessingError::unableToWrite();
    }

    void encode(AVFrame* frame)
    {
        if (frame) {
            // The frame starts where the delays before it end.
            frame->pts = m_clock;
            m_lastDelay = m_delays[m_pending.takeFirst()];
            m_clock += m_lastDelay;
            frame->pict_type = AV_PICTURE_TYPE_NONE;
        }
        if (avcodec_send_frame(m_encoder.get(), frame) < 0)
            throw ProcessingError::unableToWrite();
        while (avcodec_receive_packet(m_encoder.get(), m_encoded.get()) == 0) {
            m_encoded->stream_index = 0;
            m_encoded->duration = 0;
            const int muxed = av_interleaved_write_frame(m_output, m_encoded.get());
            av_packet_unref(m_encoded.get()); // blank already, unless the muxer refused it early
            if (muxed < 0)
                throw ProcessingError::unableToWrite();
        }
        if (frame)
            ++m_written;
    }

    void report()
    {
        if (m_progress)
            m_progress(double(m_next) / m_request.frameCount);
    }

    void finish()
    {
        if (!m_pending.isEmpty() && av_buffersrc_add_frame(m_source, nullptr) >= 0)
            drainGraph();
        encode(nullptr);
        // The last frame shown keeps its own delay: when frames past the video's end were left
        // out, the planned last delay would belong to a frame the file does not hold.
        if (av_opt_set_int(m_output->priv_data, "final_delay", m_lastDelay, 0) < 0)
            throw ProcessingError::unableToWrite();
        m_trailerWritten = true;
        if (av_write_trailer(m_output) < 0 || avio_closep(&m_output->pb) < 0)
            throw ProcessingError::unableToWrite();
    }

    const GifWriteRequest& m_request;
    const CancellationToken& m_cancel;
    const std::function<void(double)>& m_progress;
    MediaFile::FormatContext m_input;
    MediaProbe m_probe;
    AVStream* m_stream = nullptr;
    FFmpegCodec m_decoder, m_encoder;
    FFmpegGraph m_graph;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    int m_graphWidth = 0, m_graphHeight = 0, m_graphFormat = -1;
    AVFormatContext* m_output = nullptr;
    bool m_headerWritten = false, m_trailerWritten = false;
    FFmpegFrame m_held, m_decoded;
    FFmpegPacket m_encoded;
    bool m_hasHeld = false;
    double m_heldTime = 0, m_heldDuration = 0;
    qint64 m_origin = 0; // the file's first timestamp, AV_TIME_BASE
    QSize m_size, m_dimensions;
    QList<int> m_delays;
    int m_next = 0;
    int m_written = 0;
    qint64 m_clock = 0; // hundredths of a second: where the next frame starts
    int m_lastDelay = 0;
    QList<int> m_pending; // planned indices of the pictures inside the filters
};

} // namespace

namespace GifWriter {

std::optional<int> frameCount(int fps, double duration)
{
    const double count = std::ceil(double(fps) * duration - 1e-9);
    if (!std::isfinite(count) || count < 0 || count > 1e9)
        return std::nullopt;
    return int(count);
}

QList<int> frameDelays(int frameCount, int fps)
{
    QList<int> delays;
    if (frameCount <= 0 || fps <= 0)
        return delays;
    delays.reserve(frameCount);
    // Each frame starts at the hundredth nearest to its time on the frame clock (halves round
    // up), so the rounding carries instead of adding up and no frame shows more than half a
    // hundredth early or late.
    auto end = [fps](qint64 i) { return (i * 200 + fps) / (2 * qint64(fps)); };
    for (int i = 0; i < frameCount; ++i)
        delays << int(end(i + 1) - end(i));
    return delays;
}

GifWriteResult write(const GifWriteRequest& request, const CancellationToken& cancel,
                     const std::function<void(double)>& progress)
{
    if (request.frameCount <= 0 || request.fps <= 0 || request.maxPixel <= 0 || !std::isfinite(request.start))
        throw ProcessingError::invalidVideoRange();
    try {
        GifRun run(request, cancel, progress);
        return run.run();
    } catch (...) {
        // A failed or cancelled GIF leaves no file.
        QFile::remove(request.outputPath);
        throw;
    }
}

} // namespace GifWriter
