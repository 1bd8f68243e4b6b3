/*
 * Marks a PDF in two passes joined by an index. The first pass works out a frame for each page and
 * groups the marked pages by size and marks; Qt then paints one stamp page per group into memory,
 * and the second pass lays the stamps over the pages with qpdf. The list of kinds, the stamp pages
 * and the forms share one order, so a frame's index is valid in all three. The result goes to a
 * temporary file first and is published as the last step, after a final check for cancellation.
 */
#include "Features/Documents/PDFStampService.h"

#include "Core/Services/CancellationToken.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Documents/PDFOutputFile.h"
#include "Features/Documents/PDFStampGeometry.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace {

// The page as a viewer shows it: the crop box clipped to the media box, in the page's user
// space, and its size once /Rotate is applied.
struct StampPageFrame {
    // In unrotated user space, while `shown` has width and height swapped for a page turned
    // sideways.
    QPDFObjectHandle::Rectangle box;
    QSizeF shown;
    bool watermark = false;
    bool signature = false;
    // Index into the kinds and forms built in stamp(); -1 leaves the page without a mark.
    int stampIndex = -1;
};

// PDF allows a rectangle to name any two opposite corners, so they are sorted here. In the result
// top() is the lower y, because PDF counts y upwards.
QRectF stampNormalized(const QPDFObjectHandle::Rectangle& r)
{
    return QRectF(QPointF(std::min(r.llx, r.urx), std::min(r.lly, r.ury)),
                  QPointF(std::max(r.llx, r.urx), std::max(r.lly, r.ury)));
}

// The lookup follows the page tree, so a box inherited from a parent node counts. A missing or
// malformed box gives a null rectangle, which stampFrameOf tests with isValid().
QRectF stampBoxOf(QPDFPageObjectHelper& page, const char* key)
{
    QPDFObjectHandle box = page.getAttribute(key, false);
    if (!box.isRectangle())
        return {};
    return stampNormalized(box.getArrayAsRectangle());
}

int stampQuarterTurns(QPDFPageObjectHelper& page)
{
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (!rotate.isInteger())
        return 0;
    const long long degrees = rotate.getIntValue();
    // Viewers ignore a rotation that is no multiple of 90.
    if (degrees % 90 != 0)
        return 0;
    // Adding 4 before the second remainder brings negative turns into 0 to 3: -90 gives -1, then
    // 3, and 450 gives 5, then 1.
    return int(((degrees / 90) % 4 + 4) % 4);
}

StampPageFrame stampFrameOf(QPDFPageObjectHelper& page)
{
    StampPageFrame frame;
    const QRectF media = stampBoxOf(page, "/MediaBox");
    QRectF shown = stampBoxOf(page, "/CropBox");
    shown = shown.isValid() ? shown.intersected(media) : media;
    // A crop box that lies wholly outside the media box leaves an empty intersection; the media
    // box is shown then.
    if (!shown.isValid())
        shown = media;
    frame.box = QPDFObjectHandle::Rectangle(shown.left(), shown.top(), shown.right(), shown.bottom());
    // An odd number of quarter turns swaps the sides: a 595 x 842 page with /Rotate 90 is laid out
    // as 842 x 595.
    const bool sideways = stampQuarterTurns(page) % 2 == 1;
    frame.shown = sideways ? shown.size().transposed() : shown.size();
    return frame;
}

// The stamp page is a whole number of points; the marks take its top-left corner.
QSizeF stampPaperSize(const QSizeF& shown)
{
    // The small tolerance stops rounding noise from adding a point: 612.0000001 stays 612, while
    // 595.276 becomes 596. A side is at least 1 point.
    return {std::max(1.0, std::ceil(shown.width() - 1e-6)), std::max(1.0, std::ceil(shown.height() - 1e-6))};
}

struct StampKind {
    QSizeF shown;
    bool watermark;
    bool signature;
};

// Returns a PDF with one page per entry of `kinds`, in the same order; stamp() relies on that
// order to match pages to kinds.
QByteArray paintStamps(const std::vector<StampKind>& kinds, const PDFStampOptions& options,
                       const std::optional<QImage>& signature)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dpi with no margins one painter unit is one point, so page sizes and mark geometry
        // need no scaling.
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        for (size_t i = 0; i < kinds.size(); ++i) {
            const QPageSize size(stampPaperSize(kinds[i].shown), QPageSize::Point, QString(), QPageSize::ExactMatch);
            // The size must be set before the page begins: begin() opens the first page and
            // newPage() the later ones.
            writer.setPageSize(size);
            if (i == 0) {
                if (!painter.begin(&writer))
                    throw ProcessingError::unableToWrite();
            } else if (!writer.newPage()) {
                throw ProcessingError::unableToWrite();
            }
            const QRectF page(QPointF(0, 0), kinds[i].shown);
            // The paper may be up to a point larger than the shown page, so the marks are held to
            // the page's true size.
            painter.setClipRect(page);
            if (kinds[i].watermark)
                PDFStampService::drawWatermark(painter, options, page);
            if (kinds[i].signature)
                PDFStampService::drawSignature(painter, signature, page, options.signaturePlacement);
        }
        // Ending the painter completes the PDF. The enclosing block also destroys the writer
        // before the buffer is read.
        if (painter.isActive() && !painter.end())
            throw ProcessingError::unableToWrite();
    }
    return buffer.data();
}

} // namespace

