#pragma once

#include <QString>

#include <optional>

// How the result card presents an output file, by its lower-cased extension.
enum class ProcessingResultKind { Image, PDF, Video, Audio, Other };

namespace ProcessingResultKinds {
// jpg jpeg png heic gif → Image; pdf → PDF; mp4 mov m4v → Video; m4a mp3 wav → Audio;
// anything else (webp, tiff, none…) → Other. The file is not opened.
ProcessingResultKind forPath(const QString& path);
} // namespace ProcessingResultKinds

// Page count, byte size and page shape of a PDF result; none for a file that is no PDF or
// has no pages. Opens the document each time.
struct PDFResultSummary {
    int pageCount = 0;
    qint64 fileSize = 0;        // 0 when the size cannot be read
    double aspectRatio = 1.414; // height / width of the first page (crop box, else media box)

    static std::optional<PDFResultSummary> read(const QString& path);
};

// Stored pixel size (orientation not applied) and byte size of an image result, read from
// the file's header without decoding pixels; none when the file has no readable size.
struct ImageResultSummary {
    int pixelWidth = 0;
    int pixelHeight = 0;
    qint64 fileSize = 0;

    static std::optional<ImageResultSummary> read(const QString& path);
};
