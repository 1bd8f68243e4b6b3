/*
 * Draws the similar-photo review: a count row, a card with actions for all groups, one card per
 * group and a note for when there is nothing to list. The constructor builds the fixed widgets
 * once, and makeCard() builds a group's card when the card list asks for it. Clicks call the model
 * and change no widget themselves, apart from opening a preview. renderBody() then reads the model
 * and sets every text, mark and visibility that can vary, so a new piece of state has to be shown
 * there.
 */
#include "Features/Organization/PhotoLibrary/SimilarPhotoReviewView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewButtons.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewCardList.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewEmptyState.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewPage.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewRow.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString retentionReasonKey(SimilarPhotoReviewModel::RetentionReason reason)
{
    switch (reason) {
    case SimilarPhotoReviewModel::RetentionReason::largest:
        return QStringLiteral("画质更优");
    case SimilarPhotoReviewModel::RetentionReason::first:
        return QStringLiteral("连拍首张");
    case SimilarPhotoReviewModel::RetentionReason::recommended:
        // Leaves the switch so that the return below serves both this case and a value outside the
        // enum.
        break;
    }
    return QStringLiteral("推荐保留");
}

void setTrashIcon(QPushButton* button, const QFont& font)
{
    // The icon follows the text size: a font 16 pixels high gives a symbol of 14.
    const int side = QFontMetrics(font).height() - 2;
    button->setIcon(
        WidgetStyle::symbolWithGap(QStringLiteral("trash.fill"), side, 4, Qt::white, button->devicePixelRatioF()));
    // The width includes the 4 pixel gap drawn into the picture; without it Qt would shrink the
    // icon to fit.
    button->setIconSize(QSize(side + 4, side));
}

} // namespace

// The base class receives a newly made SimilarPhotoReviewModel, and reviewModel() hands it back
// under its base type, so the static_cast restores the type created here. Passing another model to
// the base would make that cast invalid.
SimilarPhotoReviewView::SimilarPhotoReviewView(QWidget* parent)
    : PhotoReviewScreen(new SimilarPhotoReviewModel,
                        {QStringLiteral("similar-photos"), QStringLiteral("相似照片"),
                         QStringLiteral("在本机比较缩略图，把连拍和相近照片放在一起供你确认。"),
                         QStringLiteral("photo.on.rectangle.angled"), QStringLiteral("开始分析全部相册"),
                         QStringLiteral("magnifyingglass")},
                        parent),
      m_similarModel(static_cast<SimilarPhotoReviewModel*>(reviewModel()))
{
    setNote(AppLocalization::string(
        QStringLiteral("系统不会自动删除。建议每组保留你最满意的一张；分析会分批完成整个相册，可随时暂停后继续。")));

    // The count and the collapse button share one widget, so both can be hidden together while
    // there are no groups.
    m_countRow = new QWidget(this);
    auto* countRow = new QHBoxLayout(m_countRow);
    countRow->setContentsMargins(0, 0, 0, 0);
    m_groupCount = WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kHeadline, QFont::DemiBold),
                                          AppTheme::ink(), m_countRow);
    m_groupCount->setObjectName(QStringLiteral("similar-group-count"));
    countRow->addWidget(m_groupCount);
    countRow->addStretch(1);
    // Gets no text here, because its label depends on whether a group is collapsed and is set in
    // renderBody().
    m_collapseAll =
        PhotoReviewButtons::makeSmallButton(QStringLiteral("similar-collapse-all"), false, PhotoReviewPage::tint(),
                                            AppFont::font(AppFont::kCaption, QFont::Medium), m_countRow);
    connect(m_collapseAll, &QPushButton::clicked, this, [this] { m_similarModel->toggleCollapseAll(); });
    countRow->addWidget(m_collapseAll);
    body()->addWidget(m_countRow);

    m_batchCard = makeBatchCard();
    body()->addWidget(m_batchCard);

    // Must exist before the first render, since renderBody() uses its container and cards. It is
    // handed render() as a callback for when it needs the page redrawn.
    m_groupCards = std::make_unique<PhotoReviewGroupCards<SimilarPhotoGroup, Card>>(
        QStringLiteral("similar-group-cards"), body(), this, [this] { render(); });
    m_empty = PhotoReviewEmptyState::create(QStringLiteral("尚未发现相似照片"),
                                            QStringLiteral("开始扫描后，候选结果会显示在这里。"), this);
    body()->addWidget(m_empty);
    // Comes last because renderBody() dereferences the widgets built above.
    render();
}

