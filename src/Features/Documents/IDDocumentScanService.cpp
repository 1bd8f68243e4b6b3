/*
 * Turns two card pictures into A4 pages and writes them out as one JPEG or a PDF. exportDocument
 * chooses the arrangement; layout works out the places from the scale, drawCard fills them, and
 * applyWatermark marks the finished page, so its text lies over the cards. Encoding comes last and
 * stamps the density. The drawing steps are static and depend only on their arguments, while the
 * exporter member serves the two writers. A PDF is built from temporary JPEG pages, which must
 * stay on disk until makePDF returns.
 */
#include "Features/Documents/IDDocumentScanService.h"

#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/JpegCodec.h"
#include "Core/Services/MarkupFont.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "Features/Documents/IDCardDetectionService.h"
#include "Features/Documents/PDFService.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// 200 dots per inch over 0.0254 m is about 7874 dots per metre; at that density 1654 pixels
// measure 210 mm, the width of A4.
constexpr double idDotsPerMeter = IDDocumentScanService::dotsPerInch / 0.0254;

QImage idBlankPage()
{
    QImage page(IDDocumentScanService::pageWidth, IDDocumentScanService::pageHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    return page;
}

// JPEG and PDF pages carry 200 dpi, which makes the page A4.
QImage idPageWithDensity(QImage page)
{
    page.setDotsPerMeterX(qRound(idDotsPerMeter));
    page.setDotsPerMeterY(qRound(idDotsPerMeter));
    return page;
}

QByteArray idPageJpeg(const QImage& page)
{
    // An empty result is how a failed encoding shows, so it has to be caught before the density is
    // written into the bytes.
    const QByteArray bytes = ImageFileWriter::encode(page, StillImageFormat::Jpeg, IDDocumentScanService::jpegQuality);
    if (bytes.isEmpty())
        throw ProcessingError::unableToWrite();
    return JpegCodec::withDensity(bytes, IDDocumentScanService::dotsPerInch);
}

} // namespace

IDDocumentScanService::Layout IDDocumentScanService::layout(double scale)
{
    Layout l;
    // NaN is tested first because it compares false with both limits: std::clamp would hand it on
    // into every coordinate below.
    l.scale = std::isnan(scale) ? 1.0 : std::clamp(scale, 0.6, 2.0);
    l.width = cardWidthAtScaleOne * l.scale;
    l.height = l.width / cardAspect;
    l.left = (pageWidth - l.width) / 2;
    // At scale 1 the card is about 674 × 425, so the front starts at 654.9 − 212.7 ≈ 442 and the
    // back at about 1471. At scale 2 it is about 1348 × 851: the front spans 230 to 1080 and the
    // back starts at 1259, so the two do not overlap anywhere in the clamped range.
    const double frontY = std::max(0.28 * pageHeight - l.height / 2, 60.0);
    const double backY = std::min(0.72 * pageHeight - l.height / 2, pageHeight - l.height - 60);
    l.front = QRectF(l.left, frontY, l.width, l.height);
    l.back = QRectF(l.left, backY, l.width, l.height);
    l.single = QRectF(l.left, (pageHeight - l.height) / 2, l.width, l.height);
    return l;
}

void IDDocumentScanService::drawCard(const QImage& card, const QRectF& rect, QPainter& painter)
{
    // Turned before the ratio is taken, so a portrait photo of a card is judged by its landscape
    // shape. A square picture is not turned.
    const QImage image = card.height() > card.width() ? IDCardDetectionService::rotateClockwise(card) : card;
    const double radius = rect.width() * 0.038;
    QPainterPath outline;
    outline.addRoundedRect(rect, radius, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(outline);
    // White goes under the picture so that a fitted or partly transparent one, or a null one,
    // still shows as a blank card.
    painter.fillRect(rect, Qt::white);
    if (!image.isNull()) {
        const double q = double(image.width()) / (image.height() <= 1 ? 1 : image.height());
        const double kx = rect.width() / image.width();
        const double ky = rect.height() / image.height();
        // A 1600 × 1000 picture (q = 1.6) in a 674 × 425 place takes the larger factor, 0.425: it
        // becomes about 680 wide and the clip cuts some 3 pixels off each side. A 3000 × 1000 one
        // (q = 3) takes the smaller, 0.225, and keeps its whole content between white bands of
        // about 100 pixels.
        const double k = (q >= 1.2 && q <= 2.0) ? std::max(kx, ky) : std::min(kx, ky);
        QRectF target(0, 0, image.width() * k, image.height() * k);
        target.moveCenter(rect.center());
        painter.drawImage(target, image);
    }
    // The clip must be gone before the outline is drawn, or it would cut away the outer half of
    // the 2-pixel pen.
    painter.restore();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, qRound(0.12 * 255)), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.restore();
}

