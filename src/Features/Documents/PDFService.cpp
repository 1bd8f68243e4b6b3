#include "Features/Documents/PDFService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileOperations.h"
#include "Core/Services/OutputLeftovers.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/JpegCodec.h"
#include "Core/Services/PDFPageTree.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ImageConversionService.h"
#include "Features/Documents/PDFOutputFile.h"
#include "Features/Documents/PDFPageCopier.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QUuid>

#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace {

QByteArray pdfFileName(const QString& path)
{
    return QFile::encodeName(path);
}

// A document opened for reading, its page tree made flat so that whatever is read or written
// from it has one level and true counts; warnings about repaired damage stay quiet.
std::shared_ptr<QPDF> openPDFDocument(const QString& path)
{
    auto pdf = std::make_shared<QPDF>();
    pdf->setSuppressWarnings(true);
    try {
        pdf->processFile(pdfFileName(path).constData());
        PDFPageTree::flatten(*pdf);
    } catch (const QPDFExc& error) {
        if (error.getErrorCode() == qpdf_e_password)
            throw ProcessingError::lockedPDF(path);
        throw ProcessingError::invalidPDF(path);
    } catch (const std::exception&) {
        throw ProcessingError::invalidPDF(path);
    }
    return pdf;
}

std::vector<QPDFPageObjectHelper> pagesOf(QPDF& pdf)
{
    try {
        return QPDFPageDocumentHelper(pdf).getAllPages();
    } catch (const std::exception&) {
        // A page tree with a loop, a lying /Count or nodes that are no dictionaries.
        throw ProcessingError::invalidPDF();
    }
}

// Numbers written into content streams: plain decimals, no exponent, no trailing zeros.
std::string pdfNumber(double value)
{
    QString text = QString::number(value, 'f', 6);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == u"-0")
        text = QStringLiteral("0");
    return text.toStdString();
}

// Writes `out` to `path` as it is: streams keep their stored bytes and filters.
void writePDFDocument(QPDF& out, const QString& path, bool compressPlainStreams)
{
    // Every write is checked: a full disk must not leave a cut-off file that looks finished.
    PDFOutputFile::writeDocument(out, path,
                                 [&](QPDFWriter& writer) { writer.setCompressStreams(compressPlainStreams); });
}

// What a JPEG file says about itself before its scan data, read segment by segment.
struct JpegHeader {
    int width = 0;
    int height = 0;
    int components = 0;
    bool adobe = false; // an APP14 "Adobe" segment: CMYK stored inverted
};

// The header of the JPEG stream on `file` (open, at its start); none when it is no JPEG every PDF
// reader decodes, or is cut short.
std::optional<JpegHeader> readEmbeddableJpegHeader(QIODevice& file)
{
    const qint64 size = file.size();
    const auto byteAt = [&file]() -> int {
        char c = 0;
        return file.getChar(&c) ? int(uchar(c)) : -1;
    };
    if (byteAt() != 0xFF || byteAt() != 0xD8)
        return std::nullopt;
    JpegHeader header;
    for (int segments = 0; segments < 4096; ++segments) {
        int marker = byteAt();
        if (marker != 0xFF)
            return std::nullopt;
        while (marker == 0xFF)
            marker = byteAt();
        if (marker < 0)
            return std::nullopt;
        const int high = byteAt();
        const int low = byteAt();
        if (high < 0 || low < 0)
            return std::nullopt;
        const int length = high << 8 | low;
        if (length < 2)
            return std::nullopt;
        const qint64 next = file.pos() + length - 2;
        if (next > size)
            return std::nullopt;
        if (marker == 0xEE && length >= 7) {
            header.adobe = file.peek(5) == "Adobe";
        } else if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // Baseline, extended or progressive Huffman, 8 bits: what every PDF reader decodes.
            const QByteArray frame = file.read(6);
            if (frame.size() != 6 || uchar(frame[0]) != 8)
                return std::nullopt;
            header.height = uchar(frame[1]) << 8 | uchar(frame[2]);
            header.width = uchar(frame[3]) << 8 | uchar(frame[4]);
            header.components = uchar(frame[5]);
        } else if ((marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)) {
            return std::nullopt; // lossless or arithmetic coding
        } else if (marker == 0xDA) {
            break;
        }
        if (!file.seek(next))
            return std::nullopt;
    }
    if (header.width < 1 || header.height < 1
        || (header.components != 1 && header.components != 3 && header.components != 4))
        return std::nullopt;
    // A file cut short has no end-of-image marker near its end; such a file is decoded instead.
    const qint64 tail = std::min<qint64>(size, 4096);
    if (!file.seek(size - tail) || !file.read(tail).contains("\xFF\xD9"))
        return std::nullopt;
    return header;
}

std::optional<JpegHeader> readEmbeddableJpegHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readEmbeddableJpegHeader(file);
}

