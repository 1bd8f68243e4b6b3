#include "Features/Home/RecentItemsListModel.h"

#include "Features/Home/FileThumbnailLoader.h"
#include "Features/Home/RecentItemsController.h"

RecentItemsListModel::RecentItemsListModel(RecentItemsController* controller, QObject* parent)
    : QAbstractListModel(parent), m_controller(controller), m_thumbnails(new FileThumbnailLoader(this))
{
    connect(m_controller, &RecentItemsController::changed, this, &RecentItemsListModel::reload);
    connect(m_thumbnails, &FileThumbnailLoader::ready, this, &RecentItemsListModel::thumbnailReady);
    m_rows = m_controller->filteredItems();
}

void RecentItemsListModel::reload()
{
    const QList<ProcessedItemPtr>& next = m_controller->filteredItems();
    if (next == m_rows) {
        // Same rows: only the selection or a record's fields may have changed.
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_rows = next;
    m_waiting.clear(); // indexes of the old rows are void
    endResetModel();
}

int RecentItemsListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

ProcessedItemPtr RecentItemsListModel::item(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return nullptr;
    return m_rows.at(index.row());
}

QVariant RecentItemsListModel::data(const QModelIndex& index, int role) const
{
    const ProcessedItemPtr record = item(index);
    if (!record)
        return {};
    switch (role) {
    case Qt::DisplayRole: return record->fileName();
    case ItemRole: return QVariant::fromValue(static_cast<void*>(record.get()));
    case FilePathRole: return record->filePath();
    case SelectedRole: return m_controller->isSelected(record->filePath());
    case ThumbnailRole: {
        const QString path = record->filePath();
        if (!FileThumbnailLoader::hasThumbnail(path))
            return {};
        if (const auto image = m_thumbnails->thumbnail(path))
            return *image;
        m_waiting.insert(path, QPersistentModelIndex(index));
        return {};
    }
    default: return {};
    }
}

void RecentItemsListModel::thumbnailReady(const QString& path)
{
    const QList<QPersistentModelIndex> rows = m_waiting.values(path);
    m_waiting.remove(path);
    for (const QPersistentModelIndex& row : rows) {
        // The row may have moved, gone, or been renamed since it asked.
        if (row.isValid() && item(row) && item(row)->filePath() == path)
            Q_EMIT dataChanged(row, row, {ThumbnailRole});
    }
}