QFont PDFStampService::watermarkFont(double size, const QPaintDevice* device)
{
    QFont font(QStringList{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans")});
    font.setWeight(QFont::Bold);
    // Scales by the device's resolution so that `size` comes out in its own units: 48 on a 96 dpi
    // screen becomes 36 points, and at 72 dpi it stays 48. No device counts as 72 dpi.
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72.0;
    // Qt rejects a point size of zero or less, hence the lower bound.
    font.setPointSizeF(std::max(0.01, size * 72.0 / dpi));
    return font;
}

void PDFStampService::drawWatermark(QPainter& painter, const PDFStampOptions& options, const QRectF& page)
{
    const QString text = options.trimmedWatermark();
    if (text.isEmpty())
        return;
    const double size = PDFStampGeometry::watermarkFontSize(page.size(), options.relativeFontSize);
    // Written as a negation so that NaN is turned away too.
    if (!(size > 0) || !std::isfinite(size))
        return;
    QColor color = PDFWatermarkColors::color(options.watermarkColor);
    // An opacity outside 0 to 1 is clamped; one that is not finite makes the text fully
    // transparent.
    color.setAlphaF(std::isfinite(options.opacity) ? float(std::clamp(options.opacity, 0.0, 1.0)) : 0.0f);
    const QFont font = watermarkFont(size, painter.device());
    // Measured against the same device that is painted on, so the layout matches the drawn text.
    // With no flags set, line breaks inside the text count towards its height.
    const QSizeF textSize = QFontMetricsF(font, painter.device()).size(0, text);
    const PDFStampGeometry::WatermarkLayout layout =
        PDFStampGeometry::watermarkLayout(options.position, page, textSize);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // Combined with the painter's current transform instead of replacing it; the origins are
    // positions within the layout's own coordinates.
    painter.setTransform(layout.transform, true);
    for (const QPointF& origin : layout.origins)
        painter.drawText(QRectF(origin, textSize), Qt::AlignLeft | Qt::AlignTop, text);
    painter.restore();
}

void PDFStampService::drawSignature(QPainter& painter, const std::optional<QImage>& signature, const QRectF& page,
                                    const std::optional<SignatureRelativePlacement>& placement)
{
    if (!signature || signature->isNull())
        return;
    const QRectF rect = PDFStampGeometry::signatureRect(page, signature->deviceIndependentSize(), placement);
    painter.save();
    painter.setOpacity(1);
    // Flate with a soft mask, never JPEG: a signature's edges and transparency stay exact.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect,
                      signature->hasAlphaChannel() ? signature->convertToFormat(QImage::Format_ARGB32) : *signature);
    painter.restore();
}

QString PDFStampService::stamp(const QString& pdfPath, const std::optional<QImage>& signature,
                               const FileExportService& exporter, const PDFStampOptions& options,
                               const PDFService::Control& control)
{
    const PDFService service(exporter);
    const QString temporary = service.temporaryPath();
    // Runs on each way out, exceptions and cancellation included.
    const auto removeTemporary = qScopeGuard([&temporary] { QFile::remove(temporary); });
    PDFService::runGuarded([&] {
        const std::shared_ptr<QPDF> pdf = PDFService::openDocument(pdfPath);
        std::vector<QPDFPageObjectHelper> pages = PDFService::documentPages(*pdf);
        if (pages.empty())
            throw ProcessingError::emptyPDF(pdfPath);
        const qint64 total = qint64(pages.size());
        const bool hasWatermark = !options.trimmedWatermark().isEmpty();
        const bool hasSignature = signature && !signature->isNull();

        // One stamp per distinct shown size and mark set.
        std::vector<StampPageFrame> frames;
        // The first pass only collects. Ten equal pages with a watermark on each and a signature
        // on the last give two kinds, so two stamps are painted.
        frames.reserve(pages.size());
        std::vector<StampKind> kinds;
        std::map<std::tuple<qint64, qint64, bool, bool>, int> kindIndex;
        for (qint64 i = 0; i < total; ++i) {
            StampPageFrame frame = stampFrameOf(pages[size_t(i)]);
            frame.watermark = hasWatermark && options.watermarksPage(i);
            frame.signature = hasSignature && options.signsPage(i, total);
            if ((frame.watermark || frame.signature) && frame.shown.width() > 0 && frame.shown.height() > 0
                && std::isfinite(frame.shown.width()) && std::isfinite(frame.shown.height())) {
                // Sizes are compared in thousandths of a point, so 595.2761 and 595.2764 share the
                // key 595276. The first page met sets the size of the stamp.
                const auto key =
                    std::make_tuple(qRound64(frame.shown.width() * 1000), qRound64(frame.shown.height() * 1000),
                                    frame.watermark, frame.signature);
                const auto [found, added] = kindIndex.try_emplace(key, int(kinds.size()));
                if (added)
                    kinds.push_back({frame.shown, frame.watermark, frame.signature});
                frame.stampIndex = found->second;
            }
            frames.push_back(frame);
        }

        // The stamps as forms of the output document.
        std::vector<QPDFObjectHandle> forms;
        // The document and its bytes are declared outside the block because they must last until
        // writeDocument: qpdf reads the memory in place, and copied streams may fetch their data
        // only when written.
        QPDF stamps;
        QByteArray stampBytes;
        if (!kinds.empty()) {
            stampBytes = paintStamps(kinds, options, signature);
            stamps.setSuppressWarnings(true);
            stamps.processMemoryFile("stamp", stampBytes.constData(), size_t(stampBytes.size()));
            std::vector<QPDFPageObjectHelper> stampPages = PDFService::documentPages(stamps);
            if (stampPages.size() != kinds.size())
                throw ProcessingError::unableToWrite();
            for (size_t k = 0; k < kinds.size(); ++k) {
                QPDFObjectHandle form = stampPages[k].getFormXObjectForPage(false);
                // The marks fill the top-left corner of a whole-point stamp page: the form shows
                // exactly the page's own size.
                const QSizeF paper = stampPaperSize(kinds[k].shown);
                // PDF measures from the bottom, so the marks end at the paper's top edge. For
                // 595.276 x 841.89 on 596 x 842 paper the box runs from (0, 0.11) to (595.276,
                // 842).
                form.replaceKey(
                    "/BBox", QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(
                                 0, paper.height() - kinds[k].shown.height(), kinds[k].shown.width(), paper.height())));
                // Copied once per kind; all pages of that kind refer to the same form.
                forms.push_back(pdf->copyForeignObject(form));
            }
        }

        for (qint64 i = 0; i < total; ++i) {
            control.cancel.throwIfCancelled();
            const StampPageFrame& frame = frames[size_t(i)];
            if (frame.stampIndex >= 0) {
                QPDFPageObjectHelper& page = pages[size_t(i)];
                // Asks for a private copy of inherited or shared resources, so the entry added
                // below does not end up in a dictionary that other pages use.
                QPDFObjectHandle resources = page.getAttribute("/Resources", true);
                if (!resources.isDictionary()) {
                    resources = QPDFObjectHandle::newDictionary();
                    page.getObjectHandle().replaceKey("/Resources", resources);
                }
                if (!resources.getKey("/XObject").isDictionary())
                    resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
                QPDFObjectHandle xobjects = resources.getKey("/XObject");
                int suffix = 0;
                // Picks a name that no resource of the page uses yet, because a clash would
                // replace one of the page's own objects.
                const std::string name = resources.getUniqueResourceName("/TlvStamp", suffix);
                xobjects.replaceKey(name, forms[size_t(frame.stampIndex)]);
                // The form fills the shown box, turned back against /Rotate so it reads upright.
                const std::string placement =
                    page.placeFormXObject(forms[size_t(frame.stampIndex)], name, frame.box, true, true, true);
                // The added q and Q undo whatever transform or clip the old content leaves behind,
                // which would otherwise shift or hide the stamp. The line break before Q keeps it
                // apart from the last token of the old content.
                page.addPageContents(QPDFObjectHandle::newStream(pdf.get(), "q\n"), true);
                page.addPageContents(QPDFObjectHandle::newStream(pdf.get(), "\nQ\n" + placement), false);
            }
            if (control.progress)
                control.progress(i + 1, total);
        }
        control.cancel.throwIfCancelled();

        PDFOutputFile::writeDocument(*pdf, temporary, [](QPDFWriter& writer) {
            // qpdf carries the input's encryption over unless told not to.
            writer.setPreserveEncryption(false);
            writer.setCompressStreams(true);
        });
    });
    control.cancel.throwIfCancelled();
    return service.publish(temporary, outputBaseName);
}
