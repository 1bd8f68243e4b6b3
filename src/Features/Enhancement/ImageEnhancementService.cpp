/*
 * Runs a picture through ImageEnhancementChain, either for display or for export. The export goes
 * through decoding, the chain, flattening, naming and writing in that order, so a null render
 * throws before an output name is even asked for.
 */
#include "Features/Enhancement/ImageEnhancementService.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Enhancement/ImageEnhancementChain.h"

ImageEnhancementService::ImageEnhancementService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

QImage ImageEnhancementService::preview(const QImage& image, const ImageEnhancementSettings& settings)
{
    // Checked apart from the render below, so a missing input and a failed render reach the caller
    // as different errors.
    if (image.isNull())
        throw ProcessingError::unreadableFile(QStringLiteral("preview-image"));
    QImage rendered = ImageEnhancementChain::apply(image, settings);
    if (rendered.isNull())
        throw ProcessingError::unableToWrite();
    return rendered;
}

QString ImageEnhancementService::enhance(const QString& path, const ImageEnhancementSettings& settings) const
{
    QImage rendered = ImageEnhancementChain::apply(ImageFileRenderer::normalizedImage(path), settings);
    if (rendered.isNull())
        throw ProcessingError::unableToWrite();
    ImageFileWriter::flattenOnWhite(rendered); // in place: no second frame for the encoder
    const QString output = m_exporter.uniqueFilePath(outputWord, QStringLiteral("jpg"));
    ImageFileWriter::write(rendered, StillImageFormat::Jpeg, exportJpegQuality, output);
    return output;
}
