/*
 * Builds the monitor page once and afterwards only updates its widgets from the model's state.
 * User actions go to the model, directly or through a confirmation dialog, and come back as a
 * changed state that render() spreads over the status bar, rings, cards and the selected tab.
 * Showing and hiding the page starts and stops the poller, which also asks whether the page is
 * exposed. Since rendering happens with each sample, the helpers compare before they write, so
 * unchanged labels and style sheets are left alone.
 */
#include "Features/Organization/SystemMonitor/SystemMonitorView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/SystemMonitor/MonitorConfirmationDialog.h"
#include "Features/Organization/SystemMonitor/ProcessRowView.h"
#include "Features/Organization/SystemMonitor/SegmentedUsageBar.h"
#include "Features/Organization/SystemMonitor/SystemMonitorScreenModel.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Platform/SystemMonitor/MonitorPoller.h"
#include "Platform/SystemMonitor/SystemMonitorService.h"
#include "Platform/SystemMonitor/SystemMonitorText.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/AdaptiveGridLayout.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/FigureLabel.h"
#include "Shared/Components/GaugeRingView.h"
#include "Shared/Components/HalvesWrap.h"
#include "Shared/Components/NetworkWaveView.h"
#include "Shared/Components/PageExposure.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

using namespace AppFont;

using WidgetStyle::rgba;

// The monitor colours its labels through their style sheets, with `extra` rules after the colour.
void styleLabel(QLabel* label, const QColor& color, const QString& extra = {})
{
    // Replaces the whole style sheet of the label, so whatever a caller adds later must come
    // through `extra` together with the colour. The badge in the status bar does this to gain its
    // background and padding.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;%2").arg(rgba(color), extra));
}

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    styleLabel(label, color);
    return label;
}

// A label for a figure that changes every sample (see FigureLabel).
QLabel* makeFigure(const QFont& font, const QColor& color, QWidget* parent)
{
    // Returned as a plain QLabel so it fits the same members and layouts as other labels.
    // setIfChanged() finds the real type again and uses setFigure(), so these labels should be
    // updated through it rather than with setText().
    auto* label = new FigureLabel(parent);
    label->setFont(font);
    styleLabel(label, color);
    return label;
}

// Figures that change every sample: the default UI font's digits are tabular already, so
// the text does not jitter.
QFont monoDigits(double size, QFont::Weight weight)
{
    return AppFont::font(size, weight);
}

QPixmap symbolPixmap(const QString& name, int side, const QColor& color, qreal dpr)
{
    // The size is given in logical pixels and the ratio separately. Setting the ratio on the
    // pixmap as well makes Qt lay it out at `side` units instead of treating the denser image as a
    // larger one.
    QPixmap pixmap = QPixmap::fromImage(SymbolImage::image(name, QSize(side, side), color, dpr));
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

QLabel* symbolLabel(const QString& name, int side, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The ratio is read once, from the parent at the time of building; without a parent the symbol
    // is made for a ratio of 1.
    label->setPixmap(symbolPixmap(name, side, color, parent ? parent->devicePixelRatioF() : 1.0));
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

// A 38 px rounded tile with a symbol, as the two split-row cards open with.
QLabel* iconTile(const QString& name, const QColor& color, QWidget* parent)
{
    auto* tile = symbolLabel(name, 20, color, parent);
    tile->setFixedSize(38, 38);
    tile->setAlignment(Qt::AlignCenter);
    // Takes the place of the transparent background set by symbolLabel(), since a widget has one
    // style sheet. The tile uses the symbol's own colour at 12 % opacity, so a card needs to name
    // only one colour.
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(rgba(color, 0.12)));
    return tile;
}

// A card's top row: its icon tile, then its title over a line of explanation (source keys),
// with room after them for the card's own controls.
// Cards side by side in equal columns, as many a row as fit at the widest card's smallest width.
AdaptiveGridLayout* wrappingRow(const QList<QWidget*>& cards, int spacing)
{
    auto* row = new AdaptiveGridLayout(0);
    row->setColumnSpacing(spacing);
    row->setRowSpacing(spacing);
    for (QWidget* card : cards) {
        // Expanding horizontally lets a card fill its column; its vertical policy is kept as the
        // card's builder set it. Widgets of the same grid row can then share the width without
        // changing how they take up height.
        card->setSizePolicy(QSizePolicy::Expanding, card->sizePolicy().verticalPolicy());
        row->addWidget(card);
    }
    return row;
}

// Builds the icon tile and the two wrapped title lines, and returns the row still open at its end,
// so that a caller can append controls, as the network card does with its speed test button. The
// caller must add the layout to the card.
QHBoxLayout* cardHeader(const QString& icon, const QColor& color, const QString& titleKey, const QString& subtitleKey,
                        QWidget* card)
{
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(iconTile(icon, color, card));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // The titles wrap, so a narrow card keeps its header's buttons in view.
    for (QLabel* label :
         {makeLabel(AppLocalization::string(titleKey), AppFont::font(kSubheadline, QFont::DemiBold), AppTheme::ink(),
                    card),
          makeLabel(AppLocalization::string(subtitleKey), AppFont::font(kCaption2), AppTheme::mutedInk(), card)}) {
        label->setWordWrap(true);
        titles->addWidget(label);
    }
    // The titles take the spare width, which pushes controls appended later to the far edge.
    header->addLayout(titles, 1);
    return header;
}

QWidget* surface(const QString& name, const QColor& tint, QWidget* parent)
{
    auto* widget = WidgetStyle::namedWidget(name, parent);
    ToolSurface::apply(widget, tint);
    return widget;
}

QWidget* hairline(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(rgba(AppTheme::ink(), 0.06)));
    return line;
}

QString capsuleStyle(const QColor& text, const QColor& fill, double fillOpacity, int vertical, int horizontal)
{
    // The two-argument arg() fills %1 and %2 in one go, then each further call fills the lowest
    // marker left, so the order of the calls must follow the numbering. The radius grows with the
    // vertical padding: a padding of 5 gives 8 + 5 = 13 px, one of 8 gives 16 px.
    return QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: %3px;"
                          " padding: %4px %5px; }")
        .arg(rgba(text), rgba(fill, fillOpacity))
        .arg(8 + vertical)
        .arg(vertical)
        .arg(horizontal);
}

void setIfChanged(QLabel* label, const QString& text)
{
    // Figure labels take their text through setFigure(), which plain text setting would bypass.
    // Other labels are compared first, so a sample that brings the same text does not touch the
    // widget.
    if (auto* figure = qobject_cast<FigureLabel*>(label))
        figure->setFigure(text);
    else if (label->text() != text)
        label->setText(text);
}

} // namespace

// Delegates to the constructor below with the shared service as its source; the other one accepts
// a source of the caller's choice, so the page can run on different data without further changes.
SystemMonitorView::SystemMonitorView(QWidget* parent)
    : SystemMonitorView(MonitorDataSource::forService(SystemMonitorService::shared()), parent)
{
}

