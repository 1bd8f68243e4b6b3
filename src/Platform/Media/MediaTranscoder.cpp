/*
 * Cuts a time range out of a media file and encodes it again as MP4, M4A or WAV. Packets are read,
 * decoded, passed through a filter graph, encoded and written, one packet at a time, on the
 * calling thread. Pictures wait one step before the encoder so that their duration is known, while
 * sound is timed by counting samples. Setup goes from input to output, because the encoders take
 * their settings from the decoders and graphs, and the end flushes each stage in the same order.
 * Failures are thrown as ProcessingError, and the entry function then removes the output.
 */
#include "Platform/Media/MediaTranscoder.h"

#include "Core/Services/ProcessingError.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/FilterChain.h"
#include "Platform/Media/MediaFile.h"
#include "Platform/Media/MediaOrientation.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/MediaRefusal.h"
#include "Platform/Media/VideoGeometry.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

// A filter graph from one buffer source to one buffer sink, described by FFmpeg's filter text.
struct TranscodeFilter {
    FFmpegGraph graph;
    // Both contexts belong to the graph and are freed with it, so they are used only while the
    // graph lives.
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    // What the graph was built for; a decoded picture or sound that differs rebuilds it.
    int width = 0, height = 0, format = -1, sampleRate = 0;
    // An owned copy, which the destructor releases; a layout can hold allocated memory.
    AVChannelLayout layout{};

    ~TranscodeFilter() { av_channel_layout_uninit(&layout); }

    // Makes the source and sink, then links the chain's text between them. The source arguments
    // must describe the frames that will be fed in. False means that the graph is unusable.
    bool build(const char* sourceName, const QByteArray& sourceArguments, const QByteArray& chain)
    {
        graph.reset(avfilter_graph_alloc());
        if (!graph)
            return false;
        // Scaling a 4K picture down on one thread would leave the encoder waiting; the filters
        // take slices on as many threads as the machine has.
        graph->nb_threads = 0;
        // The source's name decides the sink: pictures need "buffersink", sound "abuffersink".
        const bool isVideo = qstrcmp(sourceName, "buffer") == 0;
        if (avfilter_graph_create_filter(&source, avfilter_get_by_name(sourceName), "in", sourceArguments.constData(),
                                         nullptr, graph.get())
                < 0
            || avfilter_graph_create_filter(&sink, avfilter_get_by_name(isVideo ? "buffersink" : "abuffersink"), "out",
                                            nullptr, nullptr, graph.get())
                   < 0)
            return false;
        return linkFilterChain(graph.get(), source, sink, chain.constData());
    }
};

// The layout as text for filter arguments. A layout that gives only a channel count is replaced by
// the default one for that count, so two unnamed channels become "stereo".
QByteArray transcodeLayoutName(const AVChannelLayout& layout)
{
    char name[128] = {};
    AVChannelLayout known{};
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&known, layout.nb_channels);
    else
        av_channel_layout_copy(&known, &layout);
    av_channel_layout_describe(&known, name, sizeof name);
    av_channel_layout_uninit(&known);
    return QByteArray(name);
}

// One transcode from start to end. Its state is not reset, so each object serves a single run()
// call. It keeps references to the request, the token and the progress callback, which must
// outlive it.
class TranscodeRun {
public:
    TranscodeRun(const MediaTranscodeRequest& request, const CancellationToken& cancel,
                 const MediaTranscoder::Progress& progress)
        : m_request(request), m_cancel(cancel), m_progress(progress), m_end(request.start + request.duration)
    {
    }

    // After a successful run finish() has already closed the file and set pb to null, so only the
    // context is freed here. When an exception ends the run early, this closes the file too.
    ~TranscodeRun()
    {
        if (m_output) {
            if (m_output->pb)
                avio_closep(&m_output->pb);
            avformat_free_context(m_output);
        }
    }

    // The order matters: the output is set up from the opened decoders, and the header is written
    // before the first packet. The result reports the encoder's size, which is the size after
    // turn, crop and fit.
    MediaTranscodeResult run()
    {
        openInput();
        openOutput();
        seekToStart();
        readAll();
        finish();
        MediaTranscodeResult result;
        if (m_videoEncoder)
            result.videoSize = QSize(m_videoEncoder->width, m_videoEncoder->height);
        result.hasAudio = bool(m_audioEncoder);
        return result;
    }

private:
    [[noreturn]] void unreadable() const { throw ProcessingError::unreadableFile(m_request.inputPath); }
    [[noreturn]] static void unwritable() { throw ProcessingError::unableToWrite(); }

    // The sound containers never get pictures, whatever includeVideo says.
    bool wantsVideo() const
    {
        return m_request.includeVideo && m_request.container == MediaTranscodeRequest::Container::Mp4;
    }

