/*
 * Shows the scan controls of a review screen as one of three parts: a progress section with pause
 * or continue, a start button, or a summary card. The constructor builds all the parts once, and
 * render() picks the visible one and fills in its texts. What to show is not stored: state()
 * resolves it from the scanning flag, the progress and the photo total each time it is asked. The
 * buttons only call the owner's callbacks, and starting, continuing and analysing new photos share
 * one of them, so the header changes when its inputs do and not at the click.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanControlHeader.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewButtons.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewPage.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ResultActionButtonStyle.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

namespace {
constexpr int kStackSpacing = 8;
constexpr int kCardPadding = 14;
constexpr int kCardSpacing = 12;
constexpr int kIconButtonPadding = 14;
constexpr int kProgressBarHeight = 4;
constexpr double kBodySize = 17;

// Labels start empty and get their text from render(); the object name identifies them.
QLabel* headerLabel(const QString& name, const QFont& font, const QColor& color, QWidget* parent)
{
    QLabel* label = WidgetStyle::textLabel(QString(), font, color, parent);
    label->setObjectName(name);
    return label;
}
} // namespace

PhotoLibraryScanControlHeader::PhotoLibraryScanControlHeader(QWidget* parent)
    : QWidget(parent), m_progressSection(new QWidget(this)), m_pausedRow(new QWidget(this)),
      m_summaryCard(new QWidget(this))
{
    setObjectName(QStringLiteral("photo-scan-header"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const qreal ratio = devicePixelRatioF();

    // No spacing is needed because at most one of the three parts is visible at a time, and hidden
    // widgets take no room in a layout.
    auto* column = WidgetStyle::columnLayout(this, 0);

    // Scanning and paused: the progress with its label row, then the state's buttons.
    auto* progressColumn = WidgetStyle::columnLayout(m_progressSection, kStackSpacing);
    auto* labelRow = new QHBoxLayout;
    labelRow->setSpacing(kStackSpacing);
    const QFont footnote = AppFont::font(AppFont::kFootnote);
    m_statusLabel = headerLabel(QStringLiteral("scan-progress-status"), footnote, AppTheme::mutedInk(), this);
    m_countsLabel = headerLabel(QStringLiteral("scan-progress-counts"), footnote, AppTheme::mutedInk(), this);
    labelRow->addWidget(m_statusLabel);
    // Pushes the status to the left edge and the counts to the right.
    labelRow->addStretch(1);
    labelRow->addWidget(m_countsLabel);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("scan-progress-bar"));
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(kProgressBarHeight);
    // The first arg() replaces both uses of %1 with the radius 4 / 2 = 2, and the second puts the
    // colour's name into %2.
    m_progressBar->setStyleSheet(
        QStringLiteral("QProgressBar { background: rgba(120, 120, 128, 0.2); border: none; border-radius: %1px; }"
                       "QProgressBar::chunk { background: %2; border-radius: %1px; }")
            .arg(kProgressBarHeight / 2)
            .arg(AppTheme::teal().name()));
    auto* progressStack = new QVBoxLayout;
    progressStack->setSpacing(6);
    progressStack->addLayout(labelRow);
    progressStack->addWidget(m_progressBar);
    progressColumn->addLayout(progressStack);

    m_pauseButton =
        new PrimaryToolActionButton(QStringLiteral("暂停分析"), QStringLiteral("pause.fill"), AppTheme::teal(), this);
    m_pauseButton->setObjectName(QStringLiteral("scan-pause-button"));
    // The member is read at the click, not here, so the callback may be set after construction.
    // The other buttons work the same way.
    m_pauseButton->setAction([this] { call(m_onPause); });
    progressColumn->addWidget(m_pauseButton);

    auto* pausedLayout = WidgetStyle::rowLayout(m_pausedRow, kStackSpacing);
    // Created without a title, since the title holds the number of remaining photos, which
    // render() fills in.
    m_resumeButton = new PrimaryToolActionButton(QString(), QStringLiteral("play.fill"), AppTheme::teal(), this);
    m_resumeButton->setObjectName(QStringLiteral("scan-resume-button"));
    m_resumeButton->setAction([this] { call(m_onStartOrResume); });
    m_rescanIconButton = new QPushButton(this);
    m_rescanIconButton->setObjectName(QStringLiteral("scan-rescan-icon-button"));
    m_rescanIconButton->setCursor(Qt::PointingHandCursor);
    ResultActionButtonStyle::apply(m_rescanIconButton, false, AppTheme::teal());
    const int iconSide = int(std::lround(AppFont::scaled(kBodySize)));
    m_rescanIconButton->setIcon(WidgetStyle::symbolWithGap(QStringLiteral("arrow.clockwise"), iconSide, 0,
                                                           ResultActionButtonStyle::labelColor(false, AppTheme::teal()),
                                                           ratio));
    m_rescanIconButton->setIconSize(QSize(iconSide, iconSide));
    // The button is a square with equal padding around the symbol: an icon side of 17 gives 17 + 2
    // * 14 = 45.
    m_rescanIconButton->setFixedSize(iconSide + 2 * kIconButtonPadding, iconSide + 2 * kIconButtonPadding);
    // The button has no text, so assistive tools and the tooltip depend on this name.
    m_rescanIconButton->setAccessibleName(AppLocalization::string(QStringLiteral("photo.rescan")));
    m_rescanIconButton->setToolTip(m_rescanIconButton->accessibleName());
    connect(m_rescanIconButton, &QPushButton::clicked, this, [this] { call(m_onRescan); });
    // The continue button takes all the width that the square rescan button leaves.
    pausedLayout->addWidget(m_resumeButton, 1, Qt::AlignVCenter);
    pausedLayout->addWidget(m_rescanIconButton, 0, Qt::AlignVCenter);
    progressColumn->addWidget(m_pausedRow);
    column->addWidget(m_progressSection);

    // Not started: the screen's own start button.
    m_startButton = new PrimaryToolActionButton(QString(), QString(), AppTheme::teal(), this);
    m_startButton->setObjectName(QStringLiteral("scan-start-button"));
    m_startButton->setAction([this] { call(m_onStartOrResume); });
    column->addWidget(m_startButton);

    // New photos and done: the summary card.
    m_summaryCard->setObjectName(QStringLiteral("scan-summary-card"));
    ToolSurface::apply(m_summaryCard, PhotoReviewPage::tint());
    auto* cardRow =
        WidgetStyle::rowLayout(m_summaryCard, kCardSpacing, {kCardPadding, kCardPadding, kCardPadding, kCardPadding});
    m_summaryIcon = new QLabel(m_summaryCard);
    m_summaryIcon->setObjectName(QStringLiteral("scan-summary-icon"));
    const int titleIcon = int(std::lround(AppFont::scaled(AppFont::kTitle3) * 1.1));
    // render() reads this fixed width back as the size of the symbol it draws, so the two stay in
    // step.
    m_summaryIcon->setFixedSize(titleIcon, titleIcon);
    m_summaryTitle = headerLabel(QStringLiteral("scan-summary-title"),
                                 AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(), m_summaryCard);
    m_summaryDetail = headerLabel(QStringLiteral("scan-summary-detail"), AppFont::font(AppFont::kCaption),
                                  AppTheme::mutedInk(), m_summaryCard);
    m_summaryTitle->setWordWrap(true);
    m_summaryDetail->setWordWrap(true);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(m_summaryTitle);
    lines->addWidget(m_summaryDetail);
    using PhotoReviewButtons::makeSmallButton;
    m_incrementalButton = makeSmallButton(QStringLiteral("scan-incremental-button"), true, AppTheme::teal(),
                                          AppFont::font(AppFont::kSubheadline), m_summaryCard);
    connect(m_incrementalButton, &QPushButton::clicked, this, [this] { call(m_onStartOrResume); });
    const QFont captionMedium = AppFont::font(AppFont::kCaption, QFont::Medium);
    m_rescanButton =
        makeSmallButton(QStringLiteral("scan-rescan-button"), false, AppTheme::teal(), captionMedium, m_summaryCard);
    const int captionIcon = QFontMetrics(captionMedium).height() - 2;
    m_rescanButton->setIcon(WidgetStyle::symbolWithGap(QStringLiteral("arrow.clockwise"), captionIcon, 4,
                                                       ResultActionButtonStyle::labelColor(false, AppTheme::teal()),
                                                       ratio));
    // Includes the 4 of gap drawn into the icon: a caption font height of 15 gives a symbol of 13
    // and an icon size of 17 by 13.
    m_rescanButton->setIconSize(QSize(captionIcon + 4, captionIcon));
    connect(m_rescanButton, &QPushButton::clicked, this, [this] { call(m_onRescan); });
    cardRow->addWidget(m_summaryIcon, 0, Qt::AlignVCenter);
    cardRow->addLayout(lines, 1);
    // Both buttons have a place in the card, but render() shows just one: this one for new photos,
    // the rescan button for a finished scan.
    cardRow->addWidget(m_incrementalButton, 0, Qt::AlignVCenter);
    cardRow->addWidget(m_rescanButton, 0, Qt::AlignVCenter);
    column->addWidget(m_summaryCard);

    // Needs every widget above to exist, so it stays at the end of the constructor.
    render();
}

// Keeps the finished text rather than the key and its arguments, so the caller has to set it again
// when the numbers change. It is shown only in the done state.
void PhotoLibraryScanControlHeader::setCompletedSummary(const QString& formatKey, const QVariantList& arguments)
{
    PhotoLibraryRenderedInput::set(*this, m_completedSummary, AppLocalization::format(formatKey, arguments));
}

PhotoLibraryScanHeaderState PhotoLibraryScanControlHeader::state() const
{
    return PhotoLibraryScanHeaderState::resolve(m_isScanning, m_progress, m_currentTotalCount);
}

void PhotoLibraryScanControlHeader::call(const std::function<void()>& action) const
{
    if (action)
        action();
}

// Can be called any number of times: it sets the visibility of each part from the state alone and
// relies on nothing an earlier call left behind.
void PhotoLibraryScanControlHeader::render()
{
    using Kind = PhotoLibraryScanHeaderState::Kind;
    const PhotoLibraryScanHeaderState s = state();
    // Scanning and paused share the progress section, as new photos and done share the card. In
    // the remaining states both are hidden.
    const bool inProgress = s.kind == Kind::scanning || s.kind == Kind::paused;
    const bool finished = s.kind == Kind::newPhotos || s.kind == Kind::done;

    m_progressSection->setVisible(inProgress);
    if (inProgress) {
        m_statusLabel->setText(AppLocalization::string(s.kind == Kind::scanning ? QStringLiteral("正在分析相册…")
                                                                                : QStringLiteral("分析已暂停")));
        m_countsLabel->setText(
            AppLocalization::format(QStringLiteral("%lld / %lld"), {s.processedCount, s.totalCount}));
        // QProgressBar counts in int; photo counts stay far below its limit.
        const int maximum = int(std::min<double>(s.progressMaximum(), INT_MAX));
        // The range is set before the value, because QProgressBar ignores a value outside its
        // current range. A maximum of 0 would turn the bar into a busy indicator.
        m_progressBar->setRange(0, maximum);
        // Clamped so that an outlying value still moves the bar: 130 with a maximum of 120 shows
        // as full instead of being ignored and leaving the old position.
        m_progressBar->setValue(int(std::clamp<double>(s.progressValue(), 0, maximum)));
        m_pauseButton->setVisible(s.kind == Kind::scanning);
        m_pausedRow->setVisible(s.kind == Kind::paused);
        m_resumeButton->setTitleText(
            AppLocalization::format(QStringLiteral("photo.continue-analysis.format"), {s.remainingCount}));
    }

    m_startButton->setVisible(s.kind == Kind::notStarted);
    // Title and icon are refreshed even while the button is hidden, so they are already right when
    // it appears.
    m_startButton->setTitle(m_startTitle);
    m_startButton->setSystemImage(m_startIcon);

    m_summaryCard->setVisible(finished);
    if (finished) {
        const bool added = s.kind == Kind::newPhotos;
        const int side = m_summaryIcon->width();
        // The symbol depends on the state, so it is drawn here at the current pixel ratio, while
        // the button icons are drawn once in the constructor.
        m_summaryIcon->setPixmap(QPixmap::fromImage(SymbolImage::image(
            added ? QStringLiteral("sparkles") : QStringLiteral("checkmark.circle.fill"), QSize(side, side),
            added ? PhotoReviewPage::tint() : AppTheme::systemGreen(), devicePixelRatioF())));
        m_summaryTitle->setText(added ? AppLocalization::formatCount(s.newCount, L10N_KEY("photo.found-new.one.format"),
                                                                     L10N_KEY("photo.found-new.format"), {s.newCount})
                                      : AppLocalization::string(QStringLiteral("相册分析已完成")));
        // New photos get a fixed hint; a finished scan shows the owner's summary, which is blank
        // until one is set.
        m_summaryDetail->setText(added ? AppLocalization::string(QStringLiteral("点击增量分析，快速补充最新结果"))
                                       : m_completedSummary);
        m_incrementalButton->setVisible(added);
        m_incrementalButton->setText(ButtonText::escaped(AppLocalization::string(QStringLiteral("增量分析"))));
        m_rescanButton->setVisible(!added);
        m_rescanButton->setText(ButtonText::escaped(AppLocalization::string(QStringLiteral("photo.rescan"))));
    }
    // The vertical size policy is fixed, so the height follows the size hint. Switching parts
    // changes that hint, and the parent layout has to be told to ask again.
    updateGeometry();
}
