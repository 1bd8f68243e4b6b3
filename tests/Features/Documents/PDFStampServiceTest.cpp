/*
 * Stamps small generated PDFs and judges the results from the outside: pages are rendered and
 * counted by colour, text and fonts are read with the pdftotext and pdffonts tools, and page
 * structure is read with qpdf. Source files go into one temporary directory and exports into
 * another, so a refused or cancelled run can be judged by what the export directory holds. The
 * watermark is red and the signature blue, which lets one rendered page be checked for both marks
 * separately. Expected signature rectangles come from PDFStampGeometry, so the tests compare the
 * drawing with that geometry rather than with hand-written coordinates.
 */
#include "Features/Documents/PDFStampService.h"

#include "Core/Services/CancellationToken.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/PDFPageRenderer.h"
#include "Features/Documents/PDFStampGeometry.h"
#include "Support/PDFTestFiles.h"
#include "Support/RealWait.h"
#include "Support/TreeDigest.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>
#include <set>

namespace {

class PDFStampServiceTest : public ::testing::Test {
protected:
    QTemporaryDir inputs;
    QTemporaryDir outputs;
    // Must stay declared after outputs: members are built in declaration order, and this
    // initializer reads the directory's path.
    FileExportService exporter{outputs.path()};

    QString input(const QString& name) const { return inputs.filePath(name); }
    // Each page n carries the text "Marker page n", which the tests look for afterwards to see
    // that the original content survived stamping.
    QString textPDF(const QString& name, int pages, const PDFTestFiles::PDFTextPageLayout& layout = {})
    {
        PDFTestFiles::writeText(input(name), pages, layout);
        return input(name);
    }
    // Hidden and system entries are listed too, so a leftover temporary file with a leading dot
    // counts as output and fails the emptiness checks.
    QStringList outputFiles() const
    {
        return QDir(outputs.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
};

// An opaque blue square, or one whose left half is transparent.
QImage stampSignature(bool transparentLeft = false)
{
    // The format needs an alpha channel, or the transparent half could not be stored.
    QImage image(300, 300, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255));
    if (transparentLeft) {
        QPainter painter(&image);
        // Source mode replaces pixels, alpha included. With the default blending, painting a
        // transparent colour would leave the blue as it was.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(0, 0, 150, 300, Qt::transparent);
    }
    return image;
}

PDFStampOptions stampOptions(const QString& watermark, PDFWatermarkPosition position)
{
    PDFStampOptions options;
    options.watermark = watermark;
    options.opacity = 0.8;
    options.position = position;
    options.watermarkColor = PDFWatermarkColor::Red;
    return options;
}

// Page `index` as a viewer shows it, one pixel a point.
QImage renderedPage(const QString& path, int index)
{
    // The document is opened here just to learn the page's size; the renderer opens the path
    // itself. A failed load or render gives a null image, in which countPixels finds 0 pixels, so
    // an expectation of 0 needs a size check or a positive count beside it.
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return {};
    const QSizeF points = document.pagePointSize(index);
    return PDFPageRenderer::render(path, index, points.toSize())
        .value_or(QImage())
        .convertToFormat(QImage::Format_RGB32);
}

int countPixels(const QImage& image, const QRect& region, const std::function<bool(QColor)>& test)
{
    int count = 0;
    // Callers pass regions that run past the page edge, and clipping keeps pixelColor inside the
    // image. QRect's right and bottom are inclusive, hence <= in the loops; an empty intersection
    // has bottom below top and counts 0.
    const QRect clipped = region.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            count += test(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

bool isRed(QColor c)
{
    // The watermark is drawn at opacity 0.8, so a fifth of the white page shows through: green and
    // blue are at least 0.2 × 255 = 51 even for pure red. The limit of 170 leaves room for that
    // and for partly covered glyph edges.
    return c.red() > 200 && c.green() < 170 && c.blue() < 170;
}
bool isBlue(QColor c)
{
    // Much stricter than isRed because the signature is opaque. An edge pixel half blended with
    // white has red and green near 128 and fails, which is why callers shrink the signature
    // rectangle before demanding that it be full.
    return c.blue() > 200 && c.red() < 60 && c.green() < 60;
}

QString pdftotext(const QString& path, int page)
{
    QProcess process;
    // The same number for -f and -l limits the output to one page, counted from 1, and the final
    // "-" sends the text to standard output. If the tool cannot run, the result is empty and the
    // checks for expected text fail.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                QString::number(page), path, QStringLiteral("-")});
    process.waitForFinished(RealWait::ceilingMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdffonts(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdffonts"), {path});
    process.waitForFinished(RealWait::ceilingMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct StampPageFacts {
    QPDFObjectHandle::Rectangle mediaBox;
    int annotations = 0;
};

QList<StampPageFacts> pageFacts(const QString& path)
{
    QPDF pdf;
    // The encoded bytes are a temporary that lives until the end of this statement, long enough
    // for the call that takes the pointer.
    pdf.processFile(QFile::encodeName(path).constData());
    QList<StampPageFacts> facts;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        StampPageFacts f;
        // MediaBox may be inherited from a parent node of the page tree, so it is looked up as an
        // attribute and not as a key of the page itself.
        f.mediaBox = page.getAttribute("/MediaBox", false).getArrayAsRectangle();
        QPDFObjectHandle annots = page.getObjectHandle().getKey("/Annots");
        // A page without annotations yields a null object for the key, which is not an array and
        // counts as 0.
        f.annotations = annots.isArray() ? annots.getArrayNItems() : 0;
        facts << f;
    }
    return facts;
}

TEST_F(PDFStampServiceTest, MarksLandOnTheChosenPagesAndTheDocumentStays)
{
    const QString source = textPDF(QStringLiteral("three.pdf"), 3);
    // Taken before stamping and compared afterwards, to show that the source file's contents did
    // not change.
    const QByteArray before = fileDigest(source);
    PDFStampOptions options = stampOptions(QStringLiteral("机密 TOP"), PDFWatermarkPosition::TopLeft);
    // With both repeats off, the watermark belongs on the first page and the signature on the
    // last, leaving the middle page of three with neither. That page shows up a mark that leaks
    // onto its neighbours.
    options.repeatsOnEveryPage = false;
    options.repeatsSignatureOnEveryPage = false;
    QList<qint64> progress;
    PDFService::Control control;
    // Progress is expected once per page, in order, as 1, 2, 3 of 3. The list is captured by
    // reference and read as soon as stamp returns.
    control.progress = [&progress](qint64 done, qint64 total) {
        EXPECT_EQ(total, 3);
        progress << done;
    };
    const QString out = PDFStampService::stamp(source, stampSignature(), exporter, options, control);

    EXPECT_TRUE(QFileInfo(out).fileName().startsWith(QStringLiteral("signed-watermarked-pdf-")));
    EXPECT_TRUE(out.endsWith(QStringLiteral(".pdf")));
    // Exactly one entry means that no intermediate file is left beside the result.
    EXPECT_EQ(outputFiles(), QStringList{QFileInfo(out).fileName()});
    EXPECT_EQ(progress, (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(fileDigest(source), before);

    const QList<StampPageFacts> facts = pageFacts(out);
    ASSERT_EQ(facts.size(), 3);
    // n counts from 1 to suit pdftotext and the marker text, while the facts list counts from 0.
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(facts[n - 1].mediaBox.urx, 612);
        EXPECT_EQ(facts[n - 1].mediaBox.ury, 792);
        EXPECT_EQ(facts[n - 1].annotations, 1); // the link is kept
        EXPECT_TRUE(pdftotext(out, n).contains(QStringLiteral("Marker page %1").arg(n)));
    }
    // Finding the watermark with a text extractor shows that it is written as real text and not as
    // a picture.
    EXPECT_TRUE(pdftotext(out, 1).contains(QStringLiteral("机密")));
    EXPECT_FALSE(pdftotext(out, 2).contains(QStringLiteral("机密")));
    // The Chinese text is drawn in an embedded CJK face.
    const QString fonts = pdffonts(out);
    EXPECT_TRUE(fonts.contains(QStringLiteral("NotoSansCJK"))) << fonts.toStdString();
    for (const QString& line : fonts.split(u'\n')) {
        if (line.contains(QStringLiteral("NotoSansCJK"))) {
            EXPECT_TRUE(line.contains(QStringLiteral(" yes "))) << line.toStdString();
        }
    }

    // Watermark inside the top-left corner of the first page only; signature 171.36 points
    // wide, 28 inside the bottom-right corner of the last page only.
    const QRect watermarkRegion(28, 28, 120, 60);
    // The expected rectangle is used directly as image coordinates, since the rendering has one
    // pixel a point. On this page it spans x 412.64 to 584 (0.28 × 612 = 171.36 wide, ending at
    // 612 - 28). toAlignedRect widens it to whole pixels and the 3-pixel trim then drops the
    // blended edge, so what remains must be blue in every pixel.
    const QRect signatureRegion =
        PDFStampGeometry::signatureRect(QRectF(0, 0, 612, 792), QSizeF(300, 300), std::nullopt)
            .toAlignedRect()
            .adjusted(3, 3, -3, -3);
    const QImage first = renderedPage(out, 0);
    const QImage second = renderedPage(out, 1);
    const QImage last = renderedPage(out, 2);
    ASSERT_EQ(first.size(), QSize(612, 792));
    EXPECT_GT(countPixels(first, watermarkRegion, isRed), 200);
    // Columns 0 to 26 lie inside the 28-point inset and must stay free of the mark.
    EXPECT_EQ(countPixels(first, QRect(0, 0, 27, 792), isRed), 0);
    EXPECT_EQ(countPixels(second, watermarkRegion, isRed), 0);
    EXPECT_EQ(countPixels(last, watermarkRegion, isRed), 0);
    EXPECT_EQ(countPixels(last, signatureRegion, isBlue), signatureRegion.width() * signatureRegion.height());
    EXPECT_EQ(countPixels(first, signatureRegion, isBlue), 0);
    // The signature ends at x = 584, so the strip starts at 585, leaving one column for rounding.
    EXPECT_EQ(countPixels(last, QRect(585, 0, 27, 792), isBlue), 0);
}

TEST_F(PDFStampServiceTest, EveryPageOptionsAndAlpha)
{
    const QString source = textPDF(QStringLiteral("two.pdf"), 2);
    // The padding matters in this corner: trailing spaces laid out as text would push the visible
    // letters to the left, away from the 28-point inset. repeatsOnEveryPage keeps its default
    // here, and the loop below expects the watermark on both pages.
    PDFStampOptions options = stampOptions(QStringLiteral("  DRAFT  "), PDFWatermarkPosition::BottomRight);
    options.repeatsSignatureOnEveryPage = true;
    options.signaturePlacement = PDFSignaturePositions::placement(PDFSignaturePosition::Center);
    const QString out = PDFStampService::stamp(source, stampSignature(true), exporter, options);
    const QRectF rect =
        PDFStampGeometry::signatureRect(QRectF(0, 0, 612, 792), QSizeF(300, 300), options.signaturePlacement);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QImage page = renderedPage(out, i);
        // Bottom-right text ends 28 inside the corner.
        EXPECT_GT(countPixels(page, QRect(500, 700, 84, 64), isRed), 100);
        EXPECT_EQ(countPixels(page, QRect(585, 0, 27, 792), isRed), 0);
        // The text's bottom limit is 792 - 28 = 764, so rows 765 to 791 must hold no red.
        EXPECT_EQ(countPixels(page, QRect(0, 765, 612, 27), isRed), 0);
        // The transparent half shows the page through it; the other half is solid.
        const QRect left =
            QRectF(rect.left(), rect.top(), rect.width() / 2, rect.height()).toAlignedRect().adjusted(3, 3, -3, -3);
        // Each half is trimmed by 3 pixels, which also keeps the seam between them out of both
        // counts. If the alpha were lost on the way into the PDF, the left half would be painted
        // over and could no longer match the bare page.
        const QRect right = QRectF(rect.center().x(), rect.top(), rect.width() / 2, rect.height())
                                .toAlignedRect()
                                .adjusted(3, 3, -3, -3);
        EXPECT_EQ(countPixels(page, left, isBlue), 0);
        EXPECT_EQ(countPixels(page, right, isBlue), right.width() * right.height());
    }
}

TEST_F(PDFStampServiceTest, MarksFollowTheBoxAViewerShows)
{
    // shown is the page size after cropping and turning, which is the frame the marks must follow.
    // In the last case the crop box is 300 × 400, and a turn of 90 makes it 400 × 300; the media
    // box and its shifted origin do not affect that size.
    struct Case {
        const char* name;
        PDFTestFiles::PDFTextPageLayout layout;
        QSize shown;
    };
    const Case cases[] = {
        {"turned 90", {QRectF(0, 0, 612, 792), {}, 90}, {792, 612}},
        {"turned 180", {QRectF(0, 0, 612, 792), {}, 180}, {612, 792}},
        {"turned 270", {QRectF(0, 0, 612, 792), {}, 270}, {792, 612}},
        {"shifted origin", {QRectF(100, 200, 612, 792), {}, 0}, {612, 792}},
        {"small crop box", {QRectF(0, 0, 612, 792), QRectF(150, 250, 300, 200), 0}, {300, 200}},
        {"crop box and turn", {QRectF(100, 200, 612, 792), QRectF(150, 250, 300, 400), 90}, {400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = textPDF(QStringLiteral("%1.pdf").arg(c.name), 1, c.layout);
        PDFStampOptions options = stampOptions(QStringLiteral("WWWW"), PDFWatermarkPosition::TopLeft);
        options.relativeFontSize = 0.1;
        const QString out = PDFStampService::stamp(source, stampSignature(), exporter, options);
        const QImage page = renderedPage(out, 0);
        ASSERT_EQ(page.size(), c.shown);
        EXPECT_TRUE(pdftotext(out, 1).contains(QStringLiteral("Marker page 1")));
        // Starts at (0, 0) even when the page's own boxes do not, because the expected position is
        // measured in the picture a viewer shows.
        const QRectF shown(QPointF(0, 0), QSizeF(c.shown));
        const QRect signature = PDFStampGeometry::signatureRect(shown, QSizeF(300, 300), std::nullopt)
                                    .toAlignedRect()
                                    .adjusted(3, 3, -3, -3);
        EXPECT_EQ(countPixels(page, signature, isBlue), signature.width() * signature.height());
        // signature was trimmed by 3, so right() + 6 begins 3 pixels beyond the untrimmed edge. A
        // full inside with nothing to the right or below fixes both the place and the size of the
        // mark.
        EXPECT_EQ(countPixels(page, QRect(signature.right() + 6, 0, c.shown.width(), c.shown.height()), isBlue), 0);
        EXPECT_EQ(countPixels(page, QRect(0, signature.bottom() + 6, c.shown.width(), c.shown.height()), isBlue), 0);
        // Upright text in the top-left corner, nothing above or left of its inset.
        EXPECT_GT(countPixels(page, QRect(28, 28, 60, 30), isRed), 50);
        // The inset is 28, but the empty band checked is 26 wide, which allows two pixels for
        // glyph edges.
        EXPECT_EQ(countPixels(page, QRect(0, 0, c.shown.width(), 26), isRed), 0);
        EXPECT_EQ(countPixels(page, QRect(0, 0, 26, c.shown.height()), isRed), 0);
    }
}

TEST_F(PDFStampServiceTest, MixedPageSizesEachGetTheirOwnStamp)
{
    PDFTestFiles::PDFTextPageLayout small;
    small.mediaBox = QRectF(0, 0, 300, 400);
    PDFTestFiles::PDFTextPageLayout wide;
    wide.mediaBox = QRectF(0, 0, 842, 595);
    // The merged file goes through the same exporter, so the output directory holds it as well as
    // the stamped copy. Its pages keep the order given here, which the sizes list below relies on.
    const QString mixed = PDFService(exporter).merge({textPDF(QStringLiteral("letter.pdf"), 1),
                                                      textPDF(QStringLiteral("small.pdf"), 1, small),
                                                      textPDF(QStringLiteral("wide.pdf"), 1, wide)});
    PDFStampOptions options = stampOptions(QStringLiteral("WWWW"), PDFWatermarkPosition::TopLeft);
    options.repeatsSignatureOnEveryPage = true;
    const QString out = PDFStampService::stamp(mixed, stampSignature(), exporter, options);
    const QList<QSize> sizes = {{612, 792}, {300, 400}, {842, 595}};
    for (int i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(i);
        const QImage page = renderedPage(out, i);
        ASSERT_EQ(page.size(), sizes[i]);
        // Computed per page, because a stamp laid out for the first page would not fit the others:
        // on the 612-wide page the signature starts near x = 412, beyond the right edge of the
        // 300-wide one.
        const QRect signature =
            PDFStampGeometry::signatureRect(QRectF(QPointF(0, 0), QSizeF(sizes[i])), QSizeF(300, 300), std::nullopt)
                .toAlignedRect()
                .adjusted(3, 3, -3, -3);
        EXPECT_EQ(countPixels(page, signature, isBlue), signature.width() * signature.height());
        EXPECT_EQ(countPixels(page, QRect(signature.right() + 6, 0, sizes[i].width(), sizes[i].height()), isBlue), 0);
        EXPECT_GT(countPixels(page, QRect(28, 28, 60, 30), isRed), 20);
    }
}

TEST_F(PDFStampServiceTest, BadInputIsRefusedAndLeavesNothing)
{
    const QString text = input(QStringLiteral("notes.pdf"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some words, no PDF at all");
    file.close();
    const QString empty = input(QStringLiteral("empty.pdf"));
    {
        QPDF pdf;
        // Makes a valid PDF with no pages, so the refusal comes from the page count and not from a
        // parsing failure.
        pdf.emptyPDF();
        PDFTestFiles::save(pdf, empty);
    }
    const QString locked = input(QStringLiteral("locked.pdf"));
    const QString restricted = input(QStringLiteral("restricted.pdf"));
    const QString plain = textPDF(QStringLiteral("plain.pdf"), 2);
    // Writes an encrypted copy of the plain file. A non-empty user password is needed to open the
    // copy at all; an empty one lets any reader open it and leaves just the owner's restrictions,
    // here on extracting, editing and printing.
    const auto encrypt = [&](const QString& path, const char* user) {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(plain).constData());
        PDFTestFiles::save(pdf, path, [&](QPDFWriter& writer) {
            writer.setR6EncryptionParameters(user, "owner-secret", true, false, false, false, false, false,
                                             qpdf_r3p_none, true);
        });
    };
    encrypt(locked, "user-secret");
    encrypt(restricted, "");

    const PDFStampOptions options = stampOptions(QStringLiteral("X"), PDFWatermarkPosition::Center);
    // Each refused for its own reason: not a PDF, no pages, locked.
    for (const auto& [path, refusal] :
         {std::pair(text, ProcessingError::invalidPDF()), std::pair(empty, ProcessingError::emptyPDF(empty)),
          std::pair(locked, ProcessingError::lockedPDF(locked)),
          std::pair(input(QStringLiteral("missing.pdf")), ProcessingError::invalidPDF())}) {
        SCOPED_TRACE(path.toStdString());
        try {
            PDFStampService::stamp(path, stampSignature(), exporter, options);
            // Reached when stamp returns normally; without it a bad file that was accepted would
            // pass unnoticed.
            ADD_FAILURE() << "stamped";
        } catch (const ProcessingError& error) {
            EXPECT_EQ(error, refusal);
        }
    }
    // Has to come before the restricted file is stamped, since that run succeeds and writes an
    // output.
    EXPECT_TRUE(outputFiles().isEmpty());

    // Owner restrictions alone: stamped, and the copy is not encrypted.
    const QString out = PDFStampService::stamp(restricted, stampSignature(), exporter, options);
    QPDF check;
    check.processFile(QFile::encodeName(out).constData());
    EXPECT_FALSE(check.isEncrypted());
    EXPECT_TRUE(pdftotext(out, 2).contains(QStringLiteral("Marker page 2")));

    // A damaged cross-reference table is repaired.
    QFile plainFile(plain);
    ASSERT_TRUE(plainFile.open(QIODevice::ReadOnly));
    QByteArray bytes = plainFile.readAll();
    const qsizetype xref = bytes.lastIndexOf("startxref");
    ASSERT_GT(xref, 0);
    // Replaces the tail with an offset of 1, which does not point at the table. The page objects
    // are untouched, so both pages can still be found by scanning the file.
    bytes.replace(xref, bytes.size() - xref, QByteArray("startxref\n1\n%%EOF\n"));
    QFile damaged(input(QStringLiteral("damaged.pdf")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes);
    damaged.close();
    EXPECT_EQ(PDFTestFiles::pageCount(PDFStampService::stamp(damaged.fileName(), std::nullopt, exporter, options)), 2);
}

TEST_F(PDFStampServiceTest, CancelLeavesNothing)
{
    const QString source = textPDF(QStringLiteral("five.pdf"), 5);
    PDFService::Control control;
    // Cancels from inside the progress callback once page 2 of 5 is reported, so the work is under
    // way but unfinished. The callback refers to the control that owns it, which is sound because
    // control outlives the call.
    control.progress = [&control](qint64 done, qint64) {
        if (done == 2)
            control.cancel.cancel();
    };
    // Cancelling must surface as OperationCancelled, a different type from the ProcessingError
    // used for bad files.
    EXPECT_THROW(PDFStampService::stamp(source, stampSignature(), exporter,
                                        stampOptions(QStringLiteral("X"), PDFWatermarkPosition::Tile), control),
                 OperationCancelled);
    EXPECT_TRUE(outputFiles().isEmpty());
}

TEST_F(PDFStampServiceTest, UnusualTextsAndSizes)
{
    const QString source = textPDF(QStringLiteral("doc.pdf"), 2);
    const QString longText = QString(500, u'长');
    // marked tells whether red pixels are expected. Blank text draws nothing, yet with no
    // signature either the call must still produce a readable two-page copy.
    const struct {
        const char* name;
        QString watermark;
        PDFWatermarkPosition position;
        bool marked;
    } cases[] = {
        {"blank", QStringLiteral("   \n\t "), PDFWatermarkPosition::Center, false},
        {"500 characters", longText, PDFWatermarkPosition::Tile, true},
        {"emoji", QStringLiteral("签 ✅🙂"), PDFWatermarkPosition::Center, true},
        {"arabic", QStringLiteral("سري للغاية"), PDFWatermarkPosition::BottomRight, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out =
            PDFStampService::stamp(source, std::nullopt, exporter, stampOptions(c.watermark, c.position));
        EXPECT_EQ(PDFTestFiles::pageCount(out), 2);
        EXPECT_TRUE(pdftotext(out, 1).contains(QStringLiteral("Marker page 1")));
        const QImage page = renderedPage(out, 0);
        EXPECT_EQ(countPixels(page, page.rect(), isRed) > 0, c.marked);
    }

    // Huge pages and many pages: one form serves every page of the same size and marks.
    PDFTestFiles::PDFTextPageLayout huge;
    huge.mediaBox = QRectF(0, 0, 14400, 14400);
    const QString big = textPDF(QStringLiteral("huge.pdf"), 1, huge);
    PDFStampOptions tile = stampOptions(QStringLiteral("TILE"), PDFWatermarkPosition::Tile);
    // Checked by page count alone: rendering at one pixel a point would need 14400 × 14400, about
    // 207 million pixels, or some 830 MB at four bytes each.
    EXPECT_EQ(PDFTestFiles::pageCount(PDFStampService::stamp(big, stampSignature(), exporter, tile)), 1);

    const QString many = textPDF(QStringLiteral("many.pdf"), 1000);
    // Needed for the single-form check below. If the signature were on the last page only, that
    // page would carry different marks from the other 999 and need a form of its own.
    tile.repeatsSignatureOnEveryPage = true;
    const QString out = PDFStampService::stamp(many, stampSignature(), exporter, tile);
    QPDF check;
    check.processFile(QFile::encodeName(out).constData());
    // Collects object identities rather than names: pages that refer to the same indirect object
    // add one entry between them, while a separate copy per page would give 1000.
    std::set<QPDFObjGen> forms;
    auto pages = QPDFPageDocumentHelper(check).getAllPages();
    ASSERT_EQ(pages.size(), 1000u);
    for (QPDFPageObjectHelper& page : pages)
        for (auto& [name, object] : page.getAttribute("/Resources", false).getKey("/XObject").ditems())
            forms.insert(object.getObjGen());
    EXPECT_EQ(forms.size(), 1u);
    EXPECT_TRUE(pdftotext(out, 1000).contains(QStringLiteral("Marker page 1000")));
}

} // namespace
