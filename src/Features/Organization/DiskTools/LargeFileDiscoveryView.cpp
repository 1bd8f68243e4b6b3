/*
 * Builds the large-file screen from widgets and keeps it in step with the screen model. build()
 * makes the fixed parts and wires their clicks to the model or to the dialogs; render() reads the
 * model's state and sets texts, visibility and enabled states from it. Chips and rows are made
 * anew rather than updated, so render() compares a record of what they show with the last one and
 * rebuilds them only on a difference. Deletion passes up to two questions: requestDelete() before
 * the Trash, and askPermanent(), queued by render(), when the model holds files the Trash refused.
 */
#include "Features/Organization/DiskTools/LargeFileDiscoveryView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/DiskTools/DiskToolConfirmation.h"
#include "Features/Organization/DiskTools/LargeFileDiscoveryScreenModel.h"
#include "Shared/Components/JunkActivitySpinner.h"
#include "Features/Organization/JunkCleaner/JunkPressableArea.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/ToolSurfaceCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QToolButton>

namespace {

QColor largeTint()
{
    return AppTheme::accent(ToolCategory::Organization);
}

// The rounded square of the tint, `alpha` strong, behind a folder or kind symbol.
void tintTile(QLabel* tile, int side, int radius, double alpha)
{
    tile->setFixedSize(side, side);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                            .arg(WidgetStyle::rgba(largeTint(), alpha), QString::number(radius)));
}

// The object name is also the id that style sheets select by, as rebuildList() does with
// #large-file-row.
ToolSurfaceCard* largeCard(const QString& name, QWidget* parent)
{
    auto* card = new ToolSurfaceCard(largeTint(), nullptr, parent);
    card->setObjectName(name);
    return card;
}

// Scales the colour's own alpha instead of replacing it: a colour at 0.5 faded by 0.4 ends at 0.2,
// and an opaque one at 0.4.
QColor largeFaded(QColor color, double opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// A chip: optional symbol and a text on a fill, as the filter lines draw them.
JunkPressableArea* largeChip(const QString& name, const QString& symbol, const QString& text, const QFont& font,
                             const QColor& textColor, const QColor& fill, double radius, int horizontal, int vertical,
                             bool selected, QWidget* parent)
{
    auto* chip = new JunkPressableArea(parent);
    chip->setObjectName(name);
    chip->setFill(fill, radius);
    auto* row = WidgetStyle::rowLayout(chip, 4, {horizontal, vertical, horizontal, vertical});
    // An empty symbol leaves the label out rather than adding a blank one, so the row's spacing of
    // 4 does not indent the text.
    if (!symbol.isEmpty())
        row->addWidget(WidgetStyle::symbolLabel(symbol, 12, textColor, chip));
    row->addWidget(WidgetStyle::textLabel(text, font, textColor, chip));
    // The text sits in a child label, so the button has none of its own; the name is set for
    // screen readers.
    chip->setAccessibleName(text);
    chip->setCheckState(selected ? Qt::Checked : Qt::Unchecked);
    return chip;
}

} // namespace

// Passes no model and empty functions; the other constructor then fills in the standard folder
// dialog and question.
LargeFileDiscoveryView::LargeFileDiscoveryView(QWidget* parent) : LargeFileDiscoveryView(nullptr, {}, {}, parent) {}

// An empty picker or question is replaced by the real dialog, so a caller can hand in its own for
// either one alone. Each argument is tested before it is moved from. The factory makes a model
// whose parent is the screen.
LargeFileDiscoveryView::LargeFileDiscoveryView(LargeFileDiscoveryScreenModel* model, FolderPicker picker,
                                               Confirm confirm, QWidget* parent)
    : ToolScreenView(model, parent, [](QWidget* screen) { return new LargeFileDiscoveryScreenModel(screen); }),
      m_folderPicker(picker ? std::move(picker) : diskToolFolderDialog(QStringLiteral("large-file.select-folder"))),
      m_confirm(confirm ? std::move(confirm) : Confirm(askDiskToolConfirmation))
{
    present(QStringLiteral("large-file-discovery-view"), QStringLiteral("tool.large-file-discovery.title"));
}

