/*
 * Keeps the state of the large-file screen and turns the user's actions into worker jobs whose
 * results come back on the GUI thread. A picked folder resets the state and starts a scan; batches
 * are merged into the list as they arrive, and a generation number tells a current report from a
 * late one. Deletion is a run of one or two passes: applyRemoval() takes in the result of each,
 * and the run stays open while files wait for the second question. The filters only choose what
 * displayed() returns, so marks and totals cover the full list.
 */
#include "Features/Organization/DiskTools/LargeFileDiscoveryScreenModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/RemovalGuard.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {
// A file that stayed, with the reason the removal gave when it gave one.
QString stayedItem(const QString& name, const QString& reason)
{
    return reason.isEmpty() ? name
                            : AppLocalization::format(QStringLiteral("duplicate.stayed-item.format"), {name, reason});
}
} // namespace

LargeFileJobs LargeFileJobs::standard()
{
    // Each outer function copies its arguments on the GUI thread and returns the inner one, which
    // owns the copies and does the work on the worker.
    LargeFileJobs jobs;
    jobs.scan = [](const QString& folder, LargeFileScanner::Batch batch, CancellationToken cancel) {
        return [folder, batch = std::move(batch), cancel] {
            return LargeFileScanner::scan(folder, DiskFolderWalk::Options{}, batch, cancel);
        };
    };
    jobs.trash = [](const QString& root, const QList<FileSpaceItem>& files) {
        // userTrash() is called inside the work, so the environment is read when the job runs.
        return [root, files] { return LargeFileScanner::moveToTrash(root, files, DiskToolSupport::userTrash()); };
    };
    jobs.removeForGood = [](const QString& root, const QList<FileSpaceItem>& files) {
        return [root, files] { return LargeFileScanner::removePermanently(root, files); };
    };
    return jobs;
}

LargeFileDiscoveryScreenModel::LargeFileDiscoveryScreenModel(QObject* parent)
    : LargeFileDiscoveryScreenModel(LargeFileJobs::standard(), parent)
{
}

LargeFileDiscoveryScreenModel::LargeFileDiscoveryScreenModel(LargeFileJobs jobs, QObject* parent)
    : DiskScanScreenModel(parent), m_jobs(std::move(jobs))
{
}

void LargeFileDiscoveryScreenModel::chooseFolder(const QString& folder)
{
    const QString cleaned = DiskToolSupport::resolvedFolder(folder);
    // The state is cleared before startScan(), whose changed() then shows the empty list and the
    // running scan together.
    m_state.rootURL = cleaned;
    m_state.items.clear();
    m_state.selectedIDs.clear();
    m_state.scanProgress = 0;
    m_state.scanError.reset();
    // Removal is confined to allowed folders; the user's own pick extends them.
    if (!RemovalGuard::allowsInside(cleaned))
        RemovalGuard::addAllowedRoot(cleaned);
    startScan(cleaned);
}

bool LargeFileDiscoveryScreenModel::chooseQuickTarget(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    chooseFolder(folder);
    return true;
}

void LargeFileDiscoveryScreenModel::handlePickerError(const QString& message)
{
    m_state.scanError = message;
    changed();
}

void LargeFileDiscoveryScreenModel::startScan(const QString& folder)
{
    // Comes before the job is made: beginScan() also replaces m_scanCancel, and the job must
    // receive the new token.
    const int generation = beginScan();
    m_state.isScanning = true;
    changed();
    // This runs on the worker, so it carries the shared handle and not `this`, which may be gone
    // by then.
    auto batch = [self = m_self, generation](const QList<FileSpaceItem>& files, int found) {
        postToModel(self, [generation, files, found](LargeFileDiscoveryScreenModel& model) {
            model.applyBatch(generation, files, found);
        });
    };
    // Posted after every batch of the walk, so it arrives after them.
    DiskToolSupport::run(
        this, m_jobs.scan(folder, batch, m_scanCancel),
        [this, generation](int error) { finishScan(generation, error); },
        [this, generation](const QString& message) {
            // Ends the scan with error 0, which leaves the message alone. The check below compares
            // generations first because m_scanCancel belongs to the newest scan.
            finishScan(generation, 0);
            // A scan that failed says why, unless it was only stopped.
            if (generation == m_scanGeneration && !m_scanCancel.isCancelled())
                handlePickerError(message);
        });
}

