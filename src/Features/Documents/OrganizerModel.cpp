/*
 * Keeps the arrangement of one PDF's pages as a list of entries and exports it as a new PDF.
 * importPDF() fills the list with one entry per page; the edits then reorder, turn, copy or remove
 * entries without touching the file, and exportPDF() gives a snapshot of the list to a background
 * run. Entries are selected by id, so a selection survives moves, while positions refer to the
 * current list. Edits of the arrangement finish in listEdited(), which drops the shown result;
 * selection and preview changes just report changed().
 */
#include "Features/Documents/OrganizerModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Features/Documents/PDFPageOrganizerService.h"
#include "Features/Documents/PDFService.h"
#include "Core/Models/StateField.h"

#include <algorithm>
#include <utility>

// Carries the page count from the step that reads the copy to the step that fills the state.
struct OrganizerModel::ImportOutcome : WorkingCopyImport::Outcome {
    qint64 pageCount = 0;
};

// fromRawValue() looks these texts up through allCases(), so a further mode needs its own text
// here and an entry in that list; as written, everything but List gets the grid text.
QString OrganizerViewModes::rawValue(OrganizerViewMode mode)
{
    return mode == OrganizerViewMode::List ? QStringLiteral("列表") : QStringLiteral("宫格");
}

std::optional<OrganizerViewMode> OrganizerViewModes::fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), &OrganizerViewModes::rawValue, raw);
}

const QList<OrganizerViewMode>& OrganizerViewModes::allCases()
{
    static const QList<OrganizerViewMode> cases = {OrganizerViewMode::List, OrganizerViewMode::Grid};
    return cases;
}

OrganizerModel::OrganizerModel(Environment environment, QObject* parent)
    : SinglePDFToolModel(environment, toolID, m_state, parent)
{
}

void OrganizerModel::importPDF(const QString& path)
{
    // The first function has no access to the model and puts its findings into the outcome; the
    // second one writes them into the state.
    startImport<ImportOutcome>(
        path, QStringLiteral("organize-source"),
        [](const QString& copy, ImportOutcome& outcome) {
            try {
                // A ProcessingError is stored in the outcome instead of leaving the function, so
                // it reaches the model as data.
                outcome.pageCount = PDFService::checkedPageCount(copy);
            } catch (const ProcessingError& error) {
                outcome.error = error;
            }
        },
        [this](const ImportOutcome& outcome) {
            m_state.originalPageCount = outcome.pageCount;
            m_state.items.clear();
            m_state.items.reserve(outcome.pageCount);
            // Every page gets a fresh id, its zero-based index in the source and no rotation. The
            // selection, the deletion record and the preview refer to entries of the previous
            // document, so they are dropped below.
            for (qint64 i = 0; i < outcome.pageCount; ++i)
                m_state.items.append({QUuid::createUuid(), i, 0});
            m_state.selectedPageIds.clear();
            m_state.recentlyDeletedPages.clear();
            m_state.previewItem.reset();
            m_state.resultURL.reset();
            m_state.carryOverNotice.reset();
        });
}

