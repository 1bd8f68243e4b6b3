// The watermark and redaction tools, one measure per process. Driven by bench/privacy-tools-vs-tools.sh:
//   --generate=FILE --width=W --height=H      writes a test photo (JPEG)
//   --screenshot=FILE                         writes a 1080 × 2340 phone screenshot (PNG) with a phone,
//       an e-mail, an ID and a card line, a QR code and a face
//   --watermark=FOLDER --out=FOLDER           marks every JPEG of FOLDER, tiled, through the tool's batch
//   --magick-args=FILE --photo=PHOTO --out=JPG --font=FONTFILE
//       writes, one per line, the ImageMagick arguments that draw the same tiled mark on PHOTO with
//       -annotate (one per copy, the same font, size, turn and colour) and save it at quality 90, 4:4:4
//   --detect=FILE --detector=text|faces|codes [--whole]
//       the detector on the decoded picture (decode and the engines' set-up not timed); with --whole
//       no warm-up either, for a process timed whole from outside beside a peer command
//   --redact=FILE --out=FOLDER --boxes=N       an export of FILE with N blurred boxes
//   --match=N                                  the sensitive-text matcher over N recognised lines
//       (with their words), as detection searches every line of a screenshot
//   --stall=FILE                               the longest GUI-thread event while a slider of the
//       watermark screen and a box of the redaction screen are dragged over FILE
// Given no arguments, runs a small default case in a scratch folder.
#include "BenchScratch.h"
#include "BenchTimedApplication.h"
#include "BenchWait.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/MarkupFont.h"
#include "Features/Conversion/QRCode/QRCodeHardSet.h"
#include "Features/Enhancement/Privacy/ImageWatermarkModel.h"
#include "Features/Enhancement/Privacy/ImageWatermarkPrivacyView.h"
#include "Features/Enhancement/Privacy/ImageWatermarkService.h"
#include "Features/Enhancement/Privacy/PrivacyRedactionModel.h"
#include "Features/Enhancement/Privacy/PrivacyRedactionService.h"
#include "Features/Enhancement/Privacy/PrivacyRedactionView.h"
#include "Features/Enhancement/Privacy/RedactionCanvas.h"
#include "Features/Enhancement/Privacy/SensitiveTextMatcher.h"
#include "Support/DrawnFace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <sys/resource.h>

