#include "Core/Services/PDFPageRenderer.h"

#include "Support/PDFTestFiles.h"
#include "Support/RealWait.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

TEST(PDFPageRenderer, PagesAreFittedWithTheirOwnAndExtraTurns)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("wide.pdf"));
    const QString turned = dir.filePath(QStringLiteral("turned.pdf"));
    PDFTestFiles::write(plain, 2, QStringLiteral("W"), QSizeF(200, 100));
    {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(plain).constData());
        auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
        pages[0].rotatePage(90, false);
        PDFTestFiles::save(pdf, turned);
    }
    const QSize strip(128, 172);
    const struct {
        qint64 page;
        int turns;
        QSize size;
    } rows[] = {
        {0, 0, {86, 172}}, // its /Rotate makes the wide page stand upright
        {0, 1, {128, 64}}, // a further quarter turn lays it down again
        {1, 0, {128, 64}}, // the second page was never turned
        {1, -1, {86, 172}},
    };
    for (const auto& row : rows) {
        const std::optional<QImage> image = PDFPageRenderer::render(turned, row.page, strip, row.turns);
        ASSERT_TRUE(image) << row.page;
        EXPECT_EQ(image->size(), row.size) << row.page << " " << row.turns;
        EXPECT_EQ(image->pixelColor(image->width() / 2, image->height() / 2),
                  QColor(Qt::white)); // paper, not transparency
    }
    EXPECT_FALSE(PDFPageRenderer::render(turned, 2, strip));
    EXPECT_FALSE(PDFPageRenderer::render(turned, -1, strip));
}

TEST(PDFPageRenderer, HostileTreesAndLockedFilesOnTheWorker)
{
    // The deep tree would hang a renderer and the lying one shows pages that are not there;
    // both reach it flat. A locked file gives no picture, and no hang.
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    PDFTestFiles::writeDrawn(plain, 3);
    PDFTestFiles::writeDeepTree(plain, dir.filePath(QStringLiteral("deep.pdf")), 5000);
    PDFTestFiles::writeLyingCount(plain, dir.filePath(QStringLiteral("lying.pdf")), 50);
    PDFTestFiles::writeEncrypted(plain, dir.filePath(QStringLiteral("locked.pdf")), "user", "owner");
    PDFPageRenderer renderer(QSize(100, 100));
    for (const char* name : {"deep.pdf", "lying.pdf"}) {
        SCOPED_TRACE(name);
        renderer.setDocument(dir.filePath(QString::fromLatin1(name)));
        ASSERT_FALSE(renderer.page(2)) << "queued";
        ASSERT_TRUE(RealWait::until([&] { return renderer.pendingCount() == 0; }));
        const std::optional<QImage> page = renderer.page(2);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->size(), QSize(71, 100)); // A5 upright
        EXPECT_NE(page->pixelColor(page->width() / 2, 8), QColor(Qt::white)) << "the drawn band";
        EXPECT_FALSE(renderer.page(3));
        ASSERT_TRUE(RealWait::until([&] { return renderer.pendingCount() == 0; }));
        EXPECT_TRUE(renderer.hasFailed(3)) << "no fourth page";
    }
    renderer.setDocument(dir.filePath(QStringLiteral("locked.pdf")));
    EXPECT_FALSE(renderer.page(0));
    ASSERT_TRUE(RealWait::until([&] { return renderer.pendingCount() == 0; }));
    EXPECT_TRUE(renderer.hasFailed(0));
}

