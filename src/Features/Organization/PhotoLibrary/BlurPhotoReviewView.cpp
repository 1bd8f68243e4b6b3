/*
 * Shows the blurry-photo suggestions as a paged list of rows with selection controls, a load-more
 * button and an empty message. User actions go to the model, and renderBody() rebuilds the visible
 * state from the model alone, so the widgets hold no selection or paging state of their own. The
 * constructor creates the widgets first and renders last, because rendering uses them all.
 */
#include "Features/Organization/PhotoLibrary/BlurPhotoReviewView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryBulkSelectionControls.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewEmptyState.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewRow.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The base class is initialised first, so reviewModel() already returns the model created here and
// the cast to its concrete type is valid.
BlurPhotoReviewView::BlurPhotoReviewView(QWidget* parent)
    : PhotoReviewScreen(new BlurPhotoReviewModel,
                        {QStringLiteral("blur-photo-review"), QStringLiteral("模糊照片"),
                         QStringLiteral("本机筛出明显失焦、过暗或过曝的照片，供你逐张检查。"),
                         QStringLiteral("photo.badge.magnifyingglass"), QStringLiteral("开始分析全部相册"),
                         QStringLiteral("magnifyingglass")},
                        parent),
      m_blurModel(static_cast<BlurPhotoReviewModel*>(reviewModel()))
{
    setNote(AppLocalization::string(QStringLiteral(
        "仅显示明显失焦、严重过暗或过曝的候选。结果均为“建议检查”，不会自动删除；分析会分批完成整个相册。")));

    m_heading = addHeading(QStringLiteral("blur-review-heading"));
    m_heading->setWordWrap(true);
    m_controls = addBulkControls(QStringLiteral("全选建议检查项"), [this] { m_blurModel->selectAll(); });

    m_rows = WidgetStyle::namedWidget(QStringLiteral("blur-review-rows"), this);
    WidgetStyle::columnLayout(m_rows, 12);
    body()->addWidget(m_rows);

    m_loadMore = new QPushButton(this);
    m_loadMore->setObjectName(QStringLiteral("blur-review-load-more"));
    m_loadMore->setCursor(Qt::PointingHandCursor);
    connect(m_loadMore, &QPushButton::clicked, this, [this] { m_blurModel->loadMore(); });
    body()->addWidget(m_loadMore);

    m_empty = PhotoReviewEmptyState::create(QStringLiteral("暂未发现建议检查的照片"),
                                            QStringLiteral("你最近的照片没有明显的失焦或曝光异常。"), this);
    body()->addWidget(m_empty);
    // Must stay last: renderBody() dereferences the heading, controls, rows, button and empty
    // message without checking them.
    render();
}

QString BlurPhotoReviewView::completedSummary() const
{
    // Counts all suggestions, including those still hidden behind the load-more button.
    return scannedSummary(QStringLiteral("已扫描全部 %lld 张照片 · 找到 %lld 张建议检查"),
                          m_blurModel->candidates().size());
}

void BlurPhotoReviewView::renderBody()
{
    const auto& review = m_blurModel->review();
    const QList<PhotoQualityCandidate>& candidates = m_blurModel->candidates();
    const bool any = !candidates.isEmpty();
    m_heading->setVisible(any);
    m_controls->setVisible(any);
    m_rows->setVisible(any);
    // An empty list alone proves nothing before a scan has run or while one is going, so the
    // message waits for a finished scan.
    m_empty->setVisible(!any && review.didScan && !review.isScanning);
    if (any)
        m_heading->setText(
            AppLocalization::format(QStringLiteral("已找到 %lld 张建议检查照片，当前展示 %lld 张。"),
                                    {qlonglong(candidates.size()), qlonglong(m_blurModel->shownCount())}));
    m_controls->showSelection(review.selectedIDs);

    // Rows are kept and refilled in place, so their thumbnails are not loaded again.
    const int shown = m_blurModel->shownCount();
    // Surplus rows go from the end, so row i keeps matching candidate i for the refill below.
    while (m_rowWidgets.size() > shown)
        WidgetStyle::discard(m_rowWidgets.takeLast());
    for (int i = 0; i < shown; ++i) {
        const PhotoQualityCandidate& candidate = candidates[i];
        const PhotoReviewRow::Content content =
            PhotoReviewRow::quality(candidate, review.selectedIDs.contains(candidate.assetID), false);
        // Going from 60 to 120 shown candidates refills rows 0 to 59 and creates only 60 to 119.
        if (i < m_rowWidgets.size()) {
            m_rowWidgets[i]->setContent(content);
            continue;
        }
        auto* row = new PhotoReviewRow(content, m_rows);
        // The id is read from the row when the signal arrives. A row can be refilled with another
        // photo after a deletion or a new batch, and an id captured here would then toggle the
        // wrong one.
        connect(row, &PhotoReviewRow::toggled, this, [this, row] { m_blurModel->toggle(row->content().id); });
        connect(row, &PhotoReviewRow::previewRequested, this,
                [this, row] { showPreview(row->content().id, {row->content().id}); });
        // Appended to the layout and to m_rowWidgets together, so both keep candidate order.
        m_rows->layout()->addWidget(row);
        m_rowWidgets.append(row);
    }

    // The last page may be smaller: with 130 candidates and 120 shown, the button offers 10 more,
    // and it hides at 0.
    const int more = m_blurModel->nextPageCount();
    m_loadMore->setVisible(any && more > 0);
    m_loadMore->setText(
        ButtonText::escaped(AppLocalization::format(QStringLiteral("加载更多 %lld 张"), {qlonglong(more)})));
}
