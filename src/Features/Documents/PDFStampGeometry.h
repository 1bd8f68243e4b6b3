#pragma once

#include "Features/Documents/PDFStampOptions.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <optional>

// Where the stamp's marks go, as pure functions, in points with the origin at the top-left
// corner of the page as a viewer shows it (y downwards). The live preview's own rules, which
// imitate the stamp at a smaller scale, are here too.
namespace PDFStampGeometry {

// Inset of the corner positions and the signature's default corner, in points.
constexpr double cornerInset = 28;
// The widest a signature is drawn, in points.
constexpr double maxSignatureWidth = 220;
constexpr double defaultSignatureRelativeWidth = 0.28;

// The watermark's font size: the page's shorter side times `relativeFontSize`.
double watermarkFontSize(const QSizeF& page, double relativeFontSize);

// The watermark laid out for a text box of `text` size: the text's top-left corners in a frame
// that `transform` maps onto the page. Tile copies that cannot touch the page are left out, as
// the page would clip them anyway.
struct WatermarkLayout {
    QTransform transform;
    QList<QPointF> origins;
};
WatermarkLayout watermarkLayout(PDFWatermarkPosition position, const QRectF& page, const QSizeF& text);
// The tile's column and row steps.
QSizeF tileSteps(const QSizeF& text);

// The signature's rectangle for a picture of `image` size (only its aspect ratio counts).
QRectF signatureRect(const QRectF& page, const QSizeF& image,
                     const std::optional<SignatureRelativePlacement>& placement);

// The preview: a paper sheet of the page's aspect ratio (width ÷ height) in an area.
QSizeF previewSheetSize(const QSizeF& area, double aspectRatio);
// The watermark's size on the sheet: at least 8.
double previewFontSize(double relativeFontSize, const QSizeF& sheet);
// The margin of the corner positions on the sheet.
double previewCornerMargin(const QSizeF& sheet);
// The signature's size on the sheet (100 wide at most).
QSizeF previewSignatureSize(const QSizeF& sheet, const QSizeF& image);
// The centre of the signature block on the sheet.
QPointF previewSignatureCenter(const QSizeF& sheet, const std::optional<SignatureRelativePlacement>& placement);
// The placement a drag to `location` writes: the signature held fully on the sheet, at the
// default width.
SignatureRelativePlacement draggedPlacement(const QPointF& location, const QSizeF& sheet, const QSizeF& signature);

// Which pages carry the marks, as the stamp decides it.
bool showsWatermark(const QString& watermark, bool repeatsOnEveryPage, qint64 page);
bool showsSignature(bool hasSignature, bool lastPageOnly, qint64 page, qint64 pageCount);
// The jump to the signed page is offered away from it.
bool offersSignaturePageJump(bool hasSignature, bool lastPageOnly, qint64 page, qint64 pageCount);
// The page shown after a new document of `pageCount` pages loads: the same index, or its last page.
qint64 pageAfterReload(qint64 current, qint64 pageCount);

} // namespace PDFStampGeometry
