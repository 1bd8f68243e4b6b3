/*
 * Draws the live system card of the home page from the state of HomeDashboardModel: a loading row
 * until the first snapshot, then gauges and network speeds, with details that fold out below. The
 * constructor builds the fixed parts, connects stateChanged to render and calls it once. Render
 * writes new figures into the labels and rings kept as members, and compares against the m_shown
 * members to leave the boost button, the expand button and the process rows alone while they are
 * unchanged. Boost and expand clicks go to the model, and the card follows when it next renders;
 * other clicks leave as signals.
 */
#include "Features/Home/HomeSystemPulseCard.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Home/HomeDashboardDisplay.h"
#include "Features/Home/HomeDashboardModel.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/GaugeRingView.h"
#include "Shared/Components/NetworkWaveView.h"
#include "Shared/Components/WidgetStyle.h"
#include "Shared/MonitorDisplay.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QPainter>
#include <QToolButton>
#include <QVariantAnimation>

namespace {

// A hairline of fixed size, so it keeps its 38 px whatever height the gauge row gets.
QFrame* pulseDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedSize(1, 38);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(WidgetStyle::rgba(AppTheme::ink(), 0.12)));
    return line;
}

QPushButton* pulseLink(const QString& name, const QString& key, QWidget* parent)
{
    auto* link = HomeCardStyle::flatButton(
        name, AppLocalization::string(key),
        HomeCardStyle::buttonStyle(AppTheme::teal(), QStringLiteral("transparent"), 0, 0, 0), parent);
    link->setFont(AppFont::font(11, QFont::Medium));
    return link;
}

// One of the three programs holding the most memory.
QWidget* pulseProcessRow(const ProcessMemoryInfo& process, HomeSystemPulseCard* card)
{
    auto* row = WidgetStyle::namedWidget(QStringLiteral("home-pulse-process"), card);
    // Makes the widget paint the background that its style sheet sets. The selector by object name
    // below keeps that background off the labels inside the row.
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral("#home-pulse-process { background: %1; border-radius: 7px; }")
                           .arg(WidgetStyle::rgba(AppTheme::ink(), 0.03)));
    auto* layout = WidgetStyle::rowLayout(row, 10, {10, 6, 10, 6});
    const QColor teal = AppTheme::systemTeal();
    QLabel* icon = HomeCardStyle::symbolLabel(process.iconSystemImage, 12, teal, row);
    icon->setFixedSize(22, 22);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(WidgetStyle::rgba(teal, 0.12)));
    layout->addWidget(icon);
    layout->addWidget(
        WidgetStyle::textLabel(process.displayName, AppFont::font(12, QFont::Medium), AppTheme::ink(), row));
    // The category arrives as a localization key and is looked up here, while the display name is
    // shown as it is.
    auto* tag =
        WidgetStyle::textLabel(AppLocalization::string(process.category), AppFont::font(9), AppTheme::mutedInk(), row);
    tag->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; padding: 1px 5px;")
                           .arg(WidgetStyle::rgba(AppTheme::ink(), 0.06)));
    layout->addWidget(tag);
    layout->addStretch(1);
    layout->addWidget(WidgetStyle::textLabel(ByteCountFormatter::memoryString(process.residentBytes),
                                             AppFont::font(12, QFont::Bold), AppTheme::ink(), row));
    // The button appears only for a process with a known, non-empty cache path. The path decides
    // just that: it is not passed on, and the click asks for the cleaner tool by its id.
    if (process.associatedCachePath && !process.associatedCachePath->isEmpty()) {
        const QColor orange = MonitorDisplay::orange();
        auto* clean = HomeCardStyle::flatButton(
            QStringLiteral("home-pulse-clean-cache"), AppLocalization::string(QStringLiteral("清理缓存")),
            HomeCardStyle::buttonStyle(orange, WidgetStyle::rgba(orange, 0.12), 7, 2, 6), row);
        clean->setFont(AppFont::font(10, QFont::Medium));
        // This is a free function, so the card is both the sender of the signal and the context of
        // the connection. The connection ends with the button when the rows are rebuilt.
        QObject::connect(clean, &QPushButton::clicked, card,
                         [card] { emit card->toolRequested(QStringLiteral("mac-junk-cleaner")); });
        layout->addWidget(clean);
    }
    return row;
}

} // namespace

