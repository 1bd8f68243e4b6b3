#include "Core/Models/ProcessingResultKind.h"

#include "Core/Services/HeifImage.h"
#include "Core/Services/PDFDocumentLoader.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPdfDocument>
#include <QSizeF>

#include <cmath>

namespace {

// The text after the last full stop of the last path component, lower-cased; empty when the
// component has no full stop.
QString lowerCasedExtension(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const QString component = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    return component.mid(dot + 1).toLower();
}

qint64 fileSizeOrZero(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    return info.size();
}

} // namespace

namespace ProcessingResultKinds {

ProcessingResultKind forPath(const QString& path)
{
    const QString ext = lowerCasedExtension(path);
    if (ext.isEmpty())
        return ProcessingResultKind::Other;
    static const QStringList images = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                       QStringLiteral("heic"), QStringLiteral("gif")};
    static const QStringList videos = {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v")};
    static const QStringList audio = {QStringLiteral("m4a"), QStringLiteral("mp3"), QStringLiteral("wav")};
    if (images.contains(ext))
        return ProcessingResultKind::Image;
    if (ext == u"pdf")
        return ProcessingResultKind::PDF;
    if (videos.contains(ext))
        return ProcessingResultKind::Video;
    if (audio.contains(ext))
        return ProcessingResultKind::Audio;
    return ProcessingResultKind::Other;
}

} // namespace ProcessingResultKinds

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
    summary.fileSize = fileSizeOrZero(path);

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
    summary.fileSize = fileSizeOrZero(path);
    return summary;
}
