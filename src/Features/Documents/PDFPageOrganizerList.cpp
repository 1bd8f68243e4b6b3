/*
 * Shows the pages of an OrganizerModel as list rows or grid cards and turns mouse and keyboard
 * input into calls on that model. sync() copies the organizer's state into a small list model,
 * whose data a delegate paints; page pictures arrive later from the renderer and repaint their
 * rows. Painting and hit testing share the same geometry functions, so what is drawn is what can
 * be clicked. Input ends in act() or movePages(), which change the organizer and not this list, so
 * a change shows once sync() has run again.
 */
#include "Features/Documents/PDFPageOrganizerList.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/PDFPageRenderer.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kOrganizerRowHeight = 68;
// Adds up from the card layout below: 6 + 108 for the picture, 6 + 16 for the label, 6 + 22 for
// the buttons and 6 at the bottom make 170. Change it together with organizerPartRect().
constexpr int kOrganizerCardHeight = 170;
constexpr int kOrganizerCardMinWidth = 100;
constexpr int kOrganizerColumnSpacing = 10;
constexpr int kOrganizerRowSpacing = 12;
constexpr int kOrganizerGridThumbHeight = 108;
// Custom roles that carry what the delegate needs beyond the standard text and picture roles.
constexpr int kOrganizerOriginalRole = Qt::UserRole + 1;
constexpr int kOrganizerAngleRole = Qt::UserRole + 2;
constexpr int kOrganizerSelectedRole = Qt::UserRole + 3;

// Where each part of a page sits in its cell; fixed slots, so buttons line up across rows.
QRect organizerPartRect(const QRect& cell, OrganizerViewMode mode, bool editing, PDFPageOrganizerList::Part part)
{
    using P = PDFPageOrganizerList::Part;
    if (mode == OrganizerViewMode::List) {
        const int mid = cell.center().y();
        // Editing moves the mark from 10 to 44 to make room for the delete button: 10 + 22 for the
        // button and a gap of 12. The thumbnail is placed from the mark and moves along.
        const int markLeft = cell.left() + (editing ? 44 : 10);
        const QRect mark(markLeft, mid - 11, 22, 22);
        // The buttons are laid out leftwards from here in steps of 36, a width of 28 and a gap of
        // 8, beyond the 20 of the drag handle.
        const int right = cell.right() - 10;
        switch (part) {
        case P::Delete:
            return editing ? QRect(cell.left() + 10, mid - 11, 22, 22) : QRect();
        case P::SelectionMark:
            return mark;
        case P::Thumbnail:
            return {mark.right() + 13, mid - 28, 42, 56};
        case P::DragHandle:
            return {right - 19, mid - 10, 20, 20};
        case P::Later:
            return {right - 20 - 8 - 28, mid - 14, 28, 28};
        case P::Earlier:
            return {right - 20 - 2 * (8 + 28), mid - 14, 28, 28};
        case P::Rotate:
            return {right - 20 - 3 * (8 + 28), mid - 14, 28, 28};
        }
        return {};
    }
    const QRect thumb(cell.left() + 6, cell.top() + 6, cell.width() - 12, kOrganizerGridThumbHeight);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. The buttons start 142
    // below the top of the card.
    const int buttonsTop = thumb.bottom() + 1 + 6 + 16 + 6;
    // Three buttons of 22 with gaps of 6 take 78, so a card 100 wide leaves 11 on either side. The
    // steps of 28 below are one button and one gap.
    const int rowWidth = 3 * 22 + 2 * 6;
    const int buttonsLeft = cell.left() + (cell.width() - rowWidth) / 2;
    switch (part) {
    case P::Thumbnail:
        return thumb;
    case P::SelectionMark:
        // Lies on top of the thumbnail, so a hit test has to try the mark first.
        return {thumb.right() - 4 - 18, thumb.top() + 4, 18, 18};
    case P::Rotate:
        return {buttonsLeft, buttonsTop, 22, 22};
    case P::Earlier:
        return {buttonsLeft + 28, buttonsTop, 22, 22};
    case P::Later:
        return {buttonsLeft + 56, buttonsTop, 22, 22};
    // A card has neither of these, and the null rectangle keeps them from being drawn or hit.
    case P::Delete:
    case P::DragHandle:
        break;
    }
    return {};
}

// Decides visibility apart from position, so a hidden button leaves its slot empty. The first page
// has no Earlier, the last no Later, and a single page has neither.
bool organizerPartShown(PDFPageOrganizerList::Part part, OrganizerViewMode mode, bool editing, int position, int count)
{
    using P = PDFPageOrganizerList::Part;
    switch (part) {
    case P::Earlier:
        return position >= 1;
    case P::Later:
        return position + 1 < count;
    case P::Delete:
        return mode == OrganizerViewMode::List && editing;
    case P::DragHandle:
        return mode == OrganizerViewMode::List;
    case P::SelectionMark:
    case P::Thumbnail:
    case P::Rotate:
        return true;
    }
    return false;
}

