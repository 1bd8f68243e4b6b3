/*
 * Shows the screenshot review as a scrolling page drawn from the model's state. User actions call
 * the model, its changed signal runs render, and render brings the month sections, the selection
 * marks and the dialogs in line, in that order. A month section starts with an empty body of
 * estimated height and gets its tiles or rows when scrolling brings it near. m_sections and
 * m_drawnGroups run in parallel, so an index must mean the same month in both. New tiles start
 * unmarked, so renderSelection has to run again after a section is filled.
 */
#include "Features/Organization/PhotoLibrary/ScreenshotReviewView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetPreview.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryBulkSelectionControls.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryFloatingDeleteBar.h"
#include "Features/Organization/PhotoLibrary/PhotoLibrarySafeDeleteBanner.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryThumbnail.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewButtons.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewItemRow.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewPage.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewText.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/ChoiceGroup.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHash>
#include <QLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The size each grid tile passes to its thumbnail, whatever width the layout later gives the tile.
constexpr int kScreenshotThumbnailPixels = 160;
// Used by the grid layout and by the height estimate in makeSection; the two must agree, or an
// unfilled section reserves the wrong height and the page jumps when it is filled.
constexpr int kScreenshotTileSpacing = 6;

// The small white symbols of the tiles, drawn once per pixel ratio rather than for every tile
// and every paint (a grid can hold thousands of tiles).
QImage screenshotTileSymbol(const QString& name, int side, qreal ratio)
{
    // Lives as long as the program and has no lock, so this may be called from the GUI thread
    // only. Entries are not removed; the few names, sizes and pixel ratios in use keep it small.
    static QHash<QString, QImage> drawn;
    // The ratio is part of the key, so a window moved to a screen of another density gets its own
    // sharp image: a check mark of side 11 at ratio 2 is stored as "checkmark@11x2".
    const QString key = name + u'@' + QString::number(side) + u'x' + QString::number(ratio);
    auto it = drawn.constFind(key);
    if (it == drawn.cend())
        it = drawn.insert(key, SymbolImage::image(name, QSize(side, side), Qt::white, ratio));
    return *it;
}

// Draws a tile's rounded corners, red outline and selection mark above its thumbnail.
class ScreenshotTileCover : public QWidget {
public:
    // Lies over the whole tile, so it must let the mouse through; otherwise it would take the
    // clicks meant for the tile below it.
    explicit ScreenshotTileCover(QWidget* tile) : QWidget(tile) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    // Set by the tile, which must call update() afterwards because changing the flag does not
    // repaint by itself.
    bool selected = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect()), 10, 10);
        // The corners are not clipped but painted over: the full rectangle minus the rounded one
        // is filled with white. This looks right only while the surface behind the tiles is white
        // too.
        painter.fillPath(outside.subtracted(rounded), QColor(Qt::white));
        if (selected) {
            painter.setPen(QPen(AppTheme::systemRed(), 3));
            painter.setBrush(Qt::NoBrush);
            // A pen of width 3 straddles its path, so the path is moved in by 1.5 to keep the
            // whole stroke inside the widget.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 10, 10);
        }
        // Top-right corner, 6 from both edges. On a tile 110 wide the circle starts at x = 110 - 6
        // - 22 = 82 and ends at 104.
        const QRectF mark(width() - 6 - 22, 6, 22, 22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(selected ? AppTheme::systemRed() : QColor(0, 0, 0, int(0.45 * 255)));
        painter.drawEllipse(mark);
        const QImage symbol = screenshotTileSymbol(selected ? QStringLiteral("checkmark") : QStringLiteral("circle"),
                                                   11, devicePixelRatioF());
        // Half of 11 is 5.5, so subtracting it from the centre of the circle puts the symbol in
        // the middle. The image holds more pixels than that on a dense screen; the target
        // rectangle keeps its drawn size at 11.
        painter.drawImage(QRectF(mark.center() - QPointF(5.5, 5.5), QSizeF(11, 11)), symbol);
    }
};

