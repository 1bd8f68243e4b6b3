#include "Features/Organization/PhotoLibrary/PhotoQualityAnalysisService.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Full detail from 512 x 512 pixels up.
constexpr double kFullResolutionArea = 512.0 * 512.0;

// Pixels at or beyond these values carry no detail.
constexpr int kDarkestKept = 5;
constexpr int kBrightestKept = 250;
// An image this dark or bright on average is lost as a whole.
constexpr double kBlackMean = 8;
constexpr double kWhiteMean = 248;

// A face smaller than this share of the image counts against a photo.
constexpr double kGoodFaceArea = 0.08;
// Sharpness from which a photo no longer counts against its problem key: a typical sharp photo.
constexpr double kGoodSharpness = 0.6;

// Review thresholds, set on a labelled set of real photographs with planted Gaussian (sigma 2 to
// 8 pixels at 1600 pixels) and motion blur, untouched copies and flat sharp pictures
// (bench/blur-photos-vs-labels.sh): sharp photos measure from about 0.34 up, photos blurred
// with sigma 3 or more up to about 0.33.
constexpr double kBlurThreshold = 0.335;
// A clipped photo, or one with a face too small to prove anything, is suggested a little sooner.
constexpr double kRaisedBlurThreshold = 0.38;
// A face the detector could find shows the photo keeps some structure: only a softer photo is
// suggested.
constexpr double kFaceBlurThreshold = 0.22;
constexpr double kClippedFaceBlurThreshold = 0.26;

double facePenalty(const PhotoQualityScore& score)
{
    return score.faceQuality ? std::max(0.0, kGoodFaceArea - *score.faceQuality) : 0.0;
}

