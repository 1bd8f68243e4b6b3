/*
 * Lays out the cleaner page and redraws it from the model's state. build() creates the widgets and
 * wires clicks to model slots; render() then copies the state into texts, bar values and
 * visibility, with renderScope(), renderGroups() and syncDialog() doing their parts. Data runs in
 * a circle: a click changes the model, and the changed state is drawn from scratch by render().
 * Little is kept here besides widget pointers: the group cards, the generation they were built for
 * and the open dialog. build() has to come before render(), which uses its widgets unchecked.
 */
#include "Features/Organization/JunkCleaner/JunkCleanerView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/JunkCleaner/JunkActionBar.h"
#include "Features/Organization/JunkCleaner/JunkCleanerScreenModel.h"
#include "Features/Organization/JunkCleaner/JunkFeedbackCard.h"
#include "Features/Organization/JunkCleaner/JunkGroupCard.h"
#include "Features/Organization/JunkCleaner/JunkPressableArea.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/AdaptiveGridLayout.h"
#include "Shared/Components/HalvesWrap.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/JunkActivitySpinner.h"
#include "Shared/Components/JunkCleanConfirmationDialog.h"
#include "Shared/Components/JunkCleanerStyle.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>

namespace {

// Clamps first, then cuts off the decimals: 0.999 reads "99%", and only a full 1.0 reads "100%". A
// fraction of 1.2 also reads "100%".
QString percent(double fraction)
{
    return QString::number(int(qBound(0.0, fraction, 1.0) * 100)) + QLatin1Char('%');
}

QWidget* surfaceCard(const QString& name, QWidget* parent)
{
    auto* card = WidgetStyle::namedWidget(name, parent);
    ToolSurface::apply(card, JunkCleanerStyle::accent());
    return card;
}

QProgressBar* progressBar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    // A thousand steps rather than a hundred, so the bar moves more smoothly than the percent text
    // beside it. Callers must scale a fraction by 1000.
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: %2; border: none; border-radius: 3px; }"
                       " QProgressBar::chunk { background: %1; border-radius: 3px; }")
            .arg(JunkCleanerStyle::rgba(JunkCleanerStyle::accent()), JunkCleanerStyle::rgba(Qt::black, 0.08)));
    return bar;
}

// A chip: symbol (optional) and text on a capsule.
JunkPressableArea* chip(const QString& name, const QString& symbolName, const QString& text, const QFont& font,
                        const QColor& textColor, const QColor& fill, int horizontal, QLabel** textLabel,
                        QLabel** iconLabel, QWidget* parent)
{
    // The button's own row layout holds the parts, so callers can append more through layout(), as
    // the scope menu button does with its arrows.
    auto* button = new JunkPressableArea(parent);
    button->setObjectName(name);
    button->setFill(fill);
    auto* row = WidgetStyle::rowLayout(button, 4, {horizontal, 6, horizontal, 6});
    if (!symbolName.isEmpty()) {
        QLabel* icon = JunkCleanerStyle::symbol(symbolName, 13, textColor, button);
        row->addWidget(icon);
        // The icon pointer is written only when a symbol name is given; a caller that passes none
        // must not expect iconLabel to be set.
        if (iconLabel)
            *iconLabel = icon;
    }
    QLabel* label = JunkCleanerStyle::label(text, font, textColor, button);
    row->addWidget(label);
    if (textLabel)
        *textLabel = label;
    return button;
}

QColor faint()
{
    // Alpha 15 of 255 is about 6 % black.
    return QColor(0, 0, 0, 15);
}

} // namespace

// Hands on no model and an empty picker, so the other constructor supplies both defaults.
JunkCleanerView::JunkCleanerView(QWidget* parent) : JunkCleanerView(nullptr, {}, parent) {}

// The lambda tells the base class how to make a model owned by the screen. A caller that passes
// its own model and picker can drive the page without a real service or a native dialog.
JunkCleanerView::JunkCleanerView(JunkCleanerScreenModel* model, FolderPicker picker, QWidget* parent)
    : ToolScreenView(model, parent, [](QWidget* screen) { return new JunkCleanerScreenModel(screen); }),
      m_folderPicker(std::move(picker))
{
    // Replaced only when empty. The default dialog returns an empty string when the user cancels,
    // and pickFolder() relies on that from every picker.
    if (!m_folderPicker) {
        m_folderPicker = [](QWidget* owner) {
            return QFileDialog::getExistingDirectory(
                owner, AppLocalization::string(QStringLiteral("选择特定文件夹或外接盘…")), QDir::homePath());
        };
    }
    // The page's navigation title; the tool page shows it in its bar.
    present(QStringLiteral("mac-junk-cleaner-view"), QStringLiteral("junk.nav.title"));
}

