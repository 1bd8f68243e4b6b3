#include "Core/Services/ClassicalSubjectMaskModel.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/saliency.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Pictures narrower than this (on the working copy) hold no subject worth lifting out.
constexpr int kSmallestSide = 16;
// Saliency is judged on a copy this long, after smoothing over this share of its shorter side,
// so fine texture averages out and only regions stand out.
constexpr int kSaliencySide = 128;
constexpr double kSaliencySmoothing = 0.02;
// Colour clusters of each side of the border, and the Lab distance from them that counts as
// fully salient.
constexpr int kSideClusters = 2;
constexpr double kDistinctColour = 40.0;
// A saliency map whose smoothed values spread less than this (on 0…1) is flat, and so is a
// picture whose colours lie nowhere further than this from the border's: nothing stands out.
constexpr double kFlatSaliencySpread = 0.06;
constexpr double kFlatColourSpread = 0.2;
// The longest side of the copy heads and bodies are looked for on.
constexpr int kCascadeSide = 640;
// Background around the hints that GrabCut learns from, as a share of the shorter side.
constexpr double kGrabCutMargin = 0.12;
// The border band, as a share of the shorter side.
constexpr double kBorderBand = 0.03;
// Holes in a subject smaller than this share of the picture are part of it.
constexpr double kSmallestKeptHole = 0.01;
// A region whose mean saliency is under this share of the most salient region's is background.
constexpr double kLesserSaliency = 0.7;
// A region under this share of the largest one's area must be nearly as salient as the most
// salient region (this share of it) to stay.
constexpr double kLesserArea = 0.25;
constexpr double kSmallButSalient = 0.9;
// The least distance (Bhattacharyya, 0…1) between the colours inside a mask and those in a band
// around it, the least mean gradient along its outline as a multiple of the picture's mean
// gradient, and the most of the top, left and right edges a trusted mask covers.
constexpr double kDistinctFromSurround = 0.86;
// Less distinct colours do, with this much overlap (IoU) with the salient region.
constexpr double kFairlyDistinct = 0.78;
constexpr double kCloseAgreement = 0.55;
constexpr double kOutlineOnEdges = 3.0;
constexpr double kMostOfSides = 0.15;
// The least overlap (IoU) of a trusted mask with the salient region it grew from: one that
// drifted off onto something else (the shelf behind, not the plant) shares little with it.
constexpr double kLeastAgreement = 0.3;
// The least difference of mean saliency (0…1) inside and outside a trusted mask.
constexpr double kLeastSaliencyContrast = 0.2;
// Mask values this close to 0 or 1 after the edge filter become exactly 0 or 1.
constexpr float kSnap = 0.04f;
// The side of the tiles the edge filter works in on the full picture.
constexpr int kFilterTile = 256;

// The picture as 8-bit BGRA rows that OpenCV can read in place (Qt's 32-bit formats are
// B, G, R, A in memory on little-endian machines).
QImage asBgra(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    default:
        return image.convertToFormat(QImage::Format_ARGB32);
    }
}

cv::Mat wrap(const QImage& bgra)
{
    return cv::Mat(bgra.height(), bgra.width(), CV_8UC4, const_cast<uchar*>(bgra.constBits()), size_t(bgra.bytesPerLine()));
}

cv::Rect toPixels(const QRectF& box, const cv::Size& size)
{
    const cv::Rect rect(int(std::floor(box.x() * size.width)), int(std::floor(box.y() * size.height)),
                        int(std::ceil(box.width() * size.width)), int(std::ceil(box.height() * size.height)));
    return rect & cv::Rect(0, 0, size.width, size.height);
}

// Fills the holes of a binary region (what the border cannot reach through the background).
cv::Mat filledHoles(const cv::Mat& region)
{
    cv::Mat padded;
    cv::copyMakeBorder(region, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, 0);
    cv::Mat outside = padded.clone();
    cv::floodFill(outside, cv::Point(0, 0), 255);
    cv::Mat holes;
    cv::bitwise_not(outside, holes);
    cv::Mat filled = padded | holes;
    return filled(cv::Rect(1, 1, region.cols, region.rows)).clone();
}

