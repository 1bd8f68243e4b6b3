/*
 * Builds the shared widgets once and afterwards changes them only through render() and
 * renderLanes(), which copy a caller's state into them. The constructor lays out the scrolling
 * page and the hero, the screen then fills column() with its cards, and finish() appends the run
 * area, the summary and the error line. render() dereferences widgets that finish() creates, so
 * finish() has to run first; renderLanes() needs addLanesControl() in the same way. User input
 * travels the other way, as startRequested and cancelRequested, and a click alone changes nothing
 * on the page until the screen calls render() again.
 */
#include "Shared/Components/BatchToolPage.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/ToolDefinition.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/KeyboardAccess.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/ToolSurfaceCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

// Being a child of `view`, the frame is deleted with it. The setup is copied because the build
// functions read it again in finish(), when the caller's argument may be gone.
BatchToolPage::BatchToolPage(QWidget* view, const Setup& setup) : QObject(view), m_setup(setup)
{
    // Laid out as every other tool screen: full width, the hero card on top.
    auto* content = WidgetStyle::canvasScrollPage(view, setup.prefix + QStringLiteral("-scroll"));
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    m_page = new QWidget(content);
    outer->addWidget(m_page);
    m_column = WidgetStyle::columnLayout(m_page, 20, {20, 20, 20, 40});

    // An id without a catalogue entry still gives a working page: the hero then takes an empty
    // symbol name and the Documents category.
    const std::optional<ToolDefinition> tool = ToolDefinition::lookup(setup.toolId);
    auto* hero =
        new ToolScreenHero(setup.titleKey, setup.subtitleKey, tool ? tool->systemImage : QString(),
                           tool ? tool->category : ToolCategory::Documents, std::nullopt, setup.toolId, m_page);
    hero->setObjectName(setup.prefix + QStringLiteral("-hero"));
    m_column->addWidget(hero);
}

// Meant to be called once, after the screen's cards are in the column. A second call would append
// a second set of widgets and point the members at those, leaving the first set without updates.
void BatchToolPage::finish()
{
    m_column->addWidget(buildRunArea());
    m_column->addWidget(buildSummaryCard());
    m_column->addWidget(buildErrorLine());
    // The stretch takes the spare height, so the cards keep together at the top of a tall window.
    m_column->addStretch(1);
}

QWidget* BatchToolPage::buildRunArea()
{
    auto* area = new QWidget(m_page);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);

    // The running line and the primary action share this column, and render() shows exactly one of
    // the two, so the button seems to turn into the spinner and back.
    m_running = WidgetStyle::namedWidget(m_setup.prefix + QStringLiteral("-running"), area);
    auto* running = new QVBoxLayout(m_running);
    running->setContentsMargins(0, 0, 0, 0);
    running->addWidget(WidgetStyle::textLabel(m_setup.runningText, AppFont::font(AppFont::kFootnote),
                                              AppTheme::mutedInk(), m_running));
    auto* spinner = new QProgressBar(m_running);
    // An empty range makes QProgressBar show a busy animation instead of a percentage, as the
    // page's state carries no progress figure.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setAccessibleName(m_setup.runningText);
    running->addWidget(spinner);
    const QString cancelText = AppLocalization::string(QStringLiteral("mac-batch.action.cancel"));
    auto* cancel = new QPushButton(ButtonText::escaped(cancelText), m_running);
    cancel->setObjectName(m_setup.prefix + QStringLiteral("-cancel"));
    // The accessible name takes the plain text, not the escaped one, or a screen reader would meet
    // the doubled ampersands.
    cancel->setAccessibleName(cancelText);
    cancel->setIcon(WidgetStyle::symbolWithGap(QStringLiteral("xmark.circle"), 16, 6, AppTheme::systemRed(),
                                               m_page->devicePixelRatioF()));
    cancel->setMinimumHeight(40);
    // The signal is only passed on: the running line stays up until the screen renders a state
    // with isRunning false.
    connect(cancel, &QPushButton::clicked, this, &BatchToolPage::cancelRequested);
    running->addWidget(cancel);
    column->addWidget(m_running);

    m_action = new PrimaryToolActionButton(m_setup.actionKey, m_setup.actionSymbol, AppTheme::teal(), area);
    m_action->setObjectName(m_setup.prefix + QStringLiteral("-run"));
    m_action->setAction([this] { emit startRequested(); });
    column->addWidget(m_action);
    return area;
}

