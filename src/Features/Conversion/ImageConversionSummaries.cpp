/*
 * Works out, at each call, the badge, size and pixel facts a screen shows of produced files;
 * nothing is kept here between calls.
 */
#include "Features/Conversion/ImageConversionSummaries.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Shared/ByteCountFormatter.h"

#include <QFileInfo>

QString ImageConversionResultSummary::formatBadge() const
{
    // Just the last suffix counts and its case is dropped first, so "a.b.JPEG" gives "jpeg" and
    // then "JPG".
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"jpg" || extension == u"jpeg")
        return QStringLiteral("JPG");
    return extension.toUpper();
}

QString ImageConversionResultSummary::fileSizeText() const
{
    return ByteCountFormatter::fileSizeString(path);
}

std::optional<CompressionResultSummary> CompressionResultSummary::make(const QString& inputPath,
                                                                       const QString& resultPath)
{
    const std::optional<QSize> original = ImageFileRenderer::uprightPixelSize(inputPath);
    if (!original)
        return std::nullopt;
    // Both pixel sizes must be read before a summary is built, so callers can use them without a
    // further check.
    const std::optional<QSize> compressed = ImageFileRenderer::uprightPixelSize(resultPath);
    if (!compressed)
        return std::nullopt;
    return CompressionResultSummary{ByteCountFormatter::fileSize(inputPath), ByteCountFormatter::fileSize(resultPath),
                                    *original, *compressed};
}