// One square tile of the grid: the thumbnail toggles the selection, the magnifier in the
// bottom-leading corner opens the preview; a red outline and a check mark show a selected tile.
class ScreenshotGridTile : public QAbstractButton {
public:
    // The order in which the children are made is their stacking order: thumbnail, then cover,
    // then preview button. The button must stay last, so that it is drawn above the cover and
    // takes its own clicks instead of toggling the tile.
    ScreenshotGridTile(const QString& id, QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("screenshot-tile"));
        // renderSelection reads this back to find out which screenshot the tile stands for.
        setProperty("photoID", id);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setMinimumSize(40, 40);
        m_thumbnail = new PhotoLibraryThumbnail(id, QSize(kScreenshotThumbnailPixels, kScreenshotThumbnailPixels),
                                                PhotoImageContentMode::aspectFill, false, this);
        // The press has to reach the tile itself, whose clicked signal toggles the selection.
        m_thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_cover = new ScreenshotTileCover(this);
        m_preview = new QPushButton(this);
        m_preview->setObjectName(QStringLiteral("screenshot-tile-preview"));
        m_preview->setAccessibleName(AppLocalization::string(QStringLiteral("查看照片")));
        m_preview->setCursor(Qt::PointingHandCursor);
        m_preview->setFixedSize(22, 22);
        m_preview->setIcon(QIcon(
            QPixmap::fromImage(screenshotTileSymbol(QStringLiteral("magnifyingglass"), 10, devicePixelRatioF()))));
        m_preview->setIconSize(QSize(10, 10));
        m_preview->setStyleSheet(
            QStringLiteral("QPushButton { background: rgba(0,0,0,0.55); border: none; border-radius: 11px; }"));
        // Needs m_cover, so it comes after the children are made. It also gives the tile its first
        // accessible name; the real mark follows with the next renderSelection.
        setSelected(false);
    }

    QPushButton* previewButton() const { return m_preview; }
    bool isMarked() const { return m_cover->selected; }
    // Keeps three things in step: the flag the cover paints from, the "selected" property, and the
    // accessible name, which is the only sign of the state for a screen reader.
    void setSelected(bool selected)
    {
        m_cover->selected = selected;
        setProperty("selected", selected);
        setAccessibleName(AppLocalization::string(selected ? QStringLiteral("photo-review.status.delete")
                                                           : QStringLiteral("选择截图")));
        m_cover->update();
    }
    bool hasHeightForWidth() const override { return true; }
    // Height equals width, so the grid keeps tiles square as its columns stretch with the window.
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return {110, 110}; }

protected:
    // The children are in no layout because they overlap, so they are placed by hand here at each
    // change of size. On a tile 110 high the preview button sits at y = 110 - 22 - 6 = 82.
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractButton::resizeEvent(event);
        m_thumbnail->setGeometry(rect());
        m_cover->setGeometry(rect());
        m_preview->move(6, height() - m_preview->height() - 6);
    }
    // QAbstractButton leaves painting pure virtual, so an override is required; the thumbnail and
    // the cover draw what the tile shows.
    void paintEvent(QPaintEvent*) override {}

private:
    PhotoLibraryThumbnail* m_thumbnail;
    ScreenshotTileCover* m_cover;
    QPushButton* m_preview;
};

// Two cases count as unknown: an invalid date and a year before 1900. A group dated 1899 gets the
// unknown title, one dated 1900 keeps its own.
QString screenshotMonthTitle(const PhotoLibraryMonthGroup& group)
{
    // Screenshots without a date share the section of the distant past.
    if (!group.date.isValid() || group.date.date().year() < 1900)
        return AppLocalization::string(QStringLiteral("日期未知"));
    return group.title;
}

} // namespace

ScreenshotReviewView::ScreenshotReviewView(QWidget* parent) : ScreenshotReviewView(new ScreenshotReviewModel(), parent)
{
}

// Takes ownership of the model, including one passed in by the caller, which must not delete it as
// well. The widgets are built before the signal is connected because render uses them without
// checking for null. The last call draws the model's state as it is before the first count.
ScreenshotReviewView::ScreenshotReviewView(ScreenshotReviewModel* model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    m_model->setParent(this);
    setObjectName(QString::fromLatin1(ScreenshotReviewModel::kToolID));
    setWindowTitle(AppLocalization::string(QStringLiteral("截图整理")));
    build();
    connect(m_model, &ScreenshotReviewModel::changed, this, &ScreenshotReviewView::render);
    render();
}

