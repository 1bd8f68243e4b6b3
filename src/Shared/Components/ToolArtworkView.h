#pragma once

#include "Core/Models/ToolDefinition.h"

#include <QImage>
#include <QWidget>

// Draws one cell of a tool-illustration sprite sheet, filling the largest square that fits
// the widget and centred in it; neighbouring cells may show in the leftover strips, and
// nothing is drawn outside the widget.
class ToolArtworkView : public QWidget {
    Q_OBJECT
public:
    explicit ToolArtworkView(const ToolArtwork& artwork, QWidget* parent = nullptr);

    const ToolArtwork& artwork() const { return m_artwork; }
    void setArtwork(const ToolArtwork& artwork);

    // Rounds the corners of the drawn area (0, the default, keeps them square).
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    // The sheet image of a name (":/toolart/<name>.png"), loaded once.
    static QImage sheet(const QString& imageName);
    // Paints the cell into `target` (clipped to it), as the widget does.
    static void paintCell(QPainter& painter, const QRectF& target, const ToolArtwork& artwork);
    // The same with a given sheet image in place of the named one.
    static void paintCell(QPainter& painter, const QRectF& target, const ToolArtwork& artwork, const QImage& sheet);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ToolArtwork m_artwork;
    qreal m_cornerRadius = 0;
};
