/*
 * Collects pen strokes as paths, each with its own ink, and turns them into a transparent image. A
 * stroke is begun, then extended point by point; painting and measuring walk the same list, so the
 * rendered image is cropped to what is drawn. The second half keeps one signature in the settings
 * as PNG bytes and decodes it again on loading.
 */
#include "Features/Documents/SignatureDrawing.h"

#include "Core/Services/ImageBytesReader.h"
#include "Core/Services/SettingsStore.h"

#include <QBuffer>
#include <QPainter>
#include <QPen>

#include <cmath>

void SignatureDrawing::beginStroke(const QPointF& point, const QColor& ink)
{
    QPainterPath path(point);
    // A tap leaves a dot: a stroke of no length still draws its round cap.
    path.lineTo(point);
    m_strokes.append({path, ink});
}

void SignatureDrawing::extendStroke(const QPointF& point)
{
    // A move that arrives before a stroke has begun is dropped.
    if (m_strokes.isEmpty())
        return;
    m_strokes.last().path.lineTo(point);
}

QRectF SignatureDrawing::bounds() const
{
    QRectF united;
    // Half the pen's width on each side takes in the ink beyond the path, so a level line still
    // has height.
    for (const Stroke& stroke : m_strokes)
        united = united.united(
            stroke.path.boundingRect().adjusted(-penWidth / 2, -penWidth / 2, penWidth / 2, penWidth / 2));
    return united;
}

void SignatureDrawing::paint(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const Stroke& stroke : m_strokes) {
        painter.setPen(QPen(stroke.ink, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(stroke.path);
    }
    painter.restore();
}

std::optional<QImage> SignatureDrawing::render(double scale) const
{
    const QRectF area = bounds();
    // The negated comparisons also turn away NaN; without strokes the area is empty and ends here.
    if (!(area.width() > 0) || !(area.height() > 0) || !(scale > 0) || !std::isfinite(scale))
        return std::nullopt;
    // Part pixels round up, 80.4 to 81, but the small allowance keeps a rounding error such as
    // 80.0000001 at 80.
    const QSize pixels(int(std::ceil(area.width() * scale - 1e-6)), int(std::ceil(area.height() * scale - 1e-6)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    // Must precede the painter, which then draws in stroke units and scales them to pixels.
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    painter.translate(-area.topLeft());
    paint(painter);
    painter.end();
    return image;
}

bool SavedSignature::store(SettingsStore& settings, const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage picture = image;
    // PNG keeps pixels, not the ratio: the stored picture reads back at 1 pixel a point.
    picture.setDevicePixelRatio(1);
    // On failure the signature stored earlier stays untouched.
    if (picture.isNull() || !picture.save(&buffer, "PNG"))
        return false;
    settings.setValue(settingsKey, png);
    return true;
}

std::optional<QImage> SavedSignature::decode(const QByteArray& data)
{
    if (data.isEmpty())
        return std::nullopt;
    return ImageBytesReader::read(data, maxSide, maxPixels);
}

std::optional<QImage> SavedSignature::load(const SettingsStore& settings)
{
    const QVariant value = settings.value(settingsKey);
    if (!value.isValid())
        return std::nullopt;
    return decode(value.toByteArray());
}
