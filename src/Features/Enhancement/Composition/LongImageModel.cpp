/*
 * Holds the picked photos and their seam settings, and turns them into a stitching run. load()
 * fills two parallel lists, copies and names, and sizes the seam lists to match; the editing
 * methods then change those lists under index checks. Seam settings belong to joint positions, not
 * to photos, so a swap leaves them where they are, while a new pick or a removal resets them.
 * stitch() takes a snapshot of it all, so later edits don't reach a run that has started.
 */
#include "Features/Enhancement/Composition/LongImageModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Composition/PhotoToolSteps.h"

#include <algorithm>
#include <cmath>

// The raw value is part of the key, so Automatic gives "long-image.seam-choice.智能"; changing a raw
// value changes the key that is looked up.
QString SeamChoices::titleKey(SeamChoice c)
{
    return QStringLiteral("long-image.seam-choice.") + rawValue(c);
}

namespace StitchModes {
// titleKey() appends this text to its key, so it must change together with the localization
// entries.
QString rawValue(StitchMode m)
{
    return m == StitchMode::Vertical ? QStringLiteral("纵向拼接") : QStringLiteral("横向拼接");
}
const QList<StitchMode>& allCases()
{
    static const QList<StitchMode> cases{StitchMode::Vertical, StitchMode::Horizontal};
    return cases;
}
QString titleKey(StitchMode m)
{
    return QStringLiteral("long-image.mode.") + rawValue(m);
}
QString directionTextKey(StitchMode m)
{
    return m == StitchMode::Vertical ? QStringLiteral("long-image.top-to-bottom")
                                     : QStringLiteral("long-image.left-to-right");
}
} // namespace StitchModes

const QList<LongImageModel::FollowUp>& LongImageModel::followUps()
{
    static const QList<FollowUp> tools{
        {QStringLiteral("privacy-redaction"), QStringLiteral("打码"), QStringLiteral("eye.slash")},
        {QStringLiteral("image-annotation"), QStringLiteral("标注"), QStringLiteral("pencil.and.outline")},
        {QStringLiteral("image-to-pdf"), QStringLiteral("转 PDF"), QStringLiteral("doc.fill")},
    };
    return tools;
}

LongImageModel::LongImageModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent)
    : PhotoToolModel(std::move(picker), std::move(environment), parent)
{
}

LongImageModel::~LongImageModel() = default;

void LongImageModel::pickPhotos()
{
    pickUpTo(maximumPhotoCount, [this](const QList<PhotoPickerItemPtr>& items) { load(items); });
}

void LongImageModel::load(const QList<PhotoPickerItemPtr>& items)
{
    if (items.isEmpty())
        return;
    // Only the notice goes at once. The earlier list, result and error stay in place until the new
    // copies arrive.
    m_state.pickerNotice.reset();
    PhotoToolSteps::loadMany(
        this, m_import, m_state, items, QStringLiteral("long-image-input"), {},
        [this](const PhotoToolSteps::PickedCopies& outcome) {
            // The list of an earlier pick goes, unless a run still reads it.
            if (!m_state.isProcessing)
                m_import.removeCopies(m_state.imagePaths);
            m_state.isLoading = false;
            m_state.imagePaths.clear();
            m_state.imageNames.clear();
            // Both lists grow in the same pass, which keeps entry i of the names belonging to
            // entry i of the paths.
            for (const PhotoToolSteps::PickedCopy& copy : outcome.copies) {
                m_state.imagePaths.append(copy.copy);
                m_state.imageNames.append(copy.name);
            }
            m_state.resultPath.reset();
            m_state.importFeedback.reset();
            m_state.error.reset();
            // This follows the clearing of the old feedback and error, so what it records about
            // the new pick is not wiped.
            PhotoToolSteps::tellImport(m_state, outcome);
            // The joint count comes from imagePaths, so the list must be complete before this
            // call.
            resetSeams();
            changed();
        },
        [this] { changed(); });
}

void LongImageModel::resetSeams()
{
    // Five photos have four joints. With no photos the count would be -1, which the lower bound
    // turns into empty lists.
    const qsizetype joints = std::max<qsizetype>(0, m_state.imagePaths.size() - 1);
    m_state.seamChoices = QList<SeamChoice>(joints, SeamChoice::Automatic);
    m_state.seamOffsets = QList<double>(joints, 0.0);
}

void LongImageModel::setStitchMode(StitchMode mode)
{
    assign(m_state.stitchMode, mode);
}

void LongImageModel::moveUp(int index)
{
    // The first photo has nothing above it. The upper bound also serves moveDown(), which can pass
    // an index one past the end.
    if (index <= 0 || index >= m_state.imagePaths.size())
        return;
    m_state.imagePaths.swapItemsAt(index, index - 1);
    m_state.imageNames.swapItemsAt(index, index - 1);
    changed();
}

