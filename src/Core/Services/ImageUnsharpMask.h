#pragma once

#include <QImage>

struct ImageRows;

// An unsharp mask on the luma: the difference between the luma and its Gaussian blur (standard
// deviation `radius` pixels), times `amount`, is added equally to the three channels, so edges
// gain contrast and the chroma stays. Amounts are limited to 0…4; a non-finite or non-positive
// radius or amount sharpens nothing. Shared by the enhancement chain and the document page
// filters; keeps no state, so any number of threads may use it.
struct UnsharpMask {
    double radius = 1;
    double amount = 0;

    // Whether the mask changes anything.
    bool isActive() const;

    // Sharpens 32-bit `pixels` in place; `luma` holds their 8-bit luma at the same size (the
    // caller often has it from an earlier step) and is left as it was.
    void apply(const ImageRows& pixels, const ImageRows& luma) const;

    // The picture sharpened, same size. A grey picture (Format_Grayscale8) is sharpened as its own
    // luma and stays grey; any other becomes Format_ARGB32 when it has an alpha channel (alpha
    // untouched), else Format_RGB32. A null picture gives a null one.
    QImage apply(QImage image) const;
};
