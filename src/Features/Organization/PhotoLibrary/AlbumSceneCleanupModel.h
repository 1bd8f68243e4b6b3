#pragma once

#include "Features/Organization/PhotoLibrary/AlbumSceneAsset.h"
#include "Features/Organization/PhotoLibrary/AlbumSceneFilter.h"
#include "Features/Organization/PhotoLibrary/AlbumSceneScanRunner.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryPreviewItem.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgress.h"
#include "Features/Organization/PhotoLibrary/PhotoSelectionReviewModel.h"

#include <QPointer>

#include <memory>
#include <optional>

// The scene cleanup screen without its widgets: access, the saved and running scan of its
// scene, the found items, the selection with its measured size, the confirmation, the
// deletion with its banner, the preview and the error. Every change emits `changed`; the
// view redraws from `state()`. Lives on the GUI thread.
class AlbumSceneCleanupModel : public PhotoSelectionReviewModel {
    Q_OBJECT
public:
    static constexpr const char* kToolID = "album-scene-cleanup";

    struct State : PhotoSelectionState {
        AlbumSceneFilter filter = AlbumSceneFilter::screenRecordings;
        QList<AlbumSceneAsset> assets;
        qint64 estimatedBytes = 0;
        bool isScanning = false;
        PhotoLibraryScanProgress scanProgress;
        bool didScan = false;
        qint64 currentTotalCount = 0;
        bool showingDeleteConfirmation = false;
        std::optional<PhotoLibraryPreviewItem> previewingItem;
        bool showSafeDeleteBanner = false;
        int lastDeletedCount = 0;
        qint64 lastDeletedBytes = 0;
        // Why the last scan stopped before the end (the library folder went away); cleared by a new scan.
        std::optional<QString> scanFailure;
        // Reading the saved scan when the screen appears.
        bool isRestoring = false;
    };

    // Without a runner the program's runner of the scene is used; without a library or
    // settings the shared ones.
    explicit AlbumSceneCleanupModel(AlbumSceneFilter filter, AlbumSceneScanRunner* runner = nullptr,
                                    std::shared_ptr<PhotoLibrary> library = nullptr, SettingsStore* settings = nullptr,
                                    QObject* parent = nullptr);

    const State& state() const { return m_state; }
    AlbumSceneScanRunner& runner() const { return *m_runner; }

    // Each time the screen is shown: the saved scan (or the running one) without scanning.
    void appear();
    // Start or continue; while a scan runs, the same press stops it.
    void startOrResume();
    void pause();
    void rescan();

    void selectAll();
    // The preview writes its marks straight into the selection.
    void setSelection(const QSet<QString>& ids);

    void openPreview(const QString& id);
    void closePreview();
    // Nothing to confirm while the selection is empty.
    void askToDelete();
    void cancelDelete();
    // The confirmation's destructive action.
    void deleteSelected();
    void dismissBanner();

protected:
    PhotoSelectionState& selection() override { return m_state; }
    void accessAnswered() override;
    void selectionChanged() override;
    void libraryChanged() override;

private:
    // Reads the saved scan against the library as it is now; `showRestoring` shows the
    // reading state meanwhile (not for a re-read after the library changed).
    void restoreSaved(bool showRestoring);
    void adoptRunner();

    State m_state;
    QPointer<AlbumSceneScanRunner> m_runner;
    bool m_appeared = false;
};