// Runs each time the page is shown, not just the first; appear() itself decides whether a scan is
// due, so no flag is needed here.
void JunkCleanerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->appear();
}

// Sets up structure, fixed texts and connections. Labels created with an empty text get their
// content in render(), so a new changing text needs a line in both places.
void JunkCleanerView::build()
{
    WidgetStyle::fillWithCanvas(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("junk-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With the horizontal bar off and the content resized to the viewport, anything too wide would
    // be cut off. That is why long texts on this page wrap or give up their width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = WidgetStyle::namedWidget(QStringLiteral("junk-content"), scroll);
    // The id selector limits the canvas colour to this widget; a bare background rule would be
    // inherited by the cards inside it.
    content->setStyleSheet(
        QStringLiteral("#junk-content { background: %1; }").arg(JunkCleanerStyle::rgba(AppTheme::canvas())));
    scroll->setWidget(content);
    m_column = WidgetStyle::columnLayout(content, 20, {20, 20, 20, 100});

    m_column->addWidget(new ToolScreenHero(QStringLiteral("tool.mac-junk-cleaner.title"),
                                           QStringLiteral("tool.mac-junk-cleaner.subtitle"),
                                           QStringLiteral("trash.circle.fill"), ToolCategory::Organization,
                                           std::nullopt, QStringLiteral("mac-junk-cleaner"), content));
    m_column->addWidget(buildScopeCard());
    m_scanningCard = buildScanningCard();
    m_column->addWidget(m_scanningCard);
    m_cleaningCard = buildCleaningCard();
    m_column->addWidget(m_cleaningCard);

    // Summary, toolbar, groups and action bar share this parent, so render() shows or hides the
    // whole result with one call.
    m_resultSection = WidgetStyle::namedWidget(QStringLiteral("junk-result-section"), content);
    auto* result = WidgetStyle::columnLayout(m_resultSection, 20);
    result->addWidget(buildSummary());
    result->addWidget(buildToolbar());
    // renderGroups() uses this widget again, through m_groupsLayout->parentWidget(), as the parent
    // of the cards it creates.
    auto* groups = WidgetStyle::namedWidget(QStringLiteral("junk-groups-list"), m_resultSection);
    m_groupsLayout = WidgetStyle::columnLayout(groups, 12);
    result->addWidget(groups);

    // Lives in the groups layout but not in m_cards, so it survives when renderGroups() deletes
    // the cards of an old result. Added first, it stays above any cards appended later.
    m_emptyCard = WidgetStyle::namedWidget(QStringLiteral("junk-empty-card"), groups);
    ToolSurface::apply(m_emptyCard, JunkCleanerStyle::green());
    auto* empty = WidgetStyle::columnLayout(m_emptyCard, 8, {0, 32, 0, 32});
    empty->addWidget(
        JunkCleanerStyle::symbol(QStringLiteral("checkmark.shield.fill"), 38, JunkCleanerStyle::green(), m_emptyCard),
        0, Qt::AlignHCenter);
    auto* emptyTitle =
        JunkCleanerStyle::label(AppLocalization::string(QStringLiteral("当前范围未发现可清理的垃圾缓存")),
                                AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(), m_emptyCard);
    empty->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    empty->addWidget(JunkCleanerStyle::label(AppLocalization::string(QStringLiteral("您的系统或文件夹非常整洁。")),
                                             AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), m_emptyCard),
                     0, Qt::AlignHCenter);
    m_groupsLayout->addWidget(m_emptyCard);

    m_actionBar = new JunkActionBar(m_resultSection);
    result->addWidget(m_actionBar);
    // The button leads to requestClean(), which only raises the confirmation flag; the dialog
    // opened by syncDialog() is what leads on to a cleaning.
    connect(m_actionBar, &JunkActionBar::cleanRequested, m_model, &JunkCleanerScreenModel::requestClean);
    m_column->addWidget(m_resultSection);

    // One card serves full and partial success: render() switches its kind by whether failure
    // lines exist.
    m_successCard = new JunkFeedbackCard(JunkFeedbackCard::Kind::success, content);
    connect(m_successCard, &JunkFeedbackCard::closeRequested, m_model, &JunkCleanerScreenModel::dismissFeedback);
    m_column->addWidget(m_successCard);
    m_errorCard = new JunkFeedbackCard(JunkFeedbackCard::Kind::error, content);
    connect(m_errorCard, &JunkFeedbackCard::closeRequested, m_model, &JunkCleanerScreenModel::dismissError);
    m_column->addWidget(m_errorCard);
    // Takes up the spare height, so the cards keep their own size at the top of a tall window.
    m_column->addStretch(1);
}

// Builds the card with empty titles and badge; renderScope() fills them for the current scope and
// can therefore be called again after each change.
QWidget* JunkCleanerView::buildScopeCard()
{
    QWidget* card = surfaceCard(QStringLiteral("junk-scope-card"), this);
    auto* column = WidgetStyle::columnLayout(card, 14, {16, 16, 16, 16});
    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    m_scopeIcon = JunkCleanerStyle::symbol(QStringLiteral("internaldrive.fill"), 22, JunkCleanerStyle::accent(), card);
    m_scopeIcon->setFixedSize(46, 46);
    m_scopeIcon->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;")
                                   .arg(JunkCleanerStyle::rgba(JunkCleanerStyle::accent(), 0.12)));
    top->addWidget(m_scopeIcon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_scopeTitle = JunkCleanerStyle::label(QString(), AppFont::font(AppFont::kSubheadline, QFont::DemiBold),
                                           AppTheme::ink(), card);
    m_scopeTitle->setObjectName(QStringLiteral("junk-scope-title"));
    m_scopeTitle->setWordWrap(true);
    titleRow->addWidget(m_scopeTitle, 1);
    m_scopeBadge = JunkCleanerStyle::label(QString(), AppFont::font(10, QFont::Bold), JunkCleanerStyle::white(), card);
    m_scopeBadge->setObjectName(QStringLiteral("junk-scope-badge"));
    titleRow->addWidget(m_scopeBadge);
    titleRow->addStretch();
    titles->addLayout(titleRow);
    m_scopeDescription =
        JunkCleanerStyle::label(QString(), AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), card);
    m_scopeDescription->setObjectName(QStringLiteral("junk-scope-description"));
    m_scopeDescription->setMinimumWidth(40);
    // A folder path can be longer than the page. With the Ignored policy it takes the width that
    // is left instead of asking for its own; renderScope() puts the full text in the tooltip.
    m_scopeDescription->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(m_scopeDescription);
    top->addLayout(titles, 1);

    // No symbol is passed because chip() would place it before the text, and the arrows belong
    // after it. The fill is the accent colour at alpha 26 of 255, about 10 %. The label pointer is
    // kept since its text depends on the scope.
    m_scopeMenuButton = chip(QStringLiteral("junk-scope-menu-button"), {}, {},
                             AppFont::font(AppFont::kFootnote, QFont::Medium), JunkCleanerStyle::accent(),
                             QColor(JunkCleanerStyle::accent().red(), JunkCleanerStyle::accent().green(),
                                    JunkCleanerStyle::accent().blue(), 26),
                             10, &m_scopeMenuText, nullptr, card);
    m_scopeMenuButton->layout()->addWidget(JunkCleanerStyle::symbol(QStringLiteral("chevron.up.chevron.down"), 10,
                                                                    JunkCleanerStyle::accent(), m_scopeMenuButton));
    top->addWidget(m_scopeMenuButton, 0, Qt::AlignVCenter);
    column->addLayout(top);

    // Built once and attached to the button, so disabling the button in renderScope() also closes
    // the way to both entries.
    m_scopeMenu = new QMenu(this);
    m_scopeMenu->setObjectName(QStringLiteral("junk-scope-menu"));
    // The titles are escaped because a menu reads a plain "&" in an action's text as a shortcut
    // marker.
    QAction* whole =
        m_scopeMenu->addAction(SymbolImage::icon(QStringLiteral("internaldrive"), AppTheme::ink()),
                               ButtonText::escaped(AppLocalization::string(QStringLiteral("扫描整台电脑 (默认)"))));
    whole->setObjectName(QStringLiteral("junk-scope-whole"));
    connect(whole, &QAction::triggered, m_model, &JunkCleanerScreenModel::chooseWholeHome);
    QAction* folder =
        m_scopeMenu->addAction(SymbolImage::icon(QStringLiteral("folder.badge.gearshape"), AppTheme::ink()),
                               ButtonText::escaped(AppLocalization::string(QStringLiteral("选择特定文件夹或外接盘…"))));
    folder->setObjectName(QStringLiteral("junk-scope-folder"));
    // This entry goes through the view because it needs a dialog first; the whole-computer entry
    // has nothing to ask and calls the model directly.
    connect(folder, &QAction::triggered, this, &JunkCleanerView::pickFolder);
    m_scopeMenuButton->setPopupMenu(m_scopeMenu);

    m_startButton = new JunkPressableArea(card);
    m_startButton->setObjectName(QStringLiteral("junk-start-button"));
    m_startButton->setFill(JunkCleanerStyle::accent(), 12);
    auto* startRow = WidgetStyle::rowLayout(m_startButton, 8, {16, 13, 16, 13});
    startRow->addStretch();
    startRow->addWidget(
        JunkCleanerStyle::symbol(QStringLiteral("sparkles"), 16, JunkCleanerStyle::white(), m_startButton));
    m_startText = JunkCleanerStyle::label(QString(), AppFont::font(AppFont::kSubheadline, QFont::Bold),
                                          JunkCleanerStyle::white(), m_startButton);
    startRow->addWidget(m_startText);
    startRow->addStretch();
    // startScan() does not test isBusy() itself. renderScope() hides this button during a job, and
    // that is what keeps a click from starting a second one.
    connect(m_startButton, &QAbstractButton::clicked, m_model, &JunkCleanerScreenModel::startScan);
    column->addWidget(m_startButton);
    return card;
}