// Whether `subject` touches a side of `area` that is not a side of the picture.
bool reachesInnerEdge(const cv::Mat& subject, const cv::Rect& area, const cv::Rect& whole)
{
    const auto touches = [&](const cv::Rect& line) { return cv::countNonZero(subject(line)) > 0; };
    return (area.y > 0 && touches(cv::Rect(area.x, area.y, area.width, 1)))
           || (area.br().y < whole.height && touches(cv::Rect(area.x, area.br().y - 1, area.width, 1)))
           || (area.x > 0 && touches(cv::Rect(area.x, area.y, 1, area.height)))
           || (area.br().x < whole.width && touches(cv::Rect(area.br().x - 1, area.y, 1, area.height)));
}

// Fills the holes of a subject smaller than `largest` pixels: a small part of a subject in the
// background's colour (a white eye, a pale button) is taken for background by its colour alone,
// while the background seen through a subject (between an arm and a body) is mostly larger.
void fillSmallHoles(cv::Mat& subject, double largest)
{
    cv::Mat holes;
    cv::bitwise_xor(filledHoles(subject), subject, holes);
    cv::Mat labels;
    cv::Mat stats;
    cv::Mat centroids;
    const int count = cv::connectedComponentsWithStats(holes, labels, stats, centroids, 4, CV_32S);
    for (int y = 0; y < labels.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        uchar* out = subject.ptr<uchar>(y);
        for (int x = 0; x < labels.cols; ++x)
            if (label[x] > 0 && label[x] < count && stats.at<int>(label[x], cv::CC_STAT_AREA) < largest)
                out[x] = 255;
    }
}

