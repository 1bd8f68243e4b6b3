/*
 * Checks how a list of files becomes scanned pages: PDF pages are drawn at a limited pixel size,
 * pictures are decoded upright, and both keep the order of the input. Tests write their files into
 * a temporary folder, pass the paths to ScanImportLoader::load and compare page sizes, progress
 * numbers and the count of pages left out. Unreadable files are passed over, while a spent byte
 * budget or a cancelled token ends the load. The page size rule is tested first on its own,
 * because the sizes expected later rest on it.
 */
#include "Features/Documents/ScanImportLoader.h"

#include "Core/Services/CancellationToken.h"
#include "Core/Services/ImageTestFiles.h"
#include "Support/PDFTestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The helpers write a file and return its path, so a call can serve directly as an input of
// load().
class ScanImportLoaderTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString png(const QString& name, QSize size, QColor color = Qt::red) const
    {
        // RGB32 has no alpha channel and takes four bytes a pixel, the figure the budget test
        // calculates with.
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        EXPECT_TRUE(image.save(path(name)));
        return path(name);
    }
    // Makes one page for each size, given in PDF points. An empty list gives a PDF without pages,
    // which one test uses as a bad input.
    QString pdf(const QString& name, const QList<QSizeF>& pageSizes) const
    {
        QList<PDFTestFiles::TextPage> pages;
        for (const QSizeF& size : pageSizes)
            pages << PDFTestFiles::TextPage{
                .mediaBox = QRectF(QPointF(0, 0), size), .cropBox = std::nullopt, .rotate = 0, .paddingBytes = 0};
        PDFTestFiles::writeTextPages(path(name), pages);
        return path(name);
    }
    static QList<QSize> sizes(const ScanImportLoader::Result& result)
    {
        QList<QSize> list;
        for (const ScannedDocumentPage& page : result.pages)
            list << page.rawImage.size();
        return list;
    }

    QTemporaryDir m_dir;
    // Belongs to one test, as the fixture is built anew for each, so a cancelled token does not
    // reach the next test.
    CancellationToken m_token;
};

