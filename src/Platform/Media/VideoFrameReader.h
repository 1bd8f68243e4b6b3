#pragma once

#include "Core/Services/CancellationToken.h"

#include <QImage>
#include <QString>

// One picture of a movie, decoded with FFmpeg through the guarded open.
namespace VideoFrameReader {

// The picture on screen `seconds` after the movie's start: the reader seeks to the key frame
// before that time and decodes forward, keeping the last picture that starts at or before it
// (the first picture when none starts that early; the last one for a time at or past the end).
// The picture comes upright (the display matrix applied) at its shown size (non-square pixels
// widened). Throws ProcessingError::unreadableFile(path) when the file cannot be opened, has no
// picture stream or no picture decodes; OperationCancelled when `cancel` fires (checked between
// packets).
QImage frameAt(const QString& path, double seconds, const CancellationToken& cancel = {});

} // namespace VideoFrameReader
