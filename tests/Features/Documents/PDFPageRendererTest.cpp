/*
 * Renders pages of a real two-page PDF and checks the image size, the paper colour at the centre
 * and the refusal of page numbers outside the document. The first page is turned inside the file,
 * so the rows show how that turn adds to the one the caller asks for.
 */
#include "Features/Documents/PDFPageRenderer.h"

#include "Support/PDFTestFiles.h"

#include <QFile>
#include <QPdfDocument>
#include <QTemporaryDir>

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
    QPdfDocument document;
    ASSERT_EQ(document.load(turned), QPdfDocument::Error::None);
    const QSize strip(128, 172);
    // An upright 100 by 200 page is bound by the height, 172 / 200 = 0.86, giving 86 by 172. A
    // lying 200 by 100 page is bound by the width, 128 / 200 = 0.64, giving 128 by 64.
    const struct {
        qint64 page;
        int turns;
        QSize size;
    } rows[] = {
        {0, 0, {86, 172}},  // its /Rotate makes the wide page stand upright
        {0, 1, {128, 64}},  // a further quarter turn lays it down again
        {1, 0, {128, 64}},  // the second page was never turned
        {1, -1, {86, 172}},
    };
    for (const auto& row : rows) {
        const std::optional<QImage> image = PDFPageRenderer::render(document, row.page, strip, row.turns);
        ASSERT_TRUE(image) << row.page;
        EXPECT_EQ(image->size(), row.size) << row.page << " " << row.turns;
        EXPECT_EQ(image->pixelColor(image->width() / 2, image->height() / 2), QColor(Qt::white)); // paper, not transparency
    }
    // Pages count from 0, so 2 is the first number past the end.
    EXPECT_FALSE(PDFPageRenderer::render(document, 2, strip));
    EXPECT_FALSE(PDFPageRenderer::render(document, -1, strip));
}
