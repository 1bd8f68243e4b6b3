#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;
class QPainterPath;

// The one font of texts drawn into pictures (annotations, watermarks, redaction labels):
// "Noto Sans CJK SC" in bold, unhinted, so that a text measures the same at every scale it is
// drawn at. Sizes are in picture units: the font is resolved for a 72-dpi device, on which one
// point is one pixel, and pictures it draws into are made 72-dpi too (`makeDrawable`), so that
// what `textSize` measures is what `drawLines` covers. Safe on any thread.
namespace MarkupFont {
inline const QString kFamily = QStringLiteral("Noto Sans CJK SC");

// The font at `size` picture units (em size); sizes below 0.01 are raised to it.
QFont font(double size);
// Makes `image` a 72-dpi device, so that `font(size)` draws `size` pixels high on it.
void makeDrawable(QImage& image);
// The text's lines: it is broken only at its line breaks (CR LF, CR, LF, U+2028, U+2029).
QStringList lines(const QString& text);
// The size the text takes when drawn with the font alone, lines broken only at line breaks:
// the widest line's advance by the lines' height (an empty text has one empty line).
QSizeF textSize(const QString& text, double size);
// Where each line's baseline starts when the text's top-left corner is at `topLeft`.
QList<QPointF> baselines(const QString& text, const QPointF& topLeft, double size);
// Draws the text's lines, top-left corner at `topLeft`, with the painter's pen.
void drawLines(QPainter& painter, const QString& text, const QPointF& topLeft, double size);
// The glyph outlines of the text placed as drawLines places them.
QPainterPath outline(const QString& text, const QPointF& topLeft, double size);
} // namespace MarkupFont