// The colour components of JPEG bytes (1 grey, 3 colour, 4 CMYK); 0 when they are no JPEG.
int jpegComponents(const QByteArray& jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    if (!buffer.open(QIODevice::ReadOnly))
        return 0;
    const std::optional<JpegHeader> header = readEmbeddableJpegHeader(buffer);
    return header ? header->components : 0;
}

// Whether a picture the reader reports in `format` holds grey values only: it is written with
// one channel, under /DeviceGray.
bool isGreyFormat(QImage::Format format)
{
    return format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16;
}

// The name of the device colour space of `components` channels.
const char* deviceColorSpace(int components)
{
    return components == 1 ? "/DeviceGray" : components == 4 ? "/DeviceCMYK" : "/DeviceRGB";
}

// JPEG bytes whose channels are not the ones their image declares would be shown as three
// squeezed copies (or one smeared colour): such bytes fail the write instead. Bytes whose header
// cannot be read are the caller's to answer for, and are written as given.
void checkJpegComponents(const QByteArray& jpeg, int declared)
{
    const int found = jpegComponents(jpeg);
    if (found != 0 && found != declared)
        throw ProcessingError::unableToWrite();
}

// How one image becomes the pixels of its page.
enum class ImageEmbedding {
    JpegAsStored, // the file's own bytes
    JpegPrepared, // scaled, flattened on white and encoded anew
    Lossless,     // decoded upright, Flate, alpha as a soft mask
    JpegSupplied, // bytes made by the caller's function
};

struct ImagePlan {
    QString path;
    ImageEmbedding embedding = ImageEmbedding::Lossless;
    QSize pixelSize;   // of the stream
    QSize uprightSize; // as shown
    int transformation = 0;
    bool softMask = false;
    // The channels the stream holds and its image declares: 1 (grey), 3 (RGB) or 4 (CMYK).
    int components = 3;
    int jpegQuality = 0;
    std::function<QByteArray()> supply;
    QPDFObjGen image;
    QPDFObjGen mask;
};

// Produces the image streams while the document is written, so only one picture is held at a
// time. A failure is kept here and the stream is left short; the caller reports it after the
// write, since qpdf rewraps exceptions thrown from here.
class ImagePageStreams : public QPDFObjectHandle::StreamDataProvider {
public:
    ImagePageStreams(const PDFService::Control& control, qint64 total) : m_control(control), m_total(total) {}

    void add(ImagePlan plan)
    {
        m_byStream[plan.image] = m_plans.size();
        if (plan.softMask)
            m_byStream[plan.mask] = m_plans.size();
        m_plans.push_back(std::move(plan));
    }

    std::optional<ProcessingError> failure;
    bool cancelled = false;

    void provideStreamData(QPDFObjGen const& og, Pipeline* pipeline) override
    {
        const auto found = m_byStream.find(og);
        if (found == m_byStream.end() || failure || cancelled) {
            pipeline->finish();
            return;
        }
        const ImagePlan& plan = m_plans[found->second];
        try {
            if (m_control.cancel.isCancelled()) {
                cancelled = true;
                pipeline->finish();
                return;
            }
            if (og == plan.mask)
                writeMask(found->second, pipeline);
            else
                writeImage(found->second, pipeline);
        } catch (const ProcessingError& error) {
            failure = error;
            pipeline->finish();
        } catch (const std::exception&) {
            failure = ProcessingError::unreadableFile(plan.path);
            pipeline->finish();
        }
    }

private:
    void writeImage(size_t index, Pipeline* pipeline)
    {
        const ImagePlan& plan = m_plans[index];
        if (plan.embedding == ImageEmbedding::JpegSupplied) {
            const QByteArray jpeg = plan.supply();
            if (jpeg.isEmpty())
                throw ProcessingError::unableToWrite();
            checkJpegComponents(jpeg, plan.components);
            pipeline->write(reinterpret_cast<const unsigned char*>(jpeg.constData()), size_t(jpeg.size()));
            pipeline->finish();
        } else if (plan.embedding == ImageEmbedding::JpegAsStored) {
            QFile file(plan.path);
            if (!file.open(QIODevice::ReadOnly))
                throw ProcessingError::unreadableFile(plan.path);
            QByteArray chunk;
            while (!(chunk = file.read(1 << 20)).isEmpty())
                pipeline->write(reinterpret_cast<const unsigned char*>(chunk.constData()), size_t(chunk.size()));
            pipeline->finish();
        } else {
            const QImage picture = decoded(index);
            if (plan.embedding == ImageEmbedding::JpegPrepared) {
                // The encoder writes a Grayscale8 picture with one channel and others with three:
                // the picture takes the format of the colour space its image declares.
                const QImage encodable = plan.components == 1 ? picture.convertToFormat(QImage::Format_Grayscale8)
                                                              : picture.convertToFormat(QImage::Format_RGB32);
                const QByteArray jpeg = ImageFileWriter::encode(encodable, StillImageFormat::Jpeg, plan.jpegQuality);
                if (jpeg.isEmpty())
                    throw ProcessingError::unableToWrite();
                checkJpegComponents(jpeg, plan.components);
                pipeline->write(reinterpret_cast<const unsigned char*>(jpeg.constData()), size_t(jpeg.size()));
                pipeline->finish();
            } else if (plan.components == 1) {
                const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
                Pl_Flate flate("image", pipeline, Pl_Flate::a_deflate);
                for (int y = 0; y < grey.height(); ++y)
                    flate.write(grey.constScanLine(y), size_t(grey.width()));
                flate.finish();
            } else {
                // Colours without their alpha (not premultiplied): the soft mask carries it.
                const QImage rgb = (plan.softMask ? picture.convertToFormat(QImage::Format_ARGB32)
                                                  : ImageFileWriter::flattenedOnWhite(picture))
                                       .convertToFormat(QImage::Format_RGB888);
                Pl_Flate flate("image", pipeline, Pl_Flate::a_deflate);
                for (int y = 0; y < rgb.height(); ++y)
                    flate.write(rgb.constScanLine(y), size_t(rgb.width()) * 3);
                flate.finish();
            }
            if (!plan.softMask)
                m_cached.reset();
        }
        report();
    }

