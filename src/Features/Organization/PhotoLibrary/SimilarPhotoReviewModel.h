#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryCandidate.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryReviewModel.h"
#include "Features/Organization/PhotoLibrary/SimilarPhotoGroup.h"

#include <QList>

// The similar-photo review without its widgets: fingerprints the library in windows of 500,
// keeps every fingerprinted photo in the saved result, regroups all of them after each window
// (at most 5 differing bits, within 300 seconds of a group's first photo), lists the groups
// with collapsible rows, pre-selects all but the first or the best photo of each group, and
// deletes what the user confirms.
class SimilarPhotoReviewModel : public PhotoLibraryReviewModel {
    Q_OBJECT
public:
    static constexpr int kWindowSize = 500;
    static constexpr qint64 kMaximumDistance = 5;
    static constexpr double kMaximumTimeInterval = 300;

    // Why an unmarked photo of a group with marked photos is kept.
    enum class RetentionReason { largest, first, recommended };

    explicit SimilarPhotoReviewModel(QObject* parent = nullptr);

    const QList<SimilarPhotoGroup>& groups() const { return m_groups; }
    const SimilarPhotoGroup* group(const QString& id) const;
    QSet<QString> groupSelection(const SimilarPhotoGroup& group) const;
    bool isAutoSelecting() const { return m_isAutoSelecting; }

    const QSet<QString>& collapsedGroupIDs() const { return m_collapsed; }
    void toggleCollapsed(const QString& groupID);
    // Some collapsed: expands all; otherwise collapses all.
    void toggleCollapseAll();

    // Keeps the first photo of every group and selects the rest.
    void keepFirst();
    // Keeps the photo the quality analysis recommends in every group (judged off the GUI
    // thread) and selects the rest.
    void selectBestPhotos();
    // Selects every photo of every group except `kept`, replacing the selection.
    void applyRetainedIDs(const QSet<QString>& kept);
    // Nothing of the group selected: selects all but its first photo; otherwise unselects it.
    void toggleKeepFirst(const QString& groupID);
    // Flips the mark of every photo of the group.
    void invertGroup(const QString& groupID);
    void requestGroupDelete(const QString& groupID);

    static RetentionReason retentionReason(const SimilarPhotoGroup& group, const PhotoLibraryCandidate& candidate);

    QSet<QString> listedIDs() const override;

    // The window's candidates written over the accumulated ones by id, newest first (undated
    // last, equal dates by id).
    static QList<PhotoLibraryCandidate> merge(const QList<PhotoLibraryCandidate>& accumulated,
                                              const QList<PhotoLibraryCandidate>& window);
    static QList<SimilarPhotoGroup> regroup(const QList<PhotoLibraryCandidate>& candidates);
    static PhotoLibraryReviewScan::Plan plan();

protected:
    PhotoLibraryScanTask currentTask() const override { return PhotoLibraryScanTask::similarPhotos; }
    PhotoLibraryReviewScan::Plan scanPlan() const override { return plan(); }
    std::function<std::any(PhotoLibraryScanTask)> resultReader() const override;
    void showResult(const std::any& result) override;
    void clearResult() override;
    void removeFromList(const QSet<QString>& ids) override;

private:
    QList<SimilarPhotoGroup> m_groups;
    QSet<QString> m_collapsed;
    bool m_isAutoSelecting = false;
    quint64 m_autoSelectGeneration = 0;
};
