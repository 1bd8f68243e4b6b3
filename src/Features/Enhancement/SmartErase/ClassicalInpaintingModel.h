#pragma once

#include "Features/Enhancement/SmartErase/InpaintingModel.h"

// Fills holes from their surroundings without a network: thin holes (a few pixels across) by
// fast marching (Telea), larger ones by patch voting (ExemplarFill), which copies patches of the
// picture and so keeps texture and edges. Takes the first colour input as the picture and the
// first grey input as the mask, at any size as long as both are the same, answers under its
// first output, and reads and writes only inside the request's content rectangle.
class ClassicalInpaintingModel : public InpaintingModel {
public:
    // Holes no wider than twice this many pixels go to fast marching.
    static constexpr double thinHoleRadius = 3.0;

    ClassicalInpaintingModel(QList<ImageInput> inputs, QList<QString> outputs);

    std::optional<ImageInput> imageInput(const QString& name) const override;
    QList<QString> imageOutputs() const override;
    // Throws std::runtime_error when the interface has no colour input, no grey input or no
    // output, or the picture and the mask are empty or not of one size.
    QHash<QString, QImage> predict(const Request& request) const override;
    bool takesAnySize() const override { return true; }

    // The fill itself: `picture` (RGB888) with the pixels that `mask` (Grayscale8, same size)
    // marks at 128 or more filled from the rest of `content`; pixels outside `content` are
    // neither read nor changed.
    static QImage fill(const QImage& picture, const QImage& mask, const QRect& content);

private:
    QList<ImageInput> m_inputs;
    QList<QString> m_outputs;
};
