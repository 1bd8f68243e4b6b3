#pragma once

#include "Core/Models/RawValue.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

class HistoryContext;

// The history filters, by file extension.
enum class ProcessedFileCategory { All, Documents, Images, Videos, Others };

struct ProcessedFileCategories : EnumRawValues<ProcessedFileCategories, ProcessedFileCategory> {
    static constexpr EnumText<ProcessedFileCategory> rawValues[] = {
        {ProcessedFileCategory::All, u"all"},       {ProcessedFileCategory::Documents, u"documents"},
        {ProcessedFileCategory::Images, u"images"}, {ProcessedFileCategory::Videos, u"videos"},
        {ProcessedFileCategory::Others, u"others"},
    };
    static QString title(ProcessedFileCategory category); // "recent.filter.<raw value>"
    // The category of a path by its lower-cased extension; never All.
    static ProcessedFileCategory forPath(const QString& path);
};

// The persistent record of one file that a tool produced. A live object: every holder sees
// changes at once, and `changed` tells views to redraw. Attribute changes stay pending in
// the record's context until that context is saved.
class ProcessedItem : public QObject {
    Q_OBJECT
public:
    // Reads the file's size from disk when `fileSize` is not given (0 when it cannot).
    ProcessedItem(const QString& resultPath, const QString& toolID, const QDateTime& createdAt,
                  std::optional<qint64> fileSize = std::nullopt);

    QString fileName() const { return m_fileName; }
    QString filePath() const { return m_filePath; }
    QString toolID() const { return m_toolID; }
    QDateTime createdAt() const { return m_createdAt; }
    qint64 storedFileSize() const { return m_storedFileSize; }

    void setFileName(const QString& value);
    void setFilePath(const QString& value);
    void setToolID(const QString& value);
    void setCreatedAt(const QDateTime& value);
    void setStoredFileSize(qint64 value);

    // The stored size, or, while none is stored, the file's size read now and stored.
    qint64 fileSize();
    // Whether anything (file or folder) exists at `filePath`.
    bool isFileAvailable() const;
    ProcessedFileCategory category() const;
    bool isMediaFile() const;

    // The row id in the store; 0 until the record has been saved.
    qint64 persistentId() const { return m_persistentId; }
    HistoryContext* context() const { return m_context; }

Q_SIGNALS:
    void changed();

private:
    friend class HistoryContext;
    void touch();
    // Stores `value` in `field` and tells the context and the views, unless it is already there.
    template <typename T>
    void assign(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        touch();
    }

    QString m_fileName;
    QString m_filePath;
    QString m_toolID;
    QDateTime m_createdAt;
    qint64 m_storedFileSize = 0;

    qint64 m_persistentId = 0;
    HistoryContext* m_context = nullptr;
};

using ProcessedItemPtr = std::shared_ptr<ProcessedItem>;
