#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

struct AVFormatContext;

// Opens audio and video files for reading, the one guarded way: through the local-file
// protocol only and with the one demuxer that the file name's extension stands for. A
// playlist or concat list named ".mov", a folder with a movie's name or a file of another
// kind fails at once instead of being probed by every demuxer, and nothing inside a file can
// make the reader fetch data from anywhere else.
namespace MediaFile {

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const;
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatContextCloser>;

// The demuxer for a file name extension (any case), or null for a name outside the accepted
// containers: QuickTime/MP4 (mov, mp4, m4v, m4a, 3gp), Matroska/WebM, AVI, MPEG-TS (ts, m2ts,
// mts), WAV, MP3, AAC, FLAC, Ogg, AIFF and CAF.
const char* demuxerName(QStringView extension);
// The extensions of the accepted containers that hold movies, lower case.
const QStringList& videoExtensions();

// The file at `path` with its stream facts read; null when it is not a regular file of an
// accepted container or cannot be opened as one, with FFmpeg's error code in `error` when one
// is given.
FormatContext open(const QString& path, int* error = nullptr);

// As open(), with what the container's header says only: no pictures or sound are decoded to
// fill in stream facts it leaves out. For readers that look at a whole library of movies and
// read the facts themselves only when the header falls short.
FormatContext openHeader(const QString& path, int* error = nullptr);

} // namespace MediaFile
