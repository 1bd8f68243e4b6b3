/*
 * Paints a category chip by hand and measures it to match. setState() stores the count and the
 * chosen flag and asks for a new layout and a repaint; sizeHint() and paintEvent() then run
 * through the same paddings, fonts and widths from left to right. A gap or font changed in one has
 * to be changed in the other, or the content no longer fits the chip.
 */
#include "Features/Home/RecentFilterChip.h"

#include "Features/Home/RecentFileDescription.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QColor faded(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

RecentFilterChip::RecentFilterChip(ProcessedFileCategory category, QWidget* parent)
    : QAbstractButton(parent), m_category(category)
{
    setObjectName(QStringLiteral("recent-filter-") + ProcessedFileCategories::rawValue(category));
    setCursor(Qt::PointingHandCursor);
    // In a Qt button text an ampersand marks a shortcut key, so the title is stored escaped.
    // Measuring and painting both read it back through ButtonText::shown().
    setText(ButtonText::escaped(ProcessedFileCategories::title(category)));
}

void RecentFilterChip::setState(int count, bool chosen)
{
    if (m_count == count && m_chosen == chosen)
        return;
    m_count = count;
    m_chosen = chosen;
    // Both values affect the width: the chosen title is bolder, a count going from 9 to 10 gains a
    // digit, and one going from 0 to 1 adds the whole badge. A repaint alone would keep the old
    // width.
    updateGeometry();
    update();
}

QSize RecentFilterChip::sizeHint() const
{
    const QFontMetrics title(AppFont::font(13, m_chosen ? QFont::DemiBold : QFont::Medium));
    // Padding, symbol, gap, title, padding. A title 50 wide gives 91; a count 7 wide adds 6 + 7 +
    // 10, which makes 114.
    int width = 12 + 11 + 6 + title.horizontalAdvance(ButtonText::shown(text())) + 12;
    if (m_count >= 1)
        width += 6 + QFontMetrics(AppFont::font(11, QFont::Bold)).horizontalAdvance(QString::number(m_count)) + 10;
    return QSize(width, std::max(title.height(), 16) + 14);
}

void RecentFilterChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = AppTheme::accent(ToolCategory::Organization);
    const QColor content = m_chosen ? QColor(Qt::white) : AppTheme::ink();
    // The inset of half a pixel keeps the one-pixel border wholly inside the widget instead of
    // cutting it at the edge.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    painter.setPen(m_chosen ? QPen(Qt::NoPen) : QPen(faded(AppTheme::ink(), 0.08), 1));
    painter.setBrush(m_chosen ? accent : QColor(Qt::white));
    painter.drawRoundedRect(capsule, radius, radius);

    qreal x = 12;
    const qreal mid = height() / 2.0;
    painter.drawImage(QRectF(x, mid - 5.5, 11, 11),
                      SymbolImage::image(RecentFileDescription::categorySymbol(m_category), QSize(11, 11), content,
                                         devicePixelRatioF()));
    x += 11 + 6;
    const QFont titleFont = AppFont::font(13, m_chosen ? QFont::DemiBold : QFont::Medium);
    painter.setFont(titleFont);
    painter.setPen(content);
    const QString title = ButtonText::shown(text());
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title);
    painter.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    x += titleWidth + 6;
    // The same test as in sizeHint(); with a different one the badge would be drawn where no room
    // was reserved, or room would stay empty.
    if (m_count >= 1) {
        const QFont countFont = AppFont::font(11, QFont::Bold);
        const QString number = QString::number(m_count);
        const QFontMetrics metrics(countFont);
        // The number gets 5 pixels on either side and 1 above and below, centred on the chip's
        // middle line.
        const QRectF badge(x, mid - metrics.height() / 2.0 - 1, metrics.horizontalAdvance(number) + 10,
                           metrics.height() + 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_chosen ? faded(Qt::white, 0.25) : faded(AppTheme::ink(), 0.06));
        painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        painter.setFont(countFont);
        painter.setPen(content);
        painter.drawText(badge, Qt::AlignCenter, number);
    }
}
