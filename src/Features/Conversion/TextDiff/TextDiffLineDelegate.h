#pragma once

#include <QStyledItemDelegate>

class TextDiffLineListModel;
struct DiffLine;

// Paints the rows of a comparison result: line numbers, the +/- mark and the text, on a
// red or green wash for deleted and added lines. Side by side, each half shows one line.
class TextDiffLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TextDiffLineDelegate(const TextDiffLineListModel* model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // One line's numbers, mark and text inside `rect`; `numbers` picks which numbers show
    // (both in the unified list, one per side side by side).
    void paintLine(QPainter* painter, const QRect& rect, const DiffLine* line, bool showOld, bool showNew) const;

    const TextDiffLineListModel* m_model;
};