// Stable, so candidates with equal keys keep their order.
void sortWorstFirst(QList<PhotoQualityCandidate>& candidates)
{
    QList<std::pair<double, PhotoQualityCandidate>> keyed;
    keyed.reserve(candidates.size());
    for (PhotoQualityCandidate& candidate : candidates)
        keyed.append({PhotoQualityAnalysisService::problemKey(candidate.score), std::move(candidate)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    candidates.clear();
    for (auto& [key, candidate] : keyed)
        candidates.append(std::move(candidate));
}

} // namespace

const char* PhotoQualityAnalysisError::what() const noexcept
{
    return "unreadable image";
}

PhotoQualityAnalysisService::PhotoQualityAnalysisService(std::shared_ptr<const PhotoFaceDetector> faceDetector)
    : m_faceDetector(std::move(faceDetector))
{
}

QFuture<QList<PhotoQualityCandidate>>
PhotoQualityAnalysisService::reviewCandidatesInBackground(const QList<PhotoQualityInput>& inputs) const
{
    return QtConcurrent::run(
        [service = *this, inputs] { return reviewCandidates(service.rankQualityCandidates(inputs)); });
}

QList<PhotoQualityCandidate>
PhotoQualityAnalysisService::reviewCandidates(const QList<PhotoQualityCandidate>& candidates)
{
    QList<PhotoQualityCandidate> passing;
    for (const PhotoQualityCandidate& candidate : candidates) {
        if (isSuggested(candidate.score))
            passing.append(candidate);
    }
    sortWorstFirst(passing);
    return passing;
}

QList<PhotoQualityCandidate>
PhotoQualityAnalysisService::rankQualityCandidates(const QList<PhotoQualityInput>& inputs) const
{
    // A photo that cannot be measured is left out rather than failing the batch: otherwise one
    // damaged file would stop a resumable scan at the same batch every time it resumes.
    QList<PhotoQualityCandidate> candidates;
    candidates.reserve(inputs.size());
    for (const PhotoQualityInput& input : inputs) {
        if (std::optional<PhotoQualityCandidate> candidate = scoreIfReadable(input))
            candidates.append(std::move(*candidate));
    }
    sortWorstFirst(candidates);
    return candidates;
}

std::optional<QString> PhotoQualityAnalysisService::recommendedAssetID(const QList<PhotoQualityInput>& inputs) const
{
    QList<PhotoQualityCandidate> candidates;
    candidates.reserve(inputs.size());
    for (const PhotoQualityInput& input : inputs)
        candidates.append(score(input));
    const std::optional<qsizetype> best = bestCandidateIndex(candidates);
    if (!best)
        return std::nullopt;
    return candidates[*best].assetID;
}

PhotoQualityCandidate PhotoQualityAnalysisService::score(const PhotoQualityInput& input) const
{
    const PhotoGrayRaster raster = grayscalePixels(input.thumbnail);
    const PhotoSharpness measured = input.sharpness ? *input.sharpness : PhotoSharpness::measure(input.thumbnail);
    PhotoQualityScore score;
    score.judged = measured.judged;
    score.sharpness = measured.judged ? measured.value * resolutionFactor(input.pixelSize) : 0;
    score.exposure = clippedExposure(raster);
    score.faceQuality = faceQuality(input.thumbnail);
    return {input.assetID, score, input.creationDate, input.byteCount};
}

PhotoGrayRaster PhotoQualityAnalysisService::grayscalePixels(const QImage& image)
{
    std::optional<PhotoGrayRaster> raster = PhotoGrayRaster::render(image, rasterSide, rasterSide);
    if (!raster)
        throw PhotoQualityAnalysisError::unreadableImage();
    return std::move(*raster);
}

PhotoSharpness PhotoQualityAnalysisService::sharpness(const QImage& image)
{
    if (image.isNull())
        throw PhotoQualityAnalysisError::unreadableImage();
    return PhotoSharpness::measure(image);
}

double PhotoQualityAnalysisService::resolutionFactor(const QSizeF& pixelSize)
{
    const double area = pixelSize.width() * pixelSize.height();
    if (!(area > 0)) // also a size that is not a number
        return 0;
    return std::min(1.0, std::sqrt(area / kFullResolutionArea));
}

double PhotoQualityAnalysisService::clippedExposure(const QImage& image)
{
    return clippedExposure(grayscalePixels(image));
}

double PhotoQualityAnalysisService::clippedExposure(const PhotoGrayRaster& raster)
{
    const qsizetype count = raster.pixels.size();
    if (count == 0)
        return 0;
    qint64 sum = 0;
    qint64 clipped = 0;
    for (char byte : raster.pixels) {
        const int value = quint8(byte);
        sum += value;
        if (value <= kDarkestKept || value >= kBrightestKept)
            ++clipped;
    }
    const double mean = double(sum) / double(count);
    if (mean <= kBlackMean || mean >= kWhiteMean)
        return 1.0;
    return double(clipped) / double(count);
}

std::optional<double> PhotoQualityAnalysisService::faceQuality(const QImage& image) const
{
    if (!m_faceDetector || image.isNull())
        return std::nullopt;
    return m_faceDetector->largestFaceArea(image);
}

double PhotoQualityAnalysisService::problemKey(const PhotoQualityScore& score)
{
    return std::max(0.0, kGoodSharpness - score.sharpness) + score.exposure + facePenalty(score);
}

double PhotoQualityAnalysisService::reviewThreshold(const PhotoQualityScore& score)
{
    // A face the detector could find shows the photo keeps some structure, so only a softer
    // photo is suggested; a tiny face proves nothing. Badly clipped photos are suggested sooner.
    if (!score.faceQuality)
        return score.exposure >= 0.35 ? kRaisedBlurThreshold : kBlurThreshold;
    if (*score.faceQuality < 0.01)
        return kRaisedBlurThreshold;
    return score.exposure >= 0.45 ? kClippedFaceBlurThreshold : kFaceBlurThreshold;
}

bool PhotoQualityAnalysisService::isSuggested(const PhotoQualityScore& score)
{
    // A picture too flat to judge is never called blurry; only one that is nearly all black or
    // all white (a pocket shot, a flash into fog) is still worth a look.
    if (!score.judged)
        return score.exposure >= 1.0;
    return score.sharpness < reviewThreshold(score);
}

double PhotoQualityAnalysisService::bestPhotoValue(const PhotoQualityScore& score)
{
    return score.sharpness - score.exposure - facePenalty(score);
}

std::optional<qsizetype> PhotoQualityAnalysisService::bestCandidateIndex(const QList<PhotoQualityCandidate>& candidates)
{
    if (candidates.isEmpty())
        return std::nullopt;
    qsizetype best = 0;
    double bestValue = bestPhotoValue(candidates.first().score);
    for (qsizetype i = 1; i < candidates.size(); ++i) {
        const double value = bestPhotoValue(candidates[i].score);
        if (value > bestValue) {
            best = i;
            bestValue = value;
        }
    }
    return best;
}

std::optional<PhotoQualityCandidate> PhotoQualityAnalysisService::scoreIfReadable(const PhotoQualityInput& input) const
{
    try {
        return score(input);
    } catch (const PhotoQualityAnalysisError&) {
        return std::nullopt;
    }
}
