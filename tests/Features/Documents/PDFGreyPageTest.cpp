// Every PDF writer that embeds pictures, fed grey and colour pictures of the kinds found on disks:
// each written page is rendered by a second reader (poppler) and compared with the picture.

#include "Core/Services/ImageConversionService.h"
#include "Core/Services/JpegCodec.h"
#include "Core/Services/PDFPageRenderer.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Documents/PDFService.h"
#include "Features/Documents/ScanOCRModel.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <functional>

namespace PDFGreyPageTestCases {

// A grey page with structure across its whole width and height: a gradient, a dark block at the
// top left and a diagonal stroke. Three squeezed copies of it differ from it everywhere.
QImage greyPage(int width, int height)
{
    QImage page(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        // Rows are reached through scanLine because Qt pads them to a multiple of four bytes, so y
        // times width is not a row's offset. The ramp runs from 60 at the left edge to 240 at the
        // right: for width 1000, x = 999 gives 60 + 180 × 999 / 999. The lower bound of 1 avoids
        // dividing by zero on a page one pixel wide.
        uchar* row = page.scanLine(y);
        for (int x = 0; x < width; ++x)
            row[x] = uchar(60 + 180 * x / std::max(1, width - 1));
    }
    QPainter painter(&page);
    painter.fillRect(QRect(0, 0, width / 3, height / 4), QColor(20, 20, 20));
    // The stroke grows with the page so that it survives scaling down: 10 pixels at width 1000, 20
    // at 2000, and never fewer than 4.
    painter.setPen(QPen(QColor(0, 0, 0), std::max(4, width / 100)));
    painter.drawLine(0, height - 1, width - 1, 0);
    return page;
}

// Mean difference of the grey values of two pictures, the first scaled to the second's size.
double meanGreyDifference(const QImage& truth, const QImage& rendered)
{
    // The comparison happens on the rendered picture's grid, and smooth scaling averages pixels
    // much as a renderer does. Converting both to RGB32 lets qGray read grey and colour pictures
    // alike.
    const QImage a = truth.scaled(rendered.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    const QImage b = rendered.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    // The result is on the 0 to 255 scale. Going through double keeps the pixel count from
    // overflowing an int, and an empty picture gives 0 / 0, which is not a number and fails any
    // EXPECT_LT.
    return sum / (double(b.width()) * b.height());
}

// The declared colour space of each image on the pages, and whether each JPEG among them holds
// the channels its colour space names.
struct DeclaredImage {
    QByteArray colorSpace;
    // Stays true for pictures stored with another filter, as their bytes are not decoded here.
    bool channelsMatch = true;
};

// Reads the finished file with qpdf, independently of the code that wrote it. The list follows
// page order, so with one picture per page an index in the list is also the page index.
QList<DeclaredImage> declaredImages(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    QList<DeclaredImage> images;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        for (auto& [name, image] : page.getImages()) {
            QPDFObjectHandle dict = image.getDict();
            DeclaredImage declared;
            // getName expects the colour space to be a plain name and not an array. The name keeps
            // its leading slash, so the comparisons spell it as "/DeviceGray".
            declared.colorSpace = QByteArray::fromStdString(dict.getKey("/ColorSpace").getName());
            if (dict.getKey("/Filter").isNameAndEquals("/DCTDecode")) {
                // The raw stream is taken before any decoding. Under DCTDecode those bytes are a
                // complete JPEG file, which Qt can read on its own.
                const auto raw = image.getRawStreamData();
                const QImage decoded = QImage::fromData(
                    QByteArray(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize())), "JPEG");
                // Qt's JPEG reader returns Grayscale8 for a one-channel file and a colour format
                // for three channels. The two sides agree when both say grey or neither does: grey
                // bytes declared as /DeviceRGB give true == false, a mismatch.
                const bool grey = decoded.format() == QImage::Format_Grayscale8;
                declared.channelsMatch = grey == (declared.colorSpace == "/DeviceGray");
            }
            images << declared;
        }
    }
    return images;
}

// Pictures and written documents live in separate folders, so a listing of the output folder shows
// just what the writers left there.
class PDFGreyPageTest : public ::testing::Test {
protected:
    QTemporaryDir inputs;
    QTemporaryDir outputs;
    // Must stay below outputs, because members are initialised in order of declaration and this
    // one reads that folder's path.
    FileExportService exporter{outputs.path()};

    QString input(const QString& name) const { return inputs.filePath(name); }
};

