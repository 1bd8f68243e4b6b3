/*
 * Builds the empty state once, in the constructor: a column with a round badge, two centred texts
 * and a two-column grid of cards. quickTools() is the fixed table that fills the grid, and
 * quickToolCard() turns one entry into a styled button. A click on a card leaves this widget as
 * toolRequested with the entry's id; no tool is opened here. Texts, colours and symbol images are
 * taken during construction and are not renewed by this code later.
 */
#include "Features/Home/RecentEmptyStateView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/ToolDefinition.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Every colour given here is opaque, so the opacity is the alpha written.
using WidgetStyle::rgba;

QPushButton* quickToolCard(const RecentEmptyStateView::QuickTool& tool, QWidget* parent)
{
    // The catalogue's title wins. The entry's own key is used when the lookup finds no tool for
    // the id, so the card has a title either way.
    const auto entry = ToolDefinition::lookup(tool.id);
    const QString title = AppLocalization::string(entry ? entry->titleKey : tool.fallbackTitleKey);
    auto* card = new QPushButton(parent);
    // Set before the style sheet is built, because the #%1 selectors below read the name back from
    // the card.
    card->setObjectName(QStringLiteral("quick-tool-") + tool.id);
    card->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, since the title sits in a child label, so assistive tools
    // need the name given here.
    card->setAccessibleName(title);
    card->setStyleSheet(
        QStringLiteral("QPushButton#%1 { background: white; border: 1px solid %2; border-radius: 16px; }"
                       "QPushButton#%1:hover { background: %3; }")
            .arg(card->objectName(), rgba(AppTheme::ink(), 0.06), rgba(AppTheme::ink(), 0.02)));
    auto* row = WidgetStyle::rowLayout(card, 10, {12, 12, 12, 12});
    auto* icon = new QLabel(card);
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(
        QPixmap::fromImage(SymbolImage::image(tool.symbol, QSize(17, 17), tool.color, card->devicePixelRatioF())));
    icon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px; border: none;").arg(rgba(tool.color, 0.12)));
    auto* label = new QLabel(title, card);
    label->setFont(AppFont::font(13, QFont::DemiBold));
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none;").arg(AppTheme::ink().name()));
    row->addWidget(icon);
    // The stretch gives the label the spare width and leaves the icon at its fixed 36 pixels.
    row->addWidget(label, 1);
    // QPushButton works out its size hint from its own text and icon, both empty here, and not
    // from the layout inside it. 36 for the icon plus 12 above and 12 below makes 60.
    card->setMinimumHeight(60);
    return card;
}

} // namespace

// The order is the order on screen: entries 0 and 1 form the first row, 2 and 3 the second. An id
// serves as the catalogue key, as part of the card's object name and as the value sent by
// toolRequested, so changing it affects all three.
QList<RecentEmptyStateView::QuickTool> RecentEmptyStateView::quickTools()
{
    return {
        {QStringLiteral("scan-ocr"), L10N_KEY("tool.scan-ocr.title"), QStringLiteral("doc.text.viewfinder"),
         AppTheme::systemBlue()},
        {QStringLiteral("image-background-removal"), L10N_KEY("tool.image-background-removal.title"),
         QStringLiteral("person.crop.rectangle"), AppTheme::systemTeal()},
        {QStringLiteral("pdf-compress"), L10N_KEY("tool.pdf-compress.title"),
         QStringLiteral("arrow.down.right.and.arrow.up.left"), QColor(88, 86, 214)},
        {QStringLiteral("collage"), L10N_KEY("tool.collage.title"), QStringLiteral("square.grid.2x2"),
         QColor(175, 82, 222)},
    };
}

RecentEmptyStateView::RecentEmptyStateView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recent-empty-state"));
    const QColor accent = AppTheme::accent(ToolCategory::Organization);
    auto* column = WidgetStyle::columnLayout(this, 24);
    column->addSpacing(30);

    auto* badge = new QLabel(this);
    badge->setFixedSize(90, 90);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(QPixmap::fromImage(
        SymbolImage::image(QStringLiteral("folder.badge.gearshape"), QSize(38, 38), accent, devicePixelRatioF())));
    // The radius is half of the fixed 90 pixels, which makes the square label a circle; change the
    // two together.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 45px;").arg(rgba(accent, 0.08)));
    column->addWidget(badge, 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* title = new QLabel(AppLocalization::string(QStringLiteral("还没有处理文件")), this);
    title->setObjectName(QStringLiteral("recent-empty-title"));
    title->setFont(AppFont::font(20, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::ink().name()));
    title->setAlignment(Qt::AlignCenter);
    auto* message =
        new QLabel(AppLocalization::string(QStringLiteral("完成一次处理后，结果会保存在此设备，并显示在这里。")), this);
    message->setFont(AppFont::font(13));
    message->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::mutedInk().name()));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setContentsMargins(32, 0, 32, 0);
    texts->addWidget(title);
    texts->addWidget(message);
    column->addLayout(texts);

    // Made without a parent widget because this view already has its layout. addLayout() below
    // hands the section to the column, while the labels and cards get the view as their parent
    // directly.
    auto* section = WidgetStyle::columnLayout(nullptr, 12, {24, 0, 24, 0});
    auto* heading = new QLabel(AppLocalization::string(QStringLiteral("recent.quick-tools")), this);
    heading->setFont(AppFont::font(12, QFont::DemiBold));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::mutedInk().name()));
    heading->setContentsMargins(4, 0, 4, 0);
    section->addWidget(heading);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    const QList<QuickTool> tools = quickTools();
    for (int i = 0; i < tools.size(); ++i) {
        QPushButton* card = quickToolCard(tools.at(i), this);
        // Copied for the lambda, because the local list is gone by the time a card is clicked.
        const QString id = tools.at(i).id;
        connect(card, &QPushButton::clicked, this, [this, id] { Q_EMIT toolRequested(id); });
        // Fills row by row: i = 3 gives row 1, column 1.
        grid->addWidget(card, i / 2, i % 2);
    }
    // Equal stretch factors share the spare width evenly between the two columns.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    section->addLayout(grid);
    column->addLayout(section);
    // Takes the leftover height, so the content stays at the top of a tall window.
    column->addStretch(1);
}
