/*
 * Runs the full-screen crop editor on private copies of the crop screen's fields. The constructor
 * takes the copies, the shared gesture rules and the ratio chips change them through m_state, and
 * commitChanges() hands them back in one call. A chip goes through runChip() to a method that
 * locks the size and re-fits the box, or just releases the lock. isChipSelected() works out the
 * highlight from the same fields, so no separate selection has to be kept in step.
 */
#include "Features/Enhancement/CropEditorModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/CropSizeText.h"

#include <algorithm>
#include <cmath>

namespace {
// Neither flag nor a social preset is set, which is what sends this chip to the last branch of
// runChip() and isChipSelected().
CropEditorModel::RatioChip cropEditorSizeChip(const char* title, int width, int height)
{
    return {QString::fromUtf8(title), std::nullopt, QSize(width, height)};
}
CropEditorModel::RatioChip cropEditorSocialChip(SocialCropPreset preset)
{
    return {SocialCropPresets::chipTitle(preset), preset, QSize()};
}
} // namespace

const QList<CropEditorModel::RatioChip>& CropEditorModel::ratioChips()
{
    // Built once on the first call; callers share the same list by reference.
    static const QList<RatioChip> chips = [] {
        QList<RatioChip> list;
        list.append({QStringLiteral("自由比例"), std::nullopt, QSize(), true, false});
        list.append({QStringLiteral("原图比例"), std::nullopt, QSize(), false, true});
        list.append(cropEditorSizeChip("1:1 方形", 800, 800));
        for (const SocialCropPreset preset : SocialCropPresets::allCases())
            if (preset != SocialCropPreset::Square) // the 1:1 chip is the avatar size instead
                list.append(cropEditorSocialChip(preset));
        // ID-photo sizes in pixels.
        list.append(cropEditorSizeChip("小一寸", 260, 378));
        list.append(cropEditorSizeChip("一寸", 295, 413));
        list.append(cropEditorSizeChip("小二寸", 390, 567));
        list.append(cropEditorSizeChip("二寸", 413, 579));
        return list;
    }();
    return chips;
}

// The screen must not be null here, since its state is read at once. Later it is held by a
// QPointer, because it may be destroyed before the commit.
CropEditorModel::CropEditorModel(CropModel* screen, QObject* parent) : CropCanvasModel(parent), m_screen(screen)
{
    const CropModel::State& s = screen->state();
    const CropModel::EditorFields fields = screen->editorFields();
    m_inputPath = s.inputPath;
    m_state.originalImage = s.previewImage;
    m_state.sourceSize = s.sourceSize;
    m_state.workingBox = fields.box;
    m_state.workingZoomScale = fields.zoomScale;
    // The editor has no hold of the screen's last pan: its next pan starts from the pan itself.
    m_state.workingPanOffset = m_state.workingLastPanOffset = fields.panOffset;
    // The mask brings any turn count into 0 to 3, negative ones included: 5 becomes 1 and -1
    // becomes 3.
    m_state.workingRotationTurns = fields.rotationTurns & 3;
    m_state.workingWidth = fields.width;
    m_state.workingHeight = fields.height;
    m_state.workingKeepsAspectRatio = fields.keepsAspectRatio;
    m_state.workingSocialPreset = fields.socialPreset;
}

QSizeF CropEditorModel::turnedSize() const
{
    const QSize size = m_state.sourceSize;
    // An odd number of quarter turns swaps the sides: 4000 × 3000 turned once is 3000 × 4000.
    return (m_state.workingRotationTurns & 1) ? QSizeF(size.height(), size.width()) : QSizeF(size);
}

CropCanvasModel::ViewFields CropEditorModel::viewFields()
{
    // The order must follow the declaration of ViewFields. Neighbours of the same type, such as
    // the two pans or the two texts, would still compile if swapped. The references point into
    // m_state and live as long as this model.
    return {m_state.workingBox,           m_state.workingZoomScale,        m_state.workingPanOffset,
            m_state.workingLastPanOffset, m_state.workingKeepsAspectRatio, m_state.isInteractingWithCropBox,
            m_state.dragStartOrigin,      m_state.resizeStartBox,          m_state.workingRotationTurns,
            m_state.workingWidth,         m_state.workingHeight,           m_state.workingSocialPreset};
}

