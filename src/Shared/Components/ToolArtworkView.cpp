/*
 * Draws one cell of a sprite sheet by placing the whole scaled sheet so that the wanted cell lands
 * in the middle of the target, then clipping. The widget's paintEvent adds the rounded clip and
 * calls the static paintCell, which gets its image from the cache in sheet().
 */
#include "Shared/Components/ToolArtworkView.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

ToolArtworkView::ToolArtworkView(const ToolArtwork& artwork, QWidget* parent) : QWidget(parent), m_artwork(artwork)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void ToolArtworkView::setArtwork(const ToolArtwork& artwork)
{
    if (artwork == m_artwork)
        return;
    m_artwork = artwork;
    update();
}

void ToolArtworkView::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_cornerRadius))
        return;
    m_cornerRadius = radius;
    update();
}

QImage ToolArtworkView::sheet(const QString& imageName)
{
    // Images stay here for the life of the program. A name that fails to load is cached as a null
    // image, which paintCell skips. The map has no lock, so calls must not overlap between
    // threads.
    static QHash<QString, QImage> cache;
    auto it = cache.find(imageName);
    if (it == cache.end())
        it = cache.insert(imageName, QImage(QStringLiteral(":/toolart/") + imageName + QStringLiteral(".png")));
    return it.value();
}

void ToolArtworkView::paintCell(QPainter& painter, const QRectF& target, const ToolArtwork& artwork)
{
    paintCell(painter, target, artwork, sheet(artwork.imageName));
}

void ToolArtworkView::paintCell(QPainter& painter, const QRectF& target, const ToolArtwork& artwork,
                                const QImage& image)
{
    // A sheet without columns has no cells to show.
    if (artwork.columns <= 0 || artwork.rows <= 0 || artwork.index < 0 || target.isEmpty() || image.isNull())
        return;
    const double w = target.width();
    const double h = target.height();
    const double side = std::min(w, h);
    // Cells are numbered row by row from 0: with 4 columns, index 6 is column 2, row 1.
    const int column = artwork.index % artwork.columns;
    const int row = artwork.index / artwork.columns;

    // The sheet is scaled to fill a columns × rows box of cells (overflow cut evenly), and
    // the box is moved so that the chosen cell sits centred in the target.
    const QSizeF box(artwork.columns * side, artwork.rows * side);
    const QSizeF drawn = QSizeF(image.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    // For that cell in a 100 × 80 target at the origin, side is 80 and the box starts at (10 -
    // 160, -80), which puts the cell at x 10 to 90, y 0 to 80.
    const QPointF boxOrigin(target.left() + (w - side) / 2.0 - column * side,
                            target.top() + (h - side) / 2.0 - row * side);
    const QRectF imageRect(boxOrigin.x() + (box.width() - drawn.width()) / 2.0,
                           boxOrigin.y() + (box.height() - drawn.height()) / 2.0, drawn.width(), drawn.height());

    painter.save();
    // Intersecting keeps the rounded clip set by paintEvent; replacing it would square the
    // corners.
    painter.setClipRect(target, Qt::IntersectClip);
    painter.setClipRect(QRectF(boxOrigin, box), Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageRect, image);
    painter.restore();
}

void ToolArtworkView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        p.setClipPath(clip);
    }
    paintCell(p, QRectF(rect()), m_artwork);
}
