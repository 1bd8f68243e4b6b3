#pragma once

#include "Features/Enhancement/SmartErase/InpaintingModel.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

// Runs an inpainting model on a photo: only a context region around the painted area goes
// through the model, letterboxed into the model's input size (or as it is, for a model that takes
// any size); the model's answer is scaled back into the region and blended into the photo through a slightly softened
// mask, so everything outside the painted area stays as it was. Synchronous, stateless, safe on any thread.
namespace InpaintingAdapter {

// `input` upright; `mask` of the same pixel size, white (128 or more) to fill. The model is
// loaded from `modelPath` on every call. Returns a new picture of the input's size. Throws
// SmartEraseError (emptyMask, invalidMask, modelUnavailable) or the model's own error.
QImage render(const QImage& input, const QImage& mask, const QString& modelPath);
// The same with a model already loaded.
QImage render(const QImage& input, const QImage& mask, const InpaintingModel& model);

// The region the model sees: a square of side max(2 × the marked box's longer side, 256)
// centred on the box, rounded outward to whole pixels and cut by the picture; the whole picture
// when the marks span it in both directions. Throws emptyMask (nothing marked) and invalidMask
// (everything marked).
QRect contextRegion(const QImage& mask);

// Where a region of `region` pixels lies on a `model`-sized canvas: aspect kept, centred.
QRectF fittedRect(const QSize& region, const QSize& model);

// `image` drawn scaled into `rect` on an opaque black canvas of `size`, in `format`.
QImage fittedImage(const QImage& image, const QSize& size, const QRectF& rect, QImage::Format format);

// The picture with `patch`'s `patchSource` rectangle scaled into `region` and blended through
// the mask softened by a Gaussian of σ = 1 multiplied by the mask itself: unmarked pixels keep
// the input exactly, pixels deep inside the marks are the patch.
QImage composite(const QImage& input, const QImage& patch, const QRectF& patchSource, const QImage& mask,
                 const QRect& region);

} // namespace InpaintingAdapter
