/*
 * Turns a photo of an identity card into an upright picture of the card. The photo is first
 * shrunk, then searched for one card outline; that outline may be widened over a dark band along a
 * long side before it is cut out flat. The cut is turned by reading its text in two opposite
 * directions and keeping the better reading. When no outline is found or the cut fails, the whole
 * shrunken photo is aligned instead. Observations carry normalised corners with y running up, so
 * code that touches pixels flips y on the way in and out.
 */
#include "Features/Documents/IDCardDetectionService.h"

#include "Features/Documents/Scanner/DocumentPerspectiveTransformer.h"
#include "Features/Documents/Scanner/DocumentQuad.h"
#include "Platform/Vision/CardOutlineDetector.h"
#include "Platform/Vision/RectangleDetector.h"
#include "Platform/Vision/TesseractTextRecognizer.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace IDCardDetectionService {

namespace {

// The image is taken by value, so the ratio changes on this copy and the caller's image keeps its
// own.
QImage withUnitRatio(QImage image)
{
    image.setDevicePixelRatio(1.0);
    return image;
}

// Positive degrees turn clockwise, since image rows run down. A failed transform gives the image
// back unturned, so callers get a null picture only for a null input.
QImage turned(const QImage& image, int degrees)
{
    if (image.isNull())
        return image;
    QImage result = image.transformed(QTransform().rotate(degrees));
    return result.isNull() ? image : withUnitRatio(result);
}

} // namespace

QImage downsample(const QImage& image, int maxDimension)
{
    if (image.isNull())
        return image;
    const int largest = std::max(image.width(), image.height());
    if (largest <= maxDimension)
        return image;
    const double f = double(maxDimension) / largest;
    // Truncation can bring the short side to zero, which scaled would answer with a null image.
    // For 5000 by 2 and a limit of 1000, f is 0.2 and the height 0.4 becomes 0, hence the floor of
    // 1.
    const int width = std::max(1, int(image.width() * f));
    const int height = std::max(1, int(image.height() * f));
    // Premultiplied colour keeps smooth scaling from bleeding the hidden colour of transparent
    // pixels into their neighbours.
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage scaled =
        image.convertToFormat(format).scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.isNull() ? image : withUnitRatio(scaled);
}

QImage rotateClockwise(const QImage& image)
{
    if (image.isNull())
        return image;
    const QImage result = DocumentPerspectiveTransformer::rotateClockwise(image);
    // An equal cache key means the transformer handed back the same image, which is then returned
    // with its pixel ratio untouched.
    if (result.cacheKey() == image.cacheKey())
        return image;
    return withUnitRatio(result);
}

// The aspect limits are wider than the ones scoreRectangle accepts (0.45 to 0.9 and 1.1 to 2.2),
// so candidates come in loosely and the scoring narrows them down.
QList<RectangleObservation> detectRectangles(const QImage& base)
{
    RectangleDetectionRequest request;
    request.minimumAspectRatio = 0.3;
    request.maximumAspectRatio = 3.5;
    request.minimumSize = 0.1;
    request.maximumObservations = 8;
    request.quadratureTolerance = 30;
    return RectangleDetector::detect(base, request);
}

// Returns -1 for a refused shape, otherwise a sum in which shape weighs up to 4, confidence counts
// twice and area adds between 0.44 and 1. A perfect shape with confidence 0.5 and area 0.4 gets 4
// + 1 + 1 = 6; at area 0.05 it still gets 5.65, so a small card loses little.
double scoreRectangle(const RectangleObservation& o, const QSizeF& picture)
{
    // A card held at arm's length covers a few hundredths of the photo: it is judged by its shape
    // and edges, and only the photo's own frame (nearly all of it) is refused for its size.
    const double area = o.boundingBox.width() * o.boundingBox.height();
    // Written as a negation so that a NaN area is refused too; the side checks below do the same.
    if (!(area > 0 && area <= 0.96))
        return -1;
    // In normalised units a card in a 4:3 photo would measure 1.19 and lose to wider shapes.
    const auto length = [&picture](const QPointF& a, const QPointF& b) {
        return std::hypot((b.x() - a.x()) * picture.width(), (b.y() - a.y()) * picture.height());
    };
    const double h = (length(o.topLeft, o.bottomLeft) + length(o.topRight, o.bottomRight)) * 0.5;
    if (!(h > 0))
        return -1;
    const double w = (length(o.topLeft, o.topRight) + length(o.bottomLeft, o.bottomRight)) * 0.5;
    if (!(w > 0))
        return -1;
    // Too small to hold legible print: the longer side under a tenth of the photo's shorter side.
    if (std::max(w, h) < minimumCardSide * std::min(picture.width(), picture.height()))
        return -1;
    // Opposite sides were averaged to soften perspective. Ratios between 0.9 and 1.1 are refused
    // as too square to tell a lying card from a standing one.
    const double r = w / h;
    double target = 0;
    if (r >= 1) {
        if (r < 1.1 || r > 2.2)
            return -1;
        target = cardAspect;
    } else {
        if (r < 0.45 || r > 0.9)
            return -1;
        target = 1 / cardAspect;
    }
    const double aspect = std::max(0.0, 1 - std::abs(r - target));
    const double areaFit = 1 - std::abs(area - 0.4);
    return 4 * aspect + 2 * o.confidence + areaFit;
}

