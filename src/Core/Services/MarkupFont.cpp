#include "Core/Services/MarkupFont.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMarkupDotsPerInch = 72;

int markupDotsPerMeter()
{
    return int(std::lround(kMarkupDotsPerInch / 0.0254));
}

// A 72-dpi device the font is resolved for; one per thread, as paint devices are not shared.
const QImage& markupDevice()
{
    thread_local const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        MarkupFont::makeDrawable(image);
        return image;
    }();
    return device;
}

// Whether the font draws coloured bitmaps or layers (emoji) rather than outlines; asked once
// per face.
bool isColorFont(const QRawFont& font)
{
    static QMutex mutex;
    static QHash<QString, bool> known;
    const QString face = font.familyName() + u'\n' + font.styleName();
    const QMutexLocker lock(&mutex);
    const auto found = known.constFind(face);
    if (found != known.constEnd())
        return *found;
    const bool color =
        !font.fontTable("CBLC").isEmpty() || !font.fontTable("COLR").isEmpty() || !font.fontTable("sbix").isEmpty();
    known.insert(face, color);
    return color;
}

} // namespace

namespace MarkupFont {

QFont font(double size)
{
    QFont base(kFamily);
    base.setWeight(QFont::Bold);
    // Hinting would fit glyphs to the pixel grid of one size, and the screen draws the same
    // text at another scale than the export.
    base.setHintingPreference(QFont::PreferNoHinting);
    base.setPointSizeF(std::isfinite(size) ? std::max(size, 0.01) : 0.01);
    return QFont(base, &markupDevice());
}

void makeDrawable(QImage& image)
{
    image.setDotsPerMeterX(markupDotsPerMeter());
    image.setDotsPerMeterY(markupDotsPerMeter());
}

QStringList lines(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
    return text.split(breaks);
}

QSizeF textSize(const QString& text, double size)
{
    const QFontMetricsF metrics(font(size));
    const QStringList parts = lines(text);
    double width = 0;
    for (const QString& line : parts)
        width = std::max(width, metrics.horizontalAdvance(line));
    const qsizetype count = parts.size();
    return {width, double(count) * metrics.height() + double(count - 1) * metrics.leading()};
}

QList<QPointF> baselines(const QString& text, const QPointF& topLeft, double size)
{
    const QFontMetricsF metrics(font(size));
    QList<QPointF> result;
    const qsizetype count = lines(text).size();
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        result.append(topLeft + QPointF(0, metrics.ascent() + double(i) * metrics.lineSpacing()));
    return result;
}

void drawLines(QPainter& painter, const QString& text, const QPointF& topLeft, double size)
{
    const QStringList parts = lines(text);
    const QList<QPointF> origins = baselines(text, topLeft, size);
    painter.setFont(font(size));
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (!parts[i].isEmpty())
            painter.drawText(origins[i], parts[i]);
}

QPainterPath outline(const QString& text, const QPointF& topLeft, double size)
{
    const QFont f = font(size);
    const QStringList parts = lines(text);
    const QList<QPointF> origins = baselines(text, topLeft, size);
    QPainterPath path;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i].isEmpty())
            continue;
        // Glyph by glyph from the laid-out line: colour glyphs (emoji) have no outline to
        // stroke, and asking a colour font for one changes its advances afterwards.
        QTextLayout layout(parts[i], f);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        const QPointF shift = origins[i] - QPointF(0, line.ascent());
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            if (isColorFont(raw))
                continue;
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < glyphs.size(); ++g)
                path.addPath(raw.pathForGlyph(glyphs[g]).translated(positions[g] + shift));
        }
    }
    return path;
}

} // namespace MarkupFont
