/*
 * Draws the startup items screen from the model's state and sends the user's input back to the
 * model. build() creates the lasting widgets, with buildSummary() and buildFilterBar() making two
 * of the sections. render() then sets their visibility, texts and colours and ends in
 * renderRows(), which replaces every row card. The buttons, the search field and the row switches
 * change nothing here themselves; they call the model. render() uses the widgets without null
 * checks, so build() has to come first.
 */
#include "Features/Organization/StartupItems/StartupItemsView.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/Components/JunkActivitySpinner.h"
#include "Features/Organization/JunkCleaner/JunkFeedbackCard.h"
#include "Features/Organization/JunkCleaner/JunkPressableArea.h"
#include "Features/Organization/StartupItems/StartupItemsScreenModel.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ChoiceGroup.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/SegmentedControl.h"
#include "Shared/Components/SwitchCheckBox.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>

namespace {
// Makes a white rounded card whose style sheet is bound to its object name. The name selector
// keeps the background and border off the labels and buttons inside, so the name must also work as
// a style sheet id. With the name startup-row, radius 12 and an outline, the rule reads
// #startup-row with a 12px radius and a 1px border of faint black.
QWidget* startupCard(const QString& name, int radius, bool outlined, QWidget* parent)
{
    auto* card = WidgetStyle::namedWidget(name, parent);
    // Makes Qt paint the style sheet's background on a bare widget.
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; border: %4; }")
                            .arg(name, WidgetStyle::rgba(QColor(Qt::white)), QString::number(radius),
                                 outlined
                                     ? QStringLiteral("1px solid %1").arg(WidgetStyle::rgba(QColor(Qt::black), 0.06))
                                     : QStringLiteral("none")));
    return card;
}

QLabel* startupText(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    return WidgetStyle::textLabel(text, AppFont::font(size, weight), color, parent);
}
} // namespace

// The factory makes the screen the model's QObject parent, so a model created here is deleted with
// the view.
StartupItemsView::StartupItemsView(StartupItemsScreenModel* model, QWidget* parent)
    : ToolScreenView(model, parent, [](QWidget* screen) { return new StartupItemsScreenModel(screen); })
{
    present(QStringLiteral("mac-startup-items-view"), QStringLiteral("startup-items.title"));
}

// Show events come again whenever the widget is hidden and shown, so the flag limits the automatic
// load to the first one. After that this view asks for a scan only through the rescan button.
void StartupItemsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        m_model->loadItems();
    }
}

