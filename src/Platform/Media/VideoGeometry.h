#pragma once

#include <QSize>

#include <optional>

// Picture sizes of the re-encoder: the centred aspect crop and the fit into a preset's box.
namespace VideoGeometry {

// A centred crop to `ratio` (width ÷ height) of an upright picture: the picture is scaled by
// `scale` to `scaled` (covering the render area) and the middle `render` is kept. The render
// width is the picture's width, at most 1080; the height follows from the ratio (halves away
// from zero).
struct CropPlan {
    QSize render;
    double scale = 1;
    QSize scaled;
};
// None for an empty picture or a ratio that is not positive and finite.
std::optional<CropPlan> crop(const QSize& upright, double ratio);

// The size of `picture` fitted into `box` turned to the picture's orientation (a landscape box
// for a landscape picture, a portrait one for a portrait picture), never enlarged, with both
// sides rounded down to even numbers (the H.264 encoder's 4:2:0 pictures need them), at least
// 2 x 2. An empty box keeps the picture's size (rounded down to even). Invalid for an empty
// picture.
QSize fitInBox(const QSize& picture, const QSize& box);

} // namespace VideoGeometry