HomeSystemPulseCard::HomeSystemPulseCard(HomeDashboardModel* model, QWidget* parent)
    : HomeCardFrame(HomeCardStyle::cardFill(), QBrush(AppTheme::srgb(0, 0, 0, 0.06)), 1, 14, parent), m_model(model)
{
    setObjectName(QStringLiteral("home-system-pulse"));
    auto* column = WidgetStyle::columnLayout(this, 16, {16, 16, 16, 16});

    m_loading = new QWidget(this);
    auto* loading = WidgetStyle::rowLayout(m_loading, 12, {0, 4, 0, 4});
    auto* spinner = new QProgressBar(m_loading);
    // A range from 0 to 0 turns the bar into a busy indicator, as there is no progress to measure
    // while the first sample is awaited.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(60, 4);
    loading->addWidget(spinner);
    loading->addWidget(
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("正在同步 Mac 实时硬件与系统资源…")),
                               AppFont::font(12), AppTheme::mutedInk(), m_loading));
    loading->addStretch(1);
    column->addWidget(m_loading);

    // Created before the gauges, because addGauge and the speed rows use it as the parent of their
    // widgets.
    m_gauges = new QWidget(this);
    auto* gauges = WidgetStyle::rowLayout(m_gauges, 8);
    m_cpu = addGauge(gauges, QStringLiteral("home-gauge-cpu"), QStringLiteral("CPU 负荷"));
    gauges->addWidget(pulseDivider(m_gauges));
    m_memory = addGauge(gauges, QStringLiteral("home-gauge-memory"), QStringLiteral("运行内存"));
    // Built without text or icon: both depend on whether a boost is running, so render sets them.
    m_boost = HomeCardStyle::flatButton(
        QStringLiteral("home-pulse-boost"), {},
        HomeCardStyle::buttonStyle(Qt::white, HomeCardStyle::gradient(MonitorDisplay::orange(), MonitorDisplay::red()),
                                   12, 5, 9),
        m_gauges);
    m_boost->setFont(AppFont::font(11, QFont::Bold));
    connect(m_boost, &QPushButton::clicked, m_model, &HomeDashboardModel::triggerTurboBoost);
    m_spin = new QVariantAnimation(this);
    // One turn takes 800 ms at an even pace, so 200 ms after the start the angle is 90 degrees.
    // Since 0 and 360 degrees look the same, the loop shows no jump.
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(800);
    // Loops without end; the animation stops only when render sees that the boost is over.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& degrees) {
        setBoostSymbol(QStringLiteral("arrow.triangle.2.circlepath"), degrees.toDouble());
    });
    gauges->addWidget(m_boost);
    gauges->addWidget(pulseDivider(m_gauges));
    m_disk = addGauge(gauges, QStringLiteral("home-gauge-disk"), QStringLiteral("磁盘空间"));
    const QColor purple = MonitorDisplay::purple();
    auto* junk = HomeCardStyle::flatButton(
        QStringLiteral("home-pulse-junk"), AppLocalization::string(QStringLiteral("清理垃圾")),
        HomeCardStyle::buttonStyle(purple, WidgetStyle::rgba(purple, 0.12), 10, 4, 8), m_gauges);
    junk->setFont(AppFont::font(11, QFont::DemiBold));
    // Nothing is removed from here: the click only asks for the cleaner tool to be opened.
    connect(junk, &QPushButton::clicked, this, [this] { emit toolRequested(QStringLiteral("mac-junk-cleaner")); });
    gauges->addWidget(junk);
    gauges->addStretch(1);
    auto* speeds = new QVBoxLayout;
    speeds->setSpacing(2);
    // Adds one line with an arrow and a figure to the speeds column and returns the label, so that
    // render can update it later. Used twice below, for download and upload.
    auto speedRow = [this, speeds](const QString& symbol, const QColor& color, const QColor& textColor) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addStretch(1);
        row->addWidget(HomeCardStyle::symbolLabel(symbol, 9, color, m_gauges));
        QLabel* text = WidgetStyle::textLabel({}, AppFont::font(11, QFont::DemiBold), textColor, m_gauges);
        QFont mono = text->font();
        // In a monospaced font the digits have equal widths, so the figure does not wobble from
        // one sample to the next. The style hint helps Qt choose a fallback when the named
        // families are not installed.
        mono.setStyleHint(QFont::Monospace);
        mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
        text->setFont(mono);
        // The label is wider than most figures, so right alignment keeps the unit in place and
        // lets the number grow to the left.
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Comes after setFont, because the size is measured with the label's font. A text wider
        // than this pattern would be cut off, so the pattern has to follow the output of
        // formatSpeed.
        holdSize(text, QStringLiteral("8888.8 MB/s"));
        row->addWidget(text);
        speeds->addLayout(row);
        return text;
    };
    m_download = speedRow(QStringLiteral("arrow.down"), MonitorDisplay::green(), AppTheme::ink());
    m_download->setObjectName(QStringLiteral("home-pulse-download"));
    m_upload = speedRow(QStringLiteral("arrow.up"), MonitorDisplay::cyan(), AppTheme::mutedInk());
    m_upload->setObjectName(QStringLiteral("home-pulse-upload"));
    gauges->addLayout(speeds);
    m_expand = new QToolButton(m_gauges);
    m_expand->setObjectName(QStringLiteral("home-pulse-expand"));
    m_expand->setAutoRaise(true);
    m_expand->setCursor(Qt::PointingHandCursor);
    m_expand->setIconSize(QSize(20, 20));
    m_expand->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // The click changes the model and not this card; the icon, the tooltip and the details follow
    // when render reads isExpanded.
    connect(m_expand, &QToolButton::clicked, m_model, &HomeDashboardModel::toggleExpanded);
    gauges->addWidget(m_expand);
    column->addWidget(m_gauges);

    // Built while still folded, so that m_wave and m_processRows exist before the first render can
    // reach them.
    m_details = buildDetails();
    column->addWidget(m_details);

    m_feedback = WidgetStyle::namedWidget(QStringLiteral("home-pulse-feedback"), this);
    m_feedback->setAttribute(Qt::WA_StyledBackground);
    m_feedback->setStyleSheet(QStringLiteral("#home-pulse-feedback { background: %1; border-radius: 6px; }")
                                  .arg(WidgetStyle::rgba(MonitorDisplay::green(), 0.10)));
    auto* feedback = WidgetStyle::rowLayout(m_feedback, 6, {10, 6, 10, 6});
    feedback->addWidget(
        HomeCardStyle::symbolLabel(QStringLiteral("checkmark.circle.fill"), 13, MonitorDisplay::green(), m_feedback));
    m_feedbackText = WidgetStyle::textLabel({}, AppFont::font(11, QFont::Medium), AppTheme::ink(), m_feedback);
    m_feedbackText->setObjectName(QStringLiteral("home-pulse-feedback-text"));
    // Wrapping lets a long message grow downwards instead of setting a minimum width for the whole
    // card.
    m_feedbackText->setWordWrap(true);
    feedback->addWidget(m_feedbackText, 1);
    column->addWidget(m_feedback);

    connect(m_model, &HomeDashboardModel::stateChanged, this, &HomeSystemPulseCard::render);
    // Has to stay last: render writes to the widgets made above. It also picks up a state the
    // model already had before this card was connected.
    render();
}

