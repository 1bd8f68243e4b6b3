/*
 * Shrinks a PDF by replacing each page with a JPEG picture of it, drawn at a reduced scale. A
 * level picks the scale and JPEG quality from one table, and the constructor turns unusable
 * numbers into workable ones. compress() prepares an upright copy, describes each page with its
 * geometry, pixel size and a callback that draws it, and passes the list to PDFService for
 * writing. The new file is kept only if it is smaller than the source; otherwise the source path
 * is the result. Failures found here are thrown as ProcessingError.
 */
#include "Features/Documents/PDFCompressionService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/JpegCodec.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/WorkingCopyFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>

#include <algorithm>
#include <cmath>

const QList<PDFCompressionLevel>& PDFCompressionLevels::allCases()
{
    static const QList<PDFCompressionLevel> cases = {PDFCompressionLevel::Light, PDFCompressionLevel::Standard,
                                                     PDFCompressionLevel::Strong};
    return cases;
}

QString PDFCompressionLevels::rawValue(PDFCompressionLevel level)
{
    // Stored values, never shown: the screen shows the titles.
    switch (level) {
    case PDFCompressionLevel::Light:
        return L10N_VERBATIM("轻度");
    case PDFCompressionLevel::Standard:
        return L10N_VERBATIM("标准");
    case PDFCompressionLevel::Strong:
        return L10N_VERBATIM("强力");
    }
    return {};
}

std::optional<PDFCompressionLevel> PDFCompressionLevels::fromRawValue(QStringView raw)
{
    // Reading back relies on allCases() and rawValue() together, so a new level has to be added to
    // both. Changing a raw string would leave values stored earlier unrecognised.
    return caseForRawValue(allCases(), &PDFCompressionLevels::rawValue, raw);
}

QString PDFCompressionLevels::titleKey(PDFCompressionLevel level)
{
    switch (level) {
    case PDFCompressionLevel::Light:
        return QStringLiteral("pdf-compression.level.light");
    case PDFCompressionLevel::Standard:
        return QStringLiteral("pdf-compression.level.standard");
    case PDFCompressionLevel::Strong:
        return QStringLiteral("pdf-compression.level.strong");
    }
    return {};
}

QString PDFCompressionLevels::guidanceKey(PDFCompressionLevel level)
{
    // The hint key is built from the title key, as in "pdf-compression.level.strong-hint", so the
    // string tables must keep that suffix.
    return titleKey(level) + QStringLiteral("-hint");
}

QString PDFCompressionLevels::title(PDFCompressionLevel level)
{
    return AppLocalization::string(titleKey(level));
}

QString PDFCompressionLevels::guidance(PDFCompressionLevel level)
{
    return AppLocalization::string(guidanceKey(level));
}

namespace {

// How each level redraws its pages: the share of the page's size and the JPEG quality.
struct CompressionLevelSettings {
    PDFCompressionLevel level;
    double renderScale;
    double jpegQuality;
};

// The standard row must stay second, because the lookup falls back to index 1.
constexpr CompressionLevelSettings compressionLevelSettings[] = {
    {PDFCompressionLevel::Light, 0.95, 0.85},
    {PDFCompressionLevel::Standard, 0.75, 0.68},
    {PDFCompressionLevel::Strong, 0.55, 0.48},
};

// A level the table does not hold compresses as the standard one.
const CompressionLevelSettings& compressionLevelSettingsOf(PDFCompressionLevel level)
{
    for (const CompressionLevelSettings& row : compressionLevelSettings)
        if (row.level == level)
            return row;
    return compressionLevelSettings[1];
}

} // namespace

double PDFCompressionLevels::renderScale(PDFCompressionLevel level)
{
    return compressionLevelSettingsOf(level).renderScale;
}

double PDFCompressionLevels::jpegQuality(PDFCompressionLevel level)
{
    return compressionLevelSettingsOf(level).jpegQuality;
}

// Each number is tested for being finite first, since NaN would pass through clamp unchanged. A
// scale that is zero, negative or not finite becomes 1.0, a quality that is not finite becomes
// 0.68, and the display scale is capped at 8.
PDFCompressionService::PDFCompressionService(FileExportService exporter, double renderScale, double jpegQuality,
                                             double displayScale)
    : m_exporter(std::move(exporter)), m_renderScale(std::isfinite(renderScale) && renderScale > 0 ? renderScale : 1.0),
      m_jpegQuality(std::isfinite(jpegQuality) ? std::clamp(jpegQuality, 0.0, 1.0) : 0.68),
      m_displayScale(std::isfinite(displayScale) && displayScale > 0 ? std::min(displayScale, 8.0) : 1.0)
{
}