// Puts every section into one column, in the order they appear from top to bottom. Loading card,
// summary, feedback, filter bar, empty note and list all exist at once; render() picks the ones to
// show, and a hidden widget takes no room in the layout.
void StartupItemsView::build()
{
    WidgetStyle::fillWithCanvas(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("startup-scroll"));
    // The content follows the width of the viewport, which is why the horizontal scroll bar can
    // stay off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = WidgetStyle::namedWidget(QStringLiteral("startup-content"), scroll);
    content->setStyleSheet(
        QStringLiteral("#startup-content { background: %1; }").arg(WidgetStyle::rgba(AppTheme::canvas())));
    scroll->setWidget(content);
    m_column = WidgetStyle::columnLayout(content, 20, {20, 20, 20, 80});
    m_column->addWidget(new ToolScreenHero(QStringLiteral("startup-items.title"),
                                           QStringLiteral("startup-items.subtitle"),
                                           QStringLiteral("bolt.horizontal.circle.fill"), ToolCategory::Organization,
                                           std::nullopt, QStringLiteral("mac-startup-items"), content));

    m_loadingCard = startupCard(QStringLiteral("startup-loading-card"), 14, false, content);
    auto* loading = WidgetStyle::columnLayout(m_loadingCard, 12, {0, 50, 0, 50});
    loading->addWidget(new JunkActivitySpinner(28, AppTheme::accent(ToolCategory::Organization), m_loadingCard), 0,
                       Qt::AlignHCenter);
    loading->addWidget(startupText(AppLocalization::string(QStringLiteral("startup-items.scanning")), 13, QFont::Normal,
                                   AppTheme::mutedInk(), m_loadingCard),
                       0, Qt::AlignHCenter);
    m_column->addWidget(m_loadingCard);

    m_summary = buildSummary(content);
    m_column->addWidget(m_summary);
    m_feedback = new JunkFeedbackCard(JunkFeedbackCard::Kind::success, content);
    m_feedback->setObjectName(QStringLiteral("startup-feedback"));
    // The user can't dismiss the banner: it stays until the model has no feedback or starts
    // loading.
    m_feedback->closeButton()->hide();
    m_column->addWidget(m_feedback);
    m_filterBar = buildFilterBar(content);
    m_column->addWidget(m_filterBar);

    m_empty = WidgetStyle::namedWidget(QStringLiteral("startup-empty"), content);
    auto* empty = WidgetStyle::columnLayout(m_empty, 12, {0, 60, 0, 60});
    empty->addWidget(WidgetStyle::symbolLabel(QStringLiteral("checkmark.shield"), 36, AppTheme::mutedInk(), m_empty), 0,
                     Qt::AlignHCenter);
    empty->addWidget(startupText(AppLocalization::string(QStringLiteral("startup-items.empty-title")), 14,
                                 QFont::Normal, AppTheme::mutedInk(), m_empty),
                     0, Qt::AlignHCenter);
    m_column->addWidget(m_empty);

    m_list = WidgetStyle::namedWidget(QStringLiteral("startup-list"), content);
    m_listLayout = WidgetStyle::columnLayout(m_list, 10);
    m_column->addWidget(m_list);
    // Takes the spare height, so a short list stays at the top instead of spreading its sections
    // apart.
    m_column->addStretch(1);
}

// Builds the badge, the texts and the rescan button. Count and tip start empty because render()
// fills them from the model, while the note about units has a fixed text and is only shown or
// hidden.
QWidget* StartupItemsView::buildSummary(QWidget* parent)
{
    QWidget* card = startupCard(QStringLiteral("startup-summary"), 14, true, parent);
    auto* row = WidgetStyle::rowLayout(card, 20, {16, 16, 16, 16});
    m_badge = WidgetStyle::symbolLabel(QStringLiteral("power.circle.fill"), 24, Qt::white, card);
    m_badge->setObjectName(QStringLiteral("startup-badge"));
    // The fixed side of 48 goes with the 24px radius set in render(): half the side makes the
    // badge a circle. Change both together.
    m_badge->setFixedSize(48, 48);
    m_badge->setAlignment(Qt::AlignCenter);
    row->addWidget(m_badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_count = startupText({}, 16, QFont::Bold, AppTheme::ink(), card);
    m_count->setObjectName(QStringLiteral("startup-count"));
    m_tip = startupText({}, 12, QFont::Normal, AppTheme::mutedInk(), card);
    m_tip->setObjectName(QStringLiteral("startup-tip"));
    m_tip->setWordWrap(true);
    m_unitsNote = startupText(AppLocalization::string(QStringLiteral("startup-items.units-unavailable")), 12,
                              QFont::Normal, AppTheme::systemOrange(), card);
    m_unitsNote->setObjectName(QStringLiteral("startup-units-note"));
    m_unitsNote->setWordWrap(true);
    texts->addWidget(m_count);
    texts->addWidget(m_tip);
    texts->addWidget(m_unitsNote);
    row->addLayout(texts, 1);
    m_rescan =
        new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("startup-items.rescan"))), card);
    m_rescan->setObjectName(QStringLiteral("startup-rescan"));
    // Assistive tools get the plain string, not the escaped one made for the button's face.
    m_rescan->setAccessibleName(AppLocalization::string(QStringLiteral("startup-items.rescan")));
    m_rescan->setIcon(
        WidgetStyle::symbolWithGap(QStringLiteral("arrow.clockwise"), 12, 4, AppTheme::ink(), devicePixelRatioF()));
    connect(m_rescan, &QPushButton::clicked, m_model, &StartupItemsScreenModel::loadItems);
    row->addWidget(m_rescan);
    return card;
}

