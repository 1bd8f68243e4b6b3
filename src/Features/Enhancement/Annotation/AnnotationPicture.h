#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

#include <memory>

// The upright picture layers lie on, as the renderer reads it: the pixels lenses and mosaics
// show. Kept as opaque 32-bit pixels at full size, transparency composed on white (the JPEG the
// layers end in has none, and so the screen shows what the export will hold). For the screen it also keeps halved
// copies, the mosaic grids it has made and lens shadows, so a redraw reads no more pixels than
// it shows. For an export, `keep` copies the few pixels the lenses and mosaics need and lets go
// of the full picture, so the layers can be drawn into that very picture without a second
// full-size copy. Copies of a value share everything; not for use from two threads at once
// (each export makes its own).
class AnnotationPicture {
public:
    // A copy of the picture at some scale: pixels per picture unit.
    struct Level {
        QImage image;
        double scale = 1;
    };
    // Source pixels for a lens: the image, and the rectangle of the picture it covers.
    struct Patch {
        QImage image;
        QRectF rect;
    };

    AnnotationPicture() = default;
    // `upright` is composed on white and converted to opaque 32-bit pixels, in place when the
    // caller keeps no other reference to it (a decoded photo needs neither step).
    explicit AnnotationPicture(QImage upright);

    bool isNull() const;
    // The picture's size in picture units (its full pixel size).
    QSize size() const;
    // The full picture; null once `keep` has let it go.
    const QImage& image() const;

    // Adds copies halved again and again while their longest side stays at least
    // `minimumLongSide`, each shrunk from the last by area averaging.
    void buildReducedCopies(int minimumLongSide = 512);
    // The smallest copy with at least `pixelsPerUnit` pixels per picture unit, else the full
    // picture (or the largest copy left once it has gone).
    Level levelFor(double pixelsPerUnit) const;

    // The mosaic grid of `area` (whole picture units inside the picture) with `gridSize` blocks:
    // a copy kept by `keep`, one made earlier, or one made now from a copy with at least four
    // pixels a block side (`block` picture units). Null when it cannot be made.
    QImage mosaicGrid(const QRectF& area, const QSize& gridSize, double block) const;
    // The pixels a lens showing `area` (picture units) draws from at `pixelsPerUnit`: the kept
    // patch of that area, or a whole copy of the picture at that detail.
    Patch lensSource(const QRectF& area, double pixelsPerUnit) const;
    // A soft disc: `radius` and the blur's standard deviation in pixels, white with the
    // shadow's strength in its alpha, centred in the image. Made once per size.
    QImage shadowMask(double radius, double sigma) const;

    // Copies the grids of `mosaics` (area with its grid size and block) and the pixels around
    // `lensAreas`, then lets go of the full picture and its copies.
    struct MosaicNeed {
        QRectF area;
        QSize gridSize;
        double block = 16;
    };
    void keep(const QList<MosaicNeed>& mosaics, const QList<QRectF>& lensAreas);

private:
    struct Data;
    std::shared_ptr<Data> d;
};