void OrganizerModel::exportPDF()
{
    if (!canRun() || m_state.items.isEmpty())
        return;
    // A copy of the order and the angles, so edits made during the run do not reach it. The ids
    // stay behind; an export needs just the source page and its turn.
    QList<OrganizedPageConfig> configurations;
    configurations.reserve(m_state.items.size());
    for (const PDFPageItem& item : std::as_const(m_state.items))
        configurations.append({item.originalPageIndex, item.rotationAngle});
    m_state.progress = 0;
    // Each export gets a new token, since one cancelled earlier would stop this run as well.
    // cancelExport() uses the member, so the run must be given this same token.
    m_exportCancel = CancellationToken();
    ToolRun::Options options;
    options.cancel = m_exportCancel;
    options.onProgress = [this](qint64 done, qint64 total) {
        // Guards against dividing by a total of zero and ignores reports that come after the run
        // has ended. 3 of 12 pages give 0.25.
        if (total > 0 && m_state.isProcessing) {
            m_state.progress = double(done) / double(total);
            changed();
        }
    };
    // A cancel that comes once every page is written keeps the file.
    options.cancelAfterWorkDiscards = false;
    // Filled by the run, read when it has finished.
    auto loss = std::make_shared<PDFCarryOverLoss>();
    // The work function captures copies and not the model. The finish function keeps the
    // arrangement and the input name as they were at the start, for comparison and for the notice.
    startRun(
        std::move(options),
        [configurations, loss](const ToolRun::Context& context, const QString& source) {
            PDFService::Control control{context.cancel(),
                                        [&context](qint64 done, qint64 total) { context.progress(done, total); }, loss};
            const QString output =
                PDFPageOrganizerService::exportPages(source, configurations, context.exporter(), control);
            context.addOutput(output);
            return output;
        },
        [this, arrangement = m_state.items, loss, name = m_state.inputName](const QString&,
                                                                            const ToolRun::Outcome<QString>& outcome) {
            m_state.progress = 0;
            // An output of an arrangement that has changed since is in the history, not shown
            // against the new one.
            if (outcome.recorded && outcome.result && m_state.items == arrangement) {
                // The lists are compared by content: a page moved up and back down during the run
                // gives an equal list, so the result is still shown.
                m_state.resultURL = outcome.result;
                m_state.carryOverNotice = loss->isEmpty() ? std::nullopt : std::optional(loss->description({name}));
            }
        });
}

void OrganizerModel::cancelExport()
{
    if (m_state.isProcessing)
        m_exportCancel.cancel();
}

void OrganizerModel::setViewMode(OrganizerViewMode mode)
{
    if (StateField::assign(m_state.viewMode, mode))
        changed();
}

// Looks the page up by id, so it works wherever the page has been moved. An id that is not in the
// list leaves the preview as it is.
void OrganizerModel::showPreview(const QUuid& id)
{
    for (const PDFPageItem& item : std::as_const(m_state.items)) {
        if (item.id == id) {
            m_state.previewItem = item;
            changed();
            return;
        }
    }
}

void OrganizerModel::closePreview()
{
    if (StateField::reset(m_state.previewItem))
        changed();
}

// The result and its notice describe the arrangement before the edit, so both go. changed() comes
// last, so that observers see the finished state.
void OrganizerModel::listEdited()
{
    m_state.resultURL.reset();
    m_state.carryOverNotice.reset();
    changed();
}

void OrganizerModel::toggleSelection(const QUuid& id)
{
    // QSet::remove() tells whether the id was there, so one lookup both deselects a selected page
    // and detects one that has to be added.
    if (!m_state.selectedPageIds.remove(id))
        m_state.selectedPageIds.insert(id);
    changed();
}

QList<OrganizerQuickSelection> OrganizerModel::quickSelections() const
{
    QList<OrganizerQuickSelection> chips = {OrganizerQuickSelection::All, OrganizerQuickSelection::Odd,
                                            OrganizerQuickSelection::Even, OrganizerQuickSelection::Invert};
    if (hasSelection())
        chips << OrganizerQuickSelection::Clear;
    return chips;
}

namespace {
// The chips' titles, string-table keys.
constexpr EnumText<OrganizerQuickSelection> organizerChipTitles[] = {
    {OrganizerQuickSelection::All, u"全选"},       {OrganizerQuickSelection::Odd, u"奇数页"},
    {OrganizerQuickSelection::Even, u"偶数页"},    {OrganizerQuickSelection::Invert, u"反选"},
    {OrganizerQuickSelection::Clear, u"清空选择"},
};
} // namespace

QString OrganizerModel::quickSelectionTitle(OrganizerQuickSelection selection)
{
    return EnumTexts::text(organizerChipTitles, selection);
}

// Builds a new set and swaps it in at the end, because Invert still needs the old selection during
// the loop. Odd and Even go by the current position and not by the page number in the source;
// Clear takes nothing and leaves an empty set.
void OrganizerModel::quickSelect(OrganizerQuickSelection selection)
{
    QSet<QUuid> chosen;
    for (qsizetype i = 0; i < m_state.items.size(); ++i) {
        const QUuid& id = m_state.items[i].id;
        bool take = false;
        switch (selection) {
        case OrganizerQuickSelection::All:
            take = true;
            break;
        case OrganizerQuickSelection::Odd:
            take = i % 2 == 0; // positions 1, 3, 5 … as the user counts
            break;
        case OrganizerQuickSelection::Even:
            take = i % 2 == 1;
            break;
        case OrganizerQuickSelection::Invert:
            take = !m_state.selectedPageIds.contains(id);
            break;
        case OrganizerQuickSelection::Clear:
            break;
        }
        if (take)
            chosen.insert(id);
    }
    m_state.selectedPageIds = chosen;
    changed();
}

