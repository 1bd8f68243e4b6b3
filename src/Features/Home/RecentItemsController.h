#pragma once

#include "Core/Models/ProcessedItem.h"
#include "Features/Home/StorageSummary.h"
#include "Platform/PhotoLibrary/PhotoLibrarySaver.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

#include "Core/Services/HistoryContainer.h"

// The state and rules of the history screen, without widgets: which records are listed
// (those whose file exists, newest first), the category filter, selection mode and the
// selected paths, the pending deletion, and the changes (rename, delete, clean-up) made
// through the history store. Selection and deletion go by file path, so two records of one
// path are selected and deleted together. Lives on the GUI thread.
class RecentItemsController : public QObject {
    Q_OBJECT
public:
    // `context` may be null (no history open): everything is then empty.
    explicit RecentItemsController(HistoryContext* context, QObject* parent = nullptr);

    HistoryContext* context() const { return m_context; }

    // Reads the history again and checks each file on disk. Runs by itself (once per event
    // loop turn) after the history changes; the operations below call it directly.
    void refresh();

    const QList<ProcessedItemPtr>& items() const { return m_items; }
    const QList<ProcessedItemPtr>& availableItems() const { return m_available; }
    const QList<ProcessedItemPtr>& filteredItems() const { return m_filtered; }
    // Every available record whose path is selected, in list order, under any filter.
    QList<ProcessedItemPtr> selectedItems() const;
    // The selected images and videos.
    QList<ProcessedItemPtr> selectedMediaItems() const;
    // Available records of a category (All: all of them).
    int count(ProcessedFileCategory category) const;
    const StorageSummary& storageSummary() const { return m_summary; }

    ProcessedFileCategory filter() const { return m_filter; }
    void setFilter(ProcessedFileCategory filter);

    bool isSelecting() const { return m_isSelecting; }
    // Leaving selection mode empties the selection.
    void setSelecting(bool selecting);
    const QSet<QString>& selectedFilePaths() const { return m_selected; }
    bool isSelected(const QString& path) const { return m_selected.contains(path); }
    void toggleSelection(const QString& path);
    void setSelectedFilePaths(const QSet<QString>& paths);
    // Whether the selection is exactly the listed (filtered) files, the same set, not
    // merely as many.
    bool selectsExactlyFiltered() const;
    // Empties the selection when it is exactly the listed files, else selects exactly them.
    void toggleSelectAll();

    const QSet<QString>& pendingDeletionPaths() const { return m_pendingDeletion; }
    // Remembers the records' paths for the confirmation; false (and nothing changes) when
    // the list is empty.
    bool requestDeletion(const QList<ProcessedItemPtr>& records);
    // Deletes every record (available or not) of a pending path with its file. On success
    // the paths leave the selection and the pending set is emptied. Any failure throws
    // ProcessingError::unableToWrite; what the store had removed before failing stays
    // removed, and selection and pending set stay as they were.
    void deletePendingItems();
    // Renames the record and its file; any failure throws ProcessingError::unableToWrite.
    void rename(const ProcessedItemPtr& record, const QString& newName);
    // Drops the records whose file is gone. Does nothing while the output folder itself is
    // missing (an unmounted or recreated folder would otherwise empty the history). Silent
    // on failure; returns how many were removed.
    int removeUnavailableItems();

    // Saves the pictures and videos among `items` to the photo library through `save`, one file
    // after another on a worker; the future gives how many files were saved.
    static QFuture<int> saveMediaToPhotos(const QList<ProcessedItemPtr>& items,
                                          std::function<PhotoLibrarySaveResult(const QStringList&)> save);

    // The output folder the store works in (the live one unless set, for tests).
    void setOutputFolder(const QString& folder) { m_outputFolder = folder; }
    QString outputFolder() const;

Q_SIGNALS:
    // Anything above changed: lists, filter, selection or mode.
    void changed();

private:
    void scheduleRefresh();
    void refilter();

    QPointer<HistoryContext> m_context;
    QString m_outputFolder;
    QList<ProcessedItemPtr> m_items;
    QList<ProcessedItemPtr> m_available;
    QList<ProcessedItemPtr> m_filtered;
    StorageSummary m_summary;
    int m_counts[5] = {};
    ProcessedFileCategory m_filter = ProcessedFileCategory::All;
    bool m_isSelecting = false;
    QSet<QString> m_selected;
    QSet<QString> m_pendingDeletion;
    bool m_refreshScheduled = false;
};
