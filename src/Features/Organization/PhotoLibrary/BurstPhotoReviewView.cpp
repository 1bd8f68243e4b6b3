/*
 * Shows the burst groups of its model as cards and passes clicks back to it. The constructor
 * builds the mode picker, heading, bulk controls, card list and empty state once; renderBody()
 * then brings them into line with the model's mode, groups and selection. makeCard() builds only
 * the fixed parts of a card and its rows, while selection, keeper marks and button texts are
 * filled in by renderBody(). Click handlers change the model, not the widgets, so the model stays
 * the one source of what is shown.
 */
#include "Features/Organization/PhotoLibrary/BurstPhotoReviewView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryBulkSelectionControls.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewButtons.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewCardList.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewEmptyState.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewPage.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewRow.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Returns the text before translation; makeCard() passes it through AppLocalization::string. The
// two seconds named here, and in the texts of renderMode(), have to agree with
// BurstPhotoReviewModel::kMaximumInterval.
QString burstKindText(BurstPhotoGroupSource source)
{
    return source == BurstPhotoGroupSource::rapidShots ? QStringLiteral("连续快拍（2 秒内）")
                                                       : QStringLiteral("iPhone 原生连拍");
}

} // namespace

// The model is created in the call to the base constructor because the base is built before any
// member. The static_cast that gets it back holds only as long as that argument is a
// BurstPhotoReviewModel.
BurstPhotoReviewView::BurstPhotoReviewView(QWidget* parent)
    : PhotoReviewScreen(new BurstPhotoReviewModel,
                        {QStringLiteral("burst-photo-review"), QStringLiteral("连拍优选"),
                         QStringLiteral("默认只找 iPhone 原生连拍，也可包含两秒内的连续快拍。"),
                         QStringLiteral("rectangle.stack.badge.play"), QStringLiteral("查找全部相册连拍"),
                         QStringLiteral("rectangle.stack.badge.play")},
                        parent),
      m_burstModel(static_cast<BurstPhotoReviewModel*>(reviewModel()))
{
    auto* picker = WidgetStyle::namedWidget(QStringLiteral("burst-discovery-mode"), this);
    picker->setAccessibleName(AppLocalization::string(QStringLiteral("连拍范围")));
    auto* segments = WidgetStyle::rowLayout(picker, 0);
    m_modes = new QButtonGroup(picker);
    m_modes->setExclusive(true);
    const QList<std::pair<BurstDiscoveryMode, QString>> modes{
        {BurstDiscoveryMode::nativeOnly, QStringLiteral("仅原生连拍")},
        {BurstDiscoveryMode::includingRapidShots, QStringLiteral("包含连续快拍")}};
    for (const auto& [mode, title] : modes) {
        auto* segment = new QPushButton(AppLocalization::string(title), picker);
        segment->setObjectName(QStringLiteral("burst-mode-") + BurstDiscoveryModes::rawValue(mode));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setFont(AppFont::font(AppFont::kSubheadline, QFont::Medium));
        // An unchecked segment has a faint wash of the tint (0.12) with ink text; the checked one
        // has the full tint with white text.
        segment->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: 7px 14px; }"
                           "QPushButton:checked { background: %3; color: white; }")
                .arg(WidgetStyle::rgba(PhotoReviewPage::tint(), 0.12), WidgetStyle::rgba(AppTheme::ink()),
                     WidgetStyle::rgba(PhotoReviewPage::tint())));
        // The button id is the enum value itself: the click handler casts it back to a mode, and
        // renderMode() uses it to find the segment to check.
        m_modes->addButton(segment, int(mode));
        segments->addWidget(segment, 1);
    }
    // idClicked reports clicks, not setChecked(), so renderMode() can check a segment without
    // setting the mode again. A click on the segment already checked does reach the model, which
    // ignores an unchanged mode.
    connect(m_modes, &QButtonGroup::idClicked, this,
            [this](int id) { m_burstModel->setDiscoveryMode(BurstDiscoveryMode(id)); });
    top()->addWidget(picker);

    m_heading = addHeading(QStringLiteral("burst-review-heading"));
    m_controls = addBulkControls(QStringLiteral("每组保留推荐项"), [this] { m_burstModel->selectAllNonRecommended(); });
    m_groupCards = std::make_unique<PhotoReviewGroupCards<BurstPhotoGroup, Card>>(QStringLiteral("burst-review-cards"),
                                                                                  body(), this, [this] { render(); });
    // The texts given here are provisional: renderMode() replaces them with the wording for the
    // current mode.
    m_empty = PhotoReviewEmptyState::create(QStringLiteral("暂未发现连拍"), QString(), this);
    body()->addWidget(m_empty);
    // Has to stay last, because renderBody() uses the picker, heading, controls, cards and empty
    // state without null checks.
    render();
}

