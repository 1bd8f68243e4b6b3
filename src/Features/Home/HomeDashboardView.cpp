/*
 * Lays out the home page as one scrolling column and ties its sections to the model and to the
 * window. build() makes the sections once, connects their signals, hands the model a rule for when
 * the page can be seen, and renders. From then on each stateChanged() of the model leads to
 * render(), which refreshes the header and the banner, while the scan card and the pulse card are
 * given the model itself. Requests to open a tool or another page leave through the view's two
 * signals, and showing or hiding the page starts or stops polling.
 */
#include "Features/Home/HomeDashboardView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Features/Home/HomeCardStyle.h"
#include "Features/Home/HomeDashboardDisplay.h"
#include "Features/Home/HomeDashboardModel.h"
#include "Features/Home/HomeHealthBanner.h"
#include "Features/Home/HomeHealthScanCard.h"
#include "Features/Home/HomeLauncherSection.h"
#include "Features/Home/HomeRecentItemsSection.h"
#include "Features/Home/HomeSystemPulseCard.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/PageExposure.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

// Leaves m_hour empty, so build() puts the clock in its place. The model is a child of the view
// and goes away with it.
HomeDashboardView::HomeDashboardView(const QList<ToolDefinition>& catalogue, QWidget* parent)
    : QWidget(parent), m_model(new HomeDashboardModel(this))
{
    build(catalogue, HistoryContainer::sharedMainContext());
}

HomeDashboardView::HomeDashboardView(HomeDashboardModel* model, const QList<ToolDefinition>& catalogue,
                                     HistoryContext* history, std::function<int()> hour, QWidget* parent)
    : QWidget(parent), m_model(model), m_hour(std::move(hour))
{
    // Takes over a model without a parent, which nobody else would delete. One that has a parent
    // stays with its owner.
    if (!m_model->parent())
        m_model->setParent(this);
    build(catalogue, history);
}

void HomeDashboardView::build(const QList<ToolDefinition>& catalogue, HistoryContext* history)
{
    setObjectName(QStringLiteral("home-dashboard"));
    // Must be set before the render() at the end of build(), which calls m_hour without a check;
    // calling an empty std::function throws.
    if (!m_hour)
        m_hour = [] { return QTime::currentTime().hour(); };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("home-scroll"));
    // The cards are the stops, not the page that scrolls them.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Every section fits the narrowest window; larger text may need more, and then scrolls.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = WidgetStyle::namedWidget(QStringLiteral("home-content"), scroll);
    WidgetStyle::fillWithCanvas(content);
    auto* column = WidgetStyle::columnLayout(content, 22, {24, 20, 24, 50});

    column->addWidget(buildHeader());
    m_scanCard = new HomeHealthScanCard(m_model, content);
    column->addWidget(m_scanCard);
    m_pulse = new HomeSystemPulseCard(m_model, content);
    // Signal joined to signal: the view adds nothing and passes the request on to the window.
    connect(m_pulse, &HomeSystemPulseCard::toolRequested, this, &HomeDashboardView::toolRequested);
    connect(m_pulse, &HomeSystemPulseCard::destinationRequested, this, &HomeDashboardView::destinationRequested);
    column->addWidget(m_pulse);
    m_banner = new HomeHealthBanner(content);
    // The two remedies take different ways. Low disk space sends the user to the junk cleaner's
    // own page, and nothing is removed from here; memory pressure, below, starts the boost in
    // place.
    connect(m_banner, &HomeHealthBanner::cleanRequested, this,
            [this] { emit toolRequested(QStringLiteral("mac-junk-cleaner")); });
    connect(m_banner, &HomeHealthBanner::boostRequested, m_model, &HomeDashboardModel::triggerTurboBoost);
    column->addWidget(m_banner);
    auto* launcher = new HomeLauncherSection(catalogue, content);
    connect(launcher, &HomeLauncherSection::toolRequested, this, &HomeDashboardView::toolRequested);
    connect(launcher, &HomeLauncherSection::destinationRequested, this, &HomeDashboardView::destinationRequested);
    column->addWidget(launcher);
    m_recent = new HomeRecentItemsSection(history, content);
    connect(m_recent, &HomeRecentItemsSection::destinationRequested, this, &HomeDashboardView::destinationRequested);
    column->addWidget(m_recent);
    // Takes up the spare height, so the sections keep together at the top of a tall window.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    connect(m_model, &HomeDashboardModel::stateChanged, this, &HomeDashboardView::render);
    // No samples while the page cannot be seen, even when shown (a covered or unmapped window).
    auto* exposure = new PageExposure(this);
    // The rule is given before the signal is connected, so the first exposureChanged() that comes
    // through already finds it in place.
    m_model->setExposureRule([exposure] { return exposure->isExposed(); });
    connect(exposure, &PageExposure::changed, m_model, &HomeDashboardModel::exposureChanged);
    // The header's texts are created empty and the banner has no figures yet; this first call puts
    // them in order without waiting for a sample.
    render();
}

