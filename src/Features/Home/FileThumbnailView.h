#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

// The 46 by 46 square at the left of a history row: the file's thumbnail with a round
// badge of the tool's symbol overhanging its lower right corner, or, without a thumbnail,
// the symbol on a tinted tile. Painted by the row (the list paints rows, it holds no
// widgets per record).
class FileThumbnailView {
public:
    static constexpr int kSize = 46;

    static void paint(QPainter* painter, const QRectF& rect, const QImage& thumbnail, const QString& toolIcon,
                      const QColor& tintColor);
};
