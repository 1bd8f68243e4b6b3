// The annotation tool, one measure per process. Driven by bench/image-annotation-vs-magick.sh:
//   --generate=FILE --width=W --height=H          writes a test photo (JPEG)
//   --magick-args=FILE --photo=PHOTO --out=JPG --layers=N
//       writes, one per line, the ImageMagick arguments that draw the same N layers on PHOTO
//       (lines, boxes, marker strokes, texts in the same font, badges, block mosaics and lenses)
//       and save a JPEG at quality 94, 4:4:4, without metadata
//   --export=PHOTO --out=FOLDER --layers=N        one full-size export through the tool's service
//   --frame=PHOTO --layers=N                      canvas frames of a 1000 × 700 viewport during a
//       drag, at zoom 1 and 4 and 1× and 2× pixels (goal: under 16 ms)
//   --load-stall=PHOTO                            the longest GUI-thread event while the screen
//       loads PHOTO and shows it
#include "BenchTimedApplication.h"
#include "BenchWait.h"
#include "Core/Services/MarkupFont.h"
#include "Features/Enhancement/Annotation/AnnotationCanvasModel.h"
#include "Features/Enhancement/Annotation/AnnotationCanvasPainter.h"
#include "Features/Enhancement/Annotation/AnnotationChoices.h"
#include "Features/Enhancement/Annotation/AnnotationPicture.h"
#include "Features/Enhancement/Annotation/ImageAnnotationModel.h"
#include "Features/Enhancement/Annotation/ImageAnnotationService.h"
#include "Features/Enhancement/Annotation/ImageAnnotationView.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The index wraps over this list, so the texts repeat from the first once the layer number passes
// a multiple of five. None contains a line break, which the one-argument-per-line file of
// writeMagickArguments relies on.
const QStringList kAnnotationBenchTexts{QStringLiteral("注意此处"), QStringLiteral("Check this"),
                                        QStringLiteral("价格 ¥128"), QStringLiteral("第二步：点这里"),
                                        QStringLiteral("Deadline 5/20")};

// A fixed mix of every kind, spread over the picture: a fifth arrows, a fifth boxes, then
// marker strokes, texts, badges, mosaics and lenses.
QList<AnnotationLayer> annotationBenchLayers(int count)
{
    // The seed is fixed, so separate processes given the same count get the same layers: this is
    // what lets the ImageMagick arguments and the tool's own export draw the same picture. Adding,
    // removing or reordering a random draw below changes the layers that follow it.
    QRandomGenerator random(11);
    // Maps a random number from 0 up to, but not including, 1 onto the range from low to high.
    // Positions and sizes are fractions of the picture, so one list fits a photo of any size.
    const auto unit = [&random](double low, double high) { return low + (high - low) * random.generateDouble(); };
    const QList<AnnotationColorChoice> colours = AnnotationColorChoices::allCases();
    // The cast to qint32 selects the int overload of bounded, whose result runs from 0 to size - 1
    // and is therefore a valid index as long as the list of choices is not empty.
    const auto colour = [&] {
        return AnnotationColorChoices::color(colours[int(random.bounded(qint32(colours.size())))]);
    };
    const QList<double> strokes = ImageAnnotationModel::strokeScales();
    const auto stroke = [&] { return strokes[int(random.bounded(qint32(strokes.size())))]; };
    QList<AnnotationLayer> layers;
    int badge = 0;
    for (int i = 0; i < count; ++i) {
        // Scales the index to twenty slots, so the mix keeps its proportions for other counts.
        // With count 5 the slots are 0, 4, 8, 12 and 16: an arrow, a box, a marker stroke, a text
        // and a mosaic. The kinds come in blocks, with arrows at the bottom and lenses on top, and
        // a count of 1 gives a single arrow.
        const int slot = i * 20 / std::max(count, 1); // 0…19
        // The upper limit of 0.85 leaves room for what starts here: a box or mosaic is at most
        // 0.15 wide, so it ends within 1.0, and an arrow reaches at most 0.97.
        const QPointF p(unit(0.05, 0.85), unit(0.05, 0.85));
        if (slot < 4) {
            layers << AnnotationLayer::arrow(p, p + QPointF(unit(0.03, 0.12), unit(-0.05, 0.12)), colour(), stroke());
        } else if (slot < 8) {
            layers << AnnotationLayer::rectangle(QRectF(p, QSizeF(unit(0.03, 0.15), unit(0.03, 0.15))), colour(),
                                                 stroke());
        } else if (slot < 11) {
            // A stroke of four points. Each step goes right by 0.01 to 0.05 and drifts up or down
            // by at most 0.02, so the line runs from left to right without turning back.
            QList<QPointF> points{p};
            for (int k = 0; k < 3; ++k)
                points << points.last() + QPointF(unit(0.01, 0.05), unit(-0.02, 0.02));
            layers << AnnotationLayer::highlight(points, colour(), stroke());
        } else if (slot < 14) {
            layers << AnnotationLayer::text(kAnnotationBenchTexts[i % kAnnotationBenchTexts.size()], p, colour());
        } else if (slot < 16) {
            // The counter is raised before use, so badges are numbered from 1 in drawing order; 20
            // layers hold the badges 1 and 2.
            layers << AnnotationLayer::number(++badge, p, colour());
        } else if (slot < 18) {
            layers << AnnotationLayer::mosaic(QRectF(p, QSizeF(unit(0.04, 0.15), unit(0.04, 0.12))));
        } else {
            layers << AnnotationLayer::magnifier(p, unit(0.05, 0.1), unit(1.5, 3), colour());
        }
    }
    return layers;
}

