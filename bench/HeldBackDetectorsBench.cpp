// The page and card detectors on wide generated sets built on every packaged photograph
// (tests/Support/HeldBackScenes.h): limits are fitted on the "fit" half, figures reported on the
// "held back" half.
//
//   tolvane_held_back_bench [--set=sheets|edges|cards|all] [--half=fit|held|both] [--first=0]
//                           [--count=60 (cards: 40)] [--empty=<card count ÷ 2>] [--finder=sides|contours]
//                           [--verbose] [--save=<folder>]
//       sheets: open books and single pages turned sideways, detected in page mode. A book is right
//       when the outline is one of its pages (every corner within 4 % of the photo), a sideways page
//       when it is the whole page; found = an outline, wrong = found and not right, refused = none.
//       edges: one page running 1 to 4 % past one or two sides of the frame, detected in the
//       document and the page mode; right when every corner, clamped to the frame, is within 3 % of
//       the photo's size (the frame's edge stands for the page's missing side).
//       cards: one ID card a photo, 15 to 40 % of the frame's width; right when the card is cut with
//       every corner within 3 % of the card's length (rounded corners at where the edges meet);
//       then --empty photographs without a card, where any card found is invented. --finder=contours
//       finds cards as ID mode did before it looked for straight sides (closed contours' hulls).
//       Scenes --first up to --count of each set. Prints one line a scene with --verbose, and the
//       table; --save writes the scenes as JPEG.

#include "Features/Documents/IDCardDetectionService.h"
#include "Features/Documents/Scanner/DocumentCandidateEvaluator.h"
#include "Features/Documents/Scanner/DocumentRectangleDetector.h"
#include "Features/Documents/Scanner/SheetLayout.h"
#include "Support/HeldBackScenes.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygonF>

#include <cstdio>