    void openInput()
    {
        m_input = MediaFile::open(m_request.inputPath);
        if (!m_input)
            unreadable();
        const MediaProbe probe = MediaProbe::of(m_input.get());
        m_probe = probe;
        if (wantsVideo()) {
            if (!probe.hasVideo())
                throw MediaRefusal::noVideo(m_request.inputPath);
            // The stream pointers are borrowed from m_input. From here on a null one means that
            // this kind of stream is not transcoded.
            m_videoStream = m_input->streams[probe.videoStreamIndex];
            m_videoDecoder = openDecoder(m_videoStream);
            if (!m_videoDecoder)
                unreadable();
        } else if (m_request.container == MediaTranscodeRequest::Container::Mp4) {
            // An MP4 is made only with pictures, so one asked for without them is refused.
            unreadable();
        }
        if (m_request.includeAudio && probe.hasAudio()) {
            m_audioStream = m_input->streams[probe.audioStreamIndex];
            m_audioDecoder = openDecoder(m_audioStream);
            // Sound that cannot be decoded leaves a movie silent; a sound file needs it.
            if (!m_audioDecoder)
                m_audioStream = nullptr;
        }
        if (m_request.container != MediaTranscodeRequest::Container::Mp4 && !m_audioStream)
            unreadable();
        // The demuxer can drop packets of unused streams itself, so they need not be handed to the
        // read loop. Both stream pointers must be final before this loop.
        for (unsigned i = 0; i < m_input->nb_streams; ++i) {
            AVStream* stream = m_input->streams[i];
            stream->discard = (stream == m_videoStream || stream == m_audioStream) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        }
    }