// The opacity comes from the alpha parameter alone; the alpha stored in the colour is ignored.
// Black with 0.4 becomes "rgba(0,0,0,0.4)".
QString magickColour(const QColor& c, double alpha = 1)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// Fixed notation with two decimals keeps exponents out of the draw primitives: (12.5, 7) becomes
// "12.50,7.00".
QString magickPoint(const QPointF& p)
{
    return QStringLiteral("%1,%2").arg(p.x(), 0, 'f', 2).arg(p.y(), 0, 'f', 2);
}

// The same primitives for ImageMagick, drawn in the same order with the same sizes.
int writeMagickArguments(const QString& argsFile, const QString& photo, const QString& output, int count)
{
    // The size is needed before any layer can be written, because the layers are in fractions and
    // ImageMagick takes pixels. Without it nothing is written and the process exits with 1.
    const std::optional<QSize> size = ImageFileRenderer::uprightPixelSize(photo);
    if (!size)
        return 1;
    const double W = size->width(), H = size->height();
    // x is scaled by the width and y by the height, so on a 4000 x 3000 photo (0.5, 0.5) becomes
    // (2000, 1500).
    const auto at = [&](const QPointF& p) { return QPointF(p.x() * W, p.y() * H); };
    QStringList args{photo};
    // ImageMagick works through its arguments in order, and settings such as -fill and -stroke
    // stay in force until changed. Each layer therefore has to put its settings before its
    // primitive, or it would inherit those of the layer below.
    const auto draw = [&args](const QString& primitive) { args << QStringLiteral("-draw") << primitive; };
    const auto text = [&args](const QString& words, const QPointF& topLeft, double fontSize, const QString& fill,
                              const QString& outline, double outlineWidth) {
        // With NorthWest gravity the offset is the text's top left corner rather than the start of
        // its baseline. The closing "+gravity" undoes the setting, as it would otherwise also
        // affect how later layers are placed.
        args << QStringLiteral("-font") << QStringLiteral("Noto-Sans-CJK-SC-Bold") << QStringLiteral("-pointsize")
             << QString::number(fontSize) << QStringLiteral("-fill") << fill << QStringLiteral("-stroke") << outline
             << QStringLiteral("-strokewidth") << QString::number(outlineWidth) << QStringLiteral("-gravity")
             << QStringLiteral("NorthWest") << QStringLiteral("-annotate")
             << QStringLiteral("+%1+%2").arg(qRound(topLeft.x())).arg(qRound(topLeft.y())) << words
             << QStringLiteral("+gravity");
    };
    // At 72 dots per inch one point is one pixel, so the pixel font sizes below can be passed to
    // -pointsize unchanged.
    args << QStringLiteral("-density") << QStringLiteral("72");
    for (const AnnotationLayer& layer : annotationBenchLayers(count)) {
        if (const auto* a = layer.as<AnnotationLayer::Arrow>()) {
            const QPointF s = at(a->start), e = at(a->end);
            // The direction from tail to tip, in pixels rather than fractions: on a picture that
            // is not square the fractions would give a different angle.
            const double angle = std::atan2(e.y() - s.y(), e.x() - s.x()), head = AnnotationSizes::arrowHeadLength(W);
            args << QStringLiteral("-fill") << QStringLiteral("none") << QStringLiteral("-stroke")
                 << magickColour(a->color) << QStringLiteral("-strokewidth")
                 << QString::number(AnnotationSizes::arrowLineWidth(W, a->strokeScale));
            // Three lines leave the tip: the shaft back to the start, and two barbs turned 30
            // degrees to either side of it. For a tip at (100, 50), an arrow pointing right and a
            // head of 20, the barbs end at (82.68, 60) and (82.68, 40).
            for (const QPointF& to : {s, e - head * QPointF(std::cos(angle - M_PI / 6), std::sin(angle - M_PI / 6)),
                                      e - head * QPointF(std::cos(angle + M_PI / 6), std::sin(angle + M_PI / 6))})
                draw(QStringLiteral("stroke-linecap round line %1 %2").arg(magickPoint(e), magickPoint(to)));
        } else if (const auto* r = layer.as<AnnotationLayer::Rectangle>()) {
            const QRectF box(at(r->rect.topLeft()), at(r->rect.bottomRight()));
            args << QStringLiteral("-fill") << QStringLiteral("none") << QStringLiteral("-stroke")
                 << magickColour(r->color) << QStringLiteral("-strokewidth")
                 << QString::number(AnnotationSizes::rectangleLineWidth(W, r->strokeScale));
            draw(QStringLiteral("rectangle %1 %2").arg(magickPoint(box.topLeft()), magickPoint(box.bottomRight())));
        } else if (const auto* h = layer.as<AnnotationLayer::Highlight>()) {
            QStringList points;
            for (const QPointF& p : h->points)
                points << magickPoint(at(p));
            // The stroke is translucent, so segments drawn one by one would be darker where they
            // overlap at the joints; a single path has one even opacity of 0.45.
            args << QStringLiteral("-fill") << QStringLiteral("none") << QStringLiteral("-stroke")
                 << magickColour(h->color, 0.45) << QStringLiteral("-strokewidth")
                 << QString::number(AnnotationSizes::highlightLineWidth(W, h->strokeScale));
            // As one path, stroked once (this ImageMagick refuses a line cap before "polyline").
            draw(QStringLiteral("stroke-linecap round path 'M ") + points.join(QStringLiteral(" L ")) + u'\'');
        } else if (const auto* t = layer.as<AnnotationLayer::Text>()) {
            // The outline grows with the letters: at a font size of 50 it is 1 pixel wide.
            const double fontSize = AnnotationSizes::textFontSize(W);
            text(t->string, at(t->point), fontSize, magickColour(t->color), magickColour(Qt::black, 0.4),
                 0.02 * fontSize);
        } else if (const auto* n = layer.as<AnnotationLayer::Number>()) {
            const double radius = AnnotationSizes::badgeRadius(W);
            const QPointF c = at(n->center);
            args << QStringLiteral("-fill") << magickColour(n->color) << QStringLiteral("-stroke")
                 << QStringLiteral("white") << QStringLiteral("-strokewidth") << QStringLiteral("2");
            // The circle primitive takes the centre and a point on the rim, not a radius, hence
            // the second point moved right by the radius.
            draw(QStringLiteral("circle %1 %2").arg(magickPoint(c), magickPoint(c + QPointF(radius, 0))));
            const QString label = QString::number(n->number);
            // The label is centred by hand, since text() places a top left corner. The measured
            // size has to be for the font size that is drawn, 1.1 times the radius: a label
            // measured at 12 x 30 starts 6 left of and 15 above the centre.
            const QSizeF measured = MarkupFont::textSize(label, 1.1 * radius);
            text(label, c - QPointF(measured.width() / 2, measured.height() / 2), 1.1 * radius, QStringLiteral("white"),
                 QStringLiteral("none"), 0);
        } else if (const auto* m = layer.as<AnnotationLayer::Mosaic>()) {
            // The area is widened to whole pixels and then cut to the picture, because -crop and
            // -geometry are given whole pixels here and the rounding outwards can pass the edge.
            const QRect area = QRectF(at(m->rect.topLeft()), at(m->rect.bottomRight()))
                                   .toAlignedRect()
                                   .intersected(QRect(0, 0, int(W), int(H)));
            const double block = AnnotationSizes::mosaicBlock({W, H});
            // Truncation makes the blocks slightly larger than asked rather than leaving a narrow
            // one at the end: 100 pixels with a block of 30 give 3 columns of about 33. An area
            // smaller than one block still gets one.
            const int columns = std::max(1, int(area.width() / block)), rows = std::max(1, int(area.height() / block));
            // The clone holds the picture with the layers drawn so far, so those are pixelated
            // too. Scaling down averages each block and scaling up repeats it; "!" forces the
            // exact size whatever the proportions. "+repage" drops the offset that -crop leaves
            // behind, so that -geometry alone decides where the patch goes back.
            args << QStringLiteral("(") << QStringLiteral("+clone") << QStringLiteral("-crop")
                 << QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y())
                 << QStringLiteral("+repage") << QStringLiteral("-scale")
                 << QStringLiteral("%1x%2!").arg(columns).arg(rows) << QStringLiteral("-scale")
                 << QStringLiteral("%1x%2!").arg(area.width()).arg(area.height()) << QStringLiteral(")")
                 << QStringLiteral("-geometry") << QStringLiteral("+%1+%2").arg(area.x()).arg(area.y())
                 << QStringLiteral("-composite");
        } else if (const auto* l = layer.as<AnnotationLayer::Magnifier>()) {
            // The lens: the enlarged part cut to a disc, then the white and coloured rings (the
            // soft shadow under it is left out).
            const QPointF c = at(l->center);
            const double radius = AnnotationSizes::lensRadius(l->radius, {W, H}),
                         zoom = AnnotationSizes::lensZoom(l->zoomScale);
            // The source square is the lens's size divided by the zoom: a radius of 90 at zoom 2
            // takes 90 pixels and enlarges them to 180.
            const int side = int(std::lround(2 * radius)), source = int(std::lround(2 * radius / zoom));
            // The source square is centred on the lens, so the enlarged part is what lies under
            // its middle. With the centre at (400, 300), radius 90 and zoom 2 it starts at (355,
            // 255).
            const QPoint from((c - QPointF(radius / zoom, radius / zoom)).toPoint());
            const double ring = AnnotationSizes::lensRingWidth({W, H});
            // The outer parentheses enlarge a copy of the picture so far; the inner ones start a
            // transparent canvas of the same size for the mask. Both stay open here and are closed
            // after the disc is drawn.
            args << QStringLiteral("(") << QStringLiteral("+clone") << QStringLiteral("-crop")
                 << QStringLiteral("%1x%1+%2+%3").arg(source).arg(from.x()).arg(from.y()) << QStringLiteral("+repage")
                 << QStringLiteral("-resize") << QStringLiteral("%1x%1!").arg(side) << QStringLiteral("(")
                 << QStringLiteral("-size") << QStringLiteral("%1x%1").arg(side) << QStringLiteral("xc:none")
                 << QStringLiteral("-fill") << QStringLiteral("white") << QStringLiteral("-stroke")
                 << QStringLiteral("none");
            // The mask's disc touches the canvas edges: for a side of 180 the primitive is "circle
            // 90,90 90,0", a radius of 90.
            draw(QStringLiteral("circle %1,%1 %1,0").arg(side / 2));
            // CopyOpacity gives the enlarged square the mask's opacity, which clears its corners.
            // The operator stays in force, so it is set back to Over before the lens goes onto the
            // picture; otherwise this composite and later ones would alter opacity instead of
            // laying pixels on top.
            args << QStringLiteral(")") << QStringLiteral("-compose") << QStringLiteral("CopyOpacity")
                 << QStringLiteral("-composite") << QStringLiteral(")") << QStringLiteral("-compose")
                 << QStringLiteral("Over") << QStringLiteral("-geometry")
                 << QStringLiteral("+%1+%2").arg(qRound(c.x() - radius)).arg(qRound(c.y() - radius))
                 << QStringLiteral("-composite") << QStringLiteral("-fill") << QStringLiteral("none")
                 << QStringLiteral("-stroke") << QStringLiteral("white") << QStringLiteral("-strokewidth")
                 << QString::number(ring);
            draw(QStringLiteral("circle %1 %2").arg(magickPoint(c), magickPoint(c + QPointF(radius, 0))));
            // The fill is still "none" from the white ring. The coloured ring lies one ring width
            // further in, at a quarter of the width but at least 1.5 pixels: a ring of 8 gives 2,
            // a ring of 4 gives 1.5.
            args << QStringLiteral("-stroke") << magickColour(l->color) << QStringLiteral("-strokewidth")
                 << QString::number(std::max(ring / 4, 1.5));
            draw(QStringLiteral("circle %1 %2").arg(magickPoint(c), magickPoint(c + QPointF(radius - ring, 0))));
        }
    }
    // At quality 94 the tool writes 4:4:4; ImageMagick would keep the source's 4:2:0.
    args << QStringLiteral("-strip") << QStringLiteral("-quality") << QStringLiteral("94")
         << QStringLiteral("-sampling-factor") << QStringLiteral("1x1") << output;
    QFile file(argsFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return 1;
    // The stream is a temporary, so it is flushed at the end of this statement, while the file is
    // still open.
    QTextStream(&file) << args.join(u'\n') << '\n';
    return 0;
}