// Makes the widgets and connects them; texts that depend on the state are left empty here and set
// by render(). Members set here, such as m_banner and m_list, must exist before render() or
// placeBanner() runs.
void LargeFileDiscoveryView::build()
{
    QWidget* content = WidgetStyle::canvasScrollPage(this, QStringLiteral("large-file-scroll"));
    auto* column = WidgetStyle::columnLayout(content, 20, {20, 20, 20, 40});
    column->addWidget(new ToolScreenHero(
        QStringLiteral("电脑大文件检测与清理"),
        QStringLiteral("快速扫描主目录或指定文件夹，按体积梯度与修改时间揪出陈旧大文件，一键安全移入废纸篓释放空间。"),
        QStringLiteral("internaldrive.fill"), ToolCategory::Organization, std::nullopt,
        QStringLiteral("large-file-discovery"), content));

    // Folder card: the picker button and the quick targets.
    auto* folderPart = new QVBoxLayout;
    folderPart->setSpacing(12);
    // The face of the card is one button: the icon, both texts and the arrow are its children, so
    // a click on any part of the row opens the picker.
    auto* folderButton = new JunkPressableArea(content);
    folderButton->setObjectName(QStringLiteral("large-file-folder-button"));
    ToolSurfaceCard* folderCard = largeCard(QStringLiteral("large-file-folder-card"), content);
    folderCard->contentLayout()->setContentsMargins(14, 14, 14, 14);
    folderCard->contentLayout()->addWidget(folderButton);
    auto* folderRow = WidgetStyle::rowLayout(folderButton, 14);
    m_folderIcon = new QLabel(folderButton);
    tintTile(m_folderIcon, 44, 12, 0.12);
    folderRow->addWidget(m_folderIcon);
    auto* folderTexts = new QVBoxLayout;
    folderTexts->setSpacing(3);
    m_folderTitle = WidgetStyle::textLabel({}, AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(),
                                           folderButton);
    m_folderSubtitle =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), folderButton);
    m_folderSubtitle->setObjectName(QStringLiteral("large-file-folder-subtitle"));
    // Ignored makes the layout disregard the width of the text, so a long path does not force the
    // page wider.
    m_folderSubtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    folderTexts->addWidget(m_folderTitle);
    folderTexts->addWidget(m_folderSubtitle);
    folderRow->addLayout(folderTexts, 1);
    folderRow->addWidget(
        WidgetStyle::symbolLabel(QStringLiteral("chevron.right"), 12, AppTheme::mutedInk(), folderButton));
    connect(folderButton, &QAbstractButton::clicked, this, &LargeFileDiscoveryView::pickFolder);
    folderPart->addWidget(folderCard);

    auto* quick = WidgetStyle::rowLayout(nullptr, 8, {4, 0, 4, 0});
    quick->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("large-file.quick-scan")),
                                            AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), content));
    struct LargePreset {
        const char* name;
        const char* key;
        QStandardPaths::StandardLocation location;
    };
    for (const LargePreset& preset :
         {LargePreset{"large-file-preset-downloads", "large-file.preset.downloads", QStandardPaths::DownloadLocation},
          LargePreset{"large-file-preset-documents", "large-file.preset.documents", QStandardPaths::DocumentsLocation},
          LargePreset{"large-file-preset-desktop", "large-file.preset.desktop", QStandardPaths::DesktopLocation}}) {
        auto* chip = largeChip(QString::fromLatin1(preset.name), QStringLiteral("folder"),
                               AppLocalization::string(QString::fromLatin1(preset.key)),
                               AppFont::font(AppFont::kCaption2, QFont::Medium), largeTint(),
                               largeFaded(largeTint(), 0.1), -1, 10, 5, false, content);
        // Copied out of the loop: `preset` refers into a temporary list that is gone by the time
        // the chip is clicked.
        const QStandardPaths::StandardLocation location = preset.location;
        connect(chip, &QAbstractButton::clicked, this, [this, location] {
            // The location is asked for at the click, not when the page is built. No location, or
            // one whose folder is missing, opens the picker instead, so the click still leads
            // somewhere.
            const QStringList folders = QStandardPaths::standardLocations(location);
            if (folders.isEmpty() || !m_model->chooseQuickTarget(folders.first()))
                pickFolder();
        });
        quick->addWidget(chip);
    }
    quick->addStretch(1);
    folderPart->addLayout(quick);
    column->addLayout(folderPart);

    // Scanning card.
    ToolSurfaceCard* scanning = largeCard(QStringLiteral("large-file-scanning-card"), content);
    m_scanningCard = scanning;
    auto* scanRow = new QHBoxLayout;
    scanRow->addWidget(new JunkActivitySpinner(16, largeTint(), scanning));
    scanRow->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("large-file.scanning")),
                                              AppFont::font(AppFont::kSubheadline, QFont::Medium), AppTheme::ink(),
                                              scanning));
    scanRow->addStretch(1);
    auto* stop = new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("common.stop"))), scanning);
    stop->setObjectName(QStringLiteral("large-file-stop"));
    stop->setFlat(true);
    stop->setCursor(Qt::PointingHandCursor);
    stop->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(WidgetStyle::rgba(largeTint())));
    // After Stop the card goes and the results appear if something was found, since render() looks
    // at isScanning and the list.
    connect(stop, &QPushButton::clicked, m_model, &LargeFileDiscoveryScreenModel::stopScan);
    scanRow->addWidget(stop);
    scanning->contentLayout()->addLayout(scanRow);
    m_foundText = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), scanning);
    m_foundText->setObjectName(QStringLiteral("large-file-found"));
    scanning->contentLayout()->addWidget(m_foundText);
    column->addWidget(scanning);

    // Results: summary, filters, quick select, list.
    m_results = new QWidget(content);
    // One widget holds the summary, filters and list, so render() can show or hide them with one
    // call.
    auto* results = WidgetStyle::columnLayout(m_results, 20);
    ToolSurfaceCard* summary = largeCard(QStringLiteral("large-file-summary-card"), m_results);
    // Left empty here: render() fills it with two or four figures.
    m_stats = new QHBoxLayout;
    m_stats->setSpacing(0);
    summary->contentLayout()->addLayout(m_stats);
    results->addWidget(summary);
    ToolSurfaceCard* filters = largeCard(QStringLiteral("large-file-filters-card"), m_results);
    filters->contentLayout()->setSpacing(10);
    // Each chip line scrolls sideways on its own instead of widening the page.
    auto chipLine = [filters](const QString& name, int spacing) {
        // Makes one line and gives back its layout, which rebuildChips() clears and fills again
        // while the scroll area around it stays.
        auto* scroll = new QScrollArea(filters);
        scroll->setObjectName(name);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        // Both bars are hidden because the line is fixed at 30 pixels high and a bar would take
        // part of that.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The second selector reaches the line through the viewport, so the card behind it shows
        // through.
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        auto* line = new QWidget(scroll);
        auto* layout = WidgetStyle::rowLayout(line, spacing);
        scroll->setWidget(line);
        scroll->setFixedHeight(30);
        filters->contentLayout()->addWidget(scroll);
        return layout;
    };
    m_kindChips = chipLine(QStringLiteral("large-file-kind-line"), 8);
    m_sizeAgeChips = chipLine(QStringLiteral("large-file-size-age-line"), 6);
    results->addWidget(filters);

    auto* selectBar = new QHBoxLayout;
    selectBar->setContentsMargins(4, 0, 4, 0);
    auto* selectShown =
        largeChip(QStringLiteral("large-file-select-shown"), {},
                  AppLocalization::string(QStringLiteral("large-file.select-all-filtered")),
                  AppFont::font(AppFont::kCaption), largeTint(), Qt::transparent, 0, 0, 0, false, m_results);
    // A direct connection will do: this button and the next are outside the layouts that the
    // rebuilds clear, so a click does not delete them, unlike the chips and rows.
    connect(selectShown, &QAbstractButton::clicked, m_model, &LargeFileDiscoveryScreenModel::selectDisplayed);
    auto* deselect =
        largeChip(QStringLiteral("large-file-deselect-all"), {},
                  AppLocalization::string(QStringLiteral("large-file.deselect-all")), AppFont::font(AppFont::kCaption),
                  AppTheme::mutedInk(), Qt::transparent, 0, 0, 0, false, m_results);
    connect(deselect, &QAbstractButton::clicked, m_model, &LargeFileDiscoveryScreenModel::deselectAll);
    selectBar->addWidget(selectShown);
    selectBar->addSpacing(12);
    selectBar->addWidget(deselect);
    selectBar->addStretch(1);
    m_displayCount =
        WidgetStyle::textLabel({}, AppFont::monospaced(AppFont::kCaption), AppTheme::mutedInk(), m_results);
    m_displayCount->setObjectName(QStringLiteral("large-file-display-count"));
    selectBar->addWidget(m_displayCount);
    results->addLayout(selectBar);
    // The rows get a widget of their own as parent; rebuildList() finds it again through
    // m_list->parentWidget().
    auto* list = WidgetStyle::namedWidget(QStringLiteral("large-file-list"), m_results);
    m_list = WidgetStyle::columnLayout(list, 10);
    results->addWidget(list);
    column->addWidget(m_results);

    // Message line.
    ToolSurfaceCard* error = new ToolSurfaceCard(AppTheme::systemRed(), nullptr, content);
    error->setObjectName(QStringLiteral("large-file-error"));
    // The card sits outside m_results, so a message also shows when the scan found nothing.
    m_errorLine = error;
    auto* errorRow = new QHBoxLayout;
    errorRow->addWidget(
        WidgetStyle::symbolLabel(QStringLiteral("exclamationmark.triangle"), 14, AppTheme::systemRed(), error), 0,
        Qt::AlignTop);
    m_errorText = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::systemRed(), error);
    m_errorText->setObjectName(QStringLiteral("large-file-error-text"));
    // A message can carry a full path or several file names, so it may need more than one line.
    m_errorText->setWordWrap(true);
    errorRow->addWidget(m_errorText, 1);
    error->contentLayout()->addLayout(errorRow);
    column->addWidget(error);
    column->addStretch(1);

    // Bottom delete bar, outside the scrolling page.
    m_deleteBar = WidgetStyle::namedWidget(QStringLiteral("large-file-delete-bar"), this);
    m_deleteBar->setAutoFillBackground(true);
    auto* barLayout = new QHBoxLayout(m_deleteBar);
    barLayout->setContentsMargins(20, 8, 20, 8);
    m_deleteButton = new QPushButton(m_deleteBar);
    m_deleteButton->setObjectName(QStringLiteral("large-file-delete-button"));
    m_deleteButton->setIcon(SymbolImage::icon(QStringLiteral("trash"), Qt::white));
    m_deleteButton->setCursor(Qt::PointingHandCursor);
    m_deleteButton->setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
    m_deleteButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 14px;"
                       " padding: 14px; }")
            .arg(WidgetStyle::rgba(AppTheme::systemRed())));
    connect(m_deleteButton, &QPushButton::clicked, this, &LargeFileDiscoveryView::requestDelete);
    barLayout->addWidget(m_deleteButton);
    // The bar goes into the view's own layout, which must exist by this line. The banner below
    // joins no layout and is placed by hand.
    layout()->addWidget(m_deleteBar);

    // Success banner over the top of the page.
    m_banner = WidgetStyle::namedWidget(QStringLiteral("large-file-success-banner"), this);
    m_banner->setAttribute(Qt::WA_StyledBackground);
    // Green at 12 % over white, opaque: the banner lies over the page's own content.
    const QColor green = AppTheme::systemGreen();
    // Each channel is 255 * 0.88 = 224.4 plus 12 % of the green's own channel, cut to a whole
    // number: a channel of 200 gives 248.4, so 248, and one of 0 gives 224.
    const QColor bannerFill(int(255 * 0.88 + green.red() * 0.12), int(255 * 0.88 + green.green() * 0.12),
                            int(255 * 0.88 + green.blue() * 0.12));
    // The selector names the banner, so its labels and button do not take on the fill and the
    // rounded corners.
    m_banner->setStyleSheet(QStringLiteral("#large-file-success-banner { background: %1; border-radius: 12px; }")
                                .arg(WidgetStyle::rgba(bannerFill)));
    auto* bannerRow = WidgetStyle::rowLayout(m_banner, 10, {14, 10, 14, 10});
    bannerRow->addWidget(
        WidgetStyle::symbolLabel(QStringLiteral("checkmark.circle.fill"), 15, AppTheme::systemGreen(), m_banner));
    m_bannerText = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::ink(), m_banner);
    m_bannerText->setObjectName(QStringLiteral("large-file-success-text"));
    bannerRow->addWidget(m_bannerText, 1);
    auto* dismiss = new QToolButton(m_banner);
    dismiss->setObjectName(QStringLiteral("large-file-dismiss"));
    dismiss->setAutoRaise(true);
    dismiss->setIcon(SymbolImage::icon(QStringLiteral("xmark"), AppTheme::mutedInk()));
    dismiss->setAccessibleName(AppLocalization::string(QStringLiteral("large-file.dismiss")));
    dismiss->setToolTip(dismiss->accessibleName());
    connect(dismiss, &QToolButton::clicked, m_model, &LargeFileDiscoveryScreenModel::dismissBanner);
    bannerRow->addWidget(dismiss);
}

