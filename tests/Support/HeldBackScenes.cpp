/*
 * Builds desk pictures with known corner positions for testing detectors. Index and half pick the
 * desk photograph and seed one generator per scene; that generator decides frame size, placement
 * and decoration, so adding or moving a draw changes everything drawn after it. A scene lays its
 * page or card through the four corners that `placed` computes, runs the finished picture through
 * DeskScene::photograph, and records the same corners as fractions of the frame. When the desk
 * image comes back null the scene is returned early, with its corners never filled in.
 */
#include "Support/HeldBackScenes.h"

#include "Support/DeskScene.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace HeldBackScenes {

namespace {

constexpr double a4Aspect = 1.4142; // height ÷ width

// Goes by the suffix alone, in any letter case, so `A.JPG` passes; the file itself is not opened
// here.
bool isPicture(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QStringLiteral("jpg") || suffix == QStringLiteral("jpeg") || suffix == QStringLiteral("png");
}

// Large enough to stand for a photograph taken around a desk.
bool largeEnough(const QString& path)
{
    // The reader takes the size without decoding the whole picture. An unreadable file gives an
    // invalid size of -1 × -1 and so fails the test. The limits are per axis: a portrait picture
    // of 480 × 640 is refused because its width is below 640.
    const QSize size = QImageReader(path).size();
    return size.width() >= 640 && size.height() >= 480;
}

// Searches all levels below `root`; a folder that does not exist gives an empty list. The order is
// whatever the file system yields, so callers that need a stable order must sort.
QStringList picturesUnder(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The name tests come first, so that only files with a fitting name are opened to read
        // their size.
        if (isPicture(path) && !QFileInfo(path).fileName().startsWith(QStringLiteral("screenshot"))
            && largeEnough(path))
            found << path;
    }
    return found;
}

// A rectangle `width` × `height` centred at `centre`, turned `tilt` degrees, its upper edge
// `narrowing` shorter (seen from below), corners in the order top left, top right, bottom right,
// bottom left of the thing laid.
std::array<QPointF, 4> placed(QPointF centre, double width, double height, double tilt, double narrowing)
{
    // Image y grows downwards, so with the rotation below a positive tilt turns the thing
    // clockwise on the picture.
    const double a = tilt * std::numbers::pi / 180;
    // Narrowing shortens the upper edge and also pulls it half as much towards the centre. With
    // width 200, height 100 and narrowing 0.1 the upper corners lie at x ±90, y -47.5 and the
    // lower ones at x ±100, y 50.
    const QPointF local[] = {{-width / 2 * (1 - narrowing), -height / 2 * (1 - narrowing / 2)},
                             {width / 2 * (1 - narrowing), -height / 2 * (1 - narrowing / 2)},
                             {width / 2, height / 2},
                             {-width / 2, height / 2}};
    std::array<QPointF, 4> out;
    for (size_t i = 0; i < 4; ++i)
        out[i] = centre
                 + QPointF(local[i].x() * std::cos(a) - local[i].y() * std::sin(a),
                           local[i].x() * std::sin(a) + local[i].y() * std::cos(a));
    return out;
}

// Each axis is divided by its own frame length, so distances in the result mean nothing until they
// are scaled back, as relativeCornerError does. The order of the result is the one namedClockwise
// gives, not necessarily that of `pixels`.
Corners normalised(const std::array<QPointF, 4>& pixels, QSize size)
{
    Corners corners;
    for (size_t i = 0; i < 4; ++i)
        corners[i] = QPointF(pixels[i].x() / size.width(), pixels[i].y() / size.height());
    return DocumentPhotoGenerator::namedClockwise(corners);
}

// Frames as phones and webcams take them.
QSize frameSize(QRandomGenerator& random)
{
    static const QSize sizes[] = {{4000, 3000}, {3000, 4000}, {2048, 1536}, {1536, 2048}, {1920, 1080}, {2000, 1500}};
    return sizes[random.bounded(int(std::size(sizes)))];
}

// The generator yields values from 0 up to but not including 1, so `low` can occur and `high` is
// the open end. Each call uses up one draw of the shared generator.
double uniform(QRandomGenerator& random, double low, double high)
{
    return low + (high - low) * random.generateDouble();
}

