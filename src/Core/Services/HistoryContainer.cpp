/*
 * Keeps history records in memory as shared objects and mirrors them in one SQLite table. Opening
 * checks the file, makes the table if needed and loads the rows as live records. Edits then only
 * touch the live list and three pending collections until a save writes them in one transaction
 * and empties them. A second route skips the pending state: saveNewItems writes a batch through a
 * connection of its own, and adoptSaved must then add that batch to the live list. Both sides find
 * their connection by name, so the context has to go before the container removes that name.
 */
#include "Core/Services/HistoryContainer.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>

namespace {

// Kept in SQLite's user_version field: a file with a higher number is refused, one with another
// number is stamped with this one.
constexpr int kHistorySchemaVersion = 1;

QString errorText(const QSqlError& error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

// Runs one statement and turns a failure into an exception. The returned query stands before its
// first row, so callers must call next() before reading a value.
QSqlQuery exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw HistoryStoreError(errorText(q.lastError()));
    return q;
}

} // namespace

// MARK: - Container

namespace {
HistoryContainer* g_sharedContainer = nullptr;
}

HistoryContainer* HistoryContainer::shared()
{
    return g_sharedContainer;
}

void HistoryContainer::setShared(HistoryContainer* container)
{
    g_sharedContainer = container;
}

HistoryContext* HistoryContainer::sharedMainContext()
{
    return g_sharedContainer ? &g_sharedContainer->mainContext() : nullptr;
}

QString HistoryContainer::defaultDatabasePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("history.sqlite"));
}

HistoryContainer::HistoryContainer(const QString& databasePath) : m_databasePath(databasePath)
{
    // Connection names are global to the process, and adding one that exists replaces it, so each
    // container takes a fresh number.
    static QAtomicInt counter;
    m_connectionName = QStringLiteral("tolvane-history-%1").arg(counter.fetchAndAddRelaxed(1));

    // SQLite creates a missing file but not a missing folder, so the folder comes first.
    const QFileInfo info(databasePath);
    if (!QDir().mkpath(info.absolutePath()))
        throw HistoryStoreError(QStringLiteral("cannot create the folder %1").arg(info.absolutePath()));
    if (info.exists() && !info.isFile())
        throw HistoryStoreError(QStringLiteral("%1 is not a file").arg(databasePath));

    {
        // The handle lives in its own block because Qt wants no copy of it left when the
        // connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(databasePath);
        try {
            if (!db.open())
                throw HistoryStoreError(errorText(db.lastError()));
            // A damaged file or one that is no database fails here, at open, and not at the
            // first query a screen makes.
            QSqlQuery check = exec(db, QStringLiteral("PRAGMA quick_check"));
            // A sound file gives the single row "ok"; otherwise the first row describes the damage
            // and goes into the message. With no row at all the detail stays empty.
            if (!check.next() || check.value(0).toString() != u"ok")
                throw HistoryStoreError(QStringLiteral("database disk image is malformed: %1")
                                            .arg(check.isValid() ? check.value(0).toString() : QString()));
            QSqlQuery version = exec(db, QStringLiteral("PRAGMA user_version"));
            // A newly created file reports 0, so it passes the version test and is stamped below.
            const int current = version.next() ? version.value(0).toInt() : 0;
            if (current > kHistorySchemaVersion)
                throw HistoryStoreError(
                    QStringLiteral("history database version %1 is newer than this program supports").arg(current));
            // One transaction that writes only what is missing: a history opened again as it
            // is leaves its file untouched (no write, no sync at every start).
            if (!db.transaction())
                throw HistoryStoreError(errorText(db.lastError()));
            // created_at holds milliseconds since the epoch, as load() and both insert paths
            // expect. AUTOINCREMENT keeps the id of a deleted row from being given out again.
            exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS processed_item ("
                                    "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                    "file_name TEXT NOT NULL,"
                                    "file_path TEXT NOT NULL,"
                                    "tool_id TEXT NOT NULL,"
                                    "created_at INTEGER NOT NULL,"
                                    "stored_file_size INTEGER NOT NULL DEFAULT 0)"));
            if (current != kHistorySchemaVersion)
                exec(db, QStringLiteral("PRAGMA user_version = %1").arg(kHistorySchemaVersion));
            if (!db.commit())
                throw HistoryStoreError(errorText(db.lastError()));
            m_context.reset(new HistoryContext(m_connectionName));
            m_context->load();
        } catch (...) {
            // A constructor that throws gets no destructor call, so the connection is undone here.
            // The context goes first, then the handle is emptied, and only then can the name be
            // removed.
            m_context.reset();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            throw;
        }
    }
}