// Makes the fixed frame of the page once. What depends on the state is left empty or unset here
// and filled by render; both the access part and the content part exist from the start, and render
// shows one of them.
void ScreenshotReviewView::build()
{
    QVBoxLayout* column = PhotoReviewPage::build(this, QStringLiteral("screenshot-review"), 100);
    QWidget* content = column->parentWidget();
    // Scrolling is what brings further months near, so each move of the scroll bar offers the next
    // sections a chance to be filled.
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("screenshot-review-scroll")))
        connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &ScreenshotReviewView::populateNearbySections);
    column->addWidget(new ToolScreenHero(QStringLiteral("集中查看你的截图"),
                                         QStringLiteral("应用只统计本机截图数量，不会自动删除任何照片。"),
                                         QStringLiteral("camera.viewfinder"), ToolCategory::Organization, std::nullopt,
                                         QString::fromLatin1(ScreenshotReviewModel::kToolID), content));
    m_banner = new PhotoLibrarySafeDeleteBanner(content);
    m_banner->setOnDismiss([this] { m_model->dismissBanner(); });
    column->addWidget(m_banner);

    m_accessSection = WidgetStyle::namedWidget(QStringLiteral("screenshot-review-access"), content);
    auto* access = WidgetStyle::columnLayout(m_accessSection, 20);
    auto* accessButton = new PrimaryToolActionButton(
        QStringLiteral("允许访问相册"), QStringLiteral("photo.on.rectangle"), PhotoReviewPage::tint(), m_accessSection);
    accessButton->setObjectName(QStringLiteral("screenshot-review-access-button"));
    accessButton->setAction([this] { m_model->requestAccess(); });
    access->addWidget(accessButton);
    access->addWidget(PhotoReviewPage::footnote(
        QStringLiteral("screenshot-review-access-hint"),
        QStringLiteral("授权后，你可以先了解截图数量，再自行决定是否前往系统相册清理。"), m_accessSection));
    column->addWidget(m_accessSection);

    m_contentSection = WidgetStyle::namedWidget(QStringLiteral("screenshot-review-content"), content);
    auto* body = WidgetStyle::columnLayout(m_contentSection, 20);

    QVBoxLayout* texts = nullptr;
    auto* summary = PhotoReviewPage::summaryCard(QStringLiteral("screenshot-review-summary"),
                                                 QStringLiteral("camera.viewfinder"), 30, &texts, m_contentSection);
    texts->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("你的相册中有")),
                                            AppFont::font(AppFont::kSubheadline), AppTheme::mutedInk(), summary));
    m_countLabel =
        WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kTitle2, QFont::Bold), AppTheme::ink(), summary);
    m_countLabel->setObjectName(QStringLiteral("screenshot-review-count"));
    texts->addWidget(m_countLabel);
    texts->addWidget(PhotoReviewPage::footnote(QStringLiteral("screenshot-review-summary-note"),
                                               QStringLiteral("可按需在系统相册中处理"), summary));
    // With nothing found there is still something to do: look again.
    const QString rescan = AppLocalization::string(QStringLiteral("photo.rescan"));
    // Stands in the summary card, not in the list card, because the list card is hidden exactly
    // when this button is needed.
    m_rescan = new QPushButton(ButtonText::escaped(rescan), summary);
    m_rescan->setObjectName(QStringLiteral("screenshot-review-rescan"));
    m_rescan->setAccessibleName(rescan);
    m_rescan->setCursor(Qt::PointingHandCursor);
    m_rescan->setIcon(WidgetStyle::symbolWithGap(QStringLiteral("arrow.clockwise"), 14, 6, PhotoReviewPage::tint(),
                                                 devicePixelRatioF()));
    m_rescan->setIconSize(QSize(20, 14));
    m_rescan->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 10px;"
                       " padding: 8px 14px; font-weight: 600; }")
            .arg(WidgetStyle::rgba(PhotoReviewPage::tint()), WidgetStyle::rgba(PhotoReviewPage::tint(), 0.12)));
    connect(m_rescan, &QPushButton::clicked, this, [this] { m_model->refreshCount(); });
    // The cast is unchecked: the summary card's own layout has to be a QHBoxLayout.
    static_cast<QHBoxLayout*>(summary->layout())->addWidget(m_rescan, 0, Qt::AlignVCenter);
    body->addWidget(summary);

    m_listCard = buildListCard(m_contentSection);
    body->addWidget(m_listCard);

    auto* tip = WidgetStyle::namedWidget(QStringLiteral("screenshot-review-tip"), m_contentSection);
    ToolSurface::apply(tip, PhotoReviewPage::tint());
    auto* tipColumn = WidgetStyle::columnLayout(tip, 10, {18, 18, 18, 18});
    auto* tipTitle = new QHBoxLayout;
    tipTitle->setSpacing(6);
    auto* bulb = new QLabel(tip);
    // Follows the scaled headline font, so the bulb grows together with the title beside it.
    const int bulbSide = int(AppFont::scaled(AppFont::kHeadline));
    bulb->setPixmap(QPixmap::fromImage(SymbolImage::image(QStringLiteral("lightbulb.fill"), QSize(bulbSide, bulbSide),
                                                          PhotoReviewPage::tint(), devicePixelRatioF())));
    tipTitle->addWidget(bulb);
    tipTitle->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("整理建议")),
                                               AppFont::font(AppFont::kHeadline, QFont::DemiBold),
                                               PhotoReviewPage::tint(), tip));
    tipTitle->addStretch(1);
    tipColumn->addLayout(tipTitle);
    auto* tipText = WidgetStyle::textLabel(
        AppLocalization::string(
            QStringLiteral("优先处理已经保存过、过期或重复的截图。为保障安全，删除操作始终由你在系统相册中确认。")),
        AppFont::font(AppFont::kSubheadline), AppTheme::mutedInk(), tip);
    tipText->setWordWrap(true);
    tipColumn->addWidget(tipText);
    body->addWidget(tip);
    column->addWidget(m_contentSection);
    column->addStretch(1);

    // Pinned below the page while something is selected.
    m_deleteBar = new PhotoLibraryFloatingDeleteBar(this);
    m_deleteBar->setToolID(QString::fromLatin1(ScreenshotReviewModel::kToolID));
    m_deleteBar->setDeleteAction([this] { m_model->askToDeleteAll(); });
    layout()->addWidget(m_deleteBar);
}

