#pragma once

#include <QImage>

#include <memory>
#include <optional>

// Tells a photo's subjects from its background. Given an upright picture it answers either that
// there is no subject, or with one soft mask at the picture's full pixel size that covers every
// salient subject together. Implementations are stateless and safe on any thread.
class SubjectMaskModel {
public:
    virtual ~SubjectMaskModel() = default;

    // A Grayscale8 mask of `image`'s size: 255 inside a subject, 0 in the background, values in
    // between along soft edges; none when the picture has no subject to lift out. May throw
    // std::exception when the work itself fails.
    virtual std::optional<QImage> subjectMask(const QImage& image) const = 0;

    // The model the program ships.
    static std::shared_ptr<const SubjectMaskModel> standard();
};
