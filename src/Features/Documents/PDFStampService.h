#pragma once

#include "Core/Services/FileExportService.h"
#include "Features/Documents/PDFService.h"
#include "Features/Documents/PDFStampOptions.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>

class QPaintDevice;
class QPainter;

// Lays a text watermark and a signature picture over the pages of a PDF. The pages themselves
// are not redrawn: the marks are painted once per distinct page size and mark set into a small
// stamp document (72 dpi), and each stamp becomes a form placed over its pages with qpdf, the
// old content wrapped in q/Q. Text, links, annotations and vectors stay as they were. Marks are
// laid out in the box a viewer shows: the crop box within the media box, with /Rotate applied.
// The output "signed-watermarked-pdf-<UUID>.pdf" in the exporter's folder is written under a
// temporary name and renamed into place; it is never encrypted, also when the input carried
// owner restrictions. Safe on any thread.
class PDFStampService {
public:
    inline static const QString outputBaseName = QStringLiteral("signed-watermarked-pdf");

    // Returns the output's path. Throws ProcessingError::invalidPDF for an input that does not
    // open (a user password included) or has no page, ProcessingError::unableToWrite when the
    // output cannot be written, OperationCancelled when cancelled between pages; nothing is left
    // behind then. A blank watermark and no signature give an unmarked copy.
    static QString stamp(const QString& pdfPath, const std::optional<QImage>& signature,
                         const FileExportService& exporter, const PDFStampOptions& options,
                         const PDFService::Control& control = {});

    // Paints the watermark for a page of `page` size (top-left origin) and leaves the painter's
    // state as it found it.
    static void drawWatermark(QPainter& painter, const PDFStampOptions& options, const QRectF& page);
    // Paints the signature at full opacity, losslessly (its alpha kept).
    static void drawSignature(QPainter& painter, const std::optional<QImage>& signature, const QRectF& page,
                              const std::optional<SignatureRelativePlacement>& placement);
    // The watermark's bold font, `size` in the device's units (points on the stamp, view points
    // on screen). A bold CJK face first, so Chinese texts never draw as boxes.
    static QFont watermarkFont(double size, const QPaintDevice* device);
};
