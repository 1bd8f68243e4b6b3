/*
 * Draws a history record straight onto the view and works out from the same rectangles which part
 * the mouse is on. cardRect() and partRect() hold the geometry of the card and its controls, and
 * painting, clicks and tool tips go through them, so what is drawn and what reacts stay in step.
 * Record and thumbnail come through model roles, while the selection mode is asked of the
 * controller at the time of the call. A click leaves as a signal; the delegate changes no record.
 */
#include "Features/Home/RecentFileRow.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Features/Home/FileThumbnailView.h"
#include "Features/Home/RecentFileDescription.h"
#include "Features/Home/RecentItemsController.h"
#include "Features/Home/RecentItemsListModel.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

QColor tinted(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// The role carries a bare pointer wrapped as void*. An index without that data yields null, which
// paint() tests for. The pointer is borrowed for the call and must not be kept.
ProcessedItem* recordAt(const QModelIndex& index)
{
    return static_cast<ProcessedItem*>(index.data(RecentItemsListModel::ItemRole).value<void*>());
}

// The tool tips of the row's action buttons (the check mark's depends on the selection).
constexpr EnumText<RecentFileRow::Part> recentRowActionKeys[] = {
    {RecentFileRow::Part::Reveal, u"result.reveal-finder"},
    {RecentFileRow::Part::Share, u"result.share"},
    {RecentFileRow::Part::More, u"recent.more-actions"},
};

} // namespace

RecentFileRow::RecentFileRow(RecentItemsController* controller, QObject* parent)
    : QStyledItemDelegate(parent), m_controller(controller)
{
}

// The height is 74 for the card plus 10 for the gap beneath it, 84 in all. The width is nominal,
// since drawing uses the rectangle the view hands over.
QSize RecentFileRow::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(320, kHeight + kSpacing);
}

// Leaves out the gap at the bottom of the row, so a click there counts as Part::None.
QRect RecentFileRow::cardRect(const QRect& rect) const
{
    return QRect(rect.left(), rect.top(), rect.width(), kHeight);
}

// Places the controls from the right edge inwards, 14 pixels from the card's edge and 8 apart. For
// a row at (0, 0) of 320 by 84, the card's right() is 319 and right is 305: More spans x 272 to
// 305, Share 230 to 263 and Reveal 188 to 221, with y from 20 to 53.
QRect RecentFileRow::partRect(const QRect& rect, Part part) const
{
    const QRect card = cardRect(rect);
    // QRect::center() rounds down and right() is the last pixel inside, hence the added ones here
    // and below. With a centre of 36 the top is 20, which leaves 20 pixels above and below the
    // button.
    const int top = card.center().y() - kButton / 2 + 1;
    const int right = card.right() - 14;
    switch (part) {
    // Check takes the same place as More. The two do not clash because partAt() and paint() use
    // one or the other according to the selection mode.
    case Part::Check:
        return QRect(right - kButton + 1, top, kButton, kButton);
    case Part::More:
        return QRect(right - kButton + 1, top, kButton, kButton);
    case Part::Share:
        return QRect(right - 2 * kButton - 8 + 1, top, kButton, kButton);
    case Part::Reveal:
        return QRect(right - 3 * kButton - 16 + 1, top, kButton, kButton);
    case Part::Card:
    case Part::None:
        break;
    }
    // Card and None have no control, and an empty rectangle contains no point.
    return {};
}

// The check mark is named after what a click will do, so a selected row offers to deselect. Card
// and None are not in the table and give an empty text.
QString RecentFileRow::partTitle(Part part, bool selected)
{
    if (part == Part::Check)
        return AppLocalization::string(selected ? QStringLiteral("recent.deselect")
                                                : QStringLiteral("recent.select-file"));
    const QString key = EnumTexts::text(recentRowActionKeys, part);
    return key.isEmpty() ? QString() : AppLocalization::string(key);
}

// The controls lie inside the card, so they are tested before Card is returned. Controls of the
// other mode are not reported: while selecting, a click where Share would be counts as the card.
RecentFileRow::Part RecentFileRow::partAt(const QRect& rect, const QPoint& position) const
{
    if (!cardRect(rect).contains(position))
        return Part::None;
    if (m_controller->isSelecting()) {
        if (partRect(rect, Part::Check).contains(position))
            return Part::Check;
    } else {
        for (Part part : {Part::Reveal, Part::Share, Part::More})
            if (partRect(rect, part).contains(position))
                return part;
    }
    return Part::Card;
}

void RecentFileRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    ProcessedItem* item = recordAt(index);
    if (!item)
        return;
    // The null test comes before this line, so that a save() is matched by the restore() at the
    // end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect(option.rect);
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;

    QPainterPath shape;
    shape.addRoundedRect(QRectF(card), 18, 18);
    painter->fillPath(shape, Qt::white);
    if (option.state & QStyle::State_MouseOver)
        painter->fillPath(shape, tinted(AppTheme::ink(), 0.02));
    // The row the keyboard is on.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(tinted(AppTheme::accent(ToolCategory::Organization), 0.7), 2));
        painter->drawPath(shape);
        // Drops the focus outline's pen so that it does not carry over into the drawing that
        // follows.
        painter->setPen(Qt::NoPen);
    }

    const QColor tint = RecentFileDescription::iconTint(*item);
    const QString icon = RecentFileDescription::iconSystemName(*item);
    const QRectF thumb(card.left() + 14, card.center().y() - FileThumbnailView::kSize / 2.0 + 0.5,
                       FileThumbnailView::kSize, FileThumbnailView::kSize);
    // Without a thumbnail the role gives a null image; the symbol and tint are passed along with
    // it.
    FileThumbnailView::paint(painter, thumb, index.data(RecentItemsListModel::ThumbnailRole).value<QImage>(), icon,
                             tint);

    const bool selecting = m_controller->isSelecting();
    // The text ends before the leftmost control of the current mode. In a row 320 wide that is x
    // 188 normally and 272 while selecting, so the text gains 84 pixels.
    const int trailingLeft =
        selecting ? partRect(option.rect, Part::Check).left() : partRect(option.rect, Part::Reveal).left();
    const int textLeft = int(thumb.right()) + 12;
    // In a very narrow row the difference could be zero or negative; eliding and drawing then
    // still get a width of 10.
    const int textWidth = std::max(10, trailingLeft - 4 - textLeft);

    const QFont titleFont = AppFont::font(13, QFont::DemiBold);
    const QFont nameFont = AppFont::font(12);
    const QFont metaFont = AppFont::font(11);
    const QFontMetrics titleMetrics(titleFont), nameMetrics(nameFont), metaMetrics(metaFont);
    // The 6 stands for the two gaps of 3 added to y below. With line heights of 16, 15 and 14 the
    // block is 51 high, and with a centre of 36 the first line starts at 11.
    const int block = titleMetrics.height() + nameMetrics.height() + metaMetrics.height() + 6;
    int y = card.center().y() - block / 2;

    painter->setFont(titleFont);
    painter->setPen(AppTheme::ink());
    painter->drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(RecentFileDescription::operationTitle(*item), Qt::ElideRight, textWidth));
    y += titleMetrics.height() + 3;
    painter->setFont(nameFont);
    painter->setPen(AppTheme::mutedInk());
    // Elided in the middle to keep both the start of the name and its extension; the other two
    // lines lose their end.
    painter->drawText(QRect(textLeft, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(item->fileName(), Qt::ElideMiddle, textWidth));
    y += nameMetrics.height() + 3;
    painter->setFont(metaFont);
    painter->setPen(tinted(AppTheme::mutedInk(), 0.85));
    const QString meta = RecentFileDescription::metadataLine(item->fileSize(), item->createdAt());
    painter->drawText(QRect(textLeft, y, textWidth, metaMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      metaMetrics.elidedText(meta, Qt::ElideRight, textWidth));

    const QColor accent = AppTheme::accent(ToolCategory::Organization);
    // Captures by reference, which holds because the lambda is used only within this call. It
    // leaves its pen and brush set; restore() puts the earlier ones back.
    auto roundButton = [&](Part part, const QString& symbol, const QColor& color, const QColor& fill) {
        const QRectF r = partRect(option.rect, part);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawEllipse(r);
        painter->drawImage(QRectF(r.center() - QPointF(7.5, 7.5), QSizeF(15, 15)),
                           SymbolImage::image(symbol, QSize(15, 15), color, dpr));
    };
    if (selecting) {
        // Selection goes by file path, the same key the controller keeps in its set.
        const bool selected = m_controller->isSelected(item->filePath());
        const QRectF r = partRect(option.rect, Part::Check);
        const QString symbol = selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
        painter->drawImage(QRectF(r.center() - QPointF(11, 11), QSizeF(22, 22)),
                           SymbolImage::image(symbol, QSize(22, 22), selected ? accent : AppTheme::mutedInk(), dpr));
    } else {
        roundButton(Part::Reveal, QStringLiteral("folder"), accent, tinted(accent, 0.08));
        const QColor blue = AppTheme::srgb(0.18, 0.48, 0.96);
        roundButton(Part::Share, QStringLiteral("square.and.arrow.up"), blue, tinted(blue, 0.08));
        roundButton(Part::More, QStringLiteral("ellipsis"), AppTheme::mutedInk(), tinted(AppTheme::ink(), 0.05));
    }
    painter->restore();
}

// Acts on the release of a button, and the position at that moment decides the part. Other events
// return false without reaching the base class, so its own handling of check boxes does not run.
bool RecentFileRow::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const Part part = partAt(option.rect, mouse->position().toPoint());
            if (part != Part::None) {
                // partRect() has no rectangle for the card itself, so a click on the card is
                // anchored at the card's lower left corner.
                const QRect r = part == Part::Card ? cardRect(option.rect) : partRect(option.rect, part);
                const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
                // Row rectangles are relative to the viewport, not to the view, whose frame or
                // headers would shift the point.
                const QPoint anchor = view ? view->viewport()->mapToGlobal(r.bottomLeft()) : r.bottomLeft();
                Q_EMIT activated(index, part, anchor);
                return true;
            }
        } else if (mouse->button() == Qt::RightButton && cardRect(option.rect).contains(mouse->position().toPoint())) {
            // A right click works anywhere on the card, controls included, but not in the gap
            // between rows.
            Q_EMIT contextMenuRequested(index, mouse->globalPosition().toPoint());
            return true;
        }
    }
    return false;
}

bool RecentFileRow::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                              const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip) {
        const Part part = partAt(option.rect, event->pos());
        const QString title = partTitle(part, index.data(RecentItemsListModel::SelectedRole).toBool());
        if (!title.isEmpty()) {
            // The rectangle ties the tip to its control: it disappears once the pointer leaves it.
            // Card and gap have no title and go on to the base class.
            QToolTip::showText(event->globalPos(), title, view->viewport(), partRect(option.rect, part));
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
