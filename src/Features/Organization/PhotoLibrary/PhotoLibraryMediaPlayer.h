#pragma once

#include "Features/Organization/PhotoLibrary/VideoPlayer.h"

#include <QObject>
#include <QUrl>

#include <memory>

class PlayerLayerView;
class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

// A library movie in Qt's media player, its frames sent to a video sink. Reports reach the
// observers from the event loop (queued), so they never run inside a call of the page.
class PhotoLibraryMediaPlayer : public QObject, public VideoPlayer {
    Q_OBJECT
public:
    // Whether Qt has a media backend here. Without one, Qt's media objects cannot even be
    // made (it stops the program), so this looks for the backend plugins instead.
    static bool backendAvailable();
    // A player showing its frames in `view`; nothing when this machine has no media backend.
    static std::unique_ptr<PhotoLibraryMediaPlayer> make(const QUrl& movie, PlayerLayerView* view);

    PhotoLibraryMediaPlayer(const QUrl& movie, QVideoSink* sink);
    ~PhotoLibraryMediaPlayer() override;

    QMediaPlayer* mediaPlayer() const { return m_player; }

    void play() override;
    void pause() override;
    void seek(double seconds, std::function<void()> completion) override;
    void setMuted(bool muted) override;
    void setObservers(Observers observers) override;

private:
    QMediaPlayer* m_player;
    QAudioOutput* m_audio = nullptr;
    Observers m_observers;
    bool m_failed = false;
};