// The page picture fitted into `box` as turned, then drawn turned clockwise about its centre,
// so a turned page shows whole.
void drawOrganizerTurnedPage(QPainter* painter, const QRectF& box, const QImage& image, int angle)
{
    // True for odd quarter turns: 90 gives 1 and 270 gives 3, while 180 gives 2. A turn of -90
    // gives -1, which also counts, hence the test against 0 and not 1.
    const bool sideways = (angle / 90) % 2 != 0;
    const QSizeF own = image.size();
    // Fits the outline as it will look after turning, then swaps the sides back for drawing. A 42
    // by 56 picture turned by 90 in a 42 by 56 box fits as 42 by 31.5 and is drawn 31.5 by 42
    // before the rotation.
    const QSizeF fitted = (sideways ? own.transposed() : own).scaled(box.size(), Qt::KeepAspectRatio);
    const QSizeF drawn = sideways ? fitted.transposed() : fitted;
    painter->save();
    // With the origin at the centre of the box, rotate() turns about it and the picture is drawn
    // around zero.
    painter->translate(box.center());
    painter->rotate(angle);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(-drawn.width() / 2, -drawn.height() / 2, drawn.width(), drawn.height()), image);
    painter->restore();
}

void drawOrganizerSymbol(QPainter* painter, const QRect& rect, const QString& name, const QColor& color, int side)
{
    // QRect::center() rounds down for even sizes and the + 1 makes up for it: a symbol of 14 in a
    // button of 28 gets 7 on both sides.
    const QRect target(rect.center().x() - side / 2 + 1, rect.center().y() - side / 2 + 1, side, side);
    // The device pixel ratio is passed on so that the symbol is drawn at the screen's real
    // resolution.
    painter->drawImage(target, SymbolImage::image(name, target.size(), color, painter->device()->devicePixelRatioF()));
}

} // namespace

// Holds a copy of the organizer's pages and selection as of the last sync(), so the view's rows
// change only together with the signals sent here.
class OrganizerPageListModel : public QAbstractListModel {
public:
    OrganizerPageListModel(PDFPageRenderer* renderer, QObject* parent)
        : QAbstractListModel(parent), m_renderer(renderer)
    {
    }

    // Keeps rows (and the scroll position) where only their contents changed.
    void sync(const QList<PDFPageItem>& items, const QSet<QUuid>& selected, bool restart)
    {
        // Rows count as the same when the same ids stand in the same places. Turning a page keeps
        // them; moving or deleting one leads to a reset. A new document forces the reset even if
        // nothing else differs.
        bool sameRows = !restart && items.size() == m_items.size();
        for (qsizetype i = 0; sameRows && i < items.size(); ++i)
            sameRows = items[i].id == m_items[i].id;
        if (sameRows) {
            // Nothing changed, so no signal and no repaint.
            if (items == m_items && selected == m_selected)
                return;
            m_items = items;
            m_selected = selected;
            // An empty list has no first or last index to announce.
            if (!m_items.isEmpty())
                emit dataChanged(index(0), index(rowCount() - 1));
            return;
        }
        beginResetModel();
        m_items = items;
        m_selected = selected;
        endResetModel();
    }
    const QList<PDFPageItem>& items() const { return m_items; }
    // Compares the source page, not the row, as a page may have been moved since it was requested.
    // The loop runs on after a match, so several rows showing one source page would all be
    // repainted.
    void pageReady(qint64 sourceIndex)
    {
        for (qsizetype i = 0; i < m_items.size(); ++i)
            if (m_items[i].originalPageIndex == sourceIndex)
                emit dataChanged(index(int(i)), index(int(i)), {Qt::DecorationRole});
    }

    // A flat list: a row has no children of its own.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_items.size())
            return {};
        const PDFPageItem& item = m_items[index.row()];
        // Compares zero-based positions, so deleting the first page also marks those after it as
        // moved: the page with index 1 then stands in row 0.
        const bool moved = item.originalPageIndex != index.row();
        // A full turn counts as no turn, so 360 shows no badge.
        const bool turned = item.rotationAngle % 360 != 0;
        switch (role) {
        case Qt::DisplayRole:
            return OrganizerModel::positionLabel(index.row());
        // The delegate paints badges and notes itself, so assistive tools learn of them through
        // this joined text.
        case Qt::AccessibleTextRole: {
            QStringList parts = {OrganizerModel::positionLabel(index.row())};
            if (moved)
                parts << OrganizerModel::movedNoteList(item.originalPageIndex);
            if (turned)
                parts << OrganizerModel::turnedBadgeList(item.rotationAngle);
            if (m_selected.contains(item.id))
                parts << QStringLiteral("✓");
            return parts.join(QStringLiteral(", "));
        }
        // The empty value means the picture is not there yet; the delegate then leaves a white
        // sheet, and pageReady() triggers the repaint.
        case Qt::DecorationRole:
            // Asking renders lazily: only pages on screen render, once per source page.
            if (const std::optional<QImage> image = m_renderer->page(item.originalPageIndex))
                return *image;
            return {};
        case kOrganizerOriginalRole:
            return item.originalPageIndex;
        case kOrganizerAngleRole:
            return item.rotationAngle;
        case kOrganizerSelectedRole:
            return m_selected.contains(item.id);
        default:
            return {};
        }
    }

