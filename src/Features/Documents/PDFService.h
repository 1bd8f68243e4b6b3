#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ImagePDFLayout.h"
#include "Features/Documents/PDFPageRangeParser.h"

#include <QList>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <functional>
#include <memory>
#include <vector>

class QPDF;
class QPDFPageObjectHelper;
#include <optional>

// One page of an assembled document: page `pageIndex` (0-based) of input `sourceIndex`,
// turned by `extraQuarterTurns` quarter turns clockwise on top of its own /Rotate.
struct PDFPageSource {
    int sourceIndex = 0;
    qint64 pageIndex = 0;
    int extraQuarterTurns = 0;
    friend bool operator==(const PDFPageSource&, const PDFPageSource&) = default;
};

// Where a page lies as its source stores it: the media box with its origin, the crop box when
// the page has one, and the /Rotate turn (0, 90, 180 or 270).
struct PDFPageGeometry {
    QRectF mediaBox;
    std::optional<QRectF> cropBox;
    int rotate = 0;
    friend bool operator==(const PDFPageGeometry&, const PDFPageGeometry&) = default;
};

// One page that shows a single JPEG picture stretched over its whole media box.
struct PDFImagePage {
    PDFPageGeometry geometry;
    QSize pixelSize;
    // The picture's baseline JPEG bytes at `pixelSize`, asked for once while the file is
    // written; throws ProcessingError to fail the call.
    std::function<QByteArray()> jpeg;
    // The channels of those bytes, which the page's image declares: 1 (grey) or 3 (RGB). Bytes
    // of other channels (a JPEG header saying so) fail the write (ProcessingError::unableToWrite).
    int components = 3;
};

// What the documents a merge, split or arrangement wrote could not take over from their inputs,
// for the screen to say.
struct PDFCarryOverLoss {
    // Bookmarks of the inputs whose page is in no output.
    qint64 bookmarks = 0;
    // Internal links removed because the page they lead to is not in their output.
    qint64 links = 0;
    // Pages whose form fields could not be carried (damaged annotations): drawn, not fillable.
    qint64 formPages = 0;
    // The inputs (indexes into the call's list of files) whose owner-password restrictions on
    // printing, copying or editing the outputs, written without encryption, no longer carry.
    QList<int> restrictedInputs;
    bool isEmpty() const { return bookmarks == 0 && links == 0 && formPages == 0 && restrictedInputs.isEmpty(); }
    // One line a loss, in the program's language; `inputNames` are the names the user knows the
    // call's files by. Empty when nothing was lost.
    QString description(const QStringList& inputNames) const;
    friend bool operator==(const PDFCarryOverLoss&, const PDFCarryOverLoss&) = default;
};

// The one place that makes, merges and splits PDFs, writing with qpdf in-process. Pages are
// copied as objects with their stream data as stored (nothing decoded, re-encoded or
// rasterised), with their form fields, internal links and the bookmarks that lead to them
// (PDFPageCopier); outputs carry no document information. Every output is a new
// file "<base>-<UUID>.pdf" in the exporter's folder, written under a temporary name and renamed
// into place, so a failed or cancelled call leaves nothing behind. Inputs are only read. Safe on
// any thread; each call opens its own documents.
class PDFService {
public:
    // How a call reports and stops: `progress(done, total)` runs on the calling thread after
    // each page; `cancel` is checked between pages (OperationCancelled, outputs removed).
    struct Control {
        CancellationToken cancel;
        std::function<void(qint64 done, qint64 total)> progress;
        // Filled by merge, split, assemble and arrange with what their outputs could not keep.
        std::shared_ptr<PDFCarryOverLoss> loss;
    };

    explicit PDFService(FileExportService exporter);
    const FileExportService& exporter() const { return m_exporter; }

    // The pages of the documents in list order as "merged-document-….pdf". Throws
    // ProcessingError::noInput for an empty list, ProcessingError::lockedPDF for a file with an
    // open password, ProcessingError::emptyPDF for one without pages and
    // ProcessingError::invalidPDF for a file that does not open as a PDF.
    QString merge(const QStringList& paths, const Control& control = {}) const;
    // One "split-pages-<k>-….pdf" per range, in range order, k padded with zeros to the width of
    // the largest ("…-01" … "…-10"). Every range is checked against the
    // page count before anything is written; a later failure removes this call's files.
    // Throws ProcessingError::invalidPDF (does not open, range outside the pages) and
    // ProcessingError::noInput (no ranges).
    QStringList split(const QString& path, const QList<PDFPageRange>& ranges, const Control& control = {}) const;
    // The listed pages of the inputs as one new document "<baseName>-….pdf" (the page organiser's
    // export). Throws as `merge` does, and ProcessingError::invalidPDF for a page that is not there.
    QString assemble(const QStringList& paths, const QList<PDFPageSource>& pages, const QString& baseName,
                     const Control& control = {}) const;
    // Pages of one document in the listed order (`sourceIndex` is ignored), as "<baseName>-….pdf".
    // Every page is checked before anything is written: ProcessingError::invalidPDF when the
    // file does not open, ProcessingError::invalidPageRange for an empty list or a page that is
    // not there. A page listed twice gets its own page dictionary sharing the content streams,
    // so each keeps its own turn; turns add to the page's /Rotate, an inherited one included.
    QString arrange(const QString& path, const QList<PDFPageSource>& pages, const QString& baseName,
                    const Control& control = {}) const;
    // One page per image, in order, as "<baseName>-….pdf". On A4/A5 each image is fitted and
    // centred inside the margin on white paper; on `Original` paper the page takes the image's
    // upright size. A grey picture is written with one channel under /DeviceGray, a colour one
    // under /DeviceRGB, and a JPEG embedded as stored under the space of its own channels (CMYK
    // included). Images are read one at a time while the file is written. Throws
    // ProcessingError::noInput for no images and ProcessingError::unreadableFile(path) for a file
    // that is no readable image (or above the pixel cap); nothing is left then.
    QString makePDF(const QStringList& imagePaths, const ImagePDFLayout& layout, const Control& control = {},
                    const QString& baseName = QStringLiteral("images-to-pdf")) const;