// The factory captures `source` by reference and moves from it. It may therefore run only once,
// and only while this constructor's parameter still exists. The model gets the screen as its
// parent and is deleted along with it.
SystemMonitorView::SystemMonitorView(MonitorDataSource source, QWidget* parent)
    : ToolScreenView(nullptr, parent,
                     [&source](QWidget* screen) { return new SystemMonitorScreenModel(std::move(source), screen); })
{
    // No samples while the page cannot be seen, even when shown (a covered or unmapped window).
    MonitorPoller* poller = m_model->poller();
    auto* exposure = new PageExposure(this);
    // The rule keeps a bare pointer to the exposure object, a child of this view. The poller must
    // not consult it after the view's children are gone, which is one reason the destructor stops
    // polling.
    poller->setExposureRule([exposure] { return exposure->isExposed(); });
    connect(exposure, &PageExposure::changed, poller, &MonitorPoller::exposureChanged);
    // Comes last, when the model exists and the poller already has its exposure rule. build()
    // connects buttons straight to m_model, so it cannot run before the model has been created.
    present(QStringLiteral("mac-system-monitor"), QStringLiteral("mac.system-monitor.title"));
}

SystemMonitorView::~SystemMonitorView()
{
    // Stops polling while the view's members and widgets are still whole. The model stops the same
    // poller again in its own destructor, which covers a model used without this view.
    m_model->poller()->stop();
}

const SystemMonitorView::State& SystemMonitorView::state() const
{
    return m_model->state();
}

bool SystemMonitorView::isPolling() const
{
    return m_model->poller()->isActive();
}

bool SystemMonitorView::isSampling() const
{
    return m_model->poller()->isSampling();
}

void SystemMonitorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Paired with the stop in hideEvent(). Being shown is not enough for a sample to be taken: the
    // exposure rule set in the constructor covers a page that is shown but cannot be seen.
    m_model->poller()->start();
}

void SystemMonitorView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_model->poller()->stop();
}

// --- Building ------------------------------------------------------------------------------

void SystemMonitorView::build()
{
    QWidget* content = WidgetStyle::canvasScrollPage(this, QStringLiteral("monitor-scroll"));
    content->setObjectName(QStringLiteral("monitor-content"));
    auto* column = WidgetStyle::columnLayout(content, 18, {20, 20, 20, 80});

    // The loading card and the live sections are siblings in one column, and render() shows
    // exactly one of them, depending on whether a snapshot has arrived.
    m_loadingCard = buildLoadingCard();
    column->addWidget(m_loadingCard);

    m_liveSections = new QWidget(content);
    auto* live = WidgetStyle::columnLayout(m_liveSections, 18);
    live->addWidget(buildStatusBar());

    // The cards stand side by side as far as the page is wide and wrap onto more rows where it is
    // narrower (a small window, a long language, large text); none is narrower than its content.
    const QList<QWidget*> ringCards{
        buildRingCard(m_cpuCard, QStringLiteral("cpu")), buildRingCard(m_memoryCard, QStringLiteral("memory")),
        buildRingCard(m_diskCard, QStringLiteral("disk")), buildRingCard(m_powerCard, QStringLiteral("power"))};
    live->addLayout(wrappingRow(ringCards, 12));
    // These connections have to follow the building of the cards, because buildRingCard() is what
    // fills in the action pointers. The processor button goes directly to the model, while the
    // memory and disk buttons pass through request(), which may ask the user first.
    connect(m_cpuCard.action, &QPushButton::clicked, m_model, &SystemMonitorScreenModel::showProcessorRanking);
    connect(m_memoryCard.action, &QPushButton::clicked, this, &SystemMonitorView::requestMemoryBoost);
    connect(m_diskCard.action, &QPushButton::clicked, this, &SystemMonitorView::requestJunkClean);

    live->addLayout(wrappingRow({buildNetworkCard(), buildMemoryCard()}, 14));
    live->addWidget(buildTabRow());
    live->addWidget(buildProcessSection());
    live->addWidget(buildHardwareSection());
    column->addWidget(m_liveSections);

    // Stands outside the live sections, so a message can be shown even before the first snapshot.
    // render() sets its visibility separately from theirs.
    column->addWidget(buildFeedbackCard());
    column->addStretch(1);
}

QWidget* SystemMonitorView::buildLoadingCard()
{
    const QColor teal = MonitorDisplay::brandTeal();
    auto* card = surface(QStringLiteral("monitor-loading-card"), teal, this);
    auto* column = WidgetStyle::columnLayout(card, 12, {0, 60, 0, 60});
    auto* spinner = new QProgressBar(card);
    // An empty range from 0 to 0 switches the progress bar to its busy animation, which fits here
    // because the time until the first snapshot is not known.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(120, 4);
    spinner->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                          " QProgressBar::chunk { background: %2; border-radius: 2px; }")
                               .arg(rgba(teal, 0.15), rgba(teal)));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* text = makeLabel(AppLocalization::string(QStringLiteral("正在读取系统硬件与资源状态…")),
                           AppFont::font(kSubheadline), AppTheme::mutedInk(), card);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    return card;
}