// Runs five writers over six kinds of picture, 30 documents in all. Each is checked twice: the
// declared channels against the embedded bytes, and the rendered page against the picture it was
// made from.
TEST_F(PDFGreyPageTest, EveryWriterDeclaresTheChannelsItWritesAndThePageRendersAsThePicture)
{
    // The format converter gets its PDF maker from outside, so PDFService's has to be installed
    // before the converter is asked for a PDF. The last line of the test replaces it with an empty
    // one, as the setting is not tied to this fixture.
    PDFService::installImagePDFMaker();
    const QImage grey = greyPage(1000, 1400);
    const QImage wideGrey = greyPage(2000, 600);
    // Colour ramps and a block: smooth enough for a JPEG at the sharing quality.
    QImage colour(600, 400, QImage::Format_RGB32);
    // Red rises from left to right and blue from top to bottom, both from 40 to 239 (40 + 200 ×
    // 599 / 600 in whole numbers), while green stays at 120.
    for (int y = 0; y < colour.height(); ++y)
        for (int x = 0; x < colour.width(); ++x)
            colour.setPixel(x, y, qRgb(40 + 200 * x / colour.width(), 120, 40 + 200 * y / colour.height()));
    // The painter is a temporary and ends with this statement, so the picture is finished before
    // it is saved below.
    QPainter(&colour).fillRect(QRect(50, 50, 150, 100), QColor(20, 160, 40));
    // Makes the 40 leftmost of 300 columns fully transparent. The pixels there are black with zero
    // alpha, so a writer that just dropped the alpha would show a black band.
    QImage greyAlpha = grey.scaled(300, 420).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < greyAlpha.height(); ++y)
        for (int x = 0; x < 40; ++x)
            greyAlpha.setPixel(x, y, qRgba(0, 0, 0, 0));
    // Transparent parts should appear as the white of the paper, so the picture to compare with is
    // the same one painted over white.
    const QImage greyAlphaTruth = [&] {
        QImage white(greyAlpha.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        QPainter(&white).drawImage(0, 0, greyAlpha);
        return white;
    }();

    // The truth is what the page should look like, which is not always what the file holds: for
    // the picture with alpha the two differ.
    struct Kind {
        const char* name;
        QString file;
        QImage truth;
    };
    // The saves below address these entries by index, so a new kind has to go at the end or the
    // indices must move with it.
    const QList<Kind> kinds = {
        {"grey PNG", input(QStringLiteral("grey.png")), grey},
        {"16-bit grey PNG", input(QStringLiteral("grey16.png")), grey.convertToFormat(QImage::Format_Grayscale16)},
        {"grey TIFF", input(QStringLiteral("grey.tif")), grey},
        {"wide grey JPEG", input(QStringLiteral("wide-grey.jpg")), wideGrey},
        {"grey PNG with alpha", input(QStringLiteral("grey-alpha.png")), greyAlphaTruth},
        {"colour JPEG", input(QStringLiteral("colour.jpg")), colour},
    };
    ASSERT_TRUE(grey.save(kinds[0].file, "PNG"));
    ASSERT_TRUE(kinds[1].truth.save(kinds[1].file, "PNG"));
    ASSERT_TRUE(grey.save(kinds[2].file, "TIFF"));
    ASSERT_TRUE(wideGrey.save(kinds[3].file, "JPEG", 95));
    ASSERT_TRUE(greyAlpha.save(kinds[4].file, "PNG"));
    ASSERT_TRUE(colour.save(kinds[5].file, "JPEG", 95));

    using Q = ImagePDFLayout::Quality;
    const PDFService service(exporter);
    // Brings the different interfaces to one shape: a picture goes in, the path of the written PDF
    // comes out. The functions capture the service and the exporter by reference and are called
    // only within this test.
    struct Writer {
        const char* name;
        std::function<QString(const Kind&)> write;
    };
    const QList<Writer> writers = {
        {"image to PDF, sharing",
         [&](const Kind& kind) {
             return service.makePDF({kind.file}, {ImagePDFLayout::Paper::Original, 0, Q::SuitableForSharing});
         }},
        {"image to PDF, balanced on A4",
         [&](const Kind& kind) {
             return service.makePDF({kind.file}, {ImagePDFLayout::Paper::A4, 0, Q::Balanced});
         }},
        {"image to PDF, original",
         [&](const Kind& kind) {
             return service.makePDF({kind.file}, {ImagePDFLayout::Paper::Original, 0, Q::Original});
         }},
        {"format converter",
         [&](const Kind& kind) { return ImageConversionService(exporter).convert(kind.file, ImageOutputFormat::Pdf); }},
        {"scanner's page writer",
         [&](const Kind& kind) {
             // The scanner's filters hand over grey pictures as Grayscale8.
             const QImage page = kind.truth.allGray() ? kind.truth.convertToFormat(QImage::Format_Grayscale8)
                                                      : kind.truth.convertToFormat(QImage::Format_RGB32);
             // The folder is shared by the six runs of this writer; mkpath also succeeds when it
             // already exists.
             const QString root = inputs.filePath(QStringLiteral("scan"));
             QDir().mkpath(root);
             return ScanOCRModel::writePDF({page}, exporter, root);
         }},
    };

    for (const Writer& writer : writers) {
        for (const Kind& kind : kinds) {
            // Adds the writer and the kind of picture to any failure message from inside the loop.
            SCOPED_TRACE(std::string(writer.name) + " × " + kind.name);
            const QString pdf = writer.write(kind);
            for (const DeclaredImage& image : declaredImages(pdf)) {
                EXPECT_TRUE(image.channelsMatch) << image.colorSpace.constData();
                // allGray looks at pixel values and not at the format, so the flattened alpha
                // picture counts as grey too. It is left out because its colour space is not fixed
                // here, only that bytes and declaration agree.
                if (kind.truth.allGray() && std::string(kind.name) != "grey PNG with alpha") {
                    EXPECT_EQ(image.colorSpace, "/DeviceGray");
                }
            }
            const std::optional<QSizeF> pageSize = PDFRenderableDocument::open(pdf)->pageSize(0);
            ASSERT_TRUE(pageSize);
            // On A4 the picture is centred on white: only its own rectangle is compared.
            const QSize box = QSize(600, 600 * pageSize->height() / pageSize->width());
            // The box has the page's proportions, so nothing is stretched: A4 at 595 by 842 points
            // gives 600 by about 849 pixels.
            const std::optional<QImage> rendered = PDFPageRenderer::render(pdf, 0, box);
            ASSERT_TRUE(rendered);
            const QRectF placed = PDFService::fittedRect(*pageSize, 0, kind.truth.size());
            const double scale = rendered->width() / pageSize->width();
            // Rounds inward to whole pixels, so edge pixels blended with the white around them
            // stay out. A span from 10.2 to 20.7 becomes columns 11 to 19: the left end rounds up,
            // the right end rounds down to 20, and one more comes off because a QRect built from
            // two points includes the second.
            const QRect picture(
                QPoint(int(std::ceil(placed.left() * scale)), int(std::ceil(placed.top() * scale))),
                QPoint(int(std::floor(placed.right() * scale)) - 1, int(std::floor(placed.bottom() * scale)) - 1));
            // A mean of 6 out of 255 leaves room for JPEG loss and resampling, but not for a page
            // that is misplaced or repeated.
            EXPECT_LT(meanGreyDifference(kind.truth, rendered->copy(picture)), 6.0);
        }
    }
    ImageConversionService::installPDFMaker({});
}