// Builds the card's title row, filter, bulk controls and an empty layout for the months. Sections
// are added to m_sectionsLayout and removed from it by renderSections, so a rebuild leaves the
// controls above untouched.
QWidget* ScreenshotReviewView::buildListCard(QWidget* parent)
{
    auto* card = WidgetStyle::namedWidget(QStringLiteral("screenshot-review-list"), parent);
    PhotoReviewPage::applyFlatSurface(card);
    auto* column = WidgetStyle::columnLayout(card, 12, {18, 18, 18, 18});

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("按月份查看截图")),
                                               AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(),
                                               card));
    titleRow->addStretch(1);
    m_filteredCount = WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), card);
    m_filteredCount->setObjectName(QStringLiteral("screenshot-review-filtered-count"));
    titleRow->addWidget(m_filteredCount);
    m_layoutButton =
        PhotoReviewButtons::makeSmallButton(QStringLiteral("screenshot-review-layout"), false, AppTheme::teal(),
                                            AppFont::font(AppFont::kCaption, QFont::Medium), card);
    connect(m_layoutButton, &QPushButton::clicked, m_model, &ScreenshotReviewModel::toggleLayout);
    titleRow->addWidget(m_layoutButton);
    column->addLayout(titleRow);

    auto* picker = WidgetStyle::namedWidget(QStringLiteral("screenshot-review-filter"), card);
    picker->setAccessibleName(AppLocalization::string(QStringLiteral("时间范围")));
    auto* segments = WidgetStyle::rowLayout(picker, 0);
    // Buttons are appended in the order of allCases, and render later finds them by the number of
    // the filter. A new case must keep its value equal to its position in that list.
    for (ScreenshotTimeFilter filter : ScreenshotTimeFilters::allCases()) {
        auto* segment = new QPushButton(AppLocalization::string(ScreenshotTimeFilters::rawValue(filter)), picker);
        segment->setObjectName(QStringLiteral("screenshot-review-filter-") + QString::number(int(filter)));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setFont(AppFont::font(AppFont::kFootnote, QFont::Medium));
        segment->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; padding: 5px 8px; background: %2; }"
                                              "QPushButton:checked { background: %3; color: white; }")
                                   .arg(WidgetStyle::rgba(AppTheme::mutedInk(), 0.25), WidgetStyle::rgba(Qt::white),
                                        WidgetStyle::rgba(PhotoReviewPage::tint())));
        connect(segment, &QPushButton::clicked, this, [this, filter] { m_model->setTimeFilter(filter); });
        segments->addWidget(segment, 1);
        m_filterButtons.append(segment);
    }
    ChoiceGroup::present(picker, m_filterButtons, QString());
    column->addWidget(picker);

    // Select all means what the filter shows at the moment of the click, since the model works it
    // out then. Deletion, by contrast, covers the whole selection, including screenshots picked
    // under another filter.
    m_bulk = PhotoReviewPage::bulkControls(
        QString(), [this] { m_model->selectFiltered(); }, [this] { m_model->clearSelection(); },
        [this] { m_model->askToDeleteAll(); }, card);
    column->addWidget(m_bulk);

    m_sectionsLayout = new QVBoxLayout;
    m_sectionsLayout->setSpacing(14);
    column->addLayout(m_sectionsLayout);
    return card;
}

void ScreenshotReviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. They are skipped, so the library is read again only when the application itself
    // shows the screen.
    if (!event->spontaneous())
        m_model->refreshCount();
}

