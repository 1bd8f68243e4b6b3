#pragma once

#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QWidget>

class PlayerLayerView;
class QMediaPlayer;
class QPushButton;
class ZoomablePhotoLibraryAsset;

// The Live Photo page of the preview. Until the library delivers the Live Photo it shows the
// zoomable still; then the still with the movie played once over it, muted, back to the still
// at the movie's end. A click on the photo or the "LIVE" badge plays it again. Every press and
// every delivery raises a trigger; a trigger the page has not acted on plays the movie once,
// as soon as the page is the current one (only the current page plays). The Live Photo is
// requested each time the page is put on screen; a failed request leaves the still and badge.
class PhotoLibraryLivePhotoPreviewView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTargetSide = 2048;

    PhotoLibraryLivePhotoPreviewView(PhotoAsset asset, QString identifier, bool isActive = true,
                                     QWidget* parent = nullptr);
    ~PhotoLibraryLivePhotoPreviewView() override;

    QString identifier() const { return m_identifier; }
    void setActive(bool active);
    bool isActive() const { return m_isActive; }

    bool hasLivePhoto() const { return m_livePhoto.has_value(); }
    // Raised by each delivery, click and badge press.
    int playbackTrigger() const { return m_playbackTrigger; }
    // The trigger value that last started the movie.
    int lastTrigger() const { return m_lastTrigger; }
    // How many times the movie was started.
    int playbackStarts() const { return m_playbackStarts; }
    bool isPlayingMovie() const { return m_playingMovie; }
    ZoomablePhotoLibraryAsset* stillPage() const { return m_still; }

    // Asks the library for the Live Photo (the page does this each time it is shown).
    void loadLivePhoto();
    // What a click on the photo or the badge does.
    void requestPlayback();

signals:
    void livePhotoLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void receiveLivePhoto(const std::optional<PhotoLivePhoto>& livePhoto);
    // Plays the movie when the trigger moved on and the page is current.
    void updatePlayback();
    void startMovie();
    void stopMovie();
    void layoutChildren();

    PhotoAsset m_asset;
    QString m_identifier;
    bool m_isActive;
    std::optional<PhotoLivePhoto> m_livePhoto;
    int m_playbackTrigger = 0;
    int m_lastTrigger = 0;
    int m_playbackStarts = 0;
    bool m_playingMovie = false;

    ZoomablePhotoLibraryAsset* m_still;
    PlayerLayerView* m_movieLayer;
    QMediaPlayer* m_player = nullptr;
    QPushButton* m_badge;
    bool m_pressed = false;
    QPointF m_pressPosition;
};