// The colour-guided filter of He, Sun and Tang: `source` (one float channel) smoothed wherever
// the 8-bit three-channel `guide` is even and kept sharp along the guide's edges. Written here on
// box filters rather than taken from OpenCV's ximgproc module, whose dependencies (GDAL and some
// fifty further libraries) every start of the program would otherwise load.
cv::Mat guidedFilter(const cv::Mat& guide, const cv::Mat& source, int radius, double eps)
{
    const cv::Size window(2 * radius + 1, 2 * radius + 1);
    const auto mean = [&window](const cv::Mat& values) {
        cv::Mat out;
        cv::boxFilter(values, out, CV_32F, window, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
        return out;
    };
    cv::Mat guideValues;
    guide.convertTo(guideValues, CV_32F);
    cv::Mat channel[3];
    cv::split(guideValues, channel);
    const cv::Mat meanSource = mean(source);
    cv::Mat meanGuide[3];
    cv::Mat covariance[3];
    for (int c = 0; c < 3; ++c) {
        meanGuide[c] = mean(channel[c]);
        covariance[c] = mean(channel[c].mul(source)) - meanGuide[c].mul(meanSource);
    }
    // The guide's 3x3 covariance per pixel, eps on the diagonal, inverted through its adjugate.
    const auto variance = [&](int a, int b, double add) {
        return cv::Mat(mean(channel[a].mul(channel[b])) - meanGuide[a].mul(meanGuide[b]) + add);
    };
    const cv::Mat rr = variance(0, 0, eps), rg = variance(0, 1, 0), rb = variance(0, 2, 0);
    const cv::Mat gg = variance(1, 1, eps), gb = variance(1, 2, 0), bb = variance(2, 2, eps);
    const cv::Mat adjRR = gg.mul(bb) - gb.mul(gb), adjRG = gb.mul(rb) - rg.mul(bb), adjRB = rg.mul(gb) - gg.mul(rb);
    const cv::Mat adjGG = rr.mul(bb) - rb.mul(rb), adjGB = rb.mul(rg) - rr.mul(gb), adjBB = rr.mul(gg) - rg.mul(rg);
    const cv::Mat determinant = rr.mul(adjRR) + rg.mul(adjRG) + rb.mul(adjRB);
    cv::Mat slope[3];
    slope[0] = (adjRR.mul(covariance[0]) + adjRG.mul(covariance[1]) + adjRB.mul(covariance[2])) / determinant;
    slope[1] = (adjRG.mul(covariance[0]) + adjGG.mul(covariance[1]) + adjGB.mul(covariance[2])) / determinant;
    slope[2] = (adjRB.mul(covariance[0]) + adjGB.mul(covariance[1]) + adjBB.mul(covariance[2])) / determinant;
    cv::Mat offset = meanSource - slope[0].mul(meanGuide[0]) - slope[1].mul(meanGuide[1]) - slope[2].mul(meanGuide[2]);
    cv::Mat filtered = mean(offset);
    for (int c = 0; c < 3; ++c)
        filtered += mean(slope[c]).mul(channel[c]);
    return filtered;
}

// Softens the upsampled mask along its edges with a guided filter on the full picture, tile by
// tile with enough overlap that every pixel sees the same neighbourhood as in one pass; tiles
// without an edge are left as they are. Tiles read `coarse` and write `refined`, so a huge
// photo never needs floating-point copies of its whole frame.
void refineEdges(const cv::Mat& bgra, const cv::Mat& coarse, cv::Mat& refined)
{
    const int longSide = std::max(coarse.cols, coarse.rows);
    const int radius = std::clamp(longSide / 400, 2, 24);
    const double eps = 0.02 * 0.02 * 255.0 * 255.0;
    const int overlap = 2 * radius + 2;
    const cv::Rect whole(0, 0, coarse.cols, coarse.rows);
    coarse.copyTo(refined);
    for (int top = 0; top < coarse.rows; top += kFilterTile) {
        for (int left = 0; left < coarse.cols; left += kFilterTile) {
            const cv::Rect tile = cv::Rect(left, top, kFilterTile, kFilterTile) & whole;
            const cv::Rect padded =
                cv::Rect(tile.x - overlap, tile.y - overlap, tile.width + 2 * overlap, tile.height + 2 * overlap) & whole;
            double lowest = 0;
            double highest = 0;
            cv::minMaxLoc(coarse(padded), &lowest, &highest);
            if (lowest == highest)
                continue;
            cv::Mat guide;
            cv::cvtColor(bgra(padded), guide, cv::COLOR_BGRA2BGR);
            cv::Mat source;
            coarse(padded).convertTo(source, CV_32F, 1.0 / 255.0);
            cv::Mat filtered = guidedFilter(guide, source, radius, eps);
            cv::Mat inner = filtered(cv::Rect(tile.x - padded.x, tile.y - padded.y, tile.width, tile.height));
            inner.setTo(1.0f, inner >= 1.0f - kSnap);
            inner.setTo(0.0f, inner <= kSnap);
            inner.convertTo(refined(tile), CV_8U, 255.0);
        }
    }
}

// Where the picture stands out, on 0…1 at the working size, and how far its colours stand apart
// from the border's (`colourSpread`, 0…1; a flat picture has almost none). Two cues, averaged:
// fine-grained saliency on a small copy, where texture has averaged out and a subject is one
// region against its surround (at full detail the measure lights up texture, not the even inside
// of a subject); and how far each colour lies from the colours of the border, mostly background.
cv::Mat saliencyMap(const cv::Mat& working, double& colourSpread)
{
    const double reduce = std::min(1.0, double(kSaliencySide) / std::max(working.cols, working.rows));
    cv::Mat small;
    cv::resize(working, small, cv::Size(), reduce, reduce, cv::INTER_AREA);
    cv::Mat contrast;
    {
        cv::Ptr<cv::saliency::StaticSaliencyFineGrained> finder = cv::saliency::StaticSaliencyFineGrained::create();
        cv::Mat raw;
        if (!finder->computeSaliency(small, raw) || raw.empty())
            return {};
        raw.convertTo(contrast, CV_32F, raw.depth() == CV_8U ? 1.0 / 255.0 : 1.0);
    }

    cv::Mat lab;
    small.convertTo(lab, CV_32FC3, 1.0 / 255.0);
    cv::cvtColor(lab, lab, cv::COLOR_BGR2Lab);
    const int band = std::max(1, int(std::lround(kBorderBand * std::min(small.cols, small.rows))));
    // Each side's colours as two clusters, and each pixel's distance from the nearest of them.
    // A subject that reaches one side makes that side's colours its own, so only the three
    // sides that differ least count: the fourth may be the subject itself.
    const cv::Rect sides[] = {cv::Rect(0, 0, small.cols, band), cv::Rect(0, small.rows - band, small.cols, band),
                              cv::Rect(0, 0, band, small.rows), cv::Rect(small.cols - band, 0, band, small.rows)};
    std::vector<cv::Mat> distances;
    for (const cv::Rect& side : sides) {
        cv::Mat samples = lab(side).clone().reshape(1, side.area());
        cv::Mat labels;
        cv::Mat centres;
        cv::kmeans(samples, std::min(kSideClusters, samples.rows), labels,
                   cv::TermCriteria(cv::TermCriteria::EPS | cv::TermCriteria::COUNT, 10, 0.5), 2, cv::KMEANS_PP_CENTERS,
                   centres);
        cv::Mat nearest(lab.size(), CV_32F, cv::Scalar(std::numeric_limits<float>::max()));
        for (int k = 0; k < centres.rows; ++k) {
            cv::Mat difference;
            cv::subtract(lab, cv::Scalar(centres.at<float>(k, 0), centres.at<float>(k, 1), centres.at<float>(k, 2)),
                         difference);
            difference = difference.reshape(1, int(lab.total()));
            cv::Mat squared;
            cv::reduce(difference.mul(difference), squared, 1, cv::REDUCE_SUM);
            cv::Mat length;
            cv::sqrt(squared.reshape(1, lab.rows), length);
            nearest = cv::min(nearest, length);
        }
        distances.push_back(nearest);
    }
    cv::Mat distance(lab.size(), CV_32F);
    for (int y = 0; y < lab.rows; ++y) {
        for (int x = 0; x < lab.cols; ++x) {
            float d[4] = {distances[0].at<float>(y, x), distances[1].at<float>(y, x), distances[2].at<float>(y, x),
                          distances[3].at<float>(y, x)};
            std::sort(std::begin(d), std::end(d));
            distance.at<float>(y, x) = (d[0] + d[1] + d[2]) / 3.0f;
        }
    }
    const double sigma = std::max(1.0, kSaliencySmoothing * std::min(small.cols, small.rows));
    cv::GaussianBlur(distance, distance, cv::Size(), sigma);
    // Distances in Lab units: kDistinctColour apart is a different colour altogether.
    distance = cv::min(distance / kDistinctColour, 1.0);

    cv::minMaxLoc(distance, nullptr, &colourSpread);
    cv::Mat combined = (contrast + distance) * 0.5;
    cv::Mat saliency;
    cv::resize(combined, saliency, working.size(), 0, 0, cv::INTER_LINEAR);
    return saliency;
}

// The model's own measures of how sure a mask is.
struct MaskMeasures {
    double share = 0;        // of the picture
    double sides = 0;        // share of the top, left and right edges inside the mask
    double innerSaliency = 0; // mean saliency (0…1) inside the mask
    double outerSaliency = 0; // and outside it
    double agreement = 0;    // IoU of the mask with the salient region
    double colourOverlap = 0; // Bhattacharyya distance of the colours inside and around the mask
    double edgeStrength = 0; // mean gradient along the mask's outline over the picture's mean
};

MaskMeasures measure(const cv::Mat& working, const cv::Mat& saliency8, const cv::Mat& salient, const cv::Mat& subject)
{
    MaskMeasures m;
    const double total = double(subject.total());
    const int inside = cv::countNonZero(subject);
    m.share = inside / total;
    const auto covered = [&subject](const cv::Rect& line) { return double(cv::countNonZero(subject(line))) / line.area(); };
    m.sides = (covered(cv::Rect(0, 0, subject.cols, 1)) * subject.cols + covered(cv::Rect(0, 0, 1, subject.rows)) * subject.rows
               + covered(cv::Rect(subject.cols - 1, 0, 1, subject.rows)) * subject.rows)
              / (subject.cols + 2.0 * subject.rows);
    cv::Mat outside;
    cv::bitwise_not(subject, outside);
    m.innerSaliency = cv::mean(saliency8, subject)[0] / 255.0;
    m.outerSaliency = cv::mean(saliency8, outside)[0] / 255.0;
    const int both = cv::countNonZero(subject & salient);
    const int either = cv::countNonZero(subject | salient);
    m.agreement = either == 0 ? 0 : double(both) / either;
    // Colours inside the mask and in a band around it.
    const int reach = std::max(2, int(std::lround(0.05 * std::min(subject.cols, subject.rows))));
    cv::Mat grown;
    cv::dilate(subject, grown, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * reach + 1, 2 * reach + 1)));
    cv::Mat band = grown & outside;
    if (cv::countNonZero(band) > 0 && inside > 0) {
        cv::Mat lab;
        cv::cvtColor(working, lab, cv::COLOR_BGR2Lab);
        const int channels[] = {0, 1, 2};
        const int bins[] = {8, 12, 12};
        const float range[] = {0, 256};
        const float* ranges[] = {range, range, range};
        cv::Mat inner;
        cv::Mat outer;
        cv::calcHist(&lab, 1, channels, subject, inner, 3, bins, ranges);
        cv::calcHist(&lab, 1, channels, band, outer, 3, bins, ranges);
        m.colourOverlap = cv::compareHist(inner, outer, cv::HISTCMP_BHATTACHARYYA);
    }
    cv::Mat gray;
    cv::cvtColor(working, gray, cv::COLOR_BGR2GRAY);
    cv::Mat dx;
    cv::Mat dy;
    cv::Sobel(gray, dx, CV_32F, 1, 0);
    cv::Sobel(gray, dy, CV_32F, 0, 1);
    cv::Mat magnitude;
    cv::magnitude(dx, dy, magnitude);
    cv::Mat outline;
    cv::morphologyEx(subject, outline, cv::MORPH_GRADIENT, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    const double meanAll = cv::mean(magnitude)[0];
    m.edgeStrength = meanAll > 0 && cv::countNonZero(outline) > 0 ? cv::mean(magnitude, outline)[0] / meanAll : 0;
    return m;
}