namespace {

QString option(const QStringList& arguments, const QString& name, const QString& fallback = {})
{
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    for (const QString& argument : arguments) {
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
    }
    return fallback;
}

HeldBackScenes::Corners cornersOf(const DocumentQuad& quad)
{
    return DocumentPhotoGenerator::namedClockwise({quad.topLeft, quad.topRight, quad.bottomRight, quad.bottomLeft});
}

HeldBackScenes::Corners cornersOf(const RectangleObservation& o)
{
    const auto flip = [](const QPointF& p) { return QPointF(p.x(), 1 - p.y()); };
    return DocumentPhotoGenerator::namedClockwise(
        {flip(o.topLeft), flip(o.topRight), flip(o.bottomRight), flip(o.bottomLeft)});
}

// A page past the frame is right when every corner, clamped to the frame, is within 3 % of the
// photo's size of where it should be.
constexpr double edgeTolerance = 0.03;

// The scene as JPEG with the outline found drawn in red.
void saveWithOutline(const QImage& image, const std::optional<DocumentQuad>& quad, const QString& path)
{
    QImage drawn = image;
    if (quad) {
        QPainter painter(&drawn);
        painter.setPen(QPen(Qt::red, std::max(2, image.width() / 300)));
        const auto pixel = [&](const QPointF& p) { return QPointF(p.x() * image.width(), p.y() * image.height()); };
        painter.drawPolygon(
            QPolygonF{pixel(quad->topLeft), pixel(quad->topRight), pixel(quad->bottomRight), pixel(quad->bottomLeft)});
    }
    drawn.save(path, "JPEG", 92);
}

struct Tally {
    int scenes = 0, found = 0, right = 0, wrong = 0, refused = 0;
    void add(bool isFound, bool isRight)
    {
        ++scenes;
        found += isFound ? 1 : 0;
        right += isFound && isRight ? 1 : 0;
        wrong += isFound && !isRight ? 1 : 0;
        refused += isFound ? 0 : 1;
    }
    void print(const char* what) const
    {
        std::printf("  %-28s %6d %6d %6d %6d %7d\n", what, scenes, found, right, wrong, refused);
    }
};

void header(const char* set, HeldBackScenes::Half half, int photos)
{
    std::printf("%s, %s half (%d photographs):\n  %-28s %6s %6s %6s %6s %7s\n", set,
                qPrintable(HeldBackScenes::halfName(half)), photos, "", "scenes", "found", "right", "wrong", "refused");
}

// How page mode saw the scene: a page outline of its own, or the whole sheet and its reading.
QString explanation(const HeldBackScenes::SheetScene& scene)
{
    const QImage prepared =
        DocumentRectangleDetector::preparedImage(scene.image, DocumentRectangleDetector::defaultMaxDimension);
    const DocumentRectangleDetector::Candidates candidates =
        DocumentRectangleDetector::collectCandidates(prepared, DocumentRectangleDetector::defaultContrastLevels());
    const QList<DocumentQuad> all = candidates.rects + candidates.segmentation;
    const QSizeF picture(prepared.size());
    const QString page = DocumentCandidateEvaluator::evaluate(all, candidates.rects, ScanMode::page, picture)
                             ? QStringLiteral("  page outline;")
                             : QString();
    const std::optional<DocumentQuad> sheet =
        DocumentCandidateEvaluator::evaluate(all, candidates.rects, ScanMode::document, picture);
    if (!sheet)
        return page + QStringLiteral("  no sheet");
    const SheetLayout::Reading r = SheetLayout::read(prepared, *sheet);
    const double sheetError = DocumentPhotoGenerator::largestCornerError(cornersOf(*sheet), scene.sheet);
    return page
           + QStringLiteral("  sheet %1 area %2 aspect %3 across %4 down %5 ink %6 gutter %7 width %8 kind %9")
                 .arg(sheetError, 0, 'f', 3)
                 .arg(sheet->areaRatio(), 0, 'f', 2)
                 .arg(r.aspect, 0, 'f', 2)
                 .arg(r.acrossContrast, 0, 'f', 2)
                 .arg(r.downContrast, 0, 'f', 2)
                 .arg(r.inkShare, 0, 'f', 3)
                 .arg(r.gutter.value_or(-1), 0, 'f', 2)
                 .arg(r.gutterWidth, 0, 'f', 3)
                 .arg(int(SheetLayout::kind(r)));
}

void sheets(HeldBackScenes::Half half, int first, int count, bool verbose, const QString& save)
{
    Tally books, sideways;
    int halved = 0;
    for (int i = first; i < count; ++i) {
        const HeldBackScenes::SheetScene scene = HeldBackScenes::sheetScene(half, i);
        if (scene.image.isNull())
            continue;
        const std::optional<DocumentQuad> quad = DocumentRectangleDetector::detect(
            scene.image, DocumentRectangleDetector::defaultMaxDimension,
            DocumentRectangleDetector::defaultContrastLevels(), ImageOrientation::up, ScanMode::page);
        if (!save.isEmpty())
            saveWithOutline(scene.image, quad, QDir(save).filePath(scene.name + QStringLiteral(".jpg")));
        double error = 1;
        if (quad) {
            const HeldBackScenes::Corners found = cornersOf(*quad);
            if (scene.book)
                error = std::min(DocumentPhotoGenerator::largestCornerError(found, scene.leftPage),
                                 DocumentPhotoGenerator::largestCornerError(found, scene.rightPage));
            else
                error = DocumentPhotoGenerator::largestCornerError(found, scene.sheet);
        }
        const bool right = quad && error <= 0.04;
        (scene.book ? books : sideways).add(quad.has_value(), right);
        // A page lying sideways cut as if it were a spread: the outline is one half of it.
        if (!scene.book && quad) {
            const HeldBackScenes::Corners& c = scene.sheet;
            const QPointF top = (c[0] + c[1]) / 2, bottom = (c[3] + c[2]) / 2;
            const HeldBackScenes::Corners left{c[0], top, bottom, c[3]}, right{top, c[1], c[2], bottom};
            const HeldBackScenes::Corners found = cornersOf(*quad);
            if (std::min(DocumentPhotoGenerator::largestCornerError(found, left),
                         DocumentPhotoGenerator::largestCornerError(found, right))
                <= 0.04)
                ++halved;
        }
        if (verbose)
            std::printf("  %-48s %s %.3f%s\n", qPrintable(scene.name),
                        !quad   ? "refused"
                        : right ? "right"
                                : "WRONG",
                        quad ? error : 0.0, qPrintable(explanation(scene)));
        std::fflush(stdout);
    }
    header("Sheets in page mode", half, int(HeldBackScenes::photos(half).size()));
    books.print("open books (one page)");
    sideways.print("single pages sideways");
    std::printf("  single pages sideways cut in half: %d\n", halved);
}

// The candidate outline nearest the truth, and how the evaluator sees it.
QString nearestCandidate(const QImage& image, const HeldBackScenes::Corners& truth)
{
    const QImage prepared =
        DocumentRectangleDetector::preparedImage(image, DocumentRectangleDetector::defaultMaxDimension);
    const DocumentRectangleDetector::Candidates candidates =
        DocumentRectangleDetector::collectCandidates(prepared, DocumentRectangleDetector::defaultContrastLevels());
    const QList<DocumentQuad> all = candidates.rects + candidates.segmentation;
    double best = 1e9;
    qsizetype at = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const double error = DocumentPhotoGenerator::largestCornerError(cornersOf(all[i].clamped()), truth);
        if (error < best) {
            best = error;
            at = i;
        }
    }
    if (at < 0)
        return QStringLiteral("  no candidates");
    const DocumentQuad& q = all[at];
    return QStringLiteral("  nearest of %1: %2 %3 area %4 offset %5 aspect %6")
        .arg(all.size())
        .arg(at < candidates.rects.size() ? QStringLiteral("rect") : QStringLiteral("outline"))
        .arg(best, 0, 'f', 3)
        .arg(q.clamped().areaRatio(), 0, 'f', 2)
        .arg(DocumentCandidateEvaluator::centreOffset(q.clamped()), 0, 'f', 2)
        .arg(q.clamped().aspectRatio(QSizeF(prepared.size())), 0, 'f', 2);
}

