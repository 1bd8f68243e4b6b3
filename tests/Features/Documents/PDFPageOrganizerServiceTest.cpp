/*
 * Checks the page organizer's export by building small PDFs with qpdf, exporting an arrangement of
 * their pages and reading the written file back. organizerSource gives each page a recognisable
 * content stream and a chosen rotation, and writtenPages returns the content, effective rotation
 * and object identities found in a file. The tests compare the two to prove page order, added
 * turns and the handling of repeated pages. Refused input must raise a ProcessingError and leave
 * the output directory empty.
 */
#include "Features/Documents/PDFPageOrganizerService.h"

#include "Core/Services/ProcessingError.h"
#include "Support/PDFTestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <string>

namespace {

// Pages "% R page n" with the given stored /Rotate values (none where the value is 0), or with
// no rotation of their own and `inherited` on the page tree's root.
QString organizerSource(const QString& path, const QList<int>& rotations, int inherited = 0)
{
    // Page labels count from 1 while the rotations list counts from 0. A page whose value is 0
    // gets no /Rotate key at all, which is what lets it inherit one from the page tree's root.
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper pages(pdf);
    for (int n = 1; n <= rotations.size(); ++n) {
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 300] /Resources << >> >>");
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "% R page " + std::to_string(n) + "\n"));
        if (rotations[n - 1] != 0)
            page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(rotations[n - 1]));
        pages.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    }
    if (inherited != 0)
        pdf.getRoot().getKey("/Pages").replaceKey("/Rotate", QPDFObjectHandle::newInteger(inherited));
    // The title and the outline are planted so that the check for their absence in the exported
    // file has something to detect.
    pdf.getTrailer().replaceKey("/Info", QPDFObjectHandle::parse("<< /Title (Secret) >>"));
    pdf.getRoot().replaceKey("/Outlines",
                             pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines /Count 0 >>")));
    // Streams stay uncompressed so that the page text can later be compared byte for byte.
    PDFTestFiles::save(pdf, path, [](QPDFWriter& writer) { writer.setCompressStreams(false); });
    return path;
}

struct WrittenPage {
    QByteArray content;
    int rotation = 0; // as shown: the page's own /Rotate or the nearest inherited one, 0…359
    // Object identities, used to tell whether two written pages are the same object or share one
    // content stream.
    QPDFObjGen page;
    QPDFObjGen contents;
};

QList<WrittenPage> writtenPages(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    QList<WrittenPage> result;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QPDFObjectHandle object = page.getObjectHandle();
        QPDFObjectHandle contents = object.getKey("/Contents");
        // Raw data is what the file stores, with no filter undone, so comparing it with plain text
        // also requires the export to leave these streams uncompressed.
        const auto data = contents.getRawStreamData();
        int rotation = 0;
        // Climbs from the page through its /Parent nodes and stops at the first /Rotate, so a
        // page's own value wins over an inherited one. The root has no /Parent, which ends the
        // loop with rotation 0.
        for (QPDFObjectHandle node = object; node.isDictionary(); node = node.getKey("/Parent")) {
            if (node.getKey("/Rotate").isInteger()) {
                // The remainder of a negative number is negative in C++, so 360 is added before
                // the second remainder: -90 becomes 270, and 360 becomes 0.
                rotation = int(((node.getKey("/Rotate").getIntValue() % 360) + 360) % 360);
                break;
            }
        }
        result.append({QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize())),
                       rotation, object.getObjGen(), contents.getObjGen()});
    }
    return result;
}

QByteArray organizerContent(int n)
{
    // Has to match the text organizerSource writes, including the newline; n counts from 1.
    return QStringLiteral("% R page %1\n").arg(n).toLatin1();
}

class PDFPageOrganizerServiceTest : public ::testing::Test {
protected:
    QTemporaryDir inputs;
    QTemporaryDir outputs;
    // Declared after outputs because its initializer reads that directory's path. Inputs live
    // elsewhere, so outputFiles lists nothing but what the exports wrote, hidden files included.
    FileExportService exporter{outputs.path()};

