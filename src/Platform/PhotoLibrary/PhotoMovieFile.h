#pragma once

#include <QString>

#include <memory>

struct AVFormatContext;

// A library movie opened for reading. Every reader of library movies (metadata, thumbnails)
// opens them here, the one way: as a QuickTime/MP4 container only and through the local-file
// protocol only. A file that is no such movie fails at once instead of being probed by every
// demuxer, and nothing inside it (a playlist, a reference to another file or a URL) can make
// the reader fetch its pictures from anywhere else.
namespace PhotoMovieFile {

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const;
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatContextCloser>;

// The movie at `path`; null when it cannot be opened as such, with FFmpeg's error code in
// `error` when one is given.
FormatContext open(const QString& path, int* error = nullptr);

} // namespace PhotoMovieFile