QWidget* SystemMonitorView::buildStatusBar()
{
    const QColor blue = MonitorDisplay::blue();
    auto* bar = surface(QStringLiteral("monitor-status-bar"), blue, this);
    auto* outer = WidgetStyle::rowLayout(bar, 14, {14, 14, 14, 14});
    // The machine on one side, its state and the quick actions on the other.
    auto* lead = new QWidget(bar);
    auto* row = WidgetStyle::rowLayout(lead, 14);
    auto* trail = new QWidget(bar);
    auto* actions = WidgetStyle::rowLayout(trail, 14);
    // Only the machine's side stretches, so spare width goes to the name and system version and
    // the pills and buttons stay at their natural size on the other side.
    outer->addWidget(lead, 1);
    outer->addWidget(trail);
    new HalvesWrap(bar, outer, lead, trail);

    auto* tile = symbolLabel(QStringLiteral("macbook.gen2"), 22, blue, bar);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2);"
                                       " border-radius: 12px;")
                            .arg(rgba(blue, 0.18), rgba(MonitorDisplay::purple(), 0.12)));
    row->addWidget(tile);
    auto* identity = new QVBoxLayout;
    identity->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    m_modelName = makeLabel({}, AppFont::font(kSubheadline, QFont::Bold), AppTheme::ink(), bar);
    m_modelName->setObjectName(QStringLiteral("monitor-model-name"));
    m_chipBadge = makeLabel({}, AppFont::font(10, QFont::DemiBold), blue, bar);
    m_chipBadge->setObjectName(QStringLiteral("monitor-chip-badge"));
    // Sets the colour a second time, because styleLabel() writes the entire sheet and the badge's
    // background, radius and padding have to be in the same one. The leading space only separates
    // the rules.
    styleLabel(m_chipBadge, blue,
               QStringLiteral(" background: %1; border-radius: 8px; padding: 2px 6px;").arg(rgba(blue, 0.10)));
    nameRow->addWidget(m_modelName);
    nameRow->addWidget(m_chipBadge);
    nameRow->addStretch(1);
    identity->addLayout(nameRow);
    m_osVersion = makeLabel({}, AppFont::font(kCaption2), AppTheme::mutedInk(), bar);
    m_osVersion->setObjectName(QStringLiteral("monitor-os-version"));
    m_osVersion->setWordWrap(true);
    m_modelName->setWordWrap(true);
    identity->addWidget(m_osVersion);
    row->addLayout(identity, 1);
    // From here on `row` means the trailing half. The pills and buttons below are added to it,
    // while the tile and the identity texts above went to the leading half.
    row = actions;

    m_thermal = WidgetStyle::namedWidget(QStringLiteral("monitor-thermal-pill"), bar);
    // A plain QWidget paints a style sheet background only with this attribute. The colours follow
    // the thermal state, so renderStatusBar() sets the sheets of the pill and its dot.
    m_thermal->setAttribute(Qt::WA_StyledBackground);
    auto* thermal = WidgetStyle::rowLayout(m_thermal, 5, {10, 5, 10, 5});
    m_thermalDot = new QLabel(m_thermal);
    m_thermalDot->setFixedSize(7, 7);
    m_thermalPill = makeLabel({}, AppFont::font(kCaption2, QFont::Medium), MonitorDisplay::green(), m_thermal);
    m_thermalPill->setObjectName(QStringLiteral("monitor-thermal-text"));
    thermal->addWidget(m_thermalDot);
    thermal->addWidget(m_thermalPill);
    row->addWidget(m_thermal);

    auto* uptimePill = WidgetStyle::namedWidget(QStringLiteral("monitor-uptime-pill"), bar);
    uptimePill->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one object, so the background and radius are not inherited by the
    // icon and the figure inside it.
    uptimePill->setStyleSheet(QStringLiteral("#monitor-uptime-pill { background: %1; border-radius: 11px; }")
                                  .arg(rgba(AppTheme::ink(), 0.05)));
    auto* uptime = WidgetStyle::rowLayout(uptimePill, 4, {10, 5, 10, 5});
    uptime->addWidget(symbolLabel(QStringLiteral("clock.arrow.circlepath"), 11, AppTheme::mutedInk(), uptimePill));
    m_uptime = makeFigure(AppFont::font(kCaption2, QFont::Medium), AppTheme::ink(), uptimePill);
    m_uptime->setObjectName(QStringLiteral("monitor-uptime"));
    uptime->addWidget(m_uptime);
    row->addWidget(uptimePill);

    m_restoreButton = new QPushButton(bar);
    m_restoreButton->setObjectName(QStringLiteral("monitor-restore-confirmations"));
    m_restoreButton->setCursor(Qt::PointingHandCursor);
    m_restoreButton->setIcon(SymbolImage::icon(QStringLiteral("bell.badge"), AppTheme::mutedInk()));
    m_restoreButton->setIconSize(QSize(13, 13));
    m_restoreButton->setFixedSize(26, 26);
    m_restoreButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 13px; }")
                                       .arg(rgba(AppTheme::ink(), 0.06)));
    m_restoreButton->setToolTip(AppLocalization::string(
        QStringLiteral("您之前勾选了不再提示。点击此处可重新开启极速释放与垃圾清理的安全提示与确认。")));
    // The button exists all the time, but renderStatusBar() shows it only while at least one
    // confirmation is being skipped. Pressing it clears those settings, and the render that
    // follows hides it again.
    connect(m_restoreButton, &QPushButton::clicked, this, &SystemMonitorView::restoreConfirmations);
    m_restoreButton->setAccessibleName(AppLocalization::string(QStringLiteral("monitor.restore-confirmations")));
    row->addWidget(m_restoreButton);

    // Text and capsule style are missing here on purpose of order: the first renderStatusBar()
    // finds an empty text, sees that it differs and sets both. The memory ring card's button leads
    // to the same request.
    m_boostButton = new QPushButton(bar);
    m_boostButton->setObjectName(QStringLiteral("monitor-boost-button"));
    m_boostButton->setCursor(Qt::PointingHandCursor);
    m_boostButton->setFont(AppFont::font(kCaption, QFont::Bold));
    m_boostButton->setIcon(SymbolImage::icon(QStringLiteral("bolt.fill"), Qt::white));
    connect(m_boostButton, &QPushButton::clicked, this, &SystemMonitorView::requestMemoryBoost);
    row->addWidget(m_boostButton);
    return bar;
}

// Creates the widgets of one ring card and stores their pointers in the caller's struct, so that
// renderRingCard() can fill four cards with one piece of code. Titles, colours and the button's
// style stay unset until the first render. `name` becomes part of the object names of the card and
// its button.
QWidget* SystemMonitorView::buildRingCard(RingCardWidgets& widgets, const QString& name)
{
    auto* card = WidgetStyle::namedWidget(QStringLiteral("monitor-ring-") + name, this);
    card->setMinimumHeight(110);
    auto* column = WidgetStyle::columnLayout(card, 10, {14, 14, 14, 14});
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    widgets.ring = new GaugeRingView(card);
    row->addWidget(widgets.ring);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    widgets.title = makeLabel({}, AppFont::font(kCaption, QFont::Medium), AppTheme::mutedInk(), card);
    widgets.value = makeFigure(monoDigits(kTitle2, QFont::Bold), AppTheme::ink(), card);
    widgets.value->setObjectName(QStringLiteral("monitor-ring-value"));
    widgets.subtitle = makeLabel({}, AppFont::font(10), AppTheme::mutedInk(), card);
    // With an ignored width the subtitle does not count towards the card's smallest width. A long
    // text is cut off instead of widening the card, and with it the columns of the wrapping row.
    widgets.subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    widgets.subtitle->setObjectName(QStringLiteral("monitor-ring-subtitle"));
    texts->addWidget(widgets.title);
    texts->addWidget(widgets.value);
    texts->addWidget(widgets.subtitle);
    row->addLayout(texts, 1);
    column->addLayout(row);
    widgets.action = new QPushButton(card);
    widgets.action->setObjectName(QStringLiteral("monitor-ring-") + name + QStringLiteral("-action"));
    widgets.action->setFont(AppFont::font(kCaption2, QFont::Bold));
    widgets.action->setIconSize(QSize(10, 10));
    widgets.action->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(widgets.action);
    widgets.card = card;
    return card;
}

