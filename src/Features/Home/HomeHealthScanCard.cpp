/*
 * Shows the health scan as a card whose texts, colours and controls follow the scan's phase. The
 * constructor builds the widgets for all phases at once, with one page of controls per phase in a
 * stack; render() then picks the page and fills in the texts whenever the scan state differs from
 * what was last shown. The buttons only ask the model to act, and the result comes back through
 * stateChanged(). Starting a scan goes straight to the model, while cleaning goes through
 * requestClean(), which asks for confirmation if there are items to remove.
 */
#include "Features/Home/HomeHealthScanCard.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Home/HomeDashboardModel.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/JunkCleanConfirmationDialog.h"
#include "Shared/Components/WidgetStyle.h"
#include "Shared/MonitorDisplay.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

namespace {

using ScanCardPhase = HomeHealthScanState::Phase;
// Failures listed on the card before the rest are summed up in one line.
constexpr int kShownFailures = 5;

// Object mode measures the gradient in fractions of the painted shape, so (0, 0) to (1, 1) runs
// from the top left to the bottom right corner at any card size. In the default mode the same
// points would lie one unit apart, and nearly the whole outline would have the end colour.
QBrush scanCardOutline()
{
    QLinearGradient outline(0, 0, 1, 1);
    outline.setCoordinateMode(QGradient::ObjectMode);
    QColor from = MonitorDisplay::green();
    from.setAlphaF(0.35f);
    QColor to = AppTheme::systemTeal();
    to.setAlphaF(0.20f);
    outline.setColorAt(0, from);
    outline.setColorAt(1, to);
    return QBrush(outline);
}

// Shared by the scan's bar and the clean's busy bar; the caller sets the range, which is what
// tells them apart. The radius of 3 is half the height of 6, giving round ends.
QProgressBar* scanProgressBar(const QString& name, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 6);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                      " QProgressBar::chunk { background: %2; border-radius: 3px; }")
                           .arg(WidgetStyle::rgba(AppTheme::ink(), 0.08), WidgetStyle::rgba(MonitorDisplay::green())));
    return bar;
}

// A figure of the report after its symbol, added to `chips`; returns the figure's label.
QLabel* addHealthChip(QHBoxLayout* chips, const QString& symbol, const QColor& color, const QString& name,
                      QWidget* parent)
{
    auto* chip = new QHBoxLayout;
    chip->setSpacing(4);
    chip->addWidget(HomeCardStyle::symbolLabel(symbol, 10, color, parent));
    QLabel* figure = WidgetStyle::textLabel({}, AppFont::font(11), AppTheme::mutedInk(), parent);
    figure->setObjectName(name);
    chip->addWidget(figure);
    // Hands the inner layout over to `chips`. The labels are created as children of `parent`,
    // since a layout cannot own widgets.
    chips->addLayout(chip);
    return figure;
}

} // namespace

JunkCleanConfirmationDialog* HomeHealthScanCard::confirmation() const
{
    return m_dialog;
}