// Builds the filter segments and the search field. Titles and object names are filled in one loop
// over allFilters(), so both lists share the index of the filter. render() never recreates this
// bar, so the search field keeps its text and focus while the rows below it are rebuilt.
QWidget* StartupItemsView::buildFilterBar(QWidget* parent)
{
    auto* bar = WidgetStyle::namedWidget(QStringLiteral("startup-filter-bar"), parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    const QString filterTitle = AppLocalization::string(QStringLiteral("startup-items.category-filter"));
    QStringList titles;
    QStringList names;
    for (const auto filter : StartupItemsScreenModel::allFilters()) {
        titles << AppLocalization::string(StartupItemsScreenModel::filterTitleKey(filter));
        // Gives startup-filter-0 for all, startup-filter-1 for userOnly and startup-filter-2 for
        // systemOnly. The numbers come from the enum, so reordering it renames the segments.
        names << QStringLiteral("startup-filter-%1").arg(int(filter));
    }
    // The filters' segments stand in the model's order, so a segment's index is its filter.
    auto* filters = new SegmentedControl(QStringLiteral("startup-filter"), filterTitle, titles, bar, names);
    m_filters = filters->group();
    // Puts the group's title before each segment's own, so a segment read out alone still tells
    // what it filters.
    for (int i = 0; i < filters->count(); ++i)
        filters->segment(i)->setAccessibleName(filterTitle + QStringLiteral(": ") + titles[i]);
    // The starting segment is set before the signal is connected, so this can't call setFilter()
    // on the model.
    filters->setCurrentIndex(int(StartupItemsScreenModel::allFilters().indexOf(m_model->filter())));
    ChoiceGroup::present(m_filters, filterTitle);
    // value() guards the index: 2 gives systemOnly, while an index outside the list gives a
    // default Filter, which is the enum's zero, all.
    connect(filters, &SegmentedControl::activated, this,
            [this](int index) { m_model->setFilter(StartupItemsScreenModel::allFilters().value(index)); });
    row->addWidget(filters);
    row->addStretch(1);
    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("startup-search"));
    m_search->setPlaceholderText(AppLocalization::string(QStringLiteral("startup-items.search-placeholder")));
    m_search->setAccessibleName(AppLocalization::string(QStringLiteral("startup-items.search-placeholder")));
    m_search->setMinimumWidth(120);
    m_search->setMaximumWidth(200);
    m_search->setClearButtonEnabled(true);
    // The window's own search look: a rounded grey field led by a magnifying glass.
    m_search->setFrame(false);
    m_search->setFont(AppFont::font(12));
    m_search->setStyleSheet(QStringLiteral("#startup-search { background: rgba(118,118,128,0.12); border: none; "
                                           "border-radius: 7px; padding: 4px 6px; }"));
    // This action and the clear button enabled above must both exist before the loop below, which
    // names only the tool buttons it finds at that moment.
    m_search->addAction(SymbolImage::icon(QStringLiteral("magnifyingglass"), AppTheme::mutedInk()),
                        QLineEdit::LeadingPosition);
    // The field's own buttons (the search mark, the clear button) carry names of their own.
    for (QToolButton* button : m_search->findChildren<QToolButton*>())
        button->setAccessibleName(m_search->accessibleName());
    // textChanged fires on each edit and also when the clear button empties the field, so the
    // model follows the text without a separate search step.
    connect(m_search, &QLineEdit::textChanged, m_model, &StartupItemsScreenModel::setSearchText);
    row->addWidget(m_search);
    return bar;
}

