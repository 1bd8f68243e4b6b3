#pragma once

#include "Core/Models/ProcessedItem.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QPersistentModelIndex>

class FileThumbnailLoader;
class RecentItemsController;

// The listed (filtered) records of the history screen as a list model, for a view that
// paints only the rows on screen. Thumbnails are asked for when a row is painted and
// applied to the row that asked, if it still shows the same file.
class RecentItemsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ItemRole = Qt::UserRole + 1, // QVariant of ProcessedItem* (owned by the history)
        FilePathRole,
        SelectedRole,
        ThumbnailRole, // QImage, invalid while none is cached
    };

    RecentItemsListModel(RecentItemsController* controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    ProcessedItemPtr item(const QModelIndex& index) const;
    RecentItemsController* controller() const { return m_controller; }
    FileThumbnailLoader* thumbnails() const { return m_thumbnails; }

private:
    void reload();
    void thumbnailReady(const QString& path);

    RecentItemsController* m_controller;
    FileThumbnailLoader* m_thumbnails;
    QList<ProcessedItemPtr> m_rows;
    mutable QMultiHash<QString, QPersistentModelIndex> m_waiting;
};
