#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The kind of layer the next add creates. Raw values are the stored names; the title is the
// text of "annotation.tool." followed by the raw value.
enum class AnnotationTool { Arrow, Rectangle, Highlight, Text, Magnifier, Mosaic, Number };

namespace AnnotationTools {
const QList<AnnotationTool>& allCases();
QString rawValue(AnnotationTool tool);
std::optional<AnnotationTool> fromRawValue(QStringView raw);
QString titleKey(AnnotationTool tool);
QString symbolName(AnnotationTool tool);
} // namespace AnnotationTools

// The palette colour of new layers (and, when pressed, of the selected one).
enum class AnnotationColorChoice { Red, Yellow, Blue, Green, White, Black };

namespace AnnotationColorChoices {
const QList<AnnotationColorChoice>& allCases();
QString rawValue(AnnotationColorChoice choice);
std::optional<AnnotationColorChoice> fromRawValue(QStringView raw);
QColor color(AnnotationColorChoice choice);
// The key of the colour's spoken name ("annotation.color.red").
QString nameKey(AnnotationColorChoice choice);
} // namespace AnnotationColorChoices

// What a click or a drag on the canvas does. The raw value is also its label's key.
enum class AnnotationCanvasMode { Add, Edit, Move };

namespace AnnotationCanvasModes {
const QList<AnnotationCanvasMode>& allCases();
QString rawValue(AnnotationCanvasMode mode);
std::optional<AnnotationCanvasMode> fromRawValue(QStringView raw);
// The key of the hint shown under the canvas in this mode.
QString hintKey(AnnotationCanvasMode mode);
} // namespace AnnotationCanvasModes