QWidget* HomeDashboardView::buildHeader()
{
    auto* header = WidgetStyle::namedWidget(QStringLiteral("home-header"), this);
    auto* row = WidgetStyle::rowLayout(header, 14);
    row->addWidget(HomeCardStyle::gradientTile(QStringLiteral("house.fill"), 22, 48, 14, AppTheme::systemTeal(),
                                               AppTheme::systemBlue(), header));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* greetingRow = new QHBoxLayout;
    greetingRow->setSpacing(8);
    // Created empty, like the badge and the hardware line below; render() fills them in.
    m_greeting = WidgetStyle::textLabel({}, AppFont::font(20, QFont::Bold), AppTheme::ink(), header);
    m_greeting->setObjectName(QStringLiteral("home-greeting"));
    greetingRow->addWidget(m_greeting);
    m_modelBadge = WidgetStyle::textLabel({}, AppFont::font(11, QFont::Medium), AppTheme::systemTeal(), header);
    m_modelBadge->setObjectName(QStringLiteral("home-model-badge"));
    m_modelBadge->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px; padding: 2px 7px;")
                                    .arg(WidgetStyle::rgba(AppTheme::systemTeal(), 0.12)));
    greetingRow->addWidget(m_modelBadge);
    greetingRow->addStretch(1);
    texts->addLayout(greetingRow);
    m_hardware = WidgetStyle::textLabel({}, AppFont::font(12), AppTheme::mutedInk(), header);
    m_hardware->setObjectName(QStringLiteral("home-hardware"));
    texts->addWidget(m_hardware);
    // The texts take the stretch, which pushes the monitor button to the right edge.
    row->addLayout(texts, 1);
    auto* monitor = HomeCardStyle::flatButton(
        QStringLiteral("home-view-monitor"), AppLocalization::string(QStringLiteral("mac.view-full-monitor")),
        QStringLiteral("QPushButton { color: %1; background: white; border: 1px solid %2; border-radius: 8px;"
                       " padding: 7px 12px; }")
            .arg(WidgetStyle::rgba(AppTheme::ink()), WidgetStyle::rgba(AppTheme::ink(), 0.08)),
        header, QStringLiteral("gauge.with.dots.needle.bottom.50percent"), AppTheme::ink());
    monitor->setFont(AppFont::font(12, QFont::DemiBold));
    connect(monitor, &QPushButton::clicked, this,
            [this] { emit destinationRequested(SidebarDestination::systemMonitor()); });
    row->addWidget(monitor);
    return header;
}

// Runs on every change of the model, so also on scan progress and boost messages that concern
// nothing here. The header is therefore compared with what it last showed before any of it is
// touched.
void HomeDashboardView::render()
{
    const HomeDashboardModel::State& s = m_model->state();
    // The hour is read with every sample, the texts looked up only when they change.
    const int hour = m_hour();
    const QString greetingKey = HomeDashboardDisplay::greetingKey(hour);
    // Keys are compared rather than texts: two hours that share a key cost no lookup, and the
    // greeting changes by itself when a later render falls in an hour with another key.
    if (greetingKey != m_shownGreetingKey) {
        m_greeting->setText(HomeDashboardDisplay::greeting(hour));
        m_shownGreetingKey = greetingKey;
    }
    // The flag is needed for the first run. With no hardware description yet, both optionals are
    // empty and compare equal, so the line for missing hardware would otherwise not be set.
    if (!m_headerShown || s.hardwareInfo != m_shownHardware) {
        // An absent description and an empty model name both hide the badge; otherwise its tinted
        // background would show as an empty pill.
        m_modelBadge->setVisible(s.hardwareInfo.has_value() && !s.hardwareInfo->modelName.isEmpty());
        if (s.hardwareInfo)
            m_modelBadge->setText(s.hardwareInfo->modelName);
        m_hardware->setText(HomeDashboardDisplay::hardwareSummary(s.hardwareInfo));
        m_shownHardware = s.hardwareInfo;
        m_headerShown = true;
    }
    // Without a sample there is nothing to judge, so the banner stays hidden until the first one
    // arrives.
    m_banner->setVisible(s.snapshot.has_value());
    if (s.snapshot)
        m_banner->setSnapshot(*s.snapshot);
}

void HomeDashboardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends this event when an ancestor becomes visible too, so switching pages in the window
    // is enough to start polling. Whether samples are then taken also depends on the exposure rule
    // set in build().
    m_model->appear();
}

void HomeDashboardView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The counterpart of showEvent(): it stops polling only. A scan, clean or boost under way goes
    // on, and its result is there when the page is shown again.
    m_model->disappear();
}