void LargeFileDiscoveryScreenModel::applyBatch(int generation, const QList<FileSpaceItem>& batch, int found)
{
    // A replaced scan's batches belong to another folder.
    if (generation != m_scanGeneration)
        return;
    LargeFileScanner::merge(m_state.items, batch);
    // `found` replaces the count and is not added to it: reports of 40 and then 95 leave 95.
    m_state.scanProgress = found;
    changed();
}

void LargeFileDiscoveryScreenModel::finishScan(int generation, int error)
{
    if (generation != m_scanGeneration)
        return;
    m_state.isScanning = false;
    if (error && m_state.rootURL)
        m_state.scanError = AppLocalization::format(QStringLiteral("large-file.unreadable-format"),
                                                    {*m_state.rootURL, FileSystemError::describe(error)});
    changed();
}

void LargeFileDiscoveryScreenModel::stopScan()
{
    // The generation stays as it is, so batches already posted and the scan's finishScan() are
    // still accepted.
    m_scanCancel.cancel();
    m_state.isScanning = false;
    changed();
}

void LargeFileDiscoveryScreenModel::setKind(FileKind kind)
{
    m_state.selectedKind = kind;
    changed();
}

void LargeFileDiscoveryScreenModel::setSizeTier(FileSizeTier tier)
{
    m_state.selectedSizeTier = tier;
    changed();
}

void LargeFileDiscoveryScreenModel::setAgeFilter(FileAgeFilter filter)
{
    m_state.selectedAgeFilter = filter;
    changed();
}

void LargeFileDiscoveryScreenModel::toggleSelection(const QString& url)
{
    if (!m_state.selectedIDs.remove(url))
        m_state.selectedIDs.insert(url);
    changed();
}

void LargeFileDiscoveryScreenModel::selectDisplayed()
{
    // This adds to the marks: ones set earlier on rows that a filter now hides stay, and
    // deleteSelected() takes them too.
    for (const FileSpaceItem& item : displayed())
        m_state.selectedIDs.insert(item.url);
    changed();
}

void LargeFileDiscoveryScreenModel::deselectAll()
{
    m_state.selectedIDs.clear();
    changed();
}

void LargeFileDiscoveryScreenModel::dismissBanner()
{
    m_state.showDeleteSuccessBanner = false;
    changed();
}

QList<FileSpaceItem> LargeFileDiscoveryScreenModel::displayed(const QDateTime& now) const
{
    QList<FileSpaceItem> shown;
    // A file must pass all three filters, and the order of the list is kept.
    for (const FileSpaceItem& item : m_state.items)
        if ((m_state.selectedKind == FileKind::all || item.kind == m_state.selectedKind)
            && LargeFileTiers::passes(m_state.selectedSizeTier, item.size)
            && LargeFileAges::passes(m_state.selectedAgeFilter, item.modificationDate, now))
            shown.append(item);
    return shown;
}

QList<FileKind> LargeFileDiscoveryScreenModel::presentKinds() const
{
    QList<FileKind> kinds;
    // Looks at the whole list, not the filtered one, so a chip does not vanish because a size or
    // age filter hides its files.
    for (FileKind kind : LargeFileKinds::allCases())
        if (kind == FileKind::all
            || std::any_of(m_state.items.cbegin(), m_state.items.cend(),
                           [kind](const FileSpaceItem& item) { return item.kind == kind; }))
            kinds.append(kind);
    return kinds;
}

qint64 LargeFileDiscoveryScreenModel::totalBytes() const
{
    qint64 total = 0;
    for (const FileSpaceItem& item : m_state.items)
        total += item.size;
    return total;
}

