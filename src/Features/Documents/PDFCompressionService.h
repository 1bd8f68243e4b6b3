#pragma once

#include "Core/Services/FileExportService.h"
#include "Features/Documents/PDFService.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include <optional>

class QPdfDocument;

// How hard a PDF is compressed: the share of each page side that is drawn and the JPEG quality.
enum class PDFCompressionLevel { Light, Standard, Strong };

namespace PDFCompressionLevels {
const QList<PDFCompressionLevel>& allCases();
QString rawValue(PDFCompressionLevel level); // "轻度", "标准", "强力"
std::optional<PDFCompressionLevel> fromRawValue(QStringView raw);
QString titleKey(PDFCompressionLevel level);
QString guidanceKey(PDFCompressionLevel level);
QString title(PDFCompressionLevel level);
QString guidance(PDFCompressionLevel level);
double renderScale(PDFCompressionLevel level); // 0.95, 0.75, 0.55
double jpegQuality(PDFCompressionLevel level); // 0.85, 0.68, 0.48
} // namespace PDFCompressionLevels

// One run: the file the user gets (the new file, or the input itself when the new file was not
// smaller) and both sizes in bytes.
struct PDFCompressionResult {
    QString outputPath;
    qint64 originalSize = 0;
    qint64 outputSize = 0;

    bool isSmaller() const { return outputSize < originalSize; }
    friend bool operator==(const PDFCompressionResult&, const PDFCompressionResult&) = default;
};

// Makes a smaller copy of a PDF by turning every page into one JPEG picture: each page's whole
// media box is drawn (QtPdf) on white at a reduced scale, JPEG-encoded, and becomes the only
// content of a page with the source page's media box, crop box and /Rotate (qpdf). The copy
// keeps the look of the pages but no text, links, forms or outline. A copy that is not
// smaller is removed and the input itself is the result. Pages are drawn one at a time while
// the file is written; safe on any thread.
class PDFCompressionService {
public:
    static constexpr double kMaxCanvasSide = 1800;
    static constexpr double kDefaultDisplayScale = 2;

    // `displayScale` is the pixels per canvas point.
    PDFCompressionService(FileExportService exporter, double renderScale, double jpegQuality,
                          double displayScale = kDefaultDisplayScale);
    static PDFCompressionService forLevel(FileExportService exporter, PDFCompressionLevel level,
                                          double displayScale = kDefaultDisplayScale);

    double renderScale() const { return m_renderScale; }
    double jpegQuality() const { return m_jpegQuality; }

    // Writes "compressed-pdf-….pdf" into the exporter's folder. Progress reports (page, count)
    // after each page; cancelling stops between pages (OperationCancelled, nothing left).
    // Throws ProcessingError::invalidPDF (not a readable PDF, an open password, no pages, a page
    // that does not draw), unableToWrite, and the errors of fileSize.
    PDFCompressionResult compress(const QString& path, const PDFService::Control& control = {}) const;

    // The file's size in bytes; ProcessingError::unreadableFile(path) when it cannot be read.
    static qint64 fileSize(const QString& path);
    // The canvas of a page of `pageSize` points: each side scale × side (sides below 1 point
    // count as 1), within 1…1800, on its own.
    QSizeF canvasSize(const QSizeF& pageSize) const;
    // The canvas in pixels: canvas × display scale, rounded, at least 1.
    QSize pixelSize(const QSizeF& pageSize) const;
    // The JPEG bytes of page `index` drawn over `pixels` on white; ProcessingError::invalidPDF
    // when the page does not draw.
    QByteArray pageJpeg(QPdfDocument& document, int index, const QSize& pixels) const;

private:
    FileExportService m_exporter;
    double m_renderScale;
    double m_jpegQuality;
    double m_displayScale;
};