private:
    PDFPageRenderer* m_renderer;
    QList<PDFPageItem> m_items;
    QSet<QUuid> m_selected;
};

namespace {

// What a page is painted from: its cell, its row, whether it is selected, the turn added to it
// and its page in the imported document.
struct OrganizerPageCell {
    QRect cell;
    int row = 0;
    bool selected = false;
    int angle = 0;
    qint64 original = 0;
};

// The values must stay in the order of the struct's fields; the structured bindings in paintRow()
// and paintCard() depend on that order too.
OrganizerPageCell organizerPageCell(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    return {option.rect, index.row(), index.data(kOrganizerSelectedRole).toBool(),
            index.data(kOrganizerAngleRole).toInt(), index.data(kOrganizerOriginalRole).toLongLong()};
}

// Paints whole cells without the style's help. applyLayout() sets the mode and card width before
// it lays the items out, since sizeHint() and paint() both read them.
class OrganizerPageDelegate : public QStyledItemDelegate {
public:
    explicit OrganizerPageDelegate(PDFPageOrganizerList* list) : QStyledItemDelegate(list), m_list(list) {}

    OrganizerViewMode mode = OrganizerViewMode::Grid;
    int cardWidth = kOrganizerCardMinWidth;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // A row takes the width it is offered but at least 200, so that its fixed slots have some
        // room.
        if (mode == OrganizerViewMode::List)
            return {std::max(200, option.rect.width()), kOrganizerRowHeight};
        return {cardWidth, kOrganizerCardHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (mode == OrganizerViewMode::List)
            paintRow(painter, option, index);
        else
            paintCard(painter, option, index);
        // Marks the page that keys act on. The ring is inset so that its line stays inside the
        // cell.
        if (option.state & QStyle::State_HasFocus && m_list->hasFocus()) {
            QColor focus = AppTheme::teal();
            focus.setAlphaF(0.5);
            painter->setPen(QPen(focus, 1, Qt::DashLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(option.rect).adjusted(1.5, 1.5, -1.5, -1.5), 10, 10);
        }
        painter->restore();
    }

private:
    using P = PDFPageOrganizerList::Part;

    // Applies the same two functions as the list's partRect(). A null result means the part is not
    // shown, and callers test for it where that can happen.
    QRect part(const QRect& cell, P which, int row) const
    {
        if (!organizerPartShown(which, mode, m_list->isEditing(), row, m_list->model()->rowCount()))
            return {};
        return organizerPartRect(cell, mode, m_list->isEditing(), which);
    }

    void paintMark(QPainter* painter, const QRect& rect, bool selected, double mutedOpacity) const
    {
        QColor muted = AppTheme::mutedInk();
        muted.setAlphaF(mutedOpacity);
        // The white disc shows through wherever the symbol is transparent, and its inset of 2
        // keeps it from showing around the edge.
        if (selected) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(Qt::white);
            painter->drawEllipse(QRectF(rect).adjusted(2, 2, -2, -2));
        }
        painter->drawImage(
            rect, SymbolImage::image(selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                     rect.size(), selected ? AppTheme::teal() : muted,
                                     painter->device()->devicePixelRatioF()));
    }

    // Paints from back to front: tint and separator, controls on the left, thumbnail, texts, then
    // the buttons on the right. The texts take the room left between thumbnail and buttons.
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        const auto [cell, row, selected, angle, original] = organizerPageCell(option, index);
        if (selected) {
            QColor fill = AppTheme::teal();
            fill.setAlphaF(0.06);
            painter->fillRect(cell, fill);
        }
        painter->setPen(QPen(QColor(0, 0, 0, 18), 1));
        painter->drawLine(cell.bottomLeft() + QPoint(10, 0), cell.bottomRight() - QPoint(10, 0));

        if (const QRect remove = part(cell, P::Delete, row); !remove.isNull()) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(AppTheme::systemRed());
            painter->drawEllipse(remove);
            painter->setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
            // The minus sign: in a circle of 22 it runs from 6 to 16, centred on 11.
            painter->drawLine(QPointF(remove.left() + 6, remove.center().y() + 0.5),
                              QPointF(remove.right() - 5, remove.center().y() + 0.5));
        }
        paintMark(painter, part(cell, P::SelectionMark, row), selected, 1.0);