    void writeMask(size_t index, Pipeline* pipeline)
    {
        const QImage alpha = decoded(index).convertToFormat(QImage::Format_Alpha8);
        m_cached.reset();
        Pl_Flate flate("mask", pipeline, Pl_Flate::a_deflate);
        for (int y = 0; y < alpha.height(); ++y)
            flate.write(alpha.constScanLine(y), size_t(alpha.width()));
        flate.finish();
    }

    // The upright picture at the stream's size; kept for the soft mask that follows.
    QImage decoded(size_t index)
    {
        if (m_cached && m_cached->first == index)
            return m_cached->second;
        const ImagePlan& plan = m_plans[index];
        QImage picture;
        if (plan.pixelSize == plan.uprightSize) {
            picture = ImageFileRenderer::normalizedImage(plan.path);
        } else {
            const std::optional<QImage> reduced = SharedImageProcessingContext::downsampledImage(
                plan.path, std::max(plan.pixelSize.width(), plan.pixelSize.height()));
            if (!reduced)
                throw ProcessingError::unreadableFile(plan.path);
            picture = *reduced;
        }
        if (picture.isNull())
            throw ProcessingError::unreadableFile(plan.path);
        if (picture.size() != plan.pixelSize)
            picture = picture.scaled(plan.pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!plan.softMask && picture.hasAlphaChannel())
            picture = ImageFileWriter::flattenedOnWhite(picture);
        m_cached = std::make_pair(index, picture);
        return picture;
    }

    void report()
    {
        ++m_done;
        if (m_control.progress)
            m_control.progress(m_done, m_total);
    }

    const PDFService::Control& m_control;
    qint64 m_total;
    qint64 m_done = 0;
    std::vector<ImagePlan> m_plans;
    std::map<QPDFObjGen, size_t> m_byStream;
    std::optional<std::pair<size_t, QImage>> m_cached;
};

// An image XObject of `pixelSize`, 8 bits per component, its data still to be attached.
QPDFObjectHandle newImageXObject(QPDF& out, const QSize& pixelSize, const char* colorSpace)
{
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&out);
    QPDFObjectHandle dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(pixelSize.width()));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(pixelSize.height()));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(colorSpace));
    return image;
}

QPDFObjectHandle pdfRectangle(const QRectF& rect)
{
    QPDFObjectHandle array = QPDFObjectHandle::newArray();
    for (const double value : {rect.left(), rect.top(), rect.right(), rect.bottom()})
        array.appendItem(QPDFObjectHandle::newReal(pdfNumber(value)));
    return array;
}

// Appends a page with `geometry` whose content draws `image` as /Im0 with `content`.
void addImagePage(QPDF& out, QPDFPageDocumentHelper& outPages, QPDFObjectHandle image, const PDFPageGeometry& geometry,
                  const std::string& content)
{
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Im0", image);
    resources.replaceKey("/XObject", xobjects);
    QPDFObjectHandle pageDict = QPDFObjectHandle::newDictionary();
    pageDict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    // Rectangles are stored bottom-left, top-right: QRectF's top is the lower y here.
    pageDict.replaceKey("/MediaBox", pdfRectangle(geometry.mediaBox));
    if (geometry.cropBox)
        pageDict.replaceKey("/CropBox", pdfRectangle(*geometry.cropBox));
    if (geometry.rotate != 0)
        pageDict.replaceKey("/Rotate", QPDFObjectHandle::newInteger(geometry.rotate));
    pageDict.replaceKey("/Resources", resources);
    pageDict.replaceKey("/Contents", QPDFObjectHandle::newStream(&out, content));
    outPages.addPage(QPDFPageObjectHelper(out.makeIndirectObject(pageDict)), false);
}

