/*
 * Holds the playback state of one video page: loading, play and pause, mute, scrubbing and the
 * fading controls. loadVideo asks the library for the video, receivePlayerItem builds a player
 * from the answer and wires its observers, and those reports and the user's actions then change
 * the state and announce it through changed. Answers can arrive late, so two counters guard them:
 * m_loadGeneration for library answers and m_playerSerial for player reports and finished seeks.
 * Code that swaps or drops the player goes through releasePlayer, which silences it first.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryVideoPlaybackModel.h"

#include "Core/Localization/AppLocalization.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kPauseAnimationMs = 200;
constexpr int kEndAnimationMs = 200;
constexpr int kTapAnimationMs = 250;
constexpr int kHideAnimationMs = 300;
constexpr int kScrubAnimationMs = 150;

// Where on the track the finger is, as a share of its width.
double trackFraction(double location, double trackWidth)
{
    // Clamping would let NaN through, so a position that is not finite counts as the start of the
    // track.
    if (!std::isfinite(location))
        return 0;
    // On a track 200 wide, 150 gives 0.75, while -20 gives 0 and 260 gives 1, so a finger that
    // leaves the track stays at its nearest end.
    return std::clamp(location / trackWidth, 0.0, 1.0);
}
} // namespace

PhotoLibraryVideoPlaybackModel::PhotoLibraryVideoPlaybackModel(PhotoAsset asset, bool isActive,
                                                               PlayerFactory makePlayer, QObject* parent)
    : QObject(parent), m_asset(std::move(asset)), m_isActive(isActive), m_makePlayer(std::move(makePlayer))
{
    // Starting a running timer begins its interval again, so each scheduleControlsHide call gives
    // the controls the full delay.
    m_controlsTimer.setSingleShot(true);
    m_controlsTimer.setInterval(kControlsHideDelayMs);
    connect(&m_controlsTimer, &QTimer::timeout, this, &PhotoLibraryVideoPlaybackModel::hideControlsIfPlaying);
}

PhotoLibraryVideoPlaybackModel::~PhotoLibraryVideoPlaybackModel()
{
    // Detaches the player before the members are torn down, so it has no observer left to call
    // while it is being destroyed.
    if (m_player)
        m_player->setObservers({});
}

PhotoLibraryVideoPlaybackModel::Phase PhotoLibraryVideoPlaybackModel::phase() const
{
    // The order matters: a player left from an earlier load keeps the page ready while a new load
    // runs, and an error counts only without a player.
    if (m_player)
        return Phase::ready;
    if (m_isLoading)
        return Phase::loading;
    if (m_loadError)
        return Phase::failed;
    return Phase::empty;
}

QString PhotoLibraryVideoPlaybackModel::centralButtonSymbol() const
{
    if (m_didReachEnd)
        return QStringLiteral("arrow.counterclockwise.circle.fill");
    return m_isPlaying ? QStringLiteral("pause.circle.fill") : QStringLiteral("play.circle.fill");
}

QString PhotoLibraryVideoPlaybackModel::playButtonSymbol() const
{
    if (m_didReachEnd)
        return QStringLiteral("arrow.counterclockwise");
    return m_isPlaying ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QString PhotoLibraryVideoPlaybackModel::muteButtonSymbol() const
{
    return m_isMuted ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill");
}

double PhotoLibraryVideoPlaybackModel::progress(double time, double duration)
{
    // Has no upper limit for a time beyond the duration; filledWidth does the capping.
    if (std::isnan(time) || time < 0 || std::isnan(duration))
        return 0;
    return time / std::max(duration, kMinimumProgressDivisor);
}

double PhotoLibraryVideoPlaybackModel::filledWidth(double trackWidth, double time, double duration)
{
    // Written as a negation so that NaN is refused along with zero and negative widths.
    if (!(trackWidth > 0))
        return 0;
    // A progress of 0.25 on a track 200 wide fills 50.
    return std::clamp(trackWidth * progress(time, duration), 0.0, trackWidth);
}

double PhotoLibraryVideoPlaybackModel::knobOffset(double filledWidth, bool isScrubbing)
{
    const double radius = (isScrubbing ? kScrubbingKnobDiameter : kKnobDiameter) / 2;
    // Gives the knob's leading edge, so that its centre sits at the end of the fill. With a radius
    // of 6, a fill of 50 puts it at 44, and a fill of 4 leaves it at 0 instead of outside the
    // track.
    return std::max(filledWidth - radius, 0.0);
}

void PhotoLibraryVideoPlaybackModel::loadVideo()
{
    m_isLoading = true;
    m_loadError.reset();
    // Each load gets a new number, so the answer to an earlier one no longer matches in
    // receivePlayerItem.
    const quint64 generation = ++m_loadGeneration;
    // Taken when the load starts, and checked together with the state on arrival. A page that
    // becomes active only during the load therefore gets its player paused.
    const bool startPlaying = m_isActive;
    emit changed();

    // The handler may run on any thread, even inside this call: continue from the event loop,
    // and only while this page still exists.
    QPointer<PhotoLibraryVideoPlaybackModel> self(this);
    PhotoLibrary::shared()->requestPlayerItem(m_asset,
                                              [self, generation, startPlaying](const PhotoPlayerItemResult& result) {
                                                  // Posted to the application object because the page
                                                  // may be gone by now; self is tested only once the
                                                  // queued call runs.
                                                  QMetaObject::invokeMethod(
                                                      QCoreApplication::instance(),
                                                      [self, generation, startPlaying, result] {
                                                          if (self)
                                                              self->receivePlayerItem(generation, startPlaying, result);
                                                      },
                                                      Qt::QueuedConnection);
                                              });
}

void PhotoLibraryVideoPlaybackModel::receivePlayerItem(quint64 generation, bool startPlaying,
                                                       const PhotoPlayerItemResult& result)
{
    // A clean-up or a newer load came first: this answer belongs to nobody.
    if (generation != m_loadGeneration)
        return;
    // An empty URL and a factory that yields no player both end in failLoad, which also drops a
    // player kept from an earlier load.
    if (result.url.isEmpty()) {
        failLoad(result.error);
        return;
    }
    std::unique_ptr<VideoPlayer> player = m_makePlayer ? m_makePlayer(result.url) : nullptr;
    if (!player) {
        failLoad(std::nullopt);
        return;
    }
    // This runs from a queued call, not from a player's observer, so the old player can be
    // destroyed at once.
    releasePlayer(false);
    m_player = std::move(player);
    const quint64 serial = ++m_playerSerial;
    m_player->setMuted(m_isMuted);
    if (m_asset.duration > 0)
        m_duration = m_asset.duration;
    m_isLoading = false;

    QPointer<PhotoLibraryVideoPlaybackModel> self(this);
    // Observers act only while the page exists and still holds the player they were made for; a
    // report from a replaced player carries an old serial and is ignored.
    auto current = [self, serial] { return self && self->m_player && self->m_playerSerial == serial; };
    VideoPlayer::Observers observers;
    observers.time = [self, current](double seconds) {
        if (current())
            self->handleTimeReport(seconds);
    };
    observers.end = [self, current] {
        if (current())
            self->handleEnd();
    };
    observers.duration = [self, current](double seconds) {
        // The asset's own duration wins when it is known; the player's figure is used only when
        // the asset gives none.
        if (current() && !(self->m_asset.duration > 0)) {
            self->m_duration = seconds;
            emit self->changed();
        }
    };
    observers.failure = [self, current](const std::optional<QString>& error) {
        if (current())
            self->failLoad(error);
    };
    m_player->setObservers(std::move(observers));
    emit playerChanged();

    // Only the current page plays; one that stopped being current meanwhile waits paused.
    if (startPlaying && m_isActive)
        startPlayback();
    emit changed();
}

void PhotoLibraryVideoPlaybackModel::failLoad(const std::optional<QString>& error)
{
    // Read before releasePlayer empties m_player, as it decides whether playerChanged is due.
    const bool hadPlayer = m_player != nullptr;
    // The player may be the one reporting the failure: let its call return first.
    releasePlayer(true);
    m_isPlaying = false;
    cancelControlsHide();
    m_loadError =
        error && !error->isEmpty() ? *error : AppLocalization::string(QStringLiteral("photo.video-load-failed"));
    m_isLoading = false;
    if (hadPlayer)
        emit playerChanged();
    emit changed();
}

void PhotoLibraryVideoPlaybackModel::cleanup()
{
    const bool hadPlayer = m_player != nullptr;
    if (m_player)
        m_player->pause();
    releasePlayer(false);
    // Nothing plays without a player; a page back on screen starts again from a fresh load.
    m_isPlaying = false;
    cancelControlsHide();
    // Makes an answer still on its way stale, so receivePlayerItem cannot bring a player back
    // after the clean-up.
    ++m_loadGeneration;
    if (hadPlayer)
        emit playerChanged();
    emit changed();
}

// With deferDestruction the player outlives the current call, which is needed when that call comes
// from the player itself; otherwise it is destroyed on the spot.
void PhotoLibraryVideoPlaybackModel::releasePlayer(bool deferDestruction)
{
    if (!m_player)
        return;
    m_player->setObservers({});
    if (!deferDestruction) {
        m_player.reset();
        return;
    }
    // m_player is empty from here on, so phase and the null checks see no player at once, while
    // the captured pointer keeps the object alive until the event loop runs the timer.
    std::shared_ptr<VideoPlayer> retired(m_player.release());
    QTimer::singleShot(0, this, [retired] {});
}

// Wraps the completion of a seek. With the page gone nothing runs; with the same player work runs;
// with another player or none, otherwise runs if given. A wrapper made at serial 3 takes the
// second path once a reload has raised it to 4. The check of self comes first, which lets callers
// capture a plain this in both functions.
std::function<void()> PhotoLibraryVideoPlaybackModel::forCurrentPlayer(std::function<void()> work,
                                                                       std::function<void()> otherwise)
{
    QPointer<PhotoLibraryVideoPlaybackModel> self(this);
    const quint64 serial = m_playerSerial;
    return [self, serial, work = std::move(work), otherwise = std::move(otherwise)] {
        if (!self)
            return;
        if (self->m_player && self->m_playerSerial == serial)
            work();
        else if (otherwise)
            otherwise();
    };
}

void PhotoLibraryVideoPlaybackModel::togglePlayPause()
{
    if (!m_player)
        return;
    if (m_didReachEnd) {
        // The end state is cleared only when the seek to 0 completes, so the replay symbol stays
        // until then. If the player is replaced first, the replay is dropped.
        m_player->seek(0, forCurrentPlayer([this] {
                           m_didReachEnd = false;
                           m_currentTime = 0;
                           startPlayback();
                           emit changed();
                       }));
        return;
    }
    if (m_isPlaying) {
        m_player->pause();
        m_isPlaying = false;
        cancelControlsHide();
        setShowControls(true, kPauseAnimationMs);
    } else {
        startPlayback();
    }
    emit changed();
}

// Needs a player, and leaves emitting changed to the caller.
void PhotoLibraryVideoPlaybackModel::startPlayback()
{
    m_player->play();
    m_isPlaying = true;
    scheduleControlsHide();
}

void PhotoLibraryVideoPlaybackModel::toggleMute()
{
    m_isMuted = !m_isMuted;
    // The choice lives in m_isMuted, so it can be made without a player; receivePlayerItem applies
    // it to the next one.
    if (m_player)
        m_player->setMuted(m_isMuted);
    emit changed();
}

void PhotoLibraryVideoPlaybackModel::handleScreenTap()
{
    setShowControls(!m_showControls, kTapAnimationMs);
    // Controls brought up by a tap fade again only during playback; when paused or scrubbing they
    // stay until the next tap.
    if (m_showControls && m_isPlaying && !m_isScrubbing)
        scheduleControlsHide();
    else
        cancelControlsHide();
    emit changed();
}

void PhotoLibraryVideoPlaybackModel::scheduleControlsHide()
{
    m_controlsTimer.start();
}

void PhotoLibraryVideoPlaybackModel::cancelControlsHide()
{
    m_controlsTimer.stop();
}

void PhotoLibraryVideoPlaybackModel::fireControlsHideForTesting()
{
    if (!m_controlsTimer.isActive())
        return;
    m_controlsTimer.stop();
    hideControlsIfPlaying();
}

void PhotoLibraryVideoPlaybackModel::hideControlsIfPlaying()
{
    // Checked again when the timer fires, because handleEnd leaves a pending timer running and the
    // controls must stay visible at the end.
    if (m_isPlaying && !m_isScrubbing) {
        setShowControls(false, kHideAnimationMs);
        emit changed();
    }
}

void PhotoLibraryVideoPlaybackModel::setShowControls(bool shown, int animationMs)
{
    // The duration changes only with the visibility. Pausing while the controls are already shown
    // does not replace the duration of the change that brought them up.
    if (m_showControls != shown)
        m_controlsAnimationMs = animationMs;
    m_showControls = shown;
}

void PhotoLibraryVideoPlaybackModel::handleScrubChange(double location, double trackWidth)
{
    if (!(trackWidth > 0) || !(m_duration > 0))
        return;
    // Only the first move of a drag notes whether the video was playing and pauses the player.
    // m_isPlaying itself is left alone, so the symbols do not flip during the drag.
    if (!m_isScrubbing) {
        m_isScrubbing = true;
        m_wasPlayingBeforeScrub = m_isPlaying;
        if (m_player)
            m_player->pause();
        cancelControlsHide();
        setShowControls(true, kScrubAnimationMs);
    }
    // At 150 on a track 200 wide, a 40-second video gives 30 seconds. m_currentTime keeps its
    // value until the drag ends.
    m_scrubTime = trackFraction(location, trackWidth) * m_duration;
    if (m_player)
        m_player->seek(m_scrubTime, {});
    emit changed();
}

void PhotoLibraryVideoPlaybackModel::handleScrubEnd(double location, double trackWidth)
{
    if (!(trackWidth > 0) || !(m_duration > 0)) {
        m_isScrubbing = false;
        emit changed();
        return;
    }
    const double target = trackFraction(location, trackWidth) * m_duration;
    m_currentTime = target;
    // Letting go at the right edge of a 40-second video gives a target of 40 and counts as the
    // end, so finish does not resume; letting go at 30 clears an earlier end.
    m_didReachEnd = target >= m_duration;
    // Scrubbing lasts until the seek is done, so that time reports cannot move the label back.
    auto finish = [this] {
        m_isScrubbing = false;
        if (m_wasPlayingBeforeScrub && !m_didReachEnd)
            startPlayback();
        emit changed();
    };
    // Used when there is no player to seek, or when it was replaced before the seek finished:
    // scrubbing ends and nothing is started.
    auto finishWithoutPlayer = [this] {
        m_isScrubbing = false;
        emit changed();
    };
    emit changed();
    if (m_player)
        m_player->seek(target, forCurrentPlayer(finish, finishWithoutPlayer));
    else
        finishWithoutPlayer();
}

void PhotoLibraryVideoPlaybackModel::setActive(bool active)
{
    if (active == m_isActive)
        return;
    m_isActive = active;
    // Only leaving the page acts on the player. Becoming active does not start playback, which is
    // left to togglePlayPause or a new load.
    if (!active) {
        if (m_player)
            m_player->pause();
        m_isPlaying = false;
        cancelControlsHide();
        setShowControls(true, 0);
    }
    emit changed();
}

void PhotoLibraryVideoPlaybackModel::handleTimeReport(double seconds)
{
    // A value that is not finite is skipped, so the last good time stays.
    if (m_isScrubbing || !std::isfinite(seconds))
        return;
    m_currentTime = seconds;
    emit changed();
}

void PhotoLibraryVideoPlaybackModel::handleEnd()
{
    m_isPlaying = false;
    // Turns the next togglePlayPause into a replay from 0; a scrub that ends before the duration
    // clears it too.
    m_didReachEnd = true;
    setShowControls(true, kEndAnimationMs);
    emit changed();
}