        const QRect thumb = part(cell, P::Thumbnail, row);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 20));
        // The shadow lies one pixel lower and is drawn before the white sheet, so just its lower
        // edge remains visible.
        painter->drawRoundedRect(QRectF(thumb).translated(0, 1), 4, 4);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(thumb), 4, 4);
        // Limits the rounded clip to the sheet and picture; without the matching restore() the
        // outline and texts after it would be cut off.
        painter->save();
        painter->setClipPath(clip);
        painter->fillRect(thumb, Qt::white);
        // Reading this role is also what requests the picture, so a page is rendered when its row
        // is first painted.
        const QImage image = qvariant_cast<QImage>(index.data(Qt::DecorationRole));
        if (!image.isNull())
            drawOrganizerTurnedPage(painter, thumb, image, angle);
        painter->restore();
        QColor outline = AppTheme::ink();
        outline.setAlphaF(0.12);
        painter->setPen(QPen(outline, 0.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(thumb), 4, 4);

        // Texts between the thumbnail and the buttons.
        const int textLeft = thumb.right() + 13;
        // Rotate is shown in all modes, so its rectangle is a reliable right limit even in rows
        // that lack the arrows.
        const int textRight = part(cell, P::Rotate, row).left() - 8;
        const bool moved = original != row;
        const QFont labelFont = AppFont::font(AppFont::kSubheadline, QFont::Medium);
        const QFontMetrics labelMetrics(labelFont);
        const QString label = OrganizerModel::positionLabel(row);
        // With a note the two lines meet around the middle, the label ending there and the note
        // starting 2 below it; without one the label itself is centred.
        const int lineTop =
            moved ? cell.center().y() - labelMetrics.height() : cell.center().y() - labelMetrics.height() / 2;
        painter->setFont(labelFont);
        painter->setPen(AppTheme::ink());
        // Never negative, even when the row is too narrow for any text; a longer label is elided
        // to this width.
        const int labelWidth = std::min(labelMetrics.horizontalAdvance(label), std::max(0, textRight - textLeft));
        painter->drawText(QRect(textLeft, lineTop, labelWidth, labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          labelMetrics.elidedText(label, Qt::ElideRight, labelWidth));
        if (angle % 360 != 0) {
            const QFont badgeFont = AppFont::font(AppFont::kCaption2, QFont::Bold);
            const QFontMetrics badgeMetrics(badgeFont);
            const QString badge = OrganizerModel::turnedBadgeList(angle);
            // Follows the label by 6 and is centred on its line; the extra 12 and 4 are the
            // padding around the text.
            const QRect capsule(textLeft + labelWidth + 6,
                                lineTop + (labelMetrics.height() - badgeMetrics.height() - 4) / 2,
                                badgeMetrics.horizontalAdvance(badge) + 12, badgeMetrics.height() + 4);
            // The badge is left out, not shortened, when it would reach the buttons.
            if (capsule.right() < textRight) {
                QColor tint = AppTheme::teal();
                tint.setAlphaF(0.12);
                painter->setPen(Qt::NoPen);
                painter->setBrush(tint);
                painter->drawRoundedRect(capsule, capsule.height() / 2.0, capsule.height() / 2.0);
                painter->setFont(badgeFont);
                painter->setPen(AppTheme::teal());
                painter->drawText(capsule, Qt::AlignCenter, badge);
            }
        }
        if (moved) {
            const QFont noteFont = AppFont::font(AppFont::kCaption);
            const QFontMetrics noteMetrics(noteFont);
            painter->setFont(noteFont);
            painter->setPen(AppTheme::mutedInk());
            painter->drawText(QRect(textLeft, lineTop + labelMetrics.height() + 2, std::max(0, textRight - textLeft),
                                    noteMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              noteMetrics.elidedText(OrganizerModel::movedNoteList(original), Qt::ElideRight,
                                                     std::max(0, textRight - textLeft)));
        }

        QColor halo = AppTheme::accent(ToolCategory::Documents);
        halo.setAlphaF(0.10);
        const QRect rotate = part(cell, P::Rotate, row);
        painter->setPen(Qt::NoPen);
        painter->setBrush(halo);
        painter->drawEllipse(rotate);
        drawOrganizerSymbol(painter, rotate, QStringLiteral("rotate.right"), AppTheme::accent(ToolCategory::Documents),
                            14);
        // Null in the first row; the slot stays empty and the other buttons keep their columns.
        if (const QRect up = part(cell, P::Earlier, row); !up.isNull())
            drawOrganizerSymbol(painter, up, QStringLiteral("arrow.up"), AppTheme::accent(ToolCategory::Documents), 14);
        if (const QRect down = part(cell, P::Later, row); !down.isNull())
            drawOrganizerSymbol(painter, down, QStringLiteral("arrow.down"), AppTheme::accent(ToolCategory::Documents),
                                14);
        QColor handle = AppTheme::mutedInk();
        handle.setAlphaF(0.6);
        drawOrganizerSymbol(painter, part(cell, P::DragHandle, row), QStringLiteral("line.3.horizontal"), handle, 14);
    }

    // The same parts as a row, stacked: picture with badge and mark on it, one centred text line,
    // then the buttons. There is no delete button or drag handle.
    void paintCard(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        const auto [cell, row, selected, angle, original] = organizerPageCell(option, index);

        QColor background = selected ? AppTheme::teal() : QColor(Qt::white);
        background.setAlphaF(selected ? 0.08 : 0.6);
        painter->setPen(Qt::NoPen);
        painter->setBrush(background);
        painter->drawRoundedRect(QRectF(cell), 10, 10);

        const QRect thumb = part(cell, P::Thumbnail, row);
        painter->setBrush(QColor(0, 0, 0, selected ? 41 : 20));
        painter->drawRoundedRect(QRectF(thumb).translated(0, 1).adjusted(-1, -1, 1, 1), 6, 6);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(thumb), 6, 6);
        painter->save();
        painter->setClipPath(clip);
        painter->fillRect(thumb, Qt::white);
        const QImage image = qvariant_cast<QImage>(index.data(Qt::DecorationRole));
        // The inset of 2 leaves a white margin between the picture and the sheet's outline.
        if (!image.isNull())
            drawOrganizerTurnedPage(painter, QRectF(thumb).adjusted(2, 2, -2, -2), image, angle);
        painter->restore();
        painter->setBrush(Qt::NoBrush);
        painter->setPen(selected ? QPen(AppTheme::teal(), 2) : QPen(QColor(0, 0, 0, 26), 0.5));
        painter->drawRoundedRect(QRectF(thumb), 6, 6);

        // Drawn after the clip is lifted, in the corner opposite the selection mark so that the
        // two stay apart on a card of normal width.
        if (angle % 360 != 0) {
            const QFont badgeFont = AppFont::font(9, QFont::Bold);
            const QFontMetrics metrics(badgeFont);
            const QString badge = OrganizerModel::turnedBadgeGrid(angle);
            const QRect capsule(thumb.left() + 4, thumb.top() + 4, metrics.horizontalAdvance(badge) + 10,
                                metrics.height() + 2);
            painter->setPen(Qt::NoPen);
            painter->setBrush(AppTheme::teal());
            painter->drawRoundedRect(capsule, capsule.height() / 2.0, capsule.height() / 2.0);
            painter->setFont(badgeFont);
            painter->setPen(Qt::white);
            painter->drawText(capsule, Qt::AlignCenter, badge);
        }
        paintMark(painter, part(cell, P::SelectionMark, row), selected, 0.7);

        // Position and, when moved, the source page.
        const QFont labelFont = AppFont::font(AppFont::kCaption2, QFont::Bold);
        const QFont noteFont = AppFont::font(AppFont::kCaption2);
        const QString label = OrganizerModel::positionLabel(row);
        const QString note = original != row ? OrganizerModel::movedNoteGrid(original) : QString();
        const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(label);
        // The note's width includes the gap of 4 before it, and both vanish together so that a
        // label alone is truly centred.
        const int noteWidth = note.isEmpty() ? 0 : QFontMetrics(noteFont).horizontalAdvance(note) + 4;
        const QRect line(cell.left() + 4, thumb.bottom() + 1 + 6, cell.width() - 8, 16);
        // Centres label and note as one group. On a card 100 wide the line is 92; a label of 20
        // and a note of 30 + 4 start 19 in. Text too wide for the line starts at its left edge.
        int x = line.left() + std::max(0, (line.width() - labelWidth - noteWidth) / 2);
        painter->setFont(labelFont);
        painter->setPen(selected ? AppTheme::teal() : AppTheme::ink());
        painter->drawText(QRect(x, line.top(), std::min(labelWidth, line.width()), line.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, label);
        if (!note.isEmpty()) {
            x += labelWidth + 4;
            painter->setFont(noteFont);
            painter->setPen(AppTheme::mutedInk());
            painter->drawText(QRect(x, line.top(), std::max(0, line.right() - x), line.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, note);
        }
        drawOrganizerSymbol(painter, part(cell, P::Rotate, row), QStringLiteral("rotate.right"),
                            AppTheme::accent(ToolCategory::Documents), 13);
        if (const QRect left = part(cell, P::Earlier, row); !left.isNull())
            drawOrganizerSymbol(painter, left, QStringLiteral("arrow.left"), AppTheme::accent(ToolCategory::Documents),
                                13);
        if (const QRect right = part(cell, P::Later, row); !right.isNull())
            drawOrganizerSymbol(painter, right, QStringLiteral("arrow.right"),
                                AppTheme::accent(ToolCategory::Documents), 13);
    }

    // Owns this delegate as its parent and supplies the edit state, the focus and the row count.
    PDFPageOrganizerList* m_list;
};

// The move tips speak of up and down, which fits rows; in the grid the arrows point left and right
// and get no tip. An empty result makes viewportEvent() hide the tooltip.
QString organizerPartTip(PDFPageOrganizerList::Part part, OrganizerViewMode mode)
{
    using P = PDFPageOrganizerList::Part;
    switch (part) {
    case P::Rotate:
        return AppLocalization::string(QStringLiteral("旋转 90 度"));
    case P::Earlier:
        return mode == OrganizerViewMode::List ? AppLocalization::string(QStringLiteral("pdf-organizer.move-up"))
                                               : QString();
    case P::Later:
        return mode == OrganizerViewMode::List ? AppLocalization::string(QStringLiteral("pdf-organizer.move-down"))
                                               : QString();
    case P::Delete:
        return AppLocalization::string(QStringLiteral("删除"));
    case P::SelectionMark:
    case P::Thumbnail:
    case P::DragHandle:
        break;
    }
    return {};
}

} // namespace

// Renderer, model and timer have the list as parent and are deleted with it. The renderer must
// exist before the model, which keeps a pointer to it.
PDFPageOrganizerList::PDFPageOrganizerList(OrganizerModel* organizer, QWidget* parent)
    : QListView(parent), m_organizer(organizer),
      m_renderer(new PDFPageRenderer(QSize(kThumbnailWidth, kThumbnailHeight), this)),
      m_model(new OrganizerPageListModel(m_renderer, this)), m_autoScroll(new QTimer(this))
{
    setModel(m_model);
    setItemDelegate(new OrganizerPageDelegate(this));
    // The chosen pages live in the organizer's state, so Qt's own selection is off; the current
    // index serves only as the keyboard position.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Makes scroll values pixels, which the steps in autoScroll() and the position kept by sync()
    // count on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setAccessibleName(AppLocalization::string(QStringLiteral("页面整理")));
    // With steps of 12 pixels this scrolls about 300 pixels per second.
    m_autoScroll->setInterval(40);
    connect(m_autoScroll, &QTimer::timeout, this, &PDFPageOrganizerList::autoScroll);
    connect(m_renderer, &PDFPageRenderer::ready, this, [this](qint64 index) { m_model->pageReady(index); });
    // Gives the delegate its mode and card width before the first sync().
    applyLayout();
}

PDFPageOrganizerList::~PDFPageOrganizerList() = default;

// Brings the list up to the organizer's present state. Unchanged rows keep the view still; a reset
// makes it lose its place, so the scroll value is restored unless the document or mode changed.
void PDFPageOrganizerList::sync()
{
    const OrganizerModel::State& s = m_organizer->state();
    const QString document = s.inputURL.value_or(QString());
    const bool restart = document != m_shownDocument;
    if (restart) {
        m_shownDocument = document;
        // The renderer switches first, because the model's reset below leads to requests for
        // pictures, which must come from the new document.
        m_renderer->setDocument(document);
    }
    const int scroll = verticalScrollBar()->value();
    m_model->sync(s.items, s.selectedPageIds, restart);
    if (s.viewMode != m_shownMode) {
        m_shownMode = s.viewMode;
        applyLayout();
    } else if (!restart && verticalScrollBar()->value() != scroll) {
        // A reset puts the layout off until later. Without laying out now, the scroll bar's range
        // could still be too short and would cut the restored value.
        doItemsLayout();
        verticalScrollBar()->setValue(scroll);
    }
    // The number of rows or the mode may have changed, and the height follows from both.
    fitHeight();
}

// Switching drops a running drag, since a drag belongs to edit mode; the timer stops itself at its
// next tick. The repaint is needed because the marks and thumbnails of rows shift.
void PDFPageOrganizerList::setEditing(bool editing)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    m_dragging = false;
    viewport()->update();
}

