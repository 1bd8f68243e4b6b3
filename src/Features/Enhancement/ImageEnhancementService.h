#pragma once

#include "Core/Services/FileExportService.h"
#include "Features/Enhancement/ImageEnhancementSettings.h"

#include <QImage>
#include <QString>

// Renders the enhancement chain: a preview of an in-memory picture, and the full-size export of
// a photo as a new "enhanced-<UUID>.jpg" (quality 0.92, upright, no metadata of the source) in
// the output folder. Errors are ProcessingError. Holds no shared state; safe on any thread.
class ImageEnhancementService {
public:
    inline static const QString toolID = QStringLiteral("image-enhance");
    inline static const QString outputWord = QStringLiteral("enhanced");
    static constexpr int exportJpegQuality = 92;

    explicit ImageEnhancementService(FileExportService exporter);
    const FileExportService& exporter() const { return m_exporter; }

    // The picture through the chain at the size given (callers pass a reduced copy), alpha
    // kept. A null picture throws unreadableFile("preview-image"); a failed render
    // unableToWrite.
    static QImage preview(const QImage& image, const ImageEnhancementSettings& settings);

    // Decodes the photo upright at full size, runs the chain and writes the JPEG (transparent
    // parts on white); returns its path. A file that is no readable image throws
    // unreadableFile(path) and writes nothing; a failed write leaves no file and throws
    // unableToWrite.
    QString enhance(const QString& path, const ImageEnhancementSettings& settings) const;

private:
    FileExportService m_exporter;
};
