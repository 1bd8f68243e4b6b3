#include "Features/Documents/OrganizerModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/OutputRun.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "Features/Documents/PDFPageOrganizerService.h"
#include "Features/Documents/PDFService.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

struct OrganizerModel::ImportOutcome : WorkingCopyImport::Outcome {
    qint64 pageCount = 0;
};

QString OrganizerViewModes::rawValue(OrganizerViewMode mode)
{
    return mode == OrganizerViewMode::List ? QStringLiteral("列表") : QStringLiteral("宫格");
}

std::optional<OrganizerViewMode> OrganizerViewModes::fromRawValue(QStringView raw)
{
    for (const OrganizerViewMode mode : allCases())
        if (rawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

const QList<OrganizerViewMode>& OrganizerViewModes::allCases()
{
    static const QList<OrganizerViewMode> cases = {OrganizerViewMode::List, OrganizerViewMode::Grid};
    return cases;
}

OrganizerModel::Environment OrganizerModel::Environment::live()
{
    Environment environment;
    environment.exporter = &FileExportService::live;
    environment.history = &HistoryContainer::sharedMainContext;
    return environment;
}

OrganizerModel::OrganizerModel(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)), m_import(m_environment.workingRoot)
{
    if (!m_environment.exporter)
        m_environment.exporter = &FileExportService::live;
}

OrganizerModel::~OrganizerModel()
{
    // An export still going ends on its own and records its output; the working copies go when
    // the last job lets go of the folder.
}

QString OrganizerModel::workingFolderPath() const { return m_import.folderPath(); }

void OrganizerModel::importPDF(const QString& path)
{
    const bool started =
        !path.isEmpty() &&
        m_import.start<ImportOutcome>(
            this, path, QStringLiteral("organize-source"), QStringLiteral("pdf"),
            [](const QString& copy, ImportOutcome& outcome) {
                try {
                    outcome.pageCount = PDFService::checkedPageCount(copy);
                } catch (const ProcessingError& error) {
                    outcome.error = error;
                }
            },
            [this](const ImportOutcome& outcome) { finishImport(outcome); });
    if (!started) {
        m_state.error = ProcessingError::unreadableFile(path);
        changed();
        return;
    }
    m_state.isImporting = true;
    changed();
}

void OrganizerModel::finishImport(const ImportOutcome& outcome)
{
    m_state.isImporting = false;
    if (outcome.error) {
        m_state.error = outcome.error;
        changed();
        return;
    }
    // The earlier copy goes unless an export still reads it.
    if (m_state.inputURL && !m_state.isProcessing)
        QFile::remove(*m_state.inputURL);
    m_state.inputURL = outcome.copy;
    m_state.inputName = outcome.name;
    m_state.originalPageCount = outcome.pageCount;
    m_state.items.clear();
    m_state.items.reserve(outcome.pageCount);
    for (qint64 i = 0; i < outcome.pageCount; ++i)
        m_state.items.append({QUuid::createUuid(), i, 0});
    m_state.selectedPageIds.clear();
    m_state.recentlyDeletedPages.clear();
    m_state.previewItem.reset();
    m_state.resultURL.reset();
    changed();
}

void OrganizerModel::exportPDF()
{
    if (!m_state.inputURL || m_state.isProcessing || m_state.items.isEmpty())
        return;
    QList<OrganizedPageConfig> configurations;
    configurations.reserve(m_state.items.size());
    for (const PDFPageItem& item : std::as_const(m_state.items))
        configurations.append({item.originalPageIndex, item.rotationAngle});
    const QString source = *m_state.inputURL;
    const QList<PDFPageItem> arrangement = m_state.items;
    m_state.isProcessing = true;
    m_state.progress = 0;
    m_exportCancel = CancellationToken();
    changed();

    QPointer<OrganizerModel> self(this);
    const auto progress = OutputRun::queuedProgress(this, [this](double share) {
        if (m_state.isProcessing) {
            m_state.progress = share;
            changed();
        }
    });
    // The job keeps the working folder and ends on the application, so it records its output
    // even when the screen is gone.
    deliverResult(QtConcurrent::run([source, configurations, progress, cancel = m_exportCancel,
                                     exporter = m_environment.exporter, folder = m_import.folder()] {
                      return OutputRun::perform([&] {
                          return PDFPageOrganizerService::exportPages(source, configurations, exporter(),
                                                                      PDFService::Control{cancel, progress});
                      });
                  }),
                  qApp, [self, arrangement, history = m_environment.history](OutputRun::Outcome outcome) {
                      OutputRun::record(outcome, history, toolID);
                      if (!self)
                          return;
                      self->m_state.isProcessing = false;
                      self->m_state.progress = 0;
                      if (outcome.error) {
                          self->m_state.error = outcome.error;
                          WorkingCopyImport::nameAfterPick(self->m_state.error, self->m_state.inputURL,
                                                           self->m_state.inputName);
                      }
                      // An output of an arrangement that has changed since is in the history, not
                      // shown against the new one.
                      if (outcome.recorded && self->m_state.items == arrangement)
                          self->m_state.resultURL = outcome.output;
                      self->changed();
                  });
}

void OrganizerModel::cancelExport()
{
    if (m_state.isProcessing)
        m_exportCancel.cancel();
}

void OrganizerModel::dismissError()
{
    if (!m_state.error)
        return;
    m_state.error.reset();
    changed();
}

void OrganizerModel::importCancelled()
{
    dismissError();
}

void OrganizerModel::setViewMode(OrganizerViewMode mode)
{
    if (m_state.viewMode == mode)
        return;
    m_state.viewMode = mode;
    changed();
}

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
    if (!m_state.previewItem)
        return;
    m_state.previewItem.reset();
    changed();
}

