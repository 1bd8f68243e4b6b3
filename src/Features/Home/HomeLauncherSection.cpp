/*
 * Builds the launcher of the home page in one pass from the constructor: a grid of shortcut tiles
 * under a header link, then a single row of category cards. The tool catalogue is read only while
 * the builders run; each click handler keeps its own copy of a tool id or a category. A click
 * leaves as a toolRequested or destinationRequested signal, and the section opens nothing itself.
 * Tiles and cards are push buttons with labels laid out on top, so the small helpers style the
 * button and let mouse events through the labels. Titles and counts are set during the build and
 * are not updated afterwards.
 */
#include "Features/Home/HomeLauncherSection.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Home/HomeCardStyle.h"
#include "Features/Home/HomeDashboardDisplay.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/AdaptiveGridLayout.h"
#include "Shared/Components/LineLimitedLabel.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// Takes a localization key and not a finished text: the lookup happens here, in the language in
// use when the section is built.
QLabel* launcherHeading(const QString& key, QWidget* parent)
{
    return WidgetStyle::textLabel(AppLocalization::string(key), AppFont::font(15, QFont::Bold), AppTheme::ink(),
                                  parent);
}

// A white card that is one button: its labels let the clicks through.
QPushButton* launcherCard(const QString& name, const QString& accessibleName, QWidget* parent)
{
    auto* card = new QPushButton(parent);
    card->setObjectName(name);
    // The button has no text of its own, because its caption is made of child labels, so assistive
    // tools need the name given here.
    card->setAccessibleName(accessibleName);
    card->setCursor(Qt::PointingHandCursor);
    // The selector names QPushButton, so the border and radius stay on the card; a bare property
    // list would also reach the labels inside it. Hovering changes the border colour alone, so
    // nothing moves.
    card->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: 12px; }"
                                       " QPushButton:hover { border-color: %2; }")
                            .arg(WidgetStyle::rgba(Qt::black, 0.05), WidgetStyle::rgba(AppTheme::teal(), 0.35)));
    return card;
}