qint64 LargeFileDiscoveryScreenModel::selectedBytes() const
{
    qint64 total = 0;
    // Sums over the items and not the ids, so a mark without a row adds nothing.
    for (const FileSpaceItem& item : m_state.items)
        if (m_state.selectedIDs.contains(item.url))
            total += item.size;
    return total;
}

void LargeFileDiscoveryScreenModel::deleteSelected()
{
    // isDeleting stays set while the second question is open, so no other run can start in
    // between.
    if (m_state.isDeleting || m_state.selectedIDs.isEmpty() || !m_state.rootURL)
        return;
    QList<FileSpaceItem> targets;
    for (const FileSpaceItem& item : std::as_const(m_state.items))
        if (m_state.selectedIDs.contains(item.url))
            targets.append(item);
    if (targets.isEmpty())
        return;
    m_state.isDeleting = true;
    changed();
    runRemoval(m_jobs.trash(*m_state.rootURL, targets));
}

void LargeFileDiscoveryScreenModel::confirmPermanentDeletion()
{
    if (m_state.pendingPermanent.isEmpty() || !m_state.rootURL)
        return;
    // Emptied before changed(), because the view asks again when it finds files here.
    const QList<FileSpaceItem> files = std::exchange(m_state.pendingPermanent, {});
    changed();
    runRemoval(m_jobs.removeForGood(*m_state.rootURL, files));
}

void LargeFileDiscoveryScreenModel::runRemoval(DiskToolSupport::Job<LargeFileScanner::Removal> job)
{
    DiskToolSupport::run(
        this, std::move(job), [this](const LargeFileScanner::Removal& removal) { applyRemoval(removal, {}); },
        [this](const QString& message) {
            m_state.isDeleting = false;
            m_state.scanError = message;
            changed();
        });
}

void LargeFileDiscoveryScreenModel::declinePermanentDeletion()
{
    QStringList names;
    // The reasons are read here, before applyRemoval() clears m_trashRefusals.
    for (const FileSpaceItem& item : std::exchange(m_state.pendingPermanent, {}))
        names.append(stayedItem(item.fileName(), m_trashRefusals.value(item.url)));
    applyRemoval({}, names);
}

void LargeFileDiscoveryScreenModel::applyRemoval(const LargeFileScanner::Removal& removal,
                                                 const QStringList& alreadyFailed)
{
    const QSet<QString> removed(removal.removedUrls.cbegin(), removal.removedUrls.cend());
    m_state.items.removeIf([&removed](const FileSpaceItem& item) { return removed.contains(item.url); });
    for (const QString& url : removed)
        m_state.selectedIDs.remove(url);
    // Adds up over both passes: of five files, three trashed and two refused leave 3 here.
    // Deleting those two makes it 5; declining keeps it at 3 and puts two names in m_runFailed.
    m_runDeleted += removal.removedCount;
    m_runFailed += alreadyFailed;
    for (const LargeFileScanner::Problem& problem : removal.failed)
        m_runFailed.append(stayedItem(problem.name, problem.reason));
    for (const LargeFileScanner::Problem& problem : removal.trashRefused) {
        m_trashRefusals.insert(problem.url, problem.reason);
        // The pending list holds whole items, so each refusal is matched by url with its row.
        for (const FileSpaceItem& item : std::as_const(m_state.items))
            if (item.url == problem.url)
                m_state.pendingPermanent.append(item);
    }
    // The second question is open: the run ends with its answer.
    if (!m_state.pendingPermanent.isEmpty()) {
        changed();
        return;
    }
    m_state.isDeleting = false;
    m_trashRefusals.clear();
    // The exchange also sets the tally back to 0 for the next run.
    m_state.lastDeletedCount = std::exchange(m_runDeleted, 0);
    if (m_state.lastDeletedCount > 0)
        m_state.showDeleteSuccessBanner = true;
    // Files that stayed keep their row and their mark.
    if (!m_runFailed.isEmpty())
        m_state.scanError = AppLocalization::string(QStringLiteral("large-file.fail-prefix"))
                            + DiskToolSupport::namedFiles(std::exchange(m_runFailed, {}));
    changed();
}