HomeHealthScanCard::HomeHealthScanCard(HomeDashboardModel* model, QWidget* parent)
    : HomeCardFrame(HomeCardStyle::cardFill(), scanCardOutline(), 1.5, 14, parent), m_model(model)
{
    setObjectName(QStringLiteral("home-health-scan"));
    auto* column = WidgetStyle::columnLayout(this, 12, {16, 16, 16, 16});

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(HomeCardStyle::gradientTile(QStringLiteral("sparkles.rectangle.stack.fill"), 22, 48, 14,
                                               MonitorDisplay::green(), HomeCardStyle::mint(), this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_check = HomeCardStyle::symbolLabel(QStringLiteral("checkmark.circle.fill"), 15, MonitorDisplay::green(), this);
    m_title = WidgetStyle::textLabel({}, AppFont::font(15, QFont::Bold), AppTheme::ink(), this);
    m_title->setObjectName(QStringLiteral("home-health-title"));
    // The badge's text never changes; render() only shows it in the idle phase and hides it in the
    // others.
    m_badge = new QLabel(AppLocalization::string(QStringLiteral("智能极速")), this);
    m_badge->setFont(AppFont::font(10, QFont::Black));
    m_badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 8px; padding: 2px 6px;")
                               .arg(HomeCardStyle::gradient(MonitorDisplay::green(), AppTheme::systemTeal(), false)));
    m_amount = WidgetStyle::textLabel({}, AppFont::font(17, QFont::Black), MonitorDisplay::green(), this);
    m_amount->setObjectName(QStringLiteral("home-health-amount"));
    titleRow->addWidget(m_check);
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_badge);
    titleRow->addWidget(m_amount);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    m_subtitle = WidgetStyle::textLabel({}, AppFont::font(12), AppTheme::mutedInk(), this);
    m_subtitle->setObjectName(QStringLiteral("home-health-subtitle"));
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    // Holds one page for each phase. The pages are added further down, in an order that render()
    // relies on.
    m_controls = new QStackedWidget(this);
    m_controls->setObjectName(QStringLiteral("home-health-controls"));
    const QColor green = MonitorDisplay::green();
    auto* start = HomeCardStyle::flatButton(
        QStringLiteral("home-health-start"), AppLocalization::string(QStringLiteral("开始全面体检")),
        HomeCardStyle::buttonStyle(Qt::white, HomeCardStyle::gradient(green, AppTheme::srgb(0.1, 0.75, 0.45)), 10, 10,
                                   18),
        this, QStringLiteral("play.fill"));
    start->setFont(AppFont::font(13, QFont::Bold));
    connect(start, &QPushButton::clicked, m_model, &HomeDashboardModel::performQuickScan);
    m_progress = scanProgressBar(QStringLiteral("home-health-progress"), this);
    // Matches render(), which multiplies the model's progress of 0 to 1 by 100: a step at 0.55
    // sets the bar to 55.
    m_progress->setRange(0, 100);
    auto* scannedControls = new QWidget(this);
    auto* scannedRow = WidgetStyle::rowLayout(scannedControls, 8);
    auto* rescan = HomeCardStyle::flatButton(
        QStringLiteral("home-health-rescan"), AppLocalization::string(QStringLiteral("重新体检")),
        HomeCardStyle::buttonStyle(AppTheme::mutedInk(), QStringLiteral("transparent"), 6, 6, 8), scannedControls);
    rescan->setFont(AppFont::font(12));
    // The start, rescan and again buttons all call the same method. It clears the earlier result
    // itself, and ignores the call while a scan or a clean runs.
    connect(rescan, &QPushButton::clicked, m_model, &HomeDashboardModel::performQuickScan);
    m_clean = HomeCardStyle::flatButton(
        QStringLiteral("home-health-clean"), AppLocalization::string(QStringLiteral("一键极速清理")),
        HomeCardStyle::buttonStyle(Qt::white, HomeCardStyle::gradient(green, AppTheme::systemTeal()), 10, 9, 16),
        scannedControls, QStringLiteral("bolt.fill"));
    m_clean->setFont(AppFont::font(13, QFont::Bold));
    // Connected to the card and not to the model, unlike the scan buttons, so that a removal is
    // not started before the dialog has been accepted.
    connect(m_clean, &QPushButton::clicked, this, &HomeHealthScanCard::requestClean);
    scannedRow->addWidget(rescan);
    scannedRow->addWidget(m_clean);
    auto* spinner = scanProgressBar(QStringLiteral("home-health-spinner"), this);
    // A range of 0 to 0 makes Qt show a busy bar without a value. The progress the model sets
    // while cleaning, 0.3 and then 0.75, is therefore not seen here.
    spinner->setRange(0, 0);
    auto* again = HomeCardStyle::flatButton(
        QStringLiteral("home-health-again"), AppLocalization::string(QStringLiteral("再次体检")),
        HomeCardStyle::buttonStyle(green, WidgetStyle::rgba(green, 0.12), 15, 8, 14), this,
        QStringLiteral("arrow.clockwise"), green);
    again->setFont(AppFont::font(12, QFont::DemiBold));
    connect(again, &QPushButton::clicked, m_model, &HomeDashboardModel::performQuickScan);
    // The order fixes the page numbers that render() uses: 0 start, 1 progress, 2 rescan and
    // clean, 3 busy bar, 4 again. Moving an entry or putting one in between means changing the
    // setCurrentIndex() calls too. The casts give the braced list a single element type, without
    // which the loop does not compile.
    for (QWidget* control : {static_cast<QWidget*>(start), static_cast<QWidget*>(m_progress), scannedControls,
                             static_cast<QWidget*>(spinner), static_cast<QWidget*>(again)}) {
        // The stack stretches its current page over its whole area. The holder takes that
        // stretching, while the control inside keeps its own size, centred in height and set to
        // the right.
        auto* holder = new QWidget(m_controls);
        auto* centre = new QVBoxLayout(holder);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addStretch(1);
        // The layout also makes the control a child of the holder, so it is shown and hidden with
        // its page although it was created on the card.
        centre->addWidget(control, 0, Qt::AlignRight);
        centre->addStretch(1);
        m_controls->addWidget(holder);
    }
    row->addWidget(m_controls, 0, Qt::AlignVCenter);
    column->addLayout(row);

    // The lower part, with the two chips and the report. It is shown as a whole in the scanned and
    // cleaned phases only, so render() can set the chips' texts at other times without their being
    // seen.
    m_details = new QWidget(this);
    QVBoxLayout* details = HomeCardStyle::detailsColumn(m_details, 8);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(12);
    m_junkChip = addHealthChip(chips, QStringLiteral("trash.fill"), MonitorDisplay::orange(),
                               QStringLiteral("home-health-junk-chip"), m_details);
    m_memoryChip = addHealthChip(chips, QStringLiteral("bolt.circle.fill"), AppTheme::systemTeal(),
                                 QStringLiteral("home-health-memory-chip"), m_details);
    chips->addStretch(1);
    details->addLayout(chips);
    m_report = WidgetStyle::textLabel({}, AppFont::font(11), AppTheme::mutedInk(), m_details);
    m_report->setObjectName(QStringLiteral("home-health-report"));
    m_report->setWordWrap(true);
    // Lets the user select and copy the lines about items that were left in place.
    m_report->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details->addWidget(m_report);
    column->addWidget(m_details);

    // Comes last, because render() uses nearly every widget made above.
    connect(m_model, &HomeDashboardModel::stateChanged, this, &HomeHealthScanCard::render);
    render();
}