// Returns the label with its own type, so a call can wrap the creation inside addWidget and a
// LineLimitedLabel still offers its own setters afterwards.
template <typename Label>
Label* passThrough(Label* label)
{
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// One line that ends in an ellipsis when the text goes on.
LineLimitedLabel* launcherOneLine(const QString& text, double size, QWidget* parent)
{
    auto* label = passThrough(new LineLimitedLabel(text, 1, parent));
    label->setFont(AppFont::font(size));
    label->setColor(AppTheme::mutedInk());
    label->setToolTip(text);
    // The ignored width hint keeps a long subtitle from widening its tile: the label takes the
    // width the layout gives it and shortens its text to fit.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

HomeLauncherSection::HomeLauncherSection(const QList<ToolDefinition>& catalogue, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("home-launcher"));
    auto* column = WidgetStyle::columnLayout(this, 22);
    column->addWidget(buildQuickTools(catalogue));
    column->addWidget(buildCategories(catalogue));
}

QWidget* HomeLauncherSection::buildQuickTools(const QList<ToolDefinition>& catalogue)
{
    auto* section = WidgetStyle::namedWidget(QStringLiteral("home-quick-tools"), this);
    auto* column = WidgetStyle::columnLayout(section, 12);
    auto* header = new QHBoxLayout;
    header->addWidget(launcherHeading(QStringLiteral("快捷效率工作台"), section));
    header->addStretch(1);
    // The number in the link is the size of the whole catalogue, while the tiles below come from
    // the selection that quickTools makes.
    const QString allTools =
        AppLocalization::format(QStringLiteral("mac.home.all-tools.format"), {qint64(catalogue.size())});
    auto* link = HomeCardStyle::flatButton(
        QStringLiteral("home-all-tools"), allTools,
        HomeCardStyle::buttonStyle(AppTheme::systemTeal(), QStringLiteral("transparent"), 0, 0, 0), section);
    link->setFont(AppFont::font(12, QFont::Medium));
    link->setLayoutDirection(Qt::RightToLeft); // the chevron after the text
    link->setIcon(WidgetStyle::symbolWithGap(QStringLiteral("chevron.right"), 10, 0, AppTheme::systemTeal(),
                                             devicePixelRatioF()));
    connect(link, &QPushButton::clicked, this, [this] { emit destinationRequested(SidebarDestination::allTools()); });
    header->addWidget(link);
    column->addLayout(header);

    auto* grid = new AdaptiveGridLayout(260);
    grid->setColumnSpacing(12);
    grid->setRowSpacing(12);
    for (const ToolDefinition& tool : HomeDashboardDisplay::quickTools(catalogue)) {
        QPushButton* tile = launcherCard(QStringLiteral("home-quick-tool-") + tool.id, tool.title(), section);
        // The tile expands with its grid cell but stops at 380 px. Its vertical policy is fixed,
        // so spare height on the page does not stretch it.
        tile->setMaximumWidth(380);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* row = WidgetStyle::rowLayout(tile, 12, {14, 12, 14, 12});
        const IconGradient colors = AppTheme::iconGradient(tool.id, tool.category);
        row->addWidget(
            passThrough(HomeCardStyle::gradientTile(tool.systemImage, 17, 38, 10, colors.first, colors.second, tile)));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(
            passThrough(WidgetStyle::textLabel(tool.title(), AppFont::font(13, QFont::Bold), AppTheme::ink(), tile)));
        texts->addWidget(launcherOneLine(tool.subtitle(), 11, tile));
        row->addLayout(texts, 1);
        row->addWidget(HomeCardStyle::symbolLabel(QStringLiteral("chevron.right"), 11,
                                                  AppTheme::srgb(0.24, 0.24, 0.26, 0.42), tile));
        // A QPushButton takes its size hint from its own text and icon, both empty here, and not
        // from the layout inside it. Without this minimum the tile would be too low for its
        // labels.
        tile->setMinimumHeight(row->sizeHint().height());
        // The loop variable refers to a list that is gone once the loop ends, so the handler
        // captures a copy of the id.
        const QString id = tool.id;
        connect(tile, &QPushButton::clicked, this, [this, id] { emit toolRequested(id); });
        grid->addWidget(tile);
    }
    column->addLayout(grid);
    return section;
}

// Makes one card for each category that allCases returns, in that order and all in grid row 0;
// index is the column and also the number of cards placed so far.
QWidget* HomeLauncherSection::buildCategories(const QList<ToolDefinition>& catalogue)
{
    auto* section = WidgetStyle::namedWidget(QStringLiteral("home-categories"), this);
    auto* column = WidgetStyle::columnLayout(section, 12);
    column->addWidget(launcherHeading(QStringLiteral("核心功能分类"), section));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    int index = 0;
    for (ToolCategory category : ToolCategories::allCases()) {
        const QString title = ToolCategories::title(category);
        QPushButton* card =
            launcherCard(QStringLiteral("home-category-") + ToolCategories::id(category), title, section);
        // As tall as its row: the cards of the row share the height the tallest needs.
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* stack = WidgetStyle::columnLayout(card, 10, {12, 12, 12, 12});
        auto* top = new QHBoxLayout;
        // No tool id is passed, so the gradient is chosen by the category alone, unlike the
        // shortcut tiles, which pass both.
        const IconGradient colors = AppTheme::iconGradient(std::nullopt, category);
        top->addWidget(passThrough(HomeCardStyle::gradientTile(HomeDashboardDisplay::categorySymbol(category), 14, 30,
                                                               8, colors.first, colors.second, card)));
        top->addStretch(1);
        // Counted once from the catalogue given to the constructor; a different catalogue needs a
        // new section to show its numbers.
        auto* count = passThrough(
            WidgetStyle::textLabel(QString::number(HomeDashboardDisplay::categoryCount(catalogue, category)),
                                   AppFont::font(11, QFont::Bold), AppTheme::mutedInk(), card));
        count->setObjectName(QStringLiteral("home-category-count"));
        count->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 2px 6px;")
                                 .arg(WidgetStyle::rgba(AppTheme::ink(), 0.06)));
        top->addWidget(count);
        stack->addLayout(top);
        // Up to two lines, so the longest name ("Cleanup & Maintenance") is never cut at the
        // window's opening size; the cards share the taller height.
        auto* titleLabel = passThrough(new LineLimitedLabel(title, 2, card));
        titleLabel->setFont(AppFont::font(13, QFont::Bold));
        titleLabel->setColor(AppTheme::ink());
        titleLabel->setToolTip(title);
        // As with the subtitle, the width of the text is left out of the layout, so a long title
        // wraps to its second line instead of pushing its column wider.
        titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        stack->addWidget(titleLabel);
        stack->addWidget(launcherOneLine(ToolCategories::subtitle(category), 10, card));
        // Takes up the spare height at the bottom. When a neighbour needs two title lines, a card
        // with one line keeps its content at the top.
        stack->addStretch(1);
        connect(card, &QPushButton::clicked, this,
                [this, category] { emit destinationRequested(SidebarDestination::category(category)); });
        grid->addWidget(card, 0, index);
        // Equal stretch gives the columns equal widths whatever their titles say. With four cards
        // in 836 px, the three gaps take 36 px and each card gets 200 px.
        grid->setColumnStretch(index, 1);
        ++index;
    }
    column->addLayout(grid);
    return section;
}
