/*
 * Checks how barcodes and document keywords are detected in photos, using images drawn on the spot
 * so that the expected answer is known. Small helpers paint text, a barcode or a plain landscape
 * onto a square canvas, and the tests pass the result to the detector and read the two flags it
 * returns. Keyword matching and text recognition are also tested on their own, which helps tell a
 * reading error from a matching error. The last tests run the detector on several threads and with
 * language data replaced for a limited scope, where the threads must be joined before that scope
 * ends.
 */
#include "Features/Organization/PhotoLibrary/PhotoSceneSignals.h"
#include "Support/LanguageDataOverride.h"

#include <QFont>
#include <QFuture>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>

namespace {

namespace Detector = PhotoSceneSignalDetector;

// The barcode areas and text positions below are fixed pixel values chosen within this side, so a
// smaller value would push them off the canvas.
constexpr int kThumbnailSide = 720;

QImage blankThumbnail()
{
    QImage image(kThumbnailSide, kThumbnailSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// A barcode as ZXing's own writer makes it, drawn with hard edges into the given area. The light
// modules are white, or left transparent.
void drawBarcode(QImage& target, ZXing::BarcodeFormat format, const std::string& contents, const QRect& area,
                 QRgb light = qRgb(255, 255, 255))
{
    // The margin keeps the empty border that barcode readers need around a symbol. The matrix may
    // differ in size from the request; drawing it into the area below scales it to fit.
    const ZXing::BitMatrix matrix =
        ZXing::MultiFormatWriter(format).setMargin(10).encode(contents, area.width(), area.height());
    // The format needs an alpha channel, or transparent light modules would be lost before they
    // are drawn.
    QImage symbol(matrix.width(), matrix.height(), QImage::Format_ARGB32);
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x)
            symbol.setPixel(x, y, matrix.get(x, y) ? qRgb(0, 0, 0) : light);
    }
    // No smoothing hint is set, so any scaling keeps module edges hard instead of blending them
    // into gray.
    QPainter painter(&target);
    painter.drawImage(area, symbol);
}

// Dark text at a legible size, one line under the other, on a white page.
void drawLines(QImage& target, const QStringList& lines, const QString& family, int top)
{
    QPainter painter(&target);
    QFont font(family);
    // A pixel size keeps the text equally large whatever the screen resolution, which recognition
    // results would otherwise depend on.
    font.setPixelSize(44);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    for (const QString& line : lines) {
        // The point is the baseline of the text, not its top, so the letters rise above the given
        // y. Steps of 80 leave clear space between lines of 44-pixel text.
        painter.drawText(QPoint(40, top), line);
        top += 80;
    }
}

QImage page(const QStringList& lines, const QString& family = QStringLiteral("DejaVu Sans"))
{
    QImage image = blankThumbnail();
    drawLines(image, lines, family, 200);
    return image;
}

// Sky, a sun and a hill: soft shapes with no text and no code in them.
QImage landscape()
{
    QImage image(kThumbnailSide, kThumbnailSide, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kThumbnailSide);
    sky.setColorAt(0, QColor(90, 150, 230));
    sky.setColorAt(1, QColor(230, 240, 250));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 210, 80));
    painter.drawEllipse(QPoint(520, 180), 90, 90);
    painter.setBrush(QColor(60, 140, 70));
    // The ellipse spans x from -200 to 900 and y from 430 to 1030, so only its curved top shows
    // and it fills the bottom of the picture.
    painter.drawEllipse(QRect(-200, 430, 1100, 600));
    return image;
}

QImage invoiceWithBarcode()
{
    QImage image = blankThumbnail();
    drawLines(image, {QStringLiteral("INVOICE")}, QStringLiteral("DejaVu Sans"), 120);
    // The code covers y from 300 to 620, well below the heading's baseline at 120. Its contents do
    // not include the word invoice, so the text signal has to come from the heading.
    drawBarcode(image, ZXing::BarcodeFormat::QRCode, "INV-2024-0042", QRect(360, 300, 320, 320));
    return image;
}

