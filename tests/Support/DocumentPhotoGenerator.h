#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>

#include <array>
#include <optional>

// Labelled photos of documents for the detector's tests and benchmarks: a printed page (title,
// Chinese and English text lines, a table) laid on a desk at a random perspective, turn and
// scale, optionally made to look photographed (a soft shadow across it, uneven light, blur,
// sensor noise and JPEG artefacts). Desks are wood, pale (little contrast with the paper) or
// cluttered (pens, notes, a mug, a phone, a keyboard edge). Everything comes from a seed: the
// same seed and index always give the same photo and label.
namespace DocumentPhotoGenerator {

enum class Desk { wood, pale, cluttered };

// Four corners in normalised coordinates of the photo (0…1, origin top left), named clockwise
// on screen from the corner nearest the upper-left diagonal, as the detector names them.
using Corners = std::array<QPointF, 4>;

struct Photo {
    QImage image;                 // Format_RGB32
    std::optional<Corners> sheet; // none on a photo without a document
    Desk desk = Desk::wood;
    bool photographed = false;
    QString name; // "doc-0007-wood-photographed", "blank-0003-pale"
};

// The `index`-th photo of the series of `seed`: desks take turns, every other photo is
// photographed-looking; the sheet covers roughly 25…60 % of the photo, centred within ±8 %, turned
// up to ±25°, its corners pulled up to 5 % apart for perspective.
Photo documentPhoto(quint32 seed, int index, QSize size);
// The same desks and looks without any document.
Photo blankPhoto(quint32 seed, int index, QSize size);
// A portrait sheet filling about half the photo, centred and square to the frame, on wood.
Photo centredSheet(QSize size);

// An open book seen from above: two pages side by side with a shaded fold, on wood.
struct BookPhoto {
    QImage image;
    Corners spread;
    Corners leftPage;
    Corners rightPage;
};
// The spread is about 80 % of the photo's width, centred; `leftShift` moves it sideways (a share of
// the photo's width, positive to the right) so one page lies nearer the centre.
BookPhoto openBook(QSize size, double leftShift = 0);

// An identity card of ID-1 proportions (85.6 × 54 mm) at `width` pixels: a pale blue face with a
// name, a birth date, a long card number and a photo box on the right; the seed picks the name.
QImage idCard(int width, quint32 seed);
// That card on a wood desk, turned by `quarterTurns` quarter turns clockwise and tilted a few
// degrees, covering roughly a quarter to a third of the photo.
struct CardPhoto {
    QImage image;    // Format_RGB32
    QImage card;     // the card as printed, upright
    Corners corners; // where the card lies, named as the detector names them
};
CardPhoto cardPhoto(QSize size, int quarterTurns, quint32 seed);
// How much better a found card matches the printed one upright than upside down (grey levels of
// both at 160 × 101): positive when it came back upright.
double uprightness(const QImage& card, const QImage& printed);

// A page of print at `size` (white paper, black and grey text, a table), the same for a seed.
QImage printedPage(QSize size, quint32 seed);

// Corners named as the detector names them (see Corners).
Corners namedClockwise(const Corners& corners);

// The largest distance between a corner of `found` and the same-named corner of `expected`.
double largestCornerError(const Corners& found, const Corners& expected);

QString deskName(Desk desk);

} // namespace DocumentPhotoGenerator