void LargeFileDiscoveryView::pickFolder()
{
    // The call returns once the dialog is closed. On an empty path the model is not touched, so
    // the present folder, list and marks stay.
    const QString folder = m_folderPicker(this);
    if (!folder.isEmpty())
        m_model->chooseFolder(folder);
}

void LargeFileDiscoveryView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout holds the banner, so a change of the view's size has to set its width anew.
    placeBanner();
}

void LargeFileDiscoveryView::placeBanner()
{
    // The banner keeps 20 pixels free on either side: a view 1000 wide gives 960, and one narrower
    // than 40 gives 0 rather than a negative width.
    const int width = qMax(0, this->width() - 40);
    m_banner->setFixedWidth(width);
    // The width is fixed first, so that adjustSize() settles only the height.
    m_banner->adjustSize();
    m_banner->move(20, 8);
    m_banner->raise();
}

// Chips and rows are rebuilt from their own clicks: the clicks reach the model queued, so a
// button is never deleted while it is still emitting.
void LargeFileDiscoveryView::rebuildChips()
{
    const auto& state = m_model->state();
    // Both lines are emptied and filled again, since a chip's colours and font are fixed when it
    // is made.
    WidgetStyle::clearLayout(m_kindChips);
    WidgetStyle::clearLayout(m_sizeAgeChips);
    for (FileKind kind : m_model->presentKinds()) {
        const bool selected = state.selectedKind == kind;
        auto* chip = largeChip(QStringLiteral("large-file-kind-") + LargeFileKinds::rawValue(kind),
                               LargeFileKinds::systemImage(kind), LargeFileKinds::title(kind),
                               AppFont::font(AppFont::kCaption, selected ? QFont::DemiBold : QFont::Normal),
                               selected ? QColor(Qt::white) : largeTint(),
                               selected ? largeTint() : largeFaded(largeTint(), 0.12), -1, 10, 5, selected, m_results);
        // The model is the receiver, so a queued click is dropped if the model goes before it is
        // delivered.
        connect(
            chip, &QAbstractButton::clicked, m_model, [this, kind] { m_model->setKind(kind); }, Qt::QueuedConnection);
        m_kindChips->addWidget(chip);
    }
    m_kindChips->addStretch(1);
    const QColor primary = AppTheme::ink();
    for (FileSizeTier tier : LargeFileTiers::allCases()) {
        const bool selected = state.selectedSizeTier == tier;
        auto* chip = largeChip(QStringLiteral("large-file-tier-") + LargeFileTiers::rawValue(tier), {},
                               LargeFileTiers::label(tier),
                               AppFont::font(AppFont::kCaption2, selected ? QFont::Bold : QFont::Normal),
                               selected ? QColor(Qt::white) : primary, selected ? primary : largeFaded(primary, 0.06),
                               6, 9, 4, selected, m_results);
        connect(
            chip, &QAbstractButton::clicked, m_model, [this, tier] { m_model->setSizeTier(tier); },
            Qt::QueuedConnection);
        m_sizeAgeChips->addWidget(chip);
    }
    auto* divider = new QFrame(m_results);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(18);
    m_sizeAgeChips->addWidget(divider);
    // The selected age takes orange where the selected tier takes the ink colour, so the two
    // marked chips on this line can be told apart.
    for (FileAgeFilter age : LargeFileAges::allCases()) {
        const bool selected = state.selectedAgeFilter == age;
        auto* chip =
            largeChip(QStringLiteral("large-file-age-") + LargeFileAges::rawValue(age), {}, LargeFileAges::title(age),
                      AppFont::font(AppFont::kCaption2, selected ? QFont::Bold : QFont::Normal),
                      selected ? QColor(Qt::white) : primary,
                      selected ? AppTheme::systemOrange() : largeFaded(primary, 0.06), 6, 9, 4, selected, m_results);
        connect(
            chip, &QAbstractButton::clicked, m_model, [this, age] { m_model->setAgeFilter(age); },
            Qt::QueuedConnection);
        m_sizeAgeChips->addWidget(chip);
    }
    m_sizeAgeChips->addStretch(1);
}