std::optional<RectangleObservation> bestObservation(const QList<RectangleObservation>& observations,
                                                    const QSizeF& picture)
{
    std::optional<RectangleObservation> best;
    double bestScore = -1;
    // The strict comparison keeps the earlier of two equal scores, and starting from -1 keeps
    // refused shapes out.
    for (const RectangleObservation& observation : observations) {
        const double score = scoreRectangle(observation, picture);
        if (score > bestScore) {
            bestScore = score;
            best = observation;
        }
    }
    if (bestScore > 0)
        return best;
    return std::nullopt;
}

namespace {

// Grey levels sampled on a grid over the quadrilateral a, b, c, d (pixels; a→b one side, d→c the
// opposite), leaving `inset` of each direction out at both ends.
struct Sample {
    double mean = 0;
    double deviation = 0;
    bool inside = false;
};

// Takes 24 by 6 points at the centres of their cells. With an inset of 0.12 the first u is about
// 0.136 and the last 0.864, which keeps the samples off blurred borders. The image must hold one
// grey byte per pixel.
Sample sampleQuad(const QImage& gray, QPointF a, QPointF b, QPointF c, QPointF d, double inset)
{
    Sample sample;
    double sum = 0, squares = 0;
    int n = 0;
    constexpr int along = 24, across = 6;
    for (int i = 0; i < along; ++i) {
        const double u = inset + (1 - 2 * inset) * (i + 0.5) / along;
        const QPointF top = a + (b - a) * u, bottom = d + (c - d) * u;
        for (int j = 0; j < across; ++j) {
            const double v = inset + (1 - 2 * inset) * (j + 0.5) / across;
            const QPoint p = (top + (bottom - top) * v).toPoint();
            // A single point off the picture voids the whole sample: inside stays false and the
            // caller must not use the mean.
            if (!gray.rect().contains(p))
                return sample;
            const double level = gray.constScanLine(p.y())[p.x()];
            sum += level;
            squares += level * level;
            ++n;
        }
    }
    sample.mean = sum / n;
    // Rounding can make the variance of a flat area slightly negative, so it is held at zero
    // before the root.
    sample.deviation = std::sqrt(std::max(0.0, squares / n - sample.mean * sample.mean));
    sample.inside = true;
    return sample;
}

// A zero vector stays zero instead of dividing by zero.
QPointF unit(QPointF v)
{
    const double length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF();
}

} // namespace

