/*
 * Turns a list of file paths into scan pages held in memory, under a byte budget. load() walks the
 * paths in order and hands each, by its extension, to one Reader, whose byte sum and result carry
 * over from file to file. A reading method returns false once the next page would pass the budget;
 * load() then opens the later files just to count their pages. An unreadable file gives no page
 * and the walk goes on. start() runs load() through ToolRun and routes progress and outcome to the
 * caller's callbacks.
 */
#include "Features/Documents/ScanImportLoader.h"

#include "Core/Services/CancellationToken.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/PDFPageRenderer.h"
#include "Core/Services/ToolRun.h"

#include <QFileInfo>

#include <algorithm>

namespace ScanImportLoader {

namespace {

constexpr qint64 kBytesPerPixel = 4;

// Negative sides count as 0, and the product is taken in 64 bits: 30000 × 30000 × 4 is
// 3,600,000,000, more than a 32-bit int holds.
qint64 pixelBytes(const QSize& size)
{
    return qint64(std::max(0, size.width())) * std::max(0, size.height()) * kBytesPerPixel;
}

// A picture whose header promises more than the decoder opens is unreadable, not left out.
bool isDecodable(const QSize& size)
{
    return pixelBytes(size) <= SharedImageProcessingContext::maxDecodedPixels * kBytesPerPixel;
}

// A FIFO or a device would make the PDF reader wait for ever; only regular files are opened.
bool isRegularFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

// How many pages a file would have given: a PDF's page count, one for a picture that says its
// size, none for what would have been skipped.
qint64 pagesIn(const QString& path)
{
    if (isPDFPath(path)) {
        if (!isRegularFile(path))
            return 0;
        const std::unique_ptr<PDFRenderableDocument> document = PDFRenderableDocument::open(path);
        return document ? document->pageCount() : 0;
    }
    const std::optional<QSize> size = ImageFileRenderer::uprightPixelSize(path);
    return size && isDecodable(*size) ? 1 : 0;
}

// Keeps references to the token and the callback, so both must outlive the reader; load() holds it
// as a local, which meets that.
class Reader {
public:
    Reader(const CancellationToken& token, const std::function<void(qint64)>& pageRead, qint64 byteLimit)
        : m_token(token), m_pageRead(pageRead), m_byteLimit(byteLimit)
    {
    }

    // False once the budget stopped the load.
    bool readPDF(const QString& path)
    {
        if (!isRegularFile(path))
            return true;
        const std::unique_ptr<PDFRenderableDocument> document = PDFRenderableDocument::open(path);
        if (!document)
            return true;
        const qint64 count = document->pageCount();
        for (qint64 index = 0; index < count; ++index) {
            m_token.throwIfCancelled();
            const std::optional<QSizeF> points = document->pageSize(index);
            if (!points)
                continue;
            const QSize size = pdfPagePixelSize(*points);
            if (size.isEmpty())
                continue;
            // Checked before rendering, so a page that would break the budget is not allocated at
            // all.
            if (!fits(pixelBytes(size))) {
                // The page at `index` counts as left out too: stopping at index 6 of 10 pages adds
                // 4.
                m_result.pagesLeftOut += count - index;
                return false;
            }
            std::optional<QImage> page = document->render(index, size);
            if (!page || page->isNull())
                continue;
            // Paper is opaque; the straightening and filters then need not carry alpha.
            page->convertTo(QImage::Format_RGB32);
            take(*page);
        }
        return true;
    }

    bool readImage(const QString& path)
    {
        const std::optional<QSize> size = ImageFileRenderer::uprightPixelSize(path);
        // The header's size stops an oversized picture before it is decoded; a file without a
        // readable size goes on to the decoder.
        if (size && isDecodable(*size) && !fits(pixelBytes(*size))) {
            m_result.pagesLeftOut += 1;
            return false;
        }
        QImage image;
        try {
            image = ImageFileRenderer::normalizedImage(path);
        } catch (const ProcessingError&) {
            return true;
        }
        if (image.isNull())
            return true;
        // Checked again with the real byte count, as the header may have given no size or the
        // decoded format may take more than 4 bytes per pixel.
        if (!fits(image.sizeInBytes())) {
            m_result.pagesLeftOut += 1;
            return false;
        }
        take(image);
        return true;
    }

    Result& result() { return m_result; }

private:
    // Subtracting from the limit, rather than adding to the sum, keeps a huge `bytes` from
    // overflowing.
    bool fits(qint64 bytes) const { return bytes <= m_byteLimit - m_bytes; }

    void take(const QImage& image)
    {
        m_bytes += image.sizeInBytes();
        m_result.pages.append(ScannedDocumentPage(image));
        if (m_pageRead)
            m_pageRead(m_result.pages.size());
    }

    const CancellationToken& m_token;
    const std::function<void(qint64)>& m_pageRead;
    qint64 m_byteLimit;
    qint64 m_bytes = 0;
    Result m_result;
};

} // namespace

QSize pdfPagePixelSize(const QSizeF& points)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative sides.
    if (!(points.width() > 0) || !(points.height() > 0))
        return {};
    // A page of 595 × 842 points gets a box of 1190 × 1684; one of 1500 × 2000 is capped at 2400 ×
    // 3200.
    const QSize box(int(std::min(2 * points.width(), 2400.0)), int(std::min(2 * points.height(), 3200.0)));
    return PDFPageRenderer::fittedSize(points, box);
}

bool isPDFPath(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

Result load(const QStringList& paths, const CancellationToken& token, const std::function<void(qint64)>& pageRead,
            qint64 byteLimit)
{
    Reader reader(token, pageRead, byteLimit);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        token.throwIfCancelled();
        const bool goOn = isPDFPath(paths[i]) ? reader.readPDF(paths[i]) : reader.readImage(paths[i]);
        if (!goOn) {
            // The file that hit the budget has already added its own pages, so counting starts at
            // the one after it.
            for (qsizetype later = i + 1; later < paths.size(); ++later) {
                token.throwIfCancelled();
                reader.result().pagesLeftOut += pagesIn(paths[later]);
            }
            break;
        }
    }
    // result() returns a reference to a member, so without the move the whole result would be
    // copied.
    return std::move(reader.result());
}

void start(QObject* receiver, const QStringList& paths, const CancellationToken& token, qint64 byteLimit,
           std::function<void(qint64)> pageRead, std::function<void(const std::optional<Result>&)> finish)
{
    ToolRun::Options options;
    options.cancel = token;
    if (pageRead)
        options.onProgress = [pageRead = std::move(pageRead)](qint64 count, qint64) { pageRead(count); };
    // Every page read is counted on the sheet.
    options.progressInterval = 0;
    ToolRun::start(
        receiver, ToolEnvironment{}, std::move(options),
        [paths, byteLimit](const ToolRun::Context& context) {
            // The total is not known ahead: each count is reported as it comes.
            return load(
                paths, context.cancel(), [&context](qint64 count) { context.progress(count, 0); }, byteLimit);
        },
        [finish = std::move(finish)](const ToolRun::Outcome<Result>& outcome) { finish(outcome.result); });
}

} // namespace ScanImportLoader