// Runs at each change of the model, so it must be repeatable: it sets values from the state and
// opens an error or a preview only if none is up.
void ScreenshotReviewView::render()
{
    const ScreenshotReviewModel::State& state = m_model->state();
    m_banner->showDeletion(state.showSafeDeleteBanner, state.lastDeletedCount, state.lastDeletedBytes);
    m_accessSection->setVisible(!state.hasAccess());
    m_contentSection->setVisible(state.hasAccess());
    m_countLabel->setText(
        AppLocalization::formatCount(state.screenshotCount, L10N_KEY("screenshot-review.count.one.format"),
                                     L10N_KEY("screenshot-review.count.format"), {qlonglong(state.screenshotCount)}));
    // Judged by the unfiltered list. If a filter leaves nothing to show, the card stays, and with
    // it the filter buttons needed to go back to a wider range.
    m_listCard->setVisible(!state.candidates.isEmpty());
    m_rescan->setVisible(state.candidates.isEmpty());

    const QList<HighResolutionPhoto> filtered = m_model->filteredCandidates();
    m_filteredCount->setText(AppLocalization::format(QStringLiteral("共 %lld 张"), {qlonglong(filtered.size())}));
    m_layoutButton->setText(
        AppLocalization::string(state.isGridView ? QStringLiteral("列表") : QStringLiteral("网格")));
    m_layoutButton->setIcon(QIcon(QPixmap::fromImage(
        SymbolImage::image(state.isGridView ? QStringLiteral("list.bullet") : QStringLiteral("square.grid.3x3.fill"),
                           QSize(12, 12), AppTheme::teal(), devicePixelRatioF()))));
    for (ScreenshotTimeFilter filter : ScreenshotTimeFilters::allCases())
        m_filterButtons[int(filter)]->setChecked(filter == state.timeFilter);
    m_bulk->setSelectAllTitle(QStringLiteral("全选当前筛选 (%lld)"), {qlonglong(filtered.size())});
    m_bulk->showSelection(state.selectedIDs);

    // Counts the whole selection, also what the filter hides, to match what the bar's delete
    // button will ask about. With 3 selected and 1 of them hidden, the bar says 3.
    m_deleteBar->setVisible(!state.selectedIDs.isEmpty());
    m_deleteBar->setSelectedCount(int(state.selectedIDs.size()));
    m_deleteBar->setSelectedBytes(state.estimatedBytes);
    m_deleteBar->setMeasuring(state.isMeasuringSelectedSize);

    // Sections come first: renderSelection walks the sections and groups that were drawn last, and
    // would mark outdated ones if it ran before them.
    renderSections();
    renderSelection();
    renderConfirmation();

    // Changes go on arriving while an error is showing; without the second test each of them would
    // open another view of the same error.
    if (state.error && !m_errorView)
        m_errorView = ProcessingErrorView::present(this, *state.error, [this] { m_model->dismissError(); });
    if (state.previewingItem && !m_preview) {
        ScreenshotReviewModel* model = m_model;
        // The preview reads the selection from the model each time it asks, and writes marks back
        // through the model. Both sides thus work on one selection, and a mark set in the preview
        // reaches the tiles through changed and render. The test above keeps that render from
        // opening a second preview.
        PhotoLibrarySelectionBinding binding{
            [model] { return model->state().selectedIDs; },
            [model](const QSet<QString>& ids) { model->setSelectionFromPreview(ids); }};
        auto* preview = PhotoLibraryAssetPreview::present(*state.previewingItem, binding, this);
        // Tells the model that the preview is gone; while previewingItem stays set, a later render
        // would open it again.
        connect(preview, &QDialog::finished, m_model, &ScreenshotReviewModel::closePreview);
        m_preview = preview;
    }
}

// Rebuilds the months only if the listed screenshots or the layout changed. A change of selection
// alone leaves the widgets in place, which keeps the scroll position and the thumbnails already
// there.
void ScreenshotReviewView::renderSections()
{
    const ScreenshotReviewModel::State& state = m_model->state();
    const QList<PhotoLibraryMonthGroup> groups = m_model->monthGroups();
    QStringList ids;
    for (const PhotoLibraryMonthGroup& group : groups)
        for (const PhotoLibraryCandidate& candidate : group.candidates)
            ids.append(candidate.id);
    // The last test covers what the ids cannot tell: groups without candidates give an empty list,
    // the same as no groups at all, yet they still need sections.
    if (ids == m_drawnIDs && state.isGridView == m_drawnGrid && !m_sections.isEmpty() == !groups.isEmpty())
        return;
    // The pressed button may live in a section: sections go once control is back in the loop.
    for (QWidget* section : std::as_const(m_sections)) {
        m_sectionsLayout->removeWidget(section);
        // deleteLater acts only when the event loop runs again, so the old section is hidden now
        // to keep it from showing beside the new ones.
        section->hide();
        section->deleteLater();
    }
    m_sections.clear();
    for (const PhotoLibraryMonthGroup& group : groups) {
        QWidget* section = makeSection(group);
        m_sectionsLayout->addWidget(section);
        m_sections.append(section);
    }
    // A record of what is on screen. The ids and the layout decide whether the next render may
    // skip the rebuild; the groups serve populateSection and renderSelection, which must use the
    // months as drawn and not as the model has them by then.
    m_drawnIDs = ids;
    m_drawnGrid = state.isGridView;
    m_drawnGroups = groups;
    // The new sections have no positions until the layout has run, so filling waits for the next
    // turn of the event loop.
    QTimer::singleShot(0, this, &ScreenshotReviewView::populateNearbySections);
}

