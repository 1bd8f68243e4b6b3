/*
 * Draws one sidebar row by hand and leaves clicks, focus and accessibility to QAbstractButton. The
 * geometry comes from parts(), which titleFont(), shownTitle() and paintEvent() share, so
 * measuring and drawing agree on the room for the title. A click does not select the row: the
 * owner calls setSelected() when the page is shown, and that flag decides the colours and the
 * title's weight.
 */
#include "Features/Home/SidebarItemButton.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/Components/ButtonText.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

SidebarItemButton::SidebarItemButton(const QString& title, const QString& systemImage, const IconGradient& gradient,
                                     std::optional<int> count, const QKeySequence& shortcut, QWidget* parent)
    : QAbstractButton(parent), m_systemImage(systemImage), m_gradient(gradient), m_count(count)
{
    // Button text treats an ampersand as a mnemonic mark, so the title is stored escaped and goes
    // through ButtonText::shown() before it is measured or drawn.
    setText(ButtonText::escaped(title));
    setToolTip(shortcut.isEmpty() ? title
                                  : title + QStringLiteral("  (") + shortcut.toString(QKeySequence::NativeText) + u')');
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The rows are one radio group: the shown page's row is the checked one and the group's
    // Tab stop, the arrow keys move between pages.
    setCheckable(true);
    // Exclusivity works among buttons with the same parent, so the rows have to end up in one
    // container.
    setAutoExclusive(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarItemButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // Qt refuses to uncheck the checked button of an exclusive group, so the old row may stay
    // checked until the new one is checked and takes over. Painting therefore relies on
    // m_selected, and the order in which rows are updated does not matter.
    setChecked(selected);
    update();
}

QSize SidebarItemButton::sizeHint() const
{
    const QFontMetrics fm(AppFont::font(13));
    // The row is as high as the taller of tile and text line, plus 10: at a scale of 1, a 22 tile
    // and an 18 high line give 32. The width is a starting hint, since the row expands
    // horizontally.
    return QSize(200, std::max(int(AppFont::scaled(22)), fm.height()) + 10);
}

void SidebarItemButton::nextCheckState()
{
    // A press asks for the page; the sidebar checks the row once the page is shown.
}

void SidebarItemButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarItemButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

QFont SidebarItemButton::titleFont() const
{
    if (!m_selected)
        return AppFont::font(13, QFont::Normal);
    // The selected row's heavier title steps down in weight before it would be cut, so a long
    // name ("Cleanup & Maintenance") stays whole at the sidebar's usual width.
    const QString title = ButtonText::shown(text());
    // parts() must not call titleFont() in turn, or the two would recurse without end.
    const double room = parts().title.width();
    for (const QFont::Weight weight : {QFont::DemiBold, QFont::Medium}) {
        const QFont font = AppFont::font(13, weight);
        if (QFontMetricsF(font).horizontalAdvance(title) <= room)
            return font;
    }
    // Even the normal weight may be too wide here; shownTitle() then cuts it with an ellipsis.
    return AppFont::font(13, QFont::Normal);
}

namespace {
QFont sidebarCountFont()
{
    return AppFont::font(11, QFont::Medium);
}
} // namespace

SidebarItemButton::Parts SidebarItemButton::parts() const
{
    const QRectF r = QRectF(rect());
    Parts parts;
    const double tile = AppFont::scaled(22);
    parts.tile = QRectF(8, (r.height() - tile) / 2.0, tile, tile);
    // Works inwards from the right edge. In a row 200 wide at a scale of 1, the tile spans 8 to 30
    // and the title starts at 40. Without a count it ends at 192; with a capsule 26 wide, which
    // starts at 166, it ends at 158.
    double right = r.width() - 8;
    if (m_count) {
        const QFontMetricsF fm(sidebarCountFont());
        const double w = fm.horizontalAdvance(QString::number(*m_count)) + 12;
        const double h = fm.height() + 3;
        parts.capsule = QRectF(right - w, (r.height() - h) / 2.0, w, h);
        right = parts.capsule->left() - 8;
    }
    const double left = parts.tile.right() + 10;
    // In a very narrow row the right limit can fall left of the start; the width then becomes 0
    // instead of negative.
    parts.title = QRectF(left, 0, std::max(0.0, right - left), r.height());
    return parts;
}

QString SidebarItemButton::shownTitle() const
{
    return QFontMetricsF(titleFont()).elidedText(ButtonText::shown(text()), Qt::ElideRight, parts().title.width());
}

void SidebarItemButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());

    // Background.
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::teal());
        p.drawRoundedRect(r, 7, 7);
    } else if (m_hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, int(255 * 0.06)));
        p.drawRoundedRect(r, 7, 7);
    }

    const Parts parts = this->parts();
    // Icon tile with a soft shadow.
    const QRectF tileRect = parts.tile;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, int(255 * 0.12)));
    // The shadow is the tile's own shape moved down by one and painted first, so just its lower
    // edge shows.
    p.drawRoundedRect(tileRect.translated(0, 1), 6, 6);
    QLinearGradient g(tileRect.topLeft(), tileRect.bottomRight());
    g.setColorAt(0, m_gradient.first);
    g.setColorAt(1, m_gradient.second);
    p.setBrush(g);
    p.drawRoundedRect(tileRect, 6, 6);
    const double glyph = AppFont::scaled(12);
    const QImage symbol =
        SymbolImage::image(m_systemImage, QSize(int(glyph), int(glyph)), Qt::white, devicePixelRatioF());
    p.drawImage(QPointF(tileRect.center().x() - glyph / 2.0, tileRect.center().y() - glyph / 2.0), symbol);

    // Count capsule.
    if (parts.capsule) {
        const QRectF capsule = *parts.capsule;
        // The pen is still off from the tile, so the capsule gets no outline; the number needs its
        // own pen afterwards.
        p.setBrush(m_selected ? QColor(255, 255, 255, int(255 * 0.22)) : QColor(0, 0, 0, int(255 * 0.06)));
        p.drawRoundedRect(capsule, capsule.height() / 2.0, capsule.height() / 2.0);
        p.setFont(sidebarCountFont());
        p.setPen(m_selected ? QColor(255, 255, 255, int(255 * 0.9)) : AppTheme::mutedInk());
        p.drawText(capsule, Qt::AlignCenter, QString::number(*m_count));
    }

    // Title, one line.
    p.setFont(titleFont());
    p.setPen(m_selected ? QColor(Qt::white) : AppTheme::ink());
    // The painter's font has to be the one shownTitle() measures with, or the cut text would not
    // match the room.
    p.drawText(parts.title, Qt::AlignVCenter | Qt::AlignLeft, shownTitle());
}
