#include "Features/Enhancement/Composition/GridSliceService.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ProcessingError.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

const QList<GridSliceService::GridSize>& GridSliceService::acceptedGrids()
{
    static const QList<GridSize> grids{{2, 1}, {3, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 4}};
    return grids;
}

bool GridSliceService::isAccepted(int columns, int rows)
{
    return acceptedGrids().contains(GridSize{columns, rows});
}

namespace {

// Whether the JPEG encoder takes the picture's pixels as they are: a tile is then read in place,
// rows of the picture at its own stride, instead of copied out first.
bool encodesInPlace(const QImage& picture)
{
    return picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_Grayscale8;
}

// The part of an in-place picture at `rect`, sharing its memory (which must outlive it).
QImage viewOf(const QImage& picture, const QRect& rect)
{
    const uchar* first = picture.constScanLine(rect.y()) + qsizetype(rect.x()) * (picture.depth() / 8);
    return QImage(first, rect.width(), rect.height(), picture.bytesPerLine(), picture.format());
}

} // namespace

QStringList GridSliceService::slice(const QString& path, int columns, int rows, bool cropToSquare) const
{
    if (!isAccepted(columns, rows))
        throw ProcessingError::unreadableFile(path);
    if (!QFileInfo(path).isFile())
        throw ProcessingError::unreadableFile(path);
    const QImage decoded = ImageFileRenderer::normalizedImage(path);
    const bool inPlace = encodesInPlace(decoded);
    QImage picture = decoded;
    if (cropToSquare) {
        const int side = std::min(picture.width(), picture.height());
        const QRect centre((picture.width() - side) / 2, (picture.height() - side) / 2, side, side);
        const QImage square = inPlace ? viewOf(decoded, centre) : picture.copy(centre);
        if (!square.isNull())
            picture = square;
    }
    const int tileWidth = picture.width() / columns;
    const int tileHeight = picture.height() / rows;
    if (tileWidth < 1 || tileHeight < 1)
        throw ProcessingError::invalidImageDimensions();
    const auto encodeTile = [&](int i) {
        const QRect rect((i % columns) * tileWidth, (i / columns) * tileHeight, tileWidth, tileHeight);
        const QImage tile = inPlace ? viewOf(picture, rect) : picture.copy(rect);
        return tile.isNull() ? QByteArray() : ImageFileWriter::encode(tile, StillImageFormat::Jpeg, jpegQuality);
    };

    // Tiles read in place are encoded side by side, a round of as many as there are cores at a
    // time, so only one round of encoded bytes waits for the disk. Copied tiles go one at a time:
    // each copy is as large as its share of the picture.
    const int round = inPlace ? std::max(1, QThread::idealThreadCount()) : 1;
    // A pool of this call's own: its threads are there for the call, whichever thread (or
    // process) makes it and however busy the shared pool is.
    QThreadPool pool;
    pool.setMaxThreadCount(round);
    QStringList tiles;
    try {
        for (int first = 0; first < columns * rows; first += round) {
            QList<int> numbers;
            for (int i = first; i < std::min(first + round, columns * rows); ++i)
                numbers.append(i);
            const QList<QByteArray> encoded =
                numbers.size() == 1 ? QList<QByteArray>{encodeTile(numbers.first())}
                                    : QtConcurrent::blockingMapped<QList<QByteArray>>(&pool, numbers, encodeTile);
            for (qsizetype k = 0; k < numbers.size(); ++k) {
                if (encoded[k].isEmpty())
                    throw ProcessingError::unableToWrite();
                const QString output = m_exporter.uniqueFilePath(
                    QStringLiteral("grid-%1").arg(numbers[k] + 1, 2, 10, QLatin1Char('0')), QStringLiteral("jpg"));
                ImageFileWriter::writeBytesReportingSystemError(output, encoded[k]);
                tiles.append(output);
            }
        }
    } catch (...) {
        // A run that stops part-way takes back what it wrote: tiles of half a grid help nobody.
        for (const QString& tile : std::as_const(tiles))
            QFile::remove(tile);
        throw;
    }
    return tiles;
}
