#pragma once

#include "Core/Models/ProcessedItem.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <stdexcept>

// A failure of the history database, with the database's own message.
class HistoryStoreError : public std::runtime_error {
public:
    explicit HistoryStoreError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The working set of history records: inserts, deletions and attribute changes stay
// pending until `save()`, which writes them in one transaction. Lives on the GUI thread.
class HistoryContext : public QObject {
    Q_OBJECT
public:
    void insert(const ProcessedItemPtr& item);
    void remove(const ProcessedItemPtr& item);
    // Undoes a `remove` that has not been saved: the record is live again.
    void restore(const ProcessedItemPtr& item);
    // Writes all pending changes; on failure nothing is written, the changes stay pending,
    // and HistoryStoreError is thrown.
    void save();
    bool hasChanges() const;
    // Every live record (pending inserts included, pending deletions excluded), newest first.
    QList<ProcessedItemPtr> fetchAll() const;

    // The database file this context keeps.
    QString databasePath() const;
    // Any thread: writes new records (made on this thread, moved to the context's) straight
    // into the database at `databasePath` through a connection of the calling thread's own,
    // in one transaction, and gives each its row id. Waiting for a database another program
    // holds happens there, never on the GUI thread. Throws HistoryStoreError; nothing is
    // written then.
    static void saveNewItems(const QString& databasePath, const QList<ProcessedItemPtr>& items);
    // Takes records saveNewItems wrote as live ones (nothing more is written).
    void adoptSaved(const QList<ProcessedItemPtr>& items);

Q_SIGNALS:
    // Records were inserted, deleted or changed (pending or saved): live queries refresh.
    void changed();

private:
    friend class HistoryContainer;
    friend class ProcessedItem;
    explicit HistoryContext(const QString& connectionName);
    void load();
    void markChanged(ProcessedItem* item);

    QString m_connectionName;
    QList<ProcessedItemPtr> m_items; // live records
    QSet<ProcessedItem*> m_pendingInserts;
    QSet<ProcessedItem*> m_pendingUpdates;
    QList<ProcessedItemPtr> m_pendingDeletes; // kept alive until saved
};

// The persistent store of history records: one SQLite database, opened and checked once at
// start, with one main context.
class HistoryContainer {
public:
    // Opens (creating when absent) the database at `databasePath` and loads its records.
    // Throws HistoryStoreError when the file cannot be opened, is damaged or is not ours.
    explicit HistoryContainer(const QString& databasePath);
    ~HistoryContainer();
    HistoryContainer(const HistoryContainer&) = delete;
    HistoryContainer& operator=(const HistoryContainer&) = delete;

    // "<app data>/history.sqlite".
    static QString defaultDatabasePath();

    // The window's history, for screens that record or list results (set by the application;
    // null when none is open).
    static HistoryContainer* shared();
    static void setShared(HistoryContainer* container);
    // The shared container's main context; nullptr when there is no shared container.
    static HistoryContext* sharedMainContext();

    HistoryContext& mainContext() { return *m_context; }
    const QString& databasePath() const { return m_databasePath; }

private:
    QString m_databasePath;
    QString m_connectionName;
    std::unique_ptr<HistoryContext> m_context;
};