// Builds the card that acts on all groups at once: the two ways to pre-select photos, and below
// them the summary of what is selected. The widgets that change later are kept in members for
// renderBody().
QWidget* SimilarPhotoReviewView::makeBatchCard()
{
    auto* card = WidgetStyle::namedWidget(QStringLiteral("similar-batch-card"), this);
    ToolSurface::apply(card, PhotoReviewPage::tint());
    auto* column = WidgetStyle::columnLayout(card, 10, {14, 14, 14, 14});
    auto* note =
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral(
                                   "智能优选会综合清晰度、曝光与构图挑选最佳照片并预选其余项，删除前需确认。")),
                               AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), card);
    note->setWordWrap(true);
    column->addWidget(note);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const QFont regular = AppFont::font(AppFont::kSubheadline, QFont::Medium);
    // Its label switches while a pick is running, so renderBody() sets it; the label of the button
    // beside it is fixed and set here.
    m_smartPick = PhotoReviewButtons::makeSmallButton(QStringLiteral("similar-smart-pick"), true,
                                                      PhotoReviewPage::tint(), regular, card);
    connect(m_smartPick, &QPushButton::clicked, this, [this] { m_similarModel->selectBestPhotos(); });
    buttons->addWidget(m_smartPick);
    m_keepFirst = PhotoReviewButtons::makeSmallButton(QStringLiteral("similar-keep-first"), false,
                                                      PhotoReviewPage::tint(), regular, card);
    m_keepFirst->setText(AppLocalization::string(QStringLiteral("每组保留首张")));
    connect(m_keepFirst, &QPushButton::clicked, this, [this] { m_similarModel->keepFirst(); });
    buttons->addWidget(m_keepFirst);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // The divider, counts and buttons have a widget of their own, so one setVisible() call hides
    // them all when nothing is selected.
    m_selectionSummary = new QWidget(card);
    auto* summary = new QVBoxLayout(m_selectionSummary);
    summary->setContentsMargins(0, 0, 0, 0);
    auto* divider = new QFrame(m_selectionSummary);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(WidgetStyle::rgba(AppTheme::mutedInk(), 0.25)));
    summary->addWidget(divider);
    auto* row = new QHBoxLayout;
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* selectedLine = new QHBoxLayout;
    selectedLine->setSpacing(6);
    m_selectedLabel = WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kSubheadline, QFont::DemiBold),
                                             AppTheme::ink(), m_selectionSummary);
    m_selectedLabel->setObjectName(QStringLiteral("similar-selected-count"));
    selectedLine->addWidget(m_selectedLabel);
    auto* clear = new QPushButton(AppLocalization::string(QStringLiteral("清空")), m_selectionSummary);
    clear->setObjectName(QStringLiteral("similar-clear-selection"));
    clear->setCursor(Qt::PointingHandCursor);
    // Flat and without a border, so it reads as a link next to the count rather than as a third
    // button.
    clear->setFlat(true);
    clear->setFont(AppFont::font(AppFont::kCaption));
    clear->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; }").arg(WidgetStyle::rgba(PhotoReviewPage::tint())));
    connect(clear, &QPushButton::clicked, this, [this] { m_similarModel->clearSelection(); });
    selectedLine->addWidget(clear);
    selectedLine->addStretch(1);
    lines->addLayout(selectedLine);
    m_selectedSize =
        WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), m_selectionSummary);
    m_selectedSize->setObjectName(QStringLiteral("similar-selected-size"));
    lines->addWidget(m_selectedSize);
    // The stretch gives spare width to the text lines and pushes the delete button to the right
    // edge.
    row->addLayout(lines, 1);
    m_deleteSelected = PhotoReviewButtons::makeSmallButton(QStringLiteral("similar-delete-selected"), true,
                                                           AppTheme::systemRed(), regular, m_selectionSummary);
    // Uses the same font as the button, which keeps the icon in proportion to its text.
    setTrashIcon(m_deleteSelected, regular);
    connect(m_deleteSelected, &QPushButton::clicked, this, [this] {
        // Reads the selection at the moment of the click, so the target holds the photos marked
        // then. This asks for a deletion; the user still has to confirm it.
        m_similarModel->requestDelete(PhotoLibraryDeleteTarget::all(m_similarModel->review().selectedIDs));
    });
    row->addWidget(m_deleteSelected);
    summary->addLayout(row);
    column->addWidget(m_selectionSummary);
    return card;
}