QWidget* SystemMonitorView::buildNetworkCard()
{
    const QColor blue = MonitorDisplay::blue();
    auto* card = surface(QStringLiteral("monitor-network-card"), blue, this);
    auto* column = WidgetStyle::columnLayout(card, 12, {16, 16, 16, 16});

    QHBoxLayout* header = cardHeader(QStringLiteral("antenna.radiowaves.left.and.right"), blue,
                                     L10N_KEY("实时网络流速"), L10N_KEY("活跃网卡流量图谱与局域网内网"), card);
    m_speedTestButton = new QPushButton(card);
    m_speedTestButton->setObjectName(QStringLiteral("monitor-speed-test"));
    m_speedTestButton->setCursor(Qt::PointingHandCursor);
    m_speedTestButton->setFont(AppFont::font(kCaption2, QFont::Medium));
    m_speedTestButton->setIconSize(QSize(11, 11));
    m_speedTestButton->setStyleSheet(capsuleStyle(blue, blue, 0.1, 5, 10));
    connect(m_speedTestButton, &QPushButton::clicked, this, &SystemMonitorView::runQuickSpeedTest);
    header->addWidget(m_speedTestButton);
    column->addLayout(header);

    auto* speeds = new QHBoxLayout;
    speeds->setSpacing(20);
    // Builds an icon with a caption and a figure beside it and writes the new figure label to the
    // member passed by reference. The lambda captures locals by reference, so it is usable only
    // during this function.
    auto speedBlock = [&](const QString& icon, const QColor& color, const QString& caption, QLabel*& value,
                          const QString& name) {
        auto* block = new QHBoxLayout;
        block->setSpacing(6);
        block->addWidget(symbolLabel(icon, 20, color, card));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(makeLabel(caption, AppFont::font(9), AppTheme::mutedInk(), card));
        value = makeFigure(monoDigits(kSubheadline, QFont::Bold), AppTheme::ink(), card);
        value->setObjectName(name);
        texts->addWidget(value);
        block->addLayout(texts);
        speeds->addLayout(block);
    };
    speedBlock(QStringLiteral("arrow.down.circle.fill"), MonitorDisplay::green(),
               AppLocalization::string(QStringLiteral("实时下行")), m_downloadSpeed,
               QStringLiteral("monitor-download-speed"));
    speedBlock(QStringLiteral("arrow.up.circle.fill"), MonitorDisplay::cyan(),
               AppLocalization::string(QStringLiteral("实时上行")), m_uploadSpeed,
               QStringLiteral("monitor-upload-speed"));
    // Keeps the two speed blocks together at the leading edge instead of spreading them over the
    // card.
    speeds->addStretch(1);
    column->addLayout(speeds);

    m_wave = new NetworkWaveView(card);
    m_wave->setFixedHeight(52);
    column->addSpacing(2);
    column->addWidget(m_wave);
    column->addSpacing(2);
    column->addWidget(hairline(card));

    // The three figures share a row where they fit and wrap onto another where the card is narrow.
    auto* footer = new AdaptiveGridLayout(0);
    footer->setColumnSpacing(12);
    footer->setRowSpacing(8);
    // Returns a holder widget rather than a layout, because the grid wraps whole widgets. The
    // labels are created under the card and move to the holder when its layout takes them. The
    // alignment is applied to the caption, the figure's text and the figure's place in the column,
    // so the totals end at the right edge.
    auto footerColumn = [&](const QString& caption, QLabel*& value, Qt::Alignment alignment, const QString& name) {
        auto* holder = new QWidget(card);
        holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* texts = WidgetStyle::columnLayout(holder, 2);
        auto* captionLabel = makeLabel(caption, AppFont::font(9), AppTheme::mutedInk(), card);
        captionLabel->setAlignment(alignment);
        texts->addWidget(captionLabel);
        value = makeFigure(monoDigits(kCaption2, QFont::DemiBold), AppTheme::ink(), card);
        value->setObjectName(name);
        value->setAlignment(alignment);
        texts->addWidget(value, 0, alignment);
        return holder;
    };
    footer->addWidget(footerColumn(AppLocalization::string(QStringLiteral("本地内网 IP")), m_localIP, Qt::AlignLeft,
                                   QStringLiteral("monitor-local-ip")));
    footer->addWidget(footerColumn(AppLocalization::string(QStringLiteral("活跃接口")), m_interface, Qt::AlignLeft,
                                   QStringLiteral("monitor-interface")));
    footer->addWidget(footerColumn(AppLocalization::string(QStringLiteral("会话累计数据")), m_totals, Qt::AlignRight,
                                   QStringLiteral("monitor-session-totals")));
    column->addLayout(footer);
    column->addStretch(1);
    return card;
}

QWidget* SystemMonitorView::buildMemoryCard()
{
    const QColor orange = MonitorDisplay::orange();
    auto* card = surface(QStringLiteral("monitor-memory-card"), orange, this);
    // The layout has no spacing of its own. The gaps are made of fixed spacings, which are the
    // minimum, followed by stretches that share spare height, so the card can grow to match a
    // taller neighbour without the bars changing size.
    auto* column = WidgetStyle::columnLayout(card, 0, {16, 16, 16, 16});

    QHBoxLayout* header = cardHeader(QStringLiteral("square.stack.3d.up.fill"), orange, L10N_KEY("内存与存储架构分层"),
                                     L10N_KEY("四级内存结构与磁盘空间分布"), card);
    column->addLayout(header);
    column->addSpacing(10);
    column->addStretch(1);

    // Builds a titled block with a total and a bar, used for memory and for storage. The label and
    // the bar go to the members passed by reference, and the returned layout is left open for the
    // legend that each caller appends.
    auto section = [&](const QString& title, QLabel*& total, SegmentedUsageBar*& bar, const QString& name) {
        auto* box = new QVBoxLayout;
        box->setSpacing(7);
        auto* titleRow = new QHBoxLayout;
        titleRow->addWidget(makeLabel(title, AppFont::font(kCaption, QFont::Medium), AppTheme::ink(), card));
        titleRow->addStretch(1);
        total = makeLabel({}, monoDigits(10, QFont::Normal), AppTheme::mutedInk(), card);
        titleRow->addWidget(total);
        box->addLayout(titleRow);
        bar = new SegmentedUsageBar(card);
        bar->setObjectName(name);
        box->addWidget(bar);
        return box;
    };
    QVBoxLayout* memory = section(AppLocalization::string(QStringLiteral("运行内存结构")), m_memoryTotal, m_memoryBar,
                                  QStringLiteral("monitor-memory-bar"));
    // The legend's entries wrap onto more rows where the card is narrow.
    auto* legend = new AdaptiveGridLayout(0);
    legend->setColumnSpacing(10);
    legend->setRowSpacing(4);
    // The order of these colours fixes the order of m_memoryLegend. renderMemory() fills the
    // legend by index and builds its segments in the same sequence: app, wired, compressed, free.
    // A change here has to be made in both lists there.
    const QList<QColor> dots{MonitorDisplay::blue(), MonitorDisplay::purple(), MonitorDisplay::orange(),
                             MonitorDisplay::green()};
    // Makes a coloured dot with a text label beside it and returns the row without a parent.
    // Whoever calls it must put the row into a widget or another layout; the memory legend does
    // the first, the storage legend the second.
    auto legendItem = [&](const QColor& color, QLabel*& text) {
        auto* item = new QHBoxLayout;
        item->setSpacing(4);
        auto* dot = new QLabel(card);
        dot->setFixedSize(6, 6);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(rgba(color)));
        item->addWidget(dot);
        text = makeFigure(AppFont::font(10), AppTheme::mutedInk(), card);
        item->addWidget(text);
        return item;
    };
    for (const QColor& color : dots) {
        QLabel* text = nullptr;
        auto* entry = new QWidget(card);
        entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        QHBoxLayout* item = legendItem(color, text);
        item->addStretch(1);
        // Setting the layout hands the dot and the label over from the card to this entry, so they
        // move together when the grid wraps.
        entry->setLayout(item);
        legend->addWidget(entry);
        // Safe to append only after legendItem() has run, since that call is what replaces the
        // null pointer.
        m_memoryLegend.append(text);
    }
    memory->addLayout(legend);
    column->addLayout(memory);
    column->addSpacing(12);
    column->addStretch(1);
    column->addWidget(hairline(card));
    column->addSpacing(12);
    column->addStretch(1);

    QVBoxLayout* storage = section(AppLocalization::string(QStringLiteral("磁盘存储分布")), m_diskTotal, m_diskBar,
                                   QStringLiteral("monitor-disk-bar"));
    auto* storageLegend = new QHBoxLayout;
    storageLegend->addLayout(legendItem(MonitorDisplay::purple(), m_diskUsedLegend));
    storageLegend->addStretch(1);
    storageLegend->addLayout(legendItem(MonitorDisplay::gray(), m_diskFreeLegend));
    storage->addLayout(storageLegend);
    column->addLayout(storage);
    return card;
}

