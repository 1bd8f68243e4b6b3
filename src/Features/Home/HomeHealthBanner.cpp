/*
 * Turns a monitor sample into one banner with a symbol, a title, a detail line and sometimes a
 * button. setSnapshot() reduces the sample to its banner figures, stops if they are the ones
 * already shown, and otherwise derives the banner from them and restyles the whole strip. The kind
 * it stores also decides which signal a click on the button sends.
 */
#include "Features/Home/HomeHealthBanner.h"

#include "Core/Models/RawValue.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"
#include "Shared/MonitorDisplay.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

using BannerKind = HomeDashboardDisplay::Banner::Kind;

QColor bannerColor(BannerKind kind)
{
    switch (kind) {
    case BannerKind::disk:
        return MonitorDisplay::orange();
    case BannerKind::memory:
        return MonitorDisplay::red();
    case BannerKind::healthy:
        return MonitorDisplay::green();
    case BannerKind::unreadable:
        return MonitorDisplay::gray();
    }
    // Reached only by a value outside the cases above. Green goes with the checkmark that
    // bannerSymbol() falls back to. The switch has no default, so a compiler can warn about a kind
    // that was added but not handled.
    return MonitorDisplay::green();
}

constexpr EnumText<BannerKind> homeBannerSymbols[] = {
    {BannerKind::disk, u"exclamationmark.triangle.fill"},
    {BannerKind::memory, u"flame.fill"},
    {BannerKind::healthy, u"checkmark.seal.fill"},
    {BannerKind::unreadable, u"questionmark.circle.fill"},
};

QString bannerSymbol(BannerKind kind)
{
    const QString name = EnumTexts::text(homeBannerSymbols, kind);
    return name.isEmpty() ? QStringLiteral("checkmark.seal.fill") : name;
}

} // namespace

// The frame starts without fill or outline and the labels without text; setSnapshot() supplies all
// of them.
HomeHealthBanner::HomeHealthBanner(QWidget* parent) : HomeCardFrame(Qt::transparent, Qt::NoBrush, 1, 10, parent)
{
    setObjectName(QStringLiteral("home-health-banner"));
    auto* row = WidgetStyle::rowLayout(this, 12, {14, 10, 14, 10});
    m_symbol = new QLabel(this);
    row->addWidget(m_symbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = WidgetStyle::textLabel({}, AppFont::font(12, QFont::Bold), AppTheme::ink(), this);
    m_title->setObjectName(QStringLiteral("home-banner-title"));
    m_title->setWordWrap(true);
    m_detail = WidgetStyle::textLabel({}, AppFont::font(11), AppTheme::mutedInk(), this);
    m_detail->setObjectName(QStringLiteral("home-banner-detail"));
    m_detail->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    m_action = new QPushButton(this);
    m_action->setObjectName(QStringLiteral("home-banner-action"));
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setFont(AppFont::font(11, QFont::Bold));
    // One connection serves every kind, because the kind is looked up at the click. For the other
    // two kinds a click would send nothing.
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_kind == BannerKind::disk)
            emit cleanRequested();
        else if (m_kind == BannerKind::memory)
            emit boostRequested();
    });
    row->addWidget(m_action);
}

void HomeHealthBanner::setSnapshot(const SystemResourceSnapshot& snapshot)
{
    const HomeDashboardDisplay::BannerFigures figures = HomeDashboardDisplay::bannerFigures(snapshot);
    // The first call always gets past this, as an empty optional equals no value. Later, samples
    // that differ only in readings outside the figures end here.
    if (m_shown == figures)
        return;
    m_shown = figures;
    const HomeDashboardDisplay::Banner banner = HomeDashboardDisplay::banner(figures);
    m_kind = banner.kind;
    const QColor color = bannerColor(banner.kind);
    const bool alert = banner.kind == BannerKind::disk || banner.kind == BannerKind::memory;
    // Alerts are outlined; the calm banners are a plain tinted strip.
    setColors(AppTheme::srgb(color.redF(), color.greenF(), color.blueF(), alert ? 0.08 : 0.07),
              alert ? QBrush(AppTheme::srgb(color.redF(), color.greenF(), color.blueF(), 0.20)) : QBrush(Qt::NoBrush));
    // Set on each change because the banner can go either way: an alert gets 10 above and below
    // and a 16 point symbol, a calm banner 8 and 14.
    layout()->setContentsMargins(14, alert ? 10 : 8, 14, alert ? 10 : 8);
    const int side = alert ? 16 : 14;
    QPixmap pixmap = QPixmap::fromImage(
        SymbolImage::image(bannerSymbol(banner.kind), QSize(side, side), color, devicePixelRatioF()));
    // Tells Qt how dense the pixmap is. At a ratio of 2, one 32 pixels wide takes up 16 points;
    // unmarked it would be drawn at twice that size.
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    m_symbol->setPixmap(pixmap);
    m_title->setText(banner.title);
    m_title->setFont(AppFont::font(12, alert ? QFont::Bold : QFont::Medium));
    m_detail->setText(banner.detail);
    m_detail->setVisible(!banner.detail.isEmpty());
    m_action->setVisible(!banner.buttonText.isEmpty());
    // A plain & in button text marks a shortcut letter, hence the escaping. The accessible name is
    // not read that way and takes the text as it is.
    m_action->setText(ButtonText::escaped(banner.buttonText));
    m_action->setAccessibleName(banner.buttonText);
    m_action->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 6px;"
                       " padding: 6px 12px; }")
            .arg(WidgetStyle::rgba(color)));
}