// Measures with the font the label has at this moment, so set the font first; a later font change
// would keep the old size.
void HomeSystemPulseCard::holdSize(QLabel* label, const QString& widest)
{
    // A figure that changes with every sample keeps one size, so its new text repaints the
    // label alone instead of laying out the whole page again.
    const QFontMetrics metrics(label->font());
    // If the widest text measures 38 by 17 px, the label becomes 40 by 17 and stays so for shorter
    // texts. The 2 px are slack against clipping at the edge.
    label->setFixedSize(metrics.horizontalAdvance(widest) + 2, metrics.height());
}

// Builds a ring with a title and a value beside it and adds them to the row. The returned struct
// only points at the two parts that change with a sample; the widgets belong to the box. The value
// label gets a derived name, so home-gauge-cpu gives home-gauge-cpu-value.
HomeSystemPulseCard::Gauge HomeSystemPulseCard::addGauge(QLayout* row, const QString& name, const QString& titleKey)
{
    auto* box = WidgetStyle::namedWidget(name, m_gauges);
    auto* layout = WidgetStyle::rowLayout(box, 8);
    Gauge gauge;
    gauge.ring = new GaugeRingView(34, 3.5, 11, box);
    layout->addWidget(gauge.ring);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(
        WidgetStyle::textLabel(AppLocalization::string(titleKey), AppFont::font(10), AppTheme::mutedInk(), box));
    gauge.value = WidgetStyle::textLabel({}, AppFont::font(14, QFont::Bold), AppTheme::ink(), box);
    gauge.value->setObjectName(name + QStringLiteral("-value"));
    // Reserves room for three digits and the sign, so going from 9% to 10% does not move the
    // neighbouring gauges.
    holdSize(gauge.value, QStringLiteral("100%"));
    texts->addWidget(gauge.value);
    layout->addLayout(texts);
    row->addWidget(box);
    return gauge;
}

