/*
 * Serves a comparison as a flat list, one row per line in the unified mode and one per pair side
 * by side. setResult() swaps summary, mode and pairs together; line() maps a row to its line for
 * both data() and the delegate.
 */
#include "Features/Conversion/TextDiff/TextDiffLineListModel.h"

namespace {
QString diffRowText(const std::optional<DiffLine>& line)
{
    if (!line)
        return {};
    const QString prefix = line->type == DiffLineType::Added     ? QStringLiteral("+ ")
                           : line->type == DiffLineType::Deleted ? QStringLiteral("- ")
                                                                 : QStringLiteral("  ");
    // A row shows the start of a very long line; the copied report keeps it whole.
    return prefix + line->text.left(2000).toString();
}
} // namespace

TextDiffLineListModel::TextDiffLineListModel(QObject* parent) : QAbstractListModel(parent) {}

void TextDiffLineListModel::setResult(std::shared_ptr<const DiffSummary> summary, DiffViewMode mode)
{
    // Row count and row meaning change together, so views must drop all they know of the old rows.
    beginResetModel();
    m_summary = std::move(summary);
    m_mode = mode;
    // The pairs hold indexes into this summary's lines, so they are rebuilt with each new summary.
    m_pairs = (m_summary && mode == DiffViewMode::SideBySide) ? TextDiffScreenModel::sideBySideRows(*m_summary)
                                                              : QList<SideBySideRow>();
    endResetModel();
}

int TextDiffLineListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_summary)
        return 0;
    return int(m_mode == DiffViewMode::SideBySide ? m_pairs.size() : m_summary->lines.size());
}

std::optional<DiffLine> TextDiffLineListModel::line(int row, bool rightSide) const
{
    // The range check here covers the unchecked lookups below.
    if (!m_summary || row < 0 || row >= rowCount())
        return std::nullopt;
    if (m_mode == DiffViewMode::Unified)
        return m_summary->lines[row];
    // A row with nothing on the asked side yields no line.
    const std::optional<qsizetype>& side = rightSide ? m_pairs[row].right : m_pairs[row].left;
    return side ? std::optional(m_summary->lines[*side]) : std::nullopt;
}

QVariant TextDiffLineListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    if (m_mode == DiffViewMode::Unified)
        return diffRowText(line(index.row()));
    // A deleted "a" with nothing opposite reads "- a | ".
    return diffRowText(line(index.row(), false)) + QStringLiteral(" | ") + diffRowText(line(index.row(), true));
}
