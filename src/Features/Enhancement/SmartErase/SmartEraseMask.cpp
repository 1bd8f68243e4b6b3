#include "Features/Enhancement/SmartErase/SmartEraseMask.h"

#include "Core/Localization/AppLocalization.h"

void SmartEraseMask::commit(const SmartEraseStroke& stroke)
{
    if (stroke.points.isEmpty())
        return;
    strokes.append(stroke);
    undoneStrokes.clear();
}

void SmartEraseMask::undo()
{
    if (!strokes.isEmpty())
        undoneStrokes.append(strokes.takeLast());
}

void SmartEraseMask::redo()
{
    if (!undoneStrokes.isEmpty())
        strokes.append(undoneStrokes.takeLast());
}

void SmartEraseMask::clear()
{
    strokes.clear();
    undoneStrokes.clear();
}

QString SmartEraseError::errorDescription() const
{
    return AppLocalization::string(sourceText());
}

QString SmartEraseError::sourceText() const
{
    switch (m_case) {
    case Case::emptyMask:
        return QStringLiteral("请先涂抹需要消除的区域。");
    case Case::invalidMask:
        return QStringLiteral("消除区域无效，请重新涂抹。");
    case Case::insufficientDiskSpace:
        return QStringLiteral("设备可用空间不足，无法下载智能消除模型。");
    case Case::invalidModelChecksum:
        return QStringLiteral("智能消除模型校验失败，请重新下载。");
    case Case::modelDownloadRequiresConfirmation:
        return QStringLiteral("请确认下载智能消除模型后再继续。");
    case Case::modelUnavailable:
        break;
    }
    return QStringLiteral("智能消除模型暂不可用，请稍后重试。");
}

const char* SmartEraseError::what() const noexcept
{
    m_what = errorDescription().toUtf8();
    return m_what.constData();
}