void PDFPageOrganizerList::applyLayout()
{
    // The cast relies on the constructor having set this very delegate and on nobody replacing it.
    auto* delegate = static_cast<OrganizerPageDelegate*>(itemDelegate());
    delegate->mode = m_shownMode;
    if (m_shownMode == OrganizerViewMode::List) {
        setViewMode(QListView::ListMode);
        setFlow(QListView::TopToBottom);
        setWrapping(false);
        setGridSize({});
        setSpacing(0);
    } else {
        setViewMode(QListView::IconMode);
        // Cards keep their grid places; icon mode would otherwise let them be dragged about
        // freely.
        setMovement(QListView::Static);
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        setSpacing(0);
        // As many columns of at least 100 as fit, sharing the width.
        const int columns = gridColumns();
        // For a width of 460 there are 460 / 110 = 4 columns, cells of 115 and cards of 105.
        // Division leaves fewer spare pixels than there are columns.
        const int cell = gridWidth() / columns;
        delegate->cardWidth = cell - kOrganizerColumnSpacing;
        setGridSize({cell, kOrganizerCardHeight + kOrganizerRowSpacing});
    }
    doItemsLayout();
    viewport()->update();
}

int PDFPageOrganizerList::gridWidth() const
{
    // The scroll bar's room is kept whether or not it shows, so the columns do not change when it
    // comes and goes.
    return std::max(kOrganizerCardMinWidth, width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width() - 2);
}