// Places go by the length of the list, not by what the pictures hold: a null image still takes its
// place and is drawn as an empty card.
QImage IDDocumentScanService::renderedImage(const QList<QImage>& cards, double scale)
{
    QImage page = idBlankPage();
    const Layout l = layout(scale);
    QPainter painter(&page);
    if (cards.size() == 1) {
        drawCard(cards[0], l.single, painter);
    } else if (cards.size() >= 2) {
        drawCard(cards[0], l.front, painter);
        drawCard(cards[1], l.back, painter);
    }
    return page;
}

QImage IDDocumentScanService::renderSingleCardOnPage(const QImage& card, const QString& watermark, double scale)
{
    QImage page = idBlankPage();
    {
        // The inner block ends the painter before applyWatermark reads the page.
        QPainter painter(&page);
        drawCard(card, layout(scale).single, painter);
    }
    return applyWatermark(watermark, page);
}

double IDDocumentScanService::watermarkFontSize(const QSize& image)
{
    return std::min(image.width(), image.height()) * 0.042;
}

QImage IDDocumentScanService::applyWatermark(const QString& text, const QImage& image)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || image.isNull())
        return image;
    // RGB32 has no alpha channel, so the marked picture is opaque; the caller's image is left as
    // it was.
    QImage result = image.convertToFormat(QImage::Format_RGB32);
    MarkupFont::makeDrawable(result);
    const double size = watermarkFontSize(image.size());
    const QSizeF textSize = MarkupFont::textSize(trimmed, size);
    {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QColor red(Qt::red);
        red.setAlphaF(0.28f);
        painter.setPen(red);
        for (const double share : {0.28, 0.72}) {
            painter.save();
            // The origin moves to the centre of the mark and is turned there, so starting at minus
            // half the text size centres the text on that point. The angle is −30°, which makes
            // the line rise to the right. On a two-card page at 28 % and 72 % the marks cross the
            // cards' centres.
            painter.translate(0.5 * result.width(), share * result.height());
            painter.rotate(qRadiansToDegrees(watermarkAngle));
            MarkupFont::drawLines(painter, trimmed, QPointF(-textSize.width() / 2, -textSize.height() / 2), size);
            painter.restore();
        }
    }
    result.setDotsPerMeterX(image.dotsPerMeterX());
    result.setDotsPerMeterY(image.dotsPerMeterY());
    return result;
}

QString IDDocumentScanService::writeJpeg(const QImage& page) const
{
    const QByteArray bytes = idPageJpeg(idPageWithDensity(page));
    const QString path = m_exporter.uniqueFilePath(QStringLiteral("id-document"), QStringLiteral("jpg"));
    ImageFileWriter::writeBytesReportingSystemError(path, bytes);
    return path;
}

QString IDDocumentScanService::writePDF(const QList<QImage>& pages, const QString& baseName) const
{
    // Each page goes in as its 200-dpi JPEG, embedded as it is on A4 without margin.
    std::optional<WorkingCopyFolder> folder;
    // The folder is held in an optional so that a failure to create it can be translated here
    // while the folder itself outlives the block, up to the end of makePDF.
    try {
        folder.emplace();
    } catch (const std::exception&) {
        throw ProcessingError::unableToWrite();
    }
    QStringList paths;
    for (const QImage& page : pages) {
        const QString path = folder->newFilePath(QStringLiteral("id-page"), QStringLiteral("jpg"));
        // Trouble with a temporary page is reported as unableToWrite, since the system's message
        // would concern a file the user never asked for.
        try {
            ImageFileWriter::writeBytesReportingSystemError(path, idPageJpeg(idPageWithDensity(page)));
        } catch (const std::exception&) {
            throw ProcessingError::unableToWrite();
        }
        paths << path;
    }
    const ImagePDFLayout pdfLayout{ImagePDFLayout::Paper::A4, 0, ImagePDFLayout::Quality::Original};
    return PDFService(m_exporter).makePDF(paths, pdfLayout, {}, baseName);
}

QString IDDocumentScanService::exportDocument(const QImage& front, const QImage& back, IDScanOutput output,
                                              const QString& watermark, double scale) const
{
    // The first two outputs share one page with both cards and so one pair of marks; the two-page
    // PDF marks each side's page separately.
    switch (output) {
    case IDScanOutput::image:
        return writeJpeg(applyWatermark(watermark, renderedImage({front, back}, scale)));
    case IDScanOutput::onePagePDF:
        return writePDF({applyWatermark(watermark, renderedImage({front, back}, scale))},
                        QStringLiteral("id-document-combined"));
    case IDScanOutput::twoPagePDF:
        return writePDF(
            {renderSingleCardOnPage(front, watermark, scale), renderSingleCardOnPage(back, watermark, scale)},
            QStringLiteral("id-document-two-page"));
    }
    throw ProcessingError::unableToWrite();
}