// Handles an outline that is too long for its height because a dark band along one long side was
// left out. Both long sides are tested, and the outline grows over a strip that is even, clearly
// darker than the face and distinct from the desk. Returns nothing when the proportions or the
// grey levels give no such evidence, so the caller keeps its outline.
std::optional<RectangleObservation> withEdgeBand(const QImage& base, const RectangleObservation& o)
{
    if (base.isNull())
        return std::nullopt;
    const double width = base.width(), height = base.height();
    // Pixels, y down; corners in the order top left, top right, bottom right, bottom left.
    const auto pixel = [&](const QPointF& p) { return QPointF(p.x() * width, (1 - p.y()) * height); };
    std::array<QPointF, 4> c{pixel(o.topLeft), pixel(o.topRight), pixel(o.bottomRight), pixel(o.bottomLeft)};
    const auto length = [](QPointF a, QPointF b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); };
    // Turn the naming so that c[0]→c[1] and c[3]→c[2] are the long sides.
    if (length(c[0], c[1]) + length(c[3], c[2]) < length(c[0], c[3]) + length(c[1], c[2]))
        c = {c[1], c[2], c[3], c[0]};
    const double longSide = (length(c[0], c[1]) + length(c[3], c[2])) / 2;
    const double shortSide = (length(c[0], c[3]) + length(c[1], c[2])) / 2;
    // The height is tested first because the ratios divide by it.
    if (!(shortSide > 0) || longSide / shortSide < bandedAspect || longSide / shortSide > 2.3)
        return std::nullopt;
    // The depth that would bring the outline to card proportions. If cardAspect were 1.6, an
    // outline of 800 by 400 should be 500 high, so the band would be 100 pixels.
    const double band = longSide / cardAspect - shortSide;
    const QImage gray = base.convertToFormat(QImage::Format_Grayscale8);
    // The face next to each long side, and beyond it a strip as deep as the missing band, and the
    // desk past that.
    std::optional<std::array<QPointF, 4>> best;
    double bestDeviation = 0;
    for (int side = 0; side < 2; ++side) {
        const QPointF a = side == 0 ? c[0] : c[3], b = side == 0 ? c[1] : c[2];
        const QPointF innerA = side == 0 ? c[3] : c[0], innerB = side == 0 ? c[2] : c[1];
        // Each end is pushed outwards along its own short side, so the strip follows the card's
        // slant in the photo.
        const QPointF outA = unit(a - innerA) * band, outB = unit(b - innerB) * band;
        const Sample face = sampleQuad(gray, a, b, b - outB, a - outA, 0.12);
        const Sample strip = sampleQuad(gray, a + outA, b + outB, b, a, 0.12);
        // Starts a tenth of a band beyond the strip, so the band's own edge does not blur into the
        // desk's levels.
        const Sample desk = sampleQuad(gray, a + outA * 1.6, b + outB * 1.6, b + outB * 1.1, a + outA * 1.1, 0.12);
        if (!face.inside || !strip.inside || !desk.inside)
            continue;
        const bool uniform = strip.deviation < 22;
        const bool darker = strip.mean < face.mean - 45;
        // Without this test a dark, even desk would pass as a band. A face of 180, a strip of 60
        // with deviation 10 and a desk of 120 pass; a desk of 65 would have to be rougher, with a
        // deviation above 21.
        const bool apart = std::abs(strip.mean - desk.mean) > 18 || desk.deviation > 1.5 * strip.deviation + 6;
        if (!(uniform && darker && apart))
            continue;
        // When both sides qualify, the more even strip wins, and only that side's two corners
        // move.
        if (!best || strip.deviation < bestDeviation) {
            bestDeviation = strip.deviation;
            best = side == 0 ? std::array<QPointF, 4>{a + outA, b + outB, c[2], c[3]}
                             : std::array<QPointF, 4>{c[0], c[1], b + outB, a + outA};
        }
    }
    if (!best)
        return std::nullopt;
    // Back to the observation's convention, each corner keeping its name.
    const auto normalised = [&](const QPointF& p) { return QPointF(p.x() / width, 1 - p.y() / height); };
    std::array<QPointF, 4> n{};
    for (size_t i = 0; i < 4; ++i)
        n[i] = normalised((*best)[i]);
    // The nearest original corner names each new one.
    RectangleObservation widened = o;
    // Indexes cannot name the corners, because the turn to long sides may have left the original
    // top right in c[0]. Each name is compared while it still holds its old position.
    for (QPointF* named : {&widened.topLeft, &widened.topRight, &widened.bottomRight, &widened.bottomLeft}) {
        size_t nearest = 0;
        for (size_t i = 1; i < 4; ++i) {
            if (length(n[i], *named) < length(n[nearest], *named))
                nearest = i;
        }
        *named = n[nearest];
    }
    // The limits start inside out so that the corners set them. With y running up, the rectangle's
    // origin is the lowest y.
    double left = 1, right = 0, bottom = 1, top = 0;
    for (const QPointF& p : n) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        bottom = std::min(bottom, p.y());
        top = std::max(top, p.y());
    }
    widened.boundingBox = QRectF(left, bottom, right - left, top - bottom);
    return widened;
}

std::optional<RectangleObservation> findCard(const QImage& base)
{
    // The card is found by its four straight sides, which still show where its outline runs into a
    // cup or pencil beside it or fades against a pale desk; closed contours miss such cards.
    CardOutlineDetector::Request request;
    request.aspect = cardAspect;
    request.minimumSize = minimumCardSide;
    request.maximumObservations = 1;
    const QList<RectangleObservation> outlines = CardOutlineDetector::detect(base, request);
    if (outlines.isEmpty())
        return std::nullopt;
    // The outline stands as found unless the band test gives a wider one.
    std::optional<RectangleObservation> best = outlines.first();
    if (const std::optional<RectangleObservation> widened = withEdgeBand(base, *best))
        best = widened;
    return best;
}

// A missing cut and a null one both come back as nothing, which sends processImportedCard on to
// the whole photo.
std::optional<QImage> perspectiveCrop(const QImage& image, const RectangleObservation& observation)
{
    // The observation's y runs up from the bottom; the pixels' rows run down from the top.
    const std::optional<QImage> cut =
        DocumentPerspectiveTransformer::transform(image, DocumentQuad::fromVision(observation));
    if (!cut || cut->isNull())
        return std::nullopt;
    return withUnitRatio(*cut);
}