// A rectangle array as QRectF (y up, so `top()` is the lower edge); none when it is not four
// finite numbers within the range a PDF can hold, or has no area.
std::optional<QRectF> pdfBoxRect(QPDFObjectHandle box)
{
    if (!box.isArray() || box.getArrayNItems() != 4)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle item = box.getArrayItem(i);
        if (!item.isNumber())
            return std::nullopt;
        v[i] = item.getNumericValue();
        if (!std::isfinite(v[i]) || std::abs(v[i]) > 1e7)
            return std::nullopt;
    }
    const QRectF rect(QPointF(std::min(v[0], v[2]), std::min(v[1], v[3])),
                      QPointF(std::max(v[0], v[2]), std::max(v[1], v[3])));
    if (rect.width() <= 0 || rect.height() <= 0)
        return std::nullopt;
    return rect;
}

// Removes the temporary file unless released.
class TemporaryPDF {
public:
    explicit TemporaryPDF(QString path) : m_path(std::move(path)) {}
    ~TemporaryPDF()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    TemporaryPDF(const TemporaryPDF&) = delete;
    TemporaryPDF& operator=(const TemporaryPDF&) = delete;
    const QString& path() const { return m_path; }
    void release() { m_path.clear(); }

private:
    QString m_path;
};

void checkCancelled(const PDFService::Control& control)
{
    control.cancel.throwIfCancelled();
}

// Runs qpdf work, turning its exceptions into the engine's errors: a system error while writing
// is a write failure, anything else comes from a damaged input.
template <typename Work>
void runPDFWork(Work work)
{
    try {
        work();
    } catch (const ProcessingError&) {
        throw;
    } catch (const OperationCancelled&) {
        throw;
    } catch (const QPDFSystemError&) {
        throw ProcessingError::unableToWrite();
    } catch (const std::bad_alloc&) {
        throw ProcessingError::invalidPDF();
    } catch (const std::exception&) {
        throw ProcessingError::invalidPDF();
    }
}

// Writes a document of image pages to `path`: the pages' pictures come from `provider` while
// it is written, and a picture that failed, or a cancel, ends the job.
void writeImagePagesDocument(QPDF& out, const ImagePageStreams& provider, const QString& path,
                             const PDFService::Control& control)
{
    runPDFWork([&] { writePDFDocument(out, path, true); });
    if (provider.cancelled)
        throw OperationCancelled();
    if (provider.failure)
        throw *provider.failure;
    checkCancelled(control);
}

} // namespace

QString PDFCarryOverLoss::description(const QStringList& inputNames) const
{
    QStringList lines;
    if (bookmarks > 0)
        lines << AppLocalization::formatCount(bookmarks, QStringLiteral("pdf.carry-over.bookmark.one"),
                                              QStringLiteral("pdf.carry-over.bookmark.other"), {bookmarks});
    if (links > 0)
        lines << AppLocalization::formatCount(links, QStringLiteral("pdf.carry-over.link.one"),
                                              QStringLiteral("pdf.carry-over.link.other"), {links});
    if (formPages > 0)
        lines << AppLocalization::formatCount(formPages, QStringLiteral("pdf.carry-over.form-pages.one"),
                                              QStringLiteral("pdf.carry-over.form-pages.other"), {formPages});
    for (const int input : restrictedInputs)
        lines << AppLocalization::format(QStringLiteral("pdf.carry-over.restrictions.format"),
                                         {inputNames.value(input)});
    return lines.join(QLatin1Char('\n'));
}

std::shared_ptr<QPDF> PDFService::openDocument(const QString& path)
{
    return openPDFDocument(path);
}

std::vector<QPDFPageObjectHelper> PDFService::documentPages(QPDF& pdf)
{
    return pagesOf(pdf);
}

void PDFService::runGuarded(const std::function<void()>& work)
{
    runPDFWork(work);
}

PDFService::PDFService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

QString PDFService::temporaryPath() const
{
    // A name the next start removes when this program never got to publish it.
    return m_exporter.filePath(OutputLeftovers::temporaryName(QStringLiteral("pdf")));
}

QString PDFService::publish(const QString& temporary, const QString& baseName) const
{
    QString base = baseName;
    base.replace(u'/', u'-');
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString target = m_exporter.uniqueFilePath(base, QStringLiteral("pdf"));
        const int error = FileOperations::renameNoReplace(temporary, target);
        if (error == 0)
            return target;
        if (error != EEXIST)
            break;
    }
    throw ProcessingError::unableToWrite();
}

void PDFService::installImagePDFMaker()
{
    ImageConversionService::installPDFMaker(
        [](const QStringList& imagePaths, const ImagePDFLayout& layout, const FileExportService& exporter) {
            return PDFService(exporter).makePDF(imagePaths, layout);
        });
}

qint64 PDFService::pageCount(const QString& path)
{
    qint64 count = 0;
    runPDFWork([&] {
        const std::shared_ptr<QPDF> pdf = openPDFDocument(path);
        count = qint64(pagesOf(*pdf).size());
    });
    return count;
}

