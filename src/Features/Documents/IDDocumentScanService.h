#pragma once

#include "Core/Services/FileExportService.h"
#include "Features/Documents/IDScanTypes.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <QSize>

class QPainter;

// Puts the front and back of an identity card on a white A4 page (1654 × 2339 pixels, 200 dpi,
// so a card of scale 1 prints at its real 85.6 mm), with rounded corners and a faint outline and
// an optional red diagonal watermark written twice, and writes it into the exporter's folder as
// one JPEG, a one-page PDF or a two-page PDF (one side per page). Files are written under a
// temporary name and renamed into place: a failure leaves nothing. No shared state; any thread.
class IDDocumentScanService {
public:
    static constexpr int pageWidth = 1654;
    static constexpr int pageHeight = 2339;
    static constexpr int dotsPerInch = 200;
    static constexpr int jpegQuality = 95;
    // 1654 × 85.6 / 210: the card's width at scale 1.
    static constexpr double cardWidthAtScaleOne = 674.2019047619048;
    static constexpr double cardAspect = 1.5852;
    static constexpr double watermarkAngle = -0.5235987755982988;

    // Where the cards go for one scale.
    struct Layout {
        double scale = 1; // clamped to 0.6…2.0 (not a number: 1)
        double width = 0;
        double height = 0;
        double left = 0;
        QRectF front;  // centred at 28 % of the page height, at least 60 from the top
        QRectF back;   // centred at 72 %, at least 60 from the bottom
        QRectF single; // centred on the page
    };
    static Layout layout(double scale);

    explicit IDDocumentScanService(FileExportService exporter) : m_exporter(std::move(exporter)) {}
    const FileExportService& exporter() const { return m_exporter; }

    // Writes one new file ("id-document-….jpg", "id-document-combined-….pdf" or
    // "id-document-two-page-….pdf") and returns its path. Throws ProcessingError::unableToWrite
    // when a picture cannot be encoded or the PDF not written, FileSystemError with the system's
    // message when the JPEG cannot be written.
    QString exportDocument(const QImage& front, const QImage& back, IDScanOutput output, const QString& watermark,
                           double scale) const;

    // The page with the first card at the front place and the second at the back place (one card:
    // centred; none: blank; further cards ignored).
    static QImage renderedImage(const QList<QImage>& cards, double scale);
    // A page with one card centred, watermark applied.
    static QImage renderSingleCardOnPage(const QImage& card, const QString& watermark, double scale);
    // The card drawn into `rect`: portrait pictures turned clockwise first; card-like ones
    // (1.2 ≤ width ÷ height ≤ 2) cover the rectangle, others fit inside it on white.
    static void drawCard(const QImage& card, const QRectF& rect, QPainter& painter);
    // The trimmed text drawn twice across the picture, at 28 % and 72 % of its height; the picture
    // itself when the text is empty after trimming.
    static QImage applyWatermark(const QString& text, const QImage& image);
    // Bold, min(width, height) × 0.042 picture units.
    static double watermarkFontSize(const QSize& image);

private:
    QString writeJpeg(const QImage& page) const;
    QString writePDF(const QList<QImage>& pages, const QString& baseName) const;

    FileExportService m_exporter;
};