    QStringList outputFiles() const { return QDir(outputs.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    ProcessingError::Case refusal(const QString& source, const QList<OrganizedPageConfig>& pages)
    {
        try {
            PDFPageOrganizerService::exportPages(source, pages, exporter);
        } catch (const ProcessingError& error) {
            return error.errorCase();
        }
        // Reached only when the export succeeds. The failure is recorded here, and NoInput is
        // returned merely because a value is needed; no row below expects it.
        ADD_FAILURE() << "no ProcessingError thrown";
        return ProcessingError::Case::NoInput;
    }
};

} // namespace

TEST_F(PDFPageOrganizerServiceTest, AddsTurnsToStoredRotationsAndKeepsDuplicatesIndependent)
{
    // Stored 0, 90, 180, 270 and -90.
    const QString source = organizerSource(inputs.filePath(QStringLiteral("rotated.pdf")), {0, 90, 180, 270, -90});
    const QList<OrganizedPageConfig> pages = {
        {2, 0}, {0, 0},   {0, 90}, // the three-page example: page 3, page 1, page 1 turned
        {1, 0}, {1, 270}, {3, 90}, {2, 180}, {4, 90}, {4, 0}, {3, 0},
    };
    const QString out = PDFPageOrganizerService::exportPages(source, pages, exporter);
    EXPECT_TRUE(QFileInfo(out).fileName().startsWith(QStringLiteral("organized-pdf-")));
    EXPECT_EQ(QFileInfo(out).path(), outputs.path());

    const QList<WrittenPage> written = writtenPages(out);
    ASSERT_EQ(written.size(), pages.size());
    const struct {
        int content;
        int rotation;
    } expected[] = {{3, 180}, {1, 0}, {1, 90}, {2, 90}, {2, 0}, {4, 0}, {3, 0}, {5, 0}, {5, 270}, {4, 270}};
    // A turn is added to the stored rotation and wrapped at 360. Source page 2 is stored at 90, so
    // a turn of 270 gives 0; source page 5 is stored at -90, so no turn gives 270 and a turn of 90
    // gives 0.
    for (qsizetype i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i].content, organizerContent(expected[i].content)) << "page " << i;
        EXPECT_EQ(written[i].rotation, expected[i].rotation) << "page " << i;
    }
    // A page used twice: its own page dictionary, one shared content stream.
    EXPECT_NE(written[1].page, written[2].page);
    EXPECT_EQ(written[1].contents, written[2].contents);
    EXPECT_FALSE(PDFTestFiles::hasInfoOrOutline(out));

    // Two exports of one arrangement are two files.
    PDFPageOrganizerService::exportPages(source, pages, exporter);
    // The second export must pick a new name and not replace the first file.
    EXPECT_EQ(outputFiles().size(), 2);
}

TEST_F(PDFPageOrganizerServiceTest, TurnsAddToAnInheritedRotation)
{
    const QString source = organizerSource(inputs.filePath(QStringLiteral("inherited.pdf")), {0, 0}, 90);
    const QString out = PDFPageOrganizerService::exportPages(source, {{0, 0}, {0, 90}, {1, 270}}, exporter);
    const QList<WrittenPage> written = writtenPages(out);
    ASSERT_EQ(written.size(), 3);
    // The pages have no /Rotate of their own, so the turns start from the inherited 90: 90 + 0 =
    // 90, 90 + 90 = 180, and 90 + 270 = 360, which wraps to 0.
    EXPECT_EQ(written[0].rotation, 90);
    EXPECT_EQ(written[1].rotation, 180);
    EXPECT_EQ(written[2].rotation, 0);
}

TEST_F(PDFPageOrganizerServiceTest, RefusesBeforeWritingAnything)
{
    const QString source = organizerSource(inputs.filePath(QStringLiteral("three.pdf")), {0, 0, 0});
    QFile text(inputs.filePath(QStringLiteral("notes.pdf")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some words\n");
    text.close();

    using C = ProcessingError::Case;
    const struct {
        const char* name;
        QString source;
        QList<OrganizedPageConfig> pages;
        C refusal;
    } rows[] = {
        {"not a PDF", text.fileName(), {{0, 0}}, C::InvalidPDF},
        {"missing file", inputs.filePath(QStringLiteral("gone.pdf")), {{0, 0}}, C::InvalidPDF},
        {"no pages listed", source, {}, C::InvalidPageRange},
        {"last index past the end", source, {{0, 0}, {1, 90}, {3, 0}}, C::InvalidPageRange},
        {"negative index", source, {{-1, 0}}, C::InvalidPageRange},
        {"not a quarter turn", source, {{0, 45}}, C::InvalidPageRange},
    };
    // The source has three pages, so valid indexes are 0 to 2. In the row that ends with index 3
    // the first two entries are fine, so the whole list has to be checked before any output is
    // made.
    for (const auto& row : rows)
        EXPECT_EQ(refusal(row.source, row.pages), row.refusal) << row.name;
    EXPECT_TRUE(outputFiles().isEmpty());
}
