#pragma once

#include "Core/Services/FileExportService.h"
#include "Core/Services/SubjectMaskModel.h"

#include <QImage>
#include <QString>

#include <memory>

// Lifts the subjects out of a photo: the upright picture with every pixel outside them made
// transparent, written as an 8-bit RGBA PNG "background-removed-<UUID>.png". Synchronous and
// stateless; any thread.
class BackgroundRemovalService {
public:
    inline static const QString baseWord = QStringLiteral("background-removed");

    explicit BackgroundRemovalService(FileExportService exporter,
                                      std::shared_ptr<const SubjectMaskModel> model = SubjectMaskModel::standard());

    // The new PNG's path. Throws ProcessingError: unreadableFile(path) for a file that is no
    // readable picture (or too large), foregroundExtractionFailed when the picture has no
    // subject (nothing is written then), unableToWrite when the PNG cannot be written (no
    // partial file is left); the model's own failure as it comes.
    QString removeBackground(const QString& path) const;

    // `picture` with `mask` (Grayscale8 of its size) as its coverage, blended premultiplied:
    // colour kept where the mask is 255, transparent black where it is 0, in proportion between.
    // Works in the picture's own memory when it is the only holder.
    static QImage cutOut(QImage picture, const QImage& mask);

private:
    FileExportService m_exporter;
    std::shared_ptr<const SubjectMaskModel> m_model;
};