void LongImageModel::moveDown(int index)
{
    // Moving a photo down is moving the next one up. With four photos, moveDown(3) becomes
    // moveUp(4) and is refused; moveDown(-1) becomes moveUp(0) and is refused too.
    moveUp(index + 1);
}

void LongImageModel::remove(int index)
{
    if (index < 0 || index >= m_state.imagePaths.size())
        return;
    const QString path = m_state.imagePaths.takeAt(index);
    m_state.imageNames.removeAt(index);
    // A run in progress may still read this copy, so the file is then left on disk and only the
    // list entry goes.
    if (!m_state.isProcessing)
        m_import.removeCopies({path});
    // The joints are renumbered by a removal, so every choice returns to automatic and every
    // offset to 0, not just those beside the removed photo.
    resetSeams();
    changed();
}

void LongImageModel::setSeamChoice(int joint, SeamChoice choice)
{
    if (joint < 0 || joint >= m_state.seamChoices.size() || m_state.seamChoices[joint] == choice)
        return;
    m_state.seamChoices[joint] = choice;
    changed();
}

// Stores the offset without changing the joint's choice; seamModes() reads it only for a manual
// joint.
void LongImageModel::setSeamOffset(int joint, double value)
{
    if (joint < 0 || joint >= m_state.seamOffsets.size())
        return;
    // The slider's range and steps: 0 … 600 by 2.
    const double stepped = std::clamp(std::round(value / 2) * 2, 0.0, 600.0);
    // The comparison uses the stepped value, so slider movement within one step sends no signal.
    // With 122 stored, 121 rounds to 122 and nothing changes; 700 is held at 600.
    if (m_state.seamOffsets[joint] == stepped)
        return;
    m_state.seamOffsets[joint] = stepped;
    changed();
}

void LongImageModel::setAllSeams(SeamChoice choice)
{
    if (m_state.seamChoices.isEmpty())
        return;
    // The offsets are left alone, so joints that return to manual later find their earlier values.
    m_state.seamChoices.fill(choice);
    changed();
}

void LongImageModel::stripStatusBars()
{
    if (m_state.seamChoices.isEmpty())
        return;
    // An offset counts only on a manual joint, so both lists are filled. The 120 are pixels of the
    // output, not of the picked photo.
    m_state.seamChoices.fill(SeamChoice::Manual);
    m_state.seamOffsets.fill(stripStatusBarPixels);
    changed();
}

QList<LongImageService::SeamMode> LongImageModel::seamModes() const
{
    QList<LongImageService::SeamMode> seams;
    for (qsizetype i = 0; i < m_state.seamChoices.size(); ++i) {
        switch (m_state.seamChoices[i]) {
        case SeamChoice::Automatic:
            seams.append(LongImageService::SeamMode::automatic());
            break;
        case SeamChoice::Preserve:
            seams.append(LongImageService::SeamMode::preserve());
            break;
        case SeamChoice::Manual:
            // The cast loses nothing, since stored offsets are whole even numbers. value() gives 0
            // instead of failing if the index were out of range.
            seams.append(LongImageService::SeamMode::offsetBy(int(m_state.seamOffsets.value(i))));
            break;
        }
    }
    return seams;
}

void LongImageModel::stitch()
{
    // A single photo is accepted: it has no joints, and the service then writes a strip of one
    // picture.
    if (m_state.imagePaths.isEmpty() || m_state.isProcessing || m_state.isLoading)
        return;
    const LongImageService::Layout layout = m_state.stitchMode == StitchMode::Horizontal
                                                ? LongImageService::Layout::Horizontal
                                                : LongImageService::Layout::Vertical;
    // The message of an error names the photo the user picked, not its working copy.
    runTool(toolID, m_state.imagePaths, m_state.imageNames,
            PhotoToolSteps::writingOne(
                [paths = m_state.imagePaths, seams = seamModes(), layout](const FileExportService& exporter) {
                    // The closure owns its paths, seams and layout, so reordering or changing a
                    // seam during the run has no effect on the output.
                    return LongImageService(exporter).stitch(paths, seams, layout);
                }),
            [this](const QString& output) { m_state.resultPath = output; });
}

QString LongImageModel::pickerTitle() const
{
    return AppLocalization::string(m_state.imagePaths.isEmpty() ? QStringLiteral("image-compress.select")
                                                                : QStringLiteral("long-image.reselect"));
}

QString LongImageModel::listHeader() const
{
    // The count goes in twice: first to choose between the two formats, then as a value for the
    // text.
    return AppLocalization::formatCount(qlonglong(m_state.imagePaths.size()),
                                        L10N_KEY("long-image.selected-count.one.format"),
                                        L10N_KEY("long-image.selected-count.format"),
                                        {qlonglong(m_state.imagePaths.size()),
                                         AppLocalization::string(StitchModes::directionTextKey(m_state.stitchMode))});
}

QString LongImageModel::actionTitle() const
{
    return AppLocalization::string(m_state.isProcessing ? QStringLiteral("正在拼接长图…")
                                                        : QStringLiteral("long-image.action"));
}
