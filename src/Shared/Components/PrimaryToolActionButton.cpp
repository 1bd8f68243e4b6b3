/*
 * Paints and runs a wide tinted push button whose symbol gives way to a spinner while work is
 * under way. Two flags, action disabled and loading, meet in applyState(), which derives the
 * enabled state and starts or stops the spinner animation; showing the widget runs it again and
 * hiding the widget stops the animation. The size hints and paintEvent() rely on the same icon
 * side, gap and 32-pixel side allowance, so a change to one of these must be made in both.
 */
#include "Shared/Components/PrimaryToolActionButton.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kActionVPadding = 10;
constexpr int kActionSpacing = 8;
constexpr qreal kActionCorner = 8;
constexpr qreal kDimmedOpacity = 0.6;
} // namespace

PrimaryToolActionButton::PrimaryToolActionButton(const QString& title, const QString& systemImage, const QColor& tint,
                                                 QWidget* parent)
    : QAbstractButton(parent), m_systemImage(systemImage), m_tint(tint), m_spinner(WidgetStyle::spinnerTurn(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFont(AppFont::font(14, QFont::DemiBold));
    setTitle(title);

    connect(m_spinner, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));

    // The action is looked up at press time, so setAction() may replace it later without a new
    // connection.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

PrimaryToolActionButton* PrimaryToolActionButton::named(const QString& name, const QString& title,
                                                        const QString& systemImage, const QColor& tint,
                                                        std::function<void()> action, QWidget* parent)
{
    auto* button = new PrimaryToolActionButton(title, systemImage, tint, parent);
    button->setObjectName(name);
    button->setAction(std::move(action));
    return button;
}

void PrimaryToolActionButton::setTitle(const QString& title)
{
    m_titleKey = title;
    // A button made before its screen names it has no key to look up yet.
    setText(title.isEmpty() ? QString() : ButtonText::escaped(AppLocalization::string(title)));
    updateGeometry();
    update();
}

void PrimaryToolActionButton::setTitleText(const QString& text)
{
    // Shown as given: there is no key behind a filled-in title.
    m_titleKey.clear();
    setText(ButtonText::escaped(text));
    updateGeometry();
    update();
}

void PrimaryToolActionButton::setSystemImage(const QString& systemImage)
{
    repaintWith(m_systemImage, systemImage);
}

void PrimaryToolActionButton::setTint(const QColor& tint)
{
    repaintWith(m_tint, tint);
}

void PrimaryToolActionButton::setActionDisabled(bool disabled)
{
    restyleWith(m_actionDisabled, disabled);
}

void PrimaryToolActionButton::setLoading(bool loading)
{
    restyleWith(m_loading, loading);
}

// The enabled state is rebuilt from the two flags here, so a direct setEnabled() from outside
// lasts only until the next flag change or show.
void PrimaryToolActionButton::applyState()
{
    // A disabled widget gets no presses, keyboard activation or focus.
    setEnabled(!m_actionDisabled && !m_loading);
    // Loading set before the button is on screen starts nothing yet; showEvent() comes back here
    // once it is visible.
    if (m_loading && isVisible())
        m_spinner->start();
    else
        m_spinner->stop();
    update();
}

int PrimaryToolActionButton::iconSide() const
{
    // A 14-pixel font gives 16.1, rounded to 16.
    return int(std::lround(font().pixelSize() * 1.15));
}

QSize PrimaryToolActionButton::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const int content = iconSide() + kActionSpacing + fm.horizontalAdvance(ButtonText::shown(text()));
    return QSize(content + 32, std::max(fm.height(), iconSide()) + 2 * kActionVPadding);
}

QSize PrimaryToolActionButton::minimumSizeHint() const
{
    // The label may be elided away, so only the icon and the side margins are asked for.
    return QSize(iconSide() + 32, sizeHint().height());
}

void PrimaryToolActionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(kDimmedOpacity);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? m_tint.darker(110) : m_tint);
    p.drawRoundedRect(QRectF(rect()), kActionCorner, kActionCorner);

    const QFontMetrics fm = fontMetrics();
    const int icon = iconSide();
    // At width 200 with a 16-pixel icon, 200 - 32 - 16 - 8 leaves 144 for the label; the clamp
    // keeps a very narrow button from asking for a negative width.
    const int available = std::max(0, width() - 32 - icon - kActionSpacing);
    const QString label = fm.elidedText(ButtonText::shown(text()), Qt::ElideRight, available);
    const int content = icon + kActionSpacing + fm.horizontalAdvance(label);
    const qreal left = (width() - content) / 2.0;
    const QRectF iconRect(left, (height() - icon) / 2.0, icon, icon);

    if (m_loading) {
        // An indeterminate spinner: a three-quarter arc turning.
        const qreal inset = icon * 0.12;
        // The pen is 0.13 of the icon wide and straddles the path, so the 0.12 inset keeps its
        // outer half (0.065) inside the icon's square.
        const QRectF arc = iconRect.adjusted(inset, inset, -inset, -inset);
        QPen track(QColor(255, 255, 255, 70), icon * 0.13, Qt::SolidLine, Qt::RoundCap);
        p.setPen(track);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(arc);
        QPen pen(Qt::white, icon * 0.13, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise; the minus sign makes
        // a rising value turn clockwise, and 100 * 16 spans 100 degrees.
        const int start = int(-m_spinner->currentValue().toDouble() * 16);
        p.drawArc(arc, start, 100 * 16);
    } else {
        p.drawImage(iconRect, SymbolImage::image(m_systemImage, QSize(icon, icon), Qt::white, devicePixelRatioF()));
    }
    // NoPen is still set after the symbol branch and would leave the title undrawn.
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(QRectF(iconRect.right() + kActionSpacing, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
               label);
}

void PrimaryToolActionButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

void PrimaryToolActionButton::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    applyState();
}

void PrimaryToolActionButton::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    m_spinner->stop();
}