// Never below 1, even at the minimum width, where 100 / 110 gives 0; callers divide by the result.
int PDFPageOrganizerList::gridColumns() const
{
    // Cards at least 100 wide with 10 between them: each grid cell holds a card and its gap.
    return std::max(1, gridWidth() / (kOrganizerCardMinWidth + kOrganizerColumnSpacing));
}

int PDFPageOrganizerList::preferredHeight() const
{
    const int count = m_model->rowCount();
    if (m_shownMode == OrganizerViewMode::List)
        return count * kOrganizerRowHeight + 4;
    const int columns = gridColumns();
    // Rounds up so that a part-filled last row counts: 9 pages in 4 columns give 12 / 4 = 3 rows,
    // and a height of 3 * 182 + 4 = 550.
    const int rows = (count + columns - 1) / columns;
    return rows * (kOrganizerCardHeight + kOrganizerRowSpacing) + 4;
}

void PDFPageOrganizerList::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Columns depend on the width alone. Skipping changes of height also matters because
    // fitHeight() causes them itself and would set off a new layout each time.
    if (m_shownMode == OrganizerViewMode::Grid && event->size().width() != event->oldSize().width())
        applyLayout();
    fitHeight();
}

void PDFPageOrganizerList::fitHeight()
{
    // As tall as its pages up to about a screenful; longer documents scroll inside it.
    const int height = std::clamp(preferredHeight(), 180, 620);
    // Setting the height sends another resize event, which calls this again; the comparison ends
    // that round trip.
    if (height != this->height())
        setFixedHeight(height);
}