void OrganizerModel::rotateAllPages()
{
    for (PDFPageItem& item : m_state.items)
        item.rotationAngle = quarterTurn(item.rotationAngle);
    listEdited();
}

void OrganizerModel::rotateSelectedPages()
{
    for (PDFPageItem& item : m_state.items)
        if (m_state.selectedPageIds.contains(item.id))
            item.rotationAngle = quarterTurn(item.rotationAngle);
    listEdited();
}

void OrganizerModel::rotatePage(int position)
{
    if (position < 0 || position >= m_state.items.size())
        return;
    PDFPageItem& item = m_state.items[position];
    item.rotationAngle = quarterTurn(item.rotationAngle);
    listEdited();
}

// Puts each copy right after its original: A, B, C with B selected becomes A, B, B, C. The copy
// has an id of its own, so the original stays selected and the copy is not.
void OrganizerModel::duplicateSelectedPages()
{
    QList<PDFPageItem> list;
    list.reserve(m_state.items.size() + m_state.selectedPageIds.size());
    for (const PDFPageItem& item : std::as_const(m_state.items)) {
        list.append(item);
        if (m_state.selectedPageIds.contains(item.id))
            list.append({QUuid::createUuid(), item.originalPageIndex, item.rotationAngle});
    }
    m_state.items = std::move(list);
    listEdited();
}

// Leaves the checks to deletePages(), so with every page selected nothing is deleted.
void OrganizerModel::deleteSelectedPages()
{
    QList<int> positions;
    for (qsizetype i = 0; i < m_state.items.size(); ++i)
        if (m_state.selectedPageIds.contains(m_state.items[i].id))
            positions.append(int(i));
    deletePages(positions);
}

// Takes positions in any order, with repeats. After sorting, checking the first and the last is
// enough for all; one position out of range rejects the whole request.
void OrganizerModel::deletePages(const QList<int>& positions)
{
    QList<int> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.isEmpty() || sorted.front() < 0 || sorted.back() >= m_state.items.size())
        return;
    // At least one page stays: no partial deletion.
    if (m_state.items.size() - sorted.size() <= 0)
        return;
    // Recorded before anything is removed, so the positions are those of the full list, as
    // undoDeletion() needs them.
    QList<DeletedPDFPage> record;
    record.reserve(sorted.size());
    for (const int position : std::as_const(sorted))
        record.append({position, m_state.items[position]});
    for (const DeletedPDFPage& deleted : std::as_const(record))
        m_state.selectedPageIds.remove(deleted.item.id);
    // Removes from the back so that the remaining positions stay valid. Deleting 1 and 3 of five
    // pages takes 3 first; starting with 1 would shift the list and then take the page that had
    // been at 4.
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it)
        m_state.items.removeAt(*it);
    // Replaces the previous record, so just the latest deletion can be undone.
    m_state.recentlyDeletedPages = std::move(record);
    listEdited();
}

// Inserts by ascending position, so each page finds the earlier ones already back. With B and D
// deleted from A to E, B goes to 1 and then D to 3. The pages return unselected, as their ids left
// the selection when they were deleted.
void OrganizerModel::undoDeletion()
{
    QList<DeletedPDFPage> record = m_state.recentlyDeletedPages;
    std::stable_sort(record.begin(), record.end(),
                     [](const DeletedPDFPage& a, const DeletedPDFPage& b) { return a.offset < b.offset; });
    for (const DeletedPDFPage& deleted : std::as_const(record))
        m_state.items.insert(std::clamp<qsizetype>(deleted.offset, 0, m_state.items.size()), deleted.item);
    m_state.recentlyDeletedPages.clear();
    listEdited();
}

