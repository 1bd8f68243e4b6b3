#pragma once

#include "Core/Services/ProcessingError.h"
#include "Features/Organization/PhotoLibrary/HighResolutionPhoto.h"

#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

class SettingsStore;

// The large-photo review without its widgets: among the newest 500 images, those of 12,000,000
// pixels or more, largest first and at most 200, with a selection that is deleted after the
// screen's confirmation. A failed deletion is shown (the error), never swallowed.
class HighResolutionPhotoModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kToolID = "high-resolution-photos";
    static constexpr qsizetype kFetchLimit = 500;
    static constexpr qint64 kMinimumPixels = 12'000'000;
    static constexpr qsizetype kListCap = 200;

    struct State {
        PhotoAuthorizationStatus authorization = PhotoAuthorizationStatus::notDetermined;
        QList<HighResolutionPhoto> candidates;
        qsizetype scannedCount = 0;
        QSet<QString> selectedIDs;
        bool showingDeleteConfirmation = false;
        bool isDeleting = false;
        bool isLoading = false;
        std::optional<ProcessingError> error;

        bool hasAccess() const { return PhotoAuthorizationStatuses::grantsAccess(authorization); }
    };

    explicit HighResolutionPhotoModel(std::shared_ptr<PhotoLibrary> library = nullptr,
                                      SettingsStore* settings = nullptr, QObject* parent = nullptr);

    const State& state() const { return m_state; }

    // The candidates of the newest images (given newest first).
    static QList<HighResolutionPhoto> candidatesAmong(const QList<PhotoAsset>& newestImages);

    // Each time the screen is shown, after access and after each deletion; and quietly
    // (`showLoading` false) when the library changed while the screen is open.
    void refreshCandidates(bool showLoading = true);
    void requestAccess();
    void toggle(const QString& id);
    void selectAll();
    void clearSelection();
    void askToDelete();
    void cancelDelete();
    void deleteSelected();
    void dismissError();

signals:
    void changed();

private:
    State m_state;
    std::shared_ptr<PhotoLibrary> m_library;
    SettingsStore* m_settings;
    quint64 m_refreshGeneration = 0;
};