// Whether a mask is sure enough to be written. A cut-out that kept a stretch of background, or cut
// into a subject, shows it in these measures: its colours are much like those right outside it
// (the background crosses the outline), its outline runs where the picture has no edge, or it
// spreads along the top and sides of the picture, where backgrounds lie and subjects seldom reach.
bool trusted(const MaskMeasures& m)
{
    // Colours less distinct from the surround pass when the mask keeps close to the salient
    // region: a subject in tones its background shares (warm colours on a wooden floor).
    const bool distinct = m.colourOverlap >= kDistinctFromSurround
                          || (m.colourOverlap >= kFairlyDistinct && m.agreement >= kCloseAgreement);
    return distinct && m.edgeStrength >= kOutlineOnEdges && m.sides <= kMostOfSides
           && m.agreement >= kLeastAgreement && m.innerSaliency - m.outerSaliency >= kLeastSaliencyContrast;
}

} // namespace

std::shared_ptr<const SubjectMaskModel> SubjectMaskModel::standard()
{
    static const std::shared_ptr<const SubjectMaskModel> model = std::make_shared<ClassicalSubjectMaskModel>();
    return model;
}

ClassicalSubjectMaskModel::ClassicalSubjectMaskModel(std::shared_ptr<const PhotoFaceDetector> faces)
    : ClassicalSubjectMaskModel(std::move(faces), Options{})
{
}

