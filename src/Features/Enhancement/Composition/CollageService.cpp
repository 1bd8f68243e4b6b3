/*
 * Lays photos out in an even grid on a fixed canvas and draws each one cropped to fill its cell.
 * grid() derives the cell sizes from the photo count, the template and the spacing, and
 * Grid::cell() places each index. renderImage() draws images already in memory, and render()
 * decodes files one at a time and writes a JPEG; both share the grid and drawCollageCell(), so
 * preview and export have the same layout.
 */
#include "Features/Enhancement/Composition/CollageService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ProcessingError.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

QSize CollageTemplates::canvasSize(CollageTemplate t)
{
    switch (t) {
    case CollageTemplate::Square:
        return {1080, 1080};
    case CollageTemplate::Landscape:
        return {1200, 800};
    case CollageTemplate::Portrait:
        return {800, 1200};
    case CollageTemplate::Poster:
        return {1080, 1350};
    }
    return {};
}

// The least outer margin. Poster keeps 56 even at spacing 0; for the others the margin is simply
// the spacing.
double CollageTemplates::marginFloor(CollageTemplate t)
{
    return t == CollageTemplate::Poster ? 56 : 0;
}
QString CollageTemplates::titleKey(CollageTemplate t)
{
    return QStringLiteral("collage.template.") + rawValue(t);
}
QString CollageTemplates::title(CollageTemplate t)
{
    return AppLocalization::string(titleKey(t));
}

namespace {

// Draws `image` covering `cell` (centred, cropped equally on both sides) inside rounded corners.
void drawCollageCell(QPainter& painter, const QImage& image, const QRectF& cell, double radius)
{
    // Also keeps the divisions below away from a zero width or height.
    if (image.isNull() || cell.isEmpty())
        return;
    // Saved and restored so that the clip of one cell does not limit the next.
    painter.save();
    QPainterPath clip;
    const double r = std::max(radius, 0.0);
    clip.addRoundedRect(cell, r, r);
    painter.setClipPath(clip);
    // The larger ratio covers the cell in both directions. A 400×200 image in a 300×300 cell gets
    // 1.5 and becomes 600×300, so the clip removes 150 on each side.
    const double s = std::max(cell.width() / image.width(), cell.height() / image.height());
    QRectF target(0, 0, image.width() * s, image.height() * s);
    target.moveCenter(cell.center());
    painter.drawImage(target, image);
    painter.restore();
}

QImage blankCollageCanvas(const QSize& size, const QColor& background)
{
    // An alpha channel is kept only if the background needs one.
    QImage canvas(size, background.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    canvas.fill(background);
    return canvas;
}

} // namespace

// Cells fill row by row: with 3 columns, index 4 is row 1, column 1.
QRectF CollageService::Grid::cell(int index, double spacing) const
{
    const int row = index / columns;
    const int column = index % columns;
    return QRectF(margin + column * (cellWidth + spacing), margin + row * (cellHeight + spacing), cellWidth,
                  cellHeight);
}

// Five photos give ceil(√5) = 3 columns and 2 rows, leaving the last cell empty. On Square with
// spacing 12 each cell is (1080 − 24 − 24) / 3 = 344 wide and (1080 − 24 − 12) / 2 = 522 high. A
// count below 1 is treated as 1, which avoids dividing by zero.
CollageService::Grid CollageService::grid(int count, CollageTemplate t, double spacing)
{
    Grid g;
    g.columns = std::max(1, int(std::ceil(std::sqrt(double(std::max(count, 1))))));
    g.rows = std::max(1, int(std::ceil(double(std::max(count, 1)) / g.columns)));
    g.margin = std::max(spacing, CollageTemplates::marginFloor(t));
    const QSize canvas = CollageTemplates::canvasSize(t);
    g.cellWidth = (canvas.width() - 2 * g.margin - (g.columns - 1) * spacing) / g.columns;
    g.cellHeight = (canvas.height() - 2 * g.margin - (g.rows - 1) * spacing) / g.rows;
    return g;
}

QImage CollageService::renderImage(const QList<QImage>& images, CollageTemplate t, double spacing, double cornerRadius,
                                   const QColor& background)
{
    return renderImage(images, t, spacing, cornerRadius, background, 1.0);
}

QImage CollageService::renderImage(const QList<QImage>& images, CollageTemplate t, double spacing, double cornerRadius,
                                   const QColor& background, double scale)
{
    const QSize full = CollageTemplates::canvasSize(t);
    QImage canvas = blankCollageCanvas(QSize(std::max(1, int(std::lround(full.width() * scale))),
                                             std::max(1, int(std::lround(full.height() * scale)))),
                                       background);
    const Grid g = grid(int(images.size()), t, spacing);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Spacing, radius and cells stay in full canvas units; only the painter shrinks or enlarges
    // them.
    painter.scale(scale, scale);
    for (int i = 0; i < images.size(); ++i)
        drawCollageCell(painter, images[i], g.cell(i, spacing), cornerRadius);
    return canvas;
}

// Throws unless there are between 1 and maxPhotos paths, and also when a file is missing or
// encoding fails.
QString CollageService::render(const QStringList& paths, CollageTemplate t, double spacing, double cornerRadius,
                               const QColor& background) const
{
    if (paths.isEmpty() || paths.size() > maxPhotos)
        throw ProcessingError::noInput();
    const Grid g = grid(int(paths.size()), t, spacing);
    QImage canvas = blankCollageCanvas(CollageTemplates::canvasSize(t), background);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = 0; i < paths.size(); ++i) {
            const QRectF cell = g.cell(i, spacing);
            // Decoded no smaller than the cell shows it, and let go once drawn.
            QSize needed;
            // For a 4000×3000 photo in a 344×522 cell the height decides, at 0.174, so about
            // 696×522 is asked for. If the size cannot be read, an invalid QSize is passed on.
            if (const std::optional<QSize> size = ImageFileRenderer::uprightPixelSize(paths[i])) {
                const double s = std::max(cell.width() / size->width(), cell.height() / size->height());
                needed = QSize(int(std::ceil(size->width() * s)), int(std::ceil(size->height() * s)));
            }
            // Checked before decoding so that a missing file is reported with its path.
            if (!QFileInfo(paths[i]).isFile())
                throw ProcessingError::unreadableFile(paths[i]);
            const QImage photo = ImageFileRenderer::normalizedImageCovering(paths[i], needed);
            drawCollageCell(painter, photo, cell, cornerRadius);
        }
    }
    const QByteArray bytes = ImageFileWriter::encode(canvas, StillImageFormat::Jpeg, jpegQuality);
    // Tested before a file name is taken, so a failed encoding writes nothing.
    if (bytes.isEmpty())
        throw ProcessingError::unableToWrite();
    const QString output = m_exporter.uniqueFilePath(QStringLiteral("collage"), QStringLiteral("jpg"));
    ImageFileWriter::writeBytesReportingSystemError(output, bytes);
    return output;
}
