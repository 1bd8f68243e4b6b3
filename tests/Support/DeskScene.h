#pragma once

// Documents on real desks: a photograph that a Debian package ships (scripts/install-deps.sh
// installs mate-backgrounds, plasma-workspace-wallpapers and the lomiri wallpapers) scaled to cover the frame is the
// desk; a card or page with real text set in Noto Sans CJK (fonts-noto-cjk) is laid on it by an OpenCV perspective
// warp, with a soft shadow, and the whole is made to look taken by a camera (slight blur, sensor noise, JPEG). Card
// corners can be rounded like real ID-1 cards. Everything comes from the arguments: the same arguments give the same
// photo.

#include "Support/DocumentPhotoGenerator.h"

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>

namespace DeskScene {

using Corners = DocumentPhotoGenerator::Corners;

// The packaged photographs used as desks: fallen leaves, a green leaf, pale planks, bark.
const QStringList& deskPaths();

// A short name for a desk: "FallenLeaf", "Blinds"…
QString deskName(const QString& path);

// The photograph at `path` scaled to cover `size` and cut centred; null when it cannot be read.
QImage desk(const QString& path, QSize size);

// An ID-1 card face (85.6 × 54 mm) `width` pixels wide with Chinese and Latin text and numbers,
// the front with a photo box, the back with the issuing office and validity; its corners are
// rounded at `radiusShare` of the width (0.037 for a real card) and transparent outside.
QImage cardFace(int width, double radiusShare, bool back, quint32 seed);

// `picture` (transparency kept) warped onto `photo` so its corners land on `corners` (pixels, in
// the order top left, top right, bottom right, bottom left of the picture), over a soft shadow.
// Corners may lie outside the photo: what falls outside is cut off.
void lay(QImage& photo, const QImage& picture, const std::array<QPointF, 4>& corners);

// Slight optical blur, sensor noise and JPEG compression at quality 90.
void photograph(QImage& photo, quint32 seed);

struct Scene {
    QImage image;    // Format_RGB32
    Corners corners; // normalised, named as the detector names them; for rounded cards where the
                     // straight edges meet
};

// A card of `radiusShare` rounded corners on the desk, its width `widthShare` of the photo's,
// centred, turned `tilt` degrees clockwise and seen a little from below (the far edge 4 % shorter).
Scene cardOnDesk(const QString& deskPath, QSize size, double radiusShare, double widthShare, double tilt, bool back,
                 quint32 seed);

// A printed A4 page laid with its corners on `corners` (normalised, may lie outside 0…1), on the
// desk; `corners` of the scene are those given.
Scene pageOnDesk(const QString& deskPath, QSize size, const Corners& corners, quint32 seed);

// An open book of two A4 pages with a shaded fold, `widthShare` of the photo's width, centred and
// seen a little from below.
struct BookScene {
    QImage image;
    Corners spread;
    Corners leftPage;
    Corners rightPage;
};
BookScene openBookOnDesk(const QString& deskPath, QSize size, double widthShare, quint32 seed);

} // namespace DeskScene
