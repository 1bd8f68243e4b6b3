#pragma once

#include "Core/Services/FileExportService.h"
#include "Features/Enhancement/CropGeometry.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

// Exports one photo of the crop tool: turned by quarter turns, cut to the crop box and scaled to
// exactly the typed size, as a new "resized-<UUID>.jpg" (quality 0.9, no metadata) in the
// output folder. Errors are ProcessingError. Safe on any thread.
class ImageResizeService {
public:
    static constexpr qint64 maximumDimension = 4096;
    inline static const QString outputWord = QStringLiteral("resized");

    // What one export works on, taken when it starts.
    struct Job {
        QString inputPath;
        qint64 width = 0;
        qint64 height = 0;
        CropBox box;
        int rotationTurns = 0;
    };

    explicit ImageResizeService(FileExportService exporter);
    const FileExportService& exporter() const { return m_exporter; }

    // Writes the export and returns its path. The output folder is made first: a folder that
    // cannot be made is unableToWrite; then a side outside 1…4096 is invalidImageDimensions.
    static QString run(const std::function<FileExportService()>& outputFolder, const Job& job);
    QString resize(const Job& job) const;

    // The picture turned by `quarterTurns` clockwise quarter turns (reduced to 0…3 by its two
    // lowest bits); pixels move exactly, nothing is resampled.
    static QImage rotate(const QImage& image, int quarterTurns);
    // The pixels of an upright picture of `uprightSize` that the box selects once the picture is
    // turned by `quarterTurns`: the box's rectangle widened outward to whole pixels and kept
    // inside the turned picture, then carried back into the unturned one. Empty when the box
    // lies outside.
    static QRect sourceRect(const QSize& uprightSize, int quarterTurns, const CropBox& box);

private:
    FileExportService m_exporter;
};