    // Returns null when no decoder exists or it will not open, and leaves it to the caller whether
    // that is fatal: it is for pictures, but not for the sound of a movie.
    FFmpegCodec openDecoder(const AVStream* stream) const
    {
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!decoder)
            return nullptr;
        FFmpegCodec codec(avcodec_alloc_context3(decoder));
        if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
            return nullptr;
        // The decoder needs the packets' time base to make sense of their timestamps. The thread
        // count of 0 lets FFmpeg choose.
        codec->pkt_timebase = stream->time_base;
        codec->thread_count = 0;
        if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
            return nullptr;
        return codec;
    }

    // ----------------------------------------------------------------- output

    void openOutput()
    {
        // "ipod" is FFmpeg's muxer for M4A files.
        const char* muxer = "mp4";
        if (m_request.container == MediaTranscodeRequest::Container::M4a)
            muxer = "ipod";
        else if (m_request.container == MediaTranscodeRequest::Container::Wav)
            muxer = "wav";
        // The explicit protocol keeps a path with a colon in it from being read as some other
        // protocol.
        const QByteArray url = "file:" + QFile::encodeName(m_request.outputPath);
        if (avformat_alloc_output_context2(&m_output, nullptr, muxer, url.constData()) < 0 || !m_output)
            unwritable();
        // The encoders add their streams to m_output, and avformat_write_header needs all of them
        // with their parameters filled in, so both are opened first.
        if (m_videoStream)
            openVideoEncoder();
        if (m_audioStream)
            openAudioEncoder();
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const int opened = avio_open2(&m_output->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, &options);
        av_dict_free(&options);
        if (opened < 0)
            unwritable();
        AVDictionary* muxOptions = nullptr;
        // The index goes in front, so that players can start before the whole file is there.
        if (m_request.container != MediaTranscodeRequest::Container::Wav)
            av_dict_set(&muxOptions, "movflags", "+faststart", 0);
        const int written = avformat_write_header(m_output, &muxOptions);
        av_dict_free(&muxOptions);
        if (written < 0)
            unwritable();
    }

    // Builds the picture filters as text, and reports the size the encoder must have and whether
    // the rate is fixed at 30. The turn comes first, because crop and fit are worked out on the
    // upright size. Without a crop the chain is turn, scale, pixel format, square pixels.
    QByteArray videoChain(QSize* finalSize, bool* thirtyFrames) const
    {
        QStringList filters;
        const QString turn = MediaOrientation::filterChain(m_probe.turn);
        if (!turn.isEmpty())
            filters << turn;
        // This size already includes the pixel aspect, so scaling to a size derived from it also
        // makes the pixels square.
        QSize picture = m_probe.uprightSize;
        *thirtyFrames = false;
        if (m_request.cropRatio) {
            const auto plan = VideoGeometry::crop(picture, *m_request.cropRatio);
            if (!plan)
                unwritable();
            // The picture is first scaled to the planned size, then cut to the render size, and
            // only then brought to an even 30 frames a second.
            filters << QStringLiteral("scale=%1:%2").arg(plan->scaled.width()).arg(plan->scaled.height())
                    << QStringLiteral("crop=%1:%2").arg(plan->render.width()).arg(plan->render.height())
                    << QStringLiteral("fps=30");
            picture = plan->render;
            *thirtyFrames = true;
        }
        *finalSize = VideoGeometry::fitInBox(picture, m_request.box);
        if (!finalSize->isValid())
            unreadable();
        // Coded 1440x1080 with 4:3 pixels counts as 1920x1080 here. If that fits the box
        // unchanged, the scale stretches the width to 1920, and setsar=1 then marks the pixels as
        // square.
        filters << QStringLiteral("scale=%1:%2:flags=bicubic").arg(finalSize->width()).arg(finalSize->height())
                << QStringLiteral("format=yuv420p") << QStringLiteral("setsar=1");
        return filters.join(u',').toUtf8();
    }

    // Replaces the current graph, and any frames still inside the old one are lost with it, so a
    // running graph is drained first. The chain's text stays the same and ends in a fixed size and
    // format, so the open encoder fits the new graph too.
    bool buildVideoFilter(int width, int height, int format)
    {
        m_videoFilter = std::make_unique<TranscodeFilter>();
        m_videoFilter->width = width;
        m_videoFilter->height = height;
        m_videoFilter->format = format;
        const AVRational tb = m_videoStream->time_base;
        // Pixels are declared square whatever the stream says, because their real aspect is
        // already part of the sizes in the chain. The time base is the stream's, so frames go in
        // with stream timestamps.
        const QByteArray arguments = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=1/1")
                                         .arg(width)
                                         .arg(height)
                                         .arg(format)
                                         .arg(tb.num)
                                         .arg(tb.den)
                                         .toUtf8();
        return m_videoFilter->build("buffer", arguments, m_videoChain);
    }

    // Goes from chain to graph to encoder: the encoder's size comes from the chain and its time
    // base from the graph's sink.
    void openVideoEncoder()
    {
        QSize finalSize;
        bool thirtyFrames = false;
        m_videoChain = videoChain(&finalSize, &thirtyFrames);
        // The graph is built from what the decoder knows before any picture is decoded, so an
        // unknown pixel format ends the run. takeVideoFrame rebuilds the graph if the real
        // pictures differ.
        if (m_videoDecoder->pix_fmt == AV_PIX_FMT_NONE
            || !buildVideoFilter(m_videoDecoder->width, m_videoDecoder->height, m_videoDecoder->pix_fmt))
            unreadable();
        const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
        if (!encoder)
            unwritable();
        m_videoEncoder.reset(avcodec_alloc_context3(encoder));
        AVStream* stream = avformat_new_stream(m_output, nullptr);
        if (!m_videoEncoder || !stream)
            unwritable();
        AVCodecContext* codec = m_videoEncoder.get();
        codec->width = finalSize.width();
        codec->height = finalSize.height();
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->sample_aspect_ratio = AVRational{1, 1};
        // With the crop's fps filter this is 1/30; without it the sink normally keeps the stream's
        // fine time base, so uneven frame times survive.
        codec->time_base = av_buffersink_get_time_base(m_videoFilter->sink);
        const AVRational rate =
            thirtyFrames ? AVRational{30, 1} : av_guess_frame_rate(m_input.get(), m_videoStream, nullptr);
        // The rate only describes the stream, as the timing comes from the timestamps. When it
        // cannot be guessed it stays unset.
        if (rate.num > 0 && rate.den > 0)
            codec->framerate = rate;
        codec->thread_count = 0;
        // MP4 keeps the codec's parameter sets in its header instead of repeating them in the
        // packets, and the encoder must know that before it opens.
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "crf", QByteArray::number(m_request.crf).constData(), 0);
        av_dict_set(&options, "preset", "medium", 0);
        const int opened = avcodec_open2(codec, encoder, &options);
        av_dict_free(&options);
        if (opened < 0 || avcodec_parameters_from_context(stream->codecpar, codec) < 0)
            unwritable();
        // Only a wish: the muxer may choose another time base when the header is written, which is
        // why encode() rescales each packet.
        stream->time_base = codec->time_base;
        m_videoOut = stream;
    }

    // Needs m_audioChain and the opened encoder, since the sink's frame size comes from the
    // encoder. It replaces the current graph, so takeAudioFrame drains the old one before calling
    // it.
    bool buildAudioFilter(int sampleRate, int format, const AVChannelLayout& layout)
    {
        m_audioFilter = std::make_unique<TranscodeFilter>();
        m_audioFilter->sampleRate = sampleRate;
        m_audioFilter->format = format;
        av_channel_layout_copy(&m_audioFilter->layout, &layout);
        const char* formatName = av_get_sample_fmt_name(AVSampleFormat(format));
        if (!formatName)
            return false;
        const QByteArray arguments = "time_base=1/" + QByteArray::number(sampleRate)
                                     + ":sample_rate=" + QByteArray::number(sampleRate) + ":sample_fmt=" + formatName
                                     + ":channel_layout=" + transcodeLayoutName(layout);
        if (!m_audioFilter->build("abuffer", arguments, m_audioChain))
            return false;
        // An encoder such as AAC wants a fixed number of samples per frame, commonly 1024, while
        // decoded frames can have other sizes. The sink regroups the samples; the last frame may
        // be shorter. PCM takes any size and skips this.
        if (!(m_audioEncoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && m_audioEncoder->frame_size > 0)
            av_buffersink_set_frame_size(m_audioFilter->sink, unsigned(m_audioEncoder->frame_size));
        return true;
    }

    void openAudioEncoder()
    {
        const bool wave = m_request.container == MediaTranscodeRequest::Container::Wav;
        // Only WAV keeps more than 16 bits: a source of 24 or 32 bits becomes 24-bit PCM, and
        // everything else 16-bit.
        const bool deep = wave && m_probe.audioBitsPerSample > 16;
        const AVCodec* encoder =
            avcodec_find_encoder(wave ? (deep ? AV_CODEC_ID_PCM_S24LE : AV_CODEC_ID_PCM_S16LE) : AV_CODEC_ID_AAC);
        if (!encoder)
            unwritable();
        m_audioEncoder.reset(avcodec_alloc_context3(encoder));
        AVStream* stream = avformat_new_stream(m_output, nullptr);
        if (!m_audioEncoder || !stream)
            unwritable();
        AVCodecContext* codec = m_audioEncoder.get();
        const AVCodecContext* decoder = m_audioDecoder.get();
        int rate = decoder->sample_rate;
        if (!wave) {
            // AAC takes only its table of rates.
            bool supported = false;
            // The table ends with 0. A rate that it lists, such as 44100, is kept; one that it
            // lacks becomes 48000, as does any rate when there is no table.
            for (const int* r = encoder->supported_samplerates; r && *r; ++r)
                supported = supported || *r == rate;
            if (!supported)
                rate = 48000;
        }
        codec->sample_rate = rate;
        // FFmpeg has no packed 24-bit sample format, so the 24 bits travel in 32-bit samples, and
        // bits_per_raw_sample below tells the encoder how many count.
        codec->sample_fmt = wave ? (deep ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16) : AV_SAMPLE_FMT_FLTP;
        // At most two channels are written: mono stays mono, and 5.1 with its six channels becomes
        // stereo.
        av_channel_layout_default(&codec->ch_layout, qBound(1, decoder->ch_layout.nb_channels, 2));
        if (!wave)
            codec->bit_rate = m_request.audioBitRate;
        if (deep)
            codec->bits_per_raw_sample = 24;
        codec->time_base = AVRational{1, rate};
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(codec, encoder, nullptr) < 0 || avcodec_parameters_from_context(stream->codecpar, codec) < 0)
            unwritable();
        stream->time_base = codec->time_base;
        m_audioOut = stream;
        // The chain brings any decoded sound to exactly the rate, sample format and layout that
        // the encoder was opened with. It is set before the graph that uses it is built.
        m_audioChain = "aresample=" + QByteArray::number(rate)
                       + ",aformat=sample_fmts=" + av_get_sample_fmt_name(codec->sample_fmt)
                       + ":channel_layouts=" + transcodeLayoutName(codec->ch_layout);
        if (!buildAudioFilter(decoder->sample_rate, decoder->sample_fmt, decoder->ch_layout))
            unreadable();
    }

    // ----------------------------------------------------------------- reading

    // Where the file's clock starts (AV_TIME_BASE): a transport stream's first picture is
    // stamped 1.4 s, not 0. The kept range counts from here.
    qint64 originMicroseconds() const { return m_input->start_time != AV_NOPTS_VALUE ? m_input->start_time : 0; }
    // The file's first time in the stream's ticks: 1.4 s is 1,400,000 in microseconds and 126000
    // in a 1/90000 base.
    qint64 origin(const AVStream* stream) const
    {
        return av_rescale_q(originMicroseconds(), AVRational{1, AV_TIME_BASE}, stream->time_base);
    }

    void seekToStart()
    {
        if (m_request.start <= 0)
            return;
        // To the key frame before the start; a file that cannot seek is read from its beginning.
        const auto target = qint64(m_request.start * AV_TIME_BASE) + originMicroseconds();
        // With no stream named (-1) the target is in microseconds. The landing point may lie well
        // before the start; takeVideoFrame and takeAudioFrame drop what comes too early, so a
        // failed seek costs time but not correctness.
        av_seek_frame(m_input.get(), -1, target, AVSEEK_FLAG_BACKWARD);
    }

    // Feeds packets to the decoders until both streams have passed the range or the input ends.
    // The frames and the packet allocated here are reused for the whole run and also serve
    // finish().
    void readAll()
    {
        FFmpegPacket packet(av_packet_alloc());
        m_frame.reset(av_frame_alloc());
        m_filtered.reset(av_frame_alloc());
        m_heldVideo.reset(av_frame_alloc());
        m_encoded.reset(av_packet_alloc());
        if (!packet || !m_frame || !m_filtered || !m_heldVideo || !m_encoded)
            unwritable();
        m_clock.start();
        // One stream may pass the end before the other, so reading goes on until both have.
        // Packets of the finished one are skipped.
        while (!(videoDone() && audioDone())) {
            m_cancel.throwIfCancelled();
            const int read = av_read_frame(m_input.get(), packet.get());
            if (read < 0)
                break;
            if (m_videoStream && packet->stream_index == m_videoStream->index && !m_videoEnded)
                decode(m_videoDecoder.get(), packet.get(), true);
            else if (m_audioStream && packet->stream_index == m_audioStream->index && !m_audioEnded)
                decode(m_audioDecoder.get(), packet.get(), false);
            av_packet_unref(packet.get());
        }
        // A long tail can still sit in the decoders, so cancellation is checked once more before
        // they are flushed.
        m_cancel.throwIfCancelled();
        // A null packet makes the decoder give out the frames it still holds back for reordering.
        // If the range has already ended, takeVideoFrame ignores them.
        if (m_videoDecoder)
            decode(m_videoDecoder.get(), nullptr, true);
        if (m_audioDecoder)
            decode(m_audioDecoder.get(), nullptr, false);
    }

    // A stream that is not transcoded counts as done, so it cannot hold up the loop.
    bool videoDone() const { return !m_videoStream || m_videoEnded; }
    bool audioDone() const { return !m_audioStream || m_audioEnded; }

    // Sends one packet, or null to flush, and takes every frame the decoder has ready. Emptying it
    // each time leaves it able to accept the next packet. All frames pass through the shared
    // m_frame, released after each.
    void decode(AVCodecContext* decoder, const AVPacket* packet, bool video)
    {
        // A damaged packet is skipped; a file with nothing decodable ends as unreadable below.
        if (avcodec_send_packet(decoder, packet) < 0 && packet)
            return;
        while (avcodec_receive_frame(decoder, m_frame.get()) == 0) {
            if (video)
                takeVideoFrame();
            else
                takeAudioFrame();
            av_frame_unref(m_frame.get());
        }
    }

    // Where the input taken so far ends (stream time base): the last frame's start and length,
    // never past the range.
    qint64 videoInputEnd() const
    {
        if (m_lastInputPts == AV_NOPTS_VALUE)
            return AV_NOPTS_VALUE;
        // If the last frame starts at tick 9000 and lasts 3000 but the range ends at 10000, the
        // result is 10000. A frame of unknown length counts as one tick.
        const qint64 rangeEnd =
            av_rescale_q(qint64(std::llround(m_end * 1e6)), AVRational{1, 1000000}, m_videoStream->time_base);
        return std::min(m_lastInputPts + std::max<qint64>(m_lastInputDuration, 1), rangeEnd);
    }

    // Checks a decoded picture against the range and feeds it to the graph. Times are compared in
    // seconds from the file's origin, and a picture with no timestamp at all is dropped, as it
    // cannot be placed.
    void takeVideoFrame()
    {
        if (m_videoEnded)
            return;
        AVFrame* frame = m_frame.get();
        qint64 pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        if (pts == AV_NOPTS_VALUE)
            return;
        pts -= origin(m_videoStream);
        const double seconds = double(pts) * av_q2d(m_videoStream->time_base);
        // The microsecond of tolerance keeps a picture stamped exactly at the start from being
        // lost to rounding. The same margin at the end leaves out a picture that starts right
        // where the range stops.
        if (seconds < m_request.start - 1e-6)
            return;
        if (seconds >= m_end - 1e-6) {
            m_videoEnded = true;
            return;
        }
        // Its own length when the source says it, else the step from the frame before.
        if (frame->pkt_duration > 0)
            m_lastInputDuration = frame->pkt_duration;
        else if (m_lastInputPts != AV_NOPTS_VALUE && pts > m_lastInputPts)
            m_lastInputDuration = pts - m_lastInputPts;
        m_lastInputPts = pts;
        // The graph now sees time counted from the file's origin, but not yet from the start of
        // the range; drainVideoFilter subtracts that.
        frame->pts = pts;
        if (frame->width != m_videoFilter->width || frame->height != m_videoFilter->height
            || frame->format != m_videoFilter->format) {
            // The stream changed its picture format: the same output through a new graph.
            drainVideoFilter(true);
            if (!buildVideoFilter(frame->width, frame->height, frame->format))
                unreadable();
        }
        // KEEP_REF leaves this frame's reference with the caller, and decode() releases it.
        if (av_buffersrc_add_frame_flags(m_videoFilter->source, frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
            unreadable();
        drainVideoFilter(false);
    }

    // Takes every finished picture out of the graph and passes those within the range on to be
    // held. With flush set the graph's input is closed first, so nothing more can be fed to this
    // graph.
    void drainVideoFilter(bool flush)
    {
        // The end is where the last frame ends, as the ffmpeg program tells it: a filter that
        // makes a fixed rate (the crop's 30 frames a second) fills the last frame's time too.
        if (flush && av_buffersrc_close(m_videoFilter->source, videoInputEnd(), 0) < 0)
            return;
        const AVRational sinkBase = av_buffersink_get_time_base(m_videoFilter->sink);
        const qint64 startInSink =
            av_rescale_q(qint64(std::llround(m_request.start * 1e6)), AVRational{1, 1000000}, sinkBase);
        while (av_buffersink_get_frame(m_videoFilter->sink, m_filtered.get()) >= 0) {
            // Moves time zero to the start of the range: with a 1/30 base and a start of 2 s,
            // startInSink is 60, so a picture at 75 becomes 15, which is 0.5 s into the output.
            qint64 pts = m_filtered->pts == AV_NOPTS_VALUE ? m_lastVideoPts + 1 : m_filtered->pts - startInSink;
            pts = av_rescale_q(pts, sinkBase, m_videoEncoder->time_base);
            const double seconds = double(pts) * av_q2d(m_videoEncoder->time_base);
            // Frames of the pre-roll and repeated timestamps are not encoded.
            if (pts >= 0 && pts > m_lastVideoPts && seconds < m_request.duration) {
                m_filtered->pts = pts;
                // The decoded picture still carries its old frame type; clearing it lets the
                // encoder choose its own key frames.
                m_filtered->pict_type = AV_PICTURE_TYPE_NONE;
                m_lastVideoPts = pts;
                holdVideoFrame(sinkBase);
                ++m_videoFrames;
            }
            av_frame_unref(m_filtered.get());
        }
    }

    // A frame lasts until the next one starts, which is known only when the next one comes:
    // each filtered frame waits here for its successor before it is encoded, so that every
    // packet, the last one too, carries its frame's duration (without it the container gives
    // the last frame no time at all, and a one-frame movie plays for 0 seconds).
    void holdVideoFrame(AVRational sinkBase)
    {
        // Timestamps strictly rise by the time they get here, so the difference is at least 1: a
        // held picture at 3000 and a new one at 6000 give the held one 3000.
        if (m_videoHeld)
            encodeHeldVideo(m_filtered->pts - m_heldVideo->pts);
        // Read before the move below, which leaves m_filtered empty. Only the last picture uses
        // it, as the others are measured against their successor.
        m_heldOwnDuration = m_filtered->pkt_duration > 0
                                ? av_rescale_q(m_filtered->pkt_duration, sinkBase, m_videoEncoder->time_base)
                                : 0;
        av_frame_move_ref(m_heldVideo.get(), m_filtered.get());
        m_videoHeld = true;
    }

    void encodeHeldVideo(qint64 duration)
    {
        // Stored before encoding, because the encoder may return this picture's packet within the
        // same call, or only several pictures later.
        m_videoDurations[m_heldVideo->pts] = duration;
        m_lastVideoDuration = duration;
        encode(m_videoEncoder.get(), m_heldVideo.get(), m_videoOut);
        av_frame_unref(m_heldVideo.get());
        m_videoHeld = false;
    }

    // The last frame: the output's fixed rate when it has one, else what the source said of
    // that frame, else the step before it, else the stream's rate; never past the range.
    void encodeLastVideoFrame()
    {
        if (!m_videoHeld)
            return;
        const AVRational base = m_videoEncoder->time_base;
        // The graph's source is given no frame rate, so a valid rate here comes from the crop's
        // fps filter.
        const AVRational sinkRate = av_buffersink_get_frame_rate(m_videoFilter->sink);
        const AVRational streamRate = m_videoEncoder->framerate;
        qint64 duration = 0;
        if (sinkRate.num > 0 && sinkRate.den > 0)
            duration = av_rescale_q(1, av_inv_q(sinkRate), base);
        else if (m_heldOwnDuration > 0)
            duration = m_heldOwnDuration;
        else if (m_lastVideoDuration > 0)
            duration = m_lastVideoDuration;
        else if (streamRate.num > 0 && streamRate.den > 0)
            duration = av_rescale_q(1, av_inv_q(streamRate), base);
        else
            duration = av_rescale_q(1, AVRational{1, 30}, base);
        const qint64 rangeEnd =
            av_rescale_q(qint64(std::llround(m_request.duration * 1e6)), AVRational{1, 1000000}, base);
        // A picture at 2.98 s in a 3 s range lasts at most 0.02 s, even if its usual length is
        // 0.04 s.
        if (rangeEnd > m_heldVideo->pts)
            duration = std::min(duration, rangeEnd - m_heldVideo->pts);
        // Rounding to a coarse base could give 0, and a picture with no duration would not be
        // shown, so it gets at least one tick.
        encodeHeldVideo(std::max<qint64>(1, duration));
    }

    // Checks decoded sound against the range and feeds it to its graph. Unlike a picture, sound
    // without a timestamp is kept, because the output clock does not depend on timestamps.
    void takeAudioFrame()
    {
        if (m_audioEnded)
            return;
        AVFrame* frame = m_frame.get();
        const qint64 pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        if (pts != AV_NOPTS_VALUE && frame->sample_rate > 0) {
            const double seconds = double(pts - origin(m_audioStream)) * av_q2d(m_audioStream->time_base);
            // A frame is dropped only if it also ends by the start: 1024 samples at 48000 Hz last
            // about 0.021 s, so for a start of 1 s a frame at 0.97 goes and one at 0.99 stays
            // whole.
            if (seconds + double(frame->nb_samples) / frame->sample_rate <= m_request.start + 1e-6)
                return;
            if (seconds >= m_end - 1e-6) {
                m_audioEnded = true;
                return;
            }
        }
        // A change of rate, sample format or layout needs a new graph. The old one is drained
        // first so that the samples it still buffers reach the encoder.
        if (frame->sample_rate != m_audioFilter->sampleRate || frame->format != m_audioFilter->format
            || av_channel_layout_compare(&frame->ch_layout, &m_audioFilter->layout) != 0) {
            drainAudioFilter(true);
            if (!buildAudioFilter(frame->sample_rate, frame->format, frame->ch_layout))
                unreadable();
        }
        // The source's timestamps have done their work in the range test; drainAudioFilter numbers
        // the samples anew.
        frame->pts = AV_NOPTS_VALUE;
        if (av_buffersrc_add_frame_flags(m_audioFilter->source, frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
            unreadable();
        drainAudioFilter(false);
    }

    void drainAudioFilter(bool flush)
    {
        // A null frame marks the end of the sound, which makes the sink release a last, partly
        // filled frame.
        if (flush && av_buffersrc_add_frame(m_audioFilter->source, nullptr) < 0)
            return;
        // The range in output samples: 2.5 s at 48000 Hz are 120000.
        const qint64 limit = qint64(std::llround(m_request.duration * m_audioEncoder->sample_rate));
        while (av_buffersink_get_frame(m_audioFilter->sink, m_filtered.get()) >= 0) {
            // The sound's clock counts its own samples, from the start of the range.
            if (m_audioSamples < limit) {
                m_filtered->pts = m_audioSamples;
                // A frame that begins below the limit is taken whole, so the count can pass it by
                // less than one frame: with 1024 samples a frame, 120000 is reached at 120832.
                m_audioSamples += m_filtered->nb_samples;
                encode(m_audioEncoder.get(), m_filtered.get(), m_audioOut);
            }
            av_frame_unref(m_filtered.get());
        }
    }

    // Sends one frame, or null to flush, and writes each packet the encoder has ready. A call may
    // write none, since the encoder can hold frames back. Both streams use this and share
    // m_encoded.
    void encode(AVCodecContext* encoder, const AVFrame* frame, AVStream* stream)
    {
        if (avcodec_send_frame(encoder, frame) < 0)
            unwritable();
        while (avcodec_receive_packet(encoder, m_encoded.get()) == 0) {
            if (encoder == m_videoEncoder.get()) {
                // The encoder keeps each frame's timestamp on its packet, reordered or not.
                const auto held = m_videoDurations.find(m_encoded->pts);
                if (held != m_videoDurations.end()) {
                    m_encoded->duration = held->second;
                    m_videoDurations.erase(held);
                }
            }
            // Timestamps and duration go from the encoder's ticks to those the muxer settled on
            // when it wrote the header.
            av_packet_rescale_ts(m_encoded.get(), encoder->time_base, stream->time_base);
            m_encoded->stream_index = stream->index;
            // Read before the write, because av_interleaved_write_frame takes over the packet's
            // contents and leaves it blank. It also orders the packets of both streams by time.
            const qint64 written = m_encoded->pts != AV_NOPTS_VALUE ? m_encoded->pts : m_encoded->dts;
            const double seconds = written == AV_NOPTS_VALUE ? 0 : double(written) * av_q2d(stream->time_base);
            if (av_interleaved_write_frame(m_output, m_encoded.get()) < 0)
                unwritable();
            report(seconds);
        }
    }

    // Passes on progress as a share of the range: a packet at 3 s of 12 gives 0.25. Sound and
    // pictures both report here, so a stream that lags behind is ignored until it passes the
    // highest share so far.
    void report(double seconds)
    {
        if (!m_progress || !(m_request.duration > 0))
            return;
        const double fraction = qBound(0.0, seconds / m_request.duration, 1.0);
        // The first report goes out at once, later ones at least 100 ms apart. A skipped one is
        // not made up for, so the last value passed on can be below 1.
        if (fraction <= m_lastFraction || (m_reported && m_clock.elapsed() < 100))
            return;
        m_reported = true;
        m_lastFraction = fraction;
        m_clock.restart();
        m_progress(fraction);
    }

    // Empties the stages in the order data flows: graph, held picture, encoder, then file.
    // Flushing the encoder earlier would shut out the frames still waiting before it, and the
    // trailer must follow the last packet.
    void finish()
    {
        if (m_videoFilter) {
            drainVideoFilter(true);
            encodeLastVideoFrame();
            encode(m_videoEncoder.get(), nullptr, m_videoOut);
        }
        if (m_audioFilter) {
            drainAudioFilter(true);
            encode(m_audioEncoder.get(), nullptr, m_audioOut);
        }
        // Nothing decodable in the range: not a movie (or sound) this tool can read.
        if ((m_videoEncoder && m_videoFrames == 0) || (!m_videoEncoder && m_audioSamples == 0))
            unreadable();
        // The trailer completes the file's index, and for MP4 and M4A the faststart option then
        // moves it to the front.
        if (av_write_trailer(m_output) < 0)
            unwritable();
        // Closed here and not left to the destructor, so that a failure to write the last buffered
        // bytes still fails the run.
        if (avio_closep(&m_output->pb) < 0)
            unwritable();
    }

    const MediaTranscodeRequest& m_request;
    const CancellationToken& m_cancel;
    const MediaTranscoder::Progress& m_progress;
    // Where the kept range ends, in seconds from the file's origin. The output's own times end at
    // request.duration instead.
    const double m_end;

    MediaFile::FormatContext m_input;
    MediaProbe m_probe;
    AVStream* m_videoStream = nullptr;
    AVStream* m_audioStream = nullptr;
    FFmpegCodec m_videoDecoder, m_audioDecoder, m_videoEncoder, m_audioEncoder;
    std::unique_ptr<TranscodeFilter> m_videoFilter, m_audioFilter;
    QByteArray m_videoChain, m_audioChain;
    AVFormatContext* m_output = nullptr;
    AVStream* m_videoOut = nullptr;
    AVStream* m_audioOut = nullptr;
    FFmpegFrame m_frame, m_filtered;
    // The last filtered frame, waiting for the next one to tell its duration.
    FFmpegFrame m_heldVideo;
    bool m_videoHeld = false;
    qint64 m_heldOwnDuration = 0;
    qint64 m_lastVideoDuration = 0;
    // Frame durations by timestamp (encoder time base), until the frame's packet comes out.
    std::map<qint64, qint64> m_videoDurations;
    FFmpegPacket m_encoded;
    // Set by the first decoded frame at or past the end of the range; from then on that stream's
    // packets and frames are ignored.
    bool m_videoEnded = false, m_audioEnded = false;
    // Starts below 0 so that a picture at timestamp 0 passes the test for rising timestamps.
    qint64 m_lastVideoPts = -1;
    qint64 m_lastInputPts = AV_NOPTS_VALUE;
    qint64 m_lastInputDuration = 0;
    // This count and the sample count below also tell finish() whether the range held anything
    // decodable.
    qint64 m_videoFrames = 0;
    qint64 m_audioSamples = 0;
    QElapsedTimer m_clock;
    // Starts below 0 so that a fraction of 0 is reported as well.
    double m_lastFraction = -1;
    bool m_reported = false;
};

} // namespace

namespace MediaTranscoder {

MediaTranscodeResult run(const MediaTranscodeRequest& request, const CancellationToken& cancel,
                         const Progress& progress)
{
    // NaN and infinity are caught first, since NaN would slip through the plain comparisons. A
    // start of 0 is fine, but the duration must be above 0.
    if (!std::isfinite(request.start) || !std::isfinite(request.duration) || request.start < 0 || request.duration <= 0)
        throw ProcessingError::invalidVideoRange();
    bool created = false;
    try {
        // Local to the try block, so an exception destroys it, and with it closes the output file,
        // before the handler removes that file. Some systems will not delete a file that is still
        // open.
        TranscodeRun run(request, cancel, progress);
        created = true;
        return run.run();
    } catch (...) {
        // The output never outlives a failed or cancelled run.
        if (created)
            QFile::remove(request.outputPath);
        throw;
    }
}

} // namespace MediaTranscoder