void OrganizerModel::moveEarlier(int position)
{
    if (position < 1 || position >= m_state.items.size())
        return;
    m_state.items.swapItemsAt(position, position - 1);
    listEdited();
}

void OrganizerModel::moveLater(int position)
{
    if (position < 0 || position + 1 >= m_state.items.size())
        return;
    m_state.items.swapItemsAt(position, position + 1);
    listEdited();
}

// The destination is a gap in the list as it stands before the move, from 0 (in front) to the
// count (at the end). The moved pages keep their order among themselves.
void OrganizerModel::movePages(const QList<int>& positions, int destination)
{
    QList<int> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const qsizetype count = m_state.items.size();
    if (sorted.isEmpty() || sorted.front() < 0 || sorted.back() >= count || destination < 0 || destination > count)
        return;
    QList<PDFPageItem> moved;
    QList<PDFPageItem> rest;
    int before = 0; // moved pages that stood in front of the destination
    for (qsizetype i = 0; i < count; ++i) {
        if (std::binary_search(sorted.cbegin(), sorted.cend(), int(i))) {
            moved.append(m_state.items[i]);
            if (i < destination)
                ++before;
        } else {
            rest.append(m_state.items[i]);
        }
    }
    // Taking out pages in front of the gap shifts it. For A to E with positions 0 and 2 and
    // destination 4, two moved pages stood before it, so A and C enter B, D, E at 2, giving B, D,
    // A, C, E.
    const qsizetype at = destination - before;
    for (qsizetype i = 0; i < moved.size(); ++i)
        rest.insert(at + i, moved[i]);
    m_state.items = std::move(rest);
    listEdited();
}

int OrganizerModel::selectedCount() const
{
    return int(m_state.selectedPageIds.size());
}

// Requires a selection, so an empty list does not count as fully selected.
bool OrganizerModel::allSelected() const
{
    return hasSelection() && selectedCount() >= m_state.items.size();
}

bool OrganizerModel::isSelected(int position) const
{
    return position >= 0 && position < m_state.items.size()
           && m_state.selectedPageIds.contains(m_state.items[position].id);
}

// Compares the source index with the current position, so pages also count as moved when others
// were removed before them: after deleting the first of three, the other two do.
bool OrganizerModel::isMoved(int position) const
{
    return position >= 0 && position < m_state.items.size() && m_state.items[position].originalPageIndex != position;
}

bool OrganizerModel::isTurned(int position) const
{
    // The remainder makes a full turn count as not turned.
    return position >= 0 && position < m_state.items.size() && m_state.items[position].rotationAngle % 360 != 0;
}

QString OrganizerModel::summaryText() const
{
    return AppLocalization::format(QStringLiteral("pdf-organizer.summary.format"),
                                   {qlonglong(m_state.originalPageCount), qlonglong(m_state.items.size())});
}

QString OrganizerModel::selectedCountText() const
{
    return AppLocalization::format(QStringLiteral("已选 %lld 页"), {qlonglong(selectedCount())});
}

QString OrganizerModel::exportTitle() const
{
    return AppLocalization::string(m_state.isProcessing ? QStringLiteral("正在导出...")
                                                        : QStringLiteral("导出整理后的 PDF"));
}

QString OrganizerModel::positionLabel(int position)
{
    // Widened before 1 is added, so the largest int cannot overflow; position 0 is shown as 1.
    return AppLocalization::format(QStringLiteral("image-to-pdf.page-number.format"), {qlonglong(position) + 1});
}

QString OrganizerModel::movedNoteList(qint64 originalPageIndex)
{
    return AppLocalization::format(QStringLiteral("pdf-organizer.original-page.format"),
                                   {qlonglong(originalPageIndex) + 1});
}

QString OrganizerModel::movedNoteGrid(qint64 originalPageIndex)
{
    return AppLocalization::format(QStringLiteral("原%lld"), {qlonglong(originalPageIndex) + 1});
}

QString OrganizerModel::turnedBadgeList(int angle)
{
    return AppLocalization::format(QStringLiteral("⟳ %lld°"), {qlonglong(angle)});
}

QString OrganizerModel::turnedBadgeGrid(int angle)
{
    return AppLocalization::format(QStringLiteral("%lld°"), {qlonglong(angle)});
}
