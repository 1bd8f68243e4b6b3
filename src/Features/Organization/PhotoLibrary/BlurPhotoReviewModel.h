#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryReviewModel.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityCandidate.h"

#include <QList>

// The blurry-photo review without its widgets: scans the library in batches of 50 for photos
// that look out of focus, very dark or blown out, lists them least sharp first, pages the
// list by 60, and deletes what the user confirms.
class BlurPhotoReviewModel : public PhotoLibraryReviewModel {
    Q_OBJECT
public:
    static constexpr int kBatchSize = 50;
    static constexpr int kPageSize = 60;

    explicit BlurPhotoReviewModel(QObject* parent = nullptr);

    const QList<PhotoQualityCandidate>& candidates() const { return m_candidates; }
    // How many rows the list may show; grows by a page at a time and is never reset.
    int visibleCandidateCount() const { return m_visibleCandidateCount; }
    int shownCount() const { return int(std::min<qsizetype>(m_visibleCandidateCount, m_candidates.size())); }
    // What the load-more button adds (0: no button).
    int nextPageCount() const;
    void loadMore();
    // Every suggestion, shown or not yet.
    void selectAll();

    QSet<QString> listedIDs() const override;

    // The existing suggestions with a batch's: one per photo (the batch's newer score wins),
    // least sharp first, equal sharpness by id.
    static QList<PhotoQualityCandidate> merge(const QList<PhotoQualityCandidate>& existing,
                                              const QList<PhotoQualityCandidate>& batch);
    static PhotoLibraryReviewScan::Plan plan();

protected:
    PhotoLibraryScanTask currentTask() const override { return PhotoLibraryScanTask::blurryPhotos; }
    PhotoLibraryReviewScan::Plan scanPlan() const override { return plan(); }
    std::function<std::any(PhotoLibraryScanTask)> resultReader() const override;
    void showResult(const std::any& result) override;
    void clearResult() override;
    void removeFromList(const QSet<QString>& ids) override;

private:
    QList<PhotoQualityCandidate> m_candidates;
    int m_visibleCandidateCount = kPageSize;
};
