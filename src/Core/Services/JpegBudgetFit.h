#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

// The largest JPEG of a picture that stays within a byte budget: the best quality between
// 0.05 and 0.98 by a ten-step bisection, and when even 0.05 is too large, the picture redrawn
// 15 % smaller per side (from the source each time) until it fits. The trials are encoded at
// the fractional quality itself (JpegCodec::encodeFitted), so the size grows smoothly with the
// quality and the bisection lands close under the budget, where whole qualities and the jump in
// size at the switch to 4:4:4 left gaps of a fifth of the size and more: the search runs at
// 4:2:0, and when it ends at 0.9 or above and 4:4:4 at 0.9 fits too, a second ten-step bisection
// between 0.9 and 0.98 at 4:4:4 gives the result. The 0.98 end is encoded at 4:4:4. A picture
// that comes with a colour sampling of its own (a JPEG photo's) is searched at that sampling
// alone: its colour has that resolution already, so more spends bytes on nothing, less loses
// what it has.
class JpegBudgetFit {
public:
    struct Result {
        QByteArray bytes;
        QSize pixelSize;
        int trialCount = 0; // encodings the search made
    };

    // `source` is the upright picture; transparent parts become white (laid on white once, in
    // the picture's own memory when the caller hands it over: every size is drawn from it, and a
    // huge picture is held once). Throws ProcessingError::invalidImageDimensions for a budget
    // below 1 and unableToWrite when the encoder fails or not even a 1 × 1 picture fits.
    // `chromaBlock`, when given, is the colour sampling to keep (JpegCodec::encodeFitted).
    static Result fit(QImage source, qint64 budget, std::optional<QSize> chromaBlock = std::nullopt);

    // The picture at `size`, flattened on white, as every step of the search draws it.
    static QImage redrawn(const QImage& source, const QSize& size);
    // The next size of the search: 85 % per side, floored, at least 1.
    static QSize reducedSize(const QSize& size);
    // The first size of the search from `size` on (itself included) that can fit the budget at
    // all: larger ones are skipped unencoded, as even the smallest JPEG of their block count
    // (JpegCodec::encodedBytesAtLeast) is over it. `grey` for a Grayscale8 picture (when unsure,
    // true: its bound is the lower); `chromaBlock` as for fit.
    static QSize firstPossibleSize(QSize size, qint64 budget, bool grey,
                                   std::optional<QSize> chromaBlock = std::nullopt);
};
