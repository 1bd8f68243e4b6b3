/*
 * Turns the three controls into a 256-entry tone table and a fixed-point saturation factor once,
 * then runs each row of a picture through them. Grey pictures need only the table.
 */
#include "Core/Services/ImageColorControls.h"

#include "Core/Services/ImageRows.h"

#include <algorithm>
#include <cmath>

namespace {

double finiteOr(double value, double neutral)
{
    return std::isfinite(value) ? value : neutral;
}

} // namespace

ColorControls::Stage::Stage(const ColorControls& controls)
{
    const double brightness = std::clamp(finiteOr(controls.brightness, 0.0), -2.0, 2.0);
    const double contrast = std::clamp(finiteOr(controls.contrast, 1.0), 0.0, 8.0);
    const double saturation = std::clamp(finiteOr(controls.saturation, 1.0), 0.0, 8.0);
    bool toneIsIdentity = true;
    for (int v = 0; v < 256; ++v) {
        // With brightness 0 and contrast 3, 100 becomes 45, while 80 gives −15 and is clamped to
        // 0.
        const double shaped = ((v / 255.0 + brightness - 0.5) * contrast + 0.5) * 255.0;
        m_tone[size_t(v)] = quint8(std::clamp(std::lround(shaped), 0L, 255L));
        // Judged on the rounded table, so controls too slight to move any value count as no
        // change.
        toneIsIdentity = toneIsIdentity && m_tone[size_t(v)] == v;
    }
    // 65536 stands for 1.0, so 1.5 becomes 98304. At the limit of 8, a difference of 255 gives
    // about 134 million, which still fits an int.
    m_saturationFixed = int(std::lround(saturation * 65536.0));
    m_mixesLuma = m_saturationFixed != 65536;
    m_active = m_mixesLuma || !toneIsIdentity;
}

QImage ColorControls::apply(QImage image) const
{
    if (image.isNull())
        return {};
    const Stage step = stage();
    if (image.format() == QImage::Format_Grayscale8) {
        if (!step.isActive())
            return image;
        const ImageRows rows(image);
        forEachImageRow(rows, [&](int y) {
            uchar* row = rows.bytes(y);
            for (int x = 0; x < rows.width; ++x)
                row[x] = step.tone(row[x]);
        });
        return image;
    }
    // Neither format is premultiplied, so colours can change without regard to alpha.
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.format() != format)
        image = image.convertToFormat(format);
    if (image.isNull() || !step.isActive())
        return image;
    const ImageRows rows(image);
    forEachImageRow(rows, [&](int y) {
        const Stage local = step;
        QRgb* row = rows.row(y);
        for (int x = 0; x < rows.width; ++x) {
            const QRgb p = row[x];
            int r = qRed(p), g = qGreen(p), b = qBlue(p);
            local(r, g, b);
            row[x] = (p & 0xff000000u) | (QRgb(r) << 16) | (QRgb(g) << 8) | QRgb(b);
        }
    });
    return image;
}
