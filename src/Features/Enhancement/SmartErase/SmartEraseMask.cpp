/*
 * Moves strokes between a mask's committed and undone lists, so that undo followed by redo gives
 * back the same painting order, and turns each erase failure into text looked up by its Chinese
 * source string.
 */
#include "Features/Enhancement/SmartErase/SmartEraseMask.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"

void SmartEraseMask::commit(const SmartEraseStroke& stroke)
{
    if (stroke.points.isEmpty())
        return;
    strokes.append(stroke);
    // With A and B painted and B undone, committing C leaves A, C and nothing to redo; otherwise a
    // redo could put B after C.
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
    static constexpr EnumText<Case> texts[] = {
        {Case::emptyMask, u"请先涂抹需要消除的区域。"},
        {Case::invalidMask, u"消除区域无效，请重新涂抹。"},
        {Case::insufficientDiskSpace, u"设备可用空间不足，无法下载智能消除模型。"},
        {Case::invalidModelChecksum, u"智能消除模型校验失败，请重新下载。"},
        {Case::modelDownloadRequiresConfirmation, u"请确认下载智能消除模型后再继续。"},
    };
    const QString text = EnumTexts::text(texts, m_case);
    // An unavailable model, and any case the table does not know, reads the same.
    return text.isEmpty() ? QStringLiteral("智能消除模型暂不可用，请稍后重试。") : text;
}

const char* SmartEraseError::what() const noexcept
{
    // Kept in a member because the returned pointer aims into these bytes; the next what() call
    // replaces them.
    m_what = errorDescription().toUtf8();
    return m_what.constData();
}
