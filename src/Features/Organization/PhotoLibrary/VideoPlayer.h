#pragma once

#include <QString>

#include <functional>
#include <optional>

// One movie in a player, as the video preview page drives it. Implementations call the
// observers and seek completions on the GUI thread from the event loop, never from inside a
// call the page made, so the page may replace or drop the player from any of them.
class VideoPlayer {
public:
    struct Observers {
        std::function<void(double seconds)> time;     // the position, about every 0.1 s and after seeks
        std::function<void()> end;                    // playback reached the end of the movie
        std::function<void(double seconds)> duration; // the movie's length once the player knows it
        std::function<void(const std::optional<QString>& error)> failure; // the movie cannot be played
    };

    virtual ~VideoPlayer();

    virtual void play() = 0;
    virtual void pause() = 0;
    // An exact seek; `completion` (may be empty) runs once it is done, finished or superseded.
    virtual void seek(double seconds, std::function<void()> completion) = 0;
    virtual void setMuted(bool muted) = 0;
    // Replaces the observers; empty ones stop the reports.
    virtual void setObservers(Observers observers) = 0;
};
