/*
 * Turns one photo into a corrected PNG, in a straight line from decoding through outline
 * detection, warping and filtering to encoding and writing. Failures leave as exceptions, and the
 * write comes last, so no earlier failure touches the output path. The returned outcome carries
 * the output path and whether the page was really straightened.
 */
#include "Features/Documents/Scanner/DocumentScanCorrection.h"

#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Documents/Scanner/DocumentPerspectiveTransformer.h"
#include "Features/Documents/Scanner/DocumentRectangleDetector.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace DocumentScanCorrection {

namespace {

void scanCorrectionWriteReplacing(const QString& output, const QByteArray& bytes)
{
    const QFileInfo info(output);
    const QString folder = info.path();
    // mkpath() tells only success or failure, so the error is chosen here: ENOTDIR when something
    // already stands at that path, such as a plain file named like the folder, otherwise EACCES.
    if (!QDir().mkpath(folder))
        throw FileSystemError::fromErrno(QFileInfo(folder).exists() ? ENOTDIR : EACCES, folder);
    // The folder the user chose may be reached through a link; the file itself never is.
    const QFileInfo folderInfo(folder);
    const DirectoryHandle handle =
        DirectoryHandle::open(folderInfo.isSymLink() ? folderInfo.canonicalFilePath() : folder);
    if (!handle.isOpen())
        throw FileSystemError::fromErrno(handle.error(), folder);
    // writeFile() returns an error number, with 0 for success.
    if (const int error = handle.writeFile(info.fileName(), bytes, 0666))
        throw FileSystemError::fromErrno(error, output);
}

} // namespace

BatchLaneRunner::Outcome perform(const QString& input, const QString& output, DocumentFilterMode filter,
                                 const std::function<void(double)>& onProgress, const CancellationToken& cancel)
{
    // An empty std::function throws when called, so a caller without a progress sink is served by
    // this check.
    const auto report = [&onProgress](double fraction) {
        if (onProgress)
            onProgress(fraction);
    };
    cancel.throwIfCancelled();
    report(0.1);
    const QImage upright = ImageFileRenderer::normalizedImage(input);
    // The pixels are already upright, hence the orientation "up"; the quad is then applied to this
    // same image.
    const std::optional<DocumentQuad> quad = DocumentRectangleDetector::detect(
        upright, DocumentRectangleDetector::defaultMaxDimension, DocumentRectangleDetector::defaultContrastLevels(),
        ImageOrientation::up, ScanMode::document);
    cancel.throwIfCancelled();
    report(0.7);
    std::optional<QImage> straightened;
    if (quad)
        straightened = DocumentPerspectiveTransformer::transform(upright, *quad);
    const QImage filtered = DocumentPerspectiveTransformer::applyFilter(filter, straightened ? *straightened : upright);
    const QByteArray png = ImageFileWriter::encode(filtered, StillImageFormat::Png);
    if (png.isEmpty())
        throw ProcessingError::invalidImageDimensions();
    // Past the check after detection nothing looks at the token, so a later cancel still ends in a
    // written file.
    scanCorrectionWriteReplacing(output, png);
    report(1.0);
    return {output, straightened.has_value()};
}

} // namespace DocumentScanCorrection