QWidget* JunkCleanerView::buildScanningCard()
{
    QWidget* card = surfaceCard(QStringLiteral("junk-scanning-card"), this);
    auto* column = WidgetStyle::columnLayout(card, 12, {16, 16, 16, 16});
    auto* row = new QHBoxLayout;
    row->addWidget(new JunkActivitySpinner(18, JunkCleanerStyle::accent(), card));
    m_scanStatus =
        JunkCleanerStyle::label(QString(), AppFont::font(AppFont::kSubheadline, QFont::Medium), AppTheme::ink(), card);
    m_scanStatus->setObjectName(QStringLiteral("junk-scan-status"));
    // The stretch gives the status text all spare width and pushes the percent label to the right
    // edge.
    row->addWidget(m_scanStatus, 1);
    m_scanPercent = JunkCleanerStyle::label(QString(), AppFont::font(AppFont::kSubheadline, QFont::Bold),
                                            JunkCleanerStyle::accent(), card);
    m_scanPercent->setObjectName(QStringLiteral("junk-scan-percent"));
    row->addWidget(m_scanPercent);
    column->addLayout(row);
    m_scanBar = progressBar(card);
    column->addWidget(m_scanBar);
    return card;
}

// The two titles are fixed, so no pointer to them is kept; percent, bar, item line and freed size
// are members because render() rewrites them with each progress report.
QWidget* JunkCleanerView::buildCleaningCard()
{
    QWidget* card = surfaceCard(QStringLiteral("junk-cleaning-card"), this);
    auto* column = WidgetStyle::columnLayout(card, 14, {16, 16, 16, 16});
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new JunkActivitySpinner(22, JunkCleanerStyle::accent(), card));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(JunkCleanerStyle::label(AppLocalization::string(QStringLiteral("junk.cleaning.title")),
                                              AppFont::font(AppFont::kSubheadline, QFont::Bold), AppTheme::ink(),
                                              card));
    titles->addWidget(JunkCleanerStyle::label(AppLocalization::string(QStringLiteral("junk.cleaning.in-progress")),
                                              AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), card));
    header->addLayout(titles, 1);
    m_cleanPercent = JunkCleanerStyle::label(QString(), AppFont::font(AppFont::kTitle3, QFont::Bold),
                                             JunkCleanerStyle::accent(), card);
    m_cleanPercent->setObjectName(QStringLiteral("junk-clean-percent"));
    header->addWidget(m_cleanPercent);
    column->addLayout(header);
    m_cleanBar = progressBar(card);
    column->addWidget(m_cleanBar);
    auto* footer = new QHBoxLayout;
    footer->setSpacing(6);
    footer->addWidget(JunkCleanerStyle::symbol(QStringLiteral("trash.circle.fill"), 12, AppTheme::mutedInk(), card));
    m_cleanItem = JunkCleanerStyle::label(QString(), AppFont::font(AppFont::kCaption), AppTheme::ink(), card);
    m_cleanItem->setObjectName(QStringLiteral("junk-clean-item"));
    // Item names change with every report. Ignoring their width keeps the card from resizing while
    // a cleaning runs.
    m_cleanItem->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    footer->addWidget(m_cleanItem, 1);
    m_cleanFreed = JunkCleanerStyle::label(QString(), AppFont::font(AppFont::kCaption, QFont::Bold),
                                           JunkCleanerStyle::green(), card);
    m_cleanFreed->setObjectName(QStringLiteral("junk-clean-freed"));
    footer->addWidget(m_cleanFreed);
    column->addLayout(footer);
    return card;
}

