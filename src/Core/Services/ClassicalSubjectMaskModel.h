#pragma once

#include "Core/Services/PhotoFaceDetector.h"
#include "Core/Services/SubjectMaskModel.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

// Subject masks by classical image processing (no neural network), on a copy of about 0.2
// megapixels. The border of a photo is mostly background: the colours two of its sides show are
// the background's, and each pixel's distance from them marks what is foreign to it. Foreign
// regions near the centre, whose outlines follow edges of the picture, give the seeds; regions
// far less distinct than the most distinct colours, or with outlines that run through smooth
// colour (a flower out of focus, a far mountainside), are background. Heads found by the face
// detector (each with a body box below) and upper bodies mark people. GrabCut settles a first
// mask from these hints a little way around them; only regions that hold a seed stay. That mask
// places the subject: the cut-out itself is GrabCut's from a box round it, as a person would draw
// one, and a cut that runs into its box's sides gets a larger box, a few times at most. Narrow
// gaps and holes join the mask; it is then brought to full size and its edge softened by a guided
// filter on the full picture, so it follows hair and outlines; values near 0 or 1 snap to exactly
// 0 or 255.
// No subject: nothing foreign, a foreground under 1 % or over 95 % of the picture, or a cut the
// model's own measures do not trust (fitted on a wide set of real subjects over packaged
// photographs, with the truth known): its colours much like those in a band around it, a
// surround as distinct as itself (part of a subject), still touching its box (it ran into the
// background), or spread along the top and sides. A wrong cut-out is worse than none.
// GrabCut's clustering starts from a fixed random state, so a photo gives the same answer every
// run.
class ClassicalSubjectMaskModel : public SubjectMaskModel {
public:
    struct Options {
        // The pixel count of the working copy.
        double workingPixels = 200'000;
        // The most GrabCut rounds on the working copy; fewer once the mask settles.
        int grabCutIterations = 4;
        double minimumForeground = 0.01;
        double maximumForeground = 0.95;
    };

    explicit ClassicalSubjectMaskModel(std::shared_ptr<const PhotoFaceDetector> faces = PhotoFaceDetector::standard());
    ClassicalSubjectMaskModel(std::shared_ptr<const PhotoFaceDetector> faces, Options options);

    std::optional<QImage> subjectMask(const QImage& image) const override;

    // What the model made of a picture: the mask it found (full size; null when it found none
    // at all), how sure it is of it (0…1), and whether that is sure enough to be written.
    struct Verdict {
        QImage mask;
        double confidence = 0;
        bool trusted = false;
        // The measures the confidence was drawn from, by name (to study the model on wide sets).
        std::vector<std::pair<QString, double>> signs;
    };
    Verdict judge(const QImage& image) const;

private:
    // judge(), bringing an untrusted mask to full size only when `untrustedToo`.
    Verdict decide(const QImage& image, bool untrustedToo) const;

    std::shared_ptr<const PhotoFaceDetector> m_faces;
    Options m_options;
};
