#pragma once

#include "Features/Enhancement/ImageEnhancementSettings.h"

#include <QImage>
#include <QList>

// The fixed filter chain of the enhancement tool, in 8-bit arithmetic with lookup tables and
// no floating-point copy of the picture:
//  1. colour controls, always (Core's ColorControls): saturation mixed with the Rec. 709 luma,
//     then the brightness offset, then contrast about mid-grey;
//  2. temperature, away from 6500 K: a Bradford chromatic adaptation from the white of 6500 K to
//     the white of the target, in linear RGB (below 6500 K the picture turns warmer);
//  3. highlights and shadows, away from 1 and 0: tone curves weighted by a blurred luminance
//     mask whose blur scales with the picture, so a preview and a full-size export look alike;
//  4. sharpening, above 0: Core's UnsharpMask on the luma (radius 1), added equally to the three
//     channels so the chroma stays.
// Non-finite values act as neutral ones. The chain keeps no state, so renders may run on any
// number of threads at once; each render spreads its rows over OpenCV's pool.
namespace ImageEnhancementChain {

enum class Step { ColorControls, Temperature, HighlightsShadows, Sharpening };

// The steps `apply` runs for these settings, in chain order.
QList<Step> steps(const ImageEnhancementSettings& settings);

// The picture through the chain, same size, alpha untouched: Format_ARGB32 when it has an alpha
// channel, else Format_RGB32. Pass an image the caller no longer needs by move and its pixels
// are worked on in place. A null picture gives a null one.
QImage apply(QImage image, const ImageEnhancementSettings& settings);

} // namespace ImageEnhancementChain
