/*
 * Drives the duplicate finder: it scans a picked folder, holds the groups found and the marked
 * files, and sends the marked ones to the trash. Picking or dropping a folder starts a scan whose
 * progress, result or failure comes back tagged with a generation, and outdated reports are
 * ignored. A finished scan marks all but the oldest file of each group, leaving out hard-linked
 * ones, and the user can then change the marks. Trashing works on a copy of the groups and marks,
 * and its report decides which groups stay listed. State changes are followed by changed().
 */
#include "Features/Organization/DiskTools/DiskDuplicateFinderScreenModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/RemovalGuard.h"
#include "Shared/ByteCountFormatter.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

// Each factory returns a closure that does the work when it is called later. The closures capture
// their inputs by value, so a trash run keeps the groups and marks it was started with even if the
// model's state changes meanwhile.
DiskDuplicateJobs DiskDuplicateJobs::standard()
{
    DiskDuplicateJobs jobs;
    jobs.scan = [](const QString& folder, DiskDuplicateFinderService::Progress progress, CancellationToken cancel) {
        return [folder, progress = std::move(progress), cancel] {
            return DiskDuplicateFinderService::scanFolder(folder, DiskDuplicateFinderService::Options{}, progress,
                                                          cancel);
        };
    };
    jobs.trash = [](const QString& root, const QList<DuplicateGroup>& groups, const QSet<QString>& selectedIds) {
        return [root, groups, selectedIds] {
            return DiskDuplicateFinderService::trashSelected(root, groups, selectedIds, DiskToolSupport::userTrash());
        };
    };
    return jobs;
}

DiskDuplicateFinderScreenModel::DiskDuplicateFinderScreenModel(QObject* parent)
    : DiskDuplicateFinderScreenModel(DiskDuplicateJobs::standard(), parent)
{
}

DiskDuplicateFinderScreenModel::DiskDuplicateFinderScreenModel(DiskDuplicateJobs jobs, QObject* parent)
    : DiskScanScreenModel(parent), m_jobs(std::move(jobs)),
      m_progress(std::make_shared<DiskToolSupport::ProgressSlot>())
{
}

// Old groups, marks and messages go before the scan starts, so results of the previous folder are
// never shown under the new one.
void DiskDuplicateFinderScreenModel::selectFolder(const QString& folder)
{
    const QString cleaned = DiskToolSupport::resolvedFolder(folder);
    m_state.targetFolder = cleaned;
    m_state.duplicateGroups.clear();
    m_state.unreadableFolders.clear();
    // Raised each time duplicateGroups is replaced: here, in finishScan and in finishTrash.
    // Changes to the marks alone leave it as it is.
    ++m_state.resultGeneration;
    m_state.selectedFileIDs.clear();
    m_state.feedbackMessage.reset();
    m_state.errorMessage.reset();
    // Removal is confined to allowed folders; the user's own pick extends them.
    if (!RemovalGuard::allowsInside(cleaned))
        RemovalGuard::addAllowedRoot(cleaned);
    startScan(cleaned);
}

bool DiskDuplicateFinderScreenModel::dropFolder(const QString& path)
{
    // A refused drop, such as a plain file, leaves the current results and any running scan
    // untouched.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    selectFolder(path);
    return true;
}

void DiskDuplicateFinderScreenModel::handlePickerError(const QString& message)
{
    m_state.errorMessage = message;
    changed();
}

void DiskDuplicateFinderScreenModel::startScan(const QString& folder)
{
    // The older scan stops; whatever it still reports carries an old generation.
    const int generation = beginScan();
    // Each scan gets its own slot, so an older scan that is still reporting writes into its old
    // slot and not into this one.
    m_progress = std::make_shared<DiskToolSupport::ProgressSlot>();
    m_state.isScanning = true;
    m_state.scanProgress = 0;
    m_state.scanStatus = AppLocalization::string(QStringLiteral("duplicate.scanning"));
    changed();

    // The callback holds its own reference to the slot, which keeps it alive after m_progress
    // moves on. It reaches the model through postToModel instead of changing the state itself.
    auto progress = [self = m_self, slot = m_progress, generation](double fraction, const QString& status) {
        if (slot->put(fraction, status))
            postToModel(self, [generation](DiskDuplicateFinderScreenModel& model) { model.applyProgress(generation); });
    };
    DiskToolSupport::run(
        this, m_jobs.scan(folder, progress, m_scanCancel),
        [this, generation](const DuplicateScan& scan) { finishScan(generation, scan); },
        [this, generation](const QString& message) { failScan(generation, message); });
}

void DiskDuplicateFinderScreenModel::applyProgress(int generation)
{
    const auto [fraction, status] = m_progress->take();
    // An update posted during the scan can arrive after it has ended, so the running flag is
    // checked as well as the generation.
    if (generation != m_scanGeneration || !m_state.isScanning)
        return;
    m_state.scanProgress = fraction;
    m_state.scanStatus = status;
    changed();
}