qint64 PDFService::checkedPageCount(const QString& path)
{
    const qint64 count = pageCount(path);
    if (count <= 0)
        throw ProcessingError::emptyPDF(path);
    return count;
}

// The inputs of one call, opened once; kept open until every output is written, since page
// contents are copied from them lazily.
struct PDFService::OpenedSources {
    std::vector<std::shared_ptr<QPDF>> documents;
    std::vector<std::vector<QPDFPageObjectHelper>> pages;
    // What the outputs took over, added up over every output of the call.
    std::set<size_t> used;
    std::set<PDFBookmarkKey> keptBookmarks;
    qint64 droppedLinks = 0;
    qint64 unkeptFormPages = 0;

    // A document without pages is refused as such: there is nothing to take from it.
    explicit OpenedSources(const QStringList& paths)
    {
        runPDFWork([&] {
            for (const QString& path : paths) {
                documents.push_back(openPDFDocument(path));
                pages.push_back(pagesOf(*documents.back()));
                if (pages.back().empty())
                    throw ProcessingError::emptyPDF(path);
            }
        });
    }

    // Opened without a password, yet with restrictions an owner password guards.
    static bool isRestricted(QPDF& pdf)
    {
        return pdf.isEncrypted()
               && !(pdf.allowAccessibility() && pdf.allowExtractAll() && pdf.allowPrintHighRes()
                    && pdf.allowModifyAll());
    }

    void report(const std::shared_ptr<PDFCarryOverLoss>& loss)
    {
        if (!loss)
            return;
        *loss = {};
        loss->links = droppedLinks;
        loss->formPages = unkeptFormPages;
        runPDFWork([&] {
            for (const size_t source : used) {
                for (const QPDFObjGen& bookmark : PDFPageCopier::bookmarksWithPage(*documents[source]))
                    if (!keptBookmarks.count({source, bookmark}))
                        ++loss->bookmarks;
                if (isRestricted(*documents[source]))
                    loss->restrictedInputs.append(int(source));
            }
        });
    }
};

QString PDFService::writeAssembled(OpenedSources& sources, const QList<PDFPageSource>& pages, const QString& baseName,
                                   const Control& control) const
{
    TemporaryPDF temporary(temporaryPath());
    runPDFWork([&] {
        QPDF out;
        out.emptyPDF();
        QPDFPageDocumentHelper outPages(out);
        std::vector<PDFCopySource> copySources;
        for (size_t i = 0; i < sources.documents.size(); ++i)
            copySources.push_back({sources.documents[i].get(), &sources.pages[i]});
        PDFPageCopier copier(out, std::move(copySources));
        qint64 done = 0;
        for (const PDFPageSource& page : pages) {
            checkCancelled(control);
            if (page.sourceIndex < 0 || size_t(page.sourceIndex) >= sources.pages.size() || page.pageIndex < 0
                || quint64(page.pageIndex) >= sources.pages[size_t(page.sourceIndex)].size())
                throw ProcessingError::invalidPDF();
            copier.addPage(size_t(page.sourceIndex), size_t(page.pageIndex));
            sources.used.insert(size_t(page.sourceIndex));
            if (control.progress)
                control.progress(++done, pages.size());
        }
        // Links and bookmarks once every page is in, so each finds its page wherever it went.
        copier.finish();
        sources.keptBookmarks.insert(copier.keptBookmarks().begin(), copier.keptBookmarks().end());
        sources.droppedLinks += copier.droppedLinks();
        sources.unkeptFormPages += copier.unkeptFormPages();
        // Turned after all are added: a page listed twice is a copy of its own by then.
        const std::vector<QPDFPageObjectHelper> added = outPages.getAllPages();
        for (qsizetype i = 0; i < pages.size() && size_t(i) < added.size(); ++i) {
            const int turns = ((pages[i].extraQuarterTurns % 4) + 4) % 4;
            if (turns != 0) {
                QPDFPageObjectHelper page = added[size_t(i)];
                page.rotatePage(turns * 90, true);
            }
        }
        checkCancelled(control);
        writePDFDocument(out, temporary.path(), false);
    });
    checkCancelled(control);
    const QString published = publish(temporary.path(), baseName);
    temporary.release();
    return published;
}

QString PDFService::merge(const QStringList& paths, const Control& control) const
{
    if (paths.isEmpty())
        throw ProcessingError::noInput();
    OpenedSources sources(paths);
    QList<PDFPageSource> pages;
    for (size_t i = 0; i < sources.pages.size(); ++i)
        for (size_t p = 0; p < sources.pages[i].size(); ++p)
            pages.append({int(i), qint64(p), 0});
    const QString output = writeAssembled(sources, pages, QStringLiteral("merged-document"), control);
    sources.report(control.loss);
    return output;
}

