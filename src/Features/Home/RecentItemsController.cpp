/*
 * Holds the history screen's lists and carries out its edits. refresh() reads the context, keeps
 * the records whose file is available, derives the summary and counts from those, and refilter()
 * narrows them to the chosen category and emits changed(). Selection and pending deletion are sets
 * of file paths, not of records, so they carry over when the records are read again. Deletion
 * takes two steps: requestDeletion() notes the paths and deletePendingItems() acts on them.
 */
#include "Features/Home/RecentItemsController.h"

#include "Core/Services/FileExportService.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ProcessingHistoryStore.h"

#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

RecentItemsController::RecentItemsController(HistoryContext* context, QObject* parent)
    : QObject(parent), m_context(context)
{
    if (m_context)
        connect(m_context, &HistoryContext::changed, this, &RecentItemsController::scheduleRefresh);
    // Fills the lists before the constructor returns. The changed() it emits comes too early for
    // outside listeners, so a new owner has to read the state once itself.
    refresh();
}

void RecentItemsController::scheduleRefresh()
{
    // One store operation emits a change per record; read the history once afterwards.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    // Runs once control is back in the event loop, and not at all if the controller is gone by
    // then. A direct refresh() in between clears the flag, and the timer then finds nothing to do.
    QTimer::singleShot(0, this, [this] {
        if (m_refreshScheduled)
            refresh();
    });
}

void RecentItemsController::refresh()
{
    m_refreshScheduled = false;
    m_items = m_context ? m_context->fetchAll() : QList<ProcessedItemPtr>{};
    m_available.clear();
    m_available.reserve(m_items.size());
    for (const ProcessedItemPtr& item : std::as_const(m_items))
        if (item->isFileAvailable())
            m_available.append(item);
    m_summary = StorageSummary::from(m_available);
    std::fill(std::begin(m_counts), std::end(m_counts), 0);
    // The enum values serve as indexes into m_counts. Three documents and two images give 5 for
    // All, 3 for Documents and 2 for Images.
    m_counts[int(ProcessedFileCategory::All)] = int(m_available.size());
    for (const ProcessedItemPtr& item : std::as_const(m_available))
        ++m_counts[int(item->category())];
    // fileSize() may have stored sizes read just now; that change needs no second pass.
    m_refreshScheduled = false;
    refilter();
}

// Keeps the order of m_available and leaves the selection alone, so files hidden by the filter
// stay selected.
void RecentItemsController::refilter()
{
    if (m_filter == ProcessedFileCategory::All) {
        m_filtered = m_available;
    } else {
        m_filtered.clear();
        for (const ProcessedItemPtr& item : std::as_const(m_available))
            if (item->category() == m_filter)
                m_filtered.append(item);
    }
    Q_EMIT changed();
}

// Goes through m_available rather than the filtered list, so files selected under another filter
// are included. A selected path without an available record is passed over.
QList<ProcessedItemPtr> RecentItemsController::selectedItems() const
{
    QList<ProcessedItemPtr> result;
    if (m_selected.isEmpty())
        return result;
    for (const ProcessedItemPtr& item : m_available)
        if (m_selected.contains(item->filePath()))
            result.append(item);
    return result;
}

QList<ProcessedItemPtr> RecentItemsController::selectedMediaItems() const
{
    QList<ProcessedItemPtr> result;
    for (const ProcessedItemPtr& item : selectedItems())
        if (item->isMediaFile())
            result.append(item);
    return result;
}

int RecentItemsController::count(ProcessedFileCategory category) const
{
    return m_counts[int(category)];
}

void RecentItemsController::setFilter(ProcessedFileCategory filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    refilter();
}

void RecentItemsController::setSelecting(bool selecting)
{
    if (m_isSelecting == selecting)
        return;
    m_isSelecting = selecting;
    if (!selecting)
        m_selected.clear();
    Q_EMIT changed();
}

void RecentItemsController::toggleSelection(const QString& path)
{
    // remove() returns false when the path was not in the set, which is the case where it has to
    // be added.
    if (!m_selected.remove(path))
        m_selected.insert(path);
    Q_EMIT changed();
}

void RecentItemsController::setSelectedFilePaths(const QSet<QString>& paths)
{
    m_selected = paths;
    Q_EMIT changed();
}

