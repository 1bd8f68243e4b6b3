#pragma once

#include "Features/Organization/PhotoLibrary/HighResolutionPhoto.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryDeleteTarget.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryMonthGroup.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryPreviewItem.h"
#include "Features/Organization/PhotoLibrary/PhotoSelectionReviewModel.h"
#include "Features/Organization/PhotoLibrary/ScreenshotTimeFilter.h"

#include <QHash>

#include <functional>
#include <memory>
#include <optional>

// The screenshot review without its widgets: every screenshot of the library newest first,
// narrowed by age and grouped by month, the selection with its measured size, deletion of the
// whole selection or of one month's selected screenshots after a confirmation, the banner, the
// preview and the error. Reads the library afresh each time the screen is shown; keeps nothing.
//
// Two things are sounder than a plain reading of the screen would give: a month's deletion is
// confirmed (and reported) with the size of that month's screenshots, not of the whole
// selection; and deleting the selection while the age filter hides some of it says so in the
// question, so nothing is deleted that the user was not shown or told of.
class ScreenshotReviewModel : public PhotoSelectionReviewModel {
    Q_OBJECT
public:
    static constexpr const char* kToolID = "screenshot-review";

    struct State : PhotoSelectionState {
        qint64 screenshotCount = 0;
        QList<HighResolutionPhoto> candidates;
        QHash<QString, HighResolutionPhoto> candidatesByID;
        ScreenshotTimeFilter timeFilter = ScreenshotTimeFilter::all;
        bool isGridView = true;
        bool showSafeDeleteBanner = false;
        int lastDeletedCount = 0;
        qint64 lastDeletedBytes = 0;
        qint64 estimatedBytes = 0;
        bool isMeasuringSelectedSize = false;
        std::optional<PhotoLibraryDeleteTarget> deleteTarget;
        // The size of the target's own screenshots; none while it is being measured.
        std::optional<qint64> targetBytes;
        std::optional<PhotoLibraryPreviewItem> previewingItem;
        bool isLoading = false;
    };

    explicit ScreenshotReviewModel(std::shared_ptr<PhotoLibrary> library = nullptr, SettingsStore* settings = nullptr,
                                   QObject* parent = nullptr);

    const State& state() const { return m_state; }
    // "Now" for the age filter (tests); the current time when unset.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    QList<HighResolutionPhoto> filteredCandidates() const;
    QList<PhotoLibraryMonthGroup> monthGroups() const;
    // Selected screenshots the current filter does not show (still in the library's list).
    int hiddenSelectedCount() const;

    // Each time the screen is shown.
    // `showLoading`: the loading state shows until the count arrives (not for a count that
    // follows a change of the library while the screen is open).
    void refreshCount(bool showLoading = true);

    void setTimeFilter(ScreenshotTimeFilter filter);
    void toggleLayout();
    // Replaces the selection with what the filter shows.
    void selectFiltered();
    // Selects the month's screenshots when none is selected, else unselects all of them.
    void toggleMonth(const PhotoLibraryMonthGroup& group);
    // The preview's marks; measured like every other change of the selection.
    void setSelectionFromPreview(const QSet<QString>& ids);
    void updateSelectedSize();

    void askToDeleteAll();
    void askToDeleteMonth(const PhotoLibraryMonthGroup& group);
    void cancelDelete();
    // The confirmation's destructive action, for the current target.
    void executeDelete();
    void openPreview(const QString& id, const QStringList& pageIDs);
    void closePreview();
    void dismissBanner();

protected:
    PhotoSelectionState& selection() override { return m_state; }
    void accessAnswered() override { refreshCount(); }
    void selectionChanged() override { updateSelectedSize(); }
    // Once the screen has counted, screenshots that come or go while it is open are counted too.
    void rereadQuietly() override { refreshCount(false); }

private:
    QDateTime now() const;
    void setTarget(const PhotoLibraryDeleteTarget& target);

    State m_state;
    std::function<QDateTime()> m_clock;
    quint64 m_targetGeneration = 0;
};
