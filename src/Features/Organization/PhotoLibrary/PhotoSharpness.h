#pragma once

#include <QImage>

// How sharp a photo looks where blur shows: on a gray rendering of about 1024 pixels on the long
// side, in the parts of the picture that have texture to judge.
//
// The rendering is cut into 32-pixel tiles. A tile whose gray values span less than 24 levels
// (between its 5th and 95th percentiles) is flat: sky, a wall, a screenshot's background say
// nothing about focus and are left out. In each textured tile the steepest steps (the 99th
// percentile of neighbour differences) are compared with the tile's span, in four directions
// (across, down and both diagonals): a blurred edge of span R over σ pixels rises at most
// R / (σ √2π) a pixel, so the ratio falls as the blur grows, whatever the contrast. Each
// direction counts the tiles whose texture runs that way, and takes the sharpest few per cent
// of them, so a sharp subject before a soft background still counts as sharp. The photo's
// value is its weakest direction: motion blurs one way only. A picture without enough texture
// in any direction is not judged.
struct PhotoSharpness {
    // The long side the measurement is taken at; larger images are scaled down first.
    static constexpr int renderingSide = 1024;
    static constexpr int tileSide = 32;
    // Tiles with a narrower span of gray levels are flat.
    static constexpr int flatSpan = 24;

    double value = 0;    // 0 (flat steps) to 1 (one-pixel steps); 0 when not judged
    bool judged = false; // false: too little texture to say

    // Never fails: an image without pixels is not judged.
    static PhotoSharpness measure(const QImage& image);
    // The gray rendering the measurement is taken on: Format_Grayscale8, at most renderingSide
    // on the long side, never enlarged. Null for an image without pixels.
    static QImage rendering(const QImage& image);

    bool operator==(const PhotoSharpness&) const = default;
};
