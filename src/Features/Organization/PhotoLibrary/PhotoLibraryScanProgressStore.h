#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgress.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanTask.h"
#include "Core/Services/SettingsStore.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>

// Keeps each scan's progress and findings so far in the settings, so a paused, left or
// interrupted scan resumes and a finished one shows its result at once. Holds no state of
// its own: any number of stores over the same settings see the same data. Unreadable
// values count as nothing saved and are left in place until the next save replaces them.
//
// Findings measured by an older rule (sharpness scores, burst keepers chosen by them, QR-code
// hits of an older reader) are dropped once, the first time a store is made over settings
// that hold them, so those scans run again under the current rule.
class PhotoLibraryScanProgressStore {
public:
    // Raised whenever what a scan measures changes; see kMeasuredTasks in the source.
    static constexpr int kMeasureVersion = 2;

    explicit PhotoLibraryScanProgressStore(SettingsStore& defaults = SettingsStore::shared());

    // Always carries `totalCount` (at least 0). A library that shrank since a save of the counts
    // alone starts over; progress kept in sequence ranges keeps them (they still name the
    // processed photos), and PhotoLibraryScanProgress::afterBatch with no batch gives its exact
    // processed count against the current library.
    PhotoLibraryScanProgress progress(PhotoLibraryScanTask task, qint64 totalCount) const;
    // The progress exactly as stored, for working out which photos are still pending.
    std::optional<PhotoLibraryScanProgress> storedProgress(PhotoLibraryScanTask task) const;
    void save(const PhotoLibraryScanProgress& progress, PhotoLibraryScanTask task);
    void reset(PhotoLibraryScanTask task);

    std::optional<QJsonArray> resultArray(PhotoLibraryScanTask task) const;
    void saveResultArray(const QJsonArray& array, PhotoLibraryScanTask task);

    // One unreadable record makes the whole saved result unreadable.
    template <typename Record>
    std::optional<QList<Record>> result(PhotoLibraryScanTask task) const
    {
        const std::optional<QJsonArray> array = resultArray(task);
        if (!array)
            return std::nullopt;
        QList<Record> records;
        for (const QJsonValue& value : *array) {
            std::optional<Record> record = Record::fromJson(value);
            if (!record)
                return std::nullopt;
            records.append(std::move(*record));
        }
        return records;
    }

    template <typename Record>
    void saveResult(const QList<Record>& records, PhotoLibraryScanTask task)
    {
        QJsonArray array;
        for (const Record& record : records)
            array.append(record.toJson());
        saveResultArray(array, task);
    }

    QString progressKey(PhotoLibraryScanTask task) const;
    QString resultKey(PhotoLibraryScanTask task) const;
    // "photo-library-scan-progress.measure-version": the rule the saved findings were measured by.
    QString measureVersionKey() const;

private:
    void dropOutdatedFindings();

    SettingsStore& m_defaults;
    const QString m_keyPrefix;
};