TEST_F(PDFGreyPageTest, SuppliedPagesDeclareTheirChannelsAndBytesOfOtherChannelsFailTheWrite)
{
    const QImage grey = greyPage(300, 400);
    const QByteArray greyJpeg = JpegCodec::encode(grey, 90);
    // The same grey picture, encoded with three channels. Both files look alike, so only the
    // channel count sets them apart.
    const QByteArray colourJpeg = JpegCodec::encode(grey.convertToFormat(QImage::Format_RGB32), 90);
    const PDFService service(exporter);
    // The declared component count is passed apart from the bytes, which lets the last part of the
    // test make them disagree. The media box gives one point per pixel.
    const auto page = [&](const QByteArray& bytes, int components) {
        PDFImagePage image;
        image.geometry.mediaBox = QRectF(0, 0, 300, 400);
        image.pixelSize = grey.size();
        image.components = components;
        // The page holds a function that supplies the bytes. It captures them by value, so it does
        // not depend on the argument, which is gone once this lambda returns.
        image.jpeg = [bytes] { return bytes; };
        return image;
    };

    const QString pdf = service.writeImagePages({page(greyJpeg, 1), page(colourJpeg, 3)}, QStringLiteral("pages"));
    const QList<DeclaredImage> images = declaredImages(pdf);
    // Stops the test here if the count is off, since the lines below index both entries.
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].colorSpace, "/DeviceGray");
    EXPECT_EQ(images[1].colorSpace, "/DeviceRGB");
    for (int index : {0, 1}) {
        const std::optional<QImage> rendered = PDFPageRenderer::render(pdf, index, grey.size());
        ASSERT_TRUE(rendered);
        EXPECT_LT(meanGreyDifference(grey, *rendered), 6.0) << index;
    }

    // Grey bytes under a colour declaration are never written.
    const QStringList before = QDir(outputs.path()).entryList(QDir::Files | QDir::Hidden);
    try {
        service.writeImagePages({page(greyJpeg, 3)}, QStringLiteral("pages"));
        // Reached only when the call returns normally. An exception of another type is not caught
        // here, and gtest reports it as a failure.
        ADD_FAILURE() << "grey bytes written as RGB";
    } catch (const ProcessingError& error) {
        EXPECT_EQ(error.errorCase(), ProcessingError::Case::UnableToWrite);
    }
    // Hidden files are listed as well, so a leftover temporary file whose name starts with a dot
    // would show up too.
    EXPECT_EQ(QDir(outputs.path()).entryList(QDir::Files | QDir::Hidden), before);
}

} // namespace PDFGreyPageTestCases