QWidget* JunkCleanerView::buildSummary()
{
    QWidget* card = surfaceCard(QStringLiteral("junk-summary"), this);
    auto* row = WidgetStyle::rowLayout(card, 16, {16, 14, 16, 14});
    // Makes one figure column and returns its labels through the pointers. It captures card and
    // row by value, and each call appends to the row, so the order of the calls below is the order
    // on screen.
    auto box = [card, row](const QString& title, QLabel** value, QLabel** subtitle, const QString& subtitleText,
                           const QColor& tint) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        QLabel* heading = JunkCleanerStyle::label(title, AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), card);
        heading->setWordWrap(true);
        heading->setAlignment(Qt::AlignHCenter);
        column->addWidget(heading);
        *value = JunkCleanerStyle::label(QString(), AppFont::font(AppFont::kTitle3, QFont::Bold), tint, card);
        column->addWidget(*value, 0, Qt::AlignHCenter);
        QLabel* sub =
            JunkCleanerStyle::label(subtitleText, AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), card);
        // Wrapped, so the three figures share a narrow page.
        sub->setWordWrap(true);
        sub->setAlignment(Qt::AlignHCenter);
        column->addWidget(sub);
        // Only the total needs its subtitle later, for the item count; the other two pass nullptr
        // because their subtitles are fixed texts.
        if (subtitle)
            *subtitle = sub;
        // Equal stretch for each column, so the figures share the width evenly whatever their
        // length.
        row->addLayout(column, 1);
    };
    auto divider = [card, row] {
        auto* line = new QWidget(card);
        line->setFixedSize(1, 48);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(JunkCleanerStyle::rgba(Qt::black, 0.1)));
        row->addWidget(line, 0, Qt::AlignVCenter);
    };
    box(AppLocalization::string(QStringLiteral("junk.stat.total-found")), &m_totalValue, &m_totalSubtitle, QString(),
        AppTheme::ink());
    divider();
    box(AppLocalization::string(QStringLiteral("junk.stat.safe-clean")), &m_safeValue, nullptr,
        AppLocalization::string(QStringLiteral("junk.stat.safe-clean.desc")), JunkCleanerStyle::green());
    divider();
    box(AppLocalization::string(QStringLiteral("junk.stat.review-needed")), &m_reviewValue, nullptr,
        AppLocalization::string(QStringLiteral("junk.stat.review-needed.desc")), JunkCleanerStyle::orange());
    // Names are set here because the member pointers are filled in by the box() calls above.
    m_totalValue->setObjectName(QStringLiteral("junk-stat-total"));
    m_safeValue->setObjectName(QStringLiteral("junk-stat-safe"));
    m_reviewValue->setObjectName(QStringLiteral("junk-stat-review"));
    return card;
}