// Builds the panel that folds out and returns it for the constructor to place. On the way it sets
// m_wave and m_processRows, which stay empty until a render with the details open fills them.
QWidget* HomeSystemPulseCard::buildDetails()
{
    auto* details = WidgetStyle::namedWidget(QStringLiteral("home-pulse-details"), this);
    QVBoxLayout* column = HomeCardStyle::detailsColumn(details, 14);

    auto* network = new QVBoxLayout;
    network->setSpacing(6);
    auto* networkHeader = new QHBoxLayout;
    networkHeader->addWidget(
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("30 秒实时网络流量波形走势")),
                               AppFont::font(11, QFont::DemiBold), AppTheme::mutedInk(), details));
    networkHeader->addStretch(1);
    // The legend uses the same colours as the arrows in the gauge row, green for download and cyan
    // for upload; change them together.
    for (const auto& [key, color] : {std::pair{QStringLiteral("下行数据流"), MonitorDisplay::green()},
                                     std::pair{QStringLiteral("上行数据流"), MonitorDisplay::cyan()}}) {
        networkHeader->addWidget(HomeCardStyle::symbolLabel(QStringLiteral("circle.fill"), 8, color, details));
        networkHeader->addWidget(
            WidgetStyle::textLabel(AppLocalization::string(key), AppFont::font(10), color, details));
        networkHeader->addSpacing(6);
    }
    network->addLayout(networkHeader);
    m_wave = new NetworkWaveView(details);
    m_wave->setFixedHeight(75);
    network->addWidget(m_wave);
    column->addLayout(network);

    auto* top = new QVBoxLayout;
    top->setSpacing(8);
    auto* topHeader = new QHBoxLayout;
    topHeader->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("当前运行中高占用应用 Top 3")),
                                                AppFont::font(11, QFont::DemiBold), AppTheme::mutedInk(), details));
    topHeader->addStretch(1);
    QPushButton* ranking =
        pulseLink(QStringLiteral("home-pulse-ranking"), QStringLiteral("查看完整 20+ 应用内存排行 →"), details);
    connect(ranking, &QPushButton::clicked, this,
            [this] { emit destinationRequested(SidebarDestination::systemMonitor()); });
    topHeader->addWidget(ranking);
    top->addLayout(topHeader);
    // Only the layout is made here; renderProcesses puts the rows in and takes them out again.
    m_processRows = new QVBoxLayout;
    m_processRows->setSpacing(6);
    top->addLayout(m_processRows);
    column->addLayout(top);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 4, 0, 0);
    footer->addStretch(1);
    auto* monitor = HomeCardStyle::flatButton(
        QStringLiteral("home-pulse-monitor"), AppLocalization::string(QStringLiteral("进入系统全景监控大盘 →")),
        HomeCardStyle::buttonStyle(
            Qt::white, HomeCardStyle::gradient(MonitorDisplay::orange(), MonitorDisplay::red(), false), 12, 7, 14),
        details, QStringLiteral("gauge.with.dots.needle.bottom.50percent"), Qt::white, 11);
    monitor->setFont(AppFont::font(11, QFont::DemiBold));
    // Leads to the same destination as the ranking link above.
    connect(monitor, &QPushButton::clicked, this,
            [this] { emit destinationRequested(SidebarDestination::systemMonitor()); });
    footer->addWidget(monitor);
    column->addLayout(footer);
    return details;
}