void CropEditorModel::commitChanges()
{
    // A pick that finished while the editor was open replaced the photo these copies framed.
    if (!m_screen || m_screen->state().inputPath != m_inputPath) {
        // The copies are dropped, but a screen that still exists is told that the editor is no
        // longer presented.
        if (m_screen)
            m_screen->setFullScreenCropPresented(false);
        return;
    }
    m_screen->commitEditorFields({m_state.workingRotationTurns, m_state.workingBox, m_state.workingZoomScale,
                                  m_state.workingPanOffset, m_state.workingWidth, m_state.workingHeight,
                                  m_state.workingKeepsAspectRatio, m_state.workingSocialPreset});
}

void CropEditorModel::applyTargetAspectRatio(qint64 targetWidth, qint64 targetHeight)
{
    // Without a usable picture the box stays as it is (the screen would fall back instead).
    if (const std::optional<CropBox> box = CropGeometry::targetRatioBox(turnedSize(), targetWidth, targetHeight))
        m_state.workingBox = *box;
}

void CropEditorModel::applyPreset(qint64 width, qint64 height)
{
    // Texts, lock and box change inside one action, so changed() is called once for all of them.
    actWithSpring(CropSpring{}, [&] { lockToSize(width, height); });
}

void CropEditorModel::applySocialPreset(SocialCropPreset preset)
{
    actWithSpring(CropSpring{}, [&] { lockToSocialPreset(preset); });
}

void CropEditorModel::applyOriginalRatio()
{
    const QSizeF size = turnedSize();
    // Uses the turned size, so after an odd turn the texts and the box follow the photo as it is
    // shown.
    applyPreset(qint64(size.width()), qint64(size.height()));
}

void CropEditorModel::chooseFreeRatio()
{
    // Only the lock goes; box and texts keep their values until a later change.
    act([&] { m_state.workingKeepsAspectRatio = false; });
}

void CropEditorModel::setKeepsAspectRatio(bool on)
{
    act([&] { m_state.workingKeepsAspectRatio = on; });
}

void CropEditorModel::runChip(const RatioChip& chip)
{
    // The flags are tested first because the free and original chips carry neither a preset nor a
    // valid size; they would otherwise reach applyPreset() with -1 × -1.
    if (chip.isFree)
        chooseFreeRatio();
    else if (chip.isOriginal)
        applyOriginalRatio();
    else if (chip.socialPreset)
        applySocialPreset(*chip.socialPreset);
    else
        applyPreset(chip.size.width(), chip.size.height());
}

bool CropEditorModel::isChipSelected(const RatioChip& chip) const
{
    // The free chip stands for the lock being off, so it is never selected together with another
    // chip.
    if (chip.isFree)
        return !m_state.workingKeepsAspectRatio;
    if (!m_state.workingKeepsAspectRatio)
        return false;
    if (chip.isOriginal)
        return isOriginalAspect();
    // The preset alone is not enough: applyPreset() leaves workingSocialPreset as it was, so the
    // width text must match as well.
    if (chip.socialPreset)
        return m_state.workingSocialPreset == *chip.socialPreset
               && m_state.workingWidth == QString::number(SocialCropPresets::outputWidth(*chip.socialPreset));
    return m_state.workingWidth == QString::number(chip.size.width())
           && m_state.workingHeight == QString::number(chip.size.height());
}

bool CropEditorModel::isOriginalAspect() const
{
    return CropSizeText::matchesRatio(m_state.workingWidth, m_state.workingHeight, turnedSize());
}

// Ends a corner drag: dropping the start box lets the next drag take a fresh one, and clearing the
// flag lets pinch and pan work again. With the lock on, the texts stay as they are, since the drag
// kept the box's ratio.
void CropEditorModel::handleDragEnded()
{
    act([&] {
        m_state.resizeStartBox.reset();
        // The editor's texts have no coupling of their own, so they are written plainly.
        if (!m_state.workingKeepsAspectRatio) {
            // Half of each side of a 4000 × 3000 photo writes 2000 and 1500. Without a usable
            // photo size the texts stay.
            if (const std::optional<QSize> pixels = CropGeometry::pixelSize(m_state.workingBox, turnedSize())) {
                m_state.workingWidth = QString::number(pixels->width());
                m_state.workingHeight = QString::number(pixels->height());
            }
        }
        m_state.isInteractingWithCropBox = false;
    });
}

QString CropEditorModel::sizeReadout() const
{
    return AppLocalization::format(QStringLiteral("%@ × %@ 像素"), {m_state.workingWidth, m_state.workingHeight});
}