QString PDFService::assemble(const QStringList& paths, const QList<PDFPageSource>& pages, const QString& baseName,
                             const Control& control) const
{
    if (paths.isEmpty() || pages.isEmpty())
        throw ProcessingError::noInput();
    OpenedSources sources(paths);
    const QString output = writeAssembled(sources, pages, baseName, control);
    sources.report(control.loss);
    return output;
}

QString PDFService::arrange(const QString& path, const QList<PDFPageSource>& pages, const QString& baseName,
                            const Control& control) const
{
    OpenedSources sources({path});
    if (pages.isEmpty())
        throw ProcessingError::invalidPageRange();
    const qint64 count = qint64(sources.pages.front().size());
    QList<PDFPageSource> checked;
    checked.reserve(pages.size());
    for (const PDFPageSource& page : pages) {
        if (page.pageIndex < 0 || page.pageIndex >= count)
            throw ProcessingError::invalidPageRange();
        checked.append({0, page.pageIndex, page.extraQuarterTurns});
    }
    const QString output = writeAssembled(sources, checked, baseName, control);
    sources.report(control.loss);
    return output;
}

QStringList PDFService::split(const QString& path, const QList<PDFPageRange>& ranges, const Control& control) const
{
    OpenedSources sources({path});
    const qint64 count = qint64(sources.pages.front().size());
    if (ranges.isEmpty())
        throw ProcessingError::noInput();
    qint64 total = 0;
    for (const PDFPageRange& range : ranges) {
        if (range.lower < 1 || range.upper > count || range.lower > range.upper)
            throw ProcessingError::invalidPDF();
        total += range.pageCount();
    }
    // Numbers padded to the width of the largest, so a listing by name is in range order.
    const int width = int(QString::number(ranges.size()).size());
    QStringList written;
    try {
        qint64 before = 0;
        for (qsizetype k = 0; k < ranges.size(); ++k) {
            QList<PDFPageSource> pages;
            for (qint64 p = ranges[k].lower; p <= ranges[k].upper; ++p)
                pages.append({0, p - 1, 0});
            Control part{control.cancel, {}, nullptr};
            if (control.progress)
                part.progress = [&](qint64 done, qint64) { control.progress(before + done, total); };
            written << writeAssembled(sources, pages,
                                      QStringLiteral("split-pages-%1").arg(k + 1, width, 10, QChar(u'0')), part);
            before += pages.size();
        }
    } catch (...) {
        // A split leaves all of its files or none.
        for (const QString& file : std::as_const(written))
            QFile::remove(file);
        throw;
    }
    sources.report(control.loss);
    return written;
}

QSizeF PDFService::paperSize(ImagePDFLayout::Paper paper)
{
    switch (paper) {
    case ImagePDFLayout::Paper::A4:
        return {595, 842};
    case ImagePDFLayout::Paper::A5:
        return {420, 595};
    case ImagePDFLayout::Paper::Original:
        break;
    }
    return {};
}

double PDFService::effectiveMargin(double margin, const QSizeF& page)
{
    const double wanted = std::isnan(margin) || margin < 0 ? 0.0 : margin;
    const double bound = std::max(0.0, std::min(page.width(), page.height()) / 2 - 1);
    return std::min(wanted, bound);
}

QRectF PDFService::fittedRect(const QSizeF& page, double margin, const QSizeF& image)
{
    const double m = effectiveMargin(margin, page);
    const QRectF box(m, m, page.width() - 2 * m, page.height() - 2 * m);
    if (image.width() <= 0 || image.height() <= 0)
        return {box.center(), QSizeF(0, 0)};
    const double scale = std::min(box.width() / image.width(), box.height() / image.height());
    const QSizeF drawn(image.width() * scale, image.height() * scale);
    return {QPointF(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2), drawn};
}

QSize PDFService::preparedPixelSize(const QSize& upright, ImagePDFLayout::Quality quality)
{
    if (quality == ImagePDFLayout::Quality::Original)
        return upright;
    const double limit = quality == ImagePDFLayout::Quality::Balanced ? 2560 : 1800;
    const double longSide = upright.width() <= upright.height() ? upright.height() : upright.width();
    const double factor = longSide > limit ? limit / longSide : 1.0;
    const auto side = [factor](int value) { return std::max(1, int(std::round(value * factor))); };
    return {side(upright.width()), side(upright.height())};
}

int PDFService::jpegQuality(ImagePDFLayout::Quality quality)
{
    switch (quality) {
    case ImagePDFLayout::Quality::SuitableForSharing:
        return 75;
    case ImagePDFLayout::Quality::Balanced:
        return 85;
    case ImagePDFLayout::Quality::Original:
        break;
    }
    return 0;
}

