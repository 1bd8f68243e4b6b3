#pragma once

#include <QSize>
#include <QString>
#include <QTransform>

#include <optional>

struct AVFormatContext;

// What a media file holds, read through the guarded open: its duration, the picture stream
// (cover art does not count) with its upright size, and the first sound stream.
struct MediaProbe {
    // Seconds; NaN when the file names none. Zero is possible (an empty movie).
    double durationSeconds = 0;
    int videoStreamIndex = -1;
    int audioStreamIndex = -1;
    QSize storedSize; // the coded picture size
    QTransform turn;  // from the display matrix
    // storedSize as it is shown: widened or narrowed by non-square pixels (the sample aspect
    // ratio), then turned.
    QSize uprightSize;
    // Bits per sample of the sound's source format (16 when unknown or compressed).
    int audioBitsPerSample = 16;

    bool hasVideo() const { return videoStreamIndex >= 0; }
    bool hasAudio() const { return audioStreamIndex >= 0; }
    bool hasFiniteDuration() const;

    // The facts of an opened file.
    static MediaProbe of(const AVFormatContext* context);
    // Opens `path` the guarded way; none when it is not a readable file of an accepted
    // container holding sound or pictures.
    static std::optional<MediaProbe> read(const QString& path);
};