TEST(PDFPageRenderer, TheFileAtOnceGivesTheWorkersPixels)
{
    // Pages drawn through the renderer's worker (whole, laid on paper) and through a render of
    // the file at once (the renderer's own opaque pixels, tall pictures in bands drawn side by
    // side): the same picture, channel for channel, at sizes of one band and of several, turned
    // and not. Thin strokes and glyphs cross the middle, where bands meet.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("strokes.pdf"));
    {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A5));
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int n = 0; n < 2; ++n) {
            if (n > 0) {
                writer.setPageOrientation(QPageLayout::Landscape);
                writer.newPage();
            }
            const QRect page = painter.viewport();
            painter.setRenderHint(QPainter::Antialiasing);
            for (int i = 0; i < 300; ++i) {
                painter.setPen(QPen(QColor::fromHsv(i * 37 % 360, 160, 200), 0.7));
                const QPointF a((i * 7919 % 1000) / 1000.0 * page.width(),
                                (i * 104729 % 1000) / 1000.0 * page.height());
                painter.drawLine(a, a + QPointF((i % 13 - 6) * 9, (i % 7 - 3) * 25));
            }
            QFont font = painter.font();
            font.setPixelSize(page.height() / 6);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(page, Qt::AlignCenter, QStringLiteral("Seam %1").arg(n + 1));
        }
    }
    for (const QSize box : {QSize(240, 240), QSize(900, 900)}) {
        PDFPageRenderer renderer(box);
        renderer.setDocument(path);
        for (const qint64 index : {0, 1})
            for (const int turns : {0, 1}) {
                SCOPED_TRACE(testing::Message() << box.width() << " page " << index << " turns " << turns);
                (void)renderer.page(index, turns);
                ASSERT_TRUE(RealWait::until([&] { return renderer.pendingCount() == 0; }));
                const std::optional<QImage> queued = renderer.page(index, turns);
                const std::optional<QImage> direct = PDFPageRenderer::render(path, index, box, turns);
                ASSERT_TRUE(queued && direct);
                EXPECT_FALSE(direct->hasAlphaChannel());
                const QImage a = queued->convertToFormat(QImage::Format_RGB32);
                const QImage b = direct->convertToFormat(QImage::Format_RGB32);
                ASSERT_EQ(a.size(), b.size());
                int differing = 0;
                for (int y = 0; y < a.height(); ++y)
                    for (int x = 0; x < a.width(); ++x)
                        differing += a.pixel(x, y) != b.pixel(x, y);
                EXPECT_EQ(differing, 0);
                int inked = 0;
                for (const int y : {b.height() / 2 - 1, b.height() / 2})
                    for (int x = 0; x < b.width(); ++x)
                        inked += b.pixel(x, y) != qRgb(255, 255, 255);
                EXPECT_GT(inked, 0) << "strokes where bands meet";
            }
    }
}

namespace {

// A one-page PDF whose Chinese text names a font it does not embed (the usual Song of the
// Adobe-GB1 collection, Unicode to CID through the UniGB-UCS2-H CMap), as PDFs written for
// Chinese readers often do: the reader must bring the CMap and a font of its own.
QByteArray pdfWithChineseInAFontNotEmbedded(const QString& text)
{
    QByteArray units;
    for (QChar c : text)
        units += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    const QByteArray content = "BT /F1 48 Tf 40 100 Td <" + units.toUpper() + "> Tj ET";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 6 0 R >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light-UniGB-UCS2-H /Encoding /UniGB-UCS2-H "
        "/DescendantFonts [5 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light "
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 4 >> "
        "/FontDescriptor 7 0 R /DW 1000 >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [-25 -254 1000 880] "
        "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Dark pixels in the picture.
int inkOf(const QImage& picture)
{
    int ink = 0;
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x)
            ink += gray.constScanLine(y)[x] < 128 ? 1 : 0;
    return ink;
}

} // namespace

// Chinese in a font the PDF does not embed is drawn with the system's CJK font through the CMaps
// of poppler-data: each of the four characters leaves its own ink, where without them the page
// stays blank.
TEST(PDFPageRenderer, ChineseInAFontTheFileDoesNotEmbedIsDrawn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("中文.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdfWithChineseInAFontNotEmbedded(QStringLiteral("简体中文")));
    file.close();
    const std::unique_ptr<PDFRenderableDocument> document = PDFRenderableDocument::open(path);
    ASSERT_TRUE(document);
    const std::optional<QImage> page = document->render(0, QSize(600, 400));
    ASSERT_TRUE(page);
    // The text runs from 40 pt across four em squares of 48 pt, on a baseline 100 pt up.
    const double scale = page->width() / 300.0;
    for (int i = 0; i < 4; ++i) {
        const QRect square(qRound((40 + 48 * i) * scale), qRound((200 - 100 - 44) * scale), qRound(48 * scale),
                           qRound(52 * scale));
        EXPECT_GT(inkOf(page->copy(square)), 150) << "character " << i;
    }
}