// Compares as sets, so order does not matter. With nothing listed and nothing selected the answer
// is true. The size test spares building the set when the two cannot be equal.
bool RecentItemsController::selectsExactlyFiltered() const
{
    if (m_selected.size() > m_filtered.size())
        return false;
    QSet<QString> listed;
    listed.reserve(m_filtered.size());
    for (const ProcessedItemPtr& item : m_filtered)
        listed.insert(item->filePath());
    return listed == m_selected;
}

// The selection becomes exactly the filtered list, dropping files outside it. With a and b listed
// and a and c selected, the first call selects a and b, the second clears the selection.
void RecentItemsController::toggleSelectAll()
{
    if (selectsExactlyFiltered()) {
        m_selected.clear();
    } else {
        m_selected.clear();
        for (const ProcessedItemPtr& item : std::as_const(m_filtered))
            m_selected.insert(item->filePath());
    }
    Q_EMIT changed();
}

// A new request replaces the earlier one, while an empty list leaves it as it was and returns
// false.
bool RecentItemsController::requestDeletion(const QList<ProcessedItemPtr>& records)
{
    if (records.isEmpty())
        return false;
    m_pendingDeletion.clear();
    for (const ProcessedItemPtr& record : records)
        m_pendingDeletion.insert(record->filePath());
    return true;
}

QString RecentItemsController::outputFolder() const
{
    return m_outputFolder.isEmpty() ? FileExportService::livePath() : m_outputFolder;
}

void RecentItemsController::deletePendingItems()
{
    if (!m_context)
        throw ProcessingError::unableToWrite();
    QList<ProcessedItemPtr> doomed;
    // The records are fetched afresh and matched by path, so one that has gone since the request
    // is left out.
    for (const ProcessedItemPtr& item : m_context->fetchAll())
        if (m_pendingDeletion.contains(item->filePath()))
            doomed.append(item);
    try {
        ProcessingHistoryStore(*m_context, outputFolder()).deleteItems(doomed);
    } catch (...) {
        // The store may have got part of the way, so the lists are read again before the error
        // goes on. The pending paths are kept, and a second call tries them again.
        refresh();
        throw ProcessingError::unableToWrite();
    }
    for (const QString& path : std::as_const(m_pendingDeletion))
        m_selected.remove(path);
    m_pendingDeletion.clear();
    refresh();
}

void RecentItemsController::rename(const ProcessedItemPtr& record, const QString& newName)
{
    if (!m_context || !record)
        throw ProcessingError::unableToWrite();
    // Taken before the rename, because afterwards the record's path is read as the new one.
    const QString oldPath = record->filePath();
    try {
        ProcessingHistoryStore(*m_context, outputFolder()).rename(record, newName);
    } catch (...) {
        refresh();
        throw ProcessingError::unableToWrite();
    }
    // A selected file stays selected under its new name.
    if (m_selected.remove(oldPath))
        m_selected.insert(record->filePath());
    refresh();
}

int RecentItemsController::removeUnavailableItems()
{
    if (!m_context)
        return 0;
    const QString folder = outputFolder();
    // If the folder is missing, for instance on a drive that is not connected, its files would all
    // look unavailable; stopping here keeps their records.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return 0;
    int removed = 0;
    try {
        removed = ProcessingHistoryStore(*m_context, folder).removeUnavailableItems();
    } catch (...) {
        // Unlike deletion and renaming, a failure here is not thrown on: the caller sees 0, the
        // same as when nothing was removed.
        removed = 0;
    }
    if (removed > 0)
        refresh();
    return removed;
}

QFuture<int> RecentItemsController::saveMediaToPhotos(const QList<ProcessedItemPtr>& items,
                                                      std::function<PhotoLibrarySaveResult(const QStringList&)> save)
{
    // The paths are collected on the calling thread, so the background task works on plain strings
    // and touches no record.
    QStringList media;
    for (const ProcessedItemPtr& item : items)
        if (item->isMediaFile())
            media.append(item->filePath());
    // save runs on a thread pool thread, so it must be callable there, and whatever it refers to
    // must last until the future finishes.
    return QtConcurrent::run([save = std::move(save), media] {
        int saved = 0;
        for (const QString& path : media) {
            const PhotoLibrarySaveResult result = save({path});
            // Files are saved one by one, so a failure costs only that file. A success counts at
            // least 1 even if it reports 0: of three files with one failure, the result is 2.
            if (result.success)
                saved += std::max(1, result.savedCount);
        }
        return saved;
    });
}