// Makes a month's header and an empty body. Texts of the two header buttons that depend on the
// selection are set by renderSelection, which must follow.
QWidget* ScreenshotReviewView::makeSection(const PhotoLibraryMonthGroup& group)
{
    const ScreenshotReviewModel::State& state = m_model->state();
    auto* section = WidgetStyle::namedWidget(QStringLiteral("screenshot-month"), m_listCard);
    section->setProperty("monthDate", group.date);
    auto* column = WidgetStyle::columnLayout(section, 10);

    auto* header = new QHBoxLayout;
    header->addWidget(WidgetStyle::textLabel(screenshotMonthTitle(group),
                                             AppFont::font(AppFont::kSubheadline, QFont::DemiBold),
                                             AppTheme::mutedInk(), section));
    header->addStretch(1);
    auto* monthSelect = PhotoReviewButtons::makeSmallButton(
        QStringLiteral("screenshot-month-select"), false, AppTheme::teal(), AppFont::font(AppFont::kCaption), section);
    // The group is captured by value, so the button keeps acting on the month as it was drawn,
    // even after m_drawnGroups has been replaced.
    connect(monthSelect, &QPushButton::clicked, this, [this, group] { m_model->toggleMonth(group); });
    header->addWidget(monthSelect);
    auto* monthDelete =
        PhotoReviewButtons::makeSmallButton(QStringLiteral("screenshot-month-delete"), true, AppTheme::systemRed(),
                                            AppFont::font(AppFont::kCaption, QFont::DemiBold), section);
    monthDelete->setIcon(
        WidgetStyle::symbolWithGap(QStringLiteral("trash.fill"), 11, 4, Qt::white, devicePixelRatioF()));
    monthDelete->setIconSize(QSize(15, 11));
    connect(monthDelete, &QPushButton::clicked, this, [this, group] { m_model->askToDeleteMonth(group); });
    header->addWidget(monthDelete);
    column->addLayout(header);

    // The tiles or rows come when the section nears the visible part of the page.
    auto* body = WidgetStyle::namedWidget(QStringLiteral("screenshot-month-body"), section);
    // Marks the body as still empty; populateSection turns it to true, so that a section is filled
    // once.
    body->setProperty("populated", false);
    int shown = 0;
    // Counts only the entries that will get a tile or row, by the same test populateSection uses
    // to skip the others.
    for (const PhotoLibraryCandidate& candidate : group.candidates)
        shown += state.candidatesByID.contains(candidate.id) ? 1 : 0;
    // A child widget that has not been laid out yet reports Qt's default width of 100, so anything
    // up to that is taken as unknown and 700 is assumed.
    const int cardWidth = m_listCard->width() > 100 ? m_listCard->width() : 700;
    // The card's two side margins of 18 and the two gaps between three tiles come off first: with
    // 700 this is (700 - 36 - 12) / 3 = 217.
    const int tileSide = (cardWidth - 2 * 18 - 2 * kScreenshotTileSpacing) / 3;
    // Reserves about the final height, so the scroll bar has a sensible range and later months do
    // not all crowd near the top, where they would be filled at once. Adding 2 rounds up to full
    // rows: 7 screenshots give 9 / 3 = 3 rows, or 3 * (217 + 6) = 669 in the grid, and 7 * 62 =
    // 434 in the list.
    body->setMinimumHeight(state.isGridView ? ((shown + 2) / 3) * (tileSide + kScreenshotTileSpacing) : shown * 62);
    column->addWidget(body);
    return section;
}

