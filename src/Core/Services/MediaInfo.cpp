#include "Core/Services/MediaInfo.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

#include <cmath>
#include <memory>

namespace {

struct MediaFormatContextCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};

std::optional<double> finiteNonNegative(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

} // namespace

namespace MediaInfo {

std::optional<double> durationSeconds(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0 || !raw)
        return std::nullopt;
    std::unique_ptr<AVFormatContext, MediaFormatContextCloser> context(raw);
    // Stream facts fill in a duration that the container header leaves out; a failure here
    // still leaves what the header said.
    avformat_find_stream_info(context.get(), nullptr);

    // Only sound and pictures count: a subtitle or data file opened by some demuxer is no
    // media file here.
    bool hasMedia = false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVMediaType type = context->streams[i]->codecpar->codec_type;
        hasMedia = hasMedia || type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO;
    }
    if (!hasMedia)
        return std::nullopt;

    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        return finiteNonNegative(double(context->duration) / AV_TIME_BASE);

    // No overall duration: the longest stream.
    std::optional<double> longest;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (!stream || stream->duration == AV_NOPTS_VALUE || stream->duration <= 0)
            continue;
        if (stream->time_base.num <= 0 || stream->time_base.den <= 0)
            continue;
        const double seconds = double(stream->duration) * av_q2d(stream->time_base);
        if (std::isfinite(seconds) && (!longest || seconds > *longest))
            longest = seconds;
    }
    if (longest)
        return finiteNonNegative(*longest);
    if (context->duration == 0)
        return 0.0;
    return std::nullopt;
}

} // namespace MediaInfo
