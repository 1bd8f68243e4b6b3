#pragma once

#include "Core/Models/ProcessedItem.h"
#include "Core/Services/HistoryContainer.h"

#include <QList>
#include <QString>
#include <QStringList>

// Changes the history: records a run, lists records newest first, deletes records with
// their files, drops records whose file has gone, and renames a record with its file.
class ProcessingHistoryStore {
public:
    // `outputFolder` is the folder whose files the store may remove (the live output folder
    // unless given).
    explicit ProcessingHistoryStore(HistoryContext& context, const QString& outputFolder = {});

    // One record per output path, all with one creation time, then one save.
    void record(const QStringList& resultPaths, const QString& toolID);
    QList<ProcessedItemPtr> items() const;
    // Deletes the records and, for files inside the output folder, the files. When a file
    // cannot be removed, the records handled so far are saved as deleted and the error is
    // thrown; the rest stay untouched. When the history refuses to save, every file is put
    // back and every record stays, and the history's error is thrown. An icon package folder
    // ("AppIcons-<UUID>" in the private temporary root) goes to the Trash.
    void deleteItems(const QList<ProcessedItemPtr>& records);
    // Deletes the records whose file is missing; returns how many.
    int removeUnavailableItems();
    // Renames the record and its file; returns the record's path afterwards. Only a record
    // whose file lies in the output folder (ProcessingError::unableToWrite otherwise). When
    // the history refuses to save, the file and the record take their old name again.
    QString rename(const ProcessedItemPtr& record, const QString& newName);

private:
    HistoryContext& m_context;
    QString m_outputFolder;
};
