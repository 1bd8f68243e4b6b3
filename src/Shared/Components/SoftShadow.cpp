#include "Shared/Components/SoftShadow.h"

#include <QCache>

#include <algorithm>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace {
// One pass of a running-sum box blur over a line of `count` values `stride` apart;
// values outside the line count as zero.
void boxBlurLine(std::vector<float>& data, int start, int count, int stride, int radius,
                 std::vector<float>& line)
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
} // namespace

qreal SoftShadow::extent(qreal radius)
{
    return std::ceil(std::max<qreal>(0, radius) * 1.6);
}

QImage SoftShadow::image(const QSizeF& size, qreal cornerRadius, const QColor& color, qreal radius,
                         qreal devicePixelRatio)
{
    const qreal pad = extent(radius);
    const QSize pixels((QSizeF(size.width() + 2 * pad, size.height() + 2 * pad) * devicePixelRatio).toSize());
    if (pixels.isEmpty())
        return {};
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
    // A shadow "radius" is taken as twice the Gaussian sigma.
    blurAlpha(alpha, pixels.width(), pixels.height(),
              int(std::lround(std::max<qreal>(0, radius / 2.0 - 0.5) * devicePixelRatio)));

    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    const float opacity = float(color.alphaF());
    for (int y = 0; y < pixels.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const float a =
                std::clamp(alpha[size_t(y) * pixels.width() + x] * opacity, 0.0f, 255.0f) / 255.0f;
            row[x] = qRgba(int(color.red() * a + 0.5f), int(color.green() * a + 0.5f),
                           int(color.blue() * a + 0.5f), int(a * 255.0f + 0.5f));
        }
    }
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

void SoftShadow::paint(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& color,
                       qreal radius, const QPointF& offset)
{
    if (rect.isEmpty() || color.alpha() == 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("%1x%2/%3/%4/%5/%6")
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(cornerRadius)
                            .arg(color.rgba(), 0, 16)
                            .arg(radius)
                            .arg(dpr);
    // Costed in KiB: a page of many cards (gallery, process list) keeps all its shadows.
    static QCache<QString, QImage> cache(48 * 1024);
    const qreal pad = extent(radius);
    const QPointF origin = rect.topLeft() + offset - QPointF(pad, pad);
    if (const QImage* cached = cache.object(key)) {
        painter.drawImage(origin, *cached);
        return;
    }
    const QImage shadow = image(rect.size(), cornerRadius, color, radius, dpr);
    painter.drawImage(origin, shadow);
    cache.insert(key, new QImage(shadow), std::max<qsizetype>(1, shadow.sizeInBytes() / 1024));
}