TEST(PhotoSceneSignalsTest, KeywordContainmentIsPlainSubstringSearch)
{
    // Longer words count when they contain a keyword, as receipts contains receipt, while a space
    // inside a keyword breaks the match.
    const struct {
        QString text;
        bool hit;
    } cases[] = {
        {QStringLiteral("order invoice 2024"), true},
        {QStringLiteral("tracking no."), true},
        {QStringLiteral("receipts"), true},
        {QStringLiteral("identity card"), true},
        {QStringLiteral("顺丰快递 单号"), true},
        {QStringLiteral("居民身份证"), true},
        {QStringLiteral("我的订单"), true},
        {QStringLiteral("运单号"), true},
        {QStringLiteral("取件码 1234"), true},
        {QStringLiteral("增值税发票"), true},
        {QStringLiteral("收据"), true},
        // "order" is not a keyword, only its Chinese counterpart is.
        {QStringLiteral("order"), false},
        {QStringLiteral("happy birthday"), false},
        {QStringLiteral("快 递"), false},
        {QString(), false},
        // The caller lower-cases first; the test itself does not.
        {QStringLiteral("INVOICE"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Detector::containsDocumentKeyword(c.text), c.hit) << c.text.toStdString();

    const QStringList expected = {QStringLiteral("发票"),     QStringLiteral("快递"),    QStringLiteral("运单"),
                                  QStringLiteral("取件"),     QStringLiteral("身份证"),  QStringLiteral("收据"),
                                  QStringLiteral("订单"),     QStringLiteral("invoice"), QStringLiteral("receipt"),
                                  QStringLiteral("tracking"), QStringLiteral("identity")};
    // Lists compare element by element, so this pins the order of the keywords as well as the set.
    EXPECT_EQ(Detector::documentKeywords(), expected);
}

TEST(PhotoSceneSignalsTest, NullAndTinyImagesHaveNoSignals)
{
    QImage tiny(2, 2, QImage::Format_RGB32);
    tiny.fill(Qt::black);
    // The width in the failure messages tells the two images apart: 0 for the null one, 2 for the
    // tiny one.
    for (const QImage& image : {QImage(), tiny}) {
        const PhotoSceneSignals found = Detector::detect(image);
        EXPECT_FALSE(found.hasQRCode) << image.width();
        EXPECT_FALSE(found.hasDocumentText) << image.width();
        EXPECT_TRUE(Detector::recognizedText(image).isEmpty()) << image.width();
    }
}

TEST(PhotoSceneSignalsTest, AnyBarcodeSymbologyCounts)
{
    // hasQRCode is expected for the EAN-13 symbol too, so the flag means a barcode of either kind
    // here. The last EAN digit is a check digit: the first twelve, weighted 1 and 3 in turn, sum
    // to 83, and 7 brings that to 90. Changing a digit means recomputing it.
    const struct {
        const char* name;
        ZXing::BarcodeFormat format;
        std::string contents;
        QRect area;
    } cases[] = {
        {"qr", ZXing::BarcodeFormat::QRCode, "https://example.org/parcel/8812", QRect(160, 160, 400, 400)},
        {"ean-13", ZXing::BarcodeFormat::EAN13, "5901234123457", QRect(110, 260, 500, 200)},
    };
    for (const auto& c : cases) {
        QImage image = landscape();
        drawBarcode(image, c.format, c.contents, c.area);
        const PhotoSceneSignals found = Detector::detect(image);
        EXPECT_TRUE(found.hasQRCode) << c.name;
        EXPECT_FALSE(found.hasDocumentText) << c.name;
    }

    // Black modules on a transparent canvas: transparency reads as paper, not as black ink.
    QImage sticker(kThumbnailSide, kThumbnailSide, QImage::Format_ARGB32);
    // Canvas and light modules are both black with zero alpha. Dropping the alpha channel would
    // turn the whole image black and leave no symbol to find.
    sticker.fill(Qt::transparent);
    drawBarcode(sticker, ZXing::BarcodeFormat::QRCode, "sticker", QRect(160, 160, 400, 400), qRgba(0, 0, 0, 0));
    EXPECT_TRUE(Detector::detect(sticker).hasQRCode) << "transparent";
}

TEST(PhotoSceneSignalsTest, DocumentTextNeedsAKeyword)
{
    const struct {
        const char* name;
        QImage image;
        bool hit;
    } cases[] = {
        {"order invoice", page({QStringLiteral("Order INVOICE 2024")}), true},
        {"order only", page({QStringLiteral("order")}), false},
        {"tracking", page({QStringLiteral("Tracking No.")}), true},
        {"express delivery", page({QStringLiteral("快递单号 8812")}, QStringLiteral("Noto Sans CJK SC")), true},
    };
    for (const auto& c : cases) {
        const PhotoSceneSignals found = Detector::detect(c.image);
        // The streamed message is evaluated only when the check fails, so the second recognition
        // costs nothing in a passing run.
        EXPECT_EQ(found.hasDocumentText, c.hit)
            << c.name << ": read \"" << Detector::recognizedText(c.image).toStdString() << '"';
        EXPECT_FALSE(found.hasQRCode) << c.name;
    }
}

TEST(PhotoSceneSignalsTest, RecognizedTextIsJoinedAndLowerCased)
{
    const QString text =
        Detector::recognizedText(page({QStringLiteral("Order INVOICE"), QStringLiteral("Tracking No.")}));
    // The two drawn lines come back joined by a single space, and the capitals are lowered, which
    // the case-sensitive keyword search depends on.
    EXPECT_EQ(text, QStringLiteral("order invoice tracking no."));
}

TEST(PhotoSceneSignalsTest, PhotoWithoutCodeOrTextHasNoSignals)
{
    const PhotoSceneSignals found = Detector::detect(landscape());
    EXPECT_FALSE(found.hasQRCode);
    EXPECT_FALSE(found.hasDocumentText);
}

// Three worker threads recognise at the same moment, each with its own engine, and agree.
TEST(PhotoSceneSignalsTest, BarcodeAndInvoiceAreBothFoundFromConcurrentThreads)
{
    constexpr int kThreads = 3;
    const QImage image = invoiceWithBarcode();
    QThreadPool pool;
    // The pool needs a thread for every task. With fewer, the tasks already running would wait at
    // the latch for one that can never start, and the test would hang.
    pool.setMaxThreadCount(kThreads);
    std::latch allStarted(kThreads);
    QList<QFuture<PhotoSceneSignals>> runs;
    for (int i = 0; i < kThreads; ++i) {
        runs.append(QtConcurrent::run(&pool, [&allStarted, image] {
            allStarted.arrive_and_wait();
            return Detector::detect(image);
        }));
    }
    for (QFuture<PhotoSceneSignals>& run : runs) {
        // result() blocks until its task is done, so the latch, captured by reference, outlives
        // each use of it.
        const PhotoSceneSignals found = run.result();
        EXPECT_TRUE(found.hasQRCode);
        EXPECT_TRUE(found.hasDocumentText);
    }
}

TEST(PhotoSceneSignalsTest, EachSceneReadsOnlyItsOwnSignal)
{
    const QImage image = invoiceWithBarcode();
    // The image carries both signals, so a false flag here shows that the other one was left out
    // and not that it was absent.
    const PhotoSceneSignals codes = Detector::detect(image, Detector::Wanted::barcode);
    EXPECT_TRUE(codes.hasQRCode);
    EXPECT_FALSE(codes.hasDocumentText);
    const PhotoSceneSignals text = Detector::detect(image, Detector::Wanted::documentText);
    EXPECT_FALSE(text.hasQRCode);
    EXPECT_TRUE(text.hasDocumentText);
    EXPECT_EQ(Detector::detect(landscape(), Detector::Wanted::barcode).hasQRCode, false);
    EXPECT_EQ(Detector::detect(QImage(), Detector::Wanted::documentText).hasDocumentText, false);
}

// Two fresh threads set up engines from an empty data folder: barcodes are still read, the text signal
// stays off, and the problem is logged once however many threads meet it.
TEST(PhotoSceneSignalsTest, MissingLanguageDataKeepsBarcodesAndWarnsOnce)
{
    QTemporaryDir emptyData;
    ASSERT_TRUE(emptyData.isValid());
    const QImage image = invoiceWithBarcode();
    // Declared outside the block so the results can be read after the override has ended. Each
    // thread writes its own element, so no lock is needed.
    PhotoSceneSignals found[2];
    {
        const LanguageDataOverride override(emptyData.path());
        std::thread first([&] { found[0] = Detector::detect(image); });
        std::thread second([&] { found[1] = Detector::detect(image); });
        // Both joins come before the warning count is read and before the override is destroyed,
        // so both detections run entirely against the empty folder.
        first.join();
        second.join();
        EXPECT_EQ(LanguageDataOverride::unavailableWarnings(), 1);
    }
    for (const PhotoSceneSignals& result : found) {
        EXPECT_TRUE(result.hasQRCode);
        EXPECT_FALSE(result.hasDocumentText);
    }
}

// With only the English data the engine still works, and the missing Chinese data is reported.
TEST(PhotoSceneSignalsTest, MissingChineseDataStillReadsEnglishAndWarns)
{
    QTemporaryDir englishOnly;
    ASSERT_TRUE(englishOnly.isValid());
    // A symbolic link can be created even when its target does not exist, so this confirms the
    // link and not the data behind it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata"),
                            englishOnly.filePath(QStringLiteral("eng.traineddata"))));
    PhotoSceneSignals found;
    {
        const LanguageDataOverride override(englishOnly.path());
        std::thread worker([&] { found = Detector::detect(page({QStringLiteral("Order INVOICE 2024")})); });
        worker.join();
        // The two counters are separate: having one of the languages counts as partial, not as
        // unavailable. The keyword invoice is English, so the text signal is still expected.
        EXPECT_EQ(LanguageDataOverride::unavailableWarnings(), 0);
        EXPECT_EQ(LanguageDataOverride::partialWarnings(), 1);
    }
    EXPECT_TRUE(found.hasDocumentText);
}

} // namespace
