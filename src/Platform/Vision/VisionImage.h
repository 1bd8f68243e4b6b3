#pragma once

#include <QImage>

// How given pixels must be turned to stand upright, as exchangeable-image orientation values
// (only the four turns; mirrored values are not used). The vision requests analyse the turned
// picture, and their results are in its coordinates.
enum class ImageOrientation {
    up = 1,    // as stored
    down = 3,  // half a turn
    right = 6, // a quarter turn clockwise (a landscape sensor frame shown as an upright portrait)
    left = 8,  // a quarter turn counter-clockwise
};

// The pictures the vision requests read.
namespace VisionImage {

// An 8-bit grey copy (Qt's grey conversion) on which transparent areas read as white paper, not
// black ink. A null picture gives a null one.
QImage paperGray(const QImage& image);

} // namespace VisionImage