QWidget* JunkCleanerView::buildToolbar()
{
    auto* bar = WidgetStyle::namedWidget(QStringLiteral("junk-selection-toolbar"), this);
    auto* outer = WidgetStyle::rowLayout(bar, 8);
    // The choices wrap onto more rows, and the summary goes below them, where the page is narrow.
    auto* chips = new QWidget(bar);
    // The chips sit in a widget with its own layout, separate from the summary label, so the group
    // of choices can wrap as a unit while the label moves below it.
    auto* row = new AdaptiveGridLayout(0, chips);
    row->setColumnSpacing(8);
    row->setRowSpacing(8);
    const QColor a = JunkCleanerStyle::accent();
    m_selectAll =
        chip(QStringLiteral("junk-select-all"), QStringLiteral("checkmark.circle.fill"),
             AppLocalization::string(QStringLiteral("junk.select.all")),
             AppFont::font(AppFont::kFootnote, QFont::Medium), JunkCleanerStyle::white(), a, 12, nullptr, nullptr, bar);
    // Alpha 31 of 255 is about 12 %: a pale accent fill that sets this choice apart from the solid
    // one before it.
    m_selectRecommended = chip(QStringLiteral("junk-select-recommended"), QStringLiteral("shield.lefthalf.filled"),
                               AppLocalization::string(QStringLiteral("junk.select.recommended-safe")),
                               AppFont::font(AppFont::kFootnote, QFont::Medium), a,
                               QColor(a.red(), a.green(), a.blue(), 31), 10, nullptr, nullptr, bar);
    m_selectNone =
        chip(QStringLiteral("junk-select-none"), {}, AppLocalization::string(QStringLiteral("junk.select.none")),
             AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), faint(), 10, nullptr, nullptr, bar);
    // The one chip here whose label and icon are kept: render() turns both around between "expand
    // all" and "collapse all".
    m_expandAll = chip(QStringLiteral("junk-expand-all"), QStringLiteral("chevron.down.circle"),
                       AppLocalization::string(QStringLiteral("junk.expand.all")), AppFont::font(AppFont::kFootnote),
                       AppTheme::mutedInk(), faint(), 10, &m_expandAllText, &m_expandAllIcon, bar);
    for (QWidget* button : {static_cast<QWidget*>(m_selectAll), static_cast<QWidget*>(m_selectRecommended),
                            static_cast<QWidget*>(m_selectNone), static_cast<QWidget*>(m_expandAll)})
        row->addWidget(button);
    m_selectionSummary =
        JunkCleanerStyle::label(QString(), AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), bar);
    m_selectionSummary->setObjectName(QStringLiteral("junk-selection-summary"));
    outer->addWidget(chips, 1);
    outer->addWidget(m_selectionSummary);
    new HalvesWrap(bar, outer, chips, m_selectionSummary);
    // The chips call the model directly and change nothing here; the new selection comes back
    // through render().
    connect(m_selectAll, &QAbstractButton::clicked, m_model, &JunkCleanerScreenModel::selectAll);
    connect(m_selectRecommended, &QAbstractButton::clicked, m_model, &JunkCleanerScreenModel::selectRecommendedSafe);
    connect(m_selectNone, &QAbstractButton::clicked, m_model, &JunkCleanerScreenModel::selectNone);
    connect(m_expandAll, &QAbstractButton::clicked, m_model, &JunkCleanerScreenModel::toggleExpandAll);
    return bar;
}

