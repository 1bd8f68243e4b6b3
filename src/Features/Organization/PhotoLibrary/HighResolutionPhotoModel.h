#pragma once

#include "Features/Organization/PhotoLibrary/HighResolutionPhoto.h"
#include "Features/Organization/PhotoLibrary/PhotoSelectionReviewModel.h"

#include <memory>

// The large-photo review without its widgets: among the newest 500 images, those of 12,000,000
// pixels or more, largest first and at most 200, with a selection that is deleted after the
// screen's confirmation. A failed deletion is shown (the error), never swallowed.
class HighResolutionPhotoModel : public PhotoSelectionReviewModel {
    Q_OBJECT
public:
    static constexpr const char* kToolID = "high-resolution-photos";
    static constexpr qsizetype kFetchLimit = 500;
    static constexpr qint64 kMinimumPixels = 12'000'000;
    static constexpr qsizetype kListCap = 200;

    struct State : PhotoSelectionState {
        QList<HighResolutionPhoto> candidates;
        qsizetype scannedCount = 0;
        bool showingDeleteConfirmation = false;
        bool isLoading = false;
    };

    explicit HighResolutionPhotoModel(std::shared_ptr<PhotoLibrary> library = nullptr,
                                      SettingsStore* settings = nullptr, QObject* parent = nullptr);

    const State& state() const { return m_state; }

    // The candidates of the newest images (given newest first).
    static QList<HighResolutionPhoto> candidatesAmong(const QList<PhotoAsset>& newestImages);

    // Each time the screen is shown, after access and after each deletion; and quietly
    // (`showLoading` false) when the library changed while the screen is open.
    void refreshCandidates(bool showLoading = true);
    void selectAll();
    void askToDelete();
    void cancelDelete();
    void deleteSelected();

protected:
    PhotoSelectionState& selection() override { return m_state; }
    void accessAnswered() override { refreshCandidates(); }
    // Once the screen has looked, photos that come or go while it is open are looked at too.
    void rereadQuietly() override { refreshCandidates(false); }

private:
    State m_state;
};