QWidget* SystemMonitorView::buildTabRow()
{
    auto* row = new QWidget(this);
    auto* layout = WidgetStyle::rowLayout(row, 8);
    // The click handler copies `index`, as it runs long after this function has returned. Index 0
    // selects the process ranking; render() treats other values as the hardware tab. Font, icon
    // and colours are left to render(), which knows the selection.
    auto tab = [&](const QString& title, int index, const QString& name) {
        auto* button = new QPushButton(ButtonText::escaped(title), row);
        button->setObjectName(name);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(13, 13));
        connect(button, &QPushButton::clicked, this, [this, index] { selectTab(index); });
        layout->addWidget(button);
        return button;
    };
    m_processTab =
        tab(AppLocalization::string(QStringLiteral("活跃应用与进程排行")), 0, QStringLiteral("monitor-tab-processes"));
    m_hardwareTab =
        tab(AppLocalization::string(QStringLiteral("系统硬件全景规格")), 1, QStringLiteral("monitor-tab-hardware"));
    layout->addStretch(1);
    new HalvesWrap(row, layout, m_processTab, m_hardwareTab);
    return row;
}

QWidget* SystemMonitorView::buildProcessSection()
{
    m_processSection = surface(QStringLiteral("monitor-process-section"), MonitorDisplay::orange(), this);
    auto* column = new QVBoxLayout(m_processSection);
    // Qt lays out a nested widget first within its present size and only then the widgets above
    // it: a list that grew would first squeeze every row (moving, resizing and repainting them)
    // before the page gave the section room. Holding the section's minimum at what its layout
    // needs makes it grow first, and its rows keep their size.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(makeLabel(AppLocalization::string(QStringLiteral("应用进程资源占用排行")),
                                AppFont::font(kHeadline, QFont::Bold), AppTheme::ink(), m_processSection));
    auto* subtitle = makeLabel(AppLocalization::string(QStringLiteral(
                                   "实时监控运行中 App 的 CPU 负荷与驻留内存；点击可透视本地缓存并一键清理。")),
                               AppFont::font(kCaption), AppTheme::mutedInk(), m_processSection);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);

    auto* picker = WidgetStyle::namedWidget(QStringLiteral("monitor-sort-picker"), m_processSection);
    picker->setAccessibleName(AppLocalization::string(QStringLiteral("排序依据")));
    picker->setFixedWidth(190);
    picker->setAttribute(Qt::WA_StyledBackground);
    picker->setStyleSheet(
        QStringLiteral("#monitor-sort-picker { background: rgba(118,118,128,0.12); border-radius: 7px; }"));
    auto* segments = WidgetStyle::rowLayout(picker, 0, {2, 2, 2, 2});
    // Creates one half of the sort switch and ties it to a sort value: 0 for memory, 1 for
    // processor use. Equal stretches divide the inner width, 190 − 2 − 2 = 186 px, into two halves
    // of 93 px as long as the texts fit.
    auto segment = [&](const QString& key, int value, const QString& name) {
        auto* button = new QPushButton(ButtonText::escaped(AppLocalization::string(key)), picker);
        button->setObjectName(name);
        button->setFont(AppFont::font(kCaption, QFont::Medium));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, value] { setProcessSortBy(value); });
        segments->addWidget(button, 1);
        return button;
    };
    m_sortMemory = segment(QStringLiteral("按内存占用"), 0, QStringLiteral("monitor-sort-memory"));
    m_sortCpu = segment(QStringLiteral("按 CPU 负荷"), 1, QStringLiteral("monitor-sort-cpu"));
    header->addWidget(picker, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // Starts empty. renderProcesses() adds row widgets when a snapshot needs more of them than
    // exist, and keeps them for later samples.
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(8);
    column->addLayout(m_rowsLayout);
    return m_processSection;
}

