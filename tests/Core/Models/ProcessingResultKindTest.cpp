/*
 * Checks how a result file is classified by name and how short summaries are read from PDFs and
 * images. Each summary test writes a small file into its own temporary folder, calls read() on it
 * and compares page count, shape or pixel size with what was written. Files that cannot be
 * summarised must give an empty optional, so the tests assert that a value is present before they
 * use it.
 */
#include "Core/Models/ProcessingResultKind.h"

#include "Core/Services/ImageTestFiles.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ImageTestFiles;

TEST(ProcessingResultKind, KindsByLowerCasedExtension)
{
    // Only the text after the last dot counts: "archive.tar.gz" is judged by "gz", and "trailing."
    // has an empty extension. Some real image types, such as webp, tiff and bmp, are expected as
    // Other.
    const struct {
        const char* name;
        ProcessingResultKind kind;
    } rows[] = {
        {"Photo.JPG", ProcessingResultKind::Image}, {"scan.HEIC", ProcessingResultKind::Image},
        {"clip.MOV", ProcessingResultKind::Video},  {"archive.tar.gz", ProcessingResultKind::Other},
        {"README", ProcessingResultKind::Other},    {"picture.webp", ProcessingResultKind::Other},
        {"voice.m4a", ProcessingResultKind::Audio}, {"song.wav", ProcessingResultKind::Audio},
        {"movie.m4v", ProcessingResultKind::Video}, {"a.jpeg", ProcessingResultKind::Image},
        {"b.png", ProcessingResultKind::Image},     {"c.gif", ProcessingResultKind::Image},
        {"Report.PDF", ProcessingResultKind::PDF},  {"d.mp4", ProcessingResultKind::Video},
        {"e.mp3", ProcessingResultKind::Audio},     {"f.tiff", ProcessingResultKind::Other},
        {"g.bmp", ProcessingResultKind::Other},     {"h.ico", ProcessingResultKind::Other},
        {"trailing.", ProcessingResultKind::Other},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ProcessingResultKinds::forPath(QString::fromLatin1(row.name)), row.kind) << row.name;
        // The dot in the folder name must not be taken for the start of an extension, which
        // matters for "README".
        EXPECT_EQ(ProcessingResultKinds::forPath(QStringLiteral("/tmp/some.dir/") + QString::fromLatin1(row.name)),
                  row.kind)
            << row.name;
    }
    // Only the last path component counts.
    EXPECT_EQ(ProcessingResultKinds::forPath(QStringLiteral("/photos.jpg/notes")), ProcessingResultKind::Other);
}

namespace {

// Writes a PDF with the given number of A4 pages and returns false if painting cannot start or
// finish.
bool writeA4Pdf(const QString& path, int pages, QPageLayout::Orientation orientation)
{
    QPdfWriter writer(path);
    // Size and orientation are set before painting begins so that they apply to the first page
    // too.
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(orientation);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int i = 0; i < pages; ++i) {
        // The writer starts with one page already open, so a new one is added only from the second
        // round on; three pages take two calls.
        if (i > 0)
            writer.newPage();
        painter.drawRect(100, 100, 200, 200);
    }
    // Ending the painter finishes the document, so the file is ready to read when this returns
    // true.
    return painter.end();
}

} // namespace

TEST(PDFResultSummary, PortraitAndLandscapeA4)
{
    QTemporaryDir dir;
    const QString portrait = dir.filePath(QStringLiteral("portrait.pdf"));
    const QString landscape = dir.filePath(QStringLiteral("landscape.pdf"));
    ASSERT_TRUE(writeA4Pdf(portrait, 3, QPageLayout::Portrait));
    ASSERT_TRUE(writeA4Pdf(landscape, 1, QPageLayout::Landscape));

    const auto p = PDFResultSummary::read(portrait);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->pageCount, 3);
    EXPECT_EQ(p->fileSize, QFileInfo(portrait).size());
    EXPECT_GT(p->fileSize, 0);
    // The ratio is height divided by width: 297 / 210 is about 1.414 for portrait A4, and 210 /
    // 297 about 0.707 for landscape. The tolerance leaves room for page sizes rounded to whole
    // points.
    EXPECT_NEAR(p->aspectRatio, 1.414, 0.005);

    const auto l = PDFResultSummary::read(landscape);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->pageCount, 1);
    EXPECT_NEAR(l->aspectRatio, 0.707, 0.005);
}

TEST(PDFResultSummary, NotAPdfMissingOrWithoutPagesGivesNone)
{
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("fake.pdf"));
    // The name ends in ".pdf" but the content does not match, so the extension alone is not enough
    // for a summary.
    ASSERT_TRUE(writeText(fake, "This is plain text, not a PDF document.\n"));
    EXPECT_FALSE(PDFResultSummary::read(fake).has_value());
    EXPECT_FALSE(PDFResultSummary::read(dir.filePath(QStringLiteral("missing.pdf"))).has_value());
    // A folder is passed here, which must give no summary, just like a missing file.
    EXPECT_FALSE(PDFResultSummary::read(dir.path()).has_value());

    const QString empty = dir.filePath(QStringLiteral("empty.pdf"));
    // The catalog and page tree are there, but the tree lists no pages, so there is no first page
    // to take a shape from.
    ASSERT_TRUE(writeHandMadePdf(empty, {QStringLiteral("<< /Type /Catalog /Pages 2 0 R >>"),
                                         QStringLiteral("<< /Type /Pages /Kids [] /Count 0 >>")}));
    EXPECT_FALSE(PDFResultSummary::read(empty).has_value());
}