namespace {

// Linux gives ru_maxrss in KiB, so 204800 becomes 200 MiB. The value is the high-water mark of the
// whole process and does not fall again: work done before a bench starts its clock counts too, and
// two benches in one process would share the larger peak.
double privacyPeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// One style serves both watermarkBench and writeMagickArguments, so the tool and its peer draw the
// same text at the same spacing. The opacity is written a second time in the rgba argument of
// writeMagickArguments; change both together.
ImageWatermarkStyle benchStyle()
{
    ImageWatermarkStyle style;
    style.content = QStringLiteral("仅供身份核验使用 For ID check only");
    style.corner = ImageWatermarkCorner::tiled;
    style.opacity = 0.85;
    style.density = 1.0;
    return style;
}

// The six text lines are placed 110 pixels apart, from y = 120 to y = 120 + 5 × 110 = 670, which
// leaves the area from y = 900 down for the face and the code. The result is a process exit code:
// 1 if the PNG could not be saved.
int writeScreenshot(const QString& path)
{
    QImage shot(1080, 2340, QImage::Format_RGB32);
    shot.fill(QColor(246, 246, 246));
    MarkupFont::makeDrawable(shot);
    QPainter painter(&shot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    const QStringList lines{QStringLiteral("联系电话 13812345678"),        QStringLiteral("今天天气不错，晚上见"),
                            QStringLiteral("Mail: zhang.wei@example.com"), QStringLiteral("身份证 110105194912310021"),
                            QStringLiteral("Card 6222021234567890123"),    QStringLiteral("订单金额 ¥ 268.00")};
    for (int i = 0; i < lines.size(); ++i)
        MarkupFont::drawLines(painter, lines[i], QPointF(60, 120 + i * 110), 44);
    painter.drawImage(QPointF(60, 900), drawnFace(520, 0.6));
    painter.drawImage(QPointF(640, 1000), QRCodeHardSet::codePicture("https://example.com/pay?id=42", 10, 0, 255));
    // Painting is ended explicitly because the painter would otherwise still be active on the
    // image while it is being saved.
    painter.end();
    return shot.save(path, "PNG") ? 0 : 1;
}

// QDir matches name filters without regard to case, so IMG.JPG is taken but photo.jpeg is not.
// Subfolders are not entered, which lets the default case put its output in a folder inside the
// input folder. Sorting by name keeps the order the same from run to run.
QStringList jpegsIn(const QString& folder)
{
    QStringList paths;
    for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        paths << info.absoluteFilePath();
    return paths;
}

// The clock starts after the folder is listed and covers the whole batch export. Success means as
// many files written as read; an empty folder therefore prints 0 photos and returns 0.
int watermarkBench(const QString& folder, const QString& out)
{
    const QStringList inputs = jpegsIn(folder);
    QElapsedTimer clock;
    clock.start();
    const QStringList written = ImageWatermarkService(FileExportService(out)).exportFiles(inputs, benchStyle());
    std::printf("tolvane watermark: %lld photos in %.0f ms, peak %.0f MiB\n", qlonglong(written.size()),
                clock.nsecsElapsed() / 1e6, privacyPeakMegabytes());
    return written.size() == inputs.size() ? 0 : 1;
}

// Takes font size, text box and tile positions from the same service functions the tool offers,
// then turns each tile into a position -annotate understands. Each argument takes one line of the
// file. Returns 1 if the photo's size cannot be read or the file cannot be opened.
int writeMagickArguments(const QString& file, const QString& photo, const QString& out, const QString& fontFile)
{
    const std::optional<QSize> size = ImageFileRenderer::uprightPixelSize(photo);
    if (!size)
        return 1;
    const ImageWatermarkStyle style = benchStyle();
    const QString text = ImageWatermarkService::markText(style.content);
    const double fontSize = ImageWatermarkService::fontSize(size->width(), style.corner);
    const QSizeF textSize = MarkupFont::textSize(text, fontSize);
    // Tile origins are top-left corners of the text box, but -annotate places the start of the
    // baseline. The ascent bridges the two.
    const double ascent = QFontMetricsF(MarkupFont::font(fontSize)).ascent();
    QTransform turn;
    // The turn is about the picture's top-left corner, with no translation. The peer's 330x330 is
    // written out by hand below, so a change of rotationDegrees has to be repeated there.
    turn.rotate(ImageWatermarkService::rotationDegrees);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return 1;
    // Declared after the file, so it is destroyed first and flushes its buffer while the file is
    // still open.
    QTextStream args(&f);
    args << photo << "\n-font\n"
         << fontFile << "\n-pointsize\n"
         << fontSize << "\n-fill\n"
         << "rgba(255,255,255,0.85)\n";
    const QRectF picture(QPointF(0, 0), QSizeF(*size));
    for (const QPointF& origin :
         ImageWatermarkService::tileOrigins(QSizeF(*size), ImageWatermarkService::tileStep(textSize, style.density))) {
        // The grid is laid out before the turn, so some copies land outside the picture and are
        // left out. mapRect gives the upright box around the turned text, which is larger than the
        // text itself; a copy just beyond a corner can therefore still be listed.
        if (!turn.mapRect(QRectF(origin, textSize)).intersects(picture))
            continue;
        // The ascent is added before mapping because it runs along the turned text's own vertical.
        // Added afterwards, it would shift the copy straight down and off its line.
        const QPointF baseline = turn.map(origin + QPointF(0, ascent));
        args << "-annotate\n330x330" << (baseline.x() < 0 ? "" : "+") << qRound(baseline.x())
             << (baseline.y() < 0 ? "" : "+") << qRound(baseline.y()) << "\n"
             << text << "\n";
    }
    // ImageMagick keeps a JPEG source's colour sampling (4:2:0 from a camera); the tool writes
    // 4:4:4 at quality 90, so the peer is asked for the same.
    args << "-quality\n90\n-sampling-factor\n1x1\n-strip\n" << out << "\n";
    return 0;
}

// Sets a single detector and leaves the others unset, so the time belongs to that one alone. The
// exit code is 0 however many boxes are found; the count is only printed.
int detectBench(const QString& file, const QString& detector, bool whole)
{
    const QImage picture = ImageFileRenderer::normalizedImage(file);
    const RedactionDetectors standard = RedactionDetectors::standard();
    // Every name other than text and faces, a missing option included, selects the code reader.
    RedactionDetectors only;
    if (detector == u"text")
        only.textLines = standard.textLines;
    else if (detector == u"faces")
        only.faces = standard.faces;
    else
        only.codes = standard.codes;
    // One warm-up run sets up the thread's engines (Tesseract's models, the cascades).
    if (!whole)
        PrivacyRedactionService::detect(picture.scaled(64, 64), only);
    // The clock starts here, on the same thread that did the warm-up, so engines kept per thread
    // are already loaded unless --whole was given.
    QElapsedTimer clock;
    clock.start();
    const RedactionDetection found = PrivacyRedactionService::detect(picture, only);
    std::printf("tolvane %s on %s (%dx%d): %.0f ms, %lld boxes, peak %.0f MiB\n", qPrintable(detector),
                qPrintable(QFileInfo(file).fileName()), picture.width(), picture.height(), clock.nsecsElapsed() / 1e6,
                qlonglong(found.candidates.size()), privacyPeakMegabytes());
    return 0;
}

// Builds the recognised lines once, outside the clock, then cycles through them with i % 8 so that
// each kind of text gets a near equal share. 500 ms for 100000 lines prints as 500 × 1000 / 100000
// = 5 us a line.
int matchBench(int count)
{
    // Lines a screenshot gives: chat, receipt rows, columns of figures, dates; half of them hold
    // something to cover.
    const QStringList texts{QStringLiteral("房租 Y3,280.50 已付"),        QStringLiteral("明天下午 3 点在 2 号门见"),
                            QStringLiteral("我的手机 139 0000 1111"),     QStringLiteral("2024-05-06 13:45:10"),
                            QStringLiteral("Card 6222 0000 1111 2222"),   QStringLiteral("12 15 18 22 25 30"),
                            QStringLiteral("Mail zhang.wei@example.com"), QStringLiteral("版本 V2.4.1 已更新")};
    const QSize picture(1080, 2340);
    QList<RecognizedTextLine> lines;
    for (const QString& text : texts) {
        RecognizedTextLine line;
        line.text = text;
        // Word boxes are laid left to right in pixels, 24 per character with gaps of 12, and
        // stored as fractions of the picture. "Card" spans 40 to 136, so the next word starts at
        // 148 and is stored as 148 / 1080.
        double x = 40;
        for (const QString& word : text.split(QLatin1Char(' '))) {
            const double width = 24.0 * word.size();
            line.words.append({word, QRectF(x / 1080, 0.1, width / 1080, 30.0 / 2340)});
            x += width + 12;
        }
        lines.append(line);
    }
    SensitiveTextMatcher::matches(lines.first(), picture); // the patterns are compiled on first use
    QElapsedTimer clock;
    clock.start();
    int found = 0;
    for (int i = 0; i < count; ++i)
        found += SensitiveTextMatcher::matches(lines[i % lines.size()], picture);
    const double ms = clock.nsecsElapsed() / 1e6;
    std::printf("tolvane sensitive-text matcher, %d lines (%d to cover): %.1f ms, %.2f us a line\n", count, found, ms,
                ms * 1000 / std::max(count, 1));
    return 0;
}

// Times one export from source file to written file. It succeeds only if the returned path exists
// afterwards, so an empty path counts as a failure.
int redactBench(const QString& file, const QString& out, int boxes)
{
    QList<RedactionCandidate> candidates;
    for (int i = 0; i < boxes; ++i) {
        // Boxes fill a grid of five columns and four rows, in fractions of the picture. Box 7 is
        // column 2, row 1: x = 0.05 + 0.36 = 0.41, y = 0.05 + 0.22 = 0.27. The last cell ends at
        // 0.92 across and 0.79 down, inside the picture. From box 20 on the cells repeat, so
        // further boxes lie exactly on earlier ones.
        const double x = 0.05 + 0.18 * (i % 5);
        const double y = 0.05 + 0.22 * (i / 5 % 4);
        candidates.append({QUuid::createUuid(), QRectF(x, y, 0.15, 0.08), RedactionKind::manual, true});
    }
    QElapsedTimer clock;
    clock.start();
    const QString written =
        PrivacyRedactionService(FileExportService(out)).exportFile(file, candidates, RedactionStyle::blur);
    std::printf("tolvane redaction export of %s, %d blurred boxes: %.0f ms, peak %.0f MiB\n",
                qPrintable(QFileInfo(file).fileName()), boxes, clock.nsecsElapsed() / 1e6, privacyPeakMegabytes());
    return QFileInfo::exists(written) ? 0 : 1;
}

// Measures the two screens one after the other, each in its own block so that the first view is
// gone before the second is shown. Returns 1 if either screen fails to load the photo within two
// minutes.
int stallBench(const QString& file)
{
    // The cast is unchecked: it relies on main having created a BenchTimedApplication.
    auto* app = static_cast<BenchTimedApplication*>(QCoreApplication::instance());
    // Outside both blocks, so the folder outlives both views and models that work in it.
    QTemporaryDir work;
    {
        ImageWatermarkModel::Environment environment;
        environment.workingRoot = work.path();
        environment.exporter = [out = work.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        environment.history = [] { return nullptr; };
        auto* model = new ImageWatermarkModel(nullptr, environment);
        ImageWatermarkPrivacyView view(model);
        view.resize(900, 1400);
        view.show();
        model->load({std::make_shared<FilePhotoPickerItem>(file)});
        if (!benchWaitFor(
                [&] {
                    return !model->state().isLoading && model->isPreviewCurrent() && !model->state().preview.isNull();
                },
                120000))
            return 1;
        // Found by object name, so a rename in the view must be repeated here.
        auto* slider = view.findChild<QSlider*>(QStringLiteral("image-watermark-opacity"));
        // A condition that is never true makes the wait last its full time: a 200 ms pause before
        // measuring begins, so that what is left over from loading is not counted.
        benchWaitFor([] { return false; }, 200);
        app->startMeasuring();
        QElapsedTimer clock;
        clock.start();
        for (int step = 0; step < 60; ++step) {
            // Each step sets a different value, since a slider signals only real changes. The
            // remainder wraps within the slider's range: from 0 to 20, step 21 starts again at 0.
            slider->setValue(slider->minimum() + step % (slider->maximum() - slider->minimum() + 1));
            benchWaitFor([] { return false; }, 16);
        }
        // The settled time runs until the preview has caught up with the last value. It includes
        // the pauses between steps, about 60 × 16 = 960 ms.
        benchWaitFor([&] { return model->isPreviewCurrent(); }, 60000);
        app->stopMeasuring();
        std::printf("watermark opacity slider, 60 steps over %s: longest GUI-thread event %.1f ms (%.1f ms processor), "
                    "settled after %.0f ms\n",
                    qPrintable(QFileInfo(file).fileName()), app->longest(), app->longestProcessor(),
                    clock.nsecsElapsed() / 1e6);
    }
    {
        PrivacyRedactionModel::Environment environment;
        environment.workingRoot = work.path();
        environment.exporter = [out = work.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        environment.history = [] { return nullptr; };
        // A face detector that finds nothing stands in for the real one, so no face boxes join the
        // one being dragged.
        environment.detectors.faces = [](const QImage&) { return QList<QRectF>(); };
        auto* model = new PrivacyRedactionModel(nullptr, environment);
        PrivacyRedactionView view(model);
        view.resize(900, 1400);
        view.show();
        model->load(std::make_shared<FilePhotoPickerItem>(file));
        // Detection must be over too, or its work would run into the measured drag.
        if (!benchWaitFor([&] { return !model->state().isLoading && !model->state().isDetecting; }, 120000))
            return 1;
        model->setStyle(RedactionStyle::blur);
        model->addManualArea();
        // Waits for the blurred picture with the new box, so that its first rendering stays
        // outside the measurement.
        benchWaitFor([&] { return model->isPreviewCurrent() && !model->state().covered.isNull(); }, 60000);
        RedactionCanvas* canvas = view.canvas();
        const QRectF area = canvas->imageRect();
        // The press has to land on the box just added, or the moves would not drag it.
        const QPointF start = area.topLeft() + QPointF(area.width() * 0.5, area.height() * 0.33);
        app->startMeasuring();
        QElapsedTimer clock;
        clock.start();
        QTest::mousePress(canvas, Qt::LeftButton, {}, start.toPoint());
        for (int step = 1; step <= 60; ++step) {
            // Offsets are taken from the start point, not the previous move, so rounding does not
            // add up. The sine swings the box up to 30% of the picture's width to either side,
            // about one and a half times over the 60 steps, while it sinks one pixel a step.
            QTest::mouseMove(canvas, (start + QPointF(std::sin(step / 6.0) * area.width() * 0.3, step)).toPoint());
            benchWaitFor([] { return false; }, 16);
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, start.toPoint());
        benchWaitFor([&] { return model->isPreviewCurrent(); }, 60000);
        app->stopMeasuring();
        std::printf(
            "redaction box drag (blur), 60 moves over %s: longest GUI-thread event %.1f ms (%.1f ms processor), "
            "settled after %.0f ms\n",
            qPrintable(QFileInfo(file).fileName()), app->longest(), app->longestProcessor(),
            clock.nsecsElapsed() / 1e6);
    }
    // Tasks still in the global pool are finished before the return removes the work folder they
    // may be using.
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}

} // namespace

// The first option with a non-empty value decides which bench runs. Exit codes are 0 for success,
// 1 for a failed bench or a caught exception, and 2 when no known option is given.
int main(int argc, char** argv)
{
    BenchScratch benchScratch;
    // The order of the default steps matters: the photos and the screenshot are written before the
    // steps that read them. The watermark step picks up a.jpg and b.jpg but not the PNG.
    if (argc == 1)
        return benchScratch.runDefaultCase({
            {{"self", "--generate={}/a.jpg", "--width=1600", "--height=1200"}},
            {{"self", "--generate={}/b.jpg", "--width=1200", "--height=1600"}},
            {{"self", "--screenshot={}/shot.png"}},
            {{"self", "--watermark={}", "--out={}/out"}},
            {{"self", "--detect={}/shot.png", "--detector=text"}},
            {{"self", "--detect={}/shot.png", "--detector=faces"}},
            {{"self", "--detect={}/shot.png", "--detector=codes"}},
            {{"self", "--redact={}/a.jpg", "--out={}/out", "--boxes=20"}},
            {{"self", "--stall={}/a.jpg"}},
            {{"self", "--match=100000"}},
        });
    // Created before any bench runs, as fonts, painting and widgets need it and stallBench reads
    // its timings.
    BenchTimedApplication app(argc, argv);
    SharedImageProcessingContext::installImageAllocationLimit();
    try {
        if (const QString file = benchOption(argc, argv, "--generate"); !file.isEmpty())
            return benchWritePhoto(file, benchOption(argc, argv, "--width").toInt(),
                                   benchOption(argc, argv, "--height").toInt());
        if (const QString file = benchOption(argc, argv, "--screenshot"); !file.isEmpty())
            return writeScreenshot(file);
        if (const QString folder = benchOption(argc, argv, "--watermark"); !folder.isEmpty())
            return watermarkBench(folder, benchOption(argc, argv, "--out"));
        if (const QString file = benchOption(argc, argv, "--magick-args"); !file.isEmpty())
            return writeMagickArguments(file, benchOption(argc, argv, "--photo"), benchOption(argc, argv, "--out"),
                                        benchOption(argc, argv, "--font"));
        if (const QString file = benchOption(argc, argv, "--detect"); !file.isEmpty())
            return detectBench(
                file, benchOption(argc, argv, "--detector"),
                std::any_of(argv + 1, argv + argc, [](const char* a) { return qstrcmp(a, "--whole") == 0; }));
        // A missing or unreadable number becomes 0 in toInt and is raised to one box.
        if (const QString file = benchOption(argc, argv, "--redact"); !file.isEmpty())
            return redactBench(file, benchOption(argc, argv, "--out"),
                               std::max(1, benchOption(argc, argv, "--boxes").toInt()));
        // Clamping keeps the loop at one line or more. A number too large for an int, such as
        // 3000000000, is read as 0 and so runs one line, not the upper limit.
        if (const QString count = benchOption(argc, argv, "--match"); !count.isEmpty())
            return matchBench(std::clamp(count.toInt(), 1, 100'000'000));
        if (const QString file = benchOption(argc, argv, "--stall"); !file.isEmpty())
            return stallBench(file);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: see the comment at the top of PrivacyToolsBench.cpp\n");
    return 2;
}
