#pragma once

#include "Features/Organization/PhotoLibrary/AlbumSceneCleanupModel.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewItemRow.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>

class PhotoLibraryBulkSelectionControls;
class PhotoLibraryScanControlHeader;
class PhotoLibrarySafeDeleteBanner;
class PrimaryToolActionButton;
class QLabel;
class QPushButton;

// The cleanup screen of one scene, opened from a row of the photo library overview: the scan
// header, the found items with thumbnails, dates and video details, selection, preview and
// deletion after the screen's own confirmation. A thin view over AlbumSceneCleanupModel.
class AlbumSceneCleanupView : public QWidget {
    Q_OBJECT
public:
    explicit AlbumSceneCleanupView(AlbumSceneFilter filter, QWidget* parent = nullptr);
    // For tests: a model over another runner, library or settings.
    AlbumSceneCleanupView(AlbumSceneCleanupModel* model, QWidget* parent);

    // The overview builds its scene pages through this. The page carries the scene's raw
    // value in its "albumScene" property.
    static QWidget* create(AlbumSceneFilter filter, QWidget* parent = nullptr);

    // Title, subtitle and symbol of a scene's header card (the title is also the page's title).
    struct SceneText {
        QString title;
        QString subtitle;
        QString symbol;
    };
    static SceneText sceneText(AlbumSceneFilter filter);

    AlbumSceneCleanupModel& model() const { return *m_model; }
    // The confirmation while it is open.
    QMessageBox* confirmation() const { return m_confirmation; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void render();
    void renderRows();
    void renderConfirmation();
    QString confirmationMessage() const;

    AlbumSceneCleanupModel* m_model;
    PhotoLibrarySafeDeleteBanner* m_banner = nullptr;
    QWidget* m_accessSection = nullptr;
    PrimaryToolActionButton* m_accessButton = nullptr;
    QWidget* m_contentSection = nullptr;
    PhotoLibraryScanControlHeader* m_header = nullptr;
    QLabel* m_failure = nullptr;
    QWidget* m_listSection = nullptr;
    QLabel* m_listTitle = nullptr;
    PhotoLibraryBulkSelectionControls* m_bulk = nullptr;
    std::unique_ptr<PhotoReviewItemList> m_rows;
    QPushButton* m_deleteButton = nullptr;
    QWidget* m_empty = nullptr;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QWidget> m_errorView;
    QPointer<QWidget> m_preview;
    bool m_bannerWasShown = false;
};