ClassicalSubjectMaskModel::ClassicalSubjectMaskModel(std::shared_ptr<const PhotoFaceDetector> faces, Options options)
    : m_faces(std::move(faces)), m_options(options)
{
}

std::optional<QImage> ClassicalSubjectMaskModel::subjectMask(const QImage& image) const
{
    if (image.isNull())
        return std::nullopt;
    // k-means in the saliency and in GrabCut draws from the thread's random generator: a fixed
    // start makes the same picture give the same mask whatever ran on the thread before.
    const struct RandomStart {
        cv::RNG saved = cv::theRNG();
        RandomStart() { cv::theRNG() = cv::RNG(0x5eed); }
        ~RandomStart() { cv::theRNG() = saved; }
    } randomStart;
    const QImage picture = asBgra(image);
    const cv::Mat full = wrap(picture);

    const double pixels = double(picture.width()) * picture.height();
    const double scale = std::min(1.0, std::sqrt(m_options.workingPixels / pixels));
    const cv::Size workingSize(std::max(1, int(std::lround(picture.width() * scale))),
                               std::max(1, int(std::lround(picture.height() * scale))));
    if (std::min(workingSize.width, workingSize.height) < kSmallestSide)
        return std::nullopt;
    cv::Mat working;
    {
        cv::Mat reduced;
        cv::resize(full, reduced, workingSize, 0, 0, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
        cv::cvtColor(reduced, working, cv::COLOR_BGRA2BGR);
    }
    const int shortSide = std::min(working.cols, working.rows);

    double colourSpread = 0;
    cv::Mat saliency = saliencyMap(working, colourSpread);
    if (saliency.empty())
        return std::nullopt;
    double lowest = 0;
    double highest = 0;
    cv::minMaxLoc(saliency, &lowest, &highest);
    if (colourSpread < kFlatColourSpread || highest - lowest < kFlatSaliencySpread)
        return std::nullopt;
    cv::Mat saliency8;
    saliency.convertTo(saliency8, CV_8U, 255.0 / (highest - lowest), -255.0 * lowest / (highest - lowest));
    cv::Mat salient;
    const double otsu = cv::threshold(saliency8, salient, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    // Seeds: the clearly salient core of each region, well above the split.
    cv::Mat seeds = saliency8 >= std::min(254.0, otsu + (255.0 - otsu) * 0.35);

    // The hints GrabCut starts from.
    cv::Mat hints(working.size(), CV_8U, cv::Scalar(cv::GC_PR_BGD));
    hints.setTo(cv::GC_PR_FGD, filledHoles(salient));
    // Heads and bodies are looked for on a smaller copy: the cascades' cost grows with the area,
    // and a head too small to find there hardly makes the photo's subject.
    cv::Mat searched;
    const double searchScale = std::min(1.0, double(kCascadeSide) / std::max(working.cols, working.rows));
    cv::resize(working, searched, cv::Size(), searchScale, searchScale, cv::INTER_AREA);
    const QImage searchedPicture(searched.data, searched.cols, searched.rows, int(searched.step), QImage::Format_BGR888);
    if (m_faces) {
        for (const QRectF& head : m_faces->headBoxes(searchedPicture)) {
            const cv::Rect box = toPixels(head, working.size());
            if (box.empty())
                continue;
            // The body below a head: three heads wide, down to the picture's foot.
            const cv::Rect body = cv::Rect(box.x - box.width, box.y + box.height, box.width * 3, working.rows) &
                                  cv::Rect(0, 0, working.cols, working.rows);
            hints(body).setTo(cv::GC_PR_FGD);
            hints(box).setTo(cv::GC_PR_FGD);
            const cv::Rect core(box.x + box.width / 4, box.y + box.height / 4, box.width / 2, box.height / 2);
            hints(core).setTo(cv::GC_FGD);
            seeds(core).setTo(255);
        }
        for (const QRectF& upper : m_faces->upperBodyBoxes(searchedPicture)) {
            const cv::Rect box = toPixels(upper, working.size());
            if (box.empty())
                continue;
            hints(box).setTo(cv::GC_PR_FGD);
            seeds(cv::Rect(box.x + box.width * 3 / 8, box.y + box.height / 3, box.width / 4, box.height / 3)).setTo(255);
        }
    }
    const int band = std::max(1, int(std::lround(kBorderBand * shortSide)));
    for (const cv::Rect& edge : {cv::Rect(0, 0, working.cols, band), cv::Rect(0, working.rows - band, working.cols, band),
                                 cv::Rect(0, 0, band, working.rows), cv::Rect(working.cols - band, 0, band, working.rows)})
        hints(edge).setTo(cv::GC_PR_BGD, hints(edge) != cv::GC_FGD);

    const int foregroundHints = cv::countNonZero((hints == cv::GC_PR_FGD) | (hints == cv::GC_FGD));
    if (foregroundHints == 0 || size_t(foregroundHints) == hints.total() || cv::countNonZero(seeds) == 0)
        return std::nullopt;
    // GrabCut settles the region around the hints, with a margin of background to learn from;
    // what lies further out is background already. A subject that reaches past that region
    // would be cut off along its straight edge, so it is settled again on the whole picture.
    const cv::Rect whole(0, 0, working.cols, working.rows);
    cv::Rect area = cv::boundingRect((hints == cv::GC_PR_FGD) | (hints == cv::GC_FGD));
    const int margin = int(std::lround(kGrabCutMargin * shortSide));
    area = cv::Rect(area.x - margin, area.y - margin, area.width + 2 * margin, area.height + 2 * margin) & whole;
    cv::Mat subject(working.size(), CV_8U, cv::Scalar(0));
    for (;;) {
        cv::Mat settled = hints(area).clone();
        if (cv::countNonZero((settled == cv::GC_BGD) | (settled == cv::GC_PR_BGD)) == 0)
            return std::nullopt; // all hints, no background left to tell the subject from
        cv::Mat background;
        cv::Mat foreground;
        cv::grabCut(working(area), settled, cv::Rect(), background, foreground, m_options.grabCutIterations,
                    cv::GC_INIT_WITH_MASK);
        subject.setTo(0);
        subject(area).setTo(255, (settled == cv::GC_FGD) | (settled == cv::GC_PR_FGD));
        if (area == whole || !reachesInnerEdge(subject, area, whole))
            break;
        area = whole;
    }

    // Only regions that hold a seed are subjects; the rest is background GrabCut mistook.
    cv::Mat labels;
    const int count = cv::connectedComponents(subject, labels, 8, CV_32S);
    std::vector<bool> keep(size_t(count), false);
    for (int y = 0; y < labels.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        const uchar* seed = seeds.ptr<uchar>(y);
        for (int x = 0; x < labels.cols; ++x)
            if (label[x] > 0 && seed[x])
                keep[size_t(label[x])] = true;
    }
    // Of those, only the ones about as salient as the most salient: a subject stands out more
    // than the bright window or bottle behind it that also holds a seed.
    {
        std::vector<double> sum(size_t(count), 0.0);
        std::vector<double> area(size_t(count), 0.0);
        for (int y = 0; y < labels.rows; ++y) {
            const int* label = labels.ptr<int>(y);
            const uchar* value = saliency8.ptr<uchar>(y);
            for (int x = 0; x < labels.cols; ++x) {
                sum[size_t(label[x])] += value[x];
                area[size_t(label[x])] += 1;
            }
        }
        // Specks are judged, but never the measure others are judged by.
        const double speck = kSmallestKeptHole * double(labels.total());
        double best = 0;
        for (int i = 1; i < count; ++i)
            if (keep[size_t(i)] && area[size_t(i)] >= speck)
                best = std::max(best, sum[size_t(i)] / area[size_t(i)]);
        double largest = 0;
        for (int i = 1; i < count; ++i)
            if (keep[size_t(i)])
                largest = std::max(largest, area[size_t(i)]);
        for (int i = 1; i < count; ++i) {
            const double ratio = sum[size_t(i)] / area[size_t(i)] / best;
            // A region far smaller than the main one is a second subject only if it stands out
            // about as much; a window or a bottle behind the subject stands out less.
            if (keep[size_t(i)] && (ratio < kLesserSaliency || (area[size_t(i)] < kLesserArea * largest && ratio < kSmallButSalient)))
                keep[size_t(i)] = false;
        }
    }
    for (int y = 0; y < labels.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        uchar* out = subject.ptr<uchar>(y);
        for (int x = 0; x < labels.cols; ++x)
            out[x] = keep[size_t(label[x])] ? 255 : 0;
    }
    fillSmallHoles(subject, kSmallestKeptHole * double(subject.total()));
    const double share = double(cv::countNonZero(subject)) / double(subject.total());
    if (share < m_options.minimumForeground || share > m_options.maximumForeground)
        return std::nullopt;
    // A mask the model is not sure of is no cut-out: better to say there is no subject.
    if (!trusted(measure(working, saliency8, filledHoles(salient), subject)))
        return std::nullopt;

    QImage mask(picture.width(), picture.height(), QImage::Format_Grayscale8);
    if (mask.isNull())
        throw std::bad_alloc();
    cv::Mat coarse;
    cv::resize(subject, coarse, cv::Size(mask.width(), mask.height()), 0, 0, cv::INTER_LINEAR);
    cv::Mat out(mask.height(), mask.width(), CV_8U, mask.bits(), size_t(mask.bytesPerLine()));
    refineEdges(full, coarse, out);
    return mask;
}