// Runs on a click on the clean button. The phase and an open dialog are checked first, so that one
// scan does not raise two questions at once.
void HomeHealthScanCard::requestClean()
{
    const HomeHealthScanState& scan = m_model->state().scan;
    if (scan.phase != ScanCardPhase::scanned || m_dialog)
        return;
    // Nothing to remove: the clean only runs the boost, so there is nothing to confirm.
    if (scan.items.isEmpty()) {
        // The model then skips the removal job and goes straight to the boost.
        m_model->executeQuickClean();
        return;
    }
    // Count, size and paths are all drawn from the same scan items that executeQuickClean() will
    // remove, so the user confirms the very list that is used.
    m_dialog =
        new JunkCleanConfirmationDialog(int(scan.items.size()), scan.junkBytes, m_model->cleanPreviewPaths(), this);
    // The dialog deletes itself once it is closed, whichever way the user answers. Otherwise each
    // one would stay as a child of the card.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Only accepting leads on to the clean. Rejecting the dialog leaves the model in the scanned
    // phase with its items untouched.
    connect(m_dialog, &QDialog::accepted, m_model, &HomeDashboardModel::executeQuickClean);
    // Returns at once, and blocks the window behind it while the question stands. The rescan
    // button there cannot be used to replace the items in the meantime.
    m_dialog->open();
}

