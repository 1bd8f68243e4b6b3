/*
 * Runs scans and cleanings for a screen and keeps everything the screen shows in one State. A scan
 * goes from beginScan() through progress reports to finishScan() or failScan(); a cleaning goes
 * from requestClean() through confirmClean() and executeCleaning() to finishCleaning(), which
 * starts a new scan, or to failCleaning(). The methods edit m_state first and call changed()
 * after, so observers see complete states. isScanning and isCleaning act as locks that other
 * methods test before they touch the scope or the selection.
 */
#include "Features/Organization/JunkCleaner/JunkCleanerScreenModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/RemovalGuard.h"
#include "Shared/ByteCountFormatter.h"

#include <QCoreApplication>
#include <QDir>
#include <QException>
#include <QFileInfo>
#include <QFutureWatcher>

#include <exception>
#include <utility>

JunkCleanerScreenModel::JunkCleanerScreenModel(QObject* parent)
    : JunkCleanerScreenModel(JunkCleanerJobs::forService(std::make_shared<JunkCleanerService>()), parent)
{
}

// m_self is a shared slot holding this pointer. Progress callbacks copy the slot, not the pointer,
// so the destructor can empty it for all of them at once.
JunkCleanerScreenModel::JunkCleanerScreenModel(JunkCleanerJobs jobs, QObject* parent)
    : ToolStateModel(parent), m_jobs(std::move(jobs)), m_self(std::make_shared<JunkCleanerScreenModel*>(this))
{
}

JunkCleanerScreenModel::~JunkCleanerScreenModel()
{
    *m_self = nullptr;
    // A job left running finishes on its own; its service is let go once it has.
    JunkCleanerJobs::keepAliveUntilFinished(m_activeJob, m_jobs);
}

// After a failed first scan there is still no result, so showing the screen again tries once more.
void JunkCleanerScreenModel::appear()
{
    if (!m_state.scanResult && !m_state.isScanning)
        startScan();
}

void JunkCleanerScreenModel::startScan()
{
    beginScan(false);
}

// keepFeedback is true for the rescan after a cleaning, whose message and failure lines must
// outlast it. A scan the user starts clears them.
void JunkCleanerScreenModel::beginScan(bool keepFeedback)
{
    m_state.isScanning = true;
    m_state.scanProgress = 0;
    m_state.scanStatus.clear();
    m_state.errorMessage.reset();
    if (!keepFeedback) {
        m_state.feedbackMessage.reset();
        m_state.lastFailures.clear();
    }
    m_state.expandedGroupIDs.clear();
    const std::optional<QString> folder = m_state.customFolder;
    // isScanning is already set before the job is started; applyScanProgress() would otherwise
    // drop early reports.
    changed();

    QFuture<JunkScanResult> future = m_jobs.scan(folder, [self = m_self](double fraction, const QString& status) {
        postToModel(self,
                    [fraction, status](JunkCleanerScreenModel& model) { model.applyScanProgress(fraction, status); });
    });
    m_activeJob = QFuture<void>(future);
    watchJunkJob(
        future, this, [this](const JunkScanResult& result) { finishScan(result); },
        [this](const QString& message) { failScan(message); });
}

void JunkCleanerScreenModel::applyScanProgress(double fraction, const QString& status)
{
    // Reports are posted, so one may arrive after the scan has ended; it must not bring old
    // progress back.
    if (!m_state.isScanning)
        return;
    m_state.scanProgress = fraction;
    m_state.scanStatus = status;
    changed();
}

void JunkCleanerScreenModel::finishScan(const JunkScanResult& result)
{
    m_state.scanResult = result;
    ++m_state.resultGeneration;
    m_state.isScanning = false;
    // Ids chosen in the previous result mean nothing in the new one, so the selection is replaced,
    // not merged.
    m_state.selectedItemIDs = result.recommendedSelection();
    m_state.expandedGroupIDs.clear();
    changed();
}

void JunkCleanerScreenModel::failScan(const QString& message)
{
    // An earlier result and its selection stay in place, so a failed rescan does not empty the
    // list.
    m_state.isScanning = false;
    m_state.errorMessage = message;
    changed();
}

void JunkCleanerScreenModel::chooseWholeHome()
{
    if (isBusy())
        return;
    m_state.customFolder.reset();
    startScan();
}