// The factor is the smallest of 2, 2400 / width and 3200 / height. For 1500 × 1000 the width
// decides: 2400 / 1500 = 1.6, so the height becomes 1600. For 1000 × 3000 the height decides: 3200
// / 3000 gives 1067 × 3200. For 14400 × 3 the height would be 0.5 and is kept at one pixel. A zero
// or negative side gives the empty QSize.
TEST(ScanImportPageSize, PagesScaleByTheSmallestOfTwoAndTheLimits)
{
    const struct {
        QSizeF points;
        QSize pixels;
    } cases[] = {
        {{612, 792}, {1224, 1584}},     // twice the points
        {{1500, 1000}, {2400, 1600}},   // width limited, aspect kept
        {{2000, 2000}, {2400, 2400}},   // width limited, height follows
        {{1000, 3000}, {1067, 3200}},   // height limited
        {{14400, 14400}, {2400, 2400}}, // the largest page a PDF may have
        {{14400, 3}, {2400, 1}},        // a sliver keeps a pixel
        {{0, 792}, {}},
        {{-5, 10}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanImportLoader::pdfPagePixelSize(c.points), c.pixels)
            << c.points.width() << "x" << c.points.height();
}

// Loads a PDF of three pages and then a picture, to show that both kinds end up in one list with
// the same defaults.
TEST_F(ScanImportLoaderTest, PDFPagesThenPictureComeInOrderOnWhite)
{
    const QString document = pdf(QStringLiteral("three.pdf"), {{612, 792}, {1500, 1000}, {2000, 2000}});
    const QString picture = png(QStringLiteral("photo.png"), {40, 30});
    QList<qint64> progress;
    // Progress counts pages across all files, starting at 1, so the picture after three PDF pages
    // reports 4.
    const auto result = ScanImportLoader::load({document, picture}, m_token, [&](qint64 n) { progress << n; });
    EXPECT_EQ(sizes(result), (QList<QSize>{{1224, 1584}, {2400, 1600}, {2400, 2400}, {40, 30}}));
    EXPECT_EQ(progress, (QList<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(result.pagesLeftOut, 0);
    for (const ScannedDocumentPage& page : result.pages) {
        EXPECT_EQ(page.quad, DocumentQuad::fullImage());
        EXPECT_EQ(page.filterMode, DocumentFilterMode::original);
        // No crop and no filter has been applied yet, so the processed image has to equal the raw
        // one.
        EXPECT_EQ(page.processedImage, page.rawImage);
        EXPECT_FALSE(page.rawImage.hasAlphaChannel());
    }
    // Paper is white where the page has no ink; the picture is itself.
    EXPECT_EQ(result.pages[0].rawImage.pixel(3, 3), qRgb(255, 255, 255));
    EXPECT_EQ(result.pages[3].rawImage.pixel(5, 5), qRgb(255, 0, 0));
    // Pages are told apart by id later on, so two pages of one file must not share one.
    EXPECT_NE(result.pages[0].id, result.pages[1].id);
}

TEST_F(ScanImportLoaderTest, TurnedPhotoArrivesUpright)
{
    // Stored 60 wide and 40 high with its marker top left; orientation 6 shows it turned clockwise.
    ASSERT_TRUE(
        ImageTestFiles::writeOrientedJpeg(path(QStringLiteral("turned.jpg")), ImageTestFiles::markedImage(60, 40), 6));
    const auto result = ScanImportLoader::load({path(QStringLiteral("turned.jpg"))}, m_token);
    ASSERT_EQ(result.pages.size(), 1);
    const QImage& image = result.pages[0].rawImage;
    // The sides have changed places: 60 × 40 became 40 × 60.
    EXPECT_EQ(image.size(), QSize(40, 60));
    // Turned clockwise, the marker moves from the top left to the top right. The samples lie a
    // little inside the corners, at (37, 3) and (3, 57).
    EXPECT_TRUE(ImageTestFiles::isMarker(image.pixel(image.width() - 3, 3)));
    EXPECT_TRUE(ImageTestFiles::isFill(image.pixel(3, image.height() - 3)));
}

// Puts ten inputs that give no page in front of two good ones, so the load has to get past each
// kind of failure to reach them.
TEST_F(ScanImportLoaderTest, UnreadableFilesAreSkippedAndTheRestRead)
{
    const QString good = png(QStringLiteral("good.png"), {20, 10});
    // A PDF named in capitals is still a PDF.
    const QString capitals = pdf(QStringLiteral("X.PDF"), {{300, 400}});
    // A PDF without an extension is tried as a picture and fails.
    QFile::copy(capitals, path(QStringLiteral("noextension")));
    // Needs a password to open, and the loader is given none.
    PDFTestFiles::writeEncrypted(capitals, path(QStringLiteral("locked.pdf")), "secret", "owner");
    QFile text(path(QStringLiteral("notes.jpg")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some text, not a picture\n");
    text.close();
    QFile damaged(path(QStringLiteral("damaged.pdf")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("%PDF-1.7\n1 0 obj << /Type /Catalog");
    damaged.close();
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.pdf")));
    // The file holds a header alone, yet claims 60000 × 60000 pixels, which at four bytes each
    // would be 14.4 GB. It must be turned down without reserving that memory.
    ASSERT_TRUE(ImageTestFiles::writePngHeaderOnly(path(QStringLiteral("huge.png")), 60000, 60000));
    QFile::copy(good, path(QStringLiteral("truncated.png")));
    // 40 bytes keep the PNG signature and the 25-byte header chunk but no complete pixel data, so
    // the size can be read and the decoding fails.
    QFile::resize(path(QStringLiteral("truncated.png")), 40);
    pdf(QStringLiteral("empty.pdf"), {});
    // Nobody writes into it: reading would wait for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.pdf"))).constData(), 0600), 0);

    const QStringList inputs{path(QStringLiteral("notes.jpg")),
                             path(QStringLiteral("locked.pdf")),
                             path(QStringLiteral("noextension")),
                             path(QStringLiteral("damaged.pdf")),
                             path(QStringLiteral("folder.pdf")),
                             path(QStringLiteral("huge.png")),
                             path(QStringLiteral("truncated.png")),
                             path(QStringLiteral("gone.png")),
                             path(QStringLiteral("empty.pdf")),
                             path(QStringLiteral("pipe.pdf")),
                             capitals,
                             good};
    const auto result = ScanImportLoader::load(inputs, m_token);
    // The PDF page of 300 × 400 points is drawn at twice its size, and the picture keeps its own.
    EXPECT_EQ(sizes(result), (QList<QSize>{{600, 800}, {20, 10}}));
    // Files that cannot be read do not count here; the number stands for pages that the budget
    // shut out.
    EXPECT_EQ(result.pagesLeftOut, 0);
    EXPECT_TRUE(ScanImportLoader::load({path(QStringLiteral("notes.jpg"))}, m_token).pages.isEmpty());
}

// Follows the budget through several files. Once a page does not fit, the load ends, and what
// would still have come is counted.
TEST_F(ScanImportLoaderTest, BudgetStopsTheLoadAndCountsWhatItLeftOut)
{
    // Each 612 × 792 page takes 1224 × 1584 × 4 bytes; the budget holds two.
    const qint64 page = qint64(1224) * 1584 * 4;
    const QString first = pdf(QStringLiteral("five.pdf"), QList<QSizeF>(5, QSizeF(612, 792)));
    const QString second = pdf(QStringLiteral("two.pdf"), QList<QSizeF>(2, QSizeF(612, 792)));
    const QString picture = png(QStringLiteral("later.png"), {10, 10});
    const QString text = path(QStringLiteral("later.jpg"));
    QFile(text).open(QIODevice::WriteOnly);
    // The budget is two and a half pages. Two fit; the third would need three. Left out are 3
    // pages of the first PDF, 2 of the second and the picture, while the empty later.jpg adds
    // nothing.
    const auto result = ScanImportLoader::load({first, second, picture, text}, m_token, {}, 2 * page + page / 2);
    EXPECT_EQ(result.pages.size(), 2);
    EXPECT_EQ(result.pagesLeftOut, 3 + 2 + 1);

    // A picture larger than what is left stops the load too.
    const auto byPicture = ScanImportLoader::load({picture, png(QStringLiteral("big.png"), {100, 100}), picture},
                                                  m_token, {}, 10 * 10 * 4 + 100);
    // The budget is 500 bytes. The first picture takes 10 × 10 × 4 = 400, and the second needs
    // 40000 with 100 left, so it and the one after it are left out.
    EXPECT_EQ(byPicture.pages.size(), 1);
    EXPECT_EQ(byPicture.pagesLeftOut, 2);
}

TEST_F(ScanImportLoaderTest, CancelStopsBeforeTheNextPage)
{
    const QString document = pdf(QStringLiteral("four.pdf"), QList<QSizeF>(4, QSizeF(200, 300)));
    qint64 seen = 0;
    // The token is cancelled from within the progress call for page 2. The load has to throw
    // before it reports a third page, so seen stays at 2 although eight pages were asked for.
    EXPECT_THROW(ScanImportLoader::load({document, document}, m_token,
                                        [&](qint64 n) {
                                            seen = n;
                                            if (n == 2)
                                                m_token.cancel();
                                        }),
                 OperationCancelled);
    EXPECT_EQ(seen, 2);
}

} // namespace