// Builds the widgets of one group and stores in card those that renderBody() updates later. Marks,
// counts and the collapsed state are left out here, so a card is complete only after renderBody()
// has gone over it.
QWidget* SimilarPhotoReviewView::makeCard(const SimilarPhotoGroup& group, Card& card)
{
    auto* widget = new QWidget(m_groupCards->container());
    widget->setObjectName(QStringLiteral("similar-group-card"));
    widget->setProperty("groupID", group.id());
    ToolSurface::apply(widget, PhotoReviewPage::tint());
    auto* column = WidgetStyle::columnLayout(widget, 10, {14, 14, 14, 14});
    auto* header = new QHBoxLayout;
    card.collapseButton = new QPushButton(widget);
    card.collapseButton->setObjectName(QStringLiteral("similar-group-collapse"));
    card.collapseButton->setFlat(true);
    card.collapseButton->setCursor(Qt::PointingHandCursor);
    card.collapseButton->setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
    card.collapseButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; }")
                                           .arg(WidgetStyle::rgba(AppTheme::ink())));
    // Captures the id by value, as do the handlers below. A reference to the group would dangle
    // once the model replaces its list, whereas the id can be looked up again at each click.
    connect(card.collapseButton, &QPushButton::clicked, this,
            [this, id = group.id()] { m_similarModel->toggleCollapsed(id); });
    header->addWidget(card.collapseButton);
    header->addStretch(1);
    const QFont small = AppFont::font(AppFont::kCaption, QFont::DemiBold);
    card.keepFirstButton = PhotoReviewButtons::makeSmallButton(QStringLiteral("similar-group-keep-first"), false,
                                                               PhotoReviewPage::tint(), small, widget);
    connect(card.keepFirstButton, &QPushButton::clicked, this,
            [this, id = group.id()] { m_similarModel->toggleKeepFirst(id); });
    header->addWidget(card.keepFirstButton);
    card.invertButton = PhotoReviewButtons::makeSmallButton(QStringLiteral("similar-group-invert"), false,
                                                            PhotoReviewPage::tint(), small, widget);
    card.invertButton->setText(AppLocalization::string(QStringLiteral("反选")));
    connect(card.invertButton, &QPushButton::clicked, this,
            [this, id = group.id()] { m_similarModel->invertGroup(id); });
    header->addWidget(card.invertButton);
    card.deleteButton = PhotoReviewButtons::makeSmallButton(QStringLiteral("similar-group-delete"), true,
                                                            AppTheme::systemRed(), small, widget);
    setTrashIcon(card.deleteButton, small);
    connect(card.deleteButton, &QPushButton::clicked, this,
            [this, id = group.id()] { m_similarModel->requestGroupDelete(id); });
    header->addWidget(card.deleteButton);
    column->addLayout(header);
    // Such photos were grouped by what they show alone, with no time to go by: say so.
    if (const qsizetype undated = group.withoutCaptureDateCount(); undated > 0) {
        // If 2 of 5 members lack a capture date the note counts those 2; if all 5 do, it speaks of
        // the group as a whole.
        const QString text = undated == group.candidates.size()
                                 ? AppLocalization::string(QStringLiteral("similar-photo.undated-group"))
                                 : AppLocalization::formatCount(
                                     undated, QStringLiteral("similar-photo.undated-members.one"),
                                     QStringLiteral("similar-photo.undated-members.other"), {qlonglong(undated)});
        auto* note = WidgetStyle::textLabel(text, AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), widget);
        note->setObjectName(QStringLiteral("similar-group-undated-note"));
        note->setWordWrap(true);
        column->addWidget(note);
    }

    // Rows sit in their own widget so that collapsing the group hides them while the header stays.
    card.rowsWidget = new QWidget(widget);
    auto* rows = WidgetStyle::columnLayout(card.rowsWidget, 10);
    // Collected before the rows are made, because each row's preview receives the ids of the
    // entire group in display order.
    QStringList all;
    for (const PhotoLibraryCandidate& candidate : group.candidates)
        all.append(candidate.id);
    for (const PhotoLibraryCandidate& candidate : group.candidates) {
        // Starts unmarked and without a reason; renderBody() replaces this content with the real
        // state.
        auto* row =
            new PhotoReviewRow(PhotoReviewRow::selectable(candidate, false, false, std::nullopt), card.rowsWidget);
        // Asks the row for its id when clicked, so the handler matches whatever content the row
        // shows at that time.
        connect(row, &PhotoReviewRow::toggled, this, [this, row] { m_similarModel->toggle(row->content().id); });
        connect(row, &PhotoReviewRow::previewRequested, this,
                [this, row, all] { showPreview(row->content().id, all); });
        rows->addWidget(row);
        // Appended in candidate order, because renderBody() pairs row r with candidate r.
        card.rows.append(row);
    }
    column->addWidget(card.rowsWidget);
    card.widget = widget;
    return widget;
}

