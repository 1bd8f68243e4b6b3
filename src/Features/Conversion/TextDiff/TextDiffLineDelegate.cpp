/*
 * Paints one row of a comparison from the lines the list model returns for it, not from the
 * model's data() text. paint() lays the wash and picks the areas: the whole row in the unified
 * mode, two halves with a divider otherwise. paintLine() then moves an x position from left to
 * right through numbers, mark and text.
 */
#include "Features/Conversion/TextDiff/TextDiffLineDelegate.h"

#include "Features/Conversion/TextDiff/TextDiffLineListModel.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// A missing line, such as the blank half of a side by side row, gets no wash, like an unchanged
// one.
QColor diffWash(const std::optional<DiffLine>& line)
{
    if (!line || line->type == DiffLineType::Unchanged)
        return Qt::transparent;
    QColor wash = line->type == DiffLineType::Added ? AppTheme::systemGreen() : AppTheme::systemRed();
    wash.setAlphaF(0.12f);
    return wash;
}

QString diffNumber(const std::optional<qint64>& number)
{
    return number ? QString::number(*number) : QStringLiteral(" ");
}

} // namespace

TextDiffLineDelegate::TextDiffLineDelegate(const TextDiffLineListModel* model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QSize TextDiffLineDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The 6 extra pixels are the 3 that paintLine() takes off at the top and at the bottom. Every
    // row has the same height, whatever its text.
    const QFontMetrics metrics(AppFont::monospaced(12));
    return {200, metrics.height() + 6};
}

void TextDiffLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // paintLine() changes the font and the pen, so the painter's state is put back for whatever is
    // drawn next.
    painter->save();
    const QRect rect = option.rect;
    if (m_model->mode() == DiffViewMode::Unified) {
        const std::optional<DiffLine> line = m_model->line(index.row());
        painter->fillRect(rect, diffWash(line));
        paintLine(painter, rect, line ? &*line : nullptr, true, true);
    } else {
        // With a left edge of 0 and a width of 401, half is 200: the left side covers 0 to 198,
        // the divider 199 and 200, the right side 201 to 400.
        const int half = rect.width() / 2;
        const QRect left(rect.left(), rect.top(), half - 1, rect.height());
        const QRect right(rect.left() + half + 1, rect.top(), rect.width() - half - 1, rect.height());
        const std::optional<DiffLine> oldLine = m_model->line(index.row(), false);
        const std::optional<DiffLine> newLine = m_model->line(index.row(), true);
        painter->fillRect(left, diffWash(oldLine));
        painter->fillRect(right, diffWash(newLine));
        if (oldLine)
            paintLine(painter, left, oldLine ? &*oldLine : nullptr, true, false);
        if (newLine)
            paintLine(painter, right, newLine ? &*newLine : nullptr, false, true);
        QColor divider = AppTheme::mutedInk();
        divider.setAlphaF(0.25f);
        painter->fillRect(QRect(rect.left() + half - 1, rect.top(), 2, rect.height()), divider);
    }
    painter->restore();
}

void TextDiffLineDelegate::paintLine(QPainter* painter, const QRect& rect, const DiffLine* line, bool showOld,
                                     bool showNew) const
{
    if (!line)
        return;
    const QRect inner = rect.adjusted(4, 3, -4, -3);
    int x = inner.left() + 6;
    // Numbers: 11 px, muted, right-aligned in 32-pixel columns.
    QColor numberColour = AppTheme::mutedInk();
    numberColour.setAlphaF(0.6f);
    painter->setFont(AppFont::monospaced(11));
    painter->setPen(numberColour);
    // The column width follows the font scaling, while the gaps around it are fixed pixels.
    const int numberWidth = int(AppFont::scaled(32));
    if (showOld) {
        painter->drawText(QRect(x, inner.top(), numberWidth, inner.height()), Qt::AlignRight | Qt::AlignVCenter,
                          diffNumber(line->oldLineNumber));
        x += numberWidth + 4;
    }
    // With columns of 32 pixels, the text begins 104 pixels from the inner edge when both numbers
    // show, 72 with the old one alone and 68 with the new one alone.
    if (showNew) {
        painter->drawText(QRect(x, inner.top(), numberWidth, inner.height()), Qt::AlignRight | Qt::AlignVCenter,
                          diffNumber(line->newLineNumber));
        x += numberWidth;
    }
    x += 8;
    // The mark: 12 px bold, 14 wide.
    const QColor green = AppTheme::systemGreen();
    const QColor red = AppTheme::systemRed();
    painter->setFont(AppFont::monospaced(12, QFont::Bold));
    if (line->type != DiffLineType::Unchanged) {
        painter->setPen(line->type == DiffLineType::Added ? green : red);
        painter->drawText(QRect(x, inner.top(), 14, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          line->type == DiffLineType::Added ? QStringLiteral("+") : QStringLiteral("-"));
    }
    // Unchanged lines skip the mark's width too, so the text of all kinds lines up.
    x += 14 + 8;
    // The text, one line, cut at the right edge; an empty line shows a space.
    const QColor textColour = line->type == DiffLineType::Deleted ? AppTheme::srgb(0.8, 0.2, 0.2)
                              : line->type == DiffLineType::Added ? AppTheme::srgb(0.1, 0.6, 0.2)
                                                                  : AppTheme::ink();
    const QFont font = AppFont::monospaced(12);
    painter->setFont(font);
    painter->setPen(textColour);
    // In a very narrow row x can pass the right edge; the width then stays at 0 instead of going
    // negative.
    const QRect textRect(x, inner.top(), std::max(0, inner.right() - x), inner.height());
    // Cutting to 2000 characters before the copy bounds the work of measuring and eliding a huge
    // line on each repaint.
    const QString text = line->text.isEmpty() ? QStringLiteral(" ") : line->text.left(2000).toString();
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
}
