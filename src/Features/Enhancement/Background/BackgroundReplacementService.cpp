/*
 * Builds the exported picture from a cut-out and a background. compose() reads the cut-out,
 * render() paints the background and then the cut-out onto an opaque canvas, and the encoded JPEG
 * is written under a unique name. A bad cut-out or a failed encoding throws, while a bad
 * background photo only turns white.
 */
#include "Features/Enhancement/Background/BackgroundReplacementService.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ProcessingError.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

void BackgroundReplacementService::draw(QPainter& painter, const BackgroundReplacement& background, const QRectF& area)
{
    switch (background.kind) {
    case BackgroundReplacement::Kind::Solid:
        painter.fillRect(area, background.first);
        return;
    case BackgroundReplacement::Kind::Gradient: {
        QLinearGradient gradient(area.topLeft(), area.bottomRight());
        gradient.setColorAt(0, background.first);
        gradient.setColorAt(1, background.second);
        painter.fillRect(area, gradient);
        return;
    }
    case BackgroundReplacement::Kind::Image:
        break;
    }
    QImage photo;
    try {
        photo = ImageFileRenderer::normalizedImage(background.imagePath);
    } catch (const std::exception&) {
        // A photo that went or cannot be read leaves a plain background, not a failed run.
    }
    if (photo.isNull() || photo.width() <= 0 || photo.height() <= 0) {
        painter.fillRect(area, Qt::white);
        return;
    }
    // The larger ratio covers the whole area. For a 1000 by 1000 area and a 2000 by 1000 photo the
    // ratios are 0.5 and 1, so the scale is 1 and the photo starts at x = -500, losing 500 on
    // either side.
    const double scale = std::max(area.width() / photo.width(), area.height() / photo.height());
    const QSizeF drawn(photo.width() * scale, photo.height() * scale);
    const QRectF target(area.center().x() - drawn.width() / 2, area.center().y() - drawn.height() / 2, drawn.width(),
                        drawn.height());
    // Saved and restored so that the clip and the smoothing hint do not carry over to the caller's
    // painter, which render() goes on using for the cut-out.
    painter.save();
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, photo);
    painter.restore();
}

QImage BackgroundReplacementService::render(const QImage& cutout, const BackgroundReplacement& background)
{
    QImage canvas(cutout.size(), QImage::Format_RGB32);
    // QImage is null when the size is empty or the memory cannot be had.
    if (canvas.isNull())
        throw ProcessingError::unableToWrite();
    // A new QImage has undefined pixels; white also lies under any background colour that is not
    // fully opaque.
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    const QRectF area(0, 0, cutout.width(), cutout.height());
    draw(painter, background, area);
    // Drawn last, so its soft edges blend with the new background.
    painter.drawImage(area, cutout);
    painter.end();
    return canvas;
}

QString BackgroundReplacementService::compose(const QString& foregroundPath,
                                              const BackgroundReplacement& background) const
{
    // As stored: the cut-out is already upright.
    QImage cutout = ImageFileRenderer::storedImage(foregroundPath);
    if (cutout.isNull() || cutout.width() <= 0 || cutout.height() <= 0)
        throw ProcessingError::unreadableFile(foregroundPath);
    const QImage canvas = render(cutout, background);
    // Frees the cut-out's pixels before encoding, which needs only the canvas.
    cutout = QImage();
    const QByteArray bytes = ImageFileWriter::encode(canvas, StillImageFormat::Jpeg, jpegQuality);
    if (bytes.isEmpty())
        throw ProcessingError::unableToWrite();
    const QString output = m_exporter.uniqueFilePath(baseWord, QStringLiteral("jpg"));
    ImageFileWriter::writeBytes(output, bytes);
    return output;
}