QTransform PDFService::imageMatrix(const QRectF& rect, double pageHeight, int transformation)
{
    // Where a point of the stored picture (s, t in 0…1, top-left origin) is shown upright:
    // mirror, flip, then a quarter turn clockwise, as the image reader applies them.
    const auto upright = [transformation](double s, double t) {
        if (transformation & QImageIOHandler::TransformationMirror)
            s = 1 - s;
        if (transformation & QImageIOHandler::TransformationFlip)
            t = 1 - t;
        if (transformation & QImageIOHandler::TransformationRotate90)
            return QPointF(1 - t, s);
        return QPointF(s, t);
    };
    // A PDF image fills the unit square with its first row at the top (v = 1); the page's y axis
    // points up.
    const auto onPage = [&](double u, double v) {
        const QPointF shown = upright(u, 1 - v);
        return QPointF(rect.left() + shown.x() * rect.width(), pageHeight - (rect.top() + shown.y() * rect.height()));
    };
    const QPointF origin = onPage(0, 0);
    const QPointF uAxis = onPage(1, 0) - origin;
    const QPointF vAxis = onPage(0, 1) - origin;
    return QTransform(uAxis.x(), uAxis.y(), vAxis.x(), vAxis.y(), origin.x(), origin.y());
}

QString PDFService::makePDF(const QStringList& imagePaths, const ImagePDFLayout& layout, const Control& control,
                            const QString& baseName) const
{
    if (imagePaths.isEmpty())
        throw ProcessingError::noInput();
    TemporaryPDF temporary(temporaryPath());
    QPDF out;
    out.emptyPDF();
    // Shared with the image streams, which call it while the file is written.
    auto* provider = new ImagePageStreams(control, imagePaths.size());
    std::shared_ptr<QPDFObjectHandle::StreamDataProvider> providerHandle(provider);
    QPDFPageDocumentHelper outPages(out);

    for (const QString& path : imagePaths) {
        checkCancelled(control);
        const std::optional<QSize> upright = ImageFileRenderer::uprightPixelSize(path);
        if (!upright || upright->isEmpty()
            || qint64(upright->width()) * upright->height() > SharedImageProcessingContext::maxDecodedPixels)
            throw ProcessingError::unreadableFile(path);
        ImagePlan plan;
        plan.path = path;
        plan.uprightSize = *upright;
        plan.pixelSize = preparedPixelSize(*upright, layout.quality);
        plan.jpegQuality = jpegQuality(layout.quality);
        std::optional<JpegHeader> jpeg;
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        if (layout.quality == ImagePDFLayout::Quality::Original && JpegCodec::isJpegFile(path))
            jpeg = readEmbeddableJpegHeader(path);
        const QImage::Format storedFormat = reader.canRead() ? reader.imageFormat() : QImage::Format_Invalid;
        if (jpeg) {
            plan.embedding = ImageEmbedding::JpegAsStored;
            plan.pixelSize = QSize(jpeg->width, jpeg->height);
            plan.transformation = int(reader.transformation());
            plan.components = jpeg->components;
        } else if (layout.quality == ImagePDFLayout::Quality::Original) {
            plan.embedding = ImageEmbedding::Lossless;
            plan.softMask = storedFormat != QImage::Format_Invalid && QImage(1, 1, storedFormat).hasAlphaChannel();
        } else {
            plan.embedding = ImageEmbedding::JpegPrepared;
        }
        // A grey picture stays grey: one channel, declared as such.
        if (!jpeg && !plan.softMask && isGreyFormat(storedFormat))
            plan.components = 1;

        const QSizeF shown = plan.embedding == ImageEmbedding::JpegAsStored ? QSizeF(*upright) : QSizeF(plan.pixelSize);
        const bool ownSize = layout.paper == ImagePDFLayout::Paper::Original;
        const QSizeF page = ownSize ? shown : paperSize(layout.paper);
        const QRectF rect = ownSize ? QRectF(QPointF(0, 0), shown) : fittedRect(page, layout.margin, shown);

        QPDFObjectHandle image = newImageXObject(out, plan.pixelSize, deviceColorSpace(plan.components));
        QPDFObjectHandle dict = image.getDict();
        if (jpeg && jpeg->components == 4 && jpeg->adobe)
            dict.replaceKey("/Decode", QPDFObjectHandle::parse("[1 0 1 0 1 0 1 0]"));
        const bool isJpeg = plan.embedding != ImageEmbedding::Lossless;
        image.replaceStreamData(providerHandle, QPDFObjectHandle::newName(isJpeg ? "/DCTDecode" : "/FlateDecode"),
                                QPDFObjectHandle::newNull());
        // The provider writes the final encoded bytes: without this the writer asks for every
        // picture twice (a try at filtering first), decoding and encoding it twice.
        image.setFilterOnWrite(false);
        plan.image = image.getObjGen();
        if (plan.softMask) {
            QPDFObjectHandle mask = newImageXObject(out, plan.pixelSize, "/DeviceGray");
            mask.replaceStreamData(providerHandle, QPDFObjectHandle::newName("/FlateDecode"),
                                   QPDFObjectHandle::newNull());
            mask.setFilterOnWrite(false);
            dict.replaceKey("/SMask", mask);
            plan.mask = mask.getObjGen();
        }

        const QTransform m = imageMatrix(rect, page.height(), plan.transformation);
        const std::string content = "1 1 1 rg 0 0 " + pdfNumber(page.width()) + " " + pdfNumber(page.height())
                                    + " re f q " + pdfNumber(m.m11()) + " " + pdfNumber(m.m12()) + " "
                                    + pdfNumber(m.m21()) + " " + pdfNumber(m.m22()) + " " + pdfNumber(m.dx()) + " "
                                    + pdfNumber(m.dy()) + " cm /Im0 Do Q\n";

        addImagePage(out, outPages, image, PDFPageGeometry{QRectF(QPointF(0, 0), page), std::nullopt, 0}, content);
        provider->add(plan);
    }

    writeImagePagesDocument(out, *provider, temporary.path(), control);
    const QString published = publish(temporary.path(), baseName);
    temporary.release();
    return published;
}

