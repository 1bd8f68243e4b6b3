/*
 * Turns a photo file into a transparent PNG: the picture is read upright, the mask model finds the
 * subjects, `cutOut` multiplies the mask into the alpha channel, and the result is written under a
 * new name. The model sees the same picture that is cut afterwards, so mask and pixels correspond.
 * An unreadable picture or a missing mask ends the run before an output path is asked for.
 */
#include "Features/Enhancement/Background/BackgroundRemovalService.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ProcessingError.h"

BackgroundRemovalService::BackgroundRemovalService(FileExportService exporter,
                                                   std::shared_ptr<const SubjectMaskModel> model)
    : m_exporter(std::move(exporter)), m_model(std::move(model))
{
}

QImage BackgroundRemovalService::cutOut(QImage picture, const QImage& mask)
{
    if (picture.format() == QImage::Format_RGB32)
        picture.reinterpretAsFormat(QImage::Format_ARGB32); // its alpha bytes are already 0xff
    else if (picture.format() != QImage::Format_ARGB32)
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    // The loop reads one mask byte per pixel, so a smaller or differently laid out mask would be
    // read out of bounds.
    if (picture.isNull() || mask.size() != picture.size() || mask.format() != QImage::Format_Grayscale8)
        throw ProcessingError::unableToWrite();
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const uchar* coverage = mask.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            // Adding 127 rounds to nearest: alpha 200 with coverage 130 gives 26127 / 255 = 102,
            // where plain division gives 101.
            const int alpha = (qAlpha(line[x]) * coverage[x] + 127) / 255;
            // Blending with clear in premultiplied form keeps the colour of every pixel that
            // shows and leaves nothing but transparent black where none does.
            line[x] = alpha == 0 ? 0u : (line[x] & 0x00ffffffu) | (QRgb(alpha) << 24);
        }
    }
    return picture;
}

QString BackgroundRemovalService::removeBackground(const QString& path) const
{
    QImage picture = ImageFileRenderer::normalizedImage(path);
    if (picture.isNull())
        throw ProcessingError::unreadableFile(path);
    // Opaque pictures become RGB32, which `cutOut` can relabel without converting.
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32)
        picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const std::optional<QImage> mask = m_model ? m_model->subjectMask(picture) : std::nullopt;
    if (!mask)
        throw ProcessingError::foregroundExtractionFailed();
    const QImage cutout = cutOut(std::move(picture), *mask);
    const QString output = m_exporter.uniqueFilePath(baseWord, QStringLiteral("png"));
    ImageFileWriter::write(cutout, StillImageFormat::Png, std::nullopt, output);
    return output;
}