// Brings the whole screen in line with the model. It only reads the model, so it can run again at
// any time. While loading, the summary, banner, filter bar, empty note and list are hidden,
// leaving the hero and the loading card.
void StartupItemsView::render()
{
    const bool loading = m_model->isLoading();
    m_loadingCard->setVisible(loading);
    m_summary->setVisible(!loading);
    m_filterBar->setVisible(!loading);
    const auto& feedback = m_model->feedback();
    // Without feedback the card keeps its last text but is hidden, so the block below has nothing
    // to reset.
    m_feedback->setVisible(!loading && feedback.has_value());
    if (feedback) {
        // The card keeps an error look once it has one, so each message gets a fresh kind.
        using Tone = StartupItemsScreenModel::Feedback::Tone;
        const auto kind = feedback->tone == Tone::error     ? JunkFeedbackCard::Kind::error
                          : feedback->tone == Tone::warning ? JunkFeedbackCard::Kind::partial
                                                            : JunkFeedbackCard::Kind::success;
        // A new card is made only when the kind changes to or from error. From success to partial
        // the same card is kept and setKind() is enough; from error to success, or from partial to
        // error, it is replaced.
        if (m_feedback->kind() != kind
            && (kind == JunkFeedbackCard::Kind::error || m_feedback->kind() == JunkFeedbackCard::Kind::error)) {
            auto* card = new JunkFeedbackCard(kind, m_feedback->parentWidget());
            // The new card repeats what build() did to the first one. Anything more that is set up
            // there has to be repeated here too.
            card->setObjectName(m_feedback->objectName());
            card->closeButton()->hide();
            m_column->replaceWidget(m_feedback, card);
            delete m_feedback;
            m_feedback = card;
            // The visibility set earlier went to the old card, and a child added to a parent
            // already on screen stays hidden until it is shown.
            m_feedback->setVisible(!loading);
        }
        m_feedback->setKind(kind);
        m_feedback->setMessage(feedback->text);
    }
    const int enabled = m_model->enabledCount();
    m_count->setText(AppLocalization::formatCount(enabled, L10N_KEY("startup-items.enabled-count.one"),
                                                  L10N_KEY("startup-items.enabled-count"), {enabled}));
    m_tip->setText(AppLocalization::string(m_model->tipKey()));
    m_unitsNote->setVisible(m_model->unitsUnavailable());
    const bool many = m_model->hasManyEnabled();
    // The limit is the model's: with 5 items on the badge runs from teal to blue, with 6 from
    // orange to red.
    const QColor from = many ? AppTheme::systemOrange() : AppTheme::systemTeal();
    const QColor to = many ? AppTheme::systemRed() : AppTheme::systemBlue();
    m_badge->setStyleSheet(
        QStringLiteral("#startup-badge { border-radius: 24px; background: qlineargradient(x1:0, y1:0, "
                       "x2:1, y2:1, stop:0 %1, stop:1 %2); }")
            .arg(WidgetStyle::rgba(from), WidgetStyle::rgba(to)));
    renderRows();
}

