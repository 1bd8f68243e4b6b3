#pragma once

#include <QStyledItemDelegate>

class RecentItemsController;

// One history record as a row of the list: a white card with the thumbnail, the tool's
// title, the file name, size and date, and the trailing actions (reveal, share, more) or,
// in selection mode, the check mark. The row keeps no state; what a click means is told to
// the screen by a signal.
class RecentFileRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kHeight = 74;
    static constexpr int kSpacing = 10;
    static constexpr int kButton = 34;

    enum class Part { None, Card, Reveal, Share, More, Check };

    explicit RecentFileRow(RecentItemsController* controller, QObject* parent = nullptr);

    // Which part of a row is at `position` (view coordinates), for a row drawn in `rect`.
    Part partAt(const QRect& rect, const QPoint& position) const;
    // The rectangle of a trailing control of a row drawn in `rect`.
    QRect partRect(const QRect& rect, Part part) const;
    // The words of a trailing control (its tool tip), by the row's selection; empty for the
    // card itself.
    static QString partTitle(Part part, bool selected);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

Q_SIGNALS:
    // `anchor` is where a menu for the part opens, in global coordinates.
    void activated(const QModelIndex& index, RecentFileRow::Part part, const QPoint& anchor);
    void contextMenuRequested(const QModelIndex& index, const QPoint& globalPosition);

private:
    QRect cardRect(const QRect& rect) const;

    RecentItemsController* m_controller;
};