void JunkCleanerScreenModel::handlePickedFolders(const QStringList& paths)
{
    if (paths.isEmpty() || isBusy())
        return;
    // Only the first path counts. It is made absolute and cleaned, so "/a/b/../c/" becomes "/a/c"
    // before it is stored, remembered and allowed for removal.
    const QString folder = QDir::cleanPath(QFileInfo(paths.first()).absoluteFilePath());
    m_state.customFolder = folder;
    JunkCleanerService::saveBookmark(folder);
    // Removal is confined to allowed folders; the user's own pick extends them.
    if (!RemovalGuard::allowsInside(folder))
        RemovalGuard::addAllowedRoot(folder);
    startScan();
}

void JunkCleanerScreenModel::handlePickerError(const QString& message)
{
    m_state.errorMessage = message;
    changed();
}

void JunkCleanerScreenModel::selectAll()
{
    if (!m_state.scanResult || m_state.isCleaning)
        return;
    QSet<QString> ids;
    for (const JunkGroup& group : m_state.scanResult->groups)
        for (const JunkItem& item : group.items)
            ids.insert(item.id);
    m_state.selectedItemIDs = ids;
    changed();
}

void JunkCleanerScreenModel::selectRecommendedSafe()
{
    if (!m_state.scanResult || m_state.isCleaning)
        return;
    m_state.selectedItemIDs = m_state.scanResult->recommendedSelection();
    changed();
}

void JunkCleanerScreenModel::selectNone()
{
    if (m_state.isCleaning)
        return;
    m_state.selectedItemIDs.clear();
    changed();
}

bool JunkCleanerScreenModel::allGroupsExpanded() const
{
    if (!m_state.scanResult || m_state.scanResult->groups.isEmpty())
        return false;
    // Comparing counts is enough only while the set holds ids of the current result; that is why a
    // scan clears it at its start and again at its end.
    return m_state.expandedGroupIDs.size() == m_state.scanResult->groups.size();
}

void JunkCleanerScreenModel::toggleExpandAll()
{
    if (!m_state.scanResult || m_state.isCleaning)
        return;
    if (allGroupsExpanded()) {
        m_state.expandedGroupIDs.clear();
    } else {
        QSet<QString> ids;
        for (const JunkGroup& group : m_state.scanResult->groups)
            ids.insert(group.id());
        m_state.expandedGroupIDs = ids;
    }
    changed();
}

void JunkCleanerScreenModel::toggleGroupSelection(const QString& groupId)
{
    if (!m_state.scanResult || m_state.isCleaning)
        return;
    for (const JunkGroup& group : m_state.scanResult->groups) {
        // An empty group is passed over, since "all of its items are selected" would be true of no
        // items.
        if (group.id() != groupId || group.items.isEmpty())
            continue;
        // Decided before the selection is edited, because the next loop changes the very set read
        // here. With 2 of 3 items selected, a toggle selects all 3 and the next one clears them.
        bool allSelected = true;
        for (const JunkItem& item : group.items)
            allSelected = allSelected && m_state.selectedItemIDs.contains(item.id);
        for (const JunkItem& item : group.items) {
            if (allSelected)
                m_state.selectedItemIDs.remove(item.id);
            else
                m_state.selectedItemIDs.insert(item.id);
        }
        changed();
        return;
    }
}

void JunkCleanerScreenModel::toggleItem(const QString& itemId)
{
    if (m_state.isCleaning)
        return;
    // remove() returns true when the id was there, so this one test does the toggle in both
    // directions.
    if (!m_state.selectedItemIDs.remove(itemId))
        m_state.selectedItemIDs.insert(itemId);
    changed();
}

void JunkCleanerScreenModel::toggleExpanded(const QString& groupId)
{
    if (!m_state.expandedGroupIDs.remove(groupId))
        m_state.expandedGroupIDs.insert(groupId);
    changed();
}

qint64 JunkCleanerScreenModel::selectedBytes() const
{
    return m_state.scanResult ? m_state.scanResult->selectedBytes(m_state.selectedItemIDs) : 0;
}

QStringList JunkCleanerScreenModel::selectedPaths() const
{
    return m_state.scanResult ? m_state.scanResult->selectedPaths(m_state.selectedItemIDs) : QStringList();
}

void JunkCleanerScreenModel::requestClean()
{
    if (m_state.selectedItemIDs.isEmpty() || isBusy())
        return;
    m_state.showConfirmClean = true;
    changed();
}

