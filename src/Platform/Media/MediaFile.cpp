#include "Platform/Media/MediaFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace MediaFile {

void FormatContextCloser::operator()(AVFormatContext* context) const
{
    avformat_close_input(&context);
}

const char* demuxerName(QStringView extension)
{
    struct Entry {
        const char* extension;
        const char* demuxer;
    };
    static constexpr Entry entries[] = {
        {"mov", "mov"},
        {"mp4", "mov"},
        {"m4v", "mov"},
        {"m4a", "mov"},
        {"3gp", "mov"},
        {"mkv", "matroska"},
        {"webm", "matroska"},
        {"avi", "avi"},
        {"wav", "wav"},
        {"mp3", "mp3"},
        {"aac", "aac"},
        {"flac", "flac"},
        {"ogg", "ogg"},
        {"oga", "ogg"},
        {"opus", "ogg"},
        {"aif", "aiff"},
        {"aiff", "aiff"},
        {"caf", "caf"},
        // MPEG transport streams: broadcast recordings and camcorder files (AVCHD .mts/.m2ts,
        // whose 192-byte packets the demuxer tells apart itself).
        {"ts", "mpegts"},
        {"m2ts", "mpegts"},
        {"mts", "mpegts"},
    };
    for (const Entry& entry : entries)
        if (extension.compare(QLatin1String(entry.extension), Qt::CaseInsensitive) == 0)
            return entry.demuxer;
    return nullptr;
}

const QStringList& videoExtensions()
{
    static const QStringList extensions{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                        QStringLiteral("3gp"), QStringLiteral("mkv"), QStringLiteral("webm"),
                                        QStringLiteral("avi"), QStringLiteral("ts"),  QStringLiteral("m2ts"),
                                        QStringLiteral("mts")};
    return extensions;
}

FormatContext openHeader(const QString& path, int* error)
{
    // FFmpeg's own notes (stream facts, palette statistics) are not the user's business; its
    // errors still reach the log.
    static const bool quietLibraries = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    Q_UNUSED(quietLibraries);
    auto fail = [error](int code) {
        if (error)
            *error = code;
        return FormatContext();
    };
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(AVERROR(ENOENT));
    const char* name = demuxerName(info.suffix());
    const AVInputFormat* container = name ? av_find_input_format(name) : nullptr;
    if (!container)
        return fail(AVERROR_DEMUXER_NOT_FOUND);

    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    // "file:" keeps a name that looks like another protocol ("http:…", "concat:…") a file name.
    const QByteArray url = "file:" + QFile::encodeName(info.absoluteFilePath());
    const int opened = avformat_open_input(&raw, url.constData(), container, &options);
    av_dict_free(&options);
    if (opened < 0 || !raw)
        return fail(opened < 0 ? opened : AVERROR_INVALIDDATA);
    if (error)
        *error = 0;
    return FormatContext(raw);
}

FormatContext open(const QString& path, int* error)
{
    FormatContext context = openHeader(path, error);
    // Without stream facts some containers leave durations and picture sizes out; what the
    // header gave is still used.
    if (context)
        avformat_find_stream_info(context.get(), nullptr);
    return context;
}

} // namespace MediaFile