QWidget* SystemMonitorView::buildHardwareSection()
{
    m_hardwareSection = surface(QStringLiteral("monitor-hardware-section"), MonitorDisplay::blue(), this);
    auto* column = WidgetStyle::columnLayout(m_hardwareSection, 0, {16, 16, 16, 16});
    // The content sits in a widget of its own, so renderHardware() can hide it while no hardware
    // description is available and leave the surrounding section in place.
    m_hardwareContent = new QWidget(m_hardwareSection);
    auto* content = WidgetStyle::columnLayout(m_hardwareContent, 14);
    auto* header = new QHBoxLayout;
    header->addWidget(symbolLabel(QStringLiteral("laptopcomputer"), 20, MonitorDisplay::blue(), m_hardwareContent));
    header->addWidget(makeLabel(AppLocalization::string(QStringLiteral("系统硬件与规格")),
                                AppFont::font(kHeadline, QFont::Bold), AppTheme::ink(), m_hardwareContent));
    header->addStretch(1);
    content->addLayout(header);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // An empty description is enough for the icons and titles. The values come later from
    // renderHardware(), which matches them by position, so hardwareTiles() has to return its tiles
    // in the same order for empty and for filled input.
    const QList<MonitorDisplay::HardwareTile> tiles = MonitorDisplay::hardwareTiles({});
    for (int i = 0; i < tiles.size(); ++i) {
        auto* tile = WidgetStyle::namedWidget(QStringLiteral("monitor-hardware-tile"), m_hardwareContent);
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setStyleSheet(
            QStringLiteral("#monitor-hardware-tile { background: rgb(242,242,247); border-radius: 8px; }"));
        auto* row = WidgetStyle::rowLayout(tile, 10, {10, 10, 10, 10});
        row->addWidget(symbolLabel(tiles[i].icon, 16, AppTheme::mutedInk(), tile));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(makeLabel(tiles[i].title, AppFont::font(10), AppTheme::mutedInk(), tile));
        auto* value = makeLabel({}, AppFont::font(kSubheadline, QFont::DemiBold), AppTheme::ink(), tile);
        // A long value is cut off rather than allowed to widen its column, which keeps the two
        // columns equal.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        value->setObjectName(QStringLiteral("monitor-hardware-value"));
        texts->addWidget(value);
        m_hardwareValues.append(value);
        row->addLayout(texts, 1);
        // Fills the grid row by row in two columns: tile 0 goes to row 0, column 0, and tile 3 to
        // row 3 / 2 = 1, column 3 % 2 = 1.
        grid->addWidget(tile, i / 2, i % 2);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    content->addLayout(grid);
    column->addWidget(m_hardwareContent);
    return m_hardwareSection;
}

QWidget* SystemMonitorView::buildFeedbackCard()
{
    m_feedbackCard = WidgetStyle::namedWidget(QStringLiteral("monitor-feedback-card"), this);
    m_feedbackCard->setAttribute(Qt::WA_StyledBackground);
    m_feedbackCard->setStyleSheet(QStringLiteral("#monitor-feedback-card { background: %1; border-radius: 12px; }")
                                      .arg(rgba(MonitorDisplay::green(), 0.12)));
    auto* row = WidgetStyle::rowLayout(m_feedbackCard, 10, {14, 14, 14, 14});
    row->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), 16, MonitorDisplay::green(), m_feedbackCard));
    m_feedbackText = makeLabel({}, AppFont::font(kFootnote), AppTheme::ink(), m_feedbackCard);
    m_feedbackText->setObjectName(QStringLiteral("monitor-feedback-text"));
    m_feedbackText->setWordWrap(true);
    row->addWidget(m_feedbackText, 1);
    auto* close = new QPushButton(m_feedbackCard);
    close->setObjectName(QStringLiteral("monitor-feedback-close"));
    close->setAccessibleName(AppLocalization::string(QStringLiteral("common.close")));
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(SymbolImage::icon(QStringLiteral("xmark"), AppTheme::mutedInk()));
    close->setIconSize(QSize(11, 11));
    close->setFlat(true);
    close->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    // Goes straight to the model, which clears the message; the card then disappears because
    // render() ties its visibility to that field.
    connect(close, &QPushButton::clicked, m_model, &SystemMonitorScreenModel::dismissFeedback);
    row->addWidget(close);
    return m_feedbackCard;
}

// --- Rendering -----------------------------------------------------------------------------

void SystemMonitorView::render()
{
    // The presence of a snapshot decides everything below. Without one, only the loading card and
    // a possible message are dealt with, and the render functions that take a snapshot are not
    // called.
    const bool live = state().snapshot.has_value();
    m_loadingCard->setVisible(!live);
    m_liveSections->setVisible(live);
    if (live) {
        const SystemResourceSnapshot& snapshot = *state().snapshot;
        renderStatusBar(snapshot);
        renderRings(snapshot);
        renderNetwork(snapshot);
        renderMemory(snapshot);

        const QColor selected = MonitorDisplay::brandTeal();
        for (QPushButton* tab : {m_processTab, m_hardwareTab}) {
            // True when both sides agree. With tab 0 selected, the process tab compares true with
            // true and is selected, while the hardware tab compares false with true and is not.
            const bool isSelected = (tab == m_processTab) == (state().selectedTab == 0);
            // Style sheets re-polish the widget: apply them only when the selection changes.
            if (tab->property("selected").isValid() && tab->property("selected").toBool() == isSelected)
                continue;
            // Remembers what was last applied. On the first render the property is invalid, so the
            // check above cannot skip a tab that has never been styled.
            tab->setProperty("selected", isSelected);
            tab->setFont(AppFont::font(kFootnote, isSelected ? QFont::Bold : QFont::Medium));
            const QColor text = isSelected ? QColor(Qt::white) : AppTheme::mutedInk();
            tab->setIcon(SymbolImage::icon(
                tab == m_processTab ? QStringLiteral("app.dashed") : QStringLiteral("laptopcomputer"), text));
            tab->setStyleSheet(isSelected ? capsuleStyle(text, selected, 1.0, 8, 14)
                                          : capsuleStyle(text, AppTheme::ink(), 0.06, 8, 14));
        }
        m_processSection->setVisible(state().selectedTab == 0);
        m_hardwareSection->setVisible(state().selectedTab != 0);
        // Only the visible section is brought up to date. The hidden one keeps its last content
        // until a render with its tab selected, which spares the process rows from work nobody
        // sees.
        if (state().selectedTab == 0)
            renderProcesses(snapshot);
        else
            renderHardware();
    }
    m_feedbackCard->setVisible(state().boostFeedback.has_value());
    if (state().boostFeedback)
        setIfChanged(m_feedbackText, *state().boostFeedback);
}

void SystemMonitorView::renderStatusBar(const SystemResourceSnapshot& snapshot)
{
    const std::optional<SystemHardwareInfo>& info = state().hardwareInfo;
    // The hardware description arrives separately from the snapshot and may still be missing here,
    // hence the substitute texts for the name, the chip and the system.
    setIfChanged(m_modelName,
                 info ? info->modelName : AppLocalization::string(QStringLiteral("hardware.unknown-model")));
    setIfChanged(m_chipBadge, info ? info->chipName : QStringLiteral("CPU"));
    setIfChanged(m_osVersion, info ? info->osVersion : QStringLiteral("Linux"));

    // Compared as source text, before translation, so the result does not depend on the language.
    // This one state gives a green pill; any other text gives an orange one.
    const bool calm = snapshot.thermalStateText == L10N_KEY("清凉稳定");
    const QColor pill = calm ? MonitorDisplay::green() : MonitorDisplay::orange();
    const QString thermalText = AppLocalization::string(snapshot.thermalStateText);
    // The property records the colour last applied. On the first pass it is unset and differs from
    // both values, so the pill is styled even if the texts happen to match. Later, three style
    // sheets are rewritten only when the text or the colour changes.
    if (m_thermalPill->text() != thermalText || m_thermal->property("calm") != calm) {
        m_thermal->setProperty("calm", calm);
        m_thermalPill->setText(thermalText);
        styleLabel(m_thermalPill, pill);
        m_thermalDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(rgba(pill)));
        m_thermal->setStyleSheet(
            QStringLiteral("#monitor-thermal-pill { background: %1; border-radius: 11px; }").arg(rgba(pill, 0.10)));
    }
    setIfChanged(m_uptime, AppLocalization::format(QStringLiteral("已运行 %@"), {snapshot.uptimeString}));

    // Reads the settings on each render, so the button follows a choice made in the dialog as soon
    // as the model reports a change.
    m_restoreButton->setVisible(
        SystemMonitorScreenModel::skipsConfirmation(MonitorActionConfirmationType::MemoryBoost)
        || SystemMonitorScreenModel::skipsConfirmation(MonitorActionConfirmationType::JunkClean));
    const QString boostText = ButtonText::escaped(
        AppLocalization::string(state().isBoosting ? QStringLiteral("优化中…") : QStringLiteral("极速释放内存")));
    // The text stands for the boosting state: a new text also brings the matching colour. This
    // relies on the two captions differing in each language. The text is escaped before the
    // comparison because the button holds the escaped form.
    if (m_boostButton->text() != boostText) {
        m_boostButton->setText(boostText);
        m_boostButton->setStyleSheet(capsuleStyle(
            Qt::white, state().isBoosting ? MonitorDisplay::gray() : MonitorDisplay::orange(), 1.0, 7, 14));
    }
    // Keeps a second boost from being started from here while one is running; renderRingCard()
    // does the same for the buttons on the cards.
    m_boostButton->setEnabled(!state().isBoosting);
}