int exportBench(const QString& photo, const QString& folder, int count)
{
    // Built before the clock starts, so the time covers the service's render call and not the
    // making of the layers.
    const QList<AnnotationLayer> layers = annotationBenchLayers(count);
    QElapsedTimer clock;
    clock.start();
    const QString written = ImageAnnotationService(FileExportService(folder)).render(photo, layers);
    std::printf("export of %d layers: %.0f ms -> %s (%lld bytes)\n", count, clock.nsecsElapsed() / 1e6,
                qPrintable(QFileInfo(written).fileName()), QFileInfo(written).size());
    return 0;
}

int frameBench(const QString& photo, int count)
{
    AnnotationPicture picture(ImageFileRenderer::normalizedImage(photo));
    // Done before any clock runs, so the cost of the reduced copies does not appear in the frame
    // times.
    picture.buildReducedCopies(512);
    AnnotationCanvasModel canvas;
    canvas.setViewportSize({1000, 700});
    AnnotationCanvasModel::Inputs inputs;
    inputs.imageSize = QSizeF(picture.size());
    inputs.imageID = 1;
    inputs.layers = annotationBenchLayers(count);
    // Layer 0 is an arrow at every count, as slot 0 falls in the arrows' range; its handles are
    // the ones the drag below takes hold of.
    inputs.selected = 0;
    inputs.mode = AnnotationCanvasMode::Edit;
    canvas.update(inputs);
    // The frame and the painter outlive the loops on purpose: what a frame leaves in them is
    // available to the next, as on a screen that stays open.
    QImage frame;
    AnnotationCanvasPainter painter;
    for (const double zoom : {1.0, 4.0}) {
        for (const qreal ratio : {1.0, 2.0}) {
            // (500, 350) is the middle of the 1000 x 700 viewport.
            canvas.zoomTo(zoom, {500, 350});
            std::vector<double> times;
            // A drag of the bottom layer's resize handle (under all the others), as the mouse sends
            // it: one step a frame. The first frame draws everything; the others the dragged layer.
            canvas.update(inputs);
            // The handle's place in the viewport depends on the zoom, so it is looked up again for
            // each combination, after zoomTo and before the press.
            const QPointF start = canvas.toViewport(canvas.handles().at(1).point);
            canvas.press(start, AnnotationCanvasModel::PressKind::Primary);
            for (int step = 1; step <= 61; ++step) {
                canvas.move(start + QPointF(6 * step, 3 * step));
                // The clock starts after the move, so the time is that of painting alone, without
                // the model's handling of the mouse.
                QElapsedTimer clock;
                clock.start();
                painter.paint(frame, ratio, canvas, picture);
                // The first frame is left out because it draws everything, which leaves 60 times
                // from the 61 steps.
                if (step > 1)
                    times.push_back(clock.nsecsElapsed() / 1e6);
            }
            // Released at the position of the last step, so letting go adds no further movement.
            canvas.release(start + QPointF(6 * 61, 3 * 61));
            QElapsedTimer whole;
            whole.start();
            painter.paint(frame, ratio, canvas, picture);
            const double idle = whole.nsecsElapsed() / 1e6;
            // Sorting makes the percentiles plain indices: of 60 times the median is element 30,
            // the 90th percentile element 54 and the slowest the last.
            std::sort(times.begin(), times.end());
            std::printf("drag frames, %d layers on %dx%d, zoom %.0f, %.0fx pixels: median %.1f ms, 90th %.1f ms, "
                        "slowest %.1f ms; a whole redraw %.1f ms\n",
                        count, picture.size().width(), picture.size().height(), zoom, ratio, times[times.size() / 2],
                        times[times.size() * 9 / 10], times.back(), idle);
        }
    }
    return 0;
}

