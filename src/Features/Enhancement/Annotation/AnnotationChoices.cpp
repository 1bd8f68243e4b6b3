#include "Features/Enhancement/Annotation/AnnotationChoices.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Shared/AppTheme.h"

namespace AnnotationTools {

const QList<AnnotationTool>& allCases()
{
    static const QList<AnnotationTool> cases{
        AnnotationTool::Arrow,     AnnotationTool::Rectangle, AnnotationTool::Highlight, AnnotationTool::Text,
        AnnotationTool::Magnifier, AnnotationTool::Mosaic,    AnnotationTool::Number};
    return cases;
}

QString rawValue(AnnotationTool tool)
{
    // Stored names, never shown: the titles are looked up under "annotation.tool." + the name.
    switch (tool) {
    case AnnotationTool::Arrow:
        return L10N_VERBATIM("箭头");
    case AnnotationTool::Rectangle:
        return L10N_VERBATIM("方框");
    case AnnotationTool::Highlight:
        return L10N_VERBATIM("荧光笔");
    case AnnotationTool::Text:
        return L10N_VERBATIM("文字");
    case AnnotationTool::Magnifier:
        return L10N_VERBATIM("放大镜");
    case AnnotationTool::Mosaic:
        return L10N_VERBATIM("马赛克");
    case AnnotationTool::Number:
        return L10N_VERBATIM("序号");
    }
    return {};
}

std::optional<AnnotationTool> fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), &rawValue, raw);
}

QString titleKey(AnnotationTool tool)
{
    switch (tool) {
    case AnnotationTool::Arrow:
        return L10N_KEY("annotation.tool.箭头");
    case AnnotationTool::Rectangle:
        return L10N_KEY("annotation.tool.方框");
    case AnnotationTool::Highlight:
        return L10N_KEY("annotation.tool.荧光笔");
    case AnnotationTool::Text:
        return L10N_KEY("annotation.tool.文字");
    case AnnotationTool::Magnifier:
        return L10N_KEY("annotation.tool.放大镜");
    case AnnotationTool::Mosaic:
        return L10N_KEY("annotation.tool.马赛克");
    case AnnotationTool::Number:
        return L10N_KEY("annotation.tool.序号");
    }
    return {};
}

QString symbolName(AnnotationTool tool)
{
    switch (tool) {
    case AnnotationTool::Arrow:
        return QStringLiteral("arrow.up.right");
    case AnnotationTool::Rectangle:
        return QStringLiteral("rectangle");
    case AnnotationTool::Highlight:
        return QStringLiteral("highlighter");
    case AnnotationTool::Text:
        return QStringLiteral("textformat");
    case AnnotationTool::Magnifier:
        return QStringLiteral("plus.magnifyingglass");
    case AnnotationTool::Mosaic:
        return QStringLiteral("checkerboard.rectangle");
    case AnnotationTool::Number:
        return QStringLiteral("number.circle");
    }
    return {};
}

} // namespace AnnotationTools

namespace AnnotationColorChoices {

const QList<AnnotationColorChoice>& allCases()
{
    static const QList<AnnotationColorChoice> cases{AnnotationColorChoice::Red,   AnnotationColorChoice::Yellow,
                                                    AnnotationColorChoice::Blue,  AnnotationColorChoice::Green,
                                                    AnnotationColorChoice::White, AnnotationColorChoice::Black};
    return cases;
}

QString rawValue(AnnotationColorChoice choice)
{
    switch (choice) {
    case AnnotationColorChoice::Red:
        return QStringLiteral("red");
    case AnnotationColorChoice::Yellow:
        return QStringLiteral("yellow");
    case AnnotationColorChoice::Blue:
        return QStringLiteral("blue");
    case AnnotationColorChoice::Green:
        return QStringLiteral("green");
    case AnnotationColorChoice::White:
        return QStringLiteral("white");
    case AnnotationColorChoice::Black:
        return QStringLiteral("black");
    }
    return {};
}

std::optional<AnnotationColorChoice> fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), &rawValue, raw);
}

QColor color(AnnotationColorChoice choice)
{
    switch (choice) {
    case AnnotationColorChoice::Red:
        return AppTheme::systemRed();
    case AnnotationColorChoice::Yellow:
        return AppTheme::systemYellow();
    case AnnotationColorChoice::Blue:
        return AppTheme::systemBlue();
    case AnnotationColorChoice::Green:
        return AppTheme::systemGreen();
    case AnnotationColorChoice::White:
        return QColor(Qt::white);
    case AnnotationColorChoice::Black:
        return QColor(Qt::black);
    }
    return {};
}

QString nameKey(AnnotationColorChoice choice)
{
    switch (choice) {
    case AnnotationColorChoice::Red:
        return L10N_KEY("annotation.color.red");
    case AnnotationColorChoice::Yellow:
        return L10N_KEY("annotation.color.yellow");
    case AnnotationColorChoice::Blue:
        return L10N_KEY("annotation.color.blue");
    case AnnotationColorChoice::Green:
        return L10N_KEY("annotation.color.green");
    case AnnotationColorChoice::White:
        return L10N_KEY("annotation.color.white");
    case AnnotationColorChoice::Black:
        return L10N_KEY("annotation.color.black");
    }
    return {};
}

} // namespace AnnotationColorChoices

namespace AnnotationCanvasModes {

const QList<AnnotationCanvasMode>& allCases()
{
    static const QList<AnnotationCanvasMode> cases{AnnotationCanvasMode::Add, AnnotationCanvasMode::Edit,
                                                   AnnotationCanvasMode::Move};
    return cases;
}

QString rawValue(AnnotationCanvasMode mode)
{
    switch (mode) {
    case AnnotationCanvasMode::Add:
        return L10N_KEY("添加标注");
    case AnnotationCanvasMode::Edit:
        return L10N_KEY("选择编辑");
    case AnnotationCanvasMode::Move:
        return L10N_KEY("移动画布");
    }
    return {};
}

std::optional<AnnotationCanvasMode> fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), &rawValue, raw);
}

QString hintKey(AnnotationCanvasMode mode)
{
    switch (mode) {
    case AnnotationCanvasMode::Add:
        return L10N_KEY("点击空白添加，点击标注选中；双指移动和缩放图片。");
    case AnnotationCanvasMode::Edit:
        return L10N_KEY("拖动标注移动；拖圆形手柄旋转、方形手柄缩放；双指移动和缩放图片。");
    case AnnotationCanvasMode::Move:
        return L10N_KEY("单指移动画布，双指缩放；点“适应画布”复位。");
    }
    return {};
}

} // namespace AnnotationCanvasModes