void HomeHealthScanCard::render()
{
    const HomeHealthScanState& s = m_model->state().scan;
    // The model also reports changes that do not touch the scan, such as new samples and boost
    // messages. Comparing the whole scan state drops those before any text is looked up or styled.
    if (m_shown == s)
        return;
    m_shown = s;
    m_badge->setVisible(s.phase == ScanCardPhase::idle);
    m_check->setVisible(s.phase == ScanCardPhase::cleaned);
    // The amount has a meaning in two phases: what was found after a scan, and what was deleted
    // after a clean.
    m_amount->setVisible(s.phase == ScanCardPhase::scanned || s.phase == ScanCardPhase::cleaned);
    m_details->setVisible(s.phase == ScanCardPhase::scanned || s.phase == ScanCardPhase::cleaned);
    // Begins as the muted colour on every run, so the red of a failed scan or the orange of a
    // partial clean does not carry over to the next phase.
    QColor subtitleColor = AppTheme::mutedInk();
    // Filled only in the cleaned phase; in the others it stays empty, which clears and hides an
    // older report at the end.
    QStringList report;
    switch (s.phase) {
    case ScanCardPhase::idle:
        m_title->setText(AppLocalization::string(QStringLiteral("一键全能系统体检与清理")));
        m_subtitle->setText(
            AppLocalization::string(QStringLiteral("快速排查应用与系统垃圾缓存、废弃安装包与内存碎片")));
        m_controls->setCurrentIndex(0);
        break;
    case ScanCardPhase::scanning:
        m_title->setText(AppLocalization::string(QStringLiteral("系统极速体检中…")));
        m_subtitle->setText(s.step);
        subtitleColor = MonitorDisplay::green();
        m_progress->setValue(int(s.progress * 100));
        m_controls->setCurrentIndex(1);
        break;
    case ScanCardPhase::scanned:
        m_title->setText(AppLocalization::string(QStringLiteral("体检完成：发现可安全释放")));
        // After a failed scan the item list is empty, so the amount is that of zero bytes and the
        // red subtitle gives the reason.
        m_amount->setText(ByteCountFormatter::fileString(s.junkBytes));
        if (s.junkError) {
            m_subtitle->setText(AppLocalization::format(QStringLiteral("home.scan.junk-error.format"), {*s.junkError}));
            subtitleColor = MonitorDisplay::red();
        } else {
            m_subtitle->setText(AppLocalization::string(
                QStringLiteral("已智能筛选完全安全的数据，清理不会影响任何个人文件与系统稳定")));
        }
        m_controls->setCurrentIndex(2);
        // The tooltip names the number of items behind the amount, with a wording of its own for a
        // single item.
        m_clean->setToolTip(AppLocalization::formatCount(s.items.size(), L10N_KEY("home.clean.items.one.format"),
                                                         L10N_KEY("home.clean.items.format"),
                                                         {qint64(s.items.size())}));
        break;
    case ScanCardPhase::cleaning:
        m_title->setText(AppLocalization::string(QStringLiteral("正在深度清理与释放空间…")));
        m_subtitle->setText(s.step);
        m_controls->setCurrentIndex(3);
        break;
    case ScanCardPhase::cleaned:
        m_title->setText(AppLocalization::string(QStringLiteral("体检清理完成！已成功释放")));
        // Counts only what was deleted for good. With 300 MB deleted and 200 MB moved to the Trash
        // the headline says 300 MB; the other 200 still take up disk space and get a line in the
        // report.
        m_amount->setText(ByteCountFormatter::fileString(s.removedBytes));
        // If the job itself failed, no result was delivered and both counts are still 0. The
        // subtitle then reads as none removed and none failed, and the error follows in the
        // report.
        if (s.failedCount > 0 || s.cleanError) {
            m_subtitle->setText(AppLocalization::format(QStringLiteral("home.clean.partial.format"),
                                                        {qint64(s.removedCount), qint64(s.failedCount)}));
            subtitleColor = MonitorDisplay::orange();
        } else {
            m_subtitle->setText(
                AppLocalization::string(QStringLiteral("系统运转已恢复轻盈状态，定期体检让 Mac 始终如新")));
        }
        m_controls->setCurrentIndex(4);
        break;
    }
    WidgetStyle::setTextColor(m_subtitle, subtitleColor);

    // The chips: the junk found on disk, and the memory figure as the estimate it is.
    m_junkChip->setText(
        AppLocalization::format(QStringLiteral("系统与应用缓存: %@"), {ByteCountFormatter::fileString(s.junkBytes)}));
    // No estimate means that memory could not be read, which is said in words instead of shown as
    // a zero.
    m_memoryChip->setText(s.memoryEstimateBytes
                              ? AppLocalization::format(QStringLiteral("home.scan.memory-estimate.format"),
                                                        {ByteCountFormatter::memoryString(*s.memoryEstimateBytes)})
                              : AppLocalization::string(QStringLiteral("home.scan.memory-unreadable")));
    // Replaces both chip texts set just above: what was found gives way to what was removed, and
    // the memory estimate to the measured drop.
    if (s.phase == ScanCardPhase::cleaned) {
        m_junkChip->setText(AppLocalization::format(QStringLiteral("home.clean.removed.format"),
                                                    {ByteCountFormatter::fileString(s.removedBytes)}));
        // A drop of 0 is a measurement and is reported as one. An empty value means the sample
        // after the boost carried no memory readings.
        m_memoryChip->setText(s.memoryDropBytes ? MonitorDisplay::boostResult(*s.memoryDropBytes)
                                                : AppLocalization::string(QStringLiteral("home.boost.unmeasured")));
        if (s.trashedBytes > 0)
            report.append(AppLocalization::format(QStringLiteral("junk.clean.result.trashed.format"),
                                                  {ByteCountFormatter::fileString(s.trashedBytes)}));
        if (s.cleanError)
            report.append(AppLocalization::format(QStringLiteral("home.clean.error.format"), {*s.cleanError}));
        // With 8 failures the first 5 are listed and one more line stands for the other 3; with
        // exactly 5 there is no such line.
        for (int i = 0; i < s.failures.size() && i < kShownFailures; ++i)
            report.append(s.failures.at(i));
        if (s.failures.size() > kShownFailures)
            report.append(AppLocalization::format(QStringLiteral("home.clean.more-failures.format"),
                                                  {qint64(s.failures.size() - kShownFailures)}));
    }
    m_report->setText(report.join(u'\n'));
    // Hidden when empty, so that the label leaves no gap under the chips.
    m_report->setVisible(!report.isEmpty());
}