HistoryContainer::~HistoryContainer()
{
    // Only the container that is currently shared clears the pointer; destroying another one
    // leaves it alone.
    if (g_sharedContainer == this)
        g_sharedContainer = nullptr;
    m_context.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

// MARK: - Context

HistoryContext::HistoryContext(const QString& connectionName) : m_connectionName(connectionName) {}

// Fills the live list straight from the table, without marking anything pending or emitting
// changed(), so a freshly opened context has nothing to save.
void HistoryContext::load()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT id, file_name, file_path, tool_id, created_at, stored_file_size FROM processed_item ORDER BY id")))
        throw HistoryStoreError(errorText(q.lastError()));
    while (q.next()) {
        auto item = std::make_shared<ProcessedItem>(q.value(2).toString(), q.value(3).toString(),
                                                    QDateTime::fromMSecsSinceEpoch(q.value(4).toLongLong()),
                                                    q.value(5).toLongLong());
        item->m_fileName = q.value(1).toString();
        item->m_persistentId = q.value(0).toLongLong();
        item->m_context = this;
        m_items.append(item);
    }
    // next() returns false both at the end and on an error, so a read that broke off halfway is
    // told apart here instead of passing for a short history.
    if (q.lastError().isValid())
        throw HistoryStoreError(errorText(q.lastError()));
}

// A record waiting for deletion still has this context and is ignored here; restore() is the way
// back for it.
void HistoryContext::insert(const ProcessedItemPtr& item)
{
    if (!item || item->m_context == this)
        return;
    item->m_context = this;
    m_items.append(item);
    m_pendingInserts.insert(item.get());
    Q_EMIT changed();
}

// A record that was never saved is simply dropped and loses its context. One that has a row keeps
// its context and moves to the pending deletions, whose shared pointer keeps it alive until save()
// or restore().
void HistoryContext::remove(const ProcessedItemPtr& item)
{
    if (!item || item->m_context != this)
        return;
    const qsizetype index = m_items.indexOf(item);
    if (index < 0)
        return;
    m_items.removeAt(index);
    m_pendingUpdates.remove(item.get());
    if (m_pendingInserts.remove(item.get()))
        item->m_context = nullptr;
    else
        m_pendingDeletes.append(item);
    Q_EMIT changed();
}

void HistoryContext::restore(const ProcessedItemPtr& item)
{
    if (!item)
        return;
    const qsizetype index = m_pendingDeletes.indexOf(item);
    if (index >= 0) {
        m_pendingDeletes.removeAt(index);
        // The record returns at the end of the list, not at its old place; fetchAll() sorts by
        // date, so this shows only among records of equal time.
        m_items.append(item);
        Q_EMIT changed();
    } else if (!item->m_context) {
        // A record whose deletion was already saved also comes this way, and the next save gives
        // it a new row and id.
        insert(item); // a record removed before it was ever saved
    }
}

void HistoryContext::markChanged(ProcessedItem* item)
{
    // A pending insert needs no update as well, since save() writes the fields as they stand at
    // that moment.
    if (!m_pendingInserts.contains(item))
        m_pendingUpdates.insert(item);
    Q_EMIT changed();
}

bool HistoryContext::hasChanges() const
{
    return !m_pendingInserts.isEmpty() || !m_pendingUpdates.isEmpty() || !m_pendingDeletes.isEmpty();
}

