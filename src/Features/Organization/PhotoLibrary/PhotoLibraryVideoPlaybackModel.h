#pragma once

#include "Features/Organization/PhotoLibrary/VideoPlayer.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// The state of the video preview page: loading the library's movie, playing, pausing,
// replaying, muting, scrubbing, the controls that hide 3.5 s after playback starts, and what
// happens when the page stops being current or leaves the screen. The page's widgets render
// this state and forward taps and track drags to it; the movie itself plays in a
// `VideoPlayer` that the page makes for each loaded item. GUI thread only.
class PhotoLibraryVideoPlaybackModel : public QObject {
    Q_OBJECT
public:
    // Makes a player for a movie file; nothing when no player can be made.
    using PlayerFactory = std::function<std::unique_ptr<VideoPlayer>(const QUrl& movie)>;
    // What the page shows, decided in this order: a player, loading, a load error, nothing.
    enum class Phase { ready, loading, failed, empty };

    static constexpr int kControlsHideDelayMs = 3500;
    // Progress never divides by less than this many seconds, so very short videos fill sanely.
    static constexpr double kMinimumProgressDivisor = 0.1;
    static constexpr double kKnobDiameter = 12;
    static constexpr double kScrubbingKnobDiameter = 16;

    PhotoLibraryVideoPlaybackModel(PhotoAsset asset, bool isActive, PlayerFactory makePlayer,
                                   QObject* parent = nullptr);
    ~PhotoLibraryVideoPlaybackModel() override;

    const PhotoAsset& asset() const { return m_asset; }
    VideoPlayer* player() const { return m_player.get(); }
    bool isActive() const { return m_isActive; }
    bool isPlaying() const { return m_isPlaying; }
    bool isMuted() const { return m_isMuted; }
    double currentTime() const { return m_currentTime; }
    double duration() const { return m_duration; }
    bool isScrubbing() const { return m_isScrubbing; }
    double scrubTime() const { return m_scrubTime; }
    bool wasPlayingBeforeScrub() const { return m_wasPlayingBeforeScrub; }
    bool showControls() const { return m_showControls; }
    bool didReachEnd() const { return m_didReachEnd; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& loadError() const { return m_loadError; }

    Phase phase() const;
    // The big button in the middle shows while the controls do or playback is not running.
    bool showsCentralButton() const { return m_showControls || !m_isPlaying; }
    // The position the bar shows: under the finger while scrubbing, else the player's.
    double displayedTime() const { return m_isScrubbing ? m_scrubTime : m_currentTime; }
    QString centralButtonSymbol() const;
    QString playButtonSymbol() const;
    QString muteButtonSymbol() const;
    // How long the latest change of `showControls` should animate, in milliseconds (0: none).
    int controlsAnimationMs() const { return m_controlsAnimationMs; }

    // Share of the track to fill for a time: 0 for negative or undefined times, else time over
    // the duration (at least 0.1 s); an undefined duration fills nothing.
    static double progress(double time, double duration);
    // The filled width on a track `trackWidth` wide, between 0 and the track width.
    static double filledWidth(double trackWidth, double time, double duration);
    // How far right the knob is drawn: its centre on the end of the fill, never left of 0.
    static double knobOffset(double filledWidth, bool isScrubbing);

    // Asks the library for the movie; the answer arrives later on the GUI thread.
    void loadVideo();
    // The page left the screen: stop and drop the player; a later answer to a running load
    // is dropped too.
    void cleanup();
    void togglePlayPause();
    void toggleMute();
    void handleScreenTap();
    void scheduleControlsHide();
    // `location` is the horizontal position on the track, in the track's coordinates.
    void handleScrubChange(double location, double trackWidth);
    void handleScrubEnd(double location, double trackWidth);
    // Whether the page is the pager's current one; losing that pauses and shows the controls.
    void setActive(bool active);

    bool isControlsHidePending() const { return m_controlsTimer.isActive(); }
    // Runs the pending auto-hide now, as if its delay had passed.
    void fireControlsHideForTesting();

signals:
    // Any state above changed.
    void changed();
    // A player was made or dropped (the page attaches or detaches its picture).
    void playerChanged();

private:
    void receivePlayerItem(quint64 generation, bool startPlaying, const PhotoPlayerItemResult& result);
    void failLoad(const std::optional<QString>& error);
    void handleTimeReport(double seconds);
    void handleEnd();
    void startPlayback();
    void setShowControls(bool shown, int animationMs);
    void cancelControlsHide();
    void hideControlsIfPlaying();
    void releasePlayer(bool deferDestruction);
    // Runs `work` only if the player `serial` is still the one in use.
    std::function<void()> forCurrentPlayer(std::function<void()> work, std::function<void()> otherwise = {});

    PhotoAsset m_asset;
    bool m_isActive;
    PlayerFactory m_makePlayer;
    std::unique_ptr<VideoPlayer> m_player;
    quint64 m_playerSerial = 0;
    quint64 m_loadGeneration = 0;

    bool m_isPlaying = false;
    bool m_isMuted = false;
    double m_currentTime = 0;
    double m_duration = 0;
    bool m_isScrubbing = false;
    double m_scrubTime = 0;
    bool m_wasPlayingBeforeScrub = false;
    bool m_showControls = true;
    bool m_didReachEnd = false;
    bool m_isLoading = true;
    std::optional<QString> m_loadError;
    int m_controlsAnimationMs = 0;
    QTimer m_controlsTimer;
};
