/*
 * Checks the state a video page keeps from load to cleanup: its phase, playback, visible controls,
 * scrubbing, replay, mute and errors. Two test doubles stand at its edges: ScriptedLibrary holds
 * back the answers to load requests, and FakeVideoPlayer holds back seek completions, so a test
 * decides when things happen. A test usually starts from loadedPage(), drives the model's methods
 * or the player's observers, then reads the model and the player's log. The delayed hiding of the
 * controls is fired by hand, so no test waits for a clock.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryVideoPlaybackModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/VideoPlaybackProgressHelper.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Support/FakePhotoLibrary.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Records what the page asks of it; the test reports times, the end, failures and finishes
// seeks when it chooses.
class FakeVideoPlayer : public VideoPlayer {
public:
    // Shared between the player and the test, so the counts and the destroyed flag can still be
    // read after the model has let the player go.
    struct Log {
        int plays = 0;
        int pauses = 0;
        // Target positions in seconds, in the order of the calls.
        QList<double> seeks;
        // Completions wait here until finishSeeks() runs them. As part of the log they outlive the
        // player, so a seek can finish after its player is gone.
        QList<std::function<void()>> pendingSeeks;
        // Empty until setMuted() is called, which tells a state that was not set from one set to
        // false.
        std::optional<bool> muted;
        bool playing = false;
        bool destroyed = false;
    };
    explicit FakeVideoPlayer(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    ~FakeVideoPlayer() override { m_log->destroyed = true; }

    void play() override { ++m_log->plays, m_log->playing = true; }
    void pause() override { ++m_log->pauses, m_log->playing = false; }
    void seek(double seconds, std::function<void()> completion) override
    {
        m_log->seeks << seconds;
        // A seek without a completion is logged but leaves nothing to finish.
        if (completion)
            m_log->pendingSeeks << completion;
    }
    void setMuted(bool muted) override { m_log->muted = muted; }
    void setObservers(Observers observers) override { m_observers = std::move(observers); }

    // Public so that a test can act as the media backend and report a time, a duration, the end or
    // a failure.
    Observers m_observers;

private:
    std::shared_ptr<Log> m_log;
};

// A library whose player-item answers the test delivers, late if it likes.
class ScriptedLibrary : public FakePhotoLibrary {
public:
    // Stores the handler and returns without answering, so a page stays in its loading phase until
    // deliver() is called.
    void requestPlayerItem(const PhotoAsset&, std::function<void(const PhotoPlayerItemResult&)> handler) override
    {
        ++requests;
        pending << handler;
    }
    // Answers the oldest open request first, which lets a test deliver an outdated answer ahead of
    // the current one. Events are processed afterwards so that a result passed on through the
    // event loop has arrived on return.
    void deliver(const PhotoPlayerItemResult& result)
    {
        // On failure this leaves deliver() alone; the calling test carries on.
        ASSERT_FALSE(pending.isEmpty());
        pending.takeFirst()(result);
        QCoreApplication::processEvents();
    }
    int requests = 0;
    QList<std::function<void(const PhotoPlayerItemResult&)>> pending;
};

// A successful answer: a URL and no error text. No file has to exist at that path, because the
// fake player opens nothing.
PhotoPlayerItemResult movie()
{
    return {QUrl::fromLocalFile(QStringLiteral("/library/clip.mp4")), std::nullopt};
}

class PhotoLibraryVideoPlaybackModelTest : public ::testing::Test {
protected:
    void SetUp() override { PhotoLibrary::setShared(m_library); }
    void TearDown() override { PhotoLibrary::setShared(nullptr); }

    // A page for a 20-second video; every player it makes is logged in `players`.
    std::unique_ptr<PhotoLibraryVideoPlaybackModel> page(bool active, double duration = 20)
    {
        PhotoAsset asset;
        asset.localIdentifier = QStringLiteral("video-1");
        asset.mediaType = PhotoAssetMediaType::video;
        asset.duration = duration;
        // Runs when the model makes a player, not when the page is built, so `players` stays empty
        // until a video arrives. It captures the fixture, which therefore has to outlive the page.
        return std::make_unique<PhotoLibraryVideoPlaybackModel>(asset, active, [this](const QUrl& url) {
            EXPECT_EQ(url, movie().url);
            players << std::make_shared<FakeVideoPlayer::Log>();
            auto player = std::make_unique<FakeVideoPlayer>(players.last());
            lastPlayer = player.get();
            return player;
        });
    }

    // A page whose video has loaded.
    std::unique_ptr<PhotoLibraryVideoPlaybackModel> loadedPage(bool active, double duration = 20)
    {
        auto model = page(active, duration);
        model->loadVideo();
        m_library->deliver(movie());
        // Tests use players[0] and lastPlayer straight after this call, so the player must exist
        // by now.
        EXPECT_EQ(model->phase(), PhotoLibraryVideoPlaybackModel::Phase::ready);
        return model;
    }

    void finishSeeks()
    {
        // Goes through the logs and not the live players, so completions of dropped players run
        // too. Each one is taken off its list before it is called, and the list is checked anew
        // afterwards in case the completion started another seek.
        for (const auto& log : players)
            while (!log->pendingSeeks.isEmpty())
                log->pendingSeeks.takeFirst()();
    }

    std::shared_ptr<ScriptedLibrary> m_library = std::make_shared<ScriptedLibrary>();
    // In order of creation: players[1] belongs to a reload or to a second page.
    QList<std::shared_ptr<FakeVideoPlayer::Log>> players;
    // Not owned. It is valid while the model keeps that player, and it moves on whenever another
    // player is made.
    FakeVideoPlayer* lastPlayer = nullptr;
};

} // namespace

TEST_F(PhotoLibraryVideoPlaybackModelTest, LoadWhileCurrentPlaysAndHidesControlsLater)
{
    auto model = page(true);
    EXPECT_EQ(model->phase(), PhotoLibraryVideoPlaybackModel::Phase::loading);
    model->loadVideo();
    EXPECT_EQ(m_library->requests, 1);
    m_library->deliver(movie());

    ASSERT_EQ(players.size(), 1);
    // Being active when the video arrives is enough to start it; no tap was made.
    EXPECT_EQ(players[0]->plays, 1);
    // Comparing with false also fails on an empty value, so the model must have set the sound
    // state on the new player itself.
    EXPECT_EQ(players[0]->muted, false);
    EXPECT_TRUE(model->isPlaying());
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->duration(), 20.0);
    EXPECT_TRUE(model->isControlsHidePending());
    EXPECT_TRUE(model->showControls());

    // Takes the place of the delay running out. During playback both the bar and the central
    // button go.
    model->fireControlsHideForTesting();
    EXPECT_FALSE(model->showControls());
    EXPECT_FALSE(model->showsCentralButton());
}

TEST_F(PhotoLibraryVideoPlaybackModelTest, LoadWhileNotCurrentStaysPausedAndBecomingCurrentDoesNotStart)
{
    auto model = loadedPage(false);
    EXPECT_EQ(players[0]->plays, 0);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_FALSE(model->isControlsHidePending());
    EXPECT_TRUE(model->showsCentralButton());
    EXPECT_EQ(model->centralButtonSymbol(), QStringLiteral("play.circle.fill"));

    // Autoplay is decided when the video arrives, so a later change to active leaves a paused page
    // alone.
    model->setActive(true);
    EXPECT_EQ(players[0]->plays, 0);
    EXPECT_FALSE(model->isPlaying());
}

TEST_F(PhotoLibraryVideoPlaybackModelTest, LosingCurrentStatusPausesAndShowsControls)
{
    auto model = loadedPage(true);
    // The controls are hidden first; otherwise the check that they come back would pass without
    // the model doing anything.
    model->fireControlsHideForTesting();
    ASSERT_FALSE(model->showControls());

    model->setActive(false);
    EXPECT_EQ(players[0]->pauses, 1);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_TRUE(model->showControls());
    // No animation on this path, unlike the 150 ms when a scrub starts and the 200 ms at the
    // natural end.
    EXPECT_EQ(model->controlsAnimationMs(), 0);
    EXPECT_FALSE(model->isControlsHidePending());
}

TEST_F(PhotoLibraryVideoPlaybackModelTest, TapsShowAndHideControlsAndRescheduleTheHide)
{
    auto model = loadedPage(true);
    model->fireControlsHideForTesting();
    ASSERT_FALSE(model->showControls());

    // Playing with hidden controls: a tap shows them and schedules the hide again.
    model->handleScreenTap();
    EXPECT_TRUE(model->showControls());
    EXPECT_TRUE(model->isControlsHidePending());
    // A tap while shown and playing hides them at once and cancels the pending hide.
    model->handleScreenTap();
    EXPECT_FALSE(model->showControls());
    EXPECT_FALSE(model->isControlsHidePending());

    // Paused: a tap hides the bar but the central button stays, and nothing is scheduled.
    model->handleScreenTap();
    // The tap above brought the controls back, so the video is paused while they are visible.
    model->togglePlayPause();
    ASSERT_FALSE(model->isPlaying());
    EXPECT_TRUE(model->showControls());
    model->handleScreenTap();
    EXPECT_FALSE(model->showControls());
    EXPECT_TRUE(model->showsCentralButton());
    model->handleScreenTap();
    EXPECT_TRUE(model->showControls());
    EXPECT_FALSE(model->isControlsHidePending());
}

TEST_F(PhotoLibraryVideoPlaybackModelTest, PauseKeepsControlsAndAPendingHideDoesNothingOnceStopped)
{
    auto model = loadedPage(true);
    model->togglePlayPause();
    EXPECT_EQ(players[0]->pauses, 1);
    EXPECT_FALSE(model->isPlaying());
    // Pausing withdraws the hide that was scheduled on load, so the controls do not vanish from a
    // paused video.
    EXPECT_FALSE(model->isControlsHidePending());
    EXPECT_EQ(model->playButtonSymbol(), QStringLiteral("play.fill"));

    model->togglePlayPause();
    EXPECT_TRUE(model->isPlaying());
    EXPECT_EQ(model->playButtonSymbol(), QStringLiteral("pause.fill"));
    EXPECT_EQ(model->centralButtonSymbol(), QStringLiteral("pause.circle.fill"));
    // The end arrives before the delay: the hide finds playback stopped and leaves the controls.
    lastPlayer->m_observers.end();
    model->fireControlsHideForTesting();
    EXPECT_TRUE(model->showControls());
}

TEST_F(PhotoLibraryVideoPlaybackModelTest, TimeReportsAreSkippedWhileScrubbingOrWhenUndefined)
{
    auto model = loadedPage(true);
    lastPlayer->m_observers.time(4.25);
    EXPECT_EQ(model->currentTime(), 4.25);
    // A NaN has to be dropped here, since it would spread through later arithmetic on the
    // position.
    lastPlayer->m_observers.time(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(model->currentTime(), 4.25);
    // 50 of 200 points on a 20-second video is 50 / 200 * 20 = 5 s. During the scrub that value is
    // displayed, while currentTime keeps the last accepted report, 4.25.
    model->handleScrubChange(50, 200);
    lastPlayer->m_observers.time(9);
    EXPECT_EQ(model->currentTime(), 4.25);
    EXPECT_EQ(model->displayedTime(), 5.0);
}

TEST_F(PhotoLibraryVideoPlaybackModelTest, ScrubbingAPlayingVideoPausesAndResumesAfterTheFinalSeek)
{
    auto model = loadedPage(true);
    model->fireControlsHideForTesting();

    // The first change of a drag starts the scrub: the model notes that the video was playing,
    // pauses the player and brings the hidden controls back.
    model->handleScrubChange(50, 200);
    EXPECT_TRUE(model->isScrubbing());
    EXPECT_TRUE(model->wasPlayingBeforeScrub());
    EXPECT_TRUE(model->isPlaying()); // keeps its value while the player is paused
    EXPECT_EQ(players[0]->pauses, 1);
    EXPECT_TRUE(model->showControls());
    EXPECT_EQ(model->controlsAnimationMs(), 150);
    EXPECT_EQ(model->scrubTime(), 5.0);
    model->handleScrubChange(100, 200);
    // Both changes seek at once instead of waiting for the drag to end: 50 points give 5 s and 100
    // points give 10 s.
    EXPECT_EQ(players[0]->seeks, (QList<double>{5.0, 10.0}));

    // 120 / 200 * 20 = 12 s. The current time moves there immediately, but the scrub lasts until
    // the seek is done and play() waits for it; the one play so far came from the load.
    model->handleScrubEnd(120, 200);
    EXPECT_EQ(model->currentTime(), 12.0);
    EXPECT_TRUE(model->isScrubbing()); // until the seek is done
    EXPECT_EQ(players[0]->plays, 1);
    finishSeeks();
    EXPECT_FALSE(model->isScrubbing());
    EXPECT_EQ(players[0]->plays, 2);
    EXPECT_TRUE(model->isPlaying());
    EXPECT_TRUE(model->isControlsHidePending());
}

TEST_F(PhotoLibraryVideoPlaybackModelTest, ScrubbingAPausedVideoLeavesItPaused)
{
    // An inactive page loads paused, so the scrub has no playback to resume. The drag ends at 40 /
    // 200 * 20 = 4 s.
    auto model = loadedPage(false);
    model->handleScrubChange(30, 200);
    model->handleScrubEnd(40, 200);
    finishSeeks();
    EXPECT_FALSE(model->isScrubbing());
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(players[0]->plays, 0);
    EXPECT_EQ(model->currentTime(), 4.0);
    EXPECT_TRUE(model->showControls());
}

TEST_F(PhotoLibraryVideoPlaybackModelTest, ScrubbingPastEitherEndOfATwoHundredPointTrack)
{
    auto model = loadedPage(true);
    // Positions are held within the video: -20 points would be -2 s and become 0, and 250 points
    // would be 25 s and become 20.
    model->handleScrubChange(-20, 200);
    EXPECT_EQ(model->scrubTime(), 0.0);
    EXPECT_EQ(players[0]->seeks.last(), 0.0);

    model->handleScrubChange(250, 200);
    model->handleScrubEnd(250, 200);
    EXPECT_EQ(players[0]->seeks.last(), 20.0);
    // Set as soon as the drag ends at full length, before the seek completes, so the completion
    // finds it and does not resume playback.
    EXPECT_TRUE(model->didReachEnd());
    finishSeeks();
    // A playing video scrubbed to the very end stays paused, showing the replay symbols.
    EXPECT_EQ(players[0]->plays, 1);
    EXPECT_FALSE(players[0]->playing);
    EXPECT_EQ(model->centralButtonSymbol(), QStringLiteral("arrow.counterclockwise.circle.fill"));
    EXPECT_EQ(model->playButtonSymbol(), QStringLiteral("arrow.counterclockwise"));

    // At the end the same button means replay: it seeks to 0, and the completion of that seek
    // clears the end flag and starts the player.
    model->togglePlayPause();
    EXPECT_EQ(players[0]->seeks.last(), 0.0);
    finishSeeks();
    EXPECT_FALSE(model->didReachEnd());
    EXPECT_EQ(model->currentTime(), 0.0);
    EXPECT_TRUE(players[0]->playing);
    EXPECT_TRUE(model->isPlaying());
}

TEST_F(PhotoLibraryVideoPlaybackModelTest, NaturalEndThenReplayStartsFromZero)
{
    auto model = loadedPage(true);
    model->fireControlsHideForTesting();
    // Just short of 20 s, so the end is known from the player's own report and not from the time.
    lastPlayer->m_observers.time(19.9);
    lastPlayer->m_observers.end();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_TRUE(model->didReachEnd());
    EXPECT_TRUE(model->showControls());
    EXPECT_EQ(model->controlsAnimationMs(), 200);

    model->togglePlayPause();
    EXPECT_TRUE(model->didReachEnd()); // until the seek completes
    finishSeeks();
    EXPECT_EQ(VideoPlaybackProgressHelper::formatTime(model->displayedTime()), QStringLiteral("00:00"));
    EXPECT_TRUE(model->isPlaying());
    // One play from the load, the second from the completed seek of the replay.
    EXPECT_EQ(players[0]->plays, 2);
    EXPECT_TRUE(model->isControlsHidePending());
}

TEST_F(PhotoLibraryVideoPlaybackModelTest, ZeroTrackWidthOrDurationIgnoresDrags)
{
    auto model = loadedPage(true);
    // The width divides the drag position, so a width of zero is turned away before the scrub
    // state or the player is touched.
    model->handleScrubChange(50, 0);
    EXPECT_FALSE(model->isScrubbing());
    EXPECT_TRUE(players[0]->seeks.isEmpty());

    // A second page: its player is players[1], and lastPlayer now points to it.
    auto noLength = loadedPage(true, 0);
    ASSERT_EQ(noLength->duration(), 0.0);
    noLength->handleScrubChange(50, 200);
    EXPECT_FALSE(noLength->isScrubbing());
    EXPECT_TRUE(players[1]->seeks.isEmpty());
    // The length the player reports later makes the track usable.
    lastPlayer->m_observers.duration(8);
    // With the reported length, 50 / 200 * 8 = 2 s.
    noLength->handleScrubChange(50, 200);
    EXPECT_EQ(noLength->scrubTime(), 2.0);
    // Without a usable width the end of the drag cannot give a time, so the scrub is given up:
    // currentTime stays at 0 and does not take the 2 s.
    noLength->handleScrubEnd(50, 0);
    EXPECT_FALSE(noLength->isScrubbing());
    EXPECT_EQ(noLength->currentTime(), 0.0);
}

TEST_F(PhotoLibraryVideoPlaybackModelTest, MuteSurvivesCleanupAndReload)
{
    auto model = loadedPage(true);
    // The choice is kept in the model and not just in the player, so the player made by a reload
    // starts out muted.
    model->toggleMute();
    EXPECT_EQ(players[0]->muted, true);
    EXPECT_EQ(model->muteButtonSymbol(), QStringLiteral("speaker.slash.fill"));

    model->cleanup();
    // The player is gone when cleanup() returns, without a turn of the event loop, in contrast to
    // the failure path.
    EXPECT_TRUE(players[0]->destroyed);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->phase(), PhotoLibraryVideoPlaybackModel::Phase::empty);

    model->loadVideo();
    EXPECT_EQ(model->phase(), PhotoLibraryVideoPlaybackModel::Phase::loading);
    m_library->deliver(movie());
    ASSERT_EQ(players.size(), 2);
    EXPECT_EQ(players[1]->muted, true);
    // The page is still active, so the reloaded video starts by itself.
    EXPECT_EQ(players[1]->plays, 1);
    EXPECT_TRUE(model->isMuted());
}

TEST_F(PhotoLibraryVideoPlaybackModelTest, FailedLoadShowsTheErrorAndRetryLoadsAgain)
{
    auto model = page(true);
    model->loadVideo();
    // Neither a URL nor an error text: the model falls back to its localised message. A text that
    // comes with the answer, as in the second attempt, is shown unchanged.
    m_library->deliver({});
    EXPECT_EQ(model->phase(), PhotoLibraryVideoPlaybackModel::Phase::failed);
    EXPECT_EQ(model->loadError(), AppLocalization::string(QStringLiteral("photo.video-load-failed")));

    model->loadVideo();
    EXPECT_EQ(model->phase(), PhotoLibraryVideoPlaybackModel::Phase::loading);
    // A retry clears the old error at once, before its answer arrives.
    EXPECT_FALSE(model->loadError());
    EXPECT_EQ(m_library->requests, 2);
    m_library->deliver({QUrl(), QStringLiteral("The video file is missing.")});
    EXPECT_EQ(model->loadError(), QStringLiteral("The video file is missing."));
    // Neither of the two failed answers got as far as making a player.
    EXPECT_TRUE(players.isEmpty());

    model->loadVideo();
    m_library->deliver(movie());
    EXPECT_EQ(model->phase(), PhotoLibraryVideoPlaybackModel::Phase::ready);
}

TEST_F(PhotoLibraryVideoPlaybackModelTest, AMovieThePlayerCannotPlayEndsInTheFailedState)
{
    auto model = loadedPage(true);
    // A failure without a message leads to the same default text as a failed load.
    lastPlayer->m_observers.failure(std::nullopt);
    EXPECT_EQ(model->phase(), PhotoLibraryVideoPlaybackModel::Phase::failed);
    EXPECT_EQ(model->player(), nullptr);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->loadError(), AppLocalization::string(QStringLiteral("photo.video-load-failed")));
    // The player is let go after its own call has returned.
    EXPECT_FALSE(players[0]->destroyed);
    // The failure is reported by the player itself, so destroying it inside that call would pull
    // it away from under its own running code. The model detaches it first and the event loop
    // frees it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(players[0]->destroyed);

    // No player can be made at all (no media backend).
    auto noBackend =
        std::make_unique<PhotoLibraryVideoPlaybackModel>(model->asset(), true, [](const QUrl&) { return nullptr; });
    noBackend->loadVideo();
    m_library->deliver(movie());
    // A null player counts as a failed load even though the library delivered a URL.
    EXPECT_EQ(noBackend->phase(), PhotoLibraryVideoPlaybackModel::Phase::failed);
}

TEST_F(PhotoLibraryVideoPlaybackModelTest, ItemArrivingAfterCleanupIsDropped)
{
    auto model = page(true);
    model->loadVideo();
    model->cleanup();
    // The handler queued before cleanup() still runs, so the model has to recognise its answer as
    // outdated and make no player.
    m_library->deliver(movie());
    EXPECT_TRUE(players.isEmpty());
    EXPECT_EQ(model->player(), nullptr);
    EXPECT_FALSE(model->isPlaying());

    // Of two loads only the newer answer counts.
    model->loadVideo();
    model->loadVideo();
    // This answers the older load. Although it is a failure, the page must stay in its loading
    // phase; the next delivery belongs to the newer load and makes the one player.
    m_library->deliver({});
    EXPECT_EQ(model->phase(), PhotoLibraryVideoPlaybackModel::Phase::loading);
    m_library->deliver(movie());
    EXPECT_EQ(players.size(), 1);
}

TEST_F(PhotoLibraryVideoPlaybackModelTest, SeekCompletionOfADroppedPlayerDoesNotPlay)
{
    auto model = loadedPage(true);
    model->handleScrubChange(20, 200);
    // Leaves seeks open on a video that was playing, so their completion would normally start it
    // again.
    model->handleScrubEnd(60, 200);
    model->cleanup();
    // The completions run although their player is gone; they must neither use it nor bring back
    // the playing or scrubbing state.
    finishSeeks();
    EXPECT_FALSE(model->isScrubbing());
    EXPECT_FALSE(model->isPlaying());
}

TEST_F(PhotoLibraryVideoPlaybackModelTest, TrackFillAndKnob)
{
    using M = PhotoLibraryVideoPlaybackModel;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A 0.05 s video at 0.05 s fills half the track: the divisor is at least 0.1 s.
    EXPECT_DOUBLE_EQ(M::filledWidth(200, 0.05, 0.05), 100);
    // The fill is the width times time / duration, held between 0 and 1: 25 / 20 gives the full
    // 200, 5 / 20 gives 50 and -1 gives 0.
    EXPECT_DOUBLE_EQ(M::filledWidth(200, 25, 20), 200);
    EXPECT_DOUBLE_EQ(M::filledWidth(200, 5, 20), 50);
    EXPECT_DOUBLE_EQ(M::filledWidth(200, -1, 20), 0);
    // An undefined time or duration gives an empty fill, so no NaN reaches the painting.
    EXPECT_DOUBLE_EQ(M::filledWidth(200, nan, 20), 0);
    EXPECT_DOUBLE_EQ(M::filledWidth(200, 3, nan), 0);
    EXPECT_DOUBLE_EQ(M::filledWidth(0, 3, 20), 0);
    // The offset is the filled width less 6, or less 8 with the flag set, as for a knob centred on
    // the end of the fill. For a fill of 4 the result would be -2 and is held at 0.
    EXPECT_DOUBLE_EQ(M::knobOffset(50, false), 44);
    EXPECT_DOUBLE_EQ(M::knobOffset(50, true), 42);
    EXPECT_DOUBLE_EQ(M::knobOffset(4, false), 0);
}

TEST_F(PhotoLibraryVideoPlaybackModelTest, EverySymbolThePageShowsIsMapped)
{
    // Symbol names are plain strings, so the compiler cannot notice one without a mapping. A
    // symbol newly used by the page has to be added to this list as well.
    for (const char* name : {"play.circle.fill", "pause.circle.fill", "arrow.counterclockwise.circle.fill", "play.fill",
                             "pause.fill", "arrow.counterclockwise", "speaker.wave.2.fill", "speaker.slash.fill"})
        EXPECT_TRUE(SymbolImage::hasMapping(QString::fromLatin1(name))) << name;
}