// Fills one month's body with tiles or rows, once. The index must be valid in both m_sections and
// m_drawnGroups; the caller checks this.
void ScreenshotReviewView::populateSection(qsizetype index)
{
    const ScreenshotReviewModel::State& state = m_model->state();
    QWidget* section = m_sections[index];
    const PhotoLibraryMonthGroup group = m_drawnGroups[index];
    auto* body = section->findChild<QWidget*>(QStringLiteral("screenshot-month-body"));
    if (!body || body->property("populated").toBool())
        return;
    body->setProperty("populated", true);
    // The estimate has done its work; kept, it would leave a gap below the tiles wherever it was
    // too high.
    body->setMinimumHeight(0);
    auto* column = WidgetStyle::columnLayout(body, 10);
    if (m_drawnGrid) {
        auto* grid = new QGridLayout;
        grid->setSpacing(kScreenshotTileSpacing);
        // Counted apart from the loop so that skipped entries leave no hole. Position 4 goes to
        // row 1, column 1.
        int position = 0;
        for (const PhotoLibraryCandidate& candidate : group.candidates) {
            // An entry without its photo shows nothing.
            if (!state.candidatesByID.contains(candidate.id))
                continue;
            auto* tile = new ScreenshotGridTile(candidate.id, body);
            const QString id = candidate.id;
            connect(tile, &QAbstractButton::clicked, this, [this, id] { m_model->toggle(id); });
            connect(tile->previewButton(), &QPushButton::clicked, this, [this, id, group] {
                // The preview can page through the month as it was drawn, starting at the
                // screenshot whose magnifier was pressed.
                QStringList pages;
                for (const PhotoLibraryCandidate& member : group.candidates)
                    pages.append(member.id);
                m_model->openPreview(id, pages);
            });
            grid->addWidget(tile, position / 3, position % 3);
            ++position;
        }
        // Without equal stretch a month with a single screenshot would let its tile spread over
        // the full width, and being square it would become very tall.
        for (int c = 0; c < 3; ++c)
            grid->setColumnStretch(c, 1);
        column->addLayout(grid);
    } else {
        for (const PhotoLibraryCandidate& candidate : group.candidates) {
            const auto it = state.candidatesByID.constFind(candidate.id);
            if (it == state.candidatesByID.cend())
                continue;
            auto* row = new PhotoReviewItemRow(candidate.id, {52, true, false}, body);
            row->setProperty("photoID", candidate.id);
            row->previewButton()->setAccessibleName(AppLocalization::string(QStringLiteral("查看照片")));
            row->setLines(
                AppLocalization::format(QStringLiteral("%lld × %lld"), {qlonglong(it->width), qlonglong(it->height)}),
                PhotoReviewText::date(it->creationDate, false));
            connect(row, &PhotoReviewItemRow::toggleRequested, m_model, &ScreenshotReviewModel::toggle);
            connect(row, &PhotoReviewItemRow::previewRequested, this, [this, group](const QString& id) {
                QStringList pages;
                for (const PhotoLibraryCandidate& member : group.candidates)
                    pages.append(member.id);
                m_model->openPreview(id, pages);
            });
            column->addWidget(row);
        }
    }
    body->show();
}

// Fills the sections from the top down to a screen's height below the visible part. It runs after
// a rebuild, at each scroll, and again after a pass that filled something.
void ScreenshotReviewView::populateNearbySections()
{
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("screenshot-review-scroll"));
    if (!scroll || !scroll->widget())
        return;
    // Positions are read from the layout as it stands now, not as it was before the last change.
    if (QLayout* layout = scroll->widget()->layout())
        layout->activate();
    if (QLayout* layout = m_listCard->layout())
        layout->activate();
    // A screen's height ahead of what is visible is made ready, so scrolling finds tiles there;
    // a pass makes a bounded number, in case positions are not known yet.
    const int reach = scroll->verticalScrollBar()->value() + 2 * scroll->viewport()->height();
    // Tested before a section is begun, not within one, so a month is filled whole: after 80
    // entries a month of 200 is still made, and then the pass ends.
    constexpr int kTilesPerPass = 90;
    int made = 0;
    bool populated = false;
    for (qsizetype i = 0; i < m_sections.size() && i < m_drawnGroups.size() && made < kTilesPerPass; ++i) {
        auto* body = m_sections[i]->findChild<QWidget*>(QStringLiteral("screenshot-month-body"));
        if (!body || body->property("populated").toBool())
            continue;
        // Measured from the top of the scrolled content, the same origin as the scroll bar's
        // value, so the two can be compared.
        const int top = m_sections[i]->mapTo(scroll->widget(), QPoint(0, 0)).y();
        if (top > reach)
            break;
        populateSection(i);
        made += int(m_drawnGroups[i].candidates.size());
        populated = true;
    }
    if (populated) {
        // Fresh tiles come up unmarked, even if their screenshots were selected earlier, for
        // example by selecting the whole month before scrolling to it.
        renderSelection();
        // The new tiles move the sections below: look again once the layout has settled.
        QTimer::singleShot(0, this, &ScreenshotReviewView::populateNearbySections);
    }
}

