#pragma once

#include "Features/Documents/Scanner/DocumentFilterMode.h"
#include "Features/Documents/Scanner/DocumentQuad.h"

#include <QImage>

#include <optional>

// Straightening, page filters and quarter turns of page images, on 8-bit pixels with OpenCV and
// the shared colour controls and unsharp mask. Pictures come upright from the decoder, so a quad
// in DocumentQuad's convention matches the pixels as they are. Nothing here keeps state: any
// thread may call any function at any time. The input image is never changed.
namespace DocumentPerspectiveTransformer {

// The quadrilateral cut out and straightened to a rectangle. Its width is the longer of the
// quad's top and bottom edges and its height the longer of its left and right edges, in pixels of
// the picture (rounded, at least 1), so the full-picture quad gives the picture itself. The quad is
// used as given (no clamping, reordering or convexity test); what lies outside the picture comes
// out white (transparent for a picture with alpha). Grey pictures stay grey; others become
// Format_RGB32, or premultiplied ARGB32 with alpha. Pixel ratio 1. None for a null picture, a quad
// with a coordinate that is not finite, a collapsed quad (singular transform) or an output above
// the decoding pixel cap.
std::optional<QImage> transform(const QImage& image, const DocumentQuad& quad);

// The page filter applied; never fails:
//  - original: the input itself (the same image, unchanged);
//  - enhanced: colour controls (contrast 1.3, brightness 0.04, saturation 1.1), then an unsharp
//    mask (radius 0.8, amount 0.5); colour kept, alpha kept;
//  - blackAndWhite: mono (the Rec. 709 luma) with contrast 1.75 and brightness 0.08;
//  - grayscale: noir (the luma through an S-curve) with contrast 1.15.
// Mono and noir give 8-bit grey (Format_Grayscale8), transparency read as white paper. Results
// have pixel ratio 1. A null input, or one whose pixels cannot be had, is returned as it came.
QImage applyFilter(DocumentFilterMode mode, const QImage& image);

// The picture turned 90° clockwise (width and height swap; the former top row becomes the right
// column), in its own pixel format and pixel ratio. The input itself when it cannot be turned.
QImage rotateClockwise(const QImage& image);

} // namespace DocumentPerspectiveTransformer
