#pragma once

#include "Core/Services/PhotoFaceDetector.h"
#include "Core/Services/SubjectMaskModel.h"

#include <memory>

// Subject masks by classical image processing (no neural network). On a copy of about one
// megapixel: a fine-grained saliency map gives the seeds; heads found by the face detector (each
// with a body box below) and upper bodies mark people; a band along the border is probably
// background. GrabCut settles the mask from these hints, and only regions that hold a seed stay.
// The mask is then brought to full size and its edge softened by a guided filter on the full
// picture, so it follows hair and outlines; values near 0 or 1 snap to exactly 0 or 255.
// Of the regions GrabCut keeps, one far less salient than the most salient (a window or bottle
// behind the subject) is dropped.
// No subject: a flat saliency map, a foreground under 0.5 % or over 95 % of the picture, or a
// mask the model's own measures do not trust: its colours much like those just around it, its
// outline off the picture's edges, spread along the top and sides, far from the salient region it
// grew from, or hardly more salient than the rest. A wrong cut-out is worse than none.
// The clustering starts from a fixed random state, so a photo gives the same answer every run.
class ClassicalSubjectMaskModel : public SubjectMaskModel {
public:
    struct Options {
        // The pixel count of the working copy.
        double workingPixels = 1'000'000;
        // GrabCut rounds on the working copy.
        int grabCutIterations = 2;
        double minimumForeground = 0.005;
        double maximumForeground = 0.95;
    };

    explicit ClassicalSubjectMaskModel(std::shared_ptr<const PhotoFaceDetector> faces = PhotoFaceDetector::standard());
    ClassicalSubjectMaskModel(std::shared_ptr<const PhotoFaceDetector> faces, Options options);

    std::optional<QImage> subjectMask(const QImage& image) const override;

private:
    std::shared_ptr<const PhotoFaceDetector> m_faces;
    Options m_options;
};