// Brings the month buttons, tiles and rows in line with the selected ids without rebuilding them.
// In a section not yet filled it finds no tiles or rows and sets just the header.
void ScreenshotReviewView::renderSelection()
{
    const QSet<QString>& selected = m_model->state().selectedIDs;
    for (qsizetype i = 0; i < m_sections.size() && i < m_drawnGroups.size(); ++i) {
        QWidget* section = m_sections[i];
        int monthSelected = 0;
        for (const PhotoLibraryCandidate& candidate : m_drawnGroups[i].candidates)
            monthSelected += selected.contains(candidate.id) ? 1 : 0;
        auto* monthSelect = section->findChild<QPushButton*>(QStringLiteral("screenshot-month-select"));
        // The text follows toggleMonth: with 1 of 5 selected a click unselects, so the button
        // already offers the reset.
        monthSelect->setText(
            AppLocalization::string(monthSelected == 0 ? QStringLiteral("全选本月") : QStringLiteral("重置")));
        auto* monthDelete = section->findChild<QPushButton*>(QStringLiteral("screenshot-month-delete"));
        monthDelete->setVisible(monthSelected > 0);
        monthDelete->setText(AppLocalization::format(QStringLiteral("%lld"), {qlonglong(monthSelected)}));
        monthDelete->setAccessibleName(
            AppLocalization::format(QStringLiteral("photo-review.delete-month.format"), {qlonglong(monthSelected)}));
        // ScreenshotGridTile has no Q_OBJECT, so findChildren cannot look for it by type. The
        // object name stands in for the type and makes the cast valid; no other kind of widget may
        // be given this name. The magnifier is a button too, but its longer name does not match.
        for (QAbstractButton* button : section->findChildren<QAbstractButton*>(QStringLiteral("screenshot-tile")))
            static_cast<ScreenshotGridTile*>(button)->setSelected(
                selected.contains(button->property("photoID").toString()));
        for (PhotoReviewItemRow* row : section->findChildren<PhotoReviewItemRow*>())
            row->setSelected(selected.contains(row->identifier()));
    }
}

// Keeps the open question in step with the model's delete target: closes it when there is none,
// updates its text while the target is the same, and replaces it when the target is another one.
void ScreenshotReviewView::renderConfirmation()
{
    const ScreenshotReviewModel::State& state = m_model->state();
    if (!state.deleteTarget) {
        PhotoReviewPage::closeQuestion(m_confirmation);
        // Forgotten together with the question, so asking again for the same screenshots opens a
        // new one.
        m_confirmedTarget.reset();
        return;
    }
    const PhotoLibraryDeleteTarget& target = *state.deleteTarget;
    const bool month = target.kind == PhotoLibraryDeleteTarget::Kind::group;
    const qlonglong count = target.ids.size();
    // Measuring may take longer than opening the question, so a placeholder stands in until
    // targetBytes arrives and a later render puts in the size.
    const QString size = state.targetBytes ? ByteCountFormatter::fileString(*state.targetBytes)
                                           : AppLocalization::string(QStringLiteral("正在计算释放空间…"));
    QString message =
        AppLocalization::format(QStringLiteral("screenshot-review.delete-confirmation.format"), {count, size});
    // A month's question is asked from a section on screen, so the warning about hidden
    // screenshots applies only to deleting the whole selection.
    const int hidden = month ? 0 : m_model->hiddenSelectedCount();
    if (hidden > 0)
        message +=
            QStringLiteral("\n\n")
            + AppLocalization::format(QStringLiteral("screenshot-review.delete-hidden.format"), {qlonglong(hidden)});
    // Same target, question still open: only the text is replaced. Opening it anew would make the
    // dialog flicker and lose the focus each time a size or a count changes.
    if (m_confirmation && m_confirmedTarget == target) {
        m_confirmation->setInformativeText(message);
        return;
    }
    if (m_confirmation)
        m_confirmation->close();
    const QString title = AppLocalization::string(month ? QStringLiteral("从系统相册删除本月所选截图？")
                                                        : QStringLiteral("从系统相册删除所选截图？"));
    const QString action = AppLocalization::format(month ? QStringLiteral("photo-review.delete-month.format")
                                                         : QStringLiteral("screenshot-review.delete-count.format"),
                                                   {count});
    // Remembered for the comparison above, so that the next render recognises this question as its
    // own.
    m_confirmedTarget = target;
    // The buttons only report to the model. Either answer comes back as a change of state, and it
    // is the cleared target that makes render drop the question.
    m_confirmation = PhotoReviewPage::askBeforeDeleting(
        this, QStringLiteral("screenshot-review-confirm"), title, message, action, m_confirmation,
        [this] { m_model->executeDelete(); }, [this] { m_model->cancelDelete(); });
}