void edges(HeldBackScenes::Half half, int first, int count, bool verbose, const QString& save)
{
    Tally document, page, one, two;
    for (int i = first; i < count; ++i) {
        const HeldBackScenes::EdgeScene scene = HeldBackScenes::pastFrameScene(half, i);
        if (scene.image.isNull())
            continue;
        if (!save.isEmpty())
            scene.image.save(QDir(save).filePath(scene.name + QStringLiteral(".jpg")), "JPEG", 92);
        QString line;
        for (const ScanMode mode : {ScanMode::document, ScanMode::page}) {
            const std::optional<DocumentQuad> quad = DocumentRectangleDetector::detect(
                scene.image, DocumentRectangleDetector::defaultMaxDimension,
                DocumentRectangleDetector::defaultContrastLevels(), ImageOrientation::up, mode);
            const double error =
                quad ? DocumentPhotoGenerator::largestCornerError(cornersOf(*quad), scene.visible) : 0.0;
            const bool right = quad && error <= edgeTolerance;
            (mode == ScanMode::document ? document : page).add(quad.has_value(), right);
            if (mode == ScanMode::document)
                (scene.sidesPast == 1 ? one : two).add(quad.has_value(), right);
            line += QStringLiteral(" %1 %2")
                        .arg(QLatin1String(!quad   ? "refused"
                                           : right ? "right"
                                                   : "WRONG"))
                        .arg(error, 0, 'f', 3);
        }
        if (verbose)
            std::printf("  %-56s%s%s\n", qPrintable(scene.name), qPrintable(line),
                        qPrintable(nearestCandidate(scene.image, scene.visible)));
        std::fflush(stdout);
    }
    header("Pages past the frame", half, int(HeldBackScenes::photos(half).size()));
    document.print("document mode");
    one.print("  past one side");
    two.print("  past two sides");
    page.print("page mode");
}

// How ID mode finds the card; with --finder=contours the closed-contour rectangles it used before,
// for comparison.
bool byContours = false;

std::optional<RectangleObservation> cardIn(const QImage& base)
{
    if (!byContours)
        return IDCardDetectionService::findCard(base);
    std::optional<RectangleObservation> best =
        IDCardDetectionService::bestObservation(IDCardDetectionService::detectRectangles(base), QSizeF(base.size()));
    if (best) {
        if (const std::optional<RectangleObservation> widened = IDCardDetectionService::withEdgeBand(base, *best))
            best = widened;
    }
    return best;
}

