/*
 * Draws one junk category as a card and keeps it in step with a selection held elsewhere. The
 * constructor builds the header and an empty, hidden rows panel from its own copy of the group. A
 * press changes no mark here: it goes out as a signal with the group or item id, and the marks and
 * rows follow only when render() is called with the new state. Item rows are built the first time
 * render() opens the card, then kept and updated.
 */
#include "Features/Organization/JunkCleaner/JunkGroupCard.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/JunkCleaner/JunkItemRow.h"
#include "Features/Organization/JunkCleaner/JunkPressableArea.h"
#include "Features/Organization/JunkCleaner/JunkSafetyBadge.h"
#include "Features/Organization/JunkCleaner/JunkSelectionMark.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/JunkCleanerStyle.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>

// Members are set up in the order the class declares them, so m_selectControl must stay declared
// before m_mark, m_expandControl before its text and chevron, and m_rowsPanel before its layout:
// each is the parent of what follows it.
JunkGroupCard::JunkGroupCard(const JunkGroup& group, QWidget* parent)
    : QWidget(parent), m_group(group), m_selectControl(new JunkPressableArea(this)),
      m_mark(new JunkSelectionMark(28, 22, 11, 0.4, m_selectControl)), m_expandControl(new JunkPressableArea(this)),
      m_expandText(
          JunkCleanerStyle::label(QString(), AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), m_expandControl)),
      m_expandChevron(
          JunkCleanerStyle::symbol(QStringLiteral("chevron.down"), 10, AppTheme::mutedInk(), m_expandControl)),
      m_rowsPanel(new QWidget(this)), m_rowsLayout(new QVBoxLayout(m_rowsPanel))
{
    setObjectName(QStringLiteral("junk-group-card-") + group.id());
    setAttribute(Qt::WA_StyledBackground, false);
    ToolSurface::apply(this, JunkCleanerStyle::accent());
    auto* column = WidgetStyle::columnLayout(this, 0);

    auto* header = WidgetStyle::rowLayout(nullptr, 12, {14, 14, 14, 14});

    m_selectControl->setObjectName(QStringLiteral("junk-group-select"));
    auto* selectRow = WidgetStyle::rowLayout(m_selectControl, 12);
    selectRow->addWidget(m_mark);
    auto* icon = JunkCleanerStyle::symbol(JunkCategoryTypes::systemImage(group.category), 20,
                                          JunkCleanerStyle::accent(), m_selectControl);
    icon->setFixedSize(36, 36);
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                            .arg(JunkCleanerStyle::rgba(JunkCleanerStyle::accent(), 0.1)));
    selectRow->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    QLabel* title = JunkCleanerStyle::label(JunkCategoryTypes::title(group.category),
                                            AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(),
                                            m_selectControl);
    title->setWordWrap(true);
    titleRow->addWidget(title);
    auto* badge = new JunkSafetyBadge(group.safetyLevel, m_selectControl);
    // A press on the badge passes through to m_selectControl, so it toggles the group like the
    // rest of the title area.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleRow->addWidget(badge);
    titleRow->addStretch();
    titles->addLayout(titleRow);
    // The description wraps, so a narrow page keeps the sizes and the details button in view.
    QLabel* subtitle =
        JunkCleanerStyle::label(JunkCategoryTypes::subtitle(group.category), AppFont::font(AppFont::kCaption2),
                                AppTheme::mutedInk(), m_selectControl);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    selectRow->addLayout(titles, 1);
    header->addWidget(m_selectControl, 1);

    auto* sizes = new QVBoxLayout;
    sizes->setSpacing(2);
    // Total and count are written once and render() does not touch them, so a group whose items
    // change needs a new card.
    auto* total = JunkCleanerStyle::label(ByteCountFormatter::fileString(group.totalSize()),
                                          AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(), this);
    total->setAlignment(Qt::AlignRight);
    sizes->addWidget(total);
    auto* count = JunkCleanerStyle::label(
        AppLocalization::formatCount(group.items.size(), L10N_KEY("junk.stat.items-count.one.format"),
                                     L10N_KEY("junk.stat.items-count.format"), {int(group.items.size())}),
        AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), this);
    count->setAlignment(Qt::AlignRight);
    sizes->addWidget(count);
    header->addLayout(sizes);

    m_expandControl->setObjectName(QStringLiteral("junk-group-expand"));
    // "Show details" alone would not say of which group.
    m_expandControl->setAccessibleDescription(JunkCategoryTypes::title(group.category));
    m_expandControl->setFill(QColor(0, 0, 0, 10));
    auto* expandRow = WidgetStyle::rowLayout(m_expandControl, 4, {8, 6, 8, 6});
    expandRow->addWidget(m_expandText);
    expandRow->addWidget(m_expandChevron);
    header->addWidget(m_expandControl);
    column->addLayout(header);

    // The style sheet below selects this name. The id selector keeps the fill, border and corners
    // to the panel; without it they would cascade into the rows.
    m_rowsPanel->setObjectName(QStringLiteral("junk-group-rows"));
    m_rowsPanel->setAttribute(Qt::WA_StyledBackground);
    m_rowsPanel->setStyleSheet(
        QStringLiteral("#junk-group-rows { background: %1; border-top: 1px solid %2;"
                       " border-bottom-left-radius: 14px; border-bottom-right-radius: 14px; }")
            .arg(JunkCleanerStyle::rgba(Qt::black, 0.02), JunkCleanerStyle::rgba(Qt::black, 0.06)));
    m_rowsLayout->setContentsMargins(0, 4, 0, 4);
    m_rowsLayout->setSpacing(0);
    // Hidden explicitly, as otherwise showing the card would show its child panel too.
    m_rowsPanel->hide();
    column->addWidget(m_rowsPanel);

    connect(m_selectControl, &QAbstractButton::clicked, this, [this] { emit groupSelectionToggled(m_group.id()); });
    connect(m_expandControl, &QAbstractButton::clicked, this, [this] { emit expandToggled(m_group.id()); });
    // Gives a fresh card its closed, unselected look: until this first call the open control's
    // text is empty and m_selectControl has no check state.
    render({}, false, false);
}