void JunkCleanerScreenModel::cancelClean()
{
    m_state.showConfirmClean = false;
    changed();
}

void JunkCleanerScreenModel::confirmClean()
{
    // Cleared on every path, also when busy, because the open dialog follows this flag.
    m_state.showConfirmClean = false;
    if (isBusy()) {
        changed();
        return;
    }
    executeCleaning();
}

void JunkCleanerScreenModel::executeCleaning()
{
    if (!m_state.scanResult) {
        // confirmClean() has already changed the dialog flag, so observers are told even when
        // nothing is cleaned.
        changed();
        return;
    }
    m_state.isCleaning = true;
    m_state.cleanProgress = 0;
    m_state.cleanCurrentItemName.clear();
    m_state.cleanFreedBytes = 0;
    m_state.cleanCurrentIndex = 0;
    m_state.cleanTotalCount = 0;
    m_state.feedbackMessage.reset();
    m_state.errorMessage.reset();
    m_state.lastFailures.clear();
    const QList<JunkItem> items = m_state.scanResult->selectedItems(m_state.selectedItemIDs);
    m_state.cleanTotalCount = int(items.size());
    // The selection may hold ids that match no item of the result; then the busy flag is taken
    // back and no job starts.
    if (items.isEmpty()) {
        m_state.isCleaning = false;
        changed();
        return;
    }
    changed();

    // The true argument is useTrash. The inner lambda copies the values because it runs after this
    // callback has returned.
    QFuture<JunkCleanResult> future = m_jobs.clean(
        items, true, [self = m_self](double fraction, const QString& name, qint64 freed, int number, int count) {
            postToModel(self, [=](JunkCleanerScreenModel& model) {
                model.applyCleanProgress(fraction, name, freed, number, count);
            });
        });
    m_activeJob = QFuture<void>(future);
    watchJunkJob(
        future, this, [this](const JunkCleanResult& result) { finishCleaning(result); },
        [this](const QString& message) { failCleaning(message); });
}

void JunkCleanerScreenModel::applyCleanProgress(double fraction, const QString& name, qint64 freed, int number,
                                                int count)
{
    if (!m_state.isCleaning)
        return;
    m_state.cleanProgress = fraction;
    m_state.cleanCurrentItemName = name;
    m_state.cleanFreedBytes = freed;
    m_state.cleanCurrentIndex = number;
    m_state.cleanTotalCount = count;
    changed();
}

void JunkCleanerScreenModel::finishCleaning(const JunkCleanResult& result)
{
    m_state.isCleaning = false;
    m_state.selectedItemIDs.clear();
    QStringList failures;
    for (const JunkCleanResult::Failure& failure : result.failures)
        failures.append(JunkCleanResult::failureLine(failure));
    m_state.lastFailures = failures;
    // Five items cleaned without a failure give the success text; five cleaned and two failed give
    // the partial text, which also names the 2.
    const QString freed = ByteCountFormatter::fileString(result.freedBytes());
    // The message is set after the rescan has started, so it stays through that scan.
    m_state.feedbackMessage =
        result.failedCount < 1
            ? AppLocalization::formatCount(result.successCount, L10N_KEY("junk.clean.result.success.one.format"),
                                           L10N_KEY("junk.clean.result.success.format"), {result.successCount, freed})
            : AppLocalization::formatCount(result.successCount, L10N_KEY("junk.clean.result.partial.one.format"),
                                           L10N_KEY("junk.clean.result.partial.format"),
                                           {result.successCount, freed, result.failedCount});
    if (result.trashedBytes > 0)
        *m_state.feedbackMessage += QLatin1Char(' ')
                                    + AppLocalization::format(QStringLiteral("junk.clean.result.trashed.format"),
                                                              {ByteCountFormatter::fileString(result.trashedBytes)});
    // isCleaning fell and isScanning rises with no changed() in between, so observers never see an
    // idle moment here.
    beginScan(true);
}

void JunkCleanerScreenModel::failCleaning(const QString& message)
{
    // Result and selection are left alone, so the same cleaning can be requested again.
    m_state.isCleaning = false;
    m_state.errorMessage = message;
    changed();
}

void JunkCleanerScreenModel::dismissFeedback()
{
    m_state.feedbackMessage.reset();
    m_state.lastFailures.clear();
    changed();
}

void JunkCleanerScreenModel::dismissError()
{
    m_state.errorMessage.reset();
    changed();
}