void JunkCleanerView::pickFolder()
{
    // Tested before the dialog opens, so the user is not asked for a folder that
    // handlePickedFolders() would ignore. The model tests again, as its state may change while the
    // dialog is up.
    if (m_model->isBusy())
        return;
    const QString folder = m_folderPicker(this);
    if (!folder.isEmpty())
        m_model->handlePickedFolders({folder});
}

// Looks through the cards now on screen and gives nullptr for an unknown id. The pointer is good
// only until the next result, when renderGroups() deletes the cards.
JunkGroupCard* JunkCleanerView::groupCard(const QString& groupId) const
{
    for (JunkGroupCard* card : m_cards)
        if (card->groupId() == groupId)
            return card;
    return nullptr;
}

// Draws the whole state each time instead of tracking what changed, so it can be called at any
// moment and in any number. It must not change the model, since that would call for another
// render.
void JunkCleanerView::render()
{
    const JunkCleanerScreenModel::State& s = m_model->state();
    renderScope();

    m_cleaningCard->setVisible(s.isCleaning);
    // Cleaning wins over scanning, so at most one of the two progress cards is visible.
    m_scanningCard->setVisible(!s.isCleaning && s.isScanning);
    if (s.isScanning) {
        // Until the job sends its first status text, a general "in progress" line stands in.
        m_scanStatus->setText(s.scanStatus.isEmpty()
                                  ? AppLocalization::string(QStringLiteral("junk.scanning.in-progress"))
                                  : s.scanStatus);
        m_scanPercent->setText(percent(s.scanProgress));
        // A fraction of 0.375 sets the bar to 375 of 1000 while the text reads "37%". The clamp
        // keeps a value outside 0 to 1 from falling outside the bar's range.
        m_scanBar->setValue(int(qBound(0.0, s.scanProgress, 1.0) * 1000));
    }
    if (s.isCleaning) {
        m_cleanPercent->setText(percent(s.cleanProgress));
        m_cleanBar->setValue(int(qBound(0.0, s.cleanProgress, 1.0) * 1000));
        // Item 3 of 12 named "cache" shows as "(3/12) cache". The name is inserted last on
        // purpose: chained arg() calls replace the lowest marker left, so a name containing "%2"
        // put in earlier would swallow the next value.
        QString line = s.cleanCurrentItemName;
        if (line.isEmpty())
            line = AppLocalization::string(QStringLiteral("正在准备清理…"));
        else if (s.cleanTotalCount >= 1)
            line = QStringLiteral("(%1/%2) %3").arg(s.cleanCurrentIndex).arg(s.cleanTotalCount).arg(line);
        m_cleanItem->setText(line);
        m_cleanFreed->setText(AppLocalization::format(QStringLiteral("junk.cleaning.freed.format"),
                                                      {ByteCountFormatter::fileString(s.cleanFreedBytes)}));
    }

    // The old result is still in the state during a rescan but is hidden until the scan ends.
    // During a cleaning it stays visible, with its controls locked.
    const bool showResult = s.scanResult.has_value() && !s.isScanning;
    m_resultSection->setVisible(showResult);
    // Everything in this block reads *s.scanResult, directly or through renderGroups(), so none of
    // it may move outside the test.
    if (showResult) {
        const JunkScanResult& result = *s.scanResult;
        m_totalValue->setText(ByteCountFormatter::fileString(result.totalBytes));
        m_totalSubtitle->setText(
            AppLocalization::formatCount(result.totalItemsCount, L10N_KEY("junk.stat.items-count.one.format"),
                                         L10N_KEY("junk.stat.items-count.format"), {result.totalItemsCount}));
        m_safeValue->setText(ByteCountFormatter::fileString(result.safeBytes));
        m_reviewValue->setText(ByteCountFormatter::fileString(result.reviewBytes));
        // Matches the model, whose selection methods do nothing while cleaning; the disabled look
        // tells the user why a click has no effect.
        for (JunkPressableArea* button : {m_selectAll, m_selectRecommended, m_selectNone, m_expandAll})
            button->setEnabled(!s.isCleaning);
        // Read once and used for both text and icon, so the two cannot disagree. It is false for a
        // result without groups, which leaves the chip at "expand all".
        const bool allOpen = m_model->allGroupsExpanded();
        m_expandAllText->setText((allOpen ? AppLocalization::string(QStringLiteral("junk.collapse.all"))
                                          : AppLocalization::string(QStringLiteral("junk.expand.all"))));
        JunkCleanerStyle::setSymbol(
            m_expandAllIcon, allOpen ? QStringLiteral("chevron.up.circle") : QStringLiteral("chevron.down.circle"), 13,
            AppTheme::mutedInk());
        m_selectionSummary->setText(AppLocalization::format(
            QStringLiteral("junk.selected.summary.format"),
            {int(s.selectedItemIDs.size()), ByteCountFormatter::fileString(m_model->selectedBytes())}));
        renderGroups();
        // The action bar follows the same flag as the cleaning card, so the clean button is gone
        // for as long as items are being removed.
        if (s.isCleaning)
            m_actionBar->showProgress(s.cleanCurrentIndex, s.cleanTotalCount, s.cleanCurrentItemName,
                                      s.cleanFreedBytes);
        else
            m_actionBar->showButton(int(s.selectedItemIDs.size()), m_model->selectedBytes());
    }

    // Independent of the result section: the message of a finished cleaning remains readable while
    // the rescan hides the list.
    m_successCard->setVisible(s.feedbackMessage.has_value());
    if (s.feedbackMessage) {
        // Set before the message and details on each render, since the same card may have shown
        // the other kind last time.
        m_successCard->setKind(s.lastFailures.isEmpty() ? JunkFeedbackCard::Kind::success
                                                        : JunkFeedbackCard::Kind::partial);
        m_successCard->setMessage(*s.feedbackMessage);
        // Every item that stayed, with the reason, in the card itself.
        m_successCard->setDetails(s.lastFailures);
    }
    m_errorCard->setVisible(s.errorMessage.has_value());
    if (s.errorMessage)
        m_errorCard->setMessage(*s.errorMessage);
    // The dialog is treated like any other part of the page: it follows showConfirmClean and is
    // not opened directly by a click.
    syncDialog();
}

