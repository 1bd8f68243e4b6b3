#pragma once

#include "Core/Services/FileExportService.h"
#include "Core/Services/OutputBatch.h"
#include "Features/Enhancement/Privacy/ImageWatermarkStyle.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Puts a visible anti-theft text mark on photos: tiled diagonally over the whole picture or
// once at a corner or the centre, and writes each marked photo as a new JPEG
// "private-watermarked-<UUID>.jpg" into the output folder. Drawing happens in the picture's own
// pixels (scale 1); the same drawing serves the screen's preview. Safe on any thread.
class ImageWatermarkService {
public:
    inline static const QString outputWord = QStringLiteral("private-watermarked");
    static constexpr int jpegQuality = 90;
    static constexpr double margin = 28;
    static constexpr double rotationDegrees = -30;
    static constexpr double shadowBlurRadius = 2;
    static constexpr double shadowOffset = 1;

    explicit ImageWatermarkService(FileExportService exporter);

    // A new picture of the image's size with the mark drawn; the image itself when the trimmed
    // text is empty. Never fails.
    static QImage render(QImage image, const ImageWatermarkStyle& style);
    // The mark of a picture of `fullSize` drawn onto a smaller copy of it: the same geometry,
    // scaled, so the preview shows what the export writes.
    static QImage renderPreview(QImage picture, const QSizeF& fullSize, const ImageWatermarkStyle& style);

    // Reads the file upright, marks it and writes a new JPEG (quality 90). Keeps the source's
    // metadata without its orientation and without its embedded preview picture unless the style
    // removes metadata. Throws ProcessingError::unreadableFile(path) (or imageTooLarge) for a
    // file that is no readable picture, ProcessingError::unableToWrite when the JPEG cannot be
    // made or written; nothing is left behind then.
    QString exportFile(const QString& path, const ImageWatermarkStyle& style) const;
    // Every file in order, all or nothing (see OutputBatch): the first failure is thrown and the
    // files written before it are removed.
    QStringList exportFiles(const QStringList& paths, const ImageWatermarkStyle& style,
                            const OutputBatch::Control& control = {}) const;
    // The most memory exportFile holds at once for the file, in bytes: its decoding
    // (ImageFileRenderer::normalizedImageBytes) or the marking of its picture, whichever takes
    // more. A batch marks photos side by side while the sum of theirs stays within its budget,
    // so its peak does not depend on how a photo is coded (its colour sampling, progressive or
    // not). 0 for a file that says no size.
    static qint64 heldBytes(const QString& path);

    // The geometry of the mark, in picture pixels.
    // The text drawn: trimmed, its inner line breaks read as spaces (the mark is one line).
    static QString markText(const QString& content);
    static double fontSize(double imageWidth, ImageWatermarkCorner corner);
    static double clampedOpacity(double opacity);
    static double effectiveDensity(double density);
    // Horizontal and vertical steps of the tile grid for a text of `textSize`.
    static QSizeF tileStep(const QSizeF& textSize, double density);
    // The top-left corners of the tiled copies in the rotated system, rows outer, columns inner.
    static QList<QPointF> tileOrigins(const QSizeF& imageSize, const QSizeF& step);
    // The top-left corner of the single copy.
    static QPointF singleOrigin(ImageWatermarkCorner corner, const QSizeF& imageSize, const QSizeF& textSize);

private:
    FileExportService m_exporter;
};