// Separates the random streams by half, index and kind of scene. For the fit half, index 2 and
// kind 1 this is 15838 + 17 + 100003 = 115858; the held-back half gets 115864. Changing a constant
// here changes every scene.
quint32 seedOf(Half half, int index, quint32 kind)
{
    return quint32(index) * 7919u + (half == Half::fit ? 17u : 23u) + kind * 100003u;
}

// Indexes past the end of the list start over, so any number of scenes can be built from a few
// photographs. `index` must not be negative, since the remainder would be negative too. With no
// photographs the path is empty.
QString photoFor(Half half, int index)
{
    const QStringList list = photos(half);
    return list.isEmpty() ? QString() : list.at(index % list.size());
}

// Things a card is laid against: a cup seen from above, a pencil, a flower.
void drawBeside(QImage& photo, const std::array<QPointF, 4>& card, QRandomGenerator& random)
{
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::Antialiasing);
    // The mean of the corners serves as the point to move away from when something is pushed
    // outwards off the card.
    const QPointF centre = (card[0] + card[1] + card[2] + card[3]) / 4;
    // Length of the card's own top edge, whichever way it is turned. All the things below are
    // sized from it, so they keep their proportion to the card in every frame size.
    const double cardWidth = std::hypot(card[1].x() - card[0].x(), card[1].y() - card[0].y());
    const int what = random.bounded(3);
    // Touching the card's right or bottom edge, partly over the desk beside it.
    const size_t edge = size_t(random.bounded(4));
    // Edge 0 is the card's top, then clockwise; the remainder closes the ring, so edge 3 runs from
    // corner 3 back to corner 0.
    const QPointF a = card[edge], b = card[(edge + 1) % 4];
    // Stays in the middle 40 % of the edge, so the thing meets a side rather than a corner.
    const QPointF onEdge = a + (b - a) * uniform(random, 0.3, 0.7);
    // Becomes a vector of length 1 from the card's centre through the chosen point, so that the
    // offsets below are plain pixel distances.
    QPointF out = onEdge - centre;
    out /= std::hypot(out.x(), out.y());
    if (what == 0) {
        const double r = cardWidth * uniform(random, 0.28, 0.4);
        // Moving out by slightly less than the radius makes the cup overlap the card: with r = 100
        // the centre lies 95 pixels out and the rim reaches 5 pixels back past the point on the
        // edge.
        const QPointF c = onEdge + out * r * 0.95;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(random.bounded(120, 240), random.bounded(60, 200), random.bounded(40, 160)));
        painter.drawEllipse(c, r, r);
        // The smaller dark disc leaves a ring of the first colour visible as the cup's rim.
        painter.setBrush(QColor(60, 38, 24));
        painter.drawEllipse(c, r * 0.78, r * 0.78);
    } else if (what == 1) {
        const double length = cardWidth * uniform(random, 0.8, 1.3);
        const double angle = uniform(random, 0, 180);
        // Moves the origin before turning, so the pencil rotates about its own middle near the
        // card's edge. The angle is independent of the edge's direction, so the pencil may run
        // along the card or across it.
        painter.translate(onEdge + out * cardWidth * 0.03);
        painter.rotate(angle);
        painter.setPen(QPen(QColor(40, 40, 40), 1));
        painter.setBrush(QColor(230, 180, 40));
        painter.drawRect(QRectF(-length / 2, -cardWidth * 0.025, length, cardWidth * 0.05));
        painter.setBrush(QColor(230, 200, 160));
        // The sharpened tip continues the right end of the bar; it shares the painter's turned
        // coordinates and therefore stays attached at any angle.
        painter.drawPolygon(QPolygonF{QPointF(length / 2, -cardWidth * 0.025),
                                      QPointF(length / 2 + cardWidth * 0.08, 0),
                                      QPointF(length / 2, cardWidth * 0.025)});
    } else {
        const double r = cardWidth * uniform(random, 0.08, 0.14);
        // Petals reach 1.75 r from the flower's centre, which lies 1.6 r out, so a petal pointing
        // at the card can pass the edge point by up to 0.15 r.
        const QPointF c = onEdge + out * r * 1.6;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(random.bounded(180, 255), random.bounded(40, 140), random.bounded(80, 200)));
        // Six petals, 60 degrees apart. Neighbouring centres are r apart and each petal has a
        // radius of 0.75 r, so they overlap into a closed ring.
        for (int p = 0; p < 6; ++p) {
            const double t = p * std::numbers::pi / 3;
            painter.drawEllipse(c + QPointF(std::cos(t), std::sin(t)) * r, r * 0.75, r * 0.75);
        }
        // Drawn last to cover the gap of radius 0.25 r that the petals leave in the middle.
        painter.setBrush(QColor(250, 210, 40));
        painter.drawEllipse(c, r * 0.6, r * 0.6);
    }
}