QString SimilarPhotoReviewView::completedSummary() const
{
    // The text has two numbers but just the group count is passed; the photo total is left to
    // scannedSummary().
    return scannedSummary(QStringLiteral("已扫描全部 %lld 张照片 · 找到 %lld 组相似"), m_similarModel->groups().size());
}

QString SimilarPhotoReviewView::deleteButtonText(const PhotoLibraryDeleteTarget& target) const
{
    // A group deletion keeps the base wording. For other targets the text carries the number of
    // photos, with separate keys for one and for several.
    if (target.kind == PhotoLibraryDeleteTarget::Kind::group)
        return PhotoReviewScreen::deleteButtonText(target);
    return AppLocalization::formatCount(qlonglong(target.ids.size()), L10N_KEY("similar-photo.delete-count.one.format"),
                                        L10N_KEY("similar-photo.delete-count.format"), {qlonglong(target.ids.size())});
}

QString SimilarPhotoReviewView::deleteMessage(const PhotoLibraryDeleteTarget& target, std::optional<qint64> bytes) const
{
    // No byte count means the sizes are still being added up, so a waiting text stands in for the
    // question.
    if (!bytes)
        return AppLocalization::string(QStringLiteral("正在计算释放空间…"));
    // Two choices combine here: the kind of target picks the pair of keys, and formatCount() picks
    // from the pair by number. Three photos of one group use the group key for several, while a
    // single photo from the overall selection uses the other pair's key for one.
    const bool group = target.kind == PhotoLibraryDeleteTarget::Kind::group;
    const QString one = group ? L10N_KEY("similar-photo.delete-group-confirmation.one.format")
                              : L10N_KEY("similar-photo.delete-confirmation.one.format");
    const QString other = group ? L10N_KEY("similar-photo.delete-group-confirmation.format")
                                : L10N_KEY("similar-photo.delete-confirmation.format");
    return AppLocalization::formatCount(target.ids.size(), one, other,
                                        {qlonglong(target.ids.size()), ByteCountFormatter::fileString(*bytes)});
}