// Pending collections are cleared only after the commit, so a failed save can be tried again with
// the same changes.
void HistoryContext::save()
{
    if (!hasChanges())
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.transaction())
        throw HistoryStoreError(errorText(db.lastError()));

    QList<ProcessedItem*> inserted;
    // Ends the save by throwing, so no statement after a call to it runs. Ids handed out in this
    // transaction return to 0 because the rollback removes their rows.
    auto fail = [&](const QSqlError& error) {
        db.rollback();
        for (ProcessedItem* item : inserted)
            item->m_persistentId = 0;
        throw HistoryStoreError(errorText(error));
    };

    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO processed_item (file_name, file_path, tool_id, created_at, "
                                  "stored_file_size) VALUES (?, ?, ?, ?, ?)"));
    // Inserts in the order they were made, so ids follow the order of a run.
    for (const ProcessedItemPtr& item : std::as_const(m_items)) {
        // The set has no order of its own, so the live list is walked and the set only picks out
        // the new records.
        if (!m_pendingInserts.contains(item.get()))
            continue;
        insert.addBindValue(item->m_fileName);
        insert.addBindValue(item->m_filePath);
        insert.addBindValue(item->m_toolID);
        insert.addBindValue(item->m_createdAt.toMSecsSinceEpoch());
        insert.addBindValue(item->m_storedFileSize);
        if (!insert.exec())
            fail(insert.lastError());
        item->m_persistentId = insert.lastInsertId().toLongLong();
        inserted.append(item.get());
    }

    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE processed_item SET file_name = ?, file_path = ?, tool_id = ?, "
                                  "created_at = ?, stored_file_size = ? WHERE id = ?"));
    for (ProcessedItem* item : std::as_const(m_pendingUpdates)) {
        update.addBindValue(item->m_fileName);
        update.addBindValue(item->m_filePath);
        update.addBindValue(item->m_toolID);
        update.addBindValue(item->m_createdAt.toMSecsSinceEpoch());
        update.addBindValue(item->m_storedFileSize);
        update.addBindValue(item->m_persistentId);
        if (!update.exec())
            fail(update.lastError());
    }

    QSqlQuery remove(db);
    remove.prepare(QStringLiteral("DELETE FROM processed_item WHERE id = ?"));
    for (const ProcessedItemPtr& item : std::as_const(m_pendingDeletes)) {
        remove.addBindValue(item->m_persistentId);
        if (!remove.exec())
            fail(remove.lastError());
    }

    if (!db.commit())
        fail(db.lastError());

    // Without a context these records can be inserted again; clearing the list below then gives up
    // its hold on them.
    for (const ProcessedItemPtr& item : std::as_const(m_pendingDeletes))
        item->m_context = nullptr;
    m_pendingInserts.clear();
    m_pendingUpdates.clear();
    m_pendingDeletes.clear();
    Q_EMIT changed();
}

QString HistoryContext::databasePath() const
{
    return QSqlDatabase::database(m_connectionName, false).databaseName();
}

// The table must already exist, as nothing here creates it. The pending collections are not
// touched.
void HistoryContext::saveNewItems(const QString& databasePath, const QList<ProcessedItemPtr>& items)
{
    if (items.isEmpty())
        return;
    static QAtomicInt counter;
    // A Qt connection may be used only in the thread that made it, so each call opens its own
    // under a unique name.
    const QString connection = QStringLiteral("tolvane-history-writer-%1").arg(counter.fetchAndAddRelaxed(1));
    // Errors are carried out as text, so the exception is thrown only after the connection has
    // been closed and removed.
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databasePath);
        if (!db.open()) {
            failure = errorText(db.lastError());
        } else if (!db.transaction()) {
            failure = errorText(db.lastError());
        } else {
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("INSERT INTO processed_item (file_name, file_path, tool_id, created_at, "
                                          "stored_file_size) VALUES (?, ?, ?, ?, ?)"));
            QList<qint64> ids;
            for (const ProcessedItemPtr& item : items) {
                insert.addBindValue(item->m_fileName);
                insert.addBindValue(item->m_filePath);
                insert.addBindValue(item->m_toolID);
                insert.addBindValue(item->m_createdAt.toMSecsSinceEpoch());
                insert.addBindValue(item->m_storedFileSize);
                if (!insert.exec()) {
                    failure = errorText(insert.lastError());
                    break;
                }
                ids.append(insert.lastInsertId().toLongLong());
            }
            // Releases the statement before the transaction ends, on both the good and the failed
            // path.
            insert.finish();
            if (failure.isEmpty() && !db.commit())
                failure = errorText(db.lastError());
            // Ids reach the records only after a commit. If the second of three inserts fails, ids
            // holds one entry, the rows are rolled back and no record changes.
            if (!failure.isEmpty())
                db.rollback();
            else
                for (qsizetype i = 0; i < items.size(); ++i)
                    items[i]->m_persistentId = ids[i];
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!failure.isEmpty())
        throw HistoryStoreError(failure);
}

// Skips records that already have a context, so adopting a batch twice adds it once. One signal
// covers the whole batch.
void HistoryContext::adoptSaved(const QList<ProcessedItemPtr>& items)
{
    for (const ProcessedItemPtr& item : items) {
        if (!item || item->m_context)
            continue;
        item->m_context = this;
        m_items.append(item);
    }
    Q_EMIT changed();
}

QList<ProcessedItemPtr> HistoryContext::fetchAll() const
{
    QList<ProcessedItemPtr> sorted = m_items;
    // The stable sort keeps list order for equal times: ids 1, 2, 3 created at 100, 200, 200 come
    // out as 2, 3, 1.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ProcessedItemPtr& a, const ProcessedItemPtr& b) {
        return a->createdAt() > b->createdAt();
    });
    return sorted;
}