QString PDFService::writeNewFile(const QString& baseName, const std::function<void(const QString&)>& write) const
{
    TemporaryPDF temporary(temporaryPath());
    write(temporary.path());
    const QString published = publish(temporary.path(), baseName);
    temporary.release();
    return published;
}

QString PDFService::writeImagePages(const QList<PDFImagePage>& pages, const QString& baseName,
                                    const Control& control) const
{
    if (pages.isEmpty())
        throw ProcessingError::noInput();
    TemporaryPDF temporary(temporaryPath());
    QPDF out;
    out.emptyPDF();
    auto* provider = new ImagePageStreams(control, pages.size());
    std::shared_ptr<QPDFObjectHandle::StreamDataProvider> providerHandle(provider);
    QPDFPageDocumentHelper outPages(out);
    for (const PDFImagePage& page : pages) {
        checkCancelled(control);
        const QRectF box = page.geometry.mediaBox;
        if (page.pixelSize.isEmpty() || !box.isValid())
            throw ProcessingError::invalidPDF();
        ImagePlan plan;
        plan.embedding = ImageEmbedding::JpegSupplied;
        plan.pixelSize = page.pixelSize;
        plan.uprightSize = page.pixelSize;
        plan.supply = page.jpeg;
        plan.components = page.components;
        QPDFObjectHandle image = newImageXObject(out, page.pixelSize, deviceColorSpace(plan.components));
        image.replaceStreamData(providerHandle, QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
        // The bytes are final: without this the writer asks for them twice (a try at filtering first).
        image.setFilterOnWrite(false);
        plan.image = image.getObjGen();
        // The picture stretched over the whole media box, wherever its origin lies.
        const std::string content = "q " + pdfNumber(box.width()) + " 0 0 " + pdfNumber(box.height()) + " "
                                    + pdfNumber(box.left()) + " " + pdfNumber(box.top()) + " cm /Im0 Do Q\n";
        addImagePage(out, outPages, image, page.geometry, content);
        provider->add(std::move(plan));
    }
    writeImagePagesDocument(out, *provider, temporary.path(), control);
    const QString published = publish(temporary.path(), baseName);
    temporary.release();
    return published;
}

QList<PDFPageGeometry> PDFService::writeUncroppedCopy(const QString& path, const QString& copyPath)
{
    QList<PDFPageGeometry> geometries;
    TemporaryPDF copy(copyPath);
    runPDFWork([&] {
        const std::shared_ptr<QPDF> pdf = openPDFDocument(path);
        const std::vector<QPDFPageObjectHelper> pages = pagesOf(*pdf);
        if (pages.empty())
            throw ProcessingError::emptyPDF(path);
        // Inherited boxes and turns become the pages' own, so each can be read and replaced.
        QPDFPageDocumentHelper(*pdf).pushInheritedAttributesToPage();
        for (QPDFPageObjectHelper page : pages) {
            QPDFObjectHandle dict = page.getObjectHandle();
            PDFPageGeometry geometry;
            // A missing or unusable media box is US Letter, as readers take it.
            geometry.mediaBox = pdfBoxRect(dict.getKey("/MediaBox")).value_or(QRectF(0, 0, 612, 792));
            geometry.cropBox = pdfBoxRect(dict.getKey("/CropBox"));
            QPDFObjectHandle rotate = dict.getKey("/Rotate");
            if (rotate.isInteger()) {
                const long long turn = rotate.getIntValue();
                if (turn % 90 == 0)
                    geometry.rotate = int(((turn % 360) + 360) % 360);
            }
            geometries.append(geometry);
            dict.replaceKey("/MediaBox", pdfRectangle(geometry.mediaBox));
            dict.removeKey("/CropBox");
            dict.replaceKey("/Rotate", QPDFObjectHandle::newInteger(0));
        }
        PDFOutputFile::writeDocument(*pdf, copyPath, [](QPDFWriter& writer) { writer.setPreserveEncryption(false); });
    });
    copy.release();
    return geometries;
}
