/*
 * Runs PDFService against real files on disk. Most tests write source PDFs or pictures into one
 * temporary folder, let the service write into a second, and read the result back with qpdf to
 * compare content streams, page boxes, matrices and image bytes. The order of pages is checked
 * through a tag and page number that the sources carry in their content streams. Failure tests
 * look at the case or text of the ProcessingError, and several also list the output folder to see
 * what a refused or cancelled call left there. The geometry functions are static and are checked
 * with plain numbers, without a folder.
 */
#include "Features/Documents/PDFService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ImageConversionService.h"
#include "Support/PDFTestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <optional>

namespace {

// GoogleTest builds a new fixture for each test, so the input and output folders start empty and
// file names such as good.pdf can be used again from test to test.
class PDFServiceTest : public ::testing::Test {
protected:
    QTemporaryDir inputs;
    QTemporaryDir outputs;
    // The initializer reads outputs.path(), and members are initialised in the order of their
    // declaration, so outputs has to stay above this line.
    PDFService service{FileExportService(outputs.path())};

    QString input(const QString& name) const { return inputs.filePath(name); }
    // Returns the full path, ready to hand to the service. The tag should differ between the
    // sources of one test, since the comparison with pageContent tells their pages apart by it.
    QString pdf(const QString& name, int pages, const QString& tag)
    {
        const QString path = input(name);
        PDFTestFiles::write(path, pages, tag);
        return path;
    }
    // Lists hidden and system entries too, so a leftover whose name starts with a dot also counts
    // as output. Tests that expect an empty folder depend on that.
    QStringList outputFiles() const
    {
        return QDir(outputs.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
};

// The content stream a test page is expected to hold: tag "A" and page 2 give "% A page 2" and a
// newline. In PDF syntax a percent sign starts a comment, so the line marks the page without
// drawing on it. The tag must not contain a place marker such as %2, because the second arg call
// would replace it as well.
QByteArray pageContent(const QString& tag, int n)
{
    return QStringLiteral("% %1 page %2\n").arg(tag).arg(n).toLatin1();
}

// Runs the work and hands back the case of the ProcessingError it throws. Exceptions of other
// types pass through to GoogleTest, which fails the test.
ProcessingError::Case thrownCase(const std::function<void()>& work)
{
    try {
        work();
    } catch (const ProcessingError& error) {
        return error.errorCase();
    }
    // The return value below is only a filler. This recorded failure makes the test fail even
    // where the caller expects NoInput and the comparison itself would hold.
    ADD_FAILURE() << "no ProcessingError thrown";
    return ProcessingError::Case::NoInput;
}

// What one page of an images-to-PDF output holds, read back with qpdf.
struct ImagePage {
    QSizeF mediaBox;
    // The six operands of the image's cm operator in stream order, or empty if the content stream
    // did not match the expected pattern. Check the size before indexing.
    QList<double> cm;
    QByteArray filter;
    // Width and height in stored pixels, before the matrix turns or scales anything, so it can
    // differ from mediaBox in both size and orientation.
    QSize imageSize;
    QByteArray colorSpace;
    // The stream as stored, with its filter not undone. For a /DCTDecode image this is a complete
    // JPEG file that can be compared with the source or decoded by QImage.
    QByteArray rawImage;
    bool hasSoftMask = false;
    bool whiteFill = false;
};

// Reads the exact page shape these tests expect: one content stream, one image named /Im0, and a
// filter and colour space given as plain names. A change to how makePDF writes its pages, such as
// an array of filters, has to be followed here.
QList<ImagePage> readImagePages(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    QList<ImagePage> result;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        ImagePage read;
        QPDFObjectHandle box = page.getObjectHandle().getKey("/MediaBox");
        // A MediaBox holds two corners, lower left and upper right. Items 2 and 3 equal width and
        // height only for a box that starts at 0 0.
        read.mediaBox = QSizeF(box.getArrayItem(2).getNumericValue(), box.getArrayItem(3).getNumericValue());
        const auto data = page.getObjectHandle().getKey("/Contents").getStreamData();
        const QString content =
            QString::fromLatin1(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
        // Looks at the very start of the stream because PDF paints in order: the white area must
        // come before the image, or it would cover it.
        read.whiteFill = content.startsWith(QStringLiteral("1 1 1 rg 0 0 "));
        // For a content stream with "q 547 0 0 410.25 24 215.875 cm /Im0 Do Q" the capture is the
        // six numbers, which the loop splits at single spaces. Two spaces in a row would add an
        // empty part that reads as 0.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("q ([-0-9. ]+) cm /Im0 Do Q")).match(content);
        if (m.hasMatch())
            for (const QString& number : m.captured(1).split(u' '))
                read.cm << number.toDouble();
        QPDFObjectHandle image = page.getObjectHandle().getKey("/Resources").getKey("/XObject").getKey("/Im0");
        QPDFObjectHandle dict = image.getDict();
        read.filter = QByteArray::fromStdString(dict.getKey("/Filter").getName());
        read.imageSize = QSize(int(dict.getKey("/Width").getIntValue()), int(dict.getKey("/Height").getIntValue()));
        read.colorSpace = QByteArray::fromStdString(dict.getKey("/ColorSpace").getName());
        read.hasSoftMask = dict.hasKey("/SMask");
        // The raw call leaves the filter in place. A decoding call could return pixels instead,
        // and the byte-for-byte comparison with the source JPEG would no longer be possible.
        const auto raw = image.getRawStreamData();
        read.rawImage = QByteArray(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize()));
        result << read;
    }
    return result;
}

// A file that cannot be opened gives an empty array, so the trouble shows up as a failed
// comparison in the calling test.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(PDFServiceTest, MergeCopiesEveryPageInListOrderWithItsContentStream)
{
    const QString a = pdf(QStringLiteral("a.pdf"), 2, QStringLiteral("A"));
    const QString b = pdf(QStringLiteral("b.pdf"), 3, QStringLiteral("B"));
    // The callback overwrites both values on each call, so after the merge they hold the last
    // report. Progress counts pages over the whole list: 2 from a.pdf and 3 from b.pdf make 5 of
    // 5.
    qint64 lastDone = 0, lastTotal = 0;
    const QString merged =
        service.merge({a, b}, {{}, [&](qint64 done, qint64 total) { lastDone = done, lastTotal = total; }, {}});

    EXPECT_TRUE(QFileInfo(merged).fileName().startsWith(QStringLiteral("merged-document-")));
    EXPECT_EQ(QFileInfo(merged).suffix(), QStringLiteral("pdf"));
    EXPECT_EQ(PDFTestFiles::contents(merged),
              (QList<QByteArray>{pageContent("A", 1), pageContent("A", 2), pageContent("B", 1), pageContent("B", 2),
                                 pageContent("B", 3)}));
    EXPECT_FALSE(PDFTestFiles::hasInfoOrOutline(merged));
    EXPECT_EQ(lastDone, 5);
    EXPECT_EQ(lastTotal, 5);
    // A second run writes a second file; the first stays as it was.
    const QString again = service.merge({a});
    EXPECT_NE(again, merged);
    EXPECT_EQ(outputFiles().size(), 2);
}

TEST_F(PDFServiceTest, SplitWritesOneFilePerRangeInRangeOrder)
{
    const QString source = pdf(QStringLiteral("ten.pdf"), 10, QStringLiteral("T"));
    // The ranges are out of page order and two of them share page 2. The number in a file name
    // follows the position in this list, so pages 5 to 6 become split-pages-1.
    const QStringList parts = service.split(source, {{5, 6}, {1, 2}, {2, 3}});
    ASSERT_EQ(parts.size(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(QFileInfo(parts[k]).fileName().startsWith(QStringLiteral("split-pages-%1-").arg(k + 1)))
            << parts[k].toStdString();
    EXPECT_EQ(PDFTestFiles::contents(parts[0]), (QList<QByteArray>{pageContent("T", 5), pageContent("T", 6)}));
    EXPECT_EQ(PDFTestFiles::contents(parts[1]), (QList<QByteArray>{pageContent("T", 1), pageContent("T", 2)}));
    // Overlapping ranges share their pages.
    EXPECT_EQ(PDFTestFiles::contents(parts[2]), (QList<QByteArray>{pageContent("T", 2), pageContent("T", 3)}));
    EXPECT_FALSE(PDFTestFiles::hasInfoOrOutline(parts[0]));
}

TEST_F(PDFServiceTest, SplitNumbersArePaddedSoNamesSortInPageOrder)
{
    // Twelve parts are the point here: with unpadded numbers, 10 would sort before 2. The width
    // follows the count, as the three-part split above gets single digits.
    const QString source = pdf(QStringLiteral("twelve.pdf"), 12, QStringLiteral("T"));
    QList<PDFPageRange> ranges;
    for (qint64 p = 1; p <= 12; ++p)
        ranges.append({p, p});
    const QStringList parts = service.split(source, ranges);
    ASSERT_EQ(parts.size(), 12);
    QStringList names;
    for (const QString& part : parts)
        names << QFileInfo(part).fileName();
    EXPECT_TRUE(names[0].startsWith(QStringLiteral("split-pages-01-"))) << names[0].toStdString();
    EXPECT_TRUE(names[11].startsWith(QStringLiteral("split-pages-12-"))) << names[11].toStdString();
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // The first 15 characters are "split-pages-" (12), two digits and a hyphen. What follows in
    // the name is left out of the comparison, so only the part number decides.
    for (qsizetype k = 0; k < sorted.size(); ++k)
        EXPECT_EQ(sorted[k].left(15), names[k].left(15)) << "a listing by name is in page order";
}

TEST_F(PDFServiceTest, HostilePageTreesComeOutFlat)
{
    // Both variants are made from this document, so 3 is the right count for each, whatever shape
    // or /Count its page tree has.
    const QString source = pdf(QStringLiteral("three.pdf"), 3, QStringLiteral("H"));
    PDFTestFiles::writeDeepTree(source, input(QStringLiteral("deep.pdf")), 5000);
    PDFTestFiles::writeLyingCount(source, input(QStringLiteral("lying.pdf")), 50);
    for (const QString& name : {QStringLiteral("deep.pdf"), QStringLiteral("lying.pdf")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(PDFService::pageCount(input(name)), 3);
        const QString merged = service.merge({input(name)});
        EXPECT_TRUE(PDFTestFiles::hasFlatTree(merged));
        // Poppler is a second reader, independent of qpdf, so the merged file is not judged only
        // by the library that also reads it in the other checks.
        EXPECT_EQ(PDFTestFiles::popplerPageCount(merged), 3);
        // One geometry entry is expected per page found, so the claimed count of the second file
        // must not show up in the list's length either.
        const QList<PDFPageGeometry> geometry =
            PDFService::writeUncroppedCopy(input(name), outputs.filePath(name + QStringLiteral(".uncropped")));
        EXPECT_EQ(geometry.size(), 3);
        EXPECT_TRUE(PDFTestFiles::hasFlatTree(outputs.filePath(name + QStringLiteral(".uncropped"))));
    }
}

TEST_F(PDFServiceTest, SplitChecksEveryRangeBeforeWritingAndLeavesAllOrNothing)
{
    const QString source = pdf(QStringLiteral("ten.pdf"), 10, QStringLiteral("T"));
    // A range beyond the pages after a good one: nothing is written at all.
    EXPECT_EQ(thrownCase([&] { service.split(source, {{1, 2}, {9, 12}}); }), ProcessingError::Case::InvalidPDF);
    // Page ranges start at 1, so a range from 0 is out of bounds just like one past the last page.
    EXPECT_EQ(thrownCase([&] { service.split(source, {{0, 2}}); }), ProcessingError::Case::InvalidPDF);
    // With a readable document an empty list of ranges is reported as NoInput. The next check
    // passes the same empty list with a file that does not exist and gets InvalidPDF, which fixes
    // the order of the two checks.
    EXPECT_EQ(thrownCase([&] { service.split(source, {}); }), ProcessingError::Case::NoInput);
    // The PDF is opened before the ranges are looked at.
    EXPECT_EQ(thrownCase([&] { service.split(input(QStringLiteral("missing.pdf")), {}); }),
              ProcessingError::Case::InvalidPDF);
    EXPECT_TRUE(outputFiles().isEmpty());

    // Cancelled after the first file: the files of this call go again.
    PDFService::Control control;
    control.progress = [&](qint64 done, qint64) {
        if (done == 2)
            control.cancel.cancel();
    };
    // Cancelling is told apart from failure by its exception type, so this checks for
    // OperationCancelled directly instead of going through thrownCase.
    EXPECT_THROW(service.split(source, {{1, 2}, {3, 4}}, control), OperationCancelled);
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(u' ').toStdString();
}

TEST_F(PDFServiceTest, BadInputGivesInvalidPDFAndNoOutput)
{
    const QString good = pdf(QStringLiteral("good.pdf"), 2, QStringLiteral("G"));
    ASSERT_TRUE(ImageTestFiles::writeText(input(QStringLiteral("text.pdf")), "just some text, no PDF at all"));
    ASSERT_TRUE(QFile::copy(good, input(QStringLiteral("truncated.pdf"))));
    ASSERT_TRUE(ImageTestFiles::truncateFile(input(QStringLiteral("truncated.pdf")), 40));
    // A page tree whose kid is its own parent.
    ASSERT_TRUE(ImageTestFiles::writeHandMadePdf(input(QStringLiteral("loop.pdf")),
                                                 {QStringLiteral("<< /Type /Catalog /Pages 2 0 R >>"),
                                                  QStringLiteral("<< /Type /Pages /Kids [2 0 R] /Count 1 >>")}));
    // Arrays nested far deeper than any real document.
    ASSERT_TRUE(ImageTestFiles::writeHandMadePdf(
        input(QStringLiteral("deep.pdf")), {QStringLiteral("<< /Type /Catalog /Pages 2 0 R >>"),
                                            QStringLiteral("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
                                            QStringLiteral("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /X ")
                                                + QString(5000, u'[') + QString(5000, u']') + QStringLiteral(" >>")}));
    ASSERT_TRUE(ImageTestFiles::writeText(input(QStringLiteral("empty-file.pdf")), ""));

    // deep.pdf is left out of this list since more than one outcome is accepted for it; it has its
    // own check further down.
    for (const QString& name : {QStringLiteral("text.pdf"), QStringLiteral("truncated.pdf"), QStringLiteral("loop.pdf"),
                                QStringLiteral("empty-file.pdf"), QStringLiteral("missing.pdf")}) {
        SCOPED_TRACE(name.toStdString());
        // The bad file comes second, after one that opens, so a merge that has already accepted an
        // input must still fail as a whole.
        EXPECT_EQ(thrownCase([&] { service.merge({good, input(name)}); }), ProcessingError::Case::InvalidPDF);
        EXPECT_EQ(thrownCase([&] { service.split(input(name), {{1, 1}}); }), ProcessingError::Case::InvalidPDF);
        EXPECT_EQ(thrownCase([&] { PDFService::pageCount(input(name)); }), ProcessingError::Case::InvalidPDF);
    }
    // A file that does not open is named, as a locked or empty one is.
    for (const QString& name : {QStringLiteral("text.pdf"), QStringLiteral("truncated.pdf")}) {
        SCOPED_TRACE(name.toStdString());
        // The expected message is built from the bare file name, without its folder, and through
        // the same localized format, so the test does not depend on the wording.
        const QString named = AppLocalization::format(QStringLiteral("error.invalid-pdf.format"), {name});
        try {
            service.merge({good, input(name)});
            ADD_FAILURE() << "merged";
        } catch (const ProcessingError& error) {
            EXPECT_EQ(error.errorDescription(), named);
        }
        try {
            service.split(input(name), {{1, 1}});
            ADD_FAILURE() << "split";
        } catch (const ProcessingError& error) {
            EXPECT_EQ(error.errorDescription(), named);
        }
    }
    // Deep nesting is refused or read, never a crash: the page qpdf cannot parse leaves none.
    try {
        // No failure is recorded when this returns normally, because reading the file is as
        // acceptable as refusing it. A successful merge leaves a file behind, which is why the
        // check at the end tests the names in the output folder and does not expect it to be
        // empty.
        service.merge({input(QStringLiteral("deep.pdf"))});
    } catch (const ProcessingError& error) {
        EXPECT_TRUE(error.errorCase() == ProcessingError::Case::InvalidPDF
                    || error.errorCase() == ProcessingError::Case::EmptyPDF);
    }
    // A document without pages is refused as such, by merge and split alike, never skipped or
    // blamed on the range.
    const QString none = pdf(QStringLiteral("none.pdf"), 0, QStringLiteral("N"));
    EXPECT_EQ(thrownCase([&] { service.merge({none}); }), ProcessingError::Case::EmptyPDF);
    EXPECT_EQ(thrownCase([&] { service.merge({good, none}); }), ProcessingError::Case::EmptyPDF);
    EXPECT_EQ(thrownCase([&] { service.split(none, {{1, 1}}); }), ProcessingError::Case::EmptyPDF);
    EXPECT_EQ(thrownCase([&] { PDFService::checkedPageCount(none); }), ProcessingError::Case::EmptyPDF);
    // pageCount reports zero pages as a plain number, while checkedPageCount throws EmptyPDF for
    // the same file. Callers that need at least one page have to use the checked one.
    EXPECT_EQ(PDFService::pageCount(none), 0);
    EXPECT_EQ(thrownCase([&] { service.merge({}); }), ProcessingError::Case::NoInput);
    for (const QString& name : outputFiles())
        EXPECT_TRUE(QFileInfo(name).fileName().startsWith(QStringLiteral("merged-document-"))) << name.toStdString();
    // The filter is a wildcard pattern: names that start with a dot and end in "partial". QDir
    // lists dot files only when QDir::Hidden is given.
    EXPECT_TRUE(QDir(outputs.path()).entryList({QStringLiteral(".*partial")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(PDFServiceTest, DamagedCrossReferenceIsRepairedAndALyingCountIsNotBelieved)
{
    const QString good = pdf(QStringLiteral("good.pdf"), 3, QStringLiteral("G"));
    QByteArray bytes = fileBytes(good);
    // Every offset of the table shifted: qpdf rebuilds the table by scanning the file.
    const qsizetype xref = bytes.lastIndexOf("xref\n");
    // lastIndexOf gives -1 when nothing is found, and the replacement below must not run with a
    // negative position.
    ASSERT_GT(xref, 0);
    bytes.replace(xref, bytes.size() - xref,
                  QByteArray("xref\n0 1\n0000000000 65535 f \ntrailer << /Size 99 >>\nstartxref\n1\n%%EOF\n"));
    ASSERT_TRUE(ImageTestFiles::writeText(input(QStringLiteral("damaged.pdf")), bytes));
    EXPECT_EQ(PDFService::pageCount(input(QStringLiteral("damaged.pdf"))), 3);

    ASSERT_TRUE(ImageTestFiles::writeHandMadePdf(
        input(QStringLiteral("count.pdf")), {QStringLiteral("<< /Type /Catalog /Pages 2 0 R >>"),
                                             QStringLiteral("<< /Type /Pages /Kids [3 0 R] /Count 1000000 >>"),
                                             QStringLiteral("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>")}));
    // /Kids holds a single page while /Count claims a million. The result of 1 shows that the
    // count comes from the pages actually reached, and the merge below must agree.
    EXPECT_EQ(PDFService::pageCount(input(QStringLiteral("count.pdf"))), 1);
    EXPECT_EQ(PDFTestFiles::pageCount(service.merge({input(QStringLiteral("count.pdf"))})), 1);
}

TEST_F(PDFServiceTest, PasswordProtectedDocuments)
{
    const QString source = pdf(QStringLiteral("plain.pdf"), 2, QStringLiteral("P"));
    // Writes an encrypted copy of plain.pdf under the given name and returns its path. The owner
    // password is the same for each copy, so the two cases below differ only in the user password.
    const auto encrypt = [&](const QString& name, const char* user) {
        QPDF plain;
        plain.processFile(QFile::encodeName(source).constData());
        // qpdf takes encryption settings on the writer before the file is written, so they are
        // passed in as a callback that receives the writer.
        PDFTestFiles::save(plain, input(name), [&](QPDFWriter& writer) {
            writer.setR6EncryptionParameters(user, "owner-secret", true, true, true, true, true, true, qpdf_r3p_full,
                                             true);
        });
        return input(name);
    };
    // An owner password alone: the pages open and come out unencrypted.
    const QString merged = service.merge({encrypt(QStringLiteral("owner.pdf"), "")});
    QPDF check;
    check.processFile(QFile::encodeName(merged).constData());
    EXPECT_FALSE(check.isEncrypted());
    EXPECT_EQ(PDFTestFiles::contents(merged, true), (QList<QByteArray>{pageContent("P", 1), pageContent("P", 2)}));
    // A password needed to open it: refused as locked, naming the file.
    const QString locked = encrypt(QStringLiteral("user.pdf"), "user-secret");
    // The three entry points must refuse the file alike. In the merge a readable document comes
    // first, so the error has to name the second input.
    for (const auto& run : std::vector<std::function<void()>>{[&] {
                                                                  service.merge({source, locked});
                                                              },
                                                              [&] {
                                                                  service.split(locked, {{1, 1}});
                                                              },
                                                              [&] { PDFService::checkedPageCount(locked); }}) {
        try {
            run();
            ADD_FAILURE() << "opened";
        } catch (const ProcessingError& error) {
            // Compares with the complete locked error for this path, which is stricter than
            // looking at the error case alone.
            EXPECT_EQ(error, ProcessingError::lockedPDF(locked));
        }
    }
}

TEST_F(PDFServiceTest, AssembleTurnsAndRepeatsPages)
{
    const QString source = pdf(QStringLiteral("three.pdf"), 3, QStringLiteral("S"));
    // Each entry is source index, page index and quarter turns, with both indexes starting at 0,
    // unlike the ranges of split. {0, 2, 0} is page 3 as it is, and {0, 0, 1} is page 1 turned by
    // 90 degrees. The slash in the title comes out as a hyphen, since it would otherwise separate
    // folders.
    const QString out = service.assemble({source}, {{0, 2, 0}, {0, 0, 1}, {0, 0, 0}}, QStringLiteral("organized/pdf"));
    EXPECT_TRUE(QFileInfo(out).fileName().startsWith(QStringLiteral("organized-pdf-")));
    EXPECT_EQ(PDFTestFiles::contents(out),
              (QList<QByteArray>{pageContent("S", 3), pageContent("S", 1), pageContent("S", 1)}));
    QPDF check;
    check.processFile(QFile::encodeName(out).constData());
    auto pages = QPDFPageDocumentHelper(check).getAllPages();
    const auto rotation = [&](size_t i) {
        // getKey gives a null object when the page has no /Rotate entry, so anything that is not
        // an integer counts as unturned.
        QPDFObjectHandle r = pages[i].getObjectHandle().getKey("/Rotate");
        return r.isInteger() ? r.getIntValue() : 0;
    };
    // Outputs 1 and 2 are the same source page, once turned and once not. Each copy needs its own
    // page object, or the turn would show on both.
    EXPECT_EQ(rotation(1), 90);
    EXPECT_EQ(rotation(2), 0);
    // Three pages have the indexes 0 to 2, so page index 3 is the first one out of bounds.
    EXPECT_EQ(thrownCase([&] {
                  service.assemble({source}, {{0, 3, 0}}, QStringLiteral("x"));
              }),
              ProcessingError::Case::InvalidPDF);
}

TEST(PDFServiceGeometry, MarginsPlacementAndPreparedSizes)
{
    const QSizeF a4 = PDFService::paperSize(ImagePDFLayout::Paper::A4);
    const QSizeF a5 = PDFService::paperSize(ImagePDFLayout::Paper::A5);
    EXPECT_EQ(a4, QSizeF(595, 842));
    EXPECT_EQ(a5, QSizeF(420, 595));
    // A margin is capped at half the shorter side less 1, which leaves at least 2 points to draw
    // in: 595 / 2 - 1 = 296.5 for A4 and 420 / 2 - 1 = 209 for A5. Negative and not-a-number
    // margins become 0.
    EXPECT_DOUBLE_EQ(PDFService::effectiveMargin(400, a4), 296.5);
    EXPECT_DOUBLE_EQ(PDFService::effectiveMargin(400, a5), 209);
    EXPECT_DOUBLE_EQ(PDFService::effectiveMargin(-5, a4), 0);
    EXPECT_DOUBLE_EQ(PDFService::effectiveMargin(std::nan(""), a4), 0);
    // The area inside the margins is 547 by 794. Width limits a 4:3 picture, so it becomes 547 by
    // 410.25, and the rest is halved above and below: 24 + (794 - 410.25) / 2 = 215.875. The next
    // check shows that small pictures are enlarged: 100 pixels grow to 595 points.
    EXPECT_EQ(PDFService::fittedRect(a4, 24, {1800, 1350}), QRectF(24, 215.875, 547, 410.25));
    EXPECT_EQ(PDFService::fittedRect(a4, 0, {100, 100}), QRectF(0, 123.5, 595, 595));

    using Q = ImagePDFLayout::Quality;
    // The longer side is limited to 1800 or 2560 and the other follows in proportion: 3000 * 1800
    // / 4000 = 1350. For 5000 by 1 the short side would be 0.36 and is kept at 1, as an image
    // needs at least one pixel. Pictures within the limit are not enlarged, and Original changes
    // nothing.
    const struct {
        QSize in;
        Q quality;
        QSize out;
    } sizes[] = {
        {{4000, 3000}, Q::SuitableForSharing, {1800, 1350}}, {{4000, 3000}, Q::Balanced, {2560, 1920}},
        {{4001, 3001}, Q::SuitableForSharing, {1800, 1350}}, {{5000, 1}, Q::SuitableForSharing, {1800, 1}},
        {{1200, 900}, Q::SuitableForSharing, {1200, 900}},   {{900, 1800}, Q::SuitableForSharing, {900, 1800}},
        {{6000, 4000}, Q::Original, {6000, 4000}},
    };
    for (const auto& row : sizes)
        EXPECT_EQ(PDFService::preparedPixelSize(row.in, row.quality), row.out)
            << row.in.width() << "x" << row.in.height();
}

TEST_F(PDFServiceTest, ImagesOnPaperAreFittedCentredOnWhite)
{
    const QString wide = input(QStringLiteral("wide.jpg"));
    const QString square = input(QStringLiteral("square.png"));
    ASSERT_TRUE(ImageTestFiles::noisyImage(3600, 2700).save(wide, "JPEG", 90));
    ASSERT_TRUE(ImageTestFiles::markedImage(100, 100).save(square, "PNG"));

    // The matrix reads width, 0, 0, height, x, y. In the third row the margin of 400 is capped at
    // 296.5, leaving 2 by 249 points, so the square is 2 wide and sits at 296.5 + (249 - 2) / 2 =
    // 420. The fourth treats -5 as 0. In the last, the page takes the picture's size and the
    // margin of 50 has no effect.
    const struct {
        ImagePDFLayout::Paper paper;
        double margin;
        QString image;
        QSizeF page;
        QList<double> cm;
    } rows[] = {
        {ImagePDFLayout::Paper::A4, 24, wide, {595, 842}, {547, 0, 0, 410.25, 24, 215.875}},
        {ImagePDFLayout::Paper::A4, 0, square, {595, 842}, {595, 0, 0, 595, 0, 123.5}},
        {ImagePDFLayout::Paper::A4, 400, square, {595, 842}, {2, 0, 0, 2, 296.5, 420}},
        {ImagePDFLayout::Paper::A5, -5, square, {420, 595}, {420, 0, 0, 420, 0, 87.5}},
        {ImagePDFLayout::Paper::Original, 50, square, {100, 100}, {100, 0, 0, 100, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.margin);
        const QString out =
            service.makePDF({row.image}, {row.paper, row.margin, ImagePDFLayout::Quality::SuitableForSharing});
        EXPECT_TRUE(QFileInfo(out).fileName().startsWith(QStringLiteral("images-to-pdf-")));
        const QList<ImagePage> pages = readImagePages(out);
        ASSERT_EQ(pages.size(), 1);
        EXPECT_EQ(pages[0].mediaBox, row.page);
        EXPECT_TRUE(pages[0].whiteFill);
        ASSERT_EQ(pages[0].cm.size(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(pages[0].cm[i], row.cm[i], 1e-4) << i;
        // This holds for the PNG rows too, because the sharing quality re-encodes each picture as
        // JPEG whatever its source format.
        EXPECT_EQ(pages[0].filter, "/DCTDecode");
    }
    // The pixel limit does not depend on the drawn size: 3600 by 2700 is reduced to 1800 by 1350
    // although it covers only 547 by 410.25 points on the page.
    EXPECT_EQ(readImagePages(service.makePDF(
                  {wide}, {ImagePDFLayout::Paper::A4, 24, ImagePDFLayout::Quality::SuitableForSharing}))[0]
                  .imageSize,
              QSize(1800, 1350));
}

TEST_F(PDFServiceTest, QualityDecidesHowEachImageIsEmbedded)
{
    const QString photo = input(QStringLiteral("photo.jpg"));
    const QString gray = input(QStringLiteral("gray.jpg"));
    const QString cmyk = input(QStringLiteral("cmyk.jpg"));
    const QString alpha = input(QStringLiteral("alpha.png"));
    // At 3000 pixels the longer side is above both limits, 1800 and 2560, so each of the two lower
    // levels has to scale this picture down.
    ASSERT_TRUE(ImageTestFiles::noisyImage(3000, 2000).save(photo, "JPEG", 92));
    ASSERT_TRUE(ImageTestFiles::noisyImage(300, 200).convertToFormat(QImage::Format_Grayscale8).save(gray, "JPEG", 90));
    ASSERT_TRUE(ImageTestFiles::writeCmykJpeg(cmyk, ImageTestFiles::markedImage(64, 48)));
    QImage translucent(40, 30, QImage::Format_ARGB32);
    translucent.fill(qRgba(200, 10, 10, 100));
    ASSERT_TRUE(translucent.save(alpha, "PNG"));

    using Q = ImagePDFLayout::Quality;
    const QString original =
        service.makePDF({photo, gray, cmyk, alpha}, {ImagePDFLayout::Paper::Original, 0, Q::Original});
    const QList<ImagePage> pages = readImagePages(original);
    ASSERT_EQ(pages.size(), 4);
    // JPEG files are embedded byte for byte, in their own colour space.
    EXPECT_EQ(pages[0].rawImage, fileBytes(photo));
    EXPECT_EQ(pages[0].mediaBox, QSizeF(3000, 2000));
    EXPECT_EQ(pages[1].colorSpace, "/DeviceGray");
    EXPECT_EQ(pages[1].rawImage, fileBytes(gray));
    EXPECT_EQ(pages[2].colorSpace, "/DeviceCMYK");
    EXPECT_EQ(pages[2].rawImage, fileBytes(cmyk));
    // Other formats are lossless, their alpha a soft mask.
    EXPECT_EQ(pages[3].filter, "/FlateDecode");
    EXPECT_TRUE(pages[3].hasSoftMask);
    EXPECT_EQ(pages[3].imageSize, QSize(40, 30));

    // Only the quality goes to the service. side is the upper limit for the longer side, and
    // jpegQuality is merely printed when the size comparison fails.
    for (const auto& [quality, side, jpegQuality] :
         {std::tuple{Q::SuitableForSharing, 1800, 75}, std::tuple{Q::Balanced, 2560, 85}}) {
        // Each picture is prepared once: progress counts it once.
        QList<qint64> steps;
        PDFService::Control control;
        control.progress = [&steps](qint64 done, qint64 total) {
            steps << done;
            EXPECT_EQ(total, 2);
        };
        const QList<ImagePage> prepared =
            readImagePages(service.makePDF({photo, alpha}, {ImagePDFLayout::Paper::Original, 0, quality}, control));
        // Two pictures give exactly the steps 1 and 2. A separate count for scaling or encoding
        // would add entries.
        EXPECT_EQ(steps, (QList<qint64>{1, 2}));
        ASSERT_EQ(prepared.size(), 2);
        EXPECT_EQ(prepared[0].imageSize, PDFService::preparedPixelSize({3000, 2000}, quality));
        // On Original paper one prepared pixel is one point, so the page follows the reduced size:
        // 1800 by 1200 points at the sharing level, not 3000 by 2000.
        EXPECT_EQ(prepared[0].mediaBox, QSizeF(prepared[0].imageSize));
        EXPECT_LE(std::max(prepared[0].imageSize.width(), prepared[0].imageSize.height()), side);
        // A JPEG of the prepared size, smaller at the lower level.
        const QImage decoded = QImage::fromData(prepared[0].rawImage, "JPEG");
        EXPECT_EQ(decoded.size(), prepared[0].imageSize);
        EXPECT_LT(prepared[0].rawImage.size(), fileBytes(photo).size()) << jpegQuality;
        // Alpha is flattened on white: no soft mask, a JPEG.
        EXPECT_EQ(prepared[1].filter, "/DCTDecode");
        EXPECT_FALSE(prepared[1].hasSoftMask);
        const QImage flattened = QImage::fromData(prepared[1].rawImage, "JPEG");
        ASSERT_FALSE(flattened.isNull());
        const QColor c = flattened.pixelColor(20, 15);
        // Alpha 100 of 255 is about 0.39, so green over white is near 10 * 0.39 + 255 * 0.61 =
        // 159, and over black near 4. The limit of 100 separates the two and leaves room for JPEG
        // loss.
        EXPECT_GT(c.green(), 100); // red at 40 % over white, not over black
    }
}

TEST_F(PDFServiceTest, OrientationIsAppliedByMatrixAndPageSize)
{
    const QString turned = input(QStringLiteral("turned.jpg"));
    ASSERT_TRUE(ImageTestFiles::writeOrientedJpeg(turned, ImageTestFiles::markedImage(400, 200), 6));
    const QList<ImagePage> pages = readImagePages(
        service.makePDF({turned}, {ImagePDFLayout::Paper::Original, 0, ImagePDFLayout::Quality::Original}));
    ASSERT_EQ(pages.size(), 1);
    // The bytes are embedded untouched, so the pixels stay 400 by 200 as stored. The turn has to
    // come from the matrix and the swapped page size.
    EXPECT_EQ(pages[0].rawImage, fileBytes(turned));
    EXPECT_EQ(pages[0].imageSize, QSize(400, 200));
    EXPECT_EQ(pages[0].mediaBox, QSizeF(200, 400));
    // A quarter turn clockwise: the stored top-left corner ends at the page's top right.
    const QList<double>& cm = pages[0].cm;
    ASSERT_EQ(cm.size(), 6);
    // QTransform takes its six values in the same order as the PDF cm operator. PDF draws an image
    // into the unit square with y pointing up, so its top left is (0, 1). The matrix 0 -400 200 0
    // 0 400, for example, sends that corner to (200, 400) and the bottom right (1, 0) to (0, 0).
    const QTransform m(cm[0], cm[1], cm[2], cm[3], cm[4], cm[5]);
    const QPointF storedTopLeft = m.map(QPointF(0, 1));
    EXPECT_NEAR(storedTopLeft.x(), 200, 1e-6);
    EXPECT_NEAR(storedTopLeft.y(), 400, 1e-6);
    const QPointF storedBottomRight = m.map(QPointF(1, 0));
    EXPECT_NEAR(storedBottomRight.x(), 0, 1e-6);
    EXPECT_NEAR(storedBottomRight.y(), 0, 1e-6);

    // Re-encoded pictures are upright pixels: the page is upright too.
    const QList<ImagePage> prepared = readImagePages(
        service.makePDF({turned}, {ImagePDFLayout::Paper::Original, 0, ImagePDFLayout::Quality::SuitableForSharing}));
    EXPECT_EQ(prepared[0].imageSize, QSize(200, 400));
    const QImage upright = QImage::fromData(prepared[0].rawImage, "JPEG");
    // Looks five pixels in from the top right corner, where a clockwise quarter turn puts the
    // stored top left.
    EXPECT_TRUE(ImageTestFiles::isMarker(upright.pixel(upright.width() - 5, 5)));
}

TEST_F(PDFServiceTest, UnreadableImagesNameTheirFileAndLeaveNothing)
{
    const QString good = input(QStringLiteral("good.png"));
    ASSERT_TRUE(ImageTestFiles::markedImage(30, 20).save(good, "PNG"));
    const QString text = input(QStringLiteral("notes.jpg"));
    ASSERT_TRUE(ImageTestFiles::writeText(text, "not an image"));
    const QString huge = input(QStringLiteral("huge.png"));
    ASSERT_TRUE(ImageTestFiles::writePngHeaderOnly(huge, 40000, 40000));
    const QString cut = input(QStringLiteral("cut.jpg"));
    ASSERT_TRUE(ImageTestFiles::noisyImage(600, 400).save(cut, "JPEG", 90));
    ASSERT_TRUE(ImageTestFiles::truncateFile(cut, 300));

    for (const auto quality : {ImagePDFLayout::Quality::Original, ImagePDFLayout::Quality::SuitableForSharing}) {
        for (const QString& bad : {text, huge, cut}) {
            SCOPED_TRACE(bad.toStdString());
            try {
                // The bad picture stands between two good ones, so the call fails after a picture
                // that could be used, and the error must still carry the path of the second.
                service.makePDF({good, bad, good}, {ImagePDFLayout::Paper::A4, 24, quality});
                ADD_FAILURE() << "accepted";
            } catch (const ProcessingError& error) {
                EXPECT_EQ(error.errorCase(), ProcessingError::Case::UnreadableFile);
                EXPECT_EQ(error.filePath(), bad);
            }
        }
        EXPECT_EQ(thrownCase([&] {
                      service.makePDF({}, {ImagePDFLayout::Paper::A5, 0, quality});
                  }),
                  ProcessingError::Case::NoInput);
    }
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(u' ').toStdString();
}

TEST_F(PDFServiceTest, ImageConversionMakesItsPDFsThroughTheEngine)
{
    // The maker is registered through a static call and is not tied to this fixture, so it stays
    // in place for later tests until it is replaced.
    PDFService::installImagePDFMaker();
    ASSERT_TRUE(ImageConversionService::canConvert(ImageOutputFormat::Pdf));
    const QString photo = input(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(ImageTestFiles::noisyImage(2400, 1200).save(photo, "JPEG", 90));
    const QString pdf =
        ImageConversionService(FileExportService(outputs.path())).convert(photo, ImageOutputFormat::Pdf);
    // Takes the maker out again before the checks below, because a failing ASSERT returns from the
    // test at once and would skip a cleanup placed after it.
    ImageConversionService::installPDFMaker({});
    EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith(QStringLiteral("images-to-pdf-")));
    const QList<ImagePage> pages = readImagePages(pdf);
    ASSERT_EQ(pages.size(), 1);
    // Its own paper size, sharing quality: 1800 × 900 points.
    EXPECT_EQ(pages[0].mediaBox, QSizeF(1800, 900));
}