    // One page per entry, each holding only its JPEG picture (/DCTDecode, the bytes as given),
    // with the entry's media box, crop box and /Rotate, as "<baseName>-….pdf". The pictures
    // are asked for one at a time while the file is written; progress counts pages. Throws
    // ProcessingError::noInput for no pages, the picture's own error, unableToWrite.
    QString writeImagePages(const QList<PDFImagePage>& pages, const QString& baseName,
                            const Control& control = {}) const;
    // The page geometry of every page of `path`, and a copy at `copyPath` in which every page
    // shows its whole media box upright (no crop box, /Rotate 0, no encryption), for drawing
    // pages as they are stored. Throws ProcessingError::invalidPDF (does not open, an open
    // password, no pages, a broken page tree), unableToWrite.
    static QList<PDFPageGeometry> writeUncroppedCopy(const QString& path, const QString& copyPath);
    // Writes a new "<baseName>-….pdf": `write` fills the temporary path it is given, which is
    // then renamed into place; on any failure nothing is left.
    QString writeNewFile(const QString& baseName, const std::function<void(const QString& temporaryPath)>& write) const;

    // Hands `makePDF` to the image converter, whose PDF output waits for it.
    static void installImagePDFMaker();

    // The page count as qpdf reads it (the damaged cross-reference tables it repairs included).
    // Throws ProcessingError::lockedPDF (an open password) and ProcessingError::invalidPDF.
    static qint64 pageCount(const QString& path);
    // The same for a file a tool is about to take: ProcessingError::emptyPDF too when it has
    // no pages.
    static qint64 checkedPageCount(const QString& path);

    // Paper size in points; an empty size for `Original`.
    static QSizeF paperSize(ImagePDFLayout::Paper paper);
    // The margin actually used: negative or NaN as 0, at most half the shorter side minus 1.
    static double effectiveMargin(double margin, const QSizeF& page);
    // The image fitted into the page inset by `margin` and centred, in page points with the
    // origin at the top left; small images are enlarged.
    static QRectF fittedRect(const QSizeF& page, double margin, const QSizeF& image);
    // The pixel size an image of `upright` size is prepared at: unchanged for `Original`, else
    // scaled so its long side is at most 1800 (sharing) or 2560 (balanced), halves away from
    // zero, at least 1.
    static QSize preparedPixelSize(const QSize& upright, ImagePDFLayout::Quality quality);
    // The JPEG quality a prepared image is written at (75, 85; 0 for `Original`).
    static int jpegQuality(ImagePDFLayout::Quality quality);
    // The `cm` matrix that draws an image stored with `transformation` (QImageIOHandler flags:
    // mirror, flip, then a quarter turn clockwise) upright into `rect` (top-left origin) on a page
    // `pageHeight` points high.
    static QTransform imageMatrix(const QRectF& rect, double pageHeight, int transformation);

    // For the other services that work on PDFs with qpdf: a document opened for reading
    // (ProcessingError::invalidPDF when it does not open, a user password included), its pages
    // (the same error for a broken page tree), and qpdf work whose exceptions become this
    // engine's errors (a system error while writing is unableToWrite, others invalidPDF).
    static std::shared_ptr<QPDF> openDocument(const QString& path);
    static std::vector<QPDFPageObjectHelper> documentPages(QPDF& pdf);
    static void runGuarded(const std::function<void()>& work);
    // A hidden temporary name in the output folder, and its move to a fresh
    // "<baseName>-<UUID>.pdf" beside it without replacing anything (unableToWrite on failure).
    QString temporaryPath() const;
    QString publish(const QString& temporary, const QString& baseName) const;

private:
    struct OpenedSources;
    QString writeAssembled(OpenedSources& sources, const QList<PDFPageSource>& pages, const QString& baseName,
                           const Control& control) const;

    FileExportService m_exporter;
};