int loadStallBench(const QString& photo)
{
    // Declared before the view, so it is destroyed after it: the working folder still exists while
    // the view is taken down.
    QTemporaryDir work;
    ImageAnnotationModel::Environment environment;
    environment.workingRoot = work.path();
    // The path is copied into the function, which can therefore be called at any later time.
    environment.exporter = [out = work.filePath(QStringLiteral("out"))] { return FileExportService(out); };
    environment.history = [] { return nullptr; };
    auto* model = new ImageAnnotationModel(nullptr, environment);
    ImageAnnotationView view(model);
    view.resize(900, 1200);
    view.show();
    benchWaitFor([] { return false; }, 200); // settle the first paints
    // The cast is unchecked and holds because main creates the application as a
    // BenchTimedApplication.
    auto* app = static_cast<BenchTimedApplication*>(QCoreApplication::instance());
    QElapsedTimer clock;
    clock.start();
    app->startMeasuring();
    model->load(std::make_shared<FilePhotoPickerItem>(photo));
    // Both conditions are needed: a preview alone does not mean that loading has ended, and an end
    // of loading without a preview means there is nothing to show. A photo that never gets there
    // ends the run with 1 when the limit is reached.
    if (!benchWaitFor([&] { return model->hasPreview() && !model->state().isLoading; }, 300000)) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(photo));
        return 1;
    }
    // Taken before the pause below, so the fixed 300 is not part of the reported load time, while
    // the events during that pause still count towards the longest one.
    const double loaded = clock.nsecsElapsed() / 1e6;
    benchWaitFor([] { return false; }, 300); // the canvas's first paint of the new picture
    app->stopMeasuring();
    std::printf("load of %s (%dx%d): shown after %.0f ms; longest GUI-thread event %.1f ms (type %d, %.1f ms of "
                "processor time)\n",
                qPrintable(QFileInfo(photo).fileName()), model->state().preview.size().width(),
                model->state().preview.size().height(), loaded, app->longest(), app->longestType(),
                app->longestProcessor());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    BenchTimedApplication app(argc, argv);
    // A missing or unreadable number converts to 0 and is raised to 1, so the measures have at
    // least one layer; frameBench needs one to drag.
    const int layers = std::max(1, benchOption(argc, argv, "--layers").toInt());
    try {
        // The modes are tried in order and the first one with a value runs alone; options
        // belonging to other modes are ignored. Without any mode the usage line is printed and the
        // exit code is 2, against 1 for a failed run.
        if (const QString file = benchOption(argc, argv, "--generate"); !file.isEmpty())
            return benchWritePhoto(file, benchOption(argc, argv, "--width").toInt(),
                                   benchOption(argc, argv, "--height").toInt());
        if (const QString file = benchOption(argc, argv, "--magick-args"); !file.isEmpty())
            return writeMagickArguments(file, benchOption(argc, argv, "--photo"), benchOption(argc, argv, "--out"),
                                        layers);
        if (const QString photo = benchOption(argc, argv, "--export"); !photo.isEmpty())
            return exportBench(photo, benchOption(argc, argv, "--out"), layers);
        if (const QString photo = benchOption(argc, argv, "--frame"); !photo.isEmpty())
            return frameBench(photo, layers);
        if (const QString photo = benchOption(argc, argv, "--load-stall"); !photo.isEmpty())
            return loadStallBench(photo);
    } catch (const std::exception& e) {
        // Exceptions derived from std::exception end here as a message and exit code 1, so the
        // script driving the benchmark can tell a failure from a measurement.
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: see the comment at the top of ImageAnnotationBench.cpp\n");
    return 2;
}
