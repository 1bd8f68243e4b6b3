// The summaries of result files, read with QtPdf and libheif: apart from the kinds
// (ProcessingResultKind.cpp), which the window needs before those libraries are loaded.
#include "Core/Models/ProcessingResultKind.h"

#include "Core/Services/HeifImage.h"
#include "Core/Services/PngChunkGuard.h"
#include "Core/Services/PDFDocumentLoader.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPdfDocument>
#include <QSizeF>

#include <cmath>

namespace {

qint64 resultFileSizeOrZero(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    return info.size();
}

} // namespace

std::optional<PDFResultSummary> PDFResultSummary::read(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QPdfDocument document;
    if (PDFDocumentLoader::load(document, path) != QPdfDocument::Error::None)
        return std::nullopt; // not a PDF, damaged, or locked with a user password
    const int pages = document.pageCount();
    if (pages <= 0)
        return std::nullopt;

    PDFResultSummary summary;
    summary.pageCount = pages;
    summary.fileSize = resultFileSizeOrZero(path);

    // QtPdf reports one page size: PDFium's, which is the crop box intersected with the media
    // box when the crop box is not empty, else the media box (an empty or missing media box
    // becoming US Letter), with width and height swapped for a page rotated by a quarter turn.
    // So the crop-box-else-media-box choice holds, but a /Rotate 90 or 270 page gives the
    // inverse shape, and a crop box reaching outside the media box is clipped to it.
    const QSizeF size = document.pagePointSize(0);
    if (size.width() > 0 && size.height() > 0 && std::isfinite(size.width()) && std::isfinite(size.height()))
        summary.aspectRatio = size.height() / size.width();
    else
        summary.aspectRatio = 1.414;
    document.close();
    return summary;
}

std::optional<ImageResultSummary> ImageResultSummary::read(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QSize size;
    if (const std::optional<QSize> heif = HeifImage::storedSize(path)) {
        size = *heif;
    } else {
        if (!PngChunkGuard::isSoundFile(path))
            return std::nullopt;
        QImageReader reader(path);
        reader.setAutoTransform(false); // the stored size; the orientation is not applied
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead())
            return std::nullopt;
        size = reader.size(); // from the header; pixels are not decoded
    }
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    ImageResultSummary summary;
    summary.pixelWidth = size.width();
    summary.pixelHeight = size.height();
    summary.fileSize = resultFileSizeOrZero(path);
    return summary;
}
