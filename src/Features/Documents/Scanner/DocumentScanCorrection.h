#pragma once

#include "Core/Services/BatchLaneRunner.h"
#include "Core/Services/CancellationToken.h"
#include "Features/Documents/Scanner/DocumentFilterMode.h"

#include <QString>

#include <functional>

// The batch straightening tool's per-file step, run whole in its lane's thread: the photo
// decoded upright, its sheet sought, straightened to it (or kept whole when none is found),
// filtered and written as a PNG (grey pages as 8-bit grey).
namespace DocumentScanCorrection {

// Reports 0.1, 0.7 and 1.0 through `onProgress`. Checks `cancel` before decoding and after the
// detection (OperationCancelled). `output` is replaced atomically: a new file written beside
// it, then renamed over it, so a link or an earlier file in its place is replaced, never
// written through, and a failure leaves nothing behind. Throws ProcessingError::unreadableFile
// for a file that cannot be decoded (missing, a folder, damaged, over the pixel cap),
// ProcessingError::invalidImageDimensions when the PNG encoder yields nothing, and
// FileSystemError with the system's message when the folder cannot be made or the file written.
BatchLaneRunner::Outcome perform(const QString& input, const QString& output, DocumentFilterMode filter,
                                 const std::function<void(double)>& onProgress, const CancellationToken& cancel);

} // namespace DocumentScanCorrection
