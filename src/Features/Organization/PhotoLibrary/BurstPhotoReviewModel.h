#pragma once

#include "Features/Organization/PhotoLibrary/BurstGrouping.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryReviewModel.h"

#include <QList>

// The burst review without its widgets: scans the library in windows of 500 (each seeing 30
// neighbours on either side, so a burst cut by a window's edge is seen whole), groups camera
// bursts, or also shots at most two seconds apart, lists the groups with the photo to keep, and
// deletes what the user confirms. Each discovery mode has its own saved scan.
class BurstPhotoReviewModel : public PhotoLibraryReviewModel {
    Q_OBJECT
public:
    static constexpr int kWindowSize = 500;
    static constexpr int kOverlap = 30;
    static constexpr double kMaximumInterval = 2.0;

    explicit BurstPhotoReviewModel(QObject* parent = nullptr);

    BurstDiscoveryMode discoveryMode() const { return m_mode; }
    // Stops the running scan of the old mode, empties the selection and shows the new mode's
    // saved scan.
    void setDiscoveryMode(BurstDiscoveryMode mode);
    static PhotoLibraryScanTask task(BurstDiscoveryMode mode);

    const QList<BurstPhotoGroup>& groups() const { return m_groups; }
    const BurstPhotoGroup* group(const QString& identifier) const;
    // The selected photos of a group.
    QSet<QString> groupSelection(const BurstPhotoGroup& group) const;
    // Every photo of every group except the keepers (of any group); replaces the selection.
    void selectAllNonRecommended();
    // Nothing of the group selected: selects all but its keeper; otherwise unselects the group.
    void toggleOthers(const QString& identifier);
    // Opens the delete dialog for the group's selected photos.
    void requestGroupDelete(const QString& identifier);

    QSet<QString> listedIDs() const override;

    // A window's groups merged into the groups so far: one group per identifier (a photo
    // already known keeps its first record), then groups that share a photo joined into one,
    // so no photo is listed twice; sorted by identifier. A merged group's keeper is its best
    // photo by the best-photo rule.
    static QList<BurstPhotoGroup> merge(const QList<BurstPhotoGroup>& existing, const QList<BurstPhotoGroup>& window);
    // Groups that share a photo joined into one; a camera burst keeps its name.
    static QList<BurstPhotoGroup> joinSharedMembers(const QList<BurstPhotoGroup>& groups);
    // The photos analysed with a batch: the batch and up to `overlap` photos of `current`
    // on either side of each of its photos, in library order.
    static QList<PhotoLibraryScanEntry> analysisWindow(const QList<PhotoLibraryScanEntry>& batch,
                                                       const QList<PhotoLibraryScanEntry>& current, int overlap);
    static PhotoLibraryReviewScan::Plan plan(BurstDiscoveryMode mode);

protected:
    PhotoLibraryScanTask currentTask() const override { return task(m_mode); }
    PhotoLibraryReviewScan::Plan scanPlan() const override { return plan(m_mode); }
    std::function<std::any(PhotoLibraryScanTask)> resultReader() const override;
    void showResult(const std::any& result) override;
    void clearResult() override;
    void removeFromList(const QSet<QString>& ids) override;

private:
    BurstDiscoveryMode m_mode = BurstDiscoveryMode::nativeOnly;
    QList<BurstPhotoGroup> m_groups;
};
