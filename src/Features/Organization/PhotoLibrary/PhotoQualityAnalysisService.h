#pragma once

#include "Features/Organization/PhotoLibrary/BurstGrouping.h"
#include "Core/Services/PhotoFaceDetector.h"
#include "Core/Services/PhotoGrayRaster.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityCandidate.h"
#include "Features/Organization/PhotoLibrary/PhotoQualityInput.h"

#include <QException>
#include <QFuture>
#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

// A photo that could not be scored: its thumbnail has no pixels or no gray rendering of it
// could be made. It carries no text for people; callers show their own message. Being a
// QException, it reaches the caller through a QFuture.
class PhotoQualityAnalysisError : public QException {
public:
    enum class Case { unreadableImage };

    static PhotoQualityAnalysisError unreadableImage() { return PhotoQualityAnalysisError(Case::unreadableImage); }
    explicit PhotoQualityAnalysisError(Case errorCase) : m_case(errorCase) {}

    Case errorCase() const { return m_case; }

    void raise() const override { throw *this; }
    PhotoQualityAnalysisError* clone() const override { return new PhotoQualityAnalysisError(*this); }
    const char* what() const noexcept override;

private:
    Case m_case;
};

// Scores library photos (sharpness on a larger gray rendering, exposure and faces on a small
// thumbnail), picks the ones that look blurry, very dark or blown out, and picks the best of a
// set. It only suggests: nothing is changed or
// deleted. Holds no state between calls besides its face detector; copies behave the same
// and may be used from any thread.
class PhotoQualityAnalysisService {
public:
    // The side of the square gray raster exposure is measured on.
    static constexpr int rasterSide = 64;

    // Tests hand in a detector with fixed answers; a null one finds no faces.
    explicit PhotoQualityAnalysisService(
        std::shared_ptr<const PhotoFaceDetector> faceDetector = PhotoFaceDetector::standard());

    // The photos worth reviewing, worst first, scored on a worker thread. Inputs that cannot be
    // scored are left out.
    QFuture<QList<PhotoQualityCandidate>> reviewCandidatesInBackground(const QList<PhotoQualityInput>& inputs) const;
    // The candidates whose sharpness is below the threshold their face and exposure call for,
    // and those too flat to judge that are nearly all black or white; worst first.
    static QList<PhotoQualityCandidate> reviewCandidates(const QList<PhotoQualityCandidate>& candidates);
    // One candidate per input that can be scored, worst first; the others are left out.
    QList<PhotoQualityCandidate> rankQualityCandidates(const QList<PhotoQualityInput>& inputs) const;
    // The asset to keep among the inputs by the best-photo rule; absent for no inputs. Throws
    // PhotoQualityAnalysisError for the first input that cannot be scored.
    std::optional<QString> recommendedAssetID(const QList<PhotoQualityInput>& inputs) const;
    // Native bursts first, ordered by identifier; then, when rapid shots are wanted, chains of
    // photos with a capture date (not a file time) outside any native burst whose consecutive
    // gaps are at most maximumInterval seconds, in the order the chains begin. Members are scored here; one that cannot
    // be scored is left out of its group, never reported.
    QList<BurstPhotoGroup> burstGroups(const QList<PhotoQualityInput>& inputs, BurstDiscoveryMode discoveryMode,
                                       double maximumInterval) const;

    // The measurements behind the operations above.

    // Throws PhotoQualityAnalysisError when the thumbnail cannot be measured.
    PhotoQualityCandidate score(const PhotoQualityInput& input) const;
    // The whole image stretched to a 64 x 64 gray raster. Throws PhotoQualityAnalysisError.
    static PhotoGrayRaster grayscalePixels(const QImage& image);
    // PhotoSharpness of the image. Throws PhotoQualityAnalysisError for an image without pixels.
    static PhotoSharpness sharpness(const QImage& image);
    // Photos below 512 x 512 pixels count their sharpness less, by the square root of the area ratio.
    static double resolutionFactor(const QSizeF& pixelSize);
    // Share of clipped pixels (5 or less, 250 or more); 1 for a nearly all black or white
    // image. Throws PhotoQualityAnalysisError.
    static double clippedExposure(const QImage& image);
    static double clippedExposure(const PhotoGrayRaster& raster);
    // Largest face as a fraction of the thumbnail; absent when none was found. Never throws.
    std::optional<double> faceQuality(const QImage& image) const;

    // The rules the operations apply to scores.

    // Larger is worse: missing sharpness, clipped exposure and a small face add up.
    static double problemKey(const PhotoQualityScore& score);
    // The sharpness a judged photo must stay below to be worth reviewing.
    static double reviewThreshold(const PhotoQualityScore& score);
    // Whether the review rule suggests the photo.
    static bool isSuggested(const PhotoQualityScore& score);
    // Larger is better: sharpness less exposure less the small-face penalty.
    static double bestPhotoValue(const PhotoQualityScore& score);
    // Index of the best candidate; the first of equals wins. Absent for an empty list.
    static std::optional<qsizetype> bestCandidateIndex(const QList<PhotoQualityCandidate>& candidates);

private:
    std::optional<PhotoQualityCandidate> scoreIfReadable(const PhotoQualityInput& input) const;
    std::optional<BurstPhotoGroup> scoredGroup(const QList<PhotoQualityInput>& members, BurstPhotoGroupSource source,
                                               const std::optional<QString>& identifier) const;
    QList<BurstPhotoGroup> nativeBurstGroups(const QList<PhotoQualityInput>& inputs) const;
    QList<BurstPhotoGroup> rapidShotGroups(const QList<PhotoQualityInput>& inputs, double maximumInterval) const;

    std::shared_ptr<const PhotoFaceDetector> m_faceDetector;
};