void JunkCleanerView::renderScope()
{
    const JunkCleanerScreenModel::State& s = m_model->state();
    // The scope is "whole" exactly when no folder is set; every text, icon and colour below hangs
    // on this one flag.
    const bool whole = !s.customFolder.has_value();
    JunkCleanerStyle::setSymbol(m_scopeIcon,
                                whole ? QStringLiteral("internaldrive.fill") : QStringLiteral("folder.fill"), 22,
                                JunkCleanerStyle::accent());
    m_scopeTitle->setText((whole ? AppLocalization::string(QStringLiteral("扫描范围：整台电脑 (Macintosh HD)"))
                                 : AppLocalization::string(QStringLiteral("扫描范围：指定文件夹"))));
    m_scopeBadge->setText((whole ? AppLocalization::string(QStringLiteral("系统推荐"))
                                 : AppLocalization::string(QStringLiteral("自定义"))));
    m_scopeBadge->setStyleSheet(
        QStringLiteral("color: white; background: %1; border-radius: 7px; padding: 2px 6px;")
            .arg(JunkCleanerStyle::rgba(whole ? JunkCleanerStyle::green() : JunkCleanerStyle::blue())));
    // customFolder is dereferenced only in the branch where whole is false, so it holds a value
    // there.
    const QString description = whole ? AppLocalization::string(QStringLiteral(
                                    "深度覆盖所有应用缓存、系统运行日志、废纸篓未清理文件、下载安装包与开发构建"))
                                      : AppLocalization::string(QStringLiteral("目标路径: ")) + *s.customFolder;
    m_scopeDescription->setText(description);
    // The label may be cut off on a narrow page, so the tooltip repeats the full text.
    m_scopeDescription->setToolTip(description);
    m_scopeMenuText->setText((whole ? AppLocalization::string(QStringLiteral("更改范围"))
                                    : AppLocalization::string(QStringLiteral("切换为整台电脑"))));
    // During a job the menu button stays visible but disabled, while the start button disappears
    // and leaves its place to the progress cards.
    m_scopeMenuButton->setEnabled(!m_model->isBusy());
    m_startButton->setVisible(!m_model->isBusy());
    // An existing result comes first: then the text offers a new scan for either scope. Without
    // one it depends on whether the whole computer or a folder is set.
    m_startText->setText(s.scanResult ? AppLocalization::string(QStringLiteral("重新全面体检"))
                                      : (whole ? AppLocalization::string(QStringLiteral("一键全面扫描整台电脑"))
                                               : AppLocalization::string(QStringLiteral("开始扫描指定文件夹"))));
}

