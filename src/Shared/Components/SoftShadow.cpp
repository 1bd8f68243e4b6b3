#include "Shared/Components/SoftShadow.h"

#include <QCache>
#include <QPainter>
#include <QString>
#include <QTransform>

#include <algorithm>

#include <cmath>
#include <vector>

namespace {
// One pass of a running-sum box blur over a line of `count` values `stride` apart;
// values outside the line count as zero.
void boxBlurLine(std::vector<float>& data, int start, int count, int stride, int radius, std::vector<float>& line)
{
    line.resize(count);
    for (int i = 0; i < count; ++i)
        line[i] = data[start + i * stride];
    const float scale = 1.0f / float(2 * radius + 1);
    float sum = 0;
    for (int i = 0; i <= radius && i < count; ++i)
        sum += line[i];
    for (int i = 0; i < count; ++i) {
        data[start + i * stride] = sum * scale;
        const int add = i + radius + 1;
        const int remove = i - radius;
        if (add < count)
            sum += line[add];
        if (remove >= 0)
            sum -= line[remove];
    }
}

// Three box passes in each direction approximate a Gaussian of sigma ≈ radius + 0.5.
void blurAlpha(std::vector<float>& alpha, int width, int height, int radius)
{
    if (radius <= 0)
        return;
    std::vector<float> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            boxBlurLine(alpha, y * width, width, 1, radius, line);
        for (int x = 0; x < width; ++x)
            boxBlurLine(alpha, x, height, width, radius, line);
    }
}
// A shadow "radius" is taken as twice the Gaussian sigma.
int shadowBlurRadius(qreal radius, qreal devicePixelRatio)
{
    return int(std::lround(std::max<qreal>(0, radius / 2.0 - 0.5) * devicePixelRatio));
}
} // namespace

qreal SoftShadow::extent(qreal radius)
{
    return std::ceil(std::max<qreal>(0, radius) * 1.6);
}

namespace {
// The blurred shape of a rounded rectangle of `size`, padded by `pad` on every side, as a
// premultiplied image of `pixels` in `color`.
QImage blurredShape(const QSize& pixels, const QSizeF& size, qreal pad, qreal cornerRadius, const QColor& color,
                    int blurRadius, qreal devicePixelRatio)
{
    QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(devicePixelRatio, devicePixelRatio);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(QPointF(pad, pad), size), cornerRadius, cornerRadius);
    }
    std::vector<float> alpha(size_t(pixels.width()) * size_t(pixels.height()));
    for (int y = 0; y < pixels.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            alpha[size_t(y) * pixels.width() + x] = float(qAlpha(row[x]));
    }
    blurAlpha(alpha, pixels.width(), pixels.height(), blurRadius);

    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    const float opacity = float(color.alphaF());
    for (int y = 0; y < pixels.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const float a = std::clamp(alpha[size_t(y) * pixels.width() + x] * opacity, 0.0f, 255.0f) / 255.0f;
            row[x] = qRgba(int(color.red() * a + 0.5f), int(color.green() * a + 0.5f), int(color.blue() * a + 0.5f),
                           int(a * 255.0f + 0.5f));
        }
    }
    return out;
}

// Away from the corners every row of a rounded rectangle's shadow is the same, and so is every
// column: beyond `edge` pixels from the image's border neither the rounding nor the blur (three
// box passes) reaches. A large card's shadow is therefore a narrow copy of itself, blurred, whose
// middle row and column repeat `extra` more times: the same pixels for a fraction of the work,
// and one narrow copy serves cards of every size.
struct NarrowShadow {
    QSize pixels;      // the whole shadow, padding included, in device pixels
    QSizeF narrowSize; // the narrow copy's rectangle, device-independent
    int edge = 0;      // the narrow copy's flat middle row and column
    int extraX = 0;
    int extraY = 0;
};

NarrowShadow narrowShadow(const QSizeF& size, qreal cornerRadius, qreal radius, qreal devicePixelRatio)
{
    NarrowShadow n;
    const qreal pad = SoftShadow::extent(radius);
    n.pixels = (QSizeF(size.width() + 2 * pad, size.height() + 2 * pad) * devicePixelRatio).toSize();
    n.edge = int(std::ceil((pad + std::max<qreal>(0, cornerRadius)) * devicePixelRatio)) + 1
             + 3 * shadowBlurRadius(radius, devicePixelRatio);
    n.extraX = std::max(0, n.pixels.width() - (2 * n.edge + 1));
    n.extraY = std::max(0, n.pixels.height() - (2 * n.edge + 1));
    n.narrowSize = QSizeF(size.width() - n.extraX / devicePixelRatio, size.height() - n.extraY / devicePixelRatio);
    return n;
}

QImage narrowImage(const NarrowShadow& n, qreal cornerRadius, const QColor& color, qreal radius, qreal devicePixelRatio)
{
    return blurredShape(n.pixels - QSize(n.extraX, n.extraY), n.narrowSize, SoftShadow::extent(radius), cornerRadius,
                        color, shadowBlurRadius(radius, devicePixelRatio), devicePixelRatio);
}

