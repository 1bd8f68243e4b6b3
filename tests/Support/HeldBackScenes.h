#pragma once

// Wide evaluation sets for the document and card detectors, built on every photograph the
// machine's packages ship (/usr/share/backgrounds, /usr/share/wallpapers, OpenCV's sample data when
// installed). The photographs are split into two halves by their sorted order: limits are fitted on
// one half (`fit`) and the figures reported on the other (`heldBack`), which nothing is tuned to.
// Each scene varies the frame size (12 MP and 3 MP, landscape and portrait, 16:9), the sheet's or
// card's size, turn, tilt, perspective and position, with the truth known. The same half and index
// always give the same scene.

#include "Support/DocumentPhotoGenerator.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace HeldBackScenes {

using Corners = DocumentPhotoGenerator::Corners;

enum class Half { fit, heldBack };
QString halfName(Half half);

// Every packaged photograph (of a wallpaper folder, its largest picture), sorted by path.
const QStringList& packagedPhotos();
// Alternate entries of that list: the even ones fit, the odd ones are held back.
QStringList photos(Half half);

// An open book (two A4 pages with a shaded fold) or a single A4 page turned a quarter (lying
// sideways, its text running down), on a photograph: every other scene is a book.
struct SheetScene {
    QImage image;                // Format_RGB32
    bool book = true;            // false: a single page turned sideways
    Corners sheet;               // the whole book or page, named as the detector names them
    Corners leftPage, rightPage; // a book's pages
    QString name;
};
SheetScene sheetScene(Half half, int index);

// One A4 page held a little too close: it runs 1 to 4 % of the frame's size past one side of the
// frame, or past two (neighbouring or opposite), turned and tilted, the other sides well inside.
struct EdgeScene {
    QImage image;    // Format_RGB32
    Corners page;    // the whole page, corners past the frame outside 0…1
    Corners visible; // the page's corners clamped to the frame: what an outline can show
    int sidesPast = 1;
    QString name;
};
EdgeScene pastFrameScene(Half half, int index);

// An ID-1 card (rounded or not, front or back) 15 to 40 % of the frame's width, turned any way and
// tilted, seen at a slant; some lie against other things (a cup, a pencil, a flower) or carry a dark
// band along an edge.
struct CardScene {
    QImage image; // Format_RGB32
    Corners card; // where the straight edges meet, named as the detector names them
    double widthShare = 0;
    bool darkBand = false;
    bool beside = false;   // other things touch the card
    bool paleDesk = false; // the photograph's mean grey level is 150 or more: a pale card on it shows little edge
    QString name;
};
CardScene cardScene(Half half, int index);
// The same photographs at the same frame sizes with no card: some with a cup, a pencil or a flower
// lying where a card would; `card` is left empty.
CardScene noCardScene(Half half, int index);

// The largest corner distance between `found` and `expected` in pixels of a `size` picture, over
// the length of the longer side of `expected` (how far off as a share of the thing itself).
double relativeCornerError(const Corners& found, const Corners& expected, QSize size);

} // namespace HeldBackScenes