void cards(HeldBackScenes::Half half, int first, int count, int empty, bool verbose, const QString& save)
{
    Tally all, small, large, band, beside, portrait, pale, none;
    for (int i = first; i < count; ++i) {
        const HeldBackScenes::CardScene scene = HeldBackScenes::cardScene(half, i);
        if (scene.image.isNull())
            continue;
        if (!save.isEmpty())
            scene.image.save(QDir(save).filePath(scene.name + QStringLiteral(".jpg")), "JPEG", 92);
        const QImage base = IDCardDetectionService::downsample(scene.image, IDCardDetectionService::maxDimension);
        const std::optional<RectangleObservation> best = cardIn(base);
        const double error =
            best ? HeldBackScenes::relativeCornerError(cornersOf(*best), scene.card, base.size()) : 0.0;
        const bool right = best && error <= 0.03;
        all.add(best.has_value(), right);
        (scene.widthShare < 0.25 ? small : large).add(best.has_value(), right);
        if (scene.darkBand)
            band.add(best.has_value(), right);
        if (scene.beside)
            beside.add(best.has_value(), right);
        if (scene.image.height() > scene.image.width())
            portrait.add(best.has_value(), right);
        if (scene.paleDesk)
            pale.add(best.has_value(), right);
        if (verbose)
            std::printf("  %-48s %s %.3f%s\n", qPrintable(scene.name),
                        !best   ? "refused"
                        : right ? "right"
                                : "WRONG",
                        error, scene.paleDesk ? " pale" : "");
        if (verbose && best && !right) {
            const HeldBackScenes::Corners found = cornersOf(*best);
            std::printf(
                "    found %.0f,%.0f %.0f,%.0f %.0f,%.0f %.0f,%.0f; truth %.0f,%.0f %.0f,%.0f %.0f,%.0f %.0f,%.0f\n",
                found[0].x() * base.width(), found[0].y() * base.height(), found[1].x() * base.width(),
                found[1].y() * base.height(), found[2].x() * base.width(), found[2].y() * base.height(),
                found[3].x() * base.width(), found[3].y() * base.height(), scene.card[0].x() * base.width(),
                scene.card[0].y() * base.height(), scene.card[1].x() * base.width(), scene.card[1].y() * base.height(),
                scene.card[2].x() * base.width(), scene.card[2].y() * base.height(), scene.card[3].x() * base.width(),
                scene.card[3].y() * base.height());
        }
    }
    // Photographs with no card, half of them with a cup, a pencil or a flower: anything found is
    // wrong.
    for (int i = 0; i < empty; ++i) {
        const HeldBackScenes::CardScene scene = HeldBackScenes::noCardScene(half, i);
        if (scene.image.isNull())
            continue;
        if (!save.isEmpty())
            scene.image.save(QDir(save).filePath(scene.name + QStringLiteral(".jpg")), "JPEG", 92);
        const std::optional<RectangleObservation> best =
            cardIn(IDCardDetectionService::downsample(scene.image, IDCardDetectionService::maxDimension));
        none.add(best.has_value(), false);
        if (verbose)
            std::printf("  %-48s %s\n", qPrintable(scene.name), best ? "INVENTED" : "none");
    }
    header("ID cards", half, int(HeldBackScenes::photos(half).size()));
    all.print("all cards");
    small.print("15-25 % of the width");
    large.print("25-40 % of the width");
    band.print("with a dark band");
    beside.print("against other things");
    portrait.print("portrait frames");
    pale.print("pale photographs");
    none.print("no card (found = invented)");
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString set = option(arguments, QStringLiteral("set"), QStringLiteral("all"));
    const QString halves = option(arguments, QStringLiteral("half"), QStringLiteral("held"));
    const QString countOption = option(arguments, QStringLiteral("count"));
    const int count = countOption.isEmpty() ? 60 : countOption.toInt();
    const int cardCount = countOption.isEmpty() ? 40 : countOption.toInt();
    const int first = option(arguments, QStringLiteral("first"), QStringLiteral("0")).toInt();
    const int empty = option(arguments, QStringLiteral("empty"), QString::number(cardCount / 2)).toInt();
    byContours = option(arguments, QStringLiteral("finder")) == QStringLiteral("contours");
    const bool verbose = arguments.contains(QStringLiteral("--verbose"));
    const QString save = option(arguments, QStringLiteral("save"));
    if (!save.isEmpty())
        QDir().mkpath(save);
    if (HeldBackScenes::packagedPhotos().size() < 4) {
        std::fprintf(stderr, "too few packaged photographs (scripts/install-deps.sh installs them)\n");
        return 2;
    }
    QList<HeldBackScenes::Half> chosen;
    if (halves != QStringLiteral("held"))
        chosen << HeldBackScenes::Half::fit;
    if (halves != QStringLiteral("fit"))
        chosen << HeldBackScenes::Half::heldBack;
    for (const HeldBackScenes::Half half : chosen) {
        if (set == QStringLiteral("sheets") || set == QStringLiteral("all"))
            sheets(half, first, count, verbose, save);
        if (set == QStringLiteral("edges") || set == QStringLiteral("all"))
            edges(half, first, count, verbose, save);
        if (set == QStringLiteral("cards") || set == QStringLiteral("all"))
            cards(half, first, cardCount, empty, verbose, save);
    }
    return 0;
}
