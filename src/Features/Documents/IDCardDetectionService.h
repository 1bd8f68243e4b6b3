#pragma once

#include "Platform/Vision/RectangleObservation.h"
#include "Platform/Vision/TextRecognizer.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

// Cuts an identity card (either side) out of a photo and turns it to landscape reading
// orientation. The photo is reduced to at most 2048 pixels, card-shaped quadrilaterals are scored
// against the ID-1 proportions (85.6 × 54 mm), the best is straightened, and the orientation that
// lets the recogniser read more text and numbers wins. Never fails: without a card the whole
// reduced photo comes back as it was taken, turned only when its text clearly reads better turned.
// No state; any thread may call it.
namespace IDCardDetectionService {

struct ProcessResult {
    // The straightened card turned to reading orientation, or the whole reduced photo (see
    // autoAlignWholePhoto).
    QImage cardImage;
    // The reduced photo (longest side at most 2048), never the full-size input.
    QImage originalImage;
    // Whether a card was found and cut out.
    bool isCropped = false;
};

constexpr int maxDimension = 2048;
// Width ÷ height of an ID-1 card.
constexpr double cardAspect = 1.585;

// One card photo (upright, as decoded) to its card. `recognizer` reads the text that decides the
// orientation (fast level, "zh-Hans" then "en-US").
ProcessResult processImportedCard(const QImage& photo, const TextRecognizer& recognizer);
// The same with the Tesseract recogniser.
ProcessResult processImportedCard(const QImage& photo);

// The picture reduced so its longest side is at most `maxDimension`: each side scaled alike,
// truncated and raised to at least 1, smoothly filtered. The picture itself (shared, no copy)
// when it is no larger, or null.
QImage downsample(const QImage& image, int maxDimension);
// The picture turned 90° clockwise at pixel ratio 1; the picture itself when it cannot be turned.
QImage rotateClockwise(const QImage& image);
// Landscape or square pictures against their half turn; portrait ones turned a quarter
// counter-clockwise against a quarter clockwise. The second wins only when its reading is clearly
// better and sure (prefersSecond of two readings).
QImage autoAlignCardLandscape(const QImage& image, const TextRecognizer& recognizer);
// A photo in which no card was found. Landscape or square ones as autoAlignCardLandscape; a
// portrait one stays as it was taken unless one of its quarter turns (the better-reading of the
// two) reads clearly better and sure (prefersSecond of two readings).
QImage autoAlignWholePhoto(const QImage& image, const TextRecognizer& recognizer);

// The rectangle request's settings and results on the reduced photo, most confident first.
QList<RectangleObservation> detectRectangles(const QImage& base);
// A card's longer side is at least this share of the photo's shorter side.
constexpr double minimumCardSide = 0.1;
// How card-like an observation is (normalised bottom-left coordinates, as the request gives
// them) in a picture of `picture` pixels: −1 for a rejected one (bounding box empty or over 96 % of
// the picture, longer side under minimumCardSide, or width ÷ height outside 1.1…2.2 and
// 0.45…0.9); otherwise 4 × aspect fit + 2 × confidence + area fit. The sides are measured in
// pixels, so a card scores by its own proportions whatever the photo's.
double scoreRectangle(const RectangleObservation& observation, const QSizeF& picture = QSizeF(1, 1));
// The first of the highest strictly positive scores, or none.
std::optional<RectangleObservation> bestObservation(const QList<RectangleObservation>& observations,
                                                    const QSizeF& picture = QSizeF(1, 1));
// A card printed with a dark band along a long edge (an issuer's stripe) is often outlined without
// it: the face alone then measures at least this wide.
constexpr double bandedAspect = 1.72;
// The observation widened over such a band: when it is at least bandedAspect wide, and beyond one
// long side lies a strip as deep as the card's proportions lack, of one even tone well darker than
// the face and apart from what lies past it; none otherwise. `base` is the picture it was found in.
std::optional<RectangleObservation> withEdgeBand(const QImage& base, const RectangleObservation& observation);
// The card in the reduced photo: the best-supported card outline (CardOutlineDetector, ID-1
// proportions, longer side at least minimumCardSide), widened over a dark band along an edge.
std::optional<RectangleObservation> findCard(const QImage& base);
// The observation cut out of `image` and straightened; none when it cannot be.
std::optional<QImage> perspectiveCrop(const QImage& image, const RectangleObservation& observation);

// One line's worth: 15 when it holds a year 1900…2099 or a run of 6…18 digits standing as a
// whole word (once per line), plus its length in grapheme clusters.
int textScore(const QString& line);
// What the recogniser reads in one orientation of a picture.
struct OrientationReading {
    // The sum of textScore over the lines.
    int score = 0;
    // The same with each line's points weighted by the recogniser's confidence in it.
    double weightedScore = 0;
    // The lines' confidence, weighted by their length in characters; 0 without text.
    double confidence = 0;
};
// The reading of `image` (fast level, "zh-Hans" then "en-US"); a recogniser that fails reads none.
OrientationReading readOrientation(const QImage& image, const TextRecognizer& recognizer);
// The score of that reading.
int orientationScore(const QImage& image, const TextRecognizer& recognizer);
// Whether a score B is more than 5 points above a score A.
bool prefersSecond(int scoreA, int scoreB);
// A reading this sure is text read the right way up: what the recogniser makes of upside-down or
// sideways print is as long, often longer, but unsure (0.2 to 0.4 on the whole on real cards and
// desks, against 0.8 to 0.95 for print read upright).
constexpr double confidentReading = 0.7;
// Whether candidate B (read second) replaces candidate A: its confidence-weighted score is more
// than 5 points above A's, and it is a confident reading. Otherwise the first candidate stands, so
// a photo whose text reads as noise either way is never turned over.
bool prefersSecond(const OrientationReading& a, const OrientationReading& b);

} // namespace IDCardDetectionService