void LargeFileDiscoveryView::rebuildList()
{
    const auto& state = m_model->state();
    WidgetStyle::clearLayout(m_list);
    const QList<FileSpaceItem> shown = m_model->displayed();
    const QLocale locale = AppLocalization::selectedLocale();
    QWidget* listWidget = m_list->parentWidget();
    for (const FileSpaceItem& item : shown) {
        const bool selected = state.selectedIDs.contains(item.url);
        auto* card = largeCard(QStringLiteral("large-file-row"), listWidget);
        card->contentLayout()->setContentsMargins(12, 12, 12, 12);
        // An unmarked row keeps the card's own style. A marked one gets a tint, which the selector
        // limits to the card so that its children keep theirs.
        if (selected)
            card->setStyleSheet(QStringLiteral("#large-file-row { background: %1; border-radius: 12px; }")
                                    .arg(WidgetStyle::rgba(largeTint(), 0.07)));
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* toggle = new JunkPressableArea(card);
        toggle->setObjectName(QStringLiteral("large-file-row-toggle"));
        // The toggles share one object name, so the url is what tells one row's toggle from
        // another's.
        toggle->setProperty("url", item.url);
        toggle->setCheckState(selected ? Qt::Checked : Qt::Unchecked);
        toggle->setAccessibleName(item.fileName());
        auto* inner = WidgetStyle::rowLayout(toggle, 12);
        auto* tile = WidgetStyle::symbolLabel(LargeFileKinds::systemImage(item.kind), 20, largeTint(), toggle);
        tintTile(tile, 36, 8, 0.1);
        inner->addWidget(tile);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(WidgetStyle::textLabel(item.fileName(), AppFont::font(AppFont::kSubheadline, QFont::Medium),
                                                AppTheme::ink(), toggle));
        // The path below the picked folder and the date are joined by a space; a file without a
        // known date shows only the path, with no stray bullet.
        QStringList detail;
        if (state.rootURL)
            detail << item.relativePath(*state.rootURL);
        if (item.modificationDate)
            detail << QStringLiteral("\u2022 ") + locale.toString(item.modificationDate->date(), QLocale::ShortFormat);
        // The Ignored policy set below keeps a deep path from widening the row; the text is cut
        // off instead.
        auto* where = WidgetStyle::textLabel(detail.join(QLatin1Char(' ')), AppFont::font(AppFont::kCaption2),
                                             AppTheme::mutedInk(), toggle);
        where->setObjectName(QStringLiteral("large-file-row-detail"));
        where->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(where);
        inner->addLayout(texts, 1);
        inner->addWidget(WidgetStyle::textLabel(ByteCountFormatter::fileString(item.size),
                                                AppFont::monospaced(AppFont::kFootnote, QFont::DemiBold),
                                                AppTheme::ink(), toggle));
        inner->addWidget(
            WidgetStyle::symbolLabel(selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 22,
                                     selected ? largeTint() : largeFaded(AppTheme::mutedInk(), 0.4), toggle));
        // Both click handlers keep their own copy of the url, as `item` is a reference into
        // `shown`, which ends with this method.
        const QString url = item.url;
        connect(
            toggle, &QAbstractButton::clicked, m_model, [this, url] { m_model->toggleSelection(url); },
            Qt::QueuedConnection);
        row->addWidget(toggle, 1);
        auto* reveal = new QToolButton(card);
        reveal->setObjectName(QStringLiteral("large-file-reveal"));
        reveal->setAutoRaise(true);
        reveal->setIcon(
            SymbolImage::icon(QStringLiteral("magnifyingglass.circle.fill"), largeFaded(AppTheme::mutedInk(), 0.8)));
        reveal->setIconSize(QSize(20, 20));
        reveal->setToolTip(AppLocalization::string(QStringLiteral("result.reveal-finder")));
        reveal->setAccessibleName(reveal->toolTip());
        // This click bypasses the model and so causes no rebuild, which is why it needs no queued
        // connection.
        connect(reveal, &QToolButton::clicked, this, [url] { FileManagerReveal::reveal(url); });
        row->addWidget(reveal);
        card->contentLayout()->addLayout(row);
        m_list->addWidget(card);
    }
    // render() calls this only when the list has files, so an empty result means that the filters
    // hide all of them.
    if (shown.isEmpty()) {
        auto* empty = WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("large-file.empty-filtered")),
                                             AppFont::font(AppFont::kSubheadline), AppTheme::mutedInk(), listWidget);
        empty->setObjectName(QStringLiteral("large-file-empty-filtered"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 24, 0, 24);
        m_list->addWidget(empty);
    }
}