QWidget* BatchToolPage::buildSummaryCard()
{
    auto* card = new ToolSurfaceCard(AppTheme::teal(), nullptr, m_page);
    card->setObjectName(m_setup.prefix + QStringLiteral("-summary"));
    auto* row = new QHBoxLayout;
    row->addWidget(WidgetStyle::symbolLabel(QStringLiteral("checkmark.seal.fill"), 18, AppTheme::teal(), card));
    // Starts empty; render() fills it in.
    m_summaryText = WidgetStyle::textLabel({}, AppFont::font(AppFont::kSubheadline), AppTheme::ink(), card);
    m_summaryText->setObjectName(m_setup.prefix + QStringLiteral("-summary-text"));
    m_summaryText->setWordWrap(true);
    row->addWidget(m_summaryText, 1);
    const QString revealText = AppLocalization::string(QStringLiteral("mac-batch.reveal.finder"));
    m_reveal = new QPushButton(ButtonText::escaped(revealText), card);
    m_reveal->setObjectName(m_setup.prefix + QStringLiteral("-reveal"));
    m_reveal->setAccessibleName(revealText);
    // The path is read at the time of the click, not when the connection is made, so the button
    // follows the latest render().
    connect(m_reveal, &QPushButton::clicked, this, [this] {
        if (m_firstOutputPath)
            FileManagerReveal::reveal(*m_firstOutputPath);
    });
    row->addWidget(m_reveal);
    card->contentLayout()->addLayout(row);
    m_summary = card;
    // A finished batch hands the keyboard to its reveal button, as every result card does.
    KeyboardAccess::handToResultWhenShown(card, [reveal = m_reveal]() -> QWidget* { return reveal; });
    return card;
}

QWidget* BatchToolPage::buildErrorLine()
{
    m_errorLine = WidgetStyle::namedWidget(m_setup.prefix + QStringLiteral("-error"), m_page);
    auto* errorRow = new QHBoxLayout(m_errorLine);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->addWidget(WidgetStyle::symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 16,
                                                 AppTheme::systemOrange(), m_errorLine));
    m_errorText = WidgetStyle::textLabel({}, AppFont::font(16), AppTheme::systemOrange(), m_errorLine);
    m_errorText->setWordWrap(true);
    errorRow->addWidget(m_errorText, 1);
    return m_errorLine;
}

// Replaces everything shown, so each call needs the complete state and not just what changed. A
// missing optional hides its widget and also empties its text, so no old message lingers behind.
// For example, an idle state with a summary but no first output shows the action and the summary
// card, without the reveal button.
void BatchToolPage::render(const State& state)
{
    // Kept as a copy because the reveal click comes later, when `state` may no longer exist.
    m_firstOutputPath = state.firstOutputPath;
    m_running->setVisible(state.isRunning);
    m_action->setVisible(!state.isRunning);
    m_action->setTitleText(state.actionTitle);
    m_action->setActionDisabled(state.isActionDisabled);

    m_summary->setVisible(state.summaryText.has_value());
    m_summaryText->setText(state.summaryText.value_or(QString()));
    m_reveal->setVisible(state.firstOutputPath.has_value());

    m_errorLine->setVisible(state.errorMessage.has_value());
    m_errorText->setText(state.errorMessage.value_or(QString()));
}

// `changed` must hold a callable, as it is invoked without a check and an empty std::function
// throws. It is not called for counts set through renderLanes().
void BatchToolPage::addLanesControl(QBoxLayout* row, QWidget* parent, std::function<void(int)> changed)
{
    const QString title = AppLocalization::string(QStringLiteral("mac-batch.lanes.title"));
    m_lanesLabel = WidgetStyle::textLabel(title, AppFont::font(AppFont::kSubheadline), AppTheme::ink(), parent);
    row->addWidget(m_lanesLabel);
    m_lanes = new QSpinBox(parent);
    m_lanes->setObjectName(m_setup.prefix + QStringLiteral("-lanes"));
    // QSpinBox clamps to this range, so a rendered count of 9 shows as 4.
    m_lanes->setRange(1, 4);
    m_lanes->setSingleStep(1);
    m_lanes->setAlignment(Qt::AlignCenter);
    m_lanes->setMinimumWidth(84);
    m_lanes->setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
    m_lanesLabel->setBuddy(m_lanes);
    m_lanes->setAccessibleName(title);
    // The box's own text field speaks with the same name.
    if (auto* field = m_lanes->findChild<QLineEdit*>())
        field->setAccessibleName(title);
    connect(m_lanes, &QSpinBox::valueChanged, this, [changed = std::move(changed)](int count) { changed(count); });
    row->addWidget(m_lanes);
}

void BatchToolPage::renderLanes(int count, bool enabled)
{
    {
        // Without the blocker, setValue() would emit valueChanged and report the rendered count to
        // the screen as if the user had chosen it. This also means that the screen is not told
        // when the box clamps a count.
        const QSignalBlocker blockLanes(m_lanes);
        m_lanes->setValue(count);
    }
    m_lanes->setEnabled(enabled);
}