void OrganizerModel::listEdited()
{
    m_state.resultURL.reset();
    changed();
}

void OrganizerModel::toggleSelection(const QUuid& id)
{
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

QString OrganizerModel::quickSelectionTitle(OrganizerQuickSelection selection)
{
    switch (selection) {
    case OrganizerQuickSelection::All:
        return QStringLiteral("全选");
    case OrganizerQuickSelection::Odd:
        return QStringLiteral("奇数页");
    case OrganizerQuickSelection::Even:
        return QStringLiteral("偶数页");
    case OrganizerQuickSelection::Invert:
        return QStringLiteral("反选");
    case OrganizerQuickSelection::Clear:
        return QStringLiteral("清空选择");
    }
    return {};
}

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

void OrganizerModel::deleteSelectedPages()
{
    QList<int> positions;
    for (qsizetype i = 0; i < m_state.items.size(); ++i)
        if (m_state.selectedPageIds.contains(m_state.items[i].id))
            positions.append(int(i));
    deletePages(positions);
}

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
    QList<DeletedPDFPage> record;
    record.reserve(sorted.size());
    for (const int position : std::as_const(sorted))
        record.append({position, m_state.items[position]});
    for (const DeletedPDFPage& deleted : std::as_const(record))
        m_state.selectedPageIds.remove(deleted.item.id);
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it)
        m_state.items.removeAt(*it);
    m_state.recentlyDeletedPages = std::move(record);
    listEdited();
}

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

bool OrganizerModel::allSelected() const
{
    return hasSelection() && selectedCount() >= m_state.items.size();
}

bool OrganizerModel::isSelected(int position) const
{
    return position >= 0 && position < m_state.items.size() && m_state.selectedPageIds.contains(m_state.items[position].id);
}

bool OrganizerModel::isMoved(int position) const
{
    return position >= 0 && position < m_state.items.size() && m_state.items[position].originalPageIndex != position;
}

bool OrganizerModel::isTurned(int position) const
{
    return position >= 0 && position < m_state.items.size() && m_state.items[position].rotationAngle % 360 != 0;
}

QString OrganizerModel::importTitleKey() const
{
    return m_state.inputURL ? QStringLiteral("pdf-compression.replace-pdf") : QStringLiteral("pdf-compression.select-pdf");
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
    return AppLocalization::string(m_state.isProcessing ? QStringLiteral("正在导出...") : QStringLiteral("导出整理后的 PDF"));
}

QString OrganizerModel::positionLabel(int position)
{
    return AppLocalization::format(QStringLiteral("image-to-pdf.page-number.format"), {qlonglong(position) + 1});
}

QString OrganizerModel::movedNoteList(qint64 originalPageIndex)
{
    return AppLocalization::format(QStringLiteral("pdf-organizer.original-page.format"), {qlonglong(originalPageIndex) + 1});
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
