#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Makes the history database at `databasePath` refuse every new record from now on, as a full
// or damaged disk would; false when the refusal could not be set up.
inline bool refuseHistoryInserts(const QString& databasePath)
{
    const QString connection = QStringLiteral("history-refuser");
    bool installed = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databasePath);
        if (db.open()) {
            QSqlQuery q(db);
            installed = q.exec(QStringLiteral("CREATE TRIGGER refuse_insert BEFORE INSERT ON processed_item "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return installed;
}