QString BurstPhotoReviewView::completedSummary() const
{
    // The group count is read from the model at the time of the call, so it follows the groups
    // still listed rather than the number first found.
    return scannedSummary(QStringLiteral("已扫描全部 %lld 张照片 · 找到 %lld 组连拍"), m_burstModel->groups().size());
}

void BurstPhotoReviewView::renderMode()
{
    const BurstDiscoveryMode mode = m_burstModel->discoveryMode();
    // Sets the segment from the model, so the picker also shows the right mode on the first
    // render, before any click.
    if (QAbstractButton* segment = m_modes->button(int(mode)))
        segment->setChecked(true);
    const bool rapid = mode == BurstDiscoveryMode::includingRapidShots;
    // Two texts translated separately and then joined. The second begins with a space that
    // separates the sentences, and that space is part of its lookup text.
    setNote(AppLocalization::string(rapid ? QStringLiteral("除原生连拍外，也将拍摄间隔不超过 2 秒的普通照片归为一组。")
                                          : QStringLiteral("仅查找 iPhone 相机原生连拍生成的照片组。"))
            + AppLocalization::string(QStringLiteral(" 推荐仅供参考，你可以手动改选；应用不会自动删除任何照片。")));
    PhotoReviewEmptyState::setTexts(m_empty, QStringLiteral("暂未发现连拍"),
                                    rapid ? QStringLiteral("相册中没有原生连拍或两秒内的连续快拍候选。")
                                          : QStringLiteral("相册中没有 iPhone 原生连拍组。"));
}

// The group reference is used only while building. Handlers copy the identifier and look the group
// up in the model when clicked, so they act on its members and selection at that moment.
QWidget* BurstPhotoReviewView::makeCard(const BurstPhotoGroup& group, Card& card)
{
    card.identifier = group.identifier;
    auto* widget = new QWidget(m_groupCards->container());
    widget->setObjectName(QStringLiteral("burst-group-card"));
    widget->setProperty("groupID", group.identifier);
    ToolSurface::apply(widget, PhotoReviewPage::tint());
    auto* column = WidgetStyle::columnLayout(widget, 10, {14, 14, 14, 14});
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(WidgetStyle::textLabel(AppLocalization::string(burstKindText(group.source)),
                                             AppFont::font(AppFont::kCaption, QFont::DemiBold), PhotoReviewPage::tint(),
                                             widget));
    titles->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("推荐保留 1 张")),
                                             AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(),
                                             widget));
    header->addLayout(titles);
    header->addStretch(1);
    const QFont small = AppFont::font(AppFont::kCaption, QFont::DemiBold);
    card.othersButton = PhotoReviewButtons::makeSmallButton(QStringLiteral("burst-group-others"), false,
                                                            PhotoReviewPage::tint(), small, widget);
    connect(card.othersButton, &QPushButton::clicked, this,
            [this, id = group.identifier] { m_burstModel->toggleOthers(id); });
    header->addWidget(card.othersButton);
    card.deleteButton = PhotoReviewButtons::makeSmallButton(QStringLiteral("burst-group-delete"), true,
                                                            AppTheme::systemRed(), small, widget);
    // The trash symbol is a square slightly smaller than the text, followed by a gap of 4 that is
    // part of the icon. At a font height of 16 the side is 14 and the icon 18 by 14; the 4 must be
    // the same in both calls or the icon is scaled.
    const int side = QFontMetrics(small).height() - 2;
    card.deleteButton->setIcon(
        WidgetStyle::symbolWithGap(QStringLiteral("trash.fill"), side, 4, Qt::white, devicePixelRatioF()));
    card.deleteButton->setIconSize(QSize(side + 4, side));
    connect(card.deleteButton, &QPushButton::clicked, this,
            [this, id = group.identifier] { m_burstModel->requestGroupDelete(id); });
    header->addWidget(card.deleteButton);
    column->addLayout(header);

    // Every row's preview gets the ids of the whole group, in row order, so it opens with the
    // photo's group and not just the photo. The list is complete before the first handler copies
    // it.
    QStringList all;
    for (const PhotoQualityCandidate& candidate : group.candidates)
        all.append(candidate.assetID);
    for (const PhotoQualityCandidate& candidate : group.candidates) {
        // Both flags start as false, whatever the real state; renderBody() sets the selection and
        // the keeper mark on each pass, so there is one place that decides them.
        auto* row = new PhotoReviewRow(PhotoReviewRow::quality(candidate, false, false), widget);
        // The id is read from the row at click time, so it matches the content last given to the
        // row by renderBody().
        connect(row, &PhotoReviewRow::toggled, this, [this, row] { m_burstModel->toggle(row->content().id); });
        connect(row, &PhotoReviewRow::previewRequested, this,
                [this, row, all] { showPreview(row->content().id, all); });
        column->addWidget(row);
        // Rows must be appended in candidate order, because renderBody() pairs row r with
        // candidate r.
        card.rows.append(row);
    }
    card.widget = widget;
    return widget;
}