void DiskDuplicateFinderScreenModel::finishScan(int generation, const DuplicateScan& scan)
{
    // If scan 3 reports after scan 4 has begun, 3 differs from 4 and its groups are dropped.
    if (generation != m_scanGeneration)
        return;
    m_state.duplicateGroups = scan.groups;
    m_state.unreadableFolders = scan.unreadableFolders;
    ++m_state.resultGeneration;
    m_state.isScanning = false;
    // Also calls changed(), which announces the new groups together with their first marks.
    selectKeepOldest();
}

void DiskDuplicateFinderScreenModel::failScan(int generation, const QString& message)
{
    // Checked before the flag is cleared, or a late failure would show a newer scan as stopped.
    if (generation != m_scanGeneration)
        return;
    m_state.isScanning = false;
    m_state.errorMessage = AppLocalization::format(QStringLiteral("duplicate.error"), {message});
    changed();
}

// Replaces all marks: in each group the file that sorts first stays and the others are marked. The
// sort works on a copy, so the listed order does not change, and being stable it lets the earlier
// listed file win a tie.
void DiskDuplicateFinderScreenModel::selectKeeping(
    const std::function<bool(const DiskFileItem&, const DiskFileItem&)>& keepFirst)
{
    m_state.selectedFileIDs.clear();
    for (const DuplicateGroup& group : m_state.duplicateGroups) {
        if (group.files.size() < 2)
            continue;
        QList<DiskFileItem> order = group.files;
        std::stable_sort(order.begin(), order.end(), keepFirst);
        // A file with several hard links is left unmarked, because removing one name frees no
        // space while another remains. With order A, B, C and two links on B, only C is marked.
        for (qsizetype i = 1; i < order.size(); ++i)
            if (order.at(i).linkCount <= 1)
                m_state.selectedFileIDs.insert(order.at(i).id);
    }
    changed();
}

void DiskDuplicateFinderScreenModel::selectKeepOldest()
{
    selectKeeping([](const DiskFileItem& a, const DiskFileItem& b) { return a.modificationDate < b.modificationDate; });
}

void DiskDuplicateFinderScreenModel::selectKeepNewest()
{
    selectKeeping([](const DiskFileItem& a, const DiskFileItem& b) { return a.modificationDate > b.modificationDate; });
}

void DiskDuplicateFinderScreenModel::selectKeepShortestPath()
{
    // Characters as a reader counts them, not bytes or UTF-16 units.
    auto length = [](const QString& text) { return text.toUcs4().size(); };
    selectKeeping([length](const DiskFileItem& a, const DiskFileItem& b) { return length(a.path) < length(b.path); });
}

void DiskDuplicateFinderScreenModel::clearSelection()
{
    m_state.selectedFileIDs.clear();
    changed();
}

// Unmarking is allowed at once, without looking at the group. Marking needs the group, and an
// unknown group id changes nothing.
void DiskDuplicateFinderScreenModel::toggleSelection(const QString& fileId, const QString& groupId)
{
    if (m_state.selectedFileIDs.remove(fileId)) {
        changed();
        return;
    }
    for (const DuplicateGroup& group : m_state.duplicateGroups) {
        if (group.id() != groupId)
            continue;
        const auto selected = std::count_if(group.files.cbegin(), group.files.cend(), [this](const DiskFileItem& file) {
            return m_state.selectedFileIDs.contains(file.id);
        });
        // At least one file of a group must stay unmarked. In a group of three with one marked, 1
        // + 1 is below 3 and the mark is set; with two marked, 2 + 1 reaches 3 and the hint
        // appears instead.
        if (selected + 1 >= group.files.size()) {
            m_state.errorMessage = AppLocalization::string(QStringLiteral("duplicate.protect-hint"));
        } else {
            m_state.selectedFileIDs.insert(fileId);
        }
        changed();
        return;
    }
}

// Covers all groups whatever is marked; selectedBytes gives the figure for the marked files.
qint64 DiskDuplicateFinderScreenModel::totalWastedBytes() const
{
    qint64 total = 0;
    for (const DuplicateGroup& group : m_state.duplicateGroups)
        total += group.wastedBytes();
    return total;
}

int DiskDuplicateFinderScreenModel::totalDuplicateCount() const
{
    int total = 0;
    for (const DuplicateGroup& group : m_state.duplicateGroups)
        total += group.duplicateCount();
    return total;
}

qint64 DiskDuplicateFinderScreenModel::selectedBytes() const
{
    qint64 total = 0;
    // A hard-linked file can still be marked by hand, but it adds nothing here, since its data
    // stays under its other names.
    for (const DuplicateGroup& group : m_state.duplicateGroups)
        for (const DiskFileItem& file : group.files)
            if (m_state.selectedFileIDs.contains(file.id) && file.linkCount <= 1)
                total += file.size;
    return total;
}