// Brings the widgets in line with the model's present state. It is not told what changed: it sets
// texts and visibility each time, and only the chips and rows are spared when their records in
// m_shownChips and m_shownRows still match.
void LargeFileDiscoveryView::render()
{
    const auto& state = m_model->state();
    const bool hasRoot = state.rootURL.has_value();
    const qreal ratio = devicePixelRatioF();
    m_folderIcon->setPixmap(QPixmap::fromImage(
        SymbolImage::image(hasRoot ? QStringLiteral("folder.badge.gearshape") : QStringLiteral("folder.badge.plus"),
                           QSize(22, 22), largeTint(), ratio)));
    m_folderTitle->setText(AppLocalization::string(hasRoot ? QStringLiteral("large-file.reselect-folder")
                                                           : QStringLiteral("large-file.select-folder")));
    m_folderSubtitle->setText(hasRoot ? *state.rootURL
                                      : AppLocalization::string(QStringLiteral("large-file.select-hint")));

    m_scanningCard->setVisible(state.isScanning);
    m_foundText->setText(AppLocalization::format(QStringLiteral("large-file.found-format"), {state.scanProgress}));
    // During a scan the results stay hidden although batches already fill the list, so the rows
    // are not rebuilt for each batch; only the found count moves.
    const bool showResults = !state.items.isEmpty() && !state.isScanning;
    m_results->setVisible(showResults);
    if (showResults) {
        // The figures are made anew because their number depends on the selection: two without
        // marks, four with them.
        WidgetStyle::clearLayout(m_stats);
        auto addStat = [this](const QString& value, const QString& labelKey) {
            // A dividing line goes before each figure except the first, which is known by the
            // still empty layout.
            if (m_stats->count() > 0) {
                auto* line = new QFrame(m_results);
                line->setFrameShape(QFrame::VLine);
                line->setFixedHeight(36);
                m_stats->addWidget(line);
            }
            auto* block = new QVBoxLayout;
            block->setSpacing(2);
            auto* number = WidgetStyle::textLabel(value, AppFont::monospaced(AppFont::kHeadline, QFont::DemiBold),
                                                  AppTheme::ink(), m_results);
            number->setAlignment(Qt::AlignCenter);
            // section() with -1 takes the part after the last dot, so the key
            // large-file.stat.total-size gives the name large-file-stat-total-size.
            number->setObjectName(QStringLiteral("large-file-stat-") + labelKey.section(QLatin1Char('.'), -1));
            auto* label = WidgetStyle::textLabel(AppLocalization::string(labelKey), AppFont::font(AppFont::kCaption2),
                                                 AppTheme::mutedInk(), m_results);
            label->setAlignment(Qt::AlignCenter);
            block->addWidget(number);
            block->addWidget(label);
            m_stats->addLayout(block, 1);
        };
        addStat(QString::number(state.items.size()), QStringLiteral("large-file.stat.total-count"));
        addStat(ByteCountFormatter::fileString(m_model->totalBytes()), QStringLiteral("large-file.stat.total-size"));
        if (!state.selectedIDs.isEmpty()) {
            addStat(QString::number(state.selectedIDs.size()), QStringLiteral("large-file.stat.selected-count"));
            addStat(ByteCountFormatter::fileString(m_model->selectedBytes()),
                    QStringLiteral("large-file.stat.selected-size"));
        }
        // The record holds what the chip lines depend on: the kinds present and the three filter
        // choices. While it is unchanged the chips stay, so marking a row does not rebuild them.
        QStringList kinds;
        for (FileKind kind : m_model->presentKinds())
            kinds << LargeFileKinds::rawValue(kind);
        const QString chips =
            kinds.join(QLatin1Char(',')) + QLatin1Char('|') + LargeFileKinds::rawValue(state.selectedKind)
            + LargeFileTiers::rawValue(state.selectedSizeTier) + LargeFileAges::rawValue(state.selectedAgeFilter);
        if (chips != m_shownChips) {
            m_shownChips = chips;
            rebuildChips();
        }
        const QList<FileSpaceItem> shown = m_model->displayed();
        m_displayCount->setText(
            AppLocalization::format(QStringLiteral("large-file.display-count-format"), {qint64(shown.size())}));
        // One entry for each shown row: the url, a newline, and 1 or 0 for its mark. Marking
        // /data/a.iso changes the end of its entry from 0 to 1, so the lists differ and the rows
        // are rebuilt; a new order or filter result shows up the same way.
        QStringList rows;
        for (const FileSpaceItem& item : shown)
            rows << item.url + (state.selectedIDs.contains(item.url) ? QStringLiteral("\n1") : QStringLiteral("\n0"));
        // The root counts too, because the rows show paths relative to it.
        rows << (state.rootURL ? *state.rootURL : QString());
        if (rows != m_shownRows) {
            m_shownRows = rows;
            rebuildList();
        }
    }
    m_errorLine->setVisible(state.scanError.has_value());
    m_errorText->setText(state.scanError ? AppLocalization::string(*state.scanError) : QString());

    // The bar follows the marks alone, so marks on rows that a filter hides keep it open, and its
    // count and size include them.
    m_deleteBar->setVisible(!state.selectedIDs.isEmpty());
    // A push button reads & as the mark of a shortcut key, hence the escaping.
    m_deleteButton->setText(ButtonText::escaped(AppLocalization::format(
        QStringLiteral("large-file.action-trash-format"),
        {qint64(state.selectedIDs.size()), ByteCountFormatter::fileString(m_model->selectedBytes())})));
    // Disabled while a run is open, the second question included; requestDelete() checks the same
    // flag again.
    m_deleteButton->setEnabled(!state.isDeleting);
    m_banner->setVisible(state.showDeleteSuccessBanner);
    m_bannerText->setText(
        AppLocalization::format(QStringLiteral("large-file.success-format"), {state.lastDeletedCount}));
    // Comes after the text is set, since the text can change the size that adjustSize() arrives
    // at.
    placeBanner();
    // The question blocks until it is answered, so it is queued to open after this render() has
    // returned. Several renders may queue it before the first one opens, which is why
    // askPermanent() checks again.
    if (!state.pendingPermanent.isEmpty() && !m_askingPermanent)
        QMetaObject::invokeMethod(this, &LargeFileDiscoveryView::askPermanent, Qt::QueuedConnection);
}