void BurstPhotoReviewView::renderBody()
{
    renderMode();
    const auto& review = m_burstModel->review();
    const QList<BurstPhotoGroup>& groups = m_burstModel->groups();
    const bool any = !groups.isEmpty();
    m_heading->setVisible(any);
    m_controls->setVisible(any);
    m_groupCards->container()->setVisible(any);
    // The empty state needs a completed scan that found nothing. Before the first scan, and while
    // one is running, an empty list says nothing about the library, so neither cards nor this
    // message appear.
    m_empty->setVisible(!any && review.didScan && !review.isScanning);
    // The count is passed twice: first to choose between the singular and the general format, then
    // as the number to print.
    m_heading->setText(
        AppLocalization::formatCount(qlonglong(groups.size()), L10N_KEY("quality-review.burst-group-count.one.format"),
                                     L10N_KEY("quality-review.burst-group-count.format"), {qlonglong(groups.size())}));
    m_controls->showSelection(review.selectedIDs);

    // Cards are made again only when the groups themselves changed.
    const QList<BurstPhotoGroup> shown = m_groupCards->show(
        groups, [](const BurstPhotoGroup& group) { return group.identifier; },
        [this](const BurstPhotoGroup& group, Card& card) { return makeCard(group, card); });
    // Cards and shown are paired by position, so the loop reads the list that show() returned with
    // these cards and not groups directly.
    QList<Card>& cards = m_groupCards->cards();
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const BurstPhotoGroup& group = shown[i];
        Card& card = cards[i];
        const QSet<QString> inGroup = m_burstModel->groupSelection(group);
        // The label announces what toggleOthers() will do next: with nothing selected it offers to
        // select the rest, otherwise to reset. In a group of five with the four others selected,
        // it offers the reset and the delete button receives 4.
        card.othersButton->setText(
            AppLocalization::string(inGroup.isEmpty() ? QStringLiteral("选中其余") : QStringLiteral("重置")));
        PhotoReviewButtons::showGroupDeleteCount(card.deleteButton, inGroup.size());
        for (qsizetype r = 0; r < card.rows.size(); ++r) {
            const PhotoQualityCandidate& candidate = group.candidates[r];
            // Selection changes without new cards being made, so each row's content is set again
            // on every pass. The keeper mark compares ids, so it follows recommendedAssetID
            // wherever the keeper stands in the group.
            card.rows[r]->setContent(PhotoReviewRow::quality(candidate, review.selectedIDs.contains(candidate.assetID),
                                                             candidate.assetID == group.recommendedAssetID));
        }
    }
}