// Averages a 64 × 48 grey copy, which is enough for a mean and quick for large frames. Callers run
// it on the bare desk, before anything is laid on it, and only after checking that the image is
// not null.
bool pale(const QImage& desk)
{
    const QImage small = desk.scaled(64, 48).convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            sum += small.constScanLine(y)[x];
    return sum / (small.width() * small.height()) >= 150;
}

} // namespace

QString halfName(Half half)
{
    return half == Half::fit ? QStringLiteral("fit") : QStringLiteral("held back");
}

const QStringList& packagedPhotos()
{
    // Filled on the first call and kept for the rest of the process, so the folders are scanned
    // and the picture sizes read just once. Pictures installed later are not noticed, and the
    // returned reference stays valid.
    static const QStringList all = [] {
        QStringList paths = picturesUnder(QStringLiteral("/usr/share/backgrounds"));
        // A wallpaper folder holds one picture at several sizes: the largest stands for it.
        QDirIterator folders(QStringLiteral("/usr/share/wallpapers"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (folders.hasNext()) {
            // Looks only in the folder of the wallpaper pictures proper, so previews kept
            // elsewhere in the same package are not counted.
            const QStringList sizes = picturesUnder(folders.next() + QStringLiteral("/contents/images"));
            QString largest;
            qint64 pixels = 0;
            for (const QString& path : sizes) {
                const QSize size = QImageReader(path).size();
                // The product is taken in 64 bits so that huge pictures cannot overflow. 3840 ×
                // 2160 gives 8294400 and beats 1920 × 1080 with 2073600; on a tie the first one
                // met stays.
                if (qint64(size.width()) * size.height() > pixels) {
                    pixels = qint64(size.width()) * size.height();
                    largest = path;
                }
            }
            if (!largest.isEmpty())
                paths << largest;
        }
        paths << picturesUnder(QStringLiteral("/usr/share/doc/opencv-doc/examples"));
        // Sorting makes the list independent of directory order, and the split into halves rests
        // on it. Installing or removing one picture moves every later entry into the other half.
        paths.sort();
        paths.removeDuplicates();
        return paths;
    }();
    return all;
}

// Takes every second entry: of five photographs the fit half gets 0, 2 and 4, the other 1 and 3.
// With a single photograph the held-back half is empty.
QStringList photos(Half half)
{
    QStringList out;
    const QStringList& all = packagedPhotos();
    for (qsizetype i = half == Half::fit ? 0 : 1; i < all.size(); i += 2)
        out << all.at(i);
    return out;
}

// Lays either two pages that share a fold or one page turned a quarter onto the same kind of
// outline, so both variants have equal proportions and only their content differs.
SheetScene sheetScene(Half half, int index)
{
    QRandomGenerator random(seedOf(half, index, 1));
    SheetScene scene;
    scene.book = index % 2 == 0;
    const QSize size = frameSize(random);
    const QString photo = photoFor(half, index);
    scene.image = DeskScene::desk(photo, size);
    if (scene.image.isNull())
        return scene;
    // The sheet's width ÷ height as it lies: two A4 pages side by side, or one A4 page sideways.
    const double aspect = 2 / a4Aspect;
    // The widest sheet that would fit the frame untilted. At 4000 × 3000 the width limits it to
    // 4000; at 1920 × 1080 the height does, to about 1527.
    const double shorter = std::min(double(size.width()), size.height() * aspect);
    const double width = shorter * uniform(random, 0.55, 0.88), height = width / aspect;
    const double tilt = uniform(random, -9, 9);
    const double narrowing = uniform(random, 0, 0.1);
    const QPointF centre(size.width() * uniform(random, 0.45, 0.55), size.height() * uniform(random, 0.45, 0.55));
    const std::array<QPointF, 4> sheet = placed(centre, width, height, tilt, narrowing);
    // One drawn number seeds both the printed text and the final photograph step.
    const quint32 seed = random.generate();
    // Renders the page at about the size it will have on the desk, within bounds. In a 4000 × 3000
    // frame a sheet 3520 wide is 2489 high, so the page is drawn 2400 high and 1697 wide.
    const int pagePixels = std::clamp(int(height), 400, 2400);
    const QSize pageSize(int(pagePixels / a4Aspect), pagePixels);
    if (scene.book) {
        // Both pages take their inner corners from these two midpoints, so they meet exactly and
        // no desk shows through the fold.
        const QPointF foldTop = (sheet[0] + sheet[1]) / 2, foldBottom = (sheet[3] + sheet[2]) / 2;
        // Drawn once for both pages, so the gutter is equally dark on either side, while the width
        // of the shadow is drawn for each page.
        const int shade = random.bounded(40, 130);
        for (int side = 0; side < 2; ++side) {
            // The second page uses the next seed, which gives it a print of its own.
            QImage page = DocumentPhotoGenerator::printedPage(pageSize, seed + quint32(side))
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            {
                // The paper bends down into the gutter.
                QPainter painter(&page);
                const double reach = page.width() * uniform(random, 0.06, 0.16);
                const double inner = side == 0 ? page.width() : 0;
                // Runs from the fold outwards. For a left page 1000 wide with a reach of 100 it
                // goes from x 1000 to x 900; past its end the gradient stays fully transparent, so
                // filling the whole page leaves the rest unchanged.
                QLinearGradient fold(inner, 0, side == 0 ? inner - reach : inner + reach, 0);
                fold.setColorAt(0, QColor(0, 0, 0, shade));
                fold.setColorAt(1, QColor(0, 0, 0, 0));
                painter.fillRect(page.rect(), fold);
            }
            // Corners in the page's own order, beginning at its top left, so the print stands
            // upright on each side.
            const std::array<QPointF, 4> corners =
                side == 0 ? std::array<QPointF, 4>{sheet[0], foldTop, foldBottom, sheet[3]}
                          : std::array<QPointF, 4>{foldTop, sheet[1], sheet[2], foldBottom};
            DeskScene::lay(scene.image, page, corners);
            (side == 0 ? scene.leftPage : scene.rightPage) = normalised(corners, size);
        }
    } else {
        // The page's top lies on the sheet's left or right: its lines run down.
        const QImage page = DocumentPhotoGenerator::printedPage(pageSize, seed);
        // Starting the list at sheet corner 3 puts the page's top edge along the sheet's left
        // side; starting at corner 1 puts it along the right side. The outline is the same in both
        // cases.
        const bool topLeft = random.bounded(2) == 0;
        const std::array<QPointF, 4> corners = topLeft ? std::array<QPointF, 4>{sheet[3], sheet[0], sheet[1], sheet[2]}
                                                       : std::array<QPointF, 4>{sheet[1], sheet[2], sheet[3], sheet[0]};
        DeskScene::lay(scene.image, page, corners);
    }
    // Must come after everything is laid, so that desk and paper go through the same step
    // together.
    DeskScene::photograph(scene.image, seed);
    scene.sheet = normalised(sheet, size);
    scene.name = QStringLiteral("%1-%2-%3-%4x%5")
                     .arg(scene.book ? QStringLiteral("book") : QStringLiteral("sideways"))
                     .arg(index)
                     .arg(DeskScene::deskName(photo))
                     .arg(size.width())
                     .arg(size.height());
    return scene;
}

// Chooses which sides the page crosses, then finds a scale and position where the crossed sides
// overshoot by the drawn share and the others keep a margin. The page is laid from its full
// corners, and these are kept beside the clamped ones.
EdgeScene pastFrameScene(Half half, int index)
{
    QRandomGenerator random(seedOf(half, index, 3));
    EdgeScene scene;
    const QSize size = frameSize(random);
    const QString photo = photoFor(half, index);
    scene.image = DeskScene::desk(photo, size);
    if (scene.image.isNull())
        return scene;
    const bool landscape = size.width() > size.height();
    // Sides of the frame: 0 top, 1 right, 2 bottom, 3 left. Past two opposite sides only where the
    // page, upright, is still narrower than the frame: in a landscape frame.
    scene.sidesPast = index % 2 == 0 ? 1 : 2;
    // Indexed by the side numbers given above; `beyond` and the side names further down use the
    // same order.
    std::array<bool, 4> past{};
    if (scene.sidesPast == 1) {
        past[size_t(random.bounded(4))] = true;
    } else if (landscape && random.bounded(2) == 0) {
        past[0] = past[2] = true;
    } else {
        // Two neighbouring sides; the remainder lets side 3 pair with side 0, that is left with
        // top.
        const int first = random.bounded(4);
        past[size_t(first)] = past[size_t((first + 1) % 4)] = true;
    }
    // Mostly upright; in a landscape frame now and then lying across it.
    const bool across = landscape && !(past[0] && past[2]) && random.bounded(3) == 0;
    const double tilt = uniform(random, -8, 8);
    const double narrowing = uniform(random, 0, 0.08);
    // Overshoot as a share of the frame's width or height, whichever the side lies across; it
    // stays 0 for sides that are not crossed.
    std::array<double, 4> beyond{};
    for (size_t side = 0; side < 4; ++side)
        beyond[side] = past[side] ? uniform(random, 0.01, 0.04) : 0;
    const double margin = 0.02;

    std::array<QPointF, 4> corners{};
    bool placedWell = false;
    // A new attempt draws scale and position again but keeps tilt, narrowing and the chosen sides.
    for (int attempt = 0; attempt < 40 && !placedWell; ++attempt) {
        const double pageWidth = across ? a4Aspect : 1, pageHeight = across ? 1 : a4Aspect;
        // Shape of the page around the origin with its short side 1. Its bounding box gives the
        // room the tilted page needs, and scaling and shifting are applied afterwards.
        const std::array<QPointF, 4> unit = placed(QPointF(0, 0), pageWidth, pageHeight, tilt, narrowing);
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (const QPointF& p : unit) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
        const double w = size.width(), h = size.height();
        // At most 0.94 of the largest scale that fits, which is less than the 0.96 of the frame
        // two margins leave. Raising either figure can make attempts fail.
        double scale = uniform(random, 0.7, 0.94) * std::min(w / (maxX - minX), h / (maxY - minY));
        // Crossing top and bottom fixes the scale: with h = 3000 and overshoots of 0.02 and 0.03
        // the box must be 3150 high, 60 pixels above the frame and 90 below.
        if (past[0] && past[2])
            scale = h * (1 + beyond[0] + beyond[2]) / (maxY - minY);
        // Where along one axis the centre goes: past the low side, the high side, both, or inside.
        const auto centreAlong = [&](double low, double high, double extent, bool pastLow, bool pastHigh,
                                     double beyondLow, double beyondHigh) -> std::optional<double> {
            // The limits arrive in units of the unscaled page; `scale` is captured by reference,
            // so the value adjusted above is the one used.
            low *= scale;
            high *= scale;
            double c = 0;
            // Puts the low edge exactly at its overshoot. With extent 4000, share 0.02 and scaled
            // low -800 the centre is 720, and the edge lands at -80. When both sides are crossed,
            // the scale already puts the high edge right.
            if (pastLow)
                c = -beyondLow * extent - low;
            else if (pastHigh)
                c = extent * (1 + beyondHigh) - high;
            else {
                // Range of centres that leaves the margin free on both sides; it is empty when the
                // page is too large.
                const double from = margin * extent - low, to = extent * (1 - margin) - high;
                if (from > to)
                    return std::nullopt;
                c = uniform(random, from, to);
            }
            // Also covers a page pushed past one side: its opposite edge still has to keep the
            // margin.
            if ((!pastLow && c + low < margin * extent) || (!pastHigh && c + high > extent * (1 - margin)))
                return std::nullopt;
            return c;
        };
        const std::optional<double> x = centreAlong(minX, maxX, w, past[3], past[1], beyond[3], beyond[1]);
        const std::optional<double> y = centreAlong(minY, maxY, h, past[0], past[2], beyond[0], beyond[2]);
        if (!x || !y)
            continue;
        for (size_t i = 0; i < 4; ++i)
            corners[i] = QPointF(*x, *y) + unit[i] * scale;
        placedWell = true;
    }
    // Gives back an empty scene, whose null image looks to the caller just like a missing desk.
    if (!placedWell)
        return {};
    const quint32 seed = random.generate();
    // Length of the outline's left edge. For a page lying across this is its short side, so the
    // next step multiplies it: 1000 pixels give a page 1414 high.
    const double height = std::hypot(corners[3].x() - corners[0].x(), corners[3].y() - corners[0].y());
    const int pagePixels = std::clamp(int(across ? height * a4Aspect : height), 400, 3000);
    const QImage page = DocumentPhotoGenerator::printedPage(QSize(int(pagePixels / a4Aspect), pagePixels), seed);
    // Lying across, the page's top is on its left.
    DeskScene::lay(scene.image, page,
                   across ? std::array<QPointF, 4>{corners[3], corners[0], corners[1], corners[2]} : corners);
    DeskScene::photograph(scene.image, seed);
    scene.page = normalised(corners, size);
    // Clamps each coordinate on its own, so (-0.02, 0.3) becomes (0, 0.3). Entries keep the order
    // of `page` and can be compared index by index.
    for (size_t i = 0; i < 4; ++i)
        scene.visible[i] = QPointF(std::clamp(scene.page[i].x(), 0.0, 1.0), std::clamp(scene.page[i].y(), 0.0, 1.0));
    static const char* const sideNames[] = {"top", "right", "bottom", "left"};
    // Lists the crossed sides with their overshoot in whole percent, for example `top2-right3`.
    QStringList crossed;
    for (size_t side = 0; side < 4; ++side)
        if (past[side])
            crossed
                << QStringLiteral("%1%2").arg(QLatin1String(sideNames[side])).arg(int(std::lround(beyond[side] * 100)));
    scene.name = QStringLiteral("edge-%1-%2-%3x%4-%5")
                     .arg(index)
                     .arg(DeskScene::deskName(photo))
                     .arg(size.width())
                     .arg(size.height())
                     .arg(crossed.join(QLatin1Char('-')));
    return scene;
}

// Places one card at any turn, with the index deciding the variants: remainder 1 by four adds a
// band, remainder 3 adds a thing beside it, so no card has both.
CardScene cardScene(Half half, int index)
{
    QRandomGenerator random(seedOf(half, index, 2));
    CardScene scene;
    const QSize size = frameSize(random);
    const QString photo = photoFor(half, index);
    scene.image = DeskScene::desk(photo, size);
    if (scene.image.isNull())
        return scene;
    // Measured before the card is laid, so the card's own brightness does not count.
    scene.paleDesk = pale(scene.image);
    // Most cards small, as held at arm's length; some larger.
    scene.widthShare = index % 3 == 2 ? uniform(random, 0.25, 0.4) : uniform(random, 0.15, 0.25);
    const double width = size.width() * scene.widthShare;
    const double height = width / 1.585;
    // A random quarter turn plus up to 15 degrees either way, so the card's top may face any side
    // of the frame.
    const double turn = 90.0 * random.bounded(4) + uniform(random, -15, 15);
    const double narrowing = uniform(random, 0, 0.06);
    // Anywhere the whole card stays in the frame with room for what lies beside it.
    const double reach = std::hypot(width, height) / 2;
    // Keeps the centre in the middle half of the frame, and tighter where the card needs it. For a
    // side of 1080 and a reach of 454 the limits are 508 and 572; if no range is left the card is
    // centred.
    const auto along = [&](int side) {
        const double low = reach + side * 0.05, high = side - reach - side * 0.05;
        return low < high ? uniform(random, std::max(low, side * 0.25),
                                    std::max(std::min(high, side * 0.75), std::max(low, side * 0.25)))
                          : side / 2.0;
    };
    const QPointF centre(along(size.width()), along(size.height()));
    const std::array<QPointF, 4> corners = placed(centre, width, height, turn, narrowing);
    const double radius = std::array<double, 3>{0, 0.037, 0.05}[size_t(random.bounded(3))];
    const quint32 seed = random.generate();
    // Drawn a fifth wider than it will lie, so it is normally scaled down and stays sharp; the
    // upper limit of 1400 takes hold for cards wider than about 1167 pixels.
    QImage face =
        DeskScene::cardFace(int(std::clamp(width * 1.2, 300.0, 1400.0)), radius, random.bounded(2) == 1, seed);
    scene.darkBand = index % 4 == 1;
    if (scene.darkBand) {
        // A dark band along the top or bottom edge, as some cards print their issuer.
        QPainter painter(&face);
        // Paints only where the face is already opaque, so transparent rounded corners are not
        // filled in by the band.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        const double bandHeight = face.height() * uniform(random, 0.1, 0.2);
        const bool top = random.bounded(2) == 0;
        painter.fillRect(QRectF(0, top ? 0 : face.height() - bandHeight, face.width(), bandHeight),
                         QColor(random.bounded(10, 50), random.bounded(20, 60), random.bounded(60, 110)));
    }
    DeskScene::lay(scene.image, face, corners);
    scene.beside = index % 4 == 3;
    // Comes after the card so that the thing can cover its edge, and before the photograph step so
    // that both are treated alike.
    if (scene.beside)
        drawBeside(scene.image, corners, random);
    DeskScene::photograph(scene.image, seed);
    scene.card = normalised(corners, size);
    scene.name = QStringLiteral("card-%1-%2-%3x%4-w%5%6%7")
                     .arg(index)
                     .arg(DeskScene::deskName(photo))
                     .arg(size.width())
                     .arg(size.height())
                     .arg(int(std::lround(scene.widthShare * 100)))
                     .arg(scene.darkBand ? QStringLiteral("-band") : QString())
                     .arg(scene.beside ? QStringLiteral("-beside") : QString());
    return scene;
}

// Counterexamples for the card detector: a bare desk for even indexes, a cup, pencil or flower for
// odd ones.
CardScene noCardScene(Half half, int index)
{
    QRandomGenerator random(seedOf(half, index, 3));
    CardScene scene;
    const QSize size = frameSize(random);
    const QString photo = photoFor(half, index);
    scene.image = DeskScene::desk(photo, size);
    if (scene.image.isNull())
        return scene;
    scene.paleDesk = pale(scene.image);
    scene.beside = index % 2 == 1;
    if (scene.beside) {
        // Where a card of a fifth of the width would lie, what lies beside it.
        const double width = size.width() * 0.2;
        const QPointF centre(size.width() * uniform(random, 0.35, 0.65), size.height() * uniform(random, 0.35, 0.65));
        // The quadrilateral only tells drawBeside where to put its thing and how large to make it;
        // no card is laid there.
        drawBeside(scene.image, placed(centre, width, width / 1.585, uniform(random, 0, 360), 0), random);
    }
    DeskScene::photograph(scene.image, random.generate());
    scene.name = QStringLiteral("none-%1-%2-%3x%4%5")
                     .arg(index)
                     .arg(DeskScene::deskName(photo))
                     .arg(size.width())
                     .arg(size.height())
                     .arg(scene.beside ? QStringLiteral("-things") : QString());
    return scene;
}

// Compares corners index by index, so both sets must be named in the same order. In a 1000 × 500
// picture, an expected outline 0.4 wide and 0.4 high has sides of 400 and 200 pixels; one corner
// off by 0.01 in x is 10 pixels, giving 0.025.
double relativeCornerError(const Corners& found, const Corners& expected, QSize size)
{
    double longest = 0, worst = 0;
    for (size_t i = 0; i < 4; ++i) {
        const QPointF a = expected[i], b = expected[(i + 1) % 4];
        longest = std::max(longest, std::hypot((b.x() - a.x()) * size.width(), (b.y() - a.y()) * size.height()));
        worst = std::max(worst, std::hypot((found[i].x() - expected[i].x()) * size.width(),
                                           (found[i].y() - expected[i].y()) * size.height()));
    }
    // An expected outline without length gets a huge error, which fails any sensible limit instead
    // of dividing by zero.
    return longest > 0 ? worst / longest : 1e9;
}

} // namespace HeldBackScenes
