/*
 * Paints a check box as a sliding switch of fixed size and takes clicks anywhere in its rect,
 * while QCheckBox keeps the checked state that paintEvent reads to choose the track colour and the
 * knob's side.
 */
#include "Shared/Components/SwitchCheckBox.h"

#include "Shared/AppTheme.h"

#include <QPainter>

namespace {
constexpr QSize kTrack(40, 24);
constexpr int kKnobInset = 2;
} // namespace

SwitchCheckBox::SwitchCheckBox(QWidget* parent) : QCheckBox(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SwitchCheckBox::sizeHint() const
{
    return kTrack;
}

QSize SwitchCheckBox::minimumSizeHint() const
{
    return kTrack;
}

bool SwitchCheckBox::hitButton(const QPoint& pos) const
{
    // QCheckBox would accept clicks only on the indicator and label of the style's own layout,
    // which is not drawn here.
    return rect().contains(pos);
}

void SwitchCheckBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(QPointF(0, 0), QSizeF(kTrack))
                             .translated((width() - kTrack.width()) / 2.0, (height() - kTrack.height()) / 2.0);
    QColor fill = isChecked() ? AppTheme::teal() : QColor(120, 120, 128, 80);
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.4);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal side = track.height() - 2 * kKnobInset;
    // With a 40 × 24 widget the knob is 24 - 2 * 2 = 20 wide, so x is 2 when off and 40 - 2 - 20 =
    // 18 when on.
    const qreal x = isChecked() ? track.right() - kKnobInset - side : track.left() + kKnobInset;
    QColor knob = Qt::white;
    if (!isEnabled())
        knob = QColor(250, 250, 250);
    // The knob's shadow is the same circle half a pixel lower, so it must be painted before the
    // knob.
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawEllipse(QRectF(x, track.top() + kKnobInset + 0.5, side, side));
    p.setBrush(knob);
    p.drawEllipse(QRectF(x, track.top() + kKnobInset, side, side));
}