// Brings the widgets in line with the model. It remembers nothing between calls and starts from
// the model's current state, so it can be repeated after each change.
void SimilarPhotoReviewView::renderBody()
{
    const auto& review = m_similarModel->review();
    const QList<SimilarPhotoGroup>& groups = m_similarModel->groups();
    const bool any = !groups.isEmpty();
    m_countRow->setVisible(any);
    m_batchCard->setVisible(any);
    m_groupCards->container()->setVisible(any);
    // Stays hidden during a scan, when an empty list does not yet mean that nothing was found.
    m_empty->setVisible(!any && !review.isScanning);
    m_groupCount->setText(
        AppLocalization::formatCount(qlonglong(groups.size()), L10N_KEY("similar-photo.group-count.one.format"),
                                     L10N_KEY("similar-photo.group-count.format"), {qlonglong(groups.size())}));
    // Uses the same test as toggleCollapseAll(), so the label names what a click will do: a single
    // collapsed group is enough to offer expanding.
    m_collapseAll->setText(AppLocalization::string(
        m_similarModel->collapsedGroupIDs().isEmpty() ? QStringLiteral("全部收起") : QStringLiteral("全部展开")));

    const bool autoSelecting = m_similarModel->isAutoSelecting();
    m_smartPick->setText(
        AppLocalization::string(autoSelecting ? QStringLiteral("正在智能优选…") : QStringLiteral("智能优选")));
    m_smartPick->setEnabled(!autoSelecting);
    // Also disabled during a smart pick, because the answer replaces the whole selection and would
    // overwrite a choice made here in the meantime.
    m_keepFirst->setEnabled(!autoSelecting);
    const bool selected = !review.selectedIDs.isEmpty();
    m_selectionSummary->setVisible(selected);
    m_selectedLabel->setText(
        AppLocalization::format(QStringLiteral("已选 %lld 张待删"), {qlonglong(review.selectedIDs.size())}));
    // The byte total is shown once measuring has ended; until then it may not match the current
    // selection.
    m_selectedSize->setText(review.isMeasuringSelection
                                ? AppLocalization::string(QStringLiteral("正在计算大小…"))
                                : AppLocalization::format(QStringLiteral("预计释放 %@"),
                                                          {ByteCountFormatter::fileString(review.selectedBytes)}));
    // Qt takes an ampersand in a button's text as a shortcut marker, hence the escaping.
    m_deleteSelected->setText(ButtonText::escaped(
        AppLocalization::format(QStringLiteral("删除已选 (%lld)"), {qlonglong(review.selectedIDs.size())})));
    // Deleting waits for the measurement, so the size beside the button is known before it can be
    // pressed.
    m_deleteSelected->setEnabled(!review.isMeasuringSelection);

    // The loop below pairs cards with the groups returned here, by index, and not with the model's
    // list, which need not match what is shown.
    const QList<SimilarPhotoGroup> shown = m_groupCards->show(
        groups, [](const SimilarPhotoGroup& group) { return group.id(); },
        [this](const SimilarPhotoGroup& group, Card& card) { return makeCard(group, card); });
    QList<Card>& cards = m_groupCards->cards();
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const SimilarPhotoGroup& group = shown[i];
        Card& card = cards[i];
        // The marks within this one group decide the label of the keep button, whether inverting
        // is offered and the count on the delete button.
        const QSet<QString> inGroup = m_similarModel->groupSelection(group);
        const bool collapsed = m_similarModel->collapsedGroupIDs().contains(group.id());
        card.collapseButton->setIcon(SymbolImage::icon(
            collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"), AppTheme::mutedInk()));
        card.collapseButton->setText(
            AppLocalization::format(QStringLiteral("相近 %lld 张"), {qlonglong(group.candidates.size())}));
        card.rowsWidget->setVisible(!collapsed);
        // Mirrors toggleKeepFirst(): with no mark a click selects all but the first photo,
        // otherwise it clears the group's marks.
        card.keepFirstButton->setText(
            AppLocalization::string(inGroup.isEmpty() ? QStringLiteral("只留首张") : QStringLiteral("重置")));
        // Hidden for a group without marks, where inverting would mark every photo, the first
        // included.
        card.invertButton->setVisible(!inGroup.isEmpty());
        PhotoReviewButtons::showGroupDeleteCount(card.deleteButton, inGroup.size());
        for (qsizetype r = 0; r < card.rows.size(); ++r) {
            // Indexing by row relies on the card having been built from the same members in the
            // same order. The group id joins the member ids in order, so a changed membership
            // comes with a different id.
            const PhotoLibraryCandidate& candidate = group.candidates[r];
            const bool isSelected = review.selectedIDs.contains(candidate.id);
            // The reason is meant for photos that stay in a group where others go: in a, b, c with
            // b and c marked, just a shows one. With nothing marked no choice has been made, so no
            // row does.
            card.rows[r]->setContent(PhotoReviewRow::selectable(
                candidate, isSelected, !isSelected && !inGroup.isEmpty(),
                retentionReasonKey(SimilarPhotoReviewModel::retentionReason(group, candidate))));
        }
    }
}
