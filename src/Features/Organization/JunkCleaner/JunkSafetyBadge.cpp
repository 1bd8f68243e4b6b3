/*
 * Paints a small capsule with a dot and the title of a safety level, both in the level's colour.
 * sizeHint() and paintEvent() share the same measures, so a change to one has to be matched in the
 * other.
 */
#include "Features/Organization/JunkCleaner/JunkSafetyBadge.h"

#include "Shared/AppFont.h"
#include "Shared/Components/JunkCleanerStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kDot = 6;
constexpr int kBadgeGap = 3;
constexpr int kHorizontalInset = 6;
constexpr int kVerticalInset = 2;
} // namespace

JunkSafetyBadge::JunkSafetyBadge(JunkSafetyLevel level, QWidget* parent) : QWidget(parent), m_level(level)
{
    setObjectName(QStringLiteral("junk-safety-badge"));
    // Set before any measuring, because sizeHint() computes the width from font().
    setFont(AppFont::font(10, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(text());
    setAccessibleName(text()); // drawn, not a label: say it
}

QColor JunkSafetyBadge::color() const
{
    // Any level other than safeToClean is shown in orange.
    return m_level == JunkSafetyLevel::safeToClean ? JunkCleanerStyle::green() : JunkCleanerStyle::orange();
}

QString JunkSafetyBadge::text() const
{
    return JunkSafetyLevels::title(m_level);
}

QSize JunkSafetyBadge::sizeHint() const
{
    const QFontMetrics metrics(font());
    // For a text 40 wide and 12 high this gives 12 + 6 + 3 + 40 = 61 by 4 + 12 = 16.
    return {kHorizontalInset * 2 + kDot + kBadgeGap + metrics.horizontalAdvance(text()),
            kVerticalInset * 2 + metrics.height()};
}

void JunkSafetyBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tone = color();
    // A copy takes the low opacity, so the dot and text keep the full tone.
    QColor fill = tone;
    fill.setAlphaF(0.12);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(capsule, fill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tone);
    painter.drawEllipse(QRectF(kHorizontalInset, (height() - kDot) / 2.0, kDot, kDot));
    painter.setPen(tone);
    // The text starts at 6 + 6 + 3 = 15, just past the dot and its gap.
    painter.drawText(QRect(kHorizontalInset + kDot + kBadgeGap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}
