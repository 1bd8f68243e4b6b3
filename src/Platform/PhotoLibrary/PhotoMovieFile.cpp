#include "Platform/PhotoLibrary/PhotoMovieFile.h"

#include <QByteArray>
#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

namespace PhotoMovieFile {

void FormatContextCloser::operator()(AVFormatContext* context) const
{
    avformat_close_input(&context);
}

FormatContext open(const QString& path, int* error)
{
    // The reader of .mov, .mp4 and .m4v files; their names are all the library takes as movies.
    const AVInputFormat* container = av_find_input_format("mov");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    // "file:" keeps a name that looks like another protocol ("http:…", "concat:…") a file name.
    const QByteArray url = "file:" + QFile::encodeName(path);
    const int opened = container ? avformat_open_input(&raw, url.constData(), container, &options)
                                 : AVERROR_DEMUXER_NOT_FOUND;
    av_dict_free(&options);
    if (error)
        *error = opened;
    if (opened < 0 || !raw)
        return nullptr;
    return FormatContext(raw);
}

} // namespace PhotoMovieFile