// Shows the given processes in their order, replacing all the rows when the list differs from the
// last one. The caller limits the length.
void HomeSystemPulseCard::renderProcesses(const QList<ProcessMemoryInfo>& top)
{
    // Samples keep arriving, so an equal list leaves the widgets alone and saves a new layout of
    // the details. An empty list on the first call also ends here, with no rows to remove.
    if (top == m_shownProcesses)
        return;
    m_shownProcesses = top;
    // The layout gives up its items but not the widgets in them, so both are deleted; otherwise
    // the old rows would stay visible as children of the panel.
    while (QLayoutItem* item = m_processRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ProcessMemoryInfo& process : top)
        m_processRows->addWidget(pulseProcessRow(process, this));
}

// Draws the symbol turned by the given angle and sets it as the icon of the boost button. The
// animation calls it for each step, and render calls it with angle 0 for the resting symbol.
void HomeSystemPulseCard::setBoostSymbol(const QString& symbol, double degrees)
{
    const qreal dpr = devicePixelRatioF();
    const int side = 10;
    // The symbol fills a square of 10 units, and the 4 extra units on the right stay clear as a
    // gap before the text. At a pixel ratio of 2 the image has 28 by 20 pixels.
    QImage image(QSize(side + 4, side) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A new QImage holds uninitialised memory, so without this the gap and the corners could show
    // random pixels.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moves the origin to the centre of the square, at 5, 5. Drawing from -5, -5 after the
    // rotation then turns the symbol about its own middle and not about the corner of the image.
    painter.translate(side / 2.0, side / 2.0);
    painter.rotate(degrees);
    painter.drawImage(QRectF(-side / 2.0, -side / 2.0, side, side),
                      SymbolImage::image(symbol, QSize(side, side), Qt::white, dpr));
    // Painting has to be finished before the image is turned into a pixmap on the next line.
    painter.end();
    m_boost->setIcon(QIcon(QPixmap::fromImage(image)));
}

// Brings the card in line with the model's current state. It runs for every stateChanged, whether
// a sample arrived, a boost began or ended, or the details were toggled, so the parts that cost
// more compare with what is already shown.
void HomeSystemPulseCard::render()
{
    const HomeDashboardModel::State& s = m_model->state();
    const bool hasSample = s.snapshot.has_value();
    m_loading->setVisible(!hasSample);
    m_gauges->setVisible(hasSample);
    // Both conditions count: a panel left expanded still stays hidden until there is a sample to
    // fill it.
    m_details->setVisible(hasSample && s.isExpanded);

    // Samples change neither the boost nor the expansion: their texts and symbols are set
    // when those change, not with every sample.
    if (m_shownBoosting != s.isBoosting) {
        // The button was built blank, so the first render fills it only if m_shownBoosting starts
        // out unequal to the model's value. The same holds for m_shownExpanded and the icon below.
        const QString boostText =
            AppLocalization::string(s.isBoosting ? QStringLiteral("释放中") : QStringLiteral("极速释放"));
        m_boost->setText(ButtonText::escaped(boostText));
        // Gets the plain text, as the escaping above is meant for the button caption alone.
        m_boost->setAccessibleName(boostText);
        // Disabled while a boost runs, so a second click cannot trigger another one.
        m_boost->setEnabled(!s.isBoosting);
        if (s.isBoosting) {
            m_spin->start();
        } else {
            // Stops before the bolt is drawn, or the next animation step would replace it with the
            // spinning arrows.
            m_spin->stop();
            setBoostSymbol(QStringLiteral("bolt.fill"), 0);
        }
        m_shownBoosting = s.isBoosting;
    }

    if (m_shownExpanded != s.isExpanded) {
        m_expand->setIcon(SymbolImage::icon(s.isExpanded ? QStringLiteral("chevron.up.circle.fill")
                                                         : QStringLiteral("chevron.down.circle.fill"),
                                            AppTheme::systemTeal()));
        const QString expandName =
            AppLocalization::string(s.isExpanded ? QStringLiteral("收起监控详情") : QStringLiteral("展开监控详情"));
        m_expand->setAccessibleName(expandName);
        m_expand->setToolTip(expandName);
        m_shownExpanded = s.isExpanded;
    }

    // Handled before the early return below, so the visibility of the message does not depend on a
    // sample. Without feedback the old text stays in the hidden label and does no harm.
    m_feedback->setVisible(s.boostFeedback.has_value());
    if (s.boostFeedback)
        m_feedbackText->setText(*s.boostFeedback);

    // The snapshot is dereferenced right after this, so the return is needed as well as the hidden
    // gauges.
    if (!hasSample)
        return;
    const SystemResourceSnapshot& snapshot = *s.snapshot;
    // The ring and the text get the same ratio and the same measured flag, so the two agree about
    // a value that could not be measured. Memory and disk follow the same pattern.
    m_cpu.ring->setRing(snapshot.cpuLoadRatio, MonitorDisplay::cyan(), QStringLiteral("cpu"), snapshot.cpuMeasured);
    m_cpu.value->setText(HomeDashboardDisplay::gaugePercent(snapshot.cpuLoadRatio, snapshot.cpuMeasured));
    m_memory.ring->setRing(snapshot.memoryUsageRatio, MonitorDisplay::orange(), QStringLiteral("memorychip"),
                           snapshot.memoryMeasured);
    m_memory.value->setText(HomeDashboardDisplay::gaugePercent(snapshot.memoryUsageRatio, snapshot.memoryMeasured));
    m_disk.ring->setRing(snapshot.diskUsageRatio, MonitorDisplay::purple(), QStringLiteral("internaldrive"),
                         snapshot.diskMeasured);
    m_disk.value->setText(HomeDashboardDisplay::gaugePercent(snapshot.diskUsageRatio, snapshot.diskMeasured));
    m_download->setText(HomeDashboardDisplay::formatSpeed(snapshot.downloadBytesPerSec));
    m_upload->setText(HomeDashboardDisplay::formatSpeed(snapshot.uploadBytesPerSec));
    // A folded panel skips this work. The expanded flag is tested too, because isVisible is false
    // while the page around the card is hidden. Nothing is missed while folded, since each
    // snapshot carries the whole speed histories.
    if (m_details->isVisible() || s.isExpanded) {
        m_wave->setHistories(snapshot.downloadSpeedHistory, snapshot.uploadSpeedHistory);
        // Takes the first three entries in the order the snapshot has them; with only two
        // processes, mid returns those two.
        renderProcesses(snapshot.topProcesses.mid(0, 3));
    }
}