// Runs only from render() while m_rows is empty, so no item gets a second row. New rows start
// unmarked and get their marks from the loop that follows in render().
void JunkGroupCard::buildRows()
{
    // Every row of the group at once: an open card lists all of its items.
    for (const JunkItem& item : m_group.items) {
        auto* row = new JunkItemRow(item, m_rowsPanel);
        connect(row, &QAbstractButton::clicked, this, [this, id = item.id] { emit itemToggled(id); });
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
}

void JunkGroupCard::render(const QSet<QString>& selectedIds, bool expanded, bool isCleaning)
{
    // Counts this group's own items instead of taking the size of the set, which can hold ids of
    // other groups. With 3 items and 2 of them in the set, selected is 2 and the mark becomes
    // some.
    int selected = 0;
    for (const JunkItem& item : m_group.items)
        selected += selectedIds.contains(item.id) ? 1 : 0;
    // Without the empty check a group with no items would compare 0 with 0 and show as fully
    // selected.
    const bool all = !m_group.items.isEmpty() && selected == m_group.items.size();
    m_mark->setMark(all ? JunkSelectionMark::Mark::all
                        : (selected > 0 ? JunkSelectionMark::Mark::some : JunkSelectionMark::Mark::none));
    m_selectControl->setCheckState(all ? Qt::Checked : (selected > 0 ? Qt::PartiallyChecked : Qt::Unchecked));
    m_selectControl->setEnabled(!isCleaning);

    m_expandText->setText(
        AppLocalization::string(expanded ? QStringLiteral("junk.collapse") : QStringLiteral("junk.expand.detail")));
    JunkCleanerStyle::setSymbol(m_expandChevron,
                                expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 10,
                                AppTheme::mutedInk());
    // Has to come before the loop below, so that rows made now are marked and locked in the same
    // call.
    if (expanded && m_rows.isEmpty() && !m_group.items.isEmpty())
        buildRows();
    // Rows of a closed card are updated too, so they are right when it opens again.
    for (JunkItemRow* row : std::as_const(m_rows)) {
        row->setMarked(selectedIds.contains(row->itemId()));
        row->setEnabled(!isCleaning);
    }
    m_expanded = expanded;
    // Acts only on a change: a hidden panel is shown when expanded is true, a shown one is hidden
    // when it is false, and otherwise nothing is done.
    if (m_rowsPanel->isHidden() == expanded)
        m_rowsPanel->setVisible(expanded);
}
