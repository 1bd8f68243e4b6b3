#include "Features/Home/SidebarItemButton.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/Components/ButtonText.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

SidebarItemButton::SidebarItemButton(const QString& title, const QString& systemImage,
                                           const IconGradient& gradient, std::optional<int> count,
                                           const QKeySequence& shortcut, QWidget* parent)
    : QAbstractButton(parent), m_systemImage(systemImage), m_gradient(gradient), m_count(count)
{
    setText(ButtonText::escaped(title));
    setToolTip(shortcut.isEmpty() ? title : title + QStringLiteral("  (") +
                                                shortcut.toString(QKeySequence::NativeText) + u')');
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarItemButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize SidebarItemButton::sizeHint() const
{
    const QFontMetrics fm(AppFont::font(13));
    return QSize(200, std::max(int(AppFont::scaled(22)), fm.height()) + 10);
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
    if (hasFocus() && !m_selected) {
        p.setPen(QPen(AppTheme::teal(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 7, 7);
    }

    // Icon tile with a soft shadow.
    const double tile = AppFont::scaled(22);
    const QRectF tileRect(8, (r.height() - tile) / 2.0, tile, tile);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, int(255 * 0.12)));
    p.drawRoundedRect(tileRect.translated(0, 1), 6, 6);
    QLinearGradient g(tileRect.topLeft(), tileRect.bottomRight());
    g.setColorAt(0, m_gradient.first);
    g.setColorAt(1, m_gradient.second);
    p.setBrush(g);
    p.drawRoundedRect(tileRect, 6, 6);
    const double glyph = AppFont::scaled(12);
    const QImage symbol = SymbolImage::image(m_systemImage, QSize(int(glyph), int(glyph)), Qt::white, devicePixelRatioF());
    p.drawImage(QPointF(tileRect.center().x() - glyph / 2.0, tileRect.center().y() - glyph / 2.0), symbol);

    double right = r.width() - 8;
    // Count capsule.
    if (m_count) {
        const QFont countFont = AppFont::font(11, QFont::Medium);
        const QFontMetricsF fm(countFont);
        const QString text = QString::number(*m_count);
        const double w = fm.horizontalAdvance(text) + 12;
        const double h = fm.height() + 3;
        const QRectF capsule(right - w, (r.height() - h) / 2.0, w, h);
        p.setBrush(m_selected ? QColor(255, 255, 255, int(255 * 0.22)) : QColor(0, 0, 0, int(255 * 0.06)));
        p.drawRoundedRect(capsule, h / 2.0, h / 2.0);
        p.setFont(countFont);
        p.setPen(m_selected ? QColor(255, 255, 255, int(255 * 0.9)) : AppTheme::mutedInk());
        p.drawText(capsule, Qt::AlignCenter, text);
        right = capsule.left() - 8;
    }

    // Title, one line.
    const QFont titleFont = AppFont::font(13, m_selected ? QFont::DemiBold : QFont::Normal);
    p.setFont(titleFont);
    p.setPen(m_selected ? QColor(Qt::white) : AppTheme::ink());
    const double left = tileRect.right() + 10;
    const QRectF textRect(left, 0, std::max(0.0, right - left), r.height());
    p.drawText(
        textRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(titleFont).elidedText(ButtonText::shown(text()), Qt::ElideRight, textRect.width()));
}