QString DiskDuplicateFinderScreenModel::unreadableNotice() const
{
    const qint64 count = m_state.unreadableFolders.size();
    if (count == 0)
        return {};
    return AppLocalization::formatCount(count, QStringLiteral("duplicate.unreadable-folders.one"),
                                        QStringLiteral("duplicate.unreadable-folders"),
                                        {count, DiskToolSupport::namedFiles(m_state.unreadableFolders)});
}

// On equal dates min_element returns the first, the same file that the stable sort in
// selectKeepOldest leaves unmarked. An empty group gives an empty id.
QString DiskDuplicateFinderScreenModel::oldestId(const DuplicateGroup& group)
{
    const auto found =
        std::min_element(group.files.cbegin(), group.files.cend(), [](const DiskFileItem& a, const DiskFileItem& b) {
            return a.modificationDate < b.modificationDate;
        });
    return found == group.files.cend() ? QString() : found->id;
}

// Agrees with selectKeepNewest on ties in the same way, and gives an empty id for an empty group.
QString DiskDuplicateFinderScreenModel::newestId(const DuplicateGroup& group)
{
    // The first of the latest dates: max_element would give the last.
    const auto found =
        std::min_element(group.files.cbegin(), group.files.cend(), [](const DiskFileItem& a, const DiskFileItem& b) {
            return a.modificationDate > b.modificationDate;
        });
    return found == group.files.cend() ? QString() : found->id;
}

void DiskDuplicateFinderScreenModel::trashSelectedFiles()
{
    // The flag stops a second run from starting over the same files while one is under way.
    if (m_state.isTrashing || m_state.selectedFileIDs.isEmpty() || !m_state.targetFolder)
        return;
    m_state.isTrashing = true;
    changed();
    const int generation = m_scanGeneration;
    // The error callback ignores the generation: the run has ended whichever scan is current, and
    // the flag must be cleared or no later run could start.
    DiskToolSupport::run(
        this, m_jobs.trash(*m_state.targetFolder, m_state.duplicateGroups, m_state.selectedFileIDs),
        [this, generation](const DiskDuplicateFinderService::TrashReport& report) { finishTrash(generation, report); },
        [this](const QString& message) {
            m_state.isTrashing = false;
            m_state.errorMessage = AppLocalization::format(QStringLiteral("duplicate.error"), {message});
            changed();
        });
}

void DiskDuplicateFinderScreenModel::finishTrash(int generation, const DiskDuplicateFinderService::TrashReport& report)
{
    m_state.isTrashing = false;
    // Each file that stayed with the reason it stayed.
    QStringList names;
    QSet<QString> leftIds;
    for (const auto& problem : report.skipped + report.failed) {
        names.append(
            AppLocalization::format(QStringLiteral("duplicate.stayed-item.format"), {problem.name, problem.reason}));
        leftIds.insert(problem.id);
    }
    // Success is reported when something moved, or with a count of zero when nothing moved and
    // nothing stayed. If two files move and one stays, both messages are set; if all stayed, only
    // the error is.
    if (report.movedCount > 0 || names.isEmpty())
        m_state.feedbackMessage = AppLocalization::formatCount(
            report.movedCount, QStringLiteral("duplicate.success.one"), QStringLiteral("duplicate.success"),
            {report.movedCount, ByteCountFormatter::fileString(report.movedBytes)});
    if (!names.isEmpty())
        m_state.errorMessage =
            AppLocalization::string(QStringLiteral("duplicate.fail-prefix")) + DiskToolSupport::namedFiles(names);
    // A newer scan owns the list now; the run only reports.
    if (generation == m_scanGeneration) {
        // Files that stayed keep their group and their mark, so they can be tried again.
        const QSet<QString> moved(report.movedIds.cbegin(), report.movedIds.cend());
        QList<DuplicateGroup> kept;
        // Iterates over copies, so taking out the moved files leaves the state alone until the new
        // list is complete.
        for (DuplicateGroup group : std::as_const(m_state.duplicateGroups)) {
            const bool holdsLeftover =
                std::any_of(group.files.cbegin(), group.files.cend(),
                            [&leftIds](const DiskFileItem& file) { return leftIds.contains(file.id); });
            group.files.removeIf([&moved](const DiskFileItem& file) { return moved.contains(file.id); });
            // A group stays when it holds a file that could not be moved and still has at least
            // two files. From A, B and C with B moved and C left behind, A and C remain and C
            // stays marked; had both moved, the group would go.
            if (holdsLeftover && group.files.size() > 1)
                kept.append(group);
        }
        // Built from the kept groups, so no mark is left for a file that is no longer listed.
        QSet<QString> selection;
        for (const DuplicateGroup& group : kept)
            for (const DiskFileItem& file : group.files)
                if (leftIds.contains(file.id))
                    selection.insert(file.id);
        m_state.duplicateGroups = kept;
        ++m_state.resultGeneration;
        m_state.selectedFileIDs = selection;
    }
    changed();
}
