#include "Features/Enhancement/Composition/GridSliceService.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ProcessingError.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>

const QList<GridSliceService::GridSize>& GridSliceService::acceptedGrids()
{
    static const QList<GridSize> grids{{2, 1}, {3, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 4}};
    return grids;
}

bool GridSliceService::isAccepted(int columns, int rows) { return acceptedGrids().contains(GridSize{columns, rows}); }

QStringList GridSliceService::slice(const QString& path, int columns, int rows, bool cropToSquare) const
{
    if (!isAccepted(columns, rows))
        throw ProcessingError::unreadableFile(path);
    if (!QFileInfo(path).isFile())
        throw ProcessingError::unreadableFile(path);
    QImage picture = ImageFileRenderer::normalizedImage(path);
    if (cropToSquare) {
        const int side = std::min(picture.width(), picture.height());
        const QImage square = picture.copy((picture.width() - side) / 2, (picture.height() - side) / 2, side, side);
        if (!square.isNull())
            picture = square;
    }
    const int tileWidth = picture.width() / columns;
    const int tileHeight = picture.height() / rows;
    if (tileWidth < 1 || tileHeight < 1)
        throw ProcessingError::invalidImageDimensions();

    QStringList tiles;
    try {
        for (int i = 0; i < columns * rows; ++i) {
            const QImage tile = picture.copy((i % columns) * tileWidth, (i / columns) * tileHeight, tileWidth, tileHeight);
            if (tile.isNull())
                throw ProcessingError::unableToWrite();
            const QByteArray bytes = ImageFileWriter::encode(tile, StillImageFormat::Jpeg, jpegQuality);
            if (bytes.isEmpty())
                throw ProcessingError::unableToWrite();
            const QString output =
                m_exporter.uniqueFilePath(QStringLiteral("grid-%1").arg(i + 1, 2, 10, QLatin1Char('0')), QStringLiteral("jpg"));
            ImageFileWriter::writeBytesReportingSystemError(output, bytes);
            tiles.append(output);
        }
    } catch (...) {
        // A run that stops part-way takes back what it wrote: tiles of half a grid help nobody.
        for (const QString& tile : std::as_const(tiles))
            QFile::remove(tile);
        throw;
    }
    return tiles;
}