// One point per visible character, spaces included, plus 15 once if the line holds a year-like or
// 6 to 18 digit number. "ID 123456" gets 9 + 15 = 24, and an empty line gets 0.
int textScore(const QString& line)
{
    static const QRegularExpression numbers(QStringLiteral("\\b(19\\d{2}|20\\d{2}|\\d{6,18})\\b"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    int score = numbers.match(line).hasMatch() ? 15 : 0;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    while (graphemes.toNextBoundary() != -1)
        ++score;
    return score;
}

OrientationReading readOrientation(const QImage& image, const TextRecognizer& recognizer)
{
    TextRecognitionRequest request;
    request.level = TextRecognitionRequest::Level::fast;
    request.languages = {QStringLiteral("zh-Hans"), QStringLiteral("en-US")};
    QList<RecognizedTextLine> lines;
    try {
        lines = recognizer.recognize(image, request);
    } catch (const std::exception&) {
        // Without text the first orientation stands.
    }
    OrientationReading reading;
    double characters = 0, sure = 0;
    for (const RecognizedTextLine& line : lines) {
        const int points = textScore(line.text);
        const double confidence = std::clamp(line.confidence, 0.0, 1.0);
        reading.score += points;
        reading.weightedScore += points * confidence;
        characters += line.text.size();
        sure += line.text.size() * confidence;
    }
    // The mean confidence weighted by text length: 10 characters at 0.9 and 30 at 0.5 give 24 / 40
    // = 0.6. No text gives 0 and avoids the division.
    reading.confidence = characters > 0 ? sure / characters : 0;
    return reading;
}

int orientationScore(const QImage& image, const TextRecognizer& recognizer)
{
    return readOrientation(image, recognizer).score;
}

// The first orientation is favoured: against 20, a score of 25 is not enough and 26 is.
bool prefersSecond(int scoreA, int scoreB)
{
    return scoreB > scoreA + 5;
}

// The lead must also come from a reading sure enough in itself, so a mass of doubtful characters
// cannot turn the picture.
bool prefersSecond(const OrientationReading& a, const OrientationReading& b)
{
    return b.weightedScore > a.weightedScore + 5 && b.confidence >= confidentReading;
}

QImage autoAlignCardLandscape(const QImage& image, const TextRecognizer& recognizer)
{
    if (image.isNull())
        return image;
    const bool portrait = image.width() < image.height();
    // The two candidates are half a turn apart and both landscape; a square picture counts as
    // landscape already. When neither yields text, the first one is returned.
    const QImage a = portrait ? turned(image, -90) : image;
    const QImage b = portrait ? turned(image, 90) : turned(image, 180);
    const OrientationReading readingA = readOrientation(a, recognizer);
    const OrientationReading readingB = readOrientation(b, recognizer);
    return prefersSecond(readingA, readingB) ? b : a;
}

QImage autoAlignWholePhoto(const QImage& image, const TextRecognizer& recognizer)
{
    if (image.isNull() || image.width() >= image.height())
        return autoAlignCardLandscape(image, recognizer);
    // No card was cut, so nothing says the picture should be landscape: the photo as taken stands
    // against the better of its quarter turns.
    const QImage left = turned(image, -90);
    const QImage right = turned(image, 90);
    const OrientationReading asTaken = readOrientation(image, recognizer);
    const OrientationReading readingLeft = readOrientation(left, recognizer);
    const OrientationReading readingRight = readOrientation(right, recognizer);
    // The quarter turns compete on weighted score alone, a tie going to the left one. The winner
    // must then beat the photo as taken by the margin and confidence of prefersSecond.
    const bool rightReadsMore = readingRight.weightedScore > readingLeft.weightedScore;
    const OrientationReading& better = rightReadsMore ? readingRight : readingLeft;
    if (!prefersSecond(asTaken, better))
        return image;
    return rightReadsMore ? right : left;
}

ProcessResult processImportedCard(const QImage& photo, const TextRecognizer& recognizer)
{
    // Detection, cutting and reading all work on this shrunken copy, so the returned card has its
    // resolution and not the photo's.
    const QImage base = downsample(photo, maxDimension);
    if (base.isNull())
        return {base, base, false};
    if (const std::optional<RectangleObservation> best = findCard(base)) {
        if (const std::optional<QImage> card = perspectiveCrop(base, *best))
            return {autoAlignCardLandscape(*card, recognizer), base, true};
    }
    return {autoAlignWholePhoto(base, recognizer), base, false};
}

ProcessResult processImportedCard(const QImage& photo)
{
    return processImportedCard(photo, TesseractTextRecognizer::shared());
}

} // namespace IDCardDetectionService