void SystemMonitorView::renderRings(const SystemResourceSnapshot& snapshot)
{
    renderRingCard(m_cpuCard, MonitorDisplay::cpuCard(snapshot));
    // The memory card alone is told about a running boost, since its contents may depend on it.
    // The buttons of all four cards are locked in renderRingCard() instead.
    renderRingCard(m_memoryCard, MonitorDisplay::memoryCard(snapshot, state().isBoosting));
    renderRingCard(m_diskCard, MonitorDisplay::diskCard(snapshot));
    renderRingCard(m_powerCard, MonitorDisplay::powerCard(snapshot.battery));
}

void SystemMonitorView::renderRingCard(RingCardWidgets& widgets, const MonitorDisplay::RingCard& card)
{
    // The colour is kept as a property to avoid styling the card anew with each sample. An unset
    // property reads as an invalid colour, so the first render passes the test. The button's style
    // is refreshed only here, so a card's action colour should change together with its ring
    // colour.
    if (widgets.card->property("ringColor").value<QColor>() != card.ringColor) {
        widgets.card->setProperty("ringColor", card.ringColor);
        ToolSurface::apply(widgets.card, card.ringColor);
        widgets.action->setStyleSheet(capsuleStyle(card.actionColor, card.actionColor, 0.12, 5, 6));
    }
    widgets.ring->setRing(card.ratio, card.ringColor, card.icon);
    setIfChanged(widgets.title, card.title);
    setIfChanged(widgets.value, card.valueText);
    setIfChanged(widgets.subtitle, card.subtitle);
    // A card without an action title hides its button. The text then falls back to an empty
    // string, which also clears a title left from an earlier state.
    widgets.action->setVisible(card.actionTitle.has_value());
    const QString actionText = ButtonText::escaped(card.actionTitle.value_or(QString()));
    if (widgets.action->text() != actionText) {
        widgets.action->setText(actionText);
        // The icon is replaced only along with the title, so an action that gets a different icon
        // needs a different title too.
        widgets.action->setIcon(card.actionIcon ? SymbolImage::icon(*card.actionIcon, card.actionColor) : QIcon());
    }
    // A running boost locks the action buttons on all ring cards, not just the memory card's, and
    // they open again with the render that follows its result.
    widgets.action->setEnabled(card.hasAction && !state().isBoosting);
}

void SystemMonitorView::renderNetwork(const SystemResourceSnapshot& snapshot)
{
    // A running test takes precedence, then the last result, then the plain caption. The button
    // thus doubles as the display of the result, which stays until the next test starts and the
    // model clears it.
    const QString label = ButtonText::escaped(
        state().isRunningSpeedTest
            ? AppLocalization::string(QStringLiteral("测速中…"))
            : state().speedTestResult.value_or(AppLocalization::string(QStringLiteral("网络测速"))));
    // Starting and ending a test both change the caption, so the icon can be swapped under the
    // same condition.
    if (m_speedTestButton->text() != label) {
        m_speedTestButton->setText(label);
        m_speedTestButton->setIcon(
            SymbolImage::icon(state().isRunningSpeedTest ? QStringLiteral("hourglass") : QStringLiteral("speedometer"),
                              MonitorDisplay::blue()));
    }
    // Matches the guard in the model, which ignores a request made during a running test.
    m_speedTestButton->setEnabled(!state().isRunningSpeedTest);
    setIfChanged(m_downloadSpeed, SystemMonitorText::formatSpeed(snapshot.downloadBytesPerSec));
    setIfChanged(m_uploadSpeed, SystemMonitorText::formatSpeed(snapshot.uploadBytesPerSec));
    m_wave->setHistories(snapshot.downloadSpeedHistory, snapshot.uploadSpeedHistory);
    setIfChanged(m_localIP, snapshot.localIP.value_or(AppLocalization::string(QStringLiteral("自动分配中"))));
    setIfChanged(m_interface, snapshot.primaryInterface);
    setIfChanged(m_totals, MonitorDisplay::sessionTotals(snapshot));
}

