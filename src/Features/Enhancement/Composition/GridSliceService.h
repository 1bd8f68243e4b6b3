#pragma once

#include "Core/Services/FileExportService.h"

#include <QList>
#include <QString>
#include <QStringList>

// Cuts one picture into equal tiles, optionally from its centred square, and writes each as
// "grid-NN-<UUID>.jpg" in reading order (the order they are posted in). Synchronous and
// stateless; any thread.
class GridSliceService {
public:
    struct GridSize {
        int columns = 0;
        int rows = 0;
        friend bool operator==(const GridSize&, const GridSize&) = default;
    };
    static constexpr int jpegQuality = 94;

    explicit GridSliceService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

    // 2×1, 3×1, 2×2, 3×2, 3×3 and 4×4.
    static const QList<GridSize>& acceptedGrids();
    static bool isAccepted(int columns, int rows);

    // The tiles in reading order. Throws ProcessingError: unreadableFile (a grid not accepted,
    // before the file is read, or an unreadable picture), invalidImageDimensions (tiles under
    // one pixel), unableToWrite; FileSystemError when the disk refuses. A failure part-way
    // removes the tiles already written.
    QStringList slice(const QString& path, int columns, int rows, bool cropToSquare) const;

private:
    FileExportService m_exporter;
};