TEST(PDFResultSummary, CropBoxElseMediaBox)
{
    QTemporaryDir dir;
    // An empty crop box: the shape comes from the media box (200 × 100 → 0.5).
    const QString emptyCrop = dir.filePath(QStringLiteral("empty-crop.pdf"));
    ASSERT_TRUE(writeHandMadePdf(
        emptyCrop, {QStringLiteral("<< /Type /Catalog /Pages 2 0 R >>"),
                    QStringLiteral("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
                    QStringLiteral("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /CropBox [0 0 0 0] >>")}));
    const auto e = PDFResultSummary::read(emptyCrop);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->pageCount, 1);
    EXPECT_NEAR(e->aspectRatio, 0.5, 0.001);

    // A crop box inside the media box decides the shape (300 × 600 → 2.0).
    const QString cropped = dir.filePath(QStringLiteral("cropped.pdf"));
    // The crop box runs from 100 to 400 across and from 100 to 700 up, giving 300 × 600. The
    // second page would give 600 / 800 = 0.75, so the expected 2.0 also shows that the first page
    // decides.
    ASSERT_TRUE(writeHandMadePdf(
        cropped, {QStringLiteral("<< /Type /Catalog /Pages 2 0 R >>"),
                  QStringLiteral("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"),
                  QStringLiteral("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /CropBox [100 100 400 700] >>"),
                  QStringLiteral("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 800 600] >>")}));
    const auto c = PDFResultSummary::read(cropped);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->pageCount, 2);
    EXPECT_NEAR(c->aspectRatio, 2.0, 0.001);
}

TEST(ImageResultSummary, StoredSizeFromTheHeader)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("real.png"));
    // Width and height differ so that swapping them would be noticed.
    ASSERT_TRUE(markedImage(37, 21).save(png, "PNG"));
    const auto s = ImageResultSummary::read(png);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->pixelWidth, 37);
    EXPECT_EQ(s->pixelHeight, 21);
    EXPECT_EQ(s->fileSize, QFileInfo(png).size());

    // A header claiming a huge picture is still only read, never decoded.
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    // Decoded at four bytes per pixel, 40000 × 40000 would take about 6.4 GB; reading just the
    // header avoids that.
    ASSERT_TRUE(writePngHeaderOnly(huge, 40000, 40000));
    const auto h = ImageResultSummary::read(huge);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->pixelWidth, 40000);
    EXPECT_EQ(h->pixelHeight, 40000);
}

TEST(ImageResultSummary, NoImageGivesNone)
{
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("fake.png"));
    ASSERT_TRUE(writeText(fake, "not a picture at all\n"));
    EXPECT_FALSE(ImageResultSummary::read(fake).has_value());
    EXPECT_FALSE(ImageResultSummary::read(dir.filePath(QStringLiteral("missing.jpg"))).has_value());
    const QString empty = dir.filePath(QStringLiteral("empty.jpg"));
    // An empty file exists but has no header to read, which is a different case from the missing
    // file above.
    ASSERT_TRUE(writeText(empty, ""));
    EXPECT_FALSE(ImageResultSummary::read(empty).has_value());
}

TEST(ImageResultSummary, RotatedJpegReportsItsStoredSize)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("rotated.jpg"));
    // Orientation 6 asks a viewer to turn the picture by 90 degrees, which would show it as 48 ×
    // 64. The summary must keep the stored 64 × 48.
    ASSERT_TRUE(writeOrientedJpeg(jpeg, markedImage(64, 48), 6));
    const auto s = ImageResultSummary::read(jpeg);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->pixelWidth, 64);
    EXPECT_EQ(s->pixelHeight, 48);
    EXPECT_EQ(s->fileSize, QFileInfo(jpeg).size());
}

TEST(ImageResultSummary, HeicReportsItsStoredSize)
{
    // HEVC encoding depends on the libheif build and its plugins, so the test is skipped where no
    // sample file can be made.
    if (!canEncodeHeic())
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    QTemporaryDir dir;
    const QString heic = dir.filePath(QStringLiteral("photo.heic"));
    ASSERT_TRUE(writeHeic(heic, markedImage(64, 48), heif_orientation_normal));
    const auto s = ImageResultSummary::read(heic);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->pixelWidth, 64);
    EXPECT_EQ(s->pixelHeight, 48);
    EXPECT_EQ(s->fileSize, QFileInfo(heic).size());

    // The size recorded in the file's ispe box is reported, whatever irot says. (The libheif
    // 1.15 encoder records the already-turned size in ispe when asked for an orientation, so
    // a camera-style rotated HEIC cannot be made here; the turned pixels are checked by the
    // image renderer's tests.)
    const QString turned = dir.filePath(QStringLiteral("turned.heic"));
    ASSERT_TRUE(writeHeic(turned, markedImage(64, 48), heif_orientation_rotate_90_cw));
    // The expected size is read from the file through libheif itself instead of being fixed as 64
    // × 48, because the encoder decides which way round it is recorded.
    heif_context* context = heif_context_alloc();
    ASSERT_EQ(heif_context_read_from_file(context, QFile::encodeName(turned).constData(), nullptr).code, heif_error_Ok);
    heif_image_handle* handle = nullptr;
    ASSERT_EQ(heif_context_get_primary_image_handle(context, &handle).code, heif_error_Ok);
    const QSize ispe(heif_image_handle_get_ispe_width(handle), heif_image_handle_get_ispe_height(handle));
    // The size has been copied into ispe by now, so the handle and then its context can be
    // released before the summary is read.
    heif_image_handle_release(handle);
    heif_context_free(context);
    const auto t = ImageResultSummary::read(turned);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(QSize(t->pixelWidth, t->pixelHeight), ispe);
}
