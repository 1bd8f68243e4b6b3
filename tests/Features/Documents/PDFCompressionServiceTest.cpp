/*
 * Checks the service that redraws a PDF as one JPEG per page, by running it on files built for
 * each case and reading back what it leaves on disk. The first tests fix the numbers: scale and
 * quality for each level, then canvas and pixel sizes. The next one takes whole runs apart, with
 * qpdf for the page structure and QPdfDocument for text and drawing. The rest cover runs that end
 * without a new file: no bytes saved, bad input, a failing page, a cancel or a full disk. Inputs
 * and outputs have separate folders, so a listing shows exactly what a run left.
 */
#include "Features/Documents/PDFCompressionService.h"

#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "Support/FileSizeLimit.h"
#include "Support/PDFTestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace {

using TextPage = PDFTestFiles::TextPage;

class PDFCompressionServiceTest : public ::testing::Test {
protected:
    QTemporaryDir inputs;
    QTemporaryDir outputs;

    QString input(const QString& name) const { return inputs.filePath(name); }
    PDFCompressionService service(PDFCompressionLevel level = PDFCompressionLevel::Standard) const
    {
        return PDFCompressionService::forLevel(FileExportService(outputs.path()), level);
    }
    // Hidden and system entries are listed too, so a leftover temporary file with a leading dot
    // also counts as something left behind.
    QStringList outputFiles() const
    {
        return QDir(outputs.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
};

QByteArray compressionDigest(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

// Returns the case of the ProcessingError that work throws. If nothing is thrown, the test is
// marked as failed and NoInput only fills the return value; other exception types pass through.
ProcessingError::Case compressionErrorCase(const std::function<void()>& work)
{
    try {
        work();
    } catch (const ProcessingError& error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no ProcessingError thrown";
    return ProcessingError::Case::NoInput;
}

// A PDF box holds two corners, not a size: [100 200 712 992] becomes the rectangle at (100, 200)
// with 612 × 792. Anything but a four-item array gives an empty rectangle.
QRectF compressionBox(QPDFObjectHandle box)
{
    if (!box.isArray() || box.getArrayNItems() != 4)
        return {};
    const auto at = [&](int i) { return box.getArrayItem(i).getNumericValue(); };
    return QRectF(QPointF(at(0), at(1)), QPointF(at(2), at(3)));
}

// What one output page holds, read back with qpdf.
struct CompressedPage {
    QRectF mediaBox;
    // Stays unset when the page has no /CropBox entry, so a box that the writer added by itself
    // shows up as a difference.
    std::optional<QRectF> cropBox;
    int rotate = 0;
    int imageCount = 0;
    std::string filter;
    QSize imageSize;
    QByteArray imageBytes;
};

QList<CompressedPage> readCompressedPages(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    QList<CompressedPage> result;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QPDFObjectHandle dict = page.getObjectHandle();
        CompressedPage read;
        read.mediaBox = compressionBox(dict.getKey("/MediaBox"));
        if (dict.hasKey("/CropBox"))
            read.cropBox = compressionBox(dict.getKey("/CropBox"));
        if (dict.getKey("/Rotate").isInteger())
            read.rotate = int(dict.getKey("/Rotate").getIntValue());
        const std::map<std::string, QPDFObjectHandle> images = page.getImages();
        read.imageCount = int(images.size());
        if (!images.empty()) {
            QPDFObjectHandle image = images.begin()->second;
            QPDFObjectHandle imageDict = image.getDict();
            read.filter = imageDict.getKey("/Filter").isName() ? imageDict.getKey("/Filter").getName() : std::string();
            read.imageSize =
                QSize(int(imageDict.getKey("/Width").getIntValue()), int(imageDict.getKey("/Height").getIntValue()));
            // Raw data is the stream before any filter is undone, which for /DCTDecode is the JPEG
            // file itself. The bytes are copied because the buffer belongs to data.
            const auto data = image.getRawStreamData();
            read.imageBytes = QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
        }
        result << read;
    }
    return result;
}

// The marker for a file that does not load is not empty, so an unreadable output cannot pass as
// one without text.
QString selectableText(const QString& path)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return QStringLiteral("<unreadable>");
    QString text;
    for (int i = 0; i < document.pageCount(); ++i)
        text += document.getAllText(i).text();
    return text.trimmed();
}

} // namespace

// Pins the values of each level, and the order of allCases() too, since the loop compares by
// position. The hint key is the title key plus -hint, and a raw value matches only as a whole: a
// trailing space is refused.
TEST(PDFCompressionLevelTable, RawValuesKeysAndSettings)
{
    struct Row {
        PDFCompressionLevel level;
        const char16_t* raw;
        const char* key;
        double scale;
        double quality;
    };
    const Row rows[] = {{PDFCompressionLevel::Light, u"轻度", "pdf-compression.level.light", 0.95, 0.85},
                        {PDFCompressionLevel::Standard, u"标准", "pdf-compression.level.standard", 0.75, 0.68},
                        {PDFCompressionLevel::Strong, u"强力", "pdf-compression.level.strong", 0.55, 0.48}};
    ASSERT_EQ(PDFCompressionLevels::allCases().size(), 3);
    for (int i = 0; i < 3; ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(PDFCompressionLevels::allCases()[i], row.level);
        EXPECT_EQ(PDFCompressionLevels::rawValue(row.level), QString::fromUtf16(row.raw));
        EXPECT_EQ(PDFCompressionLevels::fromRawValue(QString::fromUtf16(row.raw)), row.level);
        EXPECT_EQ(PDFCompressionLevels::titleKey(row.level), QLatin1String(row.key));
        EXPECT_EQ(PDFCompressionLevels::guidanceKey(row.level), QLatin1String(row.key) + QStringLiteral("-hint"));
        EXPECT_DOUBLE_EQ(PDFCompressionLevels::renderScale(row.level), row.scale);
        EXPECT_DOUBLE_EQ(PDFCompressionLevels::jpegQuality(row.level), row.quality);
    }
    EXPECT_FALSE(PDFCompressionLevels::fromRawValue(u"light"));
    EXPECT_FALSE(PDFCompressionLevels::fromRawValue(u"标准 "));
}

// Each side is multiplied by the level's scale, held between 1 and 1800 points, then doubled and
// rounded to pixels. At Standard 5000 × 3000 gives 3750 × 2250, and both sides are cut to 1800, so
// the proportions of the page are not kept. At Light 792 gives 752.4 points and 1504.8 pixels,
// which becomes 1505.
TEST(PDFCompressionCanvas, EachSideIsScaledAndLimitedOnItsOwn)
{
    const FileExportService out = FileExportService::temporary();
    struct Row {
        PDFCompressionLevel level;
        QSizeF page;
        QSizeF canvas;
        QSize pixels;
    };
    const Row rows[] = {
        {PDFCompressionLevel::Standard, {612, 792}, {459, 594}, {918, 1188}},
        {PDFCompressionLevel::Light, {612, 792}, {581.4, 752.4}, {1163, 1505}},
        {PDFCompressionLevel::Standard, {5000, 3000}, {1800, 1800}, {3600, 3600}},
        {PDFCompressionLevel::Strong, {14400, 100}, {1800, 55}, {3600, 110}},
        // Sides below one point count as one point; the canvas is at least one point.
        {PDFCompressionLevel::Standard, {0.5, 0.25}, {1, 1}, {2, 2}},
        {PDFCompressionLevel::Standard, {qQNaN(), -5}, {1, 1}, {2, 2}},
    };
    for (const Row& row : rows) {
        const PDFCompressionService service = PDFCompressionService::forLevel(out, row.level);
        const QSizeF canvas = service.canvasSize(row.page);
        // A tolerance is needed because products such as 612 × 0.95 are not exact in binary.
        EXPECT_NEAR(canvas.width(), row.canvas.width(), 1e-9) << row.page.width();
        EXPECT_NEAR(canvas.height(), row.canvas.height(), 1e-9) << row.page.height();
        EXPECT_EQ(service.pixelSize(row.page), row.pixels) << row.page.width();
    }
    // The display scale is injectable: one pixel per point.
    EXPECT_EQ(PDFCompressionService(out, 0.75, 0.68, 1).pixelSize({612, 792}), QSize(459, 594));
}

TEST_F(PDFCompressionServiceTest, EveryPageBecomesOneJpegWithTheSourceBoxesAndTurn)
{
    const QString source = input(QStringLiteral("mixed.pdf"));
    // Each layout lists media box, crop box, turn and padding. Together they cover a box that does
    // not start at zero, sides above the 1800 point limit, sides below one point and all four
    // turns. The padding, 1,200,000 in total, makes the source large enough for each level to come
    // out smaller.
    const QList<TextPage> layouts = {
        // Letter with its origin at (100, 200), a small crop box and a quarter turn.
        {QRectF(100, 200, 612, 792), QRectF(150, 300, 200, 100), 90, 400000},
        {QRectF(0, 0, 5000, 3000), std::nullopt, 270, 400000},
        {QRectF(0, 0, 0.5, 0.5), std::nullopt, 0, 0},
        {QRectF(0, 0, 14400, 14400), std::nullopt, 180, 400000},
    };
    PDFTestFiles::writeTextPages(source, layouts);
    // Without text in the source, the check that the output has none would prove nothing.
    ASSERT_FALSE(selectableText(source).isEmpty());
    const QByteArray before = compressionDigest(source);

    for (const PDFCompressionLevel level : PDFCompressionLevels::allCases()) {
        SCOPED_TRACE(PDFCompressionLevels::rawValue(level).toStdString());
        const PDFCompressionService engine = service(level);
        QList<std::pair<qint64, qint64>> reports;
        PDFService::Control control;
        control.progress = [&](qint64 done, qint64 total) { reports.append({done, total}); };
        const PDFCompressionResult result = engine.compress(source, control);

        EXPECT_EQ(reports, (QList<std::pair<qint64, qint64>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
        ASSERT_TRUE(result.isSmaller());
        EXPECT_EQ(QFileInfo(result.outputPath).path(), outputs.path());
        // The name is the prefix and a UUID in capital hex digits, grouped 8-4-4-4-12.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^compressed-pdf-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.pdf$"))
                .match(QFileInfo(result.outputPath).fileName())
                .hasMatch())
            << result.outputPath.toStdString();
        EXPECT_EQ(result.originalSize, QFileInfo(source).size());
        EXPECT_EQ(result.outputSize, QFileInfo(result.outputPath).size());
        EXPECT_TRUE(selectableText(result.outputPath).isEmpty());

        // The pictures are the image writer's bytes for each whole media box, embedded as they are.
        WorkingCopyFolder scratch;
        const QString uncropped = scratch.newFilePath(QStringLiteral("check"), QStringLiteral("pdf"));
        // Drawing follows the crop box, so the first page would show only its 200 × 100 part. The
        // pictures to compare with are drawn from a copy without that limit.
        PDFService::writeUncroppedCopy(source, uncropped);
        QPdfDocument document;
        ASSERT_EQ(document.load(uncropped), QPdfDocument::Error::None);

        const QList<CompressedPage> pages = readCompressedPages(result.outputPath);
        ASSERT_EQ(pages.size(), layouts.size());
        for (int i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i);
            // The size comes from the media box before turning. The first page keeps the
            // proportions of 612 × 792 although it is turned by 90, because the turn stays a
            // /Rotate entry and does not swap the sides of the picture.
            const QSize pixels = engine.pixelSize(layouts[i].mediaBox.size());
            EXPECT_EQ(pages[i].mediaBox, layouts[i].mediaBox);
            EXPECT_EQ(pages[i].cropBox, layouts[i].cropBox);
            EXPECT_EQ(pages[i].rotate, layouts[i].rotate);
            EXPECT_EQ(pages[i].imageCount, 1);
            EXPECT_EQ(pages[i].filter, "/DCTDecode");
            EXPECT_EQ(pages[i].imageSize, pixels);
            // Drawing the page again must give the same bytes, so this also fails if the JPEG is
            // encoded a second time while it is put into the PDF.
            EXPECT_EQ(pages[i].imageBytes, engine.pageJpeg(document, i, pixels));
            EXPECT_EQ(QImage::fromData(pages[i].imageBytes, "JPEG").size(), pixels);
        }
        QFile::remove(result.outputPath);
    }
    // The Letter page at standard: 459 × 594 points at twice the density.
    EXPECT_EQ(service().pixelSize({612, 792}), QSize(918, 1188));
    EXPECT_EQ(compressionDigest(source), before);
}

TEST_F(PDFCompressionServiceTest, ACopyThatIsNotSmallerLeavesTheInputAsTheResult)
{
    // A tiny page: its picture is larger than the whole input.
    const QString tiny = input(QStringLiteral("tiny.pdf"));
    PDFTestFiles::writeTextPages(tiny, {TextPage{}});
    const PDFCompressionResult larger = service().compress(tiny);
    // The result names the input itself and gives its size twice, so a caller must be ready for an
    // outputPath outside the output folder.
    EXPECT_EQ(larger, (PDFCompressionResult{tiny, QFileInfo(tiny).size(), QFileInfo(tiny).size()}));
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(u' ').toStdString();

    // Find the output size of that page, then pad the input to exactly that size: the picture
    // does not change, so the copy comes out equal, which is not smaller either.
    const QString probe = input(QStringLiteral("probe.pdf"));
    PDFTestFiles::writeTextPages(probe, {TextPage{}});
    const PDFCompressionService unbounded(FileExportService(outputs.path()), 0.75, 0.68);
    qint64 copySize = 0;
    {
        // A run on a large input keeps its copy, whose size is what any input of this page gives.
        const QString padded = input(QStringLiteral("padded.pdf"));
        PDFTestFiles::writeTextPages(padded, {TextPage{QRectF(0, 0, 612, 792), std::nullopt, 0, 2000000}});
        const PDFCompressionResult kept = unbounded.compress(padded);
        ASSERT_TRUE(kept.isSmaller());
        copySize = kept.outputSize;
        QFile::remove(kept.outputPath);
    }
    const QString equal = input(QStringLiteral("equal.pdf"));
    int padding = int(copySize - QFileInfo(probe).size());
    for (int attempt = 0; attempt < 5 && padding > 0; ++attempt) {
        PDFTestFiles::writeTextPages(equal, {TextPage{QRectF(0, 0, 612, 792), std::nullopt, 0, padding}});
        // Padding can also cost a few bytes of structure, so the first file may miss the target.
        // Each round corrects by what is left: with a target of 20,000 bytes, a file of 20,012
        // lowers the padding by 12. At an exact hit the correction is 0.
        padding += int(copySize - QFileInfo(equal).size());
        if (QFileInfo(equal).size() == copySize)
            break;
    }
    ASSERT_EQ(QFileInfo(equal).size(), copySize);
    EXPECT_EQ(unbounded.compress(equal), (PDFCompressionResult{equal, copySize, copySize}));
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(u' ').toStdString();
}

TEST_F(PDFCompressionServiceTest, BadInputIsInvalidAndLeavesNothing)
{
    const QString good = input(QStringLiteral("good.pdf"));
    PDFTestFiles::writeTextPages(good, {TextPage{}, TextPage{}});
    ASSERT_TRUE(ImageTestFiles::writeText(input(QStringLiteral("text.pdf")), "not a PDF at all"));
    ASSERT_TRUE(QFile::copy(good, input(QStringLiteral("truncated.pdf"))));
    ASSERT_TRUE(ImageTestFiles::truncateFile(input(QStringLiteral("truncated.pdf")), 40));
    // Object 2 lists itself as its only child, so a plain walk down the page tree would never end.
    // The run has to refuse it instead of hanging.
    ASSERT_TRUE(ImageTestFiles::writeHandMadePdf(input(QStringLiteral("loop.pdf")),
                                                 {QStringLiteral("<< /Type /Catalog /Pages 2 0 R >>"),
                                                  QStringLiteral("<< /Type /Pages /Kids [2 0 R] /Count 1 >>")}));
    PDFTestFiles::write(input(QStringLiteral("none.pdf")), 0);
    PDFTestFiles::writeEncrypted(good, input(QStringLiteral("locked.pdf")), "open-me", "owner");
    using C = ProcessingError::Case;
    // A missing file counts as InvalidPDF here, the same as plain text or a broken page tree. A
    // document with no pages and one that needs a password each have their own case.
    for (const auto& [name, refusal] :
         {std::pair(QStringLiteral("text.pdf"), C::InvalidPDF),
          std::pair(QStringLiteral("truncated.pdf"), C::InvalidPDF),
          std::pair(QStringLiteral("loop.pdf"), C::InvalidPDF), std::pair(QStringLiteral("none.pdf"), C::EmptyPDF),
          std::pair(QStringLiteral("locked.pdf"), C::LockedPDF),
          std::pair(QStringLiteral("missing.pdf"), C::InvalidPDF)}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(compressionErrorCase([&] { service().compress(input(name)); }), refusal);
    }
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(u' ').toStdString();

    // Only restricted by an owner password: it opens, so it compresses.
    PDFTestFiles::writeEncrypted(good, input(QStringLiteral("restricted.pdf")), "", "owner", false);
    PDFCompressionResult restricted;
    ASSERT_NO_THROW(restricted = service().compress(input(QStringLiteral("restricted.pdf"))));
    EXPECT_EQ(PDFTestFiles::pageCount(restricted.outputPath), 2);
}

TEST_F(PDFCompressionServiceTest, APageThatDoesNotDrawFailsTheRun)
{
    const QString good = input(QStringLiteral("good.pdf"));
    PDFTestFiles::writeTextPages(good, {TextPage{}});
    QPdfDocument document;
    ASSERT_EQ(document.load(good), QPdfDocument::Error::None);
    // No page 2: the run fails instead of leaving the page out.
    EXPECT_EQ(compressionErrorCase([&] {
                  service().pageJpeg(document, 1, {10, 10});
              }),
              ProcessingError::Case::InvalidPDF);

    const PDFService pdf{FileExportService(outputs.path())};
    QList<PDFImagePage> pages;
    for (int i = 0; i < 3; ++i) {
        PDFImagePage page{{QRectF(0, 0, 10, 10), std::nullopt, 0}, QSize(4, 4), {}};
        // The picture is supplied by a callback, so the failure happens inside writeImagePages.
        // Index 1 sits between two good pages: the error must reach the caller, and no file with
        // just the other two may remain. The index is captured by value because the callback runs
        // after the loop has ended.
        page.jpeg = [i]() -> QByteArray {
            if (i == 1)
                throw ProcessingError::invalidPDF();
            QImage white(4, 4, QImage::Format_RGB32);
            white.fill(Qt::white);
            return ImageFileWriter::encode(white, StillImageFormat::Jpeg, 80);
        };
        pages << page;
    }
    EXPECT_EQ(compressionErrorCase([&] { pdf.writeImagePages(pages, QStringLiteral("compressed-pdf")); }),
              ProcessingError::Case::InvalidPDF);
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(u' ').toStdString();
}

TEST_F(PDFCompressionServiceTest, CancellingOrAFullDiskLeavesNothing)
{
    const QString source = input(QStringLiteral("three.pdf"));
    PDFTestFiles::writeTextPages(source, QList<TextPage>(3, TextPage{QRectF(0, 0, 612, 792), std::nullopt, 0, 300000}));
    PDFService::Control control;
    control.progress = [&](qint64 done, qint64) {
        // The cancel comes from inside the progress callback at the first of three pages, so the
        // run is stopped in the middle and has to drop the work it has done.
        if (done == 1)
            control.cancel.cancel();
    };
    EXPECT_THROW(service().compress(source, control), OperationCancelled);
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(u' ').toStdString();

    // A full disk: the write error, and no cut-off file that looks finished. The limit is set
    // in this process (a forked child could not draw pages: the PDF library is not fork-safe).
    std::optional<ProcessingError::Case> failure;
    // The limit of 16,384 bytes is small enough that a write fails during the run. The error is
    // caught inside the callback, so it does not leave the helper while the limit is set. With no
    // error, failure stays unset and the comparison below fails.
    runInProcessWithFileSizeLimit(16 * 1024, [&] {
        try {
            service().compress(source);
        } catch (const ProcessingError& error) {
            failure = error.errorCase();
        }
    });
    EXPECT_EQ(failure, ProcessingError::Case::UnableToWrite);
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(u' ').toStdString();
}
