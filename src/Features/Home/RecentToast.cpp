/*
 * Paints a short message with a green check mark on a dark capsule and leaves room around it for a
 * soft shadow. The layout margins and capsuleRect() both start from shadowMargins(), so the labels
 * stay inside the shape that paintEvent() draws; change that room in the one function. The
 * constructor fixes the looks, and setMessage() then swaps the text and resizes the widget.
 */
#include "Features/Home/RecentToast.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/SoftShadow.h"
#include "Shared/Components/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace {
constexpr qreal kShadowRadius = 8;
constexpr qreal kShadowOffset = 4;

// Room around the capsule for its shadow, which falls downwards.
QMargins shadowMargins()
{
    const int reach = int(SoftShadow::extent(kShadowRadius));
    // The shadow is shifted down by 4, so the bottom needs that much more than the blur's reach.
    return QMargins(reach, reach, reach, reach + int(kShadowOffset));
}
} // namespace

RecentToast::RecentToast(QWidget* parent) : QWidget(parent), m_check(new QLabel(this)), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("recent-toast"));
    // Clicks pass through to whatever the toast floats over.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);

    const int symbol = int(std::lround(AppFont::scaled(AppFont::kHeadline)));
    m_check->setObjectName(QStringLiteral("recent-toast-check"));
    m_check->setFixedSize(symbol, symbol);
    QPixmap check = QPixmap::fromImage(SymbolImage::image(
        QStringLiteral("checkmark.circle.fill"), QSize(symbol, symbol), AppTheme::systemGreen(), devicePixelRatioF()));
    m_check->setPixmap(check);

    m_text->setObjectName(QStringLiteral("recent-toast-text"));
    // Without this QLabel would guess the format, and a message containing markup could be shown
    // as rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(AppFont::font(AppFont::kSubheadline, QFont::Medium));
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_text->setPalette(palette);

    auto* row = WidgetStyle::rowLayout(this, 8, {shadowMargins() + QMargins(16, 10, 16, 10)});
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    // Ties the widget's size to the layout's size hint, so the capsule grows and shrinks with the
    // message.
    row->setSizeConstraint(QLayout::SetFixedSize);
}

void RecentToast::setMessage(const QString& message)
{
    m_text->setText(message);
    setAccessibleName(message);
    // Resizes at once, so a caller can read capsuleRect() right after setting the text.
    adjustSize();
}

QString RecentToast::message() const
{
    return m_text->text();
}

QRect RecentToast::capsuleRect() const
{
    return rect().marginsRemoved(shadowMargins());
}

void RecentToast::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(capsuleRect());
    const qreal radius = capsule.height() / 2;
    SoftShadow::paint(p, capsule, radius, AppTheme::srgb(0, 0, 0, 0.15), kShadowRadius, QPointF(0, kShadowOffset));
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::srgb(0, 0, 0, 0.85));
    p.drawRoundedRect(capsule, radius, radius);
}
