#pragma once

#include "Core/Services/CancellationToken.h"
#include "Features/Organization/PhotoLibrary/AlbumSceneAsset.h"
#include "Features/Organization/PhotoLibrary/AlbumSceneFilter.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetLoader.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgress.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanTask.h"

#include <QFuture>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

class SettingsStore;

// The resumable scan of one cleanup scene. It walks the scene's source newest first in
// windows of 500 items, keeps the hits, and after every window stores the progress and the
// merged hits, so a pause, a closed screen or a quit loses at most the window under way.
//
// One runner per scene lives as long as the program (`shared`): a screen only attaches to it,
// so leaving the screen does not stop a scan, and a screen opened again while it runs shows
// its progress instead of starting a second scan of the same task. Progress is kept in the
// library's sequence numbers, so photos added after a finished scan, whatever their dates,
// are exactly the ones a resumed scan reads.
//
// Lives on the GUI thread; the windows are read on a worker thread.
class AlbumSceneScanRunner : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kWindowSize = 500;

    // What the screen shows of the saved scan when it appears.
    struct Saved {
        PhotoLibraryScanProgress progress; // against the library as it is now
        QList<AlbumSceneAsset> assets;     // display order, still in the scene
        bool libraryReadable = true;
    };

    // Without a library or settings the shared ones are used.
    explicit AlbumSceneScanRunner(AlbumSceneFilter scene, std::shared_ptr<PhotoLibrary> library = nullptr,
                                  SettingsStore* settings = nullptr, QObject* parent = nullptr);
    // Stops a running scan and waits for its worker.
    ~AlbumSceneScanRunner() override;

    static AlbumSceneScanRunner& shared(AlbumSceneFilter scene);

    AlbumSceneFilter scene() const { return m_scene; }
    PhotoLibraryScanTask task() const;
    PhotoLibraryAssetLoader& loader() { return *m_loader; }

    bool isScanning() const { return m_scanning; }
    // What the last window (or the start of the running scan) left; meaningful once `hasRun`.
    const PhotoLibraryScanProgress& progress() const { return m_progress; }
    const QList<AlbumSceneAsset>& assets() const { return m_assets; }
    // A scan ran in this process since the last rescan, so `progress` and `assets` are current.
    bool hasRun() const { return m_hasRun; }
    // Why the last scan stopped early (the library could no longer be read); empty otherwise.
    const std::optional<QString>& failure() const { return m_failure; }

    // Reads the saved progress and hits against the library as it is now; drops hits the
    // library no longer has and, for recent screenshots, those past the 30 days. Blocking:
    // call it off the GUI thread.
    Saved readSaved() const;

    // Starts a scan; nothing when one runs (a second press never starts a second scan).
    void start();
    // Stops the running scan at its next check; the window under way is dropped.
    void pause();
    // Forgets the saved progress and hits and scans from the start.
    void rescan();
    // Deleted items: they leave the list at once, also if a window read before the deletion
    // delivers them later.
    void forget(const QSet<QString>& ids);

    // Waits for the worker (tests).
    void waitForWorker();

    // Items found so far with a new window: a window item replaces a found item of the same id.
    static QList<AlbumSceneAsset> merge(const QList<AlbumSceneAsset>& found, const QList<AlbumSceneAsset>& batch);
    // Newest first; undated items last; equal dates keep their order.
    static QList<AlbumSceneAsset> displayOrder(QList<AlbumSceneAsset> assets);

signals:
    // Scanning flag, progress or list changed.
    void updated();

private:
    void run(quint64 generation, quint64 runToken, CancellationToken token);
    void deliver(quint64 generation, const PhotoLibraryScanProgress& progress, const QList<AlbumSceneAsset>& assets);
    void end(quint64 generation, const std::optional<QString>& failure);
    QList<AlbumSceneAsset> withoutForgotten(QList<AlbumSceneAsset> assets) const;

    AlbumSceneFilter m_scene;
    std::shared_ptr<PhotoLibrary> m_library;
    SettingsStore* m_settings;
    std::unique_ptr<PhotoLibraryAssetLoader> m_loader;

    bool m_scanning = false;
    bool m_hasRun = false;
    PhotoLibraryScanProgress m_progress;
    QList<AlbumSceneAsset> m_assets;
    std::optional<QString> m_failure;
    QSet<QString> m_forgotten;
    // Results of a superseded run carry an older generation and are dropped.
    quint64 m_generation = 0;
    quint64 m_registryToken = 0;
    CancellationToken m_token;
    QList<QFuture<void>> m_workers;
};