void LargeFileDiscoveryView::requestDelete()
{
    const auto& state = m_model->state();
    if (state.selectedIDs.isEmpty() || state.isDeleting)
        return;
    const QString action = AppLocalization::format(
        QStringLiteral("large-file.confirm-trash-format"),
        {qint64(state.selectedIDs.size()), ByteCountFormatter::fileString(m_model->selectedBytes())});
    // The dialog runs its own event loop, so the state may change while it is open;
    // deleteSelected() reads the marks afresh and repeats the checks.
    if (m_confirm(this, AppLocalization::string(QStringLiteral("large-file.confirm-trash")),
                  AppLocalization::string(QStringLiteral("large-file.confirm-trash-desc")), action))
        m_model->deleteSelected();
}

void LargeFileDiscoveryView::askPermanent()
{
    const QList<FileSpaceItem> pending = m_model->state().pendingPermanent;
    // A second queued call finds either the list emptied by the first answer, or the flag set
    // while the first question is still open, and leaves.
    if (pending.isEmpty() || m_askingPermanent)
        return;
    // While the dialog is open its event loop can still run render(), which would otherwise queue
    // the question again.
    m_askingPermanent = true;
    QStringList names;
    for (const FileSpaceItem& item : pending)
        names << item.fileName();
    // The text takes the full count and a shortened list of names: for five files, the number 5
    // and the first three names with a count of 2 others. A single file has a text of its own.
    const QString message = AppLocalization::formatCount(
        names.size(), QStringLiteral("large-file.permanent-desc-format.one"),
        QStringLiteral("large-file.permanent-desc-format"), {qint64(names.size()), DiskToolSupport::namedFiles(names)});
    const bool confirmed = m_confirm(this, AppLocalization::string(QStringLiteral("large-file.permanent-title")),
                                     message, AppLocalization::string(QStringLiteral("large-file.permanent-action")));
    // Cleared before the answer goes in, so that a render() following it can ask again if files
    // are waiting.
    m_askingPermanent = false;
    // Either answer empties pendingPermanent and carries the run on towards its end; without one,
    // isDeleting would stay set and the delete button disabled.
    if (confirmed)
        m_model->confirmPermanentDeletion();
    else
        m_model->declinePermanentDeletion();
}