void SystemMonitorView::renderMemory(const SystemResourceSnapshot& snapshot)
{
    // Figures the probe could not read show a dash and an empty bar, never an estimate.
    const auto memoryFigure = [&snapshot](quint64 bytes) {
        return snapshot.memoryMeasured ? ByteCountFormatter::memoryString(qint64(bytes))
                                       : MonitorDisplay::unmeasuredFigure();
    };
    const auto diskFigure = [&snapshot](qint64 bytes, bool asFile) {
        if (!snapshot.diskMeasured)
            return MonitorDisplay::unmeasuredFigure();
        return asFile ? ByteCountFormatter::fileString(bytes) : ByteCountFormatter::memoryString(bytes);
    };
    setIfChanged(m_memoryTotal,
                 AppLocalization::format(QStringLiteral("总计 %@"), {memoryFigure(snapshot.memoryTotalBytes)}));
    // Four entries are indexed below, so the substitute list must have four as well. The order is
    // app, wired, compressed, free, as in the legend.
    const QList<double> fractions =
        snapshot.memoryMeasured ? MonitorDisplay::memoryFractions(snapshot) : QList<double>{0.0, 0.0, 0.0, 0.0};
    QColor freeColor = MonitorDisplay::green();
    freeColor.setAlphaF(0.6f);
    m_memoryBar->setSegments({{fractions[0], MonitorDisplay::blue()},
                              {fractions[1], MonitorDisplay::purple()},
                              {fractions[2], MonitorDisplay::orange()},
                              {fractions[3], freeColor}});
    const MemoryBreakdown& tiers = snapshot.memoryBreakdown;
    const QList<std::pair<QString, quint64>> legend{{QStringLiteral("App"), tiers.appBytes},
                                                    {L10N_KEY("联动"), tiers.wiredBytes},
                                                    {L10N_KEY("压缩"), tiers.compressedBytes},
                                                    {L10N_KEY("可用"), tiers.freeBytes}};
    for (int i = 0; i < legend.size(); ++i)
        setIfChanged(m_memoryLegend[i],
                     AppLocalization::string(legend[i].first) + QStringLiteral(": ") + memoryFigure(legend[i].second));

    setIfChanged(m_diskTotal,
                 AppLocalization::format(QStringLiteral("总量 %@"), {diskFigure(snapshot.diskTotalBytes, true)}));
    const double used = snapshot.diskMeasured ? MonitorDisplay::storageFraction(snapshot) : 0.0;
    QColor freeDisk = AppTheme::ink();
    freeDisk.setAlphaF(0.12f);
    // The two parts add up to 1: a used share of 0.75 leaves 0.25 for the free part. The free
    // colour is the ink at low opacity, so that part looks like an empty track.
    m_diskBar->setSegments({{used, MonitorDisplay::purple()}, {1.0 - used, freeDisk}});
    setIfChanged(m_diskUsedLegend,
                 AppLocalization::format(QStringLiteral("已用空间: %@"), {diskFigure(snapshot.diskUsedBytes, false)}));
    setIfChanged(m_diskFreeLegend,
                 AppLocalization::format(QStringLiteral("剩余可用: %@"), {diskFigure(snapshot.diskFreeBytes, false)}));
}

void SystemMonitorView::renderProcesses(const SystemResourceSnapshot& snapshot)
{
    for (QPushButton* segment : {m_sortMemory, m_sortCpu}) {
        // Same scheme as the tabs in render(): the comparison of two truth values picks one
        // segment, and the stored property avoids setting a style sheet that is already in place.
        const bool isSelected = (segment == m_sortMemory) == (state().processSortBy == 0);
        if (segment->property("selected").isValid() && segment->property("selected").toBool() == isSelected)
            continue;
        segment->setProperty("selected", isSelected);
        segment->setStyleSheet(isSelected ? QStringLiteral("QPushButton { color: %1; background: white; border: none;"
                                                           " border-radius: 6px; padding: 4px; }")
                                                .arg(rgba(AppTheme::ink()))
                                          : QStringLiteral("QPushButton { color: %1; background: transparent;"
                                                           " border: none; padding: 4px; }")
                                                .arg(rgba(AppTheme::ink())));
    }
    const QList<ProcessMemoryInfo> rows = MonitorDisplay::sortedProcesses(snapshot.topProcesses, state().processSortBy);
    // Rows are pooled: the list grows to the largest count seen and never shrinks, so samples
    // reuse widgets instead of creating and deleting them. The connections are made once per
    // widget and stay valid when a row later shows another process, because toggleRequested
    // carries the id.
    while (m_rows.size() < rows.size()) {
        auto* row = new ProcessRowView(m_processSection);
        connect(row, &ProcessRowView::toggleRequested, this, &SystemMonitorView::toggleProcess);
        connect(row, &ProcessRowView::junkCleanRequested, this, &SystemMonitorView::requestJunkClean);
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (i < rows.size()) {
            // The expansion follows the process id and not the position, so an open row stays open
            // when the ranking changes its place. With nothing expanded the optional is empty and
            // equals no id.
            const bool expanded = state().expandedProcessID == rows[i].id;
            // The state holds a single cache size, which belongs to the expanded process. The
            // other rows get an empty value, so they cannot show a size that is not theirs.
            m_rows[i]->setProcess(rows[i], expanded,
                                  expanded ? state().selectedProcessCacheSize : std::optional<qint64>());
        }
        // Widgets beyond the current list are hidden and kept. After a sample with 8 processes,
        // one with 5 hides the last 3, and a later one with 7 shows two of them again.
        m_rows[i]->setVisible(i < rows.size());
    }
}

void SystemMonitorView::renderHardware()
{
    m_hardwareContent->setVisible(state().hardwareInfo.has_value());
    if (!state().hardwareInfo)
        return;
    const QList<MonitorDisplay::HardwareTile> tiles = MonitorDisplay::hardwareTiles(*state().hardwareInfo);
    // Bounded by both lists, since the labels were created from the tiles of an empty description
    // and the values come from a filled one.
    for (int i = 0; i < tiles.size() && i < m_hardwareValues.size(); ++i)
        setIfChanged(m_hardwareValues[i], tiles[i].value);
}

// --- Actions -------------------------------------------------------------------------------

void SystemMonitorView::selectTab(int index)
{
    m_model->selectTab(index);
}

void SystemMonitorView::setProcessSortBy(int sortBy)
{
    m_model->setProcessSortBy(sortBy);
}

void SystemMonitorView::toggleProcess(qint32 id)
{
    m_model->toggleProcess(id);
}

void SystemMonitorView::requestMemoryBoost()
{
    request(MonitorActionConfirmationType::MemoryBoost);
}

void SystemMonitorView::requestJunkClean()
{
    request(MonitorActionConfirmationType::JunkClean);
}

void SystemMonitorView::request(MonitorActionConfirmationType type)
{
    // The one place where the choice to skip a confirmation takes effect. Buttons should come
    // through here; calling perform() or triggerTurboBoost() directly acts without asking.
    if (SystemMonitorScreenModel::skipsConfirmation(type))
        m_model->perform(type);
    else
        openConfirmation(type);
}

void SystemMonitorView::openConfirmation(MonitorActionConfirmationType type)
{
    // Allows one confirmation at a time: a request made while a dialog is open is dropped, not
    // queued, whichever action it was for.
    if (m_dialog)
        return;
    m_model->setActiveConfirmation(type);
    auto* dialog = new MonitorConfirmationDialog(type, this);
    // Closing schedules the deletion through the event loop, so the dialog can still be read
    // inside the handler of its finished signal below.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        // The confirmation is marked as closed before the action starts, so the state never shows
        // an open question next to a boost that is already running. A rejected dialog ends here,
        // and its remembered choice is not stored.
        m_model->setActiveConfirmation(std::nullopt);
        if (result == QDialog::Accepted)
            m_model->confirm(dialog->type(), dialog->rememberChoice());
    });
    // Returns at once instead of blocking as exec() would, so sampling and rendering go on behind
    // the dialog and the answer arrives through the signal.
    dialog->open();
}

void SystemMonitorView::triggerTurboBoost()
{
    // Starts the boost without the confirmation check that requestMemoryBoost() goes through.
    m_model->triggerTurboBoost();
}

void SystemMonitorView::runQuickSpeedTest()
{
    m_model->runQuickSpeedTest();
}

void SystemMonitorView::restoreConfirmations()
{
    m_model->restoreConfirmations();
}
