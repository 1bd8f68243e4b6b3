#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryVideoPlaybackModel.h"

#include <QWidget>

class PhotoLibraryThumbnail;
class PlayerLayerView;
class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;

// The video page of the preview: the library's movie on black with a big play / pause /
// replay button in the middle and a floating bar (play button, elapsed time, scrub track,
// total time, mute). The controls hide 3.5 s after playback starts and come back with a click
// on the video. While the movie loads the page shows the dimmed still with a spinner; when it
// cannot be loaded or played, a warning with the reason and a retry button. The movie loads
// each time the page is put on screen and is dropped when the page leaves it; it starts by
// itself only on the current page.
class PhotoLibraryVideoPreviewView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLoadingTargetSide = 1024;

    PhotoLibraryVideoPreviewView(PhotoAsset asset, QString identifier, bool isActive, QWidget* parent = nullptr);
    ~PhotoLibraryVideoPreviewView() override;

    QString identifier() const { return m_identifier; }
    void setActive(bool active);
    PhotoLibraryVideoPlaybackModel* model() const { return m_model; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class CentralButton;
    class ScrubTrack;
    class LoadingBox;
    class ControlsBar;

    void buildControlsBar();
    void buildFailure();
    void render();
    void layoutChildren();
    void setBarShown(bool shown, int animationMs);

    QString m_identifier;
    PhotoLibraryVideoPlaybackModel* m_model;
    PlayerLayerView* m_playerLayer;
    CentralButton* m_centralButton;
    ControlsBar* m_bar;
    QToolButton* m_playButton;
    QLabel* m_elapsedLabel;
    ScrubTrack* m_track;
    QLabel* m_totalLabel;
    QToolButton* m_muteButton;
    PhotoLibraryThumbnail* m_loadingThumbnail;
    LoadingBox* m_loadingBox;
    QWidget* m_failure;
    QLabel* m_errorLabel;
    QPushButton* m_retryButton;
    QVariantAnimation* m_barAnimation;
    double m_barAppearance = 1.0; // 0 hidden … 1 shown
    bool m_barShown = true;
};
