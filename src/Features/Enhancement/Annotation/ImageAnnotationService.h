#pragma once

#include "Core/Services/FileExportService.h"
#include "Features/Enhancement/Annotation/AnnotationLayer.h"
#include "Features/Enhancement/Annotation/AnnotationPicture.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

class QPainter;

// Draws annotation layers onto their picture: the export of a flattened JPEG at full size, and
// the same drawing for the screen's canvas, so what the user sees is what is written. Drawing
// needs no output folder; only `render` writes. Safe on any thread (each call uses its own
// painter and picture).
class ImageAnnotationService {
public:
    inline static const QString outputWord = QStringLiteral("annotated");
    static constexpr int jpegQuality = 94;

    explicit ImageAnnotationService(FileExportService exporter);

    // Reads the file upright, draws `layers` on it at full size and writes a new JPEG
    // "annotated-<UUID>.jpg" (quality 94, no metadata of the input) into the output folder.
    // Throws ProcessingError::unreadableFile(path) when the file is no readable picture,
    // ProcessingError::unableToWrite when the JPEG cannot be made or written.
    QString render(const QString& path, const QList<AnnotationLayer>& layers) const;

    // A new picture of the source's size (scale 1) with the layers drawn on it, bottom first.
    static QImage renderImage(const QImage& source, const QList<AnnotationLayer>& layers);
    // Draws one layer into `painter`, whose user space has one unit per picture unit, over the
    // picture (drawn there by the caller). Lenses and mosaics show `source`, never what is
    // drawn already. The painter's state is the same afterwards.
    static void draw(const AnnotationLayer& layer, const AnnotationPicture& source, QPainter& painter,
                     const QSizeF& size);
    // Draws every layer, bottom first, with the painter's antialiasing switched on.
    static void drawLayers(const QList<AnnotationLayer>& layers, const AnnotationPicture& source, QPainter& painter,
                           const QSizeF& size);

    // The pixels of the source that `layers` show through lenses and mosaics.
    static void sourceNeeds(const QList<AnnotationLayer>& layers, const QSizeF& size,
                            QList<AnnotationPicture::MosaicNeed>& mosaics, QList<QRectF>& lensAreas);

private:
    FileExportService m_exporter;
};