// In viewport coordinates, so it moves with scrolling. Hidden parts and bad positions give a null
// rectangle, which contains no point, and hit tests need no extra check.
QRect PDFPageOrganizerList::partRect(int position, Part part) const
{
    if (position < 0 || position >= m_model->rowCount()
        || !organizerPartShown(part, m_shownMode, m_editing, position, m_model->rowCount()))
        return {};
    return organizerPartRect(visualRect(m_model->index(position)), m_shownMode, m_editing, part);
}

// The one place where clicks and keys become organizer calls. Some take the page's id and others
// its position, so the rows must match the organizer's order as of the last sync().
void PDFPageOrganizerList::act(int position, Part part)
{
    if (position < 0 || position >= m_model->rowCount())
        return;
    // A copy, not a reference, so it stays valid if the call below leads to the model's list being
    // replaced.
    const PDFPageItem item = m_model->items()[position];
    switch (part) {
    case Part::SelectionMark:
        m_organizer->toggleSelection(item.id);
        break;
    case Part::Thumbnail:
        m_organizer->showPreview(item.id);
        break;
    case Part::Rotate:
        m_organizer->rotatePage(position);
        break;
    case Part::Earlier:
        m_organizer->moveEarlier(position);
        break;
    case Part::Later:
        m_organizer->moveLater(position);
        break;
    case Part::Delete:
        m_organizer->deletePages({position});
        break;
    // The handle acts by dragging, so a plain click on it does nothing.
    case Part::DragHandle:
        break;
    }
}

// Only notes what was pressed; the action waits for the release. Old press data is cleared first,
// so a press outside the pages cannot act on an earlier one.
void PDFPageOrganizerList::mousePressEvent(QMouseEvent* event)
{
    m_pressRow = -1;
    m_pressPart.reset();
    m_dragging = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid())
        return QListView::mousePressEvent(event);
    // Keys go on from the page last clicked.
    setCurrentIndex(index);
    m_pressRow = index.row();
    m_pressPoint = event->position().toPoint();
    // The first hit wins, so SelectionMark has to come before Thumbnail, on which it lies in the
    // grid.
    for (const Part part : {Part::Delete, Part::SelectionMark, Part::Thumbnail, Part::Rotate, Part::Earlier,
                            Part::Later, Part::DragHandle}) {
        if (partRect(m_pressRow, part).contains(m_pressPoint)) {
            m_pressPart = part;
            break;
        }
    }
    // In edit mode a row is dragged from anywhere outside its controls.
    if (m_shownMode == OrganizerViewMode::List && m_editing && !m_pressPart)
        m_pressPart = Part::DragHandle;
    event->accept();
}

// Returns a gap between rows, from 0 to the row count, numbered with the dragged row still in
// place. The lower half of row 2 gives 3, its upper half 2.
int PDFPageOrganizerList::dropPosition(const QPoint& point) const
{
    const int count = m_model->rowCount();
    const QModelIndex index = indexAt(point);
    // Off the rows, a point above the viewport means the very start and any other the end.
    if (!index.isValid())
        return point.y() < 0 ? 0 : count;
    const QRect rect = visualRect(index);
    return point.y() > rect.center().y() ? index.row() + 1 : index.row();
}