// Copies a narrow line into a line `extra` pixels wider, repeating its flat middle pixel.
void widenLine(const QRgb* from, QRgb* to, int middle, int extra, int narrowWidth)
{
    if (extra == 0) {
        std::copy(from, from + narrowWidth, to);
        return;
    }
    std::copy(from, from + middle, to);
    std::fill(to + middle, to + middle + extra + 1, from[middle]);
    std::copy(from + middle + 1, from + narrowWidth, to + middle + extra + 1);
}

// One axis of the widened shadow: pieces of (target start, target length, source start,
// source length) in pixels, the flat middle stretched from one source pixel.
struct ShadowSpan {
    int target;
    int targetLength;
    int source;
    int sourceLength;
};

std::vector<ShadowSpan> shadowSpans(int narrowLength, int edge, int extra)
{
    if (extra == 0)
        return {{0, narrowLength, 0, narrowLength}};
    return {{0, edge, 0, edge},
            {edge, extra + 1, edge, 1},
            {edge + extra + 1, narrowLength - edge - 1, edge + 1, narrowLength - edge - 1}};
}
} // namespace

QImage SoftShadow::image(const QSizeF& size, qreal cornerRadius, const QColor& color, qreal radius,
                         qreal devicePixelRatio)
{
    const NarrowShadow n = narrowShadow(size, cornerRadius, radius, devicePixelRatio);
    if (n.pixels.isEmpty())
        return {};
    const QImage narrow = narrowImage(n, cornerRadius, color, radius, devicePixelRatio);
    QImage out(n.pixels, QImage::Format_ARGB32_Premultiplied);
    const auto line = [&](int y) { return reinterpret_cast<QRgb*>(out.scanLine(y)); };
    for (int y = 0; y < narrow.height(); ++y) {
        const int to = (n.extraY == 0 || y <= n.edge) ? y : y + n.extraY;
        widenLine(reinterpret_cast<const QRgb*>(narrow.constScanLine(y)), line(to), n.edge, n.extraX, narrow.width());
    }
    if (n.extraY > 0)
        for (int y = n.edge + 1; y <= n.edge + n.extraY; ++y)
            std::copy(line(n.edge), line(n.edge) + n.pixels.width(), line(y));
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

void SoftShadow::paint(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& color, qreal radius,
                       const QPointF& offset, const QRectF& covered)
{
    if (rect.isEmpty() || color.alpha() == 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal pad = extent(radius);
    const QPointF origin = rect.topLeft() + offset - QPointF(pad, pad);
    const NarrowShadow n = narrowShadow(rect.size(), cornerRadius, radius, dpr);
    if (n.pixels.isEmpty())
        return;
    const QTransform device = painter.deviceTransform();
    // Only an unturned, unscaled painter can lay the pieces on whole device pixels; anything
    // else draws the widened picture whole.
    if (device.type() > QTransform::TxScale || !qFuzzyCompare(device.m11(), dpr) || !qFuzzyCompare(device.m22(), dpr)) {
        painter.drawImage(origin, image(rect.size(), cornerRadius, color, radius, dpr));
        return;
    }
    const QString key = QStringLiteral("%1x%2/%3/%4/%5/%6")
                            .arg(n.narrowSize.width())
                            .arg(n.narrowSize.height())
                            .arg(cornerRadius)
                            .arg(color.rgba(), 0, 16)
                            .arg(radius)
                            .arg(dpr);
    // Costed in KiB; narrow copies are small, so every card style on a page stays.
    static QCache<QString, QImage> cache(8 * 1024);
    QImage narrow;
    if (const QImage* cached = cache.object(key)) {
        narrow = *cached;
    } else {
        narrow = narrowImage(n, cornerRadius, color, radius, dpr);
        cache.insert(key, new QImage(narrow), std::max<qsizetype>(1, narrow.sizeInBytes() / 1024));
    }
    // The picture lands on the device pixel nearest the origin, as a whole-picture draw would.
    const QPointF at = device.map(origin);
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    // What stays is the painter's own whole-pixel shift (a widget drawn into its parent's
    // picture); the pieces are placed in device pixels before it.
    const QTransform shift = painter.deviceTransform();
    if (shift.type() > QTransform::TxTranslate) {
        painter.restore();
        painter.drawImage(origin, image(rect.size(), cornerRadius, color, radius, dpr));
        return;
    }
    const QPointF start = QPointF(qRound(at.x()), qRound(at.y())) - QPointF(shift.dx(), shift.dy());
    for (const ShadowSpan& row : shadowSpans(narrow.height(), n.edge, n.extraY))
        for (const ShadowSpan& column : shadowSpans(narrow.width(), n.edge, n.extraX)) {
            const QRectF target(start.x() + column.target, start.y() + row.target, column.targetLength,
                                row.targetLength);
            // The middle of a large card is one colour, and mostly hidden under the card.
            if (column.sourceLength == 1 && row.sourceLength == 1) {
                const QRectF logical(origin + QPointF(column.target, row.target) / dpr,
                                     QSizeF(column.targetLength, row.targetLength) / dpr);
                if (!covered.contains(logical.adjusted(-1, -1, 1, 1)))
                    painter.fillRect(target, QColor::fromRgba(qUnpremultiply(narrow.pixel(column.source, row.source))));
            } else {
                painter.drawImage(target, narrow,
                                  QRectF(column.source, row.source, column.sourceLength, row.sourceLength));
            }
        }
    painter.restore();
}