PDFCompressionService PDFCompressionService::forLevel(FileExportService exporter, PDFCompressionLevel level,
                                                      double displayScale)
{
    return PDFCompressionService(std::move(exporter), PDFCompressionLevels::renderScale(level),
                                 PDFCompressionLevels::jpegQuality(level), displayScale);
}

qint64 PDFCompressionService::fileSize(const QString& path)
{
    const QFileInfo info(path);
    // QFileInfo gives size 0 for a missing file, which compress() would take for a very small
    // output, so anything but an existing file throws.
    if (!info.isFile())
        throw ProcessingError::unreadableFile(path);
    return info.size();
}

QSizeF PDFCompressionService::canvasSize(const QSizeF& pageSize) const
{
    // Each side is scaled and limited on its own, from 1 up to kMaxCanvasSide; a page with only
    // one side over the limit therefore changes its proportions. At the strong level a 612 × 792
    // page becomes 336.6 × 435.6.
    const auto side = [this](double points) {
        const double page = std::isfinite(points) ? std::max(1.0, points) : 1.0;
        return std::min(kMaxCanvasSide, std::max(1.0, m_renderScale * page));
    };
    return {side(pageSize.width()), side(pageSize.height())};
}

QSize PDFCompressionService::pixelSize(const QSizeF& pageSize) const
{
    const QSizeF canvas = canvasSize(pageSize);
    // With a display scale of 2, a 336.6 × 435.6 canvas gives 673 × 871 pixels. The lower bound
    // matters for display scales below 0.5, where a side of 1 would round to 0.
    return {std::max(1, int(std::lround(canvas.width() * m_displayScale))),
            std::max(1, int(std::lround(canvas.height() * m_displayScale)))};
}

QByteArray PDFCompressionService::pageJpeg(QPdfDocument& document, int index, const QSize& pixels) const
{
    QPdfDocumentRenderOptions options;
    // Annotations and form fields are part of how the page looks.
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    const QImage picture = document.render(index, pixels, options);
    // The pixel size was fixed in the page entry before drawing and goes to the writer beside the
    // JPEG, so a picture of another size is refused.
    if (picture.isNull() || picture.size() != pixels)
        throw ProcessingError::invalidPDF();
    // JPEG has no transparency: the page is drawn on white paper.
    const QByteArray jpeg = ImageFileWriter::encode(ImageFileWriter::flattenedOnWhite(picture), StillImageFormat::Jpeg,
                                                    JpegCodec::qualityFromFraction(m_jpegQuality));
    if (jpeg.isEmpty())
        throw ProcessingError::unableToWrite();
    return jpeg;
}

PDFCompressionResult PDFCompressionService::compress(const QString& path, const PDFService::Control& control) const
{
    // The pages are drawn from a copy that shows each whole media box upright; the output
    // pages get the boxes and the turn back, so they look as the source pages do.
    WorkingCopyFolder scratch;
    const QString uncropped = scratch.newFilePath(QStringLiteral("uncropped"), QStringLiteral("pdf"));
    const QList<PDFPageGeometry> geometries = PDFService::writeUncroppedCopy(path, uncropped);
    // The comparison uses the file passed in, not the uncropped copy, whose size may differ.
    const qint64 originalSize = fileSize(path);

    QPdfDocument document;
    // Page i of the copy is paired with geometries[i] below, so the two counts must agree.
    if (document.load(uncropped) != QPdfDocument::Error::None || document.pageCount() != geometries.size())
        throw ProcessingError::invalidPDF();

    QList<PDFImagePage> pages;
    pages.reserve(geometries.size());
    for (qsizetype i = 0; i < geometries.size(); ++i) {
        PDFImagePage page;
        page.geometry = geometries[i];
        page.pixelSize = pixelSize(geometries[i].mediaBox.size());
        // Nothing is drawn yet: the callback renders its page when called, so the list holds no
        // JPEG data. It refers to the local document and must not be called after compress()
        // returns; index and pixels are captured by value because page is moved into the list.
        page.jpeg = [this, &document, index = int(i), pixels = page.pixelSize] {
            return pageJpeg(document, index, pixels);
        };
        pages.append(std::move(page));
    }
    // Progress reports, and whatever else control carries, apply to this step only; the
    // preparation above runs without it.
    const QString output = PDFService(m_exporter).writeImagePages(pages, QStringLiteral("compressed-pdf"), control);
    const qint64 outputSize = fileSize(output);
    // An output of equal size counts as no gain and is removed as well.
    if (outputSize < originalSize)
        return {output, originalSize, outputSize};
    // Never a larger file: the input itself is the result.
    QFile::remove(output);
    // Both sizes are the original one, so the result shows no saving. The path is the caller's own
    // input and not a new file, which the caller has to allow for before moving or deleting it.
    return {path, originalSize, originalSize};
}
