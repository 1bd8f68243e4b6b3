#pragma once

#include "Features/Conversion/TextDiff/TextDiffScreenModel.h"

#include <QAbstractListModel>

#include <memory>

// The rows of a comparison result for a list view: one row per line (unified), or one row
// per side-by-side pair. Rows are drawn by a delegate, so no widget is made per line.
class TextDiffLineListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TextDiffLineListModel(QObject* parent = nullptr);

    void setResult(std::shared_ptr<const DiffSummary> summary, DiffViewMode mode);
    DiffViewMode mode() const { return m_mode; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: the row as plain text ("+ text", or "left | right"); AccessibleTextRole too.
    QVariant data(const QModelIndex& index, int role) const override;

    // The line of the row (unified), or of one side of it (side by side); none when absent.
    std::optional<DiffLine> line(int row, bool rightSide = false) const;

private:
    std::shared_ptr<const DiffSummary> m_summary;
    DiffViewMode m_mode = DiffViewMode::Unified;
    QList<SideBySideRow> m_pairs;
};