// Rebuilds the list from the items that pass the filter and the search. No card is reused, so
// anything a row must remember belongs in the model.
void StartupItemsView::renderRows()
{
    const QList<StartupItem> rows = m_model->filteredItems();
    // The empty note also appears when a filter or search matches nothing, not just when there are
    // no items. Note and list are never shown together, and both are hidden while loading.
    m_empty->setVisible(!m_model->isLoading() && rows.isEmpty());
    m_list->setVisible(!m_model->isLoading() && !rows.isEmpty());
    // A row's own switch starts this rebuild.
    WidgetStyle::clearLayout(m_listLayout);
    // The stored pointers belong to the rows just cleared. From here until its new row is added,
    // rowSwitch() returns null for an item, and it stays null for items filtered out.
    m_switches.clear();
    for (const StartupItem& item : rows) {
        QWidget* card = startupCard(QStringLiteral("startup-row"), 12, true, m_list);
        auto* row = WidgetStyle::rowLayout(card, 14, {14, 14, 14, 14});
        // Colours the symbol and, at 12% opacity, the square behind it, so items that do not start
        // here look grey in both.
        const QColor tint = item.startsHere() ? AppTheme::systemBlue() : AppTheme::mutedInk();
        QLabel* icon = WidgetStyle::symbolLabel(StartupItemTypes::systemImage(item.type), 16, tint, card);
        icon->setFixedSize(40, 40);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(WidgetStyle::rgba(tint, 0.12)));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto* title = new QHBoxLayout;
        title->setSpacing(6);
        QLabel* name = startupText(item.displayName, 14, QFont::Bold, AppTheme::ink(), card);
        name->setObjectName(QStringLiteral("startup-row-name"));
        title->addWidget(name);
        QLabel* type =
            startupText(StartupItemTypes::localizedTitle(item.type), 10, QFont::Normal, AppTheme::mutedInk(), card);
        type->setStyleSheet(QStringLiteral("padding: 1px 6px; border-radius: 7px; background: %1;")
                                .arg(WidgetStyle::rgba(AppTheme::ink(), 0.05)));
        title->addWidget(type);
        // Protected items are still listed, with a badge and a disabled switch. This badge and the
        // one for other desktops are independent, so a row can carry both.
        if (item.isProtected) {
            QLabel* badge = startupText(AppLocalization::string(QStringLiteral("startup-items.apple-protected")), 9,
                                        QFont::Medium, AppTheme::systemOrange(), card);
            badge->setObjectName(QStringLiteral("startup-row-protected"));
            badge->setStyleSheet(QStringLiteral("padding: 1px 5px; border-radius: 7px; background: %1;")
                                     .arg(WidgetStyle::rgba(AppTheme::systemOrange(), 0.10)));
            title->addWidget(badge);
        }
        if (item.notForThisDesktop) {
            QLabel* badge = startupText(AppLocalization::string(QStringLiteral("startup-items.not-for-this-desktop")),
                                        9, QFont::Medium, AppTheme::mutedInk(), card);
            badge->setObjectName(QStringLiteral("startup-row-other-desktop"));
            badge->setStyleSheet(QStringLiteral("padding: 1px 5px; border-radius: 7px; background: %1;")
                                     .arg(WidgetStyle::rgba(AppTheme::ink(), 0.05)));
            title->addWidget(badge);
        }
        // Keeps the name and its badges together on the left.
        title->addStretch(1);
        texts->addLayout(title);
        QFont mono = AppFont::font(10);
        // The hint guides Qt's choice of a substitute when no family called monospace is found.
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(QStringLiteral("monospace"));
        texts->addWidget(WidgetStyle::textLabel(item.label, mono, AppTheme::mutedInk(), card));
        // Items without a known program get no third line at all.
        if (item.programPath) {
            QLabel* program = startupText({}, 9, QFont::Normal, AppTheme::mutedInk(), card);
            program->setObjectName(QStringLiteral("startup-row-program"));
            program->setToolTip(*item.programPath);
            // The text is set after the label exists because the width is measured with the
            // label's own font. Cutting in the middle to 420 pixels keeps the start of the path
            // and the program's name at its end; the tooltip holds the whole path.
            program->setText(QFontMetrics(program->font()).elidedText(*item.programPath, Qt::ElideMiddle, 420));
            texts->addWidget(program);
        }
        row->addLayout(texts, 1);
        auto* toggle = new SwitchCheckBox(card);
        toggle->setObjectName(QStringLiteral("startup-row-switch"));
        toggle->setAccessibleName(item.displayName);
        // The state must be set before toggled is connected. Otherwise drawing an item that is on
        // would emit toggled(true) and ask the model for a switch nobody flipped.
        toggle->setChecked(item.isEnabled);
        toggle->setEnabled(!item.isProtected);
        // The lambda keeps its own copy of the id, since the list and its items end with this
        // method while the switch lives on.
        const QString id = item.id;
        // With the model as context object, Qt drops the connection when the model is destroyed,
        // so the captured pointer is not used after that. toggled also fires when code changes the
        // switch, for example through rowSwitch().
        connect(toggle, &QCheckBox::toggled, m_model, [model = m_model, id](bool on) { model->toggleItem(id, on); });
        row->addWidget(toggle);
        // Should two items share an id, the later row replaces the earlier one in this lookup.
        m_switches.insert(item.id, toggle);
        m_listLayout->addWidget(card);
    }
}
