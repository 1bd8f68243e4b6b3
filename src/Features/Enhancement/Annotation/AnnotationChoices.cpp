/*
 * Holds the fixed tables behind the annotation tools, the palette colours and the canvas modes,
 * and answers lookups on them. Each enumeration has one static row list, from which its stored
 * names, text keys, symbols or colours are read. The allCases lists are derived from the same
 * rows, and fromRawValue passes allCases and rawValue to caseForRawValue, so both directions of a
 * mapping rest on one row. Forward lookups index a list by the enumerator's numeric value, so the
 * row order and the order of the enumeration have to change together.
 */
#include "Features/Enhancement/Annotation/AnnotationChoices.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Shared/AppTheme.h"

namespace {

// The rows below list every case in its enumeration's order, so a case's row is at its value;
// a value outside the enumeration reads an empty row.
template <typename Row, typename Enum>
Row annotationRow(const QList<Row>& rows, Enum value)
{
    // QList::value checks the index and returns a default-constructed Row when it is out of range,
    // where at() would assert. AnnotationTool::Text is 3, for example, and picks the fourth row.
    // The row comes back as a copy, so a caller can take a member straight from the temporary.
    return rows.value(qsizetype(value));
}

struct AnnotationToolRow {
    AnnotationTool tool;
    QString raw; // stored names, never shown: the titles are looked up under "annotation.tool." + the name
    QString titleKey;
    QString symbol;
};

const QList<AnnotationToolRow>& annotationToolRows()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Reordering rows without the enumeration would give each moved tool another tool's
    // name and symbol.
    static const QList<AnnotationToolRow> rows{
        {AnnotationTool::Arrow, L10N_VERBATIM("箭头"), L10N_KEY("annotation.tool.箭头"),
         QStringLiteral("arrow.up.right")},
        {AnnotationTool::Rectangle, L10N_VERBATIM("方框"), L10N_KEY("annotation.tool.方框"),
         QStringLiteral("rectangle")},
        {AnnotationTool::Highlight, L10N_VERBATIM("荧光笔"), L10N_KEY("annotation.tool.荧光笔"),
         QStringLiteral("highlighter")},
        {AnnotationTool::Text, L10N_VERBATIM("文字"), L10N_KEY("annotation.tool.文字"), QStringLiteral("textformat")},
        {AnnotationTool::Magnifier, L10N_VERBATIM("放大镜"), L10N_KEY("annotation.tool.放大镜"),
         QStringLiteral("plus.magnifyingglass")},
        {AnnotationTool::Mosaic, L10N_VERBATIM("马赛克"), L10N_KEY("annotation.tool.马赛克"),
         QStringLiteral("checkerboard.rectangle")},
        {AnnotationTool::Number, L10N_VERBATIM("序号"), L10N_KEY("annotation.tool.序号"),
         QStringLiteral("number.circle")},
    };
    return rows;
}

struct AnnotationColorRow {
    AnnotationColorChoice choice;
    QString raw;
    QColor color;
    QString nameKey;
};

const QList<AnnotationColorRow>& annotationColorRows()
{
    // The theme colours are copied in when the list is first built; a later change of an AppTheme
    // colour would not reach these rows.
    static const QList<AnnotationColorRow> rows{
        {AnnotationColorChoice::Red, QStringLiteral("red"), AppTheme::systemRed(), L10N_KEY("annotation.color.red")},
        {AnnotationColorChoice::Yellow, QStringLiteral("yellow"), AppTheme::systemYellow(),
         L10N_KEY("annotation.color.yellow")},
        {AnnotationColorChoice::Blue, QStringLiteral("blue"), AppTheme::systemBlue(),
         L10N_KEY("annotation.color.blue")},
        {AnnotationColorChoice::Green, QStringLiteral("green"), AppTheme::systemGreen(),
         L10N_KEY("annotation.color.green")},
        {AnnotationColorChoice::White, QStringLiteral("white"), QColor(Qt::white), L10N_KEY("annotation.color.white")},
        {AnnotationColorChoice::Black, QStringLiteral("black"), QColor(Qt::black), L10N_KEY("annotation.color.black")},
    };
    return rows;
}

