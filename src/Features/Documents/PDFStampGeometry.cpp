#include "Features/Documents/PDFStampGeometry.h"

#include <algorithm>
#include <cmath>

namespace PDFStampGeometry {

double watermarkFontSize(const QSizeF& page, double relativeFontSize)
{
    return std::min(page.width(), page.height()) * relativeFontSize;
}

QSizeF tileSteps(const QSizeF& text)
{
    return {std::max(text.width() + 60, 140.0), std::max(text.height() + 60, 90.0)};
}

WatermarkLayout watermarkLayout(PDFWatermarkPosition position, const QRectF& page, const QSizeF& text)
{
    WatermarkLayout layout;
    const double tw = text.width();
    const double th = text.height();
    switch (position) {
    case PDFWatermarkPosition::Center:
        layout.transform.translate(page.center().x(), page.center().y());
        layout.transform.rotate(-45);
        layout.origins << QPointF(-tw / 2, -th / 2);
        break;
    case PDFWatermarkPosition::TopLeft:
        layout.origins << QPointF(page.left() + cornerInset, page.top() + cornerInset);
        break;
    case PDFWatermarkPosition::BottomRight:
        layout.origins << QPointF(page.right() - tw - cornerInset, page.bottom() - th - cornerInset);
        break;
    case PDFWatermarkPosition::Tile: {
        layout.transform.translate(page.center().x(), page.center().y());
        layout.transform.rotate(-36);
        const double d = std::hypot(page.width(), page.height());
        if (!(d > 0) || !std::isfinite(d))
            break;
        const QSizeF step = tileSteps(text);
        // Counted by index: adding steps to a float would drift on large pages.
        for (qint64 row = 0;; ++row) {
            const double y = -d + double(row) * step.height();
            if (y >= d)
                break;
            for (qint64 column = 0;; ++column) {
                const double x = -d + double(column) * step.width();
                if (x >= d)
                    break;
                if (layout.transform.mapRect(QRectF(x, y, tw, th)).intersects(page))
                    layout.origins << QPointF(x, y);
            }
        }
        break;
    }
    }
    return layout;
}

QRectF signatureRect(const QRectF& page, const QSizeF& image,
                     const std::optional<SignatureRelativePlacement>& placement)
{
    const double relative = placement ? placement->relativeWidth : defaultSignatureRelativeWidth;
    const double w = std::min(maxSignatureWidth, relative * page.width());
    const double h = image.height() / std::max(1.0, image.width()) * w;
    if (!placement)
        return {page.right() - w - cornerInset, page.bottom() - h - cornerInset, w, h};
    const QPointF centre(page.left() + page.width() * placement->normalizedX,
                         page.top() + page.height() * placement->normalizedY);
    return {centre.x() - w / 2, centre.y() - h / 2, w, h};
}

QSizeF previewSheetSize(const QSizeF& area, double aspectRatio)
{
    const double height = std::min((area.width() - 24) / std::max(0.2, aspectRatio), area.height() - 20);
    return {aspectRatio * height, height};
}

double previewFontSize(double relativeFontSize, const QSizeF& sheet)
{
    return std::max(8.0, relativeFontSize * std::min(sheet.width(), sheet.height()));
}

double previewCornerMargin(const QSizeF& sheet)
{
    return 0.06 * std::min(sheet.width(), sheet.height());
}

QSizeF previewSignatureSize(const QSizeF& sheet, const QSizeF& image)
{
    const double w = std::min(100.0, defaultSignatureRelativeWidth * sheet.width());
    return {w, image.height() / std::max(1.0, image.width()) * w};
}

QPointF previewSignatureCenter(const QSizeF& sheet, const std::optional<SignatureRelativePlacement>& placement)
{
    if (!placement)
        return {0.78 * sheet.width(), 0.85 * sheet.height()};
    return {sheet.width() * placement->normalizedX, sheet.height() * placement->normalizedY};
}

SignatureRelativePlacement draggedPlacement(const QPointF& location, const QSizeF& sheet, const QSizeF& signature)
{
    const double x = std::min(sheet.width() - signature.width() / 2, std::max(location.x(), signature.width() / 2));
    const double y = std::min(sheet.height() - signature.height() / 2, std::max(location.y(), signature.height() / 2));
    // An empty sheet has nowhere to put it: the centre then.
    const double nx = sheet.width() > 0 ? x / sheet.width() : 0.5;
    const double ny = sheet.height() > 0 ? y / sheet.height() : 0.5;
    return {nx, ny, defaultSignatureRelativeWidth};
}

bool showsWatermark(const QString& watermark, bool repeatsOnEveryPage, qint64 page)
{
    if (watermark.trimmed().isEmpty())
        return false;
    return repeatsOnEveryPage || page == 0;
}

bool showsSignature(bool hasSignature, bool lastPageOnly, qint64 page, qint64 pageCount)
{
    if (!hasSignature)
        return false;
    return !lastPageOnly || page == std::max<qint64>(0, pageCount - 1);
}

bool offersSignaturePageJump(bool hasSignature, bool lastPageOnly, qint64 page, qint64 pageCount)
{
    return hasSignature && lastPageOnly && page != std::max<qint64>(0, pageCount - 1);
}

qint64 pageAfterReload(qint64 current, qint64 pageCount)
{
    return std::max<qint64>(0, std::min(current, pageCount - 1));
}

} // namespace PDFStampGeometry
