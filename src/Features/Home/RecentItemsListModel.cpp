#include "Features/Home/RecentItemsListModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Home/RecentFileDescription.h"
#include "Features/Home/RecentItemsController.h"
#include "Shared/Components/FileThumbnailLoader.h"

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
    case Qt::DisplayRole:
        return record->fileName();
    // What a screen reader says of the row: what the painted card shows, then what a click
    // does in selection mode, or that more actions are at hand (the row's context menu).
    case Qt::AccessibleTextRole:
        return RecentFileDescription::operationTitle(*record) + QStringLiteral(", ") + record->fileName()
               + QStringLiteral(", ") + RecentFileDescription::metadataLine(record->fileSize(), record->createdAt());
    case Qt::AccessibleDescriptionRole:
        if (m_controller->isSelecting())
            return AppLocalization::string(m_controller->isSelected(record->filePath())
                                               ? QStringLiteral("recent.deselect")
                                               : QStringLiteral("recent.select-file"));
        return AppLocalization::string(QStringLiteral("recent.more-actions"));
    case Qt::CheckStateRole:
        if (!m_controller->isSelecting())
            return {};
        return m_controller->isSelected(record->filePath()) ? Qt::Checked : Qt::Unchecked;
    case ItemRole:
        return QVariant::fromValue(static_cast<void*>(record.get()));
    case FilePathRole:
        return record->filePath();
    case SelectedRole:
        return m_controller->isSelected(record->filePath());
    case ThumbnailRole: {
        const QString path = record->filePath();
        if (!FileThumbnailLoader::hasThumbnail(path))
            return {};
        if (const auto image = m_thumbnails->thumbnail(path))
            return *image;
        m_waiting.insert(path, QPersistentModelIndex(index));
        return {};
    }
    default:
        return {};
    }
}

Qt::ItemFlags RecentItemsListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    // In selection mode each row is a check box for assistive technology; the row's own
    // click toggles it through the screen.
    if (index.isValid() && m_controller->isSelecting())
        flags |= Qt::ItemIsUserCheckable;
    return flags;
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