struct AnnotationModeRow {
    AnnotationCanvasMode mode;
    QString raw; // also the key of the mode's label
    QString hintKey;
};

const QList<AnnotationModeRow>& annotationModeRows()
{
    // Because the first string is both the stored name and the label's key, rewording a label here
    // also changes what rawValue returns and what fromRawValue can match.
    static const QList<AnnotationModeRow> rows{
        {AnnotationCanvasMode::Add, L10N_KEY("添加标注"), L10N_KEY("点击空白添加，点击标注选中；双指移动和缩放图片。")},
        {AnnotationCanvasMode::Edit, L10N_KEY("选择编辑"),
         L10N_KEY("拖动标注移动；拖圆形手柄旋转、方形手柄缩放；双指移动和缩放图片。")},
        {AnnotationCanvasMode::Move, L10N_KEY("移动画布"), L10N_KEY("单指移动画布，双指缩放；点“适应画布”复位。")},
    };
    return rows;
}

// Collects one enumeration member from every row, in row order. Enum appears only in the return
// type and cannot be deduced, so callers spell it out, while Member follows from the member
// pointer.
template <typename Row, typename Enum, typename Member>
QList<Enum> annotationCases(const QList<Row>& rows, Member Row::*member)
{
    QList<Enum> cases;
    for (const Row& row : rows)
        cases.append(row.*member);
    return cases;
}

} // namespace

namespace AnnotationTools {

const QList<AnnotationTool>& allCases()
{
    static const QList<AnnotationTool> cases =
        annotationCases<AnnotationToolRow, AnnotationTool>(annotationToolRows(), &AnnotationToolRow::tool);
    return cases;
}

QString rawValue(AnnotationTool tool)
{
    return annotationRow(annotationToolRows(), tool).raw;
}

std::optional<AnnotationTool> fromRawValue(QStringView raw)
{
    // All three namespaces declare a rawValue; the unqualified name here finds the one of this
    // namespace, which matches the element type of allCases().
    return caseForRawValue(allCases(), &rawValue, raw);
}

// Returns the key, not the translated title; the caller still has to look it up.
QString titleKey(AnnotationTool tool)
{
    return annotationRow(annotationToolRows(), tool).titleKey;
}

QString symbolName(AnnotationTool tool)
{
    return annotationRow(annotationToolRows(), tool).symbol;
}

} // namespace AnnotationTools

namespace AnnotationColorChoices {

const QList<AnnotationColorChoice>& allCases()
{
    static const QList<AnnotationColorChoice> cases =
        annotationCases<AnnotationColorRow, AnnotationColorChoice>(annotationColorRows(), &AnnotationColorRow::choice);
    return cases;
}

QString rawValue(AnnotationColorChoice choice)
{
    // The raw names are plain identifiers, apart from the text keys, so rewording a colour's
    // spoken name leaves them unchanged.
    return annotationRow(annotationColorRows(), choice).raw;
}

std::optional<AnnotationColorChoice> fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), &rawValue, raw);
}

// A value outside the enumeration gives a default-constructed QColor, for which isValid() is
// false.
QColor color(AnnotationColorChoice choice)
{
    return annotationRow(annotationColorRows(), choice).color;
}

QString nameKey(AnnotationColorChoice choice)
{
    return annotationRow(annotationColorRows(), choice).nameKey;
}

} // namespace AnnotationColorChoices

namespace AnnotationCanvasModes {

const QList<AnnotationCanvasMode>& allCases()
{
    // Filled once from the rows, so a new mode needs its enumerator and its row, but no edit here.
    static const QList<AnnotationCanvasMode> cases =
        annotationCases<AnnotationModeRow, AnnotationCanvasMode>(annotationModeRows(), &AnnotationModeRow::mode);
    return cases;
}

QString rawValue(AnnotationCanvasMode mode)
{
    return annotationRow(annotationModeRows(), mode).raw;
}

std::optional<AnnotationCanvasMode> fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), &rawValue, raw);
}

// Like titleKey, this hands back a key for lookup; it is empty for a value outside the
// enumeration.
QString hintKey(AnnotationCanvasMode mode)
{
    return annotationRow(annotationModeRows(), mode).hintKey;
}

} // namespace AnnotationCanvasModes
