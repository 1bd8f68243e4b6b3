#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ImageEncodingOptions.h"
#include "Core/Services/ImagePDFLayout.h"
#include "Core/Services/OutputBatch.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Re-encodes image files for the image tools: a batch of photos to JPEG at a level or under a
// byte budget, and one image to JPEG, PNG, HEIC or PDF. Every output is a new file
// "<word>-<UUID>.<ext>" in the exporter's folder; inputs are only read. Pictures are made
// upright first and carry no metadata of their source. Errors are ProcessingError.
class ImageConversionService {
public:
    // How a batch reports and stops (see OutputBatch).
    using BatchControl = OutputBatch::Control;

    // Makes a PDF of images in the exporter's folder and returns its path; throws as the PDF
    // engine does.
    using PDFMaker = std::function<QString(const QStringList& imagePaths, const ImagePDFLayout& layout,
                                           const FileExportService& exporter)>;

    explicit ImageConversionService(FileExportService exporter);

    const FileExportService& exporter() const { return m_exporter; }

    // One "compressed-…jpg" per input, in input order. A failing photo ends the batch with its
    // error and a cancelled batch throws OperationCancelled; either way the files the batch
    // wrote are removed again, so a batch leaves all its outputs or none.
    QStringList compress(const QStringList& paths, CompressionLevel level, const BatchControl& control = {}) const;
    QStringList compress(const QStringList& paths, qint64 targetByteCount, const BatchControl& control = {}) const;
    // One photo as the largest JPEG of at most `targetByteCount` bytes (see JpegBudgetFit).
    QString compress(const QString& path, qint64 targetByteCount) const;

    // "converted-…jpg/png/heic" or, through the installed PDF maker, "images-to-pdf-…pdf".
    QString convert(const QString& path, ImageOutputFormat format) const;
    // Whether `convert` can produce the format here (PDF once a maker is installed, HEIC when
    // an HEVC encoder exists).
    static bool canConvert(ImageOutputFormat format);
    // Installs the PDF engine's maker; an empty function removes it.
    static void installPDFMaker(PDFMaker maker);
    // The layout an image converted to PDF gets: its own paper size, no margin, sharing quality.
    static ImagePDFLayout conversionPDFLayout();

    // A typed size times `bytesPerUnit`, rounded down: ASCII digits with at most one "." and
    // whitespace around them, a product of at least 1 and below the largest 64-bit value;
    // anything else (signs, commas, exponents, other digits, a lone ".") gives none.
    static std::optional<qint64> targetByteCount(const QString& text, qint64 bytesPerUnit);

    // "<word with '/' as '-'>-<UUID>.<extension>" in the output folder.
    QString outputPath(const QString& word, const QString& extension) const;

private:
    FileExportService m_exporter;
};