// Needs a scan result, as it reads its groups unchecked; render() calls it only when there is one.
void JunkCleanerView::renderGroups()
{
    const JunkCleanerScreenModel::State& s = m_model->state();
    // Cards are rebuilt only for a new result. Selecting, expanding and progress reports leave the
    // generation alone, so they reuse the cards and merely repaint them below.
    if (m_shownGeneration != s.resultGeneration) {
        m_shownGeneration = s.resultGeneration;
        // The pointers are dead after this line and must be cleared at once, because groupCard()
        // and the loop below walk the same list.
        qDeleteAll(m_cards);
        m_cards.clear();
        for (const JunkGroup& group : s.scanResult->groups) {
            auto* card = new JunkGroupCard(group, m_groupsLayout->parentWidget());
            // The cards report ids, not pointers, so the model needs to know nothing about
            // widgets. Deleting a card also ends its connections.
            connect(card, &JunkGroupCard::groupSelectionToggled, m_model,
                    &JunkCleanerScreenModel::toggleGroupSelection);
            connect(card, &JunkGroupCard::expandToggled, m_model, &JunkCleanerScreenModel::toggleExpanded);
            connect(card, &JunkGroupCard::itemToggled, m_model, &JunkCleanerScreenModel::toggleItem);
            m_groupsLayout->addWidget(card);
            m_cards.append(card);
        }
    }
    // Depends on the cards just built, so it has to come after the rebuild: no groups means the
    // "nothing found" card shows.
    m_emptyCard->setVisible(m_cards.isEmpty());
    // Each card gets the full selection and its own open state. as_const keeps the loop from
    // detaching the shared list.
    for (JunkGroupCard* card : std::as_const(m_cards))
        card->render(s.selectedItemIDs, s.expandedGroupIDs.contains(card->groupId()), s.isCleaning);
}

// Brings the dialog in line with showConfirmClean: opens it when the flag is up and none exists,
// closes it when the flag is down. In the other two cases it does nothing, so repeated renders
// cannot open a second dialog.
void JunkCleanerView::syncDialog()
{
    const JunkCleanerScreenModel::State& s = m_model->state();
    if (s.showConfirmClean && !m_dialog) {
        // Count, size and paths are taken once, at opening; the dialog does not follow later
        // changes of the selection.
        m_dialog = new JunkCleanConfirmationDialog(int(s.selectedItemIDs.size()), m_model->selectedBytes(),
                                                   m_model->selectedPaths(), this);
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Either answer makes the model lower the flag and announce it, which leads back here to
        // the closing branch.
        connect(m_dialog, &QDialog::accepted, m_model, &JunkCleanerScreenModel::confirmClean);
        connect(m_dialog, &QDialog::rejected, m_model, &JunkCleanerScreenModel::cancelClean);
        // open() returns at once, unlike exec(), so progress and other state changes go on being
        // drawn behind the dialog.
        m_dialog->open();
    } else if (!s.showConfirmClean && m_dialog) {
        JunkCleanConfirmationDialog* dialog = m_dialog;
        // Order matters: closing a dialog can emit rejected(), which would call cancelClean() and
        // come back here. Forgetting the pointer and cutting the model's connections first makes
        // that harmless. WA_DeleteOnClose then frees the dialog after close().
        m_dialog = nullptr;
        dialog->disconnect(m_model);
        dialog->close();
    }
}
