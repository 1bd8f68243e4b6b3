/*
 * Reads the basic facts of a media file without decoding it. The path version opens the file,
 * hands the context to the version that walks its streams, and gives up when that finds neither
 * pictures nor sound. The walk takes the first usable stream of each kind and works out the
 * upright size from pixel shape first and display turn second.
 */
#include "Platform/Media/MediaProbe.h"

#include "Platform/Media/MediaFile.h"
#include "Platform/Media/MediaOrientation.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <limits>

namespace {

// Seconds from the container's own duration when it is positive: 2,500,000 in FFmpeg's microsecond
// base gives 2.5.
double probedDuration(const AVFormatContext* context)
{
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        return double(context->duration) / AV_TIME_BASE;
    // No overall duration: the longest stream.
    double longest = std::numeric_limits<double>::quiet_NaN();
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (!stream || stream->duration == AV_NOPTS_VALUE || stream->duration <= 0)
            continue;
        if (stream->time_base.num <= 0 || stream->time_base.den <= 0)
            continue;
        // Ticks times the stream's time base: 225000 ticks of 1/90000 s are 2.5 s.
        const double seconds = double(stream->duration) * av_q2d(stream->time_base);
        if (std::isfinite(seconds) && (std::isnan(longest) || seconds > longest))
            longest = seconds;
    }
    // An explicit zero stays 0, which callers can tell from NaN, the unknown duration.
    if (std::isnan(longest) && context->duration == 0)
        return 0;
    return longest;
}

// The picture's size on screen before any turn: non-square pixels widen or narrow it. The
// stream's pixel aspect wins over the codec's, as FFmpeg guesses it for a stream.
QSize shownSize(const AVStream* stream)
{
    const auto valid = [](AVRational r) { return r.num > 0 && r.den > 0; };
    const AVCodecParameters* parameters = stream->codecpar;
    const AVRational aspect =
        valid(stream->sample_aspect_ratio) ? stream->sample_aspect_ratio : parameters->sample_aspect_ratio;
    QSize shown(parameters->width, parameters->height);
    if (valid(aspect) && aspect.num != aspect.den) {
        // Only the width changes: 1440x1080 with 4:3 pixels is shown as 1920x1080. A result
        // outside the int range leaves the coded width.
        const double width = std::round(double(parameters->width) * aspect.num / aspect.den);
        if (std::isfinite(width) && width >= 1 && width <= std::numeric_limits<int>::max())
            shown.setWidth(int(width));
    }
    return shown;
}

} // namespace

// False for both NaN and 0, so neither can be used as a length.
bool MediaProbe::hasFiniteDuration() const
{
    return std::isfinite(durationSeconds) && durationSeconds > 0;
}

MediaProbe MediaProbe::of(const AVFormatContext* context)
{
    MediaProbe probe;
    probe.durationSeconds = probedDuration(context);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        // The index test makes the first match win; a later picture stream is ignored. Streams
        // without a size are passed over.
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && probe.videoStreamIndex < 0
            && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && parameters->width > 0
            && parameters->height > 0) {
            probe.videoStreamIndex = int(i);
            probe.storedSize = QSize(parameters->width, parameters->height);
            if (const auto matrix = MediaOrientation::displayMatrix(stream))
                probe.turn = MediaOrientation::displayTransform(*matrix);
            const QSize shown = shownSize(stream);
            // The swap comes after the pixel aspect, because that aspect belongs to the coded,
            // unturned width.
            probe.uprightSize = MediaOrientation::isQuarterTurn(probe.turn) ? shown.transposed() : shown;
        } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && probe.audioStreamIndex < 0
                   && parameters->ch_layout.nb_channels > 0 && parameters->sample_rate > 0) {
            probe.audioStreamIndex = int(i);
            // The raw sample depth wins, since the coded one may count padding: 24-bit sound can
            // be stored in 32-bit words.
            const int bits = parameters->bits_per_raw_sample > 0 ? parameters->bits_per_raw_sample
                                                                 : parameters->bits_per_coded_sample;
            if (bits > 16 && bits <= 32 && parameters->codec_id != AV_CODEC_ID_AAC)
                probe.audioBitsPerSample = bits;
        }
    }
    return probe;
}

std::optional<MediaProbe> MediaProbe::read(const QString& path)
{
    const MediaFile::FormatContext context = MediaFile::open(path);
    if (!context)
        return std::nullopt;
    MediaProbe probe = of(context.get());
    if (!probe.hasVideo() && !probe.hasAudio())
        return std::nullopt;
    return probe;
}
