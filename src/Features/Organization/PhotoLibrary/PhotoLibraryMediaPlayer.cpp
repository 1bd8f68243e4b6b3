/*
 * Adapts Qt's media player to the VideoPlayer interface, turning its signals into observer calls
 * and its milliseconds into seconds. Callers go through make, which checks for a backend before
 * any Qt media object is constructed and returns null if none can be used. The constructor sets up
 * outputs and connections before it loads the movie, and m_failed lets only the first failure
 * through to the observers.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryMediaPlayer.h"

#include "Features/Organization/PhotoLibrary/PlayerLayerView.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDir>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoSink>

#include <cmath>

bool PhotoLibraryMediaPlayer::backendAvailable()
{
    // Qt loads "<libraryPath>/multimedia/lib<name>mediaplugin.so", the one QT_MEDIA_BACKEND
    // names or else any; checked once, on the GUI thread.
    static const bool available = [] {
        const QString requested = qEnvironmentVariable("QT_MEDIA_BACKEND");
        // With QT_MEDIA_BACKEND set to ffmpeg the pattern is "*ffmpegmediaplugin*", which matches
        // libffmpegmediaplugin.so.
        const QString pattern = requested.isEmpty() ? QStringLiteral("*mediaplugin*")
                                                    : QStringLiteral("*") + requested + QStringLiteral("mediaplugin*");
        for (const QString& path : QCoreApplication::libraryPaths()) {
            if (!QDir(path + QStringLiteral("/multimedia")).entryList({pattern}, QDir::Files).isEmpty())
                return true;
        }
        return false;
    }();
    return available;
}

std::unique_ptr<PhotoLibraryMediaPlayer> PhotoLibraryMediaPlayer::make(const QUrl& movie, PlayerLayerView* view)
{
    if (!backendAvailable())
        return nullptr;
    auto player = std::make_unique<PhotoLibraryMediaPlayer>(movie, view->videoSink());
    // A plugin file may exist and still fail to load, so the constructed player is asked as well.
    if (!player->m_player->isAvailable())
        return nullptr;
    return player;
}

PhotoLibraryMediaPlayer::PhotoLibraryMediaPlayer(const QUrl& movie, QVideoSink* sink) : m_player(new QMediaPlayer(this))
{
    // Leaves the object without outputs, connections or a source; make discards such a player.
    if (!m_player->isAvailable())
        return;
    // Sound only where there is somewhere to play it.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    }
    m_player->setVideoSink(sink);

    connect(
        m_player, &QMediaPlayer::positionChanged, this,
        [this](qint64 ms) {
            // Positions are passed on in seconds: 2500 ms becomes 2.5.
            if (m_observers.time)
                m_observers.time(ms / 1000.0);
        },
        Qt::QueuedConnection);
    connect(
        m_player, &QMediaPlayer::durationChanged, this,
        [this](qint64 ms) {
            // A duration of zero means it is not known yet, so it is not reported.
            if (ms > 0 && m_observers.duration)
                m_observers.duration(ms / 1000.0);
        },
        Qt::QueuedConnection);
    connect(
        m_player, &QMediaPlayer::mediaStatusChanged, this,
        [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia && m_observers.end) {
                m_observers.end();
            } else if (status == QMediaPlayer::InvalidMedia && !m_failed) {
                // Bad media can raise both this status and errorOccurred. Whichever arrives first
                // sets the flag, and the other is then dropped; this status carries no text, hence
                // nullopt.
                m_failed = true;
                if (m_observers.failure)
                    m_observers.failure(std::nullopt);
            }
        },
        Qt::QueuedConnection);
    connect(
        m_player, &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error, const QString& message) {
            if (m_failed)
                return;
            m_failed = true;
            if (m_observers.failure)
                m_observers.failure(message.isEmpty() ? std::nullopt : std::optional<QString>(message));
        },
        Qt::QueuedConnection);
    // Set last, so that reports made while loading find the connections in place.
    m_player->setSource(movie);
}

PhotoLibraryMediaPlayer::~PhotoLibraryMediaPlayer()
{
    // Cleared before stop, so that stopping cannot call back into an owner that is letting go of
    // the player.
    m_observers = {};
    m_player->stop();
    m_player->setVideoSink(nullptr);
}

void PhotoLibraryMediaPlayer::play()
{
    m_player->play();
}

void PhotoLibraryMediaPlayer::pause()
{
    m_player->pause();
}

// Rounds to the nearest millisecond, so 2.5 seconds becomes 2500. The completion runs from the
// event loop after this call has returned, and is dropped if the player is destroyed first.
void PhotoLibraryMediaPlayer::seek(double seconds, std::function<void()> completion)
{
    m_player->setPosition(qint64(std::llround(seconds * 1000)));
    // The player has no seek-finished report; its position is set once this call returns.
    if (completion)
        QTimer::singleShot(0, this, std::move(completion));
}

void PhotoLibraryMediaPlayer::setMuted(bool muted)
{
    // Without an audio device there is no output to mute, and the call does nothing.
    if (m_audio)
        m_audio->setMuted(muted);
}

void PhotoLibraryMediaPlayer::setObservers(Observers observers)
{
    // Replaces the whole set, so observers left empty in the new one stop receiving reports.
    m_observers = std::move(observers);
}