void PDFPageOrganizerList::mouseMoveEvent(QMouseEvent* event)
{
    // Kept for autoScroll(), which runs without a mouse event of its own.
    m_lastMouse = event->position().toPoint();
    if (m_pressRow >= 0 && m_pressPart == Part::DragHandle && m_shownMode == OrganizerViewMode::List && m_editing
        && (event->buttons() & Qt::LeftButton)) {
        // Small movements do not start a drag, so a shaky click stays a click. Once begun, the
        // drag goes on even if the pointer returns to its start.
        if (!m_dragging && (m_lastMouse - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
            m_dragging = true;
        if (m_dragging) {
            m_dropRow = dropPosition(m_lastMouse);
            if (!m_autoScroll->isActive())
                m_autoScroll->start();
            viewport()->update();
        }
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

// Runs on a timer so that the list keeps scrolling while the pointer rests near an edge, when no
// move events come.
void PDFPageOrganizerList::autoScroll()
{
    // The drag can end without a release, as in setEditing(); the timer is stopped here in that
    // case.
    if (!m_dragging) {
        m_autoScroll->stop();
        return;
    }
    const int margin = 24;
    QScrollBar* bar = verticalScrollBar();
    if (m_lastMouse.y() < margin)
        bar->setValue(bar->value() - 12);
    else if (m_lastMouse.y() > viewport()->height() - margin)
        bar->setValue(bar->value() + 12);
    // After scrolling, another row lies under the resting pointer, so the drop place is worked out
    // anew.
    m_dropRow = dropPosition(m_lastMouse);
    viewport()->update();
}

void PDFPageOrganizerList::mouseReleaseEvent(QMouseEvent* event)
{
    // The press is copied and cleared before anything is called, so the organizer's reaction meets
    // a list with no drag under way.
    const int row = m_pressRow;
    const std::optional<Part> part = m_pressPart;
    const bool dragged = m_dragging;
    m_pressRow = -1;
    m_pressPart.reset();
    m_dragging = false;
    m_autoScroll->stop();
    if (event->button() != Qt::LeftButton || row < 0)
        return QListView::mouseReleaseEvent(event);
    event->accept();
    if (dragged) {
        // Taken from the release point and not from m_dropRow, which dates from the last move or
        // timer tick.
        const int destination = dropPosition(event->position().toPoint());
        m_dropRow = -1;
        viewport()->update();
        m_organizer->movePages({row}, destination);
        return;
    }
    // A click acts on the part it began and ended on; elsewhere on a row nothing happens.
    if (part && partRect(row, *part).contains(event->position().toPoint()))
        act(row, *part);
}

// Maps keys to the same parts the mouse uses and runs them through act(). Keys that match no part,
// or come without a current page, go to QListView, which handles moving about.
void PDFPageOrganizerList::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex index = currentIndex();
    const int row = index.isValid() ? index.row() : -1;
    const bool alt = event->modifiers() & Qt::AltModifier;
    std::optional<Part> part;
    switch (event->key()) {
    case Qt::Key_Space:
        part = Part::SelectionMark;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        part = Part::Thumbnail;
        break;
    case Qt::Key_R:
        part = Part::Rotate;
        break;
    case Qt::Key_Up:
    case Qt::Key_Left:
        // Arrows without Alt keep their usual meaning of changing the current page.
        if (alt)
            part = Part::Earlier;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        if (alt)
            part = Part::Later;
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Works just where the delete button is shown.
        if (m_editing && m_shownMode == OrganizerViewMode::List)
            part = Part::Delete;
        break;
    default:
        break;
    }
    if (part && row >= 0) {
        act(row, *part);
        // The current page follows its move.
        if (*part == Part::Earlier && row >= 1)
            setCurrentIndex(m_model->index(row - 1));
        else if (*part == Part::Later && row + 1 < m_model->rowCount())
            setCurrentIndex(m_model->index(row + 1));
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

// Tooltips are handled here because the parts are painted areas, not widgets with tips of their
// own.
bool PDFPageOrganizerList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        QString tip;
        if (index.isValid()) {
            for (const Part part : {Part::Delete, Part::Rotate, Part::Earlier, Part::Later})
                if (partRect(index.row(), part).contains(help->pos()))
                    tip = organizerPartTip(part, m_shownMode);
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // Handled in either case, so the base class does not show a tip of its own.
        return true;
    }
    return QListView::viewportEvent(event);
}

void PDFPageOrganizerList::paintEvent(QPaintEvent* event)
{
    // The base paints the rows first, so the drop line ends up on top of them.
    QListView::paintEvent(event);
    if (!m_dragging || m_dropRow < 0)
        return;
    // Where the dragged row will land.
    const int count = m_model->rowCount();
    // The line goes to the top of the row that will follow the drop. A drop after the last row has
    // no such row and uses that row's lower edge: with three rows, position 3 is drawn under the
    // third.
    int y = 0;
    if (m_dropRow < count)
        y = visualRect(m_model->index(m_dropRow)).top();
    else if (count > 0)
        y = visualRect(m_model->index(count - 1)).bottom() + 1;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::teal(), 2));
    painter.drawLine(QPointF(10, y), QPointF(viewport()->width() - 10, y));
}
