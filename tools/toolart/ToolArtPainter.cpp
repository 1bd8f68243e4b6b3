/*
 * Paints the gallery artwork, sheet by sheet, with QPainter and no picture files apart from the
 * symbols. renderSheet walks a sheet's cells row by row and moves the painter to each; paintCell
 * finds the cell's tool and its two gradient colours, then paints background, scene and symbol
 * tile in that order, so later layers cover earlier ones. A scene comes from the shared-cell table
 * first, then from the table keyed by tool id, and is built from small helpers for cards, pages,
 * photos, arrows and labels. The helpers share the painter's state: most leave their pen and brush
 * set, and scene code that follows relies on that or sets its own.
 */
#include "ToolArtPainter.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/SoftShadow.h"

#include <QFont>
#include <QHash>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <cmath>
#include <functional>

namespace {

// Side of a cell. The background and the symbol tile are measured from it, while the scenes use
// fixed coordinates, so changing the size moves the tile but does not scale the scenes.
constexpr qreal S = ToolArtPainter::kCellSize;

QColor rgb(double r, double g, double b, double a = 1.0)
{
    return AppTheme::srgb(r, g, b, a);
}

// Blends channel by channel, opacity included: t = 0 gives a, t = 1 gives b, and mix(kWhite, c,
// 0.10) is white with a tenth of c. t is not limited here, so callers keep it between 0 and 1.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Replaces the opacity instead of multiplying it: a colour that is already translucent ends at
// exactly a. The argument is a copy, so the shared constants stay as they are.
QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// These colours are set up at program start through AppTheme::srgb, so that function has to work
// before a QApplication exists.
const QColor kWhite = rgb(1, 1, 1);
const QColor kInk = rgb(0.13, 0.16, 0.24);
const QColor kLine = rgb(0.83, 0.86, 0.91);
const QColor kShadow = rgb(0.08, 0.12, 0.28, 0.20);

// What a scene may use of its tool: the two gradient colours.
struct Look {
    QColor first;
    QColor second;
};

// Paint this before the shape it belongs to, since the shape has to cover it. The defaults give a
// soft shadow 5 below the shape; the order of colour, radius and offset differs from
// SoftShadow::paint.
void shadow(QPainter& p, const QRectF& r, qreal corner, qreal radius = 10, QPointF offset = {0, 5},
            const QColor& color = kShadow)
{
    SoftShadow::paint(p, r, corner, color, radius, offset);
}

// Leaves the painter without a pen and with this fill. Several scenes draw ellipses straight
// afterwards with just a new brush and count on getting no outline.
void rounded(QPainter& p, const QRectF& r, qreal corner, const QBrush& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, corner, corner);
}

void card(QPainter& p, const QRectF& r, qreal corner, const QColor& fill = kWhite)
{
    shadow(p, r, corner);
    rounded(p, r, corner, fill);
}

// A corner radius of half the height makes the ends round. For a shape narrower than it is high,
// Qt limits the horizontal radius to half the width, so thin text cursors can be drawn with it
// too.
void pill(QPainter& p, const QRectF& r, const QColor& c)
{
    rounded(p, r, r.height() / 2, c);
}

// Runs `draw` with the painter turned by `degrees` around `centre`.
void turned(QPainter& p, QPointF centre, qreal degrees, const std::function<void()>& draw)
{
    p.save();
    // The last transform is applied to points first: centre moves to the origin, the turn happens
    // there, and the first translate takes it back, so centre stays in place. With y pointing
    // down, positive degrees turn clockwise.
    p.translate(centre);
    p.rotate(degrees);
    p.translate(-centre);
    draw();
    // Also drops pens, brushes and clips set by draw, so the painter comes back as it was before
    // the turn.
    p.restore();
}

// A four-pointed star whose size is the distance from centre to tip. The control points lie close
// to the centre, 0.28 x 0.3 = 0.084 of the size away on both axes, which pulls the sides inward:
// size 10 has tips 10 out and controls 0.84 out.
void sparkle(QPainter& p, QPointF c, qreal size, const QColor& color)
{
    QPainterPath star;
    const qreal w = size * 0.28;
    star.moveTo(c.x(), c.y() - size);
    star.quadTo(c.x() + w * 0.3, c.y() - w * 0.3, c.x() + size, c.y());
    star.quadTo(c.x() + w * 0.3, c.y() + w * 0.3, c.x(), c.y() + size);
    star.quadTo(c.x() - w * 0.3, c.y() + w * 0.3, c.x() - size, c.y());
    star.quadTo(c.x() - w * 0.3, c.y() - w * 0.3, c.x(), c.y() - size);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(star);
}

// Asks for the image at the rectangle's size rounded to whole units and at double density for
// sharp edges; drawImage then fits it to r, so r alone decides the drawn size.
void symbol(QPainter& p, const QString& name, const QRectF& r, const QColor& color)
{
    const qreal dpr = 2.0;
    p.drawImage(r, SymbolImage::image(name, r.size().toSize(), color, dpr));
}

QFont font(qreal pixels, QFont::Weight weight = QFont::Bold, bool mono = false)
{
    QFont f(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    // Sizes are in pixels, so lettering does not change with the screen's dots per inch. The
    // fraction is cut off: a tag 22 high asks for 11.44 and gets 11. Values below 1 would give no
    // usable size.
    f.setPixelSize(int(pixels));
    f.setWeight(weight);
    return f;
}

// Leaves the text colour as the pen, so a shape drawn next would get an outline unless the pen is
// set again.
void text(QPainter& p, const QRectF& r, const QString& s, const QColor& color, const QFont& f,
          int flags = Qt::AlignCenter)
{
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, flags, s);
}

// A small coloured label such as a file-format tag.
void tag(QPainter& p, const QRectF& r, const QString& s, const QColor& fill)
{
    // The shadow takes the tag's own colour at 35% instead of the common dark blue, so it looks
    // like a coloured glow.
    shadow(p, r, r.height() / 2, 5, {0, 2}, alpha(fill, 0.35));
    pill(p, r, fill);
    text(p, r, s, kWhite, font(r.height() * 0.52));
}

// Leaves its pen set and the brush empty, so a filled shape that follows needs a brush and
// inherits this outline. Round caps lengthen an open line by half its width at both ends.
void stroke(QPainter& p, const QPainterPath& path, const QColor& color, qreal width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(color, width, style, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void arrowHead(QPainter& p, QPointF tip, qreal degrees, qreal size, const QColor& color)
{
    // degrees is the direction the tip points in: 0 right, 90 down, 180 left. The base lies size
    // behind the tip and reaches 0.6 x size to both sides: tip (34, 104), 0 degrees and size 13
    // give base corners at x = 21, y = 96.2 and 111.8.
    const qreal a = qDegreesToRadians(degrees);
    const QPointF back(std::cos(a) * size, std::sin(a) * size);
    const QPointF side(-std::sin(a) * size * 0.6, std::cos(a) * size * 0.6);
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip - back + side);
    head.lineTo(tip - back - side);
    head.closeSubpath();
    // An outline in the same colour rounds the corners and makes the head one unit larger all
    // round.
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    p.drawPath(head);
}

// A page with a header bar and grey text lines; `seed` varies the line lengths.
void page(QPainter& p, const QRectF& r, const QColor& accent, int lines, int seed = 0, bool fold = true)
{
    // Follows the page's width up to a limit: 72 wide gives 5.76, while 116 wide would give 9.28
    // and stops at 9.
    const qreal corner = std::min<qreal>(9, r.width() * 0.08);
    if (fold) {
        // The folded corner takes a fifth of the width. The outline runs clockwise from the top
        // left and cuts straight across that corner; the ear drawn later fills the triangle inside
        // the cut.
        const qreal f = r.width() * 0.2;
        QPainterPath body;
        body.moveTo(r.left() + corner, r.top());
        body.lineTo(r.right() - f, r.top());
        body.lineTo(r.right(), r.top() + f);
        body.lineTo(r.right(), r.bottom() - corner);
        body.quadTo(r.right(), r.bottom(), r.right() - corner, r.bottom());
        body.lineTo(r.left() + corner, r.bottom());
        body.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - corner);
        body.lineTo(r.left(), r.top() + corner);
        body.quadTo(r.left(), r.top(), r.left() + corner, r.top());
        shadow(p, r, corner);
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        p.drawPath(body);
        QPainterPath ear;
        ear.moveTo(r.right() - f, r.top());
        ear.lineTo(r.right() - f, r.top() + f - 3);
        // Rounds the inner corner of the fold by 3, so the ear looks bent rather than cut.
        ear.quadTo(r.right() - f, r.top() + f, r.right() - f + 3, r.top() + f);
        ear.lineTo(r.right(), r.top() + f);
        ear.closeSubpath();
        p.setBrush(mix(kLine, kWhite, 0.3));
        p.drawPath(ear);
    } else {
        card(p, r, corner);
    }
    const qreal pad = r.width() * 0.14;
    // At least 4 high, so small pages still show lines: a width of 50 would give 2.75. Line
    // spacing and header bar follow from this height.
    const qreal lineH = std::max<qreal>(4, r.width() * 0.055);
    pill(p, QRectF(r.left() + pad, r.top() + pad, r.width() * 0.4, lineH * 1.35), accent);
    static const double lengths[] = {0.92, 0.74, 0.86, 0.6, 0.95, 0.7, 0.82, 0.5, 0.88, 0.66};
    const qreal step = lineH * 2.3;
    for (int i = 0; i < lines; ++i) {
        // Lines begin below the header bar, and the loop stops at the first one that would reach
        // into the bottom margin. The 116 x 150 page at y = 30 in scanOcr asks for 8 lines and
        // gets 7: the eighth would end at about 175.7, past the limit of 170.3.
        const qreal y = r.top() + pad + lineH * 1.35 + step * 0.8 + i * step;
        if (y + lineH > r.bottom() - pad * 0.6)
            break;
        // The seed shifts the start in the table of ten lengths and wraps round, so equal seeds
        // give equal pages; the scenes about duplicates use that. i + seed must not be negative.
        const double len = lengths[(i + seed) % 10];
        pill(p, QRectF(r.left() + pad, y, (r.width() - 2 * pad) * len, lineH), kLine);
    }
}

// Colours of one landscape, from the back of the picture to the front.
struct Palette {
    QColor skyTop, skyBottom, sun, far, near;
};

Palette palette(int index)
{
    static const Palette palettes[] = {
        {rgb(0.45, 0.72, 0.98), rgb(0.8, 0.91, 1.0), rgb(1.0, 0.84, 0.35), rgb(0.45, 0.78, 0.62), rgb(0.2, 0.6, 0.47)},
        {rgb(1.0, 0.6, 0.45), rgb(1.0, 0.86, 0.62), rgb(1.0, 0.97, 0.82), rgb(0.78, 0.44, 0.62), rgb(0.5, 0.28, 0.52)},
        {rgb(0.32, 0.36, 0.78), rgb(0.68, 0.56, 0.9), rgb(0.99, 0.95, 0.84), rgb(0.38, 0.32, 0.64),
         rgb(0.2, 0.18, 0.42)},
        {rgb(0.38, 0.84, 0.84), rgb(0.82, 0.97, 0.93), rgb(1.0, 0.74, 0.35), rgb(0.18, 0.66, 0.66),
         rgb(0.04, 0.47, 0.52)},
        {rgb(0.97, 0.78, 0.9), rgb(0.99, 0.94, 0.86), rgb(1.0, 0.58, 0.52), rgb(0.6, 0.8, 0.45), rgb(0.36, 0.64, 0.32)},
    };
    // Wraps round after five palettes, so larger indexes repeat; a negative one would read outside
    // the table.
    return palettes[index % 5];
}

// The picture inside a photo: sky, sun and two hills.
void landscape(QPainter& p, const QRectF& r, int paletteIndex)
{
    const Palette pal = palette(paletteIndex);
    // Gradient points are in the painter's coordinates, not relative to the shape, so they are
    // taken from r. The sky is a plain rectangle; callers that need round corners set a clip
    // first.
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, pal.skyTop);
    sky.setColorAt(1, pal.skyBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRect(r);
    // The shorter side sets the sun's radius, so it stays a circle in wide and tall pictures
    // alike.
    const qreal m = std::min(r.width(), r.height());
    p.setBrush(pal.sun);
    // imageAnnotation repeats the fractions 0.72 and 0.3 to circle the sun, so a change here needs
    // the same change there.
    p.drawEllipse(QPointF(r.left() + r.width() * 0.72, r.top() + r.height() * 0.3), m * 0.12, m * 0.12);
    // The curve does not reach its control point: with ends at 0.78 and 0.72 of the height and the
    // control at 0.28, the hill rises to about 0.52. The near hill starts at 0.2 of the width and
    // is drawn later, so it overlaps this one.
    QPainterPath far;
    far.moveTo(r.left(), r.top() + r.height() * 0.78);
    far.quadTo(r.left() + r.width() * 0.28, r.top() + r.height() * 0.28, r.left() + r.width() * 0.56,
               r.top() + r.height() * 0.72);
    far.lineTo(r.left() + r.width() * 0.56, r.bottom());
    far.lineTo(r.left(), r.bottom());
    far.closeSubpath();
    p.setBrush(pal.far);
    p.drawPath(far);
    QPainterPath near;
    near.moveTo(r.left() + r.width() * 0.2, r.bottom());
    near.quadTo(r.left() + r.width() * 0.62, r.top() + r.height() * 0.38, r.right(), r.top() + r.height() * 0.7);
    near.lineTo(r.right(), r.bottom());
    near.closeSubpath();
    p.setBrush(pal.near);
    p.drawPath(near);
}

// A framed photo; returns the picture's rectangle inside the frame.
QRectF photo(QPainter& p, const QRectF& r, int paletteIndex, qreal frame = 5)
{
    const qreal corner = 9;
    card(p, r, corner);
    const QRectF inner = r.adjusted(frame, frame, -frame, -frame);
    p.save();
    QPainterPath clip;
    // The picture's corners are a little tighter than the frame's 9: a frame of 5 leaves 6.5, one
    // of 6 leaves 6.
    clip.addRoundedRect(inner, corner - frame / 2, corner - frame / 2);
    // Intersecting keeps the clip already in force, such as the cell's border; the restore below
    // takes the picture's clip away again.
    p.setClipPath(clip, Qt::IntersectClip);
    landscape(p, inner, paletteIndex);
    p.restore();
    return inner;
}

void checkerboard(QPainter& p, const QRectF& r, qreal corner, qreal cell)
{
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(r, corner, corner);
    p.setClipPath(clip, Qt::IntersectClip);
    p.fillRect(r, kWhite);
    // Squares are laid until the rectangle is covered, and the clip cuts those that stick out: 128
    // high with squares of 12 needs 11 rows, the last one partly hidden. The cell size must be
    // positive or the loops would not end.
    for (int y = 0; y * cell < r.height(); ++y)
        for (int x = 0; x * cell < r.width(); ++x)
            if ((x + y) % 2)
                p.fillRect(QRectF(r.left() + x * cell, r.top() + y * cell, cell, cell), rgb(0.88, 0.9, 0.94));
    p.restore();
}

// Head and shoulders, standing on the bottom edge of `r`.
QPainterPath person(const QRectF& r)
{
    QPainterPath path;
    // The head's radius is 0.22 of the width, and the shoulders are one cubic curve that climbs
    // three quarters of the way to its control height. For the 96 x 138 figure at y = 54 the head
    // ends at 96.2 and the shoulders peak near 125.4, so a gap stays between them.
    const qreal head = r.width() * 0.22;
    path.addEllipse(QPointF(r.center().x(), r.top() + head), head, head);
    QPainterPath body;
    const qreal top = r.top() + head * 2 + r.height() * 0.05;
    body.moveTo(r.left(), r.bottom());
    body.cubicTo(r.left(), top, r.right(), top, r.right(), r.bottom());
    body.closeSubpath();
    return path.united(body);
}

// Draws four separate right angles in one path, one per corner. arm has to stay below half of the
// shorter side or neighbouring corners would run into each other.
void viewfinder(QPainter& p, const QRectF& r, qreal arm, const QColor& color, qreal width)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top() + arm);
    path.lineTo(r.left(), r.top());
    path.lineTo(r.left() + arm, r.top());
    path.moveTo(r.right() - arm, r.top());
    path.lineTo(r.right(), r.top());
    path.lineTo(r.right(), r.top() + arm);
    path.moveTo(r.right(), r.bottom() - arm);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.right() - arm, r.bottom());
    path.moveTo(r.left() + arm, r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.bottom() - arm);
    stroke(p, path, color, width);
}

// Fixed accents that do not change with the tool's gradient; they keep a meaning across scenes,
// such as red for the PDF tag and green for a reduced size.
const QColor kRed = rgb(0.94, 0.3, 0.32);
const QColor kOrange = rgb(1.0, 0.6, 0.2);
const QColor kAmber = rgb(1.0, 0.76, 0.22);
const QColor kGreen = rgb(0.2, 0.74, 0.5);
const QColor kBlue = rgb(0.24, 0.52, 0.98);
const QColor kPurple = rgb(0.58, 0.42, 0.96);
const QColor kPink = rgb(0.96, 0.42, 0.66);

// ---- Scenes: each draws what its tool does, leaving the lower right for the symbol tile.

void scanOcr(QPainter& p, const Look& l)
{
    turned(p, {104, 104}, -4, [&] { page(p, QRectF(46, 30, 116, 150), l.first, 8, 0); });
    viewfinder(p, QRectF(28, 16, 152, 178), 28, l.first, 6);
    // The beam is clear at y = 86 and strongest at 112, so it trails upward from the bright scan
    // line painted at 110. Page, frame, beam and line are painted in that order to put the light
    // on top of the text.
    QLinearGradient beam(0, 86, 0, 112);
    beam.setColorAt(0, alpha(l.first, 0));
    beam.setColorAt(1, alpha(l.first, 0.3));
    p.fillRect(QRectF(36, 86, 136, 26), beam);
    pill(p, QRectF(34, 110, 140, 4), l.first);
    rounded(p, QRectF(58, 126, 80, 12), 4, alpha(kAmber, 0.45));
    sparkle(p, {200, 40}, 11, l.first);
}

void imageToPdf(QPainter& p, const Look& l)
{
    turned(p, {76, 86}, -10, [&] { photo(p, QRectF(22, 50, 100, 78), 0); });
    turned(p, {86, 126}, 6, [&] { photo(p, QRectF(34, 92, 100, 78), 1); });
    // Painted after the two tilted photos, so the finished page lies in front of them.
    page(p, QRectF(126, 24, 90, 110), l.first, 5, 3);
    tag(p, QRectF(140, 100, 50, 22), QStringLiteral("PDF"), kRed);
    QPainterPath arc;
    arc.moveTo(92, 40);
    arc.quadTo(104, 14, 120, 30);
    stroke(p, arc, l.second, 4, Qt::DashLine);
    // The curve arrives from its control point (104, 14) at (120, 30), heading 45 degrees down to
    // the right, so a head turned by 40 degrees carries it on.
    arrowHead(p, {124, 34}, 40, 10, l.second);
}

void pdfMergeSplit(QPainter& p, const Look& l)
{
    turned(p, {60, 72}, -8, [&] { page(p, QRectF(24, 24, 72, 92), kOrange, 5, 1); });
    turned(p, {154, 64}, 8, [&] { page(p, QRectF(118, 18, 72, 92), kPurple, 5, 4); });
    // Two sheets, the second 8 further left and 8 lower, so the result looks like a small stack
    // below its two sources.
    page(p, QRectF(48, 124, 84, 100), l.first, 6, 2);
    page(p, QRectF(40, 132, 84, 100), l.first, 6, 6);
    QPainterPath a;
    a.moveTo(66, 112);
    a.quadTo(70, 124, 78, 128);
    QPainterPath b;
    b.moveTo(150, 116);
    b.quadTo(140, 128, 124, 136);
    stroke(p, a, l.second, 4);
    stroke(p, b, l.second, 4);
    // The angles follow the ends of the curves: the left one arrives at about 27 degrees and gets
    // 25, the right one at about 153 and gets 160.
    arrowHead(p, {84, 131}, 25, 10, l.second);
    arrowHead(p, {128, 134}, 160, 10, l.second);
}

void pdfCompress(QPainter& p, const Look& l)
{
    // Counts down so that the front page is painted last: i = 2 starts at (60, 28), i = 1 at (50,
    // 36) and i = 0 at (40, 44). The front page alone has the accent colour and the folded corner.
    for (int i = 2; i >= 0; --i)
        page(p, QRectF(40 + i * 10, 44 - i * 8, 100, 128), i == 0 ? l.first : kLine, 7, i, i == 0);
    tag(p, QRectF(58, 148, 52, 22), QStringLiteral("PDF"), kRed);
    // Pressed from both sides.
    QPainterPath left;
    left.moveTo(6, 104);
    left.lineTo(20, 104);
    stroke(p, left, l.second, 6);
    // The line stops at x = 20 and the base of the head lies at 34 - 13 = 21, so the shaft meets
    // the head without showing through its tip. The right arrow mirrors this with 178 and 177.
    arrowHead(p, {34, 104}, 0, 13, l.second);
    QPainterPath right;
    right.moveTo(222, 90);
    right.lineTo(178, 90);
    stroke(p, right, l.second, 6);
    arrowHead(p, {164, 90}, 180, 13, l.second);
    pill(p, QRectF(160, 28, 56, 10), kLine);
    // Painted over the grey track of the same height: 22 of 56 is filled, to suggest the smaller
    // size.
    pill(p, QRectF(160, 28, 22, 10), kGreen);
    pill(p, QRectF(160, 46, 40, 8), kLine);
}

void pdfOrganizer(QPainter& p, const Look& l)
{
    const QColor accents[] = {kOrange, kPurple, l.first, kGreen, kPink, kBlue};
    // Fills a grid of three columns and two rows from left to right. Slot 4 is column 1, row 1, at
    // x = 22 + 62 = 84 and y = 24 + 78 = 102; it is left out, and the dashed outline below uses
    // those same numbers, so both places must change together.
    for (int i = 0; i < 6; ++i) {
        const int c = i % 3;
        const int r = i / 3;
        if (i == 4)
            continue;
        page(p, QRectF(22 + c * 62, 24 + r * 78, 50, 64), accents[i], 3, i, false);
    }
    // The page being moved.
    rounded(p, QRectF(84, 102, 50, 64), 5, QBrush(alpha(l.first, 0.12), Qt::SolidPattern));
    p.setPen(QPen(alpha(l.first, 0.6), 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(84, 102, 50, 64), 5, 5);
    // The lifted page keeps accent 4, the colour of the slot it came from. It is larger than the
    // others, 56 x 72 against 50 x 64, and has a deeper shadow, so it seems to float above them.
    turned(p, {76, 186}, -12, [&] {
        shadow(p, QRectF(50, 150, 56, 72), 6, 14, {0, 10}, rgb(0.08, 0.12, 0.28, 0.3));
        page(p, QRectF(50, 150, 56, 72), accents[4], 3, 2, false);
    });
    QPainterPath move;
    move.moveTo(112, 176);
    move.quadTo(128, 168, 118, 150);
    stroke(p, move, l.second, 4);
    // Negative degrees turn anticlockwise from the right, so -115 points up and slightly left,
    // towards the empty slot.
    arrowHead(p, {114, 142}, -115, 10, l.second);
}

void pdfSignature(QPainter& p, const Look& l)
{
    // Page, signature, line and cross are drawn inside one turn, so they tilt together as if the
    // ink were on the paper.
    turned(p, {100, 100}, -3, [&] {
        page(p, QRectF(24, 18, 150, 176), l.first, 5, 2);
        QPainterPath sig;
        sig.moveTo(44, 146);
        sig.cubicTo(56, 112, 66, 112, 62, 140);
        sig.cubicTo(58, 164, 84, 120, 92, 128);
        sig.cubicTo(100, 136, 100, 148, 112, 132);
        sig.cubicTo(120, 122, 128, 140, 150, 126);
        stroke(p, sig, rgb(0.16, 0.26, 0.62), 4.5);
        pill(p, QRectF(40, 158, 100, 3), kInk);
        text(p, QRectF(38, 160, 20, 18), QStringLiteral("×"), kInk, font(14));
    });
    sparkle(p, {200, 36}, 10, kAmber);
    sparkle(p, {214, 64}, 6, l.first);
}

// The shackle is painted before the body, and its legs reach 2 below the body's top edge, so the
// body hides their ends.
void padlock(QPainter& p, const QRectF& body, const QColor& top, const QColor& bottom)
{
    QPainterPath shackle;
    const qreal w = body.width() * 0.62;
    // The bow's width is 0.62 of the body's, and its centre lies above the body. For the body 64
    // wide at y = 50 the bow is 39.7 wide with its centre at 46, so the legs run from 52 up to 46
    // before the curve begins.
    const QRectF arc(body.center().x() - w / 2, body.top() - w * 0.7, w, w * 1.2);
    shackle.moveTo(arc.left(), body.top() + 2);
    shackle.lineTo(arc.left(), arc.center().y());
    // Qt measures arc angles anticlockwise from the right, so starting at 180 and sweeping -180
    // leads from the left leg over the top to the right one.
    shackle.arcTo(arc, 180, -180);
    shackle.lineTo(arc.right(), body.top() + 2);
    stroke(p, shackle, rgb(0.62, 0.66, 0.74), body.width() * 0.13);
    QLinearGradient g(body.topLeft(), body.bottomRight());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    shadow(p, body, 10);
    rounded(p, body, 10, g);
    // The keyhole is a circle with a short slot below it. No pen is set here, because rounded()
    // has just removed it.
    p.setBrush(alpha(kInk, 0.55));
    p.drawEllipse(QPointF(body.center().x(), body.center().y() - 3), 6, 6);
    p.drawRoundedRect(QRectF(body.center().x() - 2.5, body.center().y(), 5, 12), 2, 2);
}

void pdfPassword(QPainter& p, const Look& l)
{
    page(p, QRectF(28, 34, 116, 146), l.first, 7, 5);
    padlock(p, QRectF(146, 50, 64, 56), kAmber, kOrange);
    const QRectF field(18, 156, 126, 42);
    card(p, field, 12);
    // Five dots of a hidden password, from x = 38 to 110 in steps of 18. The thin bar at 128
    // carries on the spacing as a text cursor.
    for (int i = 0; i < 5; ++i) {
        p.setBrush(kInk);
        p.drawEllipse(QPointF(38 + i * 18, field.center().y()), 5, 5);
    }
    pill(p, QRectF(128, 166, 3, 22), l.first);
    sparkle(p, {16, 24}, 9, l.first);
}

void backgroundReplacement(QPainter& p, const Look& l)
{
    turned(p, {84, 128}, -9, [&] {
        card(p, QRectF(24, 64, 120, 140), 12);
        checkerboard(p, QRectF(30, 70, 108, 128), 8, 12);
    });
    // photo() returns the area inside the frame, and the figure is placed and clipped by it, so a
    // moved photo takes the person along.
    const QRectF inner = photo(p, QRectF(64, 22, 154, 124), 1, 6);
    p.save();
    // The figure's base lies exactly on the picture's bottom edge. The clip cuts off the lower
    // half of its white outline, which would otherwise run 2.5 into the frame.
    p.setClipRect(inner);
    const QRectF figure(inner.left() + 28, inner.top() + 30, 66, inner.height() - 30);
    p.setPen(QPen(kWhite, 5));
    p.setBrush(l.second);
    p.drawPath(person(figure));
    p.restore();
    QPainterPath swap;
    swap.moveTo(36, 44);
    swap.quadTo(40, 20, 60, 24);
    stroke(p, swap, l.second, 4);
    arrowHead(p, {66, 26}, 10, 10, l.second);
    sparkle(p, {28, 222}, 9, l.first);
}

void appIconGenerator(QPainter& p, const Look& l)
{
    // One icon drawn at any size. Corner, shadow, circle and star are fractions of the width, so
    // the four copies look the same: the corner is 24 at 100 wide and 6.72 at 28.
    const auto icon = [&](const QRectF& r) {
        const qreal corner = r.width() * 0.24;
        shadow(p, r, corner, r.width() * 0.12, {0, r.width() * 0.06}, alpha(l.second, 0.35));
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, mix(l.first, kWhite, 0.1));
        g.setColorAt(1, l.second);
        rounded(p, r, corner, g);
        p.setBrush(alpha(kWhite, 0.9));
        p.drawEllipse(r.center(), r.width() * 0.22, r.width() * 0.22);
        sparkle(p, r.center(), r.width() * 0.14, l.second);
    };
    icon(QRectF(24, 26, 100, 100));
    icon(QRectF(140, 34, 62, 62));
    icon(QRectF(36, 150, 44, 44));
    icon(QRectF(94, 160, 28, 28));
    QPainterPath guide;
    guide.moveTo(24, 138);
    guide.lineTo(124, 138);
    stroke(p, guide, alpha(l.second, 0.5), 2, Qt::DashLine);
    sparkle(p, {204, 114}, 8, kAmber);
}

void imageResize(QPainter& p, const Look& l)
{
    const QRectF inner = photo(p, QRectF(22, 30, 176, 128), 0, 6);
    const QRectF crop(inner.left() + 28, inner.top() + 18, 92, 76);
    // A path with two rectangles is filled by Qt's default odd-even rule, so the crop becomes a
    // hole and just the picture around it turns darker. That works while the crop lies wholly
    // inside the picture.
    QPainterPath dim;
    dim.addRect(inner);
    dim.addRect(crop);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(kInk, 0.42));
    p.drawPath(dim);
    p.setPen(QPen(alpha(kWhite, 0.7), 1));
    // Two lines each way at one third and two thirds divide the crop into nine fields.
    for (int i = 1; i < 3; ++i) {
        p.drawLine(QPointF(crop.left() + crop.width() * i / 3, crop.top()),
                   QPointF(crop.left() + crop.width() * i / 3, crop.bottom()));
        p.drawLine(QPointF(crop.left(), crop.top() + crop.height() * i / 3),
                   QPointF(crop.right(), crop.top() + crop.height() * i / 3));
    }
    viewfinder(p, crop, 16, kWhite, 5);
    QPainterPath diag;
    diag.moveTo(40, 214);
    diag.lineTo(96, 178);
    stroke(p, diag, l.second, 5);
    // The line rises from (40, 214) to (96, 178), which is about -33 degrees; the head at the
    // other end points the opposite way, -33 + 180 = 147.
    arrowHead(p, {104, 173}, -33, 12, l.second);
    arrowHead(p, {32, 219}, 147, 12, l.second);
}

void imageCompress(QPainter& p, const Look& l)
{
    turned(p, {84, 80}, -6, [&] { photo(p, QRectF(20, 30, 128, 100), 2, 6); });
    // Uses palette 2 like the large photo, so it reads as the same picture made smaller.
    turned(p, {180, 112}, 5, [&] { photo(p, QRectF(150, 88, 62, 48), 2, 4); });
    QPainterPath arc;
    arc.moveTo(150, 40);
    arc.quadTo(186, 36, 184, 76);
    stroke(p, arc, l.second, 4);
    arrowHead(p, {184, 84}, 92, 10, l.second);
    pill(p, QRectF(24, 156, 100, 12), kLine);
    // Covers the full track for the size before; the green bar below fills 34 of 100 for the size
    // after.
    pill(p, QRectF(24, 156, 100, 12), alpha(kRed, 0.75));
    pill(p, QRectF(24, 180, 100, 12), kLine);
    pill(p, QRectF(24, 180, 34, 12), kGreen);
}

void imageFormat(QPainter& p, const Look& l)
{
    turned(p, {72, 84}, -7, [&] {
        photo(p, QRectF(20, 44, 104, 80), 4, 5);
        tag(p, QRectF(30, 112, 44, 20), QStringLiteral("JPG"), kOrange);
    });
    turned(p, {160, 66}, 6, [&] {
        photo(p, QRectF(108, 26, 104, 80), 3, 5);
        tag(p, QRectF(160, 94, 44, 20), QStringLiteral("PNG"), kBlue);
    });
    const QRectF ring(36, 146, 76, 76);
    QPainterPath top;
    // Arcs turn anticlockwise for positive angles: from 160 with a sweep of -120 this one passes
    // over the top and ends at 40. The other runs from -20 to -140, so the two are half a turn
    // apart.
    top.arcMoveTo(ring, 160);
    top.arcTo(ring, 160, -120);
    QPainterPath bottom;
    bottom.arcMoveTo(ring, -20);
    bottom.arcTo(ring, -20, -120);
    stroke(p, top, l.second, 6);
    stroke(p, bottom, l.first, 6);
    // Sits at the arc's end, 40 degrees on a radius of 38, which is about 29.1 right of the centre
    // and 24.4 above it. The sine is subtracted because arc angles count upwards while y grows
    // downwards.
    arrowHead(p,
              {ring.center().x() + 38 * std::cos(qDegreesToRadians(40.0)),
               ring.center().y() - 38 * std::sin(qDegreesToRadians(40.0))},
              130, 12, l.second);
    arrowHead(p,
              {ring.center().x() - 38 * std::cos(qDegreesToRadians(40.0)),
               ring.center().y() + 38 * std::sin(qDegreesToRadians(40.0))},
              -50, 12, l.first);
}

void longImage(QPainter& p, const Look& l)
{
    const QRectF strip(52, 14, 96, 212);
    card(p, strip, 12);
    // Three panels, two gaps of 2 and margins of 6 at top and bottom fill the strip: 212 - 16 =
    // 196, so a panel is about 65.3 high.
    const qreal h = (strip.height() - 16) / 3;
    for (int i = 0; i < 3; ++i) {
        const QRectF panel(strip.left() + 6, strip.top() + 6 + i * (h + 2), strip.width() - 12, h);
        p.save();
        p.setClipRect(panel);
        // A different palette for each panel, so the strip reads as three pictures joined
        // together.
        landscape(p, panel, i == 0 ? 3 : i == 1 ? 4 : 1);
        p.restore();
        if (i > 0) {
            QPainterPath seam;
            // One unit above the panel is the middle of the 2-unit gap, so the dashed line marks
            // the joint. It reaches 10 past the strip on both sides.
            seam.moveTo(strip.left() - 10, panel.top() - 1);
            seam.lineTo(strip.right() + 10, panel.top() - 1);
            stroke(p, seam, l.second, 2.5, Qt::DashLine);
        }
    }
    sparkle(p, {30, 44}, 10, l.first);
    sparkle(p, {178, 70}, 12, l.second);
    sparkle(p, {196, 40}, 7, kAmber);
}

void imageWatermark(QPainter& p, const Look& l)
{
    const QRectF inner = photo(p, QRectF(18, 24, 186, 140), 3, 6);
    p.save();
    // The clip is set before the turn, so it stays upright with the photo while the pattern inside
    // it is tilted. After the two transforms, positions count from the photo's centre.
    p.setClipRect(inner);
    p.translate(inner.center());
    p.rotate(-24);
    // Seven rows by seven columns, more than the photo shows, so the tilted pattern also covers
    // its corners. Odd rows are shifted by half of the 56 spacing; row % 2 is -1 for negative odd
    // rows, which shifts them the other way and gives the same pattern.
    for (int row = -3; row <= 3; ++row)
        for (int col = -3; col <= 3; ++col)
            pill(p, QRectF(col * 56 - 20 + (row % 2) * 28, row * 26 - 4, 40, 8), alpha(kWhite, 0.32));
    p.restore();
    const QPointF c(inner.left() + 52, inner.top() + 50);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(kWhite, 0.85));
    p.drawEllipse(c, 28, 28);
    text(p, QRectF(c.x() - 28, c.y() - 29, 56, 56), QStringLiteral("©"), l.second, font(38));
    pill(p, QRectF(22, 182, 90, 12), alpha(l.first, 0.55));
    pill(p, QRectF(22, 202, 60, 12), kLine);
}

void backgroundRemoval(QPainter& p, const Look& l)
{
    card(p, QRectF(22, 22, 176, 176), 16);
    checkerboard(p, QRectF(28, 28, 164, 164), 12, 14);
    // The figure ends at 54 + 138 = 192, the bottom edge of the checkerboard. The clip there hides
    // the lower half of the white outline.
    const QRectF figure(62, 54, 96, 138);
    QPainterPath body = person(figure);
    p.save();
    p.setClipRect(QRectF(28, 28, 164, 164));
    QLinearGradient g(figure.topLeft(), figure.bottomRight());
    g.setColorAt(0, l.first);
    g.setColorAt(1, l.second);
    p.setPen(QPen(kWhite, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPath(body);
    p.restore();
    sparkle(p, {44, 214}, 10, l.first);
    sparkle(p, {214, 28}, 9, kAmber);
}

void gridSlice(QPainter& p, const Look& l)
{
    const QRectF outer(20, 20, 184, 184);
    card(p, outer, 12);
    const QRectF inner = outer.adjusted(6, 6, -6, -6);
    const qreal gap = 6;
    // The picture is 172 wide; less two gaps of 6 that leaves 160, about 53.3 for a piece.
    const qreal cell = (inner.width() - 2 * gap) / 3;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const QRectF piece(inner.left() + c * (cell + gap), inner.top() + r * (cell + gap), cell, cell);
            p.save();
            QPainterPath clip;
            clip.addRoundedRect(piece, 5, 5);
            // Without an operation given, this replaces the cell's own clip until the restore, so
            // the piece has to lie inside the cell. The same holds for the other scenes that set a
            // clip this way.
            p.setClipPath(clip);
            // Each piece shows its part of one picture.
            landscape(p, QRectF(inner.left(), inner.top(), inner.width(), inner.height()), 4);
            p.restore();
        }
    QPainterPath cut;
    // Runs along the middle of the first gap, 53.3 + 3 from the picture's edge, and 6 beyond the
    // card. The first gap in each direction is marked; the second one stays plain.
    cut.moveTo(outer.left() - 6, inner.top() + cell + gap / 2);
    cut.lineTo(outer.right() + 6, inner.top() + cell + gap / 2);
    cut.moveTo(inner.left() + cell + gap / 2, outer.top() - 6);
    cut.lineTo(inner.left() + cell + gap / 2, outer.bottom() + 6);
    stroke(p, cut, l.second, 2.5, Qt::DashLine);
}

void privacyRedaction(QPainter& p, const Look& l)
{
    const QRectF doc(22, 20, 172, 184);
    card(p, doc, 12);
    // A pixelated portrait.
    static const double shades[] = {0.55, 0.7,  0.62, 0.8, 0.68, 0.5,  0.74, 0.6,
                                    0.78, 0.64, 0.52, 0.7, 0.6,  0.76, 0.66, 0.56};
    // Sixteen squares of 13 in four rows. Subtracting 0.3 brings the table's shades to between 0.2
    // and 0.5 of white, so the portrait stays recognisably tinted.
    for (int i = 0; i < 16; ++i)
        p.fillRect(QRectF(doc.left() + 16 + (i % 4) * 13, doc.top() + 16 + (i / 4) * 13, 13, 13),
                   mix(l.second, kWhite, shades[i] - 0.3));
    pill(p, QRectF(doc.left() + 80, doc.top() + 20, 70, 8), l.first);
    pill(p, QRectF(doc.left() + 80, doc.top() + 38, 56, 7), kLine);
    pill(p, QRectF(doc.left() + 80, doc.top() + 54, 64, 7), kLine);
    // The second number is the line's share of the 140 available; a third number above 0 marks a
    // line that gets blacked out.
    const double rows[][3] = {{0, 0.9, 0}, {0, 0.5, 1}, {0, 0.8, 0}, {0, 0.65, 1}, {0, 0.85, 0}};
    for (int i = 0; i < 5; ++i) {
        const qreal y = doc.top() + 90 + i * 18;
        const qreal w = (doc.width() - 32) * rows[i][1];
        pill(p, QRectF(doc.left() + 16, y, w, 8), kLine);
        // Covers the line from 30% of its length to 20 past its end, and 3 above and below it. A
        // line with the share 0.5 is 70 long and gets a bar from 21 to 90.
        if (rows[i][2] > 0)
            rounded(p, QRectF(doc.left() + 16 + w * 0.3, y - 3, w * 0.7 + 20, 14), 3, kInk);
    }
    sparkle(p, {214, 30}, 9, l.first);
}

void duplicateFinder(QPainter& p, const Look& l)
{
    // Size, colour, line count and seed match those of the next page, so the two are true copies
    // apart from their tilt.
    turned(p, {66, 92}, -6, [&] { page(p, QRectF(22, 34, 88, 116), l.first, 6, 1); });
    turned(p, {154, 84}, 5, [&] { page(p, QRectF(112, 26, 88, 116), l.first, 6, 1); });
    const QPointF c(110, 96);
    shadow(p, QRectF(c.x() - 20, c.y() - 20, 40, 40), 20, 8, {0, 3}, alpha(l.second, 0.4));
    p.setPen(Qt::NoPen);
    p.setBrush(l.second);
    p.drawEllipse(c, 20, 20);
    // Two white bars placed evenly above and below the centre form an equals sign.
    pill(p, QRectF(c.x() - 10, c.y() - 7, 20, 5), kWhite);
    pill(p, QRectF(c.x() - 10, c.y() + 2, 20, 5), kWhite);
    pill(p, QRectF(24, 176, 96, 10), kLine);
    pill(p, QRectF(24, 196, 70, 10), alpha(l.first, 0.5));
}

void systemMonitor(QPainter& p, const Look& l)
{
    const QRectF dial(20, 22, 190, 118);
    card(p, dial, 16);
    const QRectF ring(38, 40, 100, 100);
    const QColor segs[] = {kGreen, kAmber, kRed};
    // Three arcs start 60 degrees apart, from the left over the top to the right. A sweep of 56
    // leaves about 3.5 units between them at a radius of 50, which the round caps of the 12-wide
    // stroke fill, so the scale looks continuous.
    for (int i = 0; i < 3; ++i) {
        QPainterPath arc;
        arc.arcMoveTo(ring, 180 - i * 60);
        arc.arcTo(ring, 180 - i * 60, -56);
        stroke(p, arc, segs[i], 12, Qt::SolidLine);
    }
    const QPointF hub = ring.center();
    QPainterPath needle;
    needle.moveTo(hub);
    needle.lineTo(hub + QPointF(-26, -30));
    stroke(p, needle, kInk, 5);
    // stroke() has left its pen of width 5 set, so the hub gets an outline in the same ink and
    // comes out 9.5 in radius instead of 7.
    p.setBrush(kInk);
    p.drawEllipse(hub, 7, 7);
    const double heights[] = {0.4, 0.7, 0.5, 0.9, 0.6};
    // The height is taken off the common base line at 120, so the bars grow upward: 0.9 gives 63,
    // from 57 to 120. The tallest one has the full colour.
    for (int i = 0; i < 5; ++i)
        rounded(p, QRectF(152 + i * 11, 120 - 70 * heights[i], 7, 70 * heights[i]), 3,
                i == 3 ? l.first : alpha(l.first, 0.45));
    const QRectF chart(20, 154, 104, 66);
    card(p, chart, 12);
    QPainterPath line;
    line.moveTo(30, 200);
    line.cubicTo(46, 170, 58, 210, 74, 186);
    line.cubicTo(86, 170, 98, 192, 114, 168);
    stroke(p, line, l.second, 4);
}

void screenshotReview(QPainter& p, const Look& l)
{
    const QRectF window(26, 34, 172, 124);
    card(p, window, 12);
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(window, 12, 12);
    // Gives the title strip and the picture below it the window's round corners; both are drawn as
    // plain rectangles.
    p.setClipPath(clip);
    p.fillRect(QRectF(window.left(), window.top(), window.width(), 20), rgb(0.93, 0.94, 0.97));
    landscape(p, QRectF(window.left(), window.top() + 20, window.width(), window.height() - 20), 2);
    p.restore();
    const QColor dots[] = {kRed, kAmber, kGreen};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(dots[i]);
        p.drawEllipse(QPointF(window.left() + 14 + i * 12, window.top() + 10), 4, 4);
    }
    // Runs 12 outside the window on each side, so the frame surrounds it without touching it.
    viewfinder(p, window.adjusted(-12, -12, 12, 12), 26, l.first, 5);
    sparkle(p, {34, 196}, 11, kAmber);
    sparkle(p, {58, 214}, 6, l.first);
}

void textEncoding(QPainter& p, const Look& l)
{
    const QRectF left(18, 32, 96, 118);
    const QRectF right(118, 18, 96, 118);
    card(p, left, 14);
    card(p, right, 14);
    // Leaving out the lowest 24 centres the letters 12 higher and keeps them clear of the tag at
    // the foot of the card.
    text(p, left.adjusted(0, 0, 0, -24), QStringLiteral("Aa"), kInk, font(46));
    // The family used by font() has no Chinese characters, so this glyph asks for a font that
    // does.
    QFont cjk(QStringLiteral("Noto Sans CJK SC"));
    cjk.setPixelSize(52);
    cjk.setWeight(QFont::Bold);
    text(p, right.adjusted(0, 0, 0, -24), QStringLiteral("文"), l.second, cjk);
    tag(p, QRectF(left.left() + 18, left.bottom() - 32, 60, 20), QStringLiteral("UTF-8"), l.first);
    tag(p, QRectF(right.left() + 14, right.bottom() - 32, 68, 20), QStringLiteral("GB18030"), kOrange);
    QPainterPath swap;
    swap.moveTo(40, 176);
    swap.lineTo(100, 176);
    swap.moveTo(100, 204);
    swap.lineTo(40, 204);
    stroke(p, swap, l.second, 5);
    arrowHead(p, {110, 176}, 0, 12, l.second);
    arrowHead(p, {30, 204}, 180, 12, l.second);
}

void largeFiles(QPainter& p, const Look& l)
{
    // diskSpaceScene draws this whole scene first and adds to it, so a change here shows in both.
    const QRectF drive(18, 24, 196, 64);
    card(p, drive, 14);
    const QRectF bar(32, 60, 168, 14);
    pill(p, bar, kLine);
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(bar, 7, 7);
    // The three coloured parts are plain rectangles; the clip rounds their left end to fit the
    // track. They take 70 + 40 + 24 = 134 of its 168, and the rest stays grey as free space.
    p.setClipPath(clip);
    p.fillRect(QRectF(bar.left(), bar.top(), 70, bar.height()), l.first);
    p.fillRect(QRectF(bar.left() + 70, bar.top(), 40, bar.height()), kPurple);
    p.fillRect(QRectF(bar.left() + 110, bar.top(), 24, bar.height()), kOrange);
    p.restore();
    pill(p, QRectF(32, 38, 60, 9), kInk);
    pill(p, QRectF(150, 38, 50, 9), kLine);
    const QRectF list(18, 102, 116, 118);
    card(p, list, 14);
    const QColor icons[] = {kOrange, l.first, kPurple};
    const double lengths[] = {0.95, 0.55, 0.35};
    // Rows 34 apart with falling lengths, so the list reads as sorted by size; the longest is
    // orange.
    for (int i = 0; i < 3; ++i) {
        const qreal y = list.top() + 14 + i * 34;
        rounded(p, QRectF(list.left() + 12, y, 20, 24), 5, icons[i]);
        pill(p, QRectF(list.left() + 40, y + 3, 64 * lengths[i], 7), i == 0 ? kOrange : kLine);
        pill(p, QRectF(list.left() + 40, y + 15, 40, 5), mix(kLine, kWhite, 0.4));
    }
}

void fileSplitter(QPainter& p, const Look& l)
{
    turned(p, {84, 64}, -7, [&] {
        card(p, QRectF(30, 26, 112, 74), 10);
        rounded(p, QRectF(44, 40, 30, 30), 7, l.first);
        pill(p, QRectF(84, 44, 46, 7), kLine);
        pill(p, QRectF(84, 60, 34, 7), kLine);
    });
    turned(p, {100, 150}, 6, [&] {
        card(p, QRectF(46, 114, 112, 74), 10);
        pill(p, QRectF(60, 130, 84, 7), kLine);
        pill(p, QRectF(60, 146, 64, 7), kLine);
        pill(p, QRectF(60, 162, 76, 7), kLine);
    });
    // The dashed cut slopes between the two halves, and the numbered pieces at the right are
    // painted afterwards.
    QPainterPath cut;
    cut.moveTo(14, 112);
    cut.lineTo(196, 98);
    stroke(p, cut, l.second, 3, Qt::DashLine);
    const QColor parts[] = {l.first, kPurple, kOrange};
    for (int i = 0; i < 3; ++i) {
        const QRectF chunk(176, 24 + i * 30, 38, 24);
        shadow(p, chunk, 6, 6, {0, 3});
        rounded(p, chunk, 6, parts[i]);
        text(p, chunk, QString::number(i + 1), kWhite, font(14));
    }
}

void qrCode(QPainter& p, const Look& l)
{
    const QRectF board(22, 20, 156, 156);
    card(p, board, 14);
    // 21 squares of 6 make 126, which with a margin of 15 on both sides fills the board of 156. 21
    // is also the side of the smallest QR symbol.
    const int n = 21;
    const qreal m = 6;
    const QPointF o(board.left() + 15, board.top() + 15);
    // A fixed seed gives the same squares on every run, so a sheet rendered again comes out the
    // same. The pattern is random and carries no data.
    QRandomGenerator rng(7);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    const auto finder = [&](int cx, int cy) { return cx >= 0 && cy >= 0 && cx < 7 && cy < 7; };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const bool inFinder = finder(x, y) || finder(x - (n - 7), y) || finder(x, y - (n - 7));
            // Keeps the three corner marks free, together with the empty line of one square around
            // them.
            const bool nearFinder = (x < 8 && y < 8) || (x >= n - 8 && y < 8) || (x < 8 && y >= n - 8);
            if (inFinder || nearFinder)
                continue;
            // Makes roughly 48 of 100 squares dark. The generator advances just for squares that
            // are not skipped, so changing the free corners also changes the pattern after them.
            if (rng.bounded(100) < 48)
                p.drawRect(QRectF(o.x() + x * m, o.y() + y * m, m, m));
        }
    // The marks start at the origin and 14 x 6 = 84 to the right or below. Each is built from
    // three squares of 7, 5 and 3 units laid over one another, dark, white and dark.
    for (const QPointF corner : {o, o + QPointF((n - 7) * m, 0), o + QPointF(0, (n - 7) * m)}) {
        rounded(p, QRectF(corner, QSizeF(7 * m, 7 * m)), 7, l.second);
        rounded(p, QRectF(corner + QPointF(m, m), QSizeF(5 * m, 5 * m)), 5, kWhite);
        rounded(p, QRectF(corner + QPointF(2 * m, 2 * m), QSizeF(3 * m, 3 * m)), 3, l.second);
    }
    const QRectF code(22, 186, 100, 40);
    card(p, code, 8);
    static const int widths[] = {2, 1, 3, 1, 1, 2, 1, 3, 2, 1, 1, 2, 3, 1, 2, 1, 1, 3, 1, 2};
    qreal x = code.left() + 10;
    // Even entries are drawn as bars and odd ones are left as spaces, each step adding 1.6 more.
    // Starting at x = 32, the loop stops after 19 of the 20 widths, when x reaches 113.6 and
    // passes the limit of 112.
    for (int i = 0; i < 20 && x < code.right() - 10; ++i) {
        if (i % 2 == 0)
            p.fillRect(QRectF(x, code.top() + 8, widths[i] * 1.6, code.height() - 16), kInk);
        x += widths[i] * 1.6 + 1.6;
    }
}

void batchRename(QPainter& p, const Look& l)
{
    const QRectF list(18, 22, 196, 150);
    card(p, list, 14);
    const QColor icons[] = {kBlue, kOrange, kGreen, kPurple};
    // A row reads from left to right: icon, grey old name, arrow, coloured new name. The new name
    // is longer, 56 against 44.
    for (int i = 0; i < 4; ++i) {
        const qreal y = list.top() + 16 + i * 33;
        rounded(p, QRectF(list.left() + 14, y, 20, 24), 5, icons[i]);
        pill(p, QRectF(list.left() + 42, y + 8, 44, 8), kLine);
        arrowHead(p, {list.left() + 110, y + 12}, 0, 8, alpha(kInk, 0.35));
        pill(p, QRectF(list.left() + 120, y + 8, 56, 8), l.first);
    }
    const QRectF field(18, 184, 110, 36);
    card(p, field, 10);
    pill(p, QRectF(30, 198, 60, 8), l.second);
    // A thin upright pill just after the typed text serves as the text cursor of the rename field.
    pill(p, QRectF(96, 192, 3, 20), l.first);
}

void fileHash(QPainter& p, const Look& l)
{
    page(p, QRectF(22, 22, 104, 136), l.first, 7, 3);
    const QRectF chip(112, 30, 104, 84);
    card(p, chip, 14);
    const QRectF ring(chip.center().x() - 28, chip.center().y() - 28, 56, 56);
    // Four rings, each 7 further in, with radii 28, 21, 14 and 7. Start and sweep change with the
    // ring, from -250 degrees outside to -160 inside, so the openings do not line up and the whole
    // looks like a fingerprint.
    for (int i = 0; i < 4; ++i) {
        const QRectF r = ring.adjusted(i * 7, i * 7, -i * 7, -i * 7);
        QPainterPath arc;
        arc.arcMoveTo(r, 200 - i * 25);
        arc.arcTo(r, 200 - i * 25, -250 + i * 30);
        stroke(p, arc, i % 2 ? l.first : l.second, 3.5);
    }
    const QRectF digest(18, 172, 116, 48);
    card(p, digest, 10);
    // The two lines share the card by their insets, the first in the upper part and the second,
    // paler, below. The fixed-width font puts their characters exactly under one another.
    text(p, digest.adjusted(10, 4, -6, -24), QStringLiteral("a3f9 7c2e"), kInk, font(12, QFont::Bold, true),
         Qt::AlignLeft | Qt::AlignVCenter);
    text(p, digest.adjusted(10, 22, -6, -4), QStringLiteral("d41b 08e5"), alpha(kInk, 0.5), font(12, QFont::Bold, true),
         Qt::AlignLeft | Qt::AlignVCenter);
}

void imageAnnotation(QPainter& p, const Look& l)
{
    const QRectF inner = photo(p, QRectF(18, 24, 186, 140), 0, 6);
    p.save();
    p.setClipRect(inner);
    // Repeats the place where landscape() puts the sun, 0.72 across and 0.3 down, so the red ring
    // really surrounds it. The ring's 30 x 24 radii leave room around a sun of about 15.
    const QPointF sun(inner.left() + inner.width() * 0.72, inner.top() + inner.height() * 0.3);
    p.setPen(QPen(kRed, 4.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(sun, 30, 24);
    QPainterPath arrow;
    arrow.moveTo(inner.left() + 24, inner.top() + 22);
    arrow.quadTo(inner.left() + 60, inner.top() + 10, sun.x() - 36, sun.y() - 2);
    stroke(p, arrow, kAmber, 5);
    // The tip stops 32 left of the sun's centre, just outside the ring, whose edge is at 30.
    arrowHead(p, sun - QPointF(32, 0), 20, 12, kAmber);
    p.restore();
    const QRectF bubble(26, 176, 96, 40);
    card(p, bubble, 12);
    text(p, bubble, QStringLiteral("Aa"), l.second, font(22));
    // Drawn after the restore, so the photo's clip no longer limits this highlighter stroke.
    QPainterPath marker;
    marker.moveTo(inner.left() + 16, inner.bottom() - 18);
    marker.lineTo(inner.left() + 90, inner.bottom() - 24);
    stroke(p, marker, alpha(kPink, 0.75), 9);
}

void smartErase(QPainter& p, const Look& l)
{
    const QRectF inner = photo(p, QRectF(18, 22, 186, 150), 3, 6);
    p.save();
    p.setClipRect(inner);
    const QRectF object(inner.left() + 70, inner.top() + 48, 54, 76);
    // The object, half rubbed out.
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(kInk, 0.75));
    p.drawPath(person(object));
    // A wide, nearly opaque white stroke across the figure, which leaves parts of it showing as if
    // erasing were under way. It is clipped to the picture with the figure.
    QPainterPath rub;
    rub.moveTo(object.left() - 10, object.top() + 10);
    rub.cubicTo(object.right() + 10, object.top() + 10, object.left() - 10, object.center().y(), object.right() + 14,
                object.center().y() + 10);
    stroke(p, rub, alpha(kWhite, 0.85), 22);
    p.restore();
    p.setPen(QPen(kWhite, 3, Qt::DashLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(object.adjusted(-12, -10, 12, 6), 14, 14);
    sparkle(p, {object.right() + 26, object.top() + 6}, 10, kWhite);
    sparkle(p, {object.left() - 18, object.bottom() - 4}, 7, kAmber);
    pill(p, QRectF(26, 190, 96, 12), kLine);
    pill(p, QRectF(26, 190, 60, 12), l.first);
    p.setBrush(kWhite);
    p.setPen(QPen(l.second, 3));
    // The knob's centre is at 26 + 60 = 86, the end of the filled part, so the two numbers belong
    // together.
    p.drawEllipse(QPointF(86, 196), 9, 9);
}

void collage(QPainter& p, const Look& l)
{
    const QRectF board(20, 20, 180, 180);
    card(p, board, 16);
    const QRectF inner = board.adjusted(8, 8, -8, -8);
    const qreal gap = 6;
    // The rows mirror each other: the top one is split at 58% and the bottom one at 42%. Of 164
    // the wide cell takes 95.1, the gap 6 and the narrow cell 62.9; both rows are 82 - 3 = 79
    // high.
    const QRectF cells[] = {
        QRectF(inner.left(), inner.top(), inner.width() * 0.58, inner.height() * 0.5 - gap / 2),
        QRectF(inner.left() + inner.width() * 0.58 + gap, inner.top(), inner.width() * 0.42 - gap,
               inner.height() * 0.5 - gap / 2),
        QRectF(inner.left(), inner.top() + inner.height() * 0.5 + gap / 2, inner.width() * 0.42 - gap,
               inner.height() * 0.5 - gap / 2),
        QRectF(inner.left() + inner.width() * 0.42, inner.top() + inner.height() * 0.5 + gap / 2, inner.width() * 0.58,
               inner.height() * 0.5 - gap / 2),
    };
    for (int i = 0; i < 4; ++i) {
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(cells[i], 8, 8);
        p.setClipPath(clip);
        // Palettes 1 to 4, one per cell, so the four pictures differ.
        landscape(p, cells[i], i + 1);
        p.restore();
    }
    sparkle(p, {214, 26}, 10, l.first);
}

// A film player showing a landscape with a play button.
void filmPlayer(QPainter& p, const Look& l)
{
    // Draws just the player in the upper part of the cell; videoSlimming and videoAndSoundScene
    // add their own details below it.
    const QRectF player(18, 26, 194, 120);
    shadow(p, player, 14);
    rounded(p, player, 14, rgb(0.15, 0.17, 0.26));
    const QRectF screen(30, 42, 170, 80);
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(screen, 6, 6);
    p.setClipPath(clip);
    landscape(p, screen, 2);
    p.restore();
    // Nine film holes above and below the screen, 19.5 apart, running from x = 30 to 196 and so
    // staying within the screen's width of 170.
    for (int i = 0; i < 9; ++i) {
        rounded(p, QRectF(30 + i * 19.5, 31, 10, 6), 2, alpha(kWhite, 0.5));
        rounded(p, QRectF(30 + i * 19.5, 127, 10, 6), 2, alpha(kWhite, 0.5));
    }
    p.setBrush(alpha(kWhite, 0.9));
    p.drawEllipse(screen.center(), 20, 20);
    QPainterPath play;
    // The corners lie at -6, -6 and +11 from the centre, which average close to 0, so the triangle
    // looks centred in its disc.
    play.moveTo(screen.center() + QPointF(-6, -10));
    play.lineTo(screen.center() + QPointF(11, 0));
    play.lineTo(screen.center() + QPointF(-6, 10));
    play.closeSubpath();
    p.setBrush(l.second);
    p.drawPath(play);
}

void videoSlimming(QPainter& p, const Look& l)
{
    filmPlayer(p, l);
    tag(p, QRectF(22, 164, 64, 22), QStringLiteral("1080p"), kPurple);
    pill(p, QRectF(22, 198, 100, 10), kLine);
    pill(p, QRectF(22, 198, 40, 10), kGreen);
}

// Also the general picture for cells without a tool; paintCell names it directly, which is why it
// has no row in the table of scenes.
void creativeStudio(QPainter& p, const Look& l)
{
    const QColor swatches[] = {kOrange, kPink, kPurple};
    for (int i = 0; i < 3; ++i)
        turned(p, {92, 196}, -26 + i * 20, [&] {
            const QRectF r(70, 44, 44, 150);
            card(p, r, 14);
            rounded(p, QRectF(r.left() + 6, r.top() + 6, r.width() - 12, 60), 10, swatches[i]);
            rounded(p, QRectF(r.left() + 6, r.top() + 72, r.width() - 12, 30), 8, mix(swatches[i], kWhite, 0.45));
        });
    QPainterPath wave;
    wave.moveTo(120, 56);
    wave.cubicTo(150, 20, 170, 90, 206, 44);
    stroke(p, wave, l.first, 12);
    sparkle(p, {198, 100}, 12, kAmber);
    sparkle(p, {128, 110}, 7, l.second);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(l.second, 0.5));
    p.drawEllipse(QPointF(206, 20), 5, 5);
}

void videoToGif(QPainter& p, const Look& l)
{
    for (int i = 0; i < 3; ++i) {
        const QRectF frame(18 + i * 40, 26 + i * 22, 96, 72);
        // Each frame turns around its own centre, by -6, -2 and 2 degrees, while its place moves
        // 40 right and 22 down. Later frames cover earlier ones.
        turned(p, frame.center(), -6 + i * 4, [&] {
            shadow(p, frame, 10);
            rounded(p, frame, 10, rgb(0.15, 0.17, 0.26));
            const QRectF pic = frame.adjusted(6, 10, -6, -10);
            p.save();
            p.setClipRect(pic);
            landscape(p, pic, i == 2 ? 1 : i == 1 ? 4 : 0);
            p.restore();
            for (int k = 0; k < 5; ++k) {
                rounded(p, QRectF(frame.left() + 8 + k * 17, frame.top() + 3, 8, 4), 1.5, alpha(kWhite, 0.5));
                rounded(p, QRectF(frame.left() + 8 + k * 17, frame.bottom() - 7, 8, 4), 1.5, alpha(kWhite, 0.5));
            }
        });
    }
    tag(p, QRectF(18, 178, 70, 30), QStringLiteral("GIF"), l.second);
    const QRectF loop(96, 176, 30, 30);
    QPainterPath arc;
    arc.arcMoveTo(loop, 120);
    arc.arcTo(loop, 120, 280);
    stroke(p, arc, l.first, 4);
    // Placed at the arc's start, 120 degrees: 17 x cos 120 is -8.5 and 17 x sin 120 is 14.7
    // upward. That is 2 outside the arc's radius of 15.
    arrowHead(p, {loop.center().x() - 8.5, loop.center().y() - 14.7}, 200, 9, l.first);
}

void blurReview(QPainter& p, const Look& l)
{
    const QRectF frame(18, 22, 192, 150);
    card(p, frame, 12);
    const QRectF inner = frame.adjusted(6, 6, -6, -6);
    // Painted into an image of its own at double size, 360 x 276, because the same picture is
    // needed twice, blurred and sharp.
    QImage sharp(inner.size().toSize() * 2, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before painting.
    sharp.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is read for scaling.
        QPainter sp(&sharp);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.scale(2, 2);
        landscape(sp, QRectF(QPointF(), inner.size()), 0);
    }
    // Shrinking to about 26 x 20 pixels throws the detail away, and smooth enlarging spreads what
    // is left, which gives the blur. A larger divisor blurs more.
    const QImage blurred = sharp.scaled(sharp.size() / 14, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(inner, 6, 6);
    p.setClipPath(clip);
    p.drawImage(inner, blurred);
    p.restore();
    const QPointF lens(inner.left() + 116, inner.top() + 56);
    const qreal r = 40;
    shadow(p, QRectF(lens.x() - r, lens.y() - r, 2 * r, 2 * r), r, 10);
    p.save();
    QPainterPath glass;
    glass.addEllipse(lens, r, r);
    p.setClipPath(glass);
    // Drawn into the same rectangle as the blurred image and clipped to the lens, so the sharp
    // part fits its surroundings exactly.
    p.drawImage(inner, sharp);
    p.restore();
    p.setPen(QPen(kWhite, 7));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(lens, r, r);
    QPainterPath handle;
    // 0.72 of the radius on both axes lies just outside the circle at 45 degrees, where 0.707
    // would be on it, so the handle starts at the rim.
    handle.moveTo(lens + QPointF(r * 0.72, r * 0.72));
    handle.lineTo(lens + QPointF(r * 1.5, r * 1.5));
    stroke(p, handle, l.second, 12);
    pill(p, QRectF(24, 188, 80, 12), alpha(kRed, 0.7));
    pill(p, QRectF(24, 208, 50, 12), kLine);
}

void burstReview(QPainter& p, const Look& l)
{
    const double angles[] = {-14, -6, 2, 10};
    // All four photos turn around the point (112, 200) below them, which spreads them like a hand
    // of cards. The last, at 10 degrees, is on top and carries the tick.
    for (int i = 0; i < 4; ++i)
        turned(p, {112, 200}, angles[i], [&] { photo(p, QRectF(48, 40, 128, 100), i + 1, 6); });
    const QPointF badge(168, 60);
    shadow(p, QRectF(badge.x() - 18, badge.y() - 18, 36, 36), 18, 6, {0, 3}, alpha(kGreen, 0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(badge, 18, 18);
    QPainterPath tick;
    tick.moveTo(badge + QPointF(-8, 0));
    tick.lineTo(badge + QPointF(-2, 7));
    tick.lineTo(badge + QPointF(9, -6));
    stroke(p, tick, kWhite, 4.5);
    tag(p, QRectF(26, 178, 56, 28), QStringLiteral("×12"), l.second);
}

// ---- Cells the catalogue gives to several tools: each scene shows what all of them share, and
// the tile carries a symbol that fits every one of them.

// Duplicate files and similar photos: a pair of documents and a pair of photos, matched.
void copiesScene(QPainter& p, const Look& l)
{
    // The pages repeat one set of arguments and so do the photos, so each pair shows true copies.
    turned(p, {54, 78}, -7, [&] { page(p, QRectF(18, 26, 72, 96), l.first, 5, 1); });
    turned(p, {92, 70}, 4, [&] { page(p, QRectF(56, 20, 72, 96), l.first, 5, 1); });
    turned(p, {168, 64}, 6, [&] { photo(p, QRectF(132, 24, 78, 62), 0, 4); });
    turned(p, {160, 112}, -4, [&] { photo(p, QRectF(124, 80, 78, 62), 0, 4); });
    const QPointF c(118, 120);
    shadow(p, QRectF(c.x() - 18, c.y() - 18, 36, 36), 18, 8, {0, 3}, alpha(l.second, 0.4));
    p.setPen(Qt::NoPen);
    p.setBrush(l.second);
    p.drawEllipse(c, 18, 18);
    pill(p, QRectF(c.x() - 9, c.y() - 6, 18, 4.5), kWhite);
    pill(p, QRectF(c.x() - 9, c.y() + 2, 18, 4.5), kWhite);
    pill(p, QRectF(24, 176, 96, 10), kLine);
    pill(p, QRectF(24, 196, 70, 10), alpha(l.first, 0.5));
}

// The system monitor and the review of very large photos: a gauge reading a big photo's size.
void measureScene(QPainter& p, const Look& l)
{
    const QRectF picture(18, 22, 120, 92);
    photo(p, picture, 1, 6);
    tag(p, QRectF(26, 88, 58, 20), QStringLiteral("48 MP"), kPurple);
    const QRectF dial(116, 58, 100, 84);
    card(p, dial, 14);
    const QRectF ring(134, 76, 64, 64);
    const QColor segs[] = {kGreen, kAmber, kRed};
    // The same gauge as in systemMonitor, at a radius of 32. The needle points 45 degrees up to
    // the right, into the red part, which runs from 60 down to 4 degrees.
    for (int i = 0; i < 3; ++i) {
        QPainterPath arc;
        arc.arcMoveTo(ring, 180 - i * 60);
        arc.arcTo(ring, 180 - i * 60, -56);
        stroke(p, arc, segs[i], 8);
    }
    QPainterPath needle;
    needle.moveTo(ring.center());
    needle.lineTo(ring.center() + QPointF(18, -18));
    stroke(p, needle, kInk, 4);
    p.setBrush(kInk);
    p.drawEllipse(ring.center(), 5, 5);
    const QRectF chart(20, 150, 104, 70);
    card(p, chart, 12);
    const double heights[] = {0.35, 0.6, 0.45, 0.9, 0.55};
    for (int i = 0; i < 5; ++i)
        rounded(p, QRectF(chart.left() + 14 + i * 17, chart.bottom() - 12 - 44 * heights[i], 10, 44 * heights[i]), 3,
                i == 3 ? l.first : alpha(l.first, 0.45));
}

// Screenshot review and the app uninstaller: a captured window of apps, one marked for removal.
void removeFromWindowScene(QPainter& p, const Look& l)
{
    const QRectF window(26, 34, 172, 124);
    card(p, window, 12);
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(window, 12, 12);
    p.setClipPath(clip);
    p.fillRect(QRectF(window.left(), window.top(), window.width(), 20), rgb(0.93, 0.94, 0.97));
    // The picture fills just the left 84 of the window; the white card stays visible at the right
    // as the ground for the app icons.
    landscape(p, QRectF(window.left(), window.top() + 20, 84, window.height() - 20), 2);
    p.restore();
    const QColor dots[] = {kRed, kAmber, kGreen};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(dots[i]);
        p.drawEllipse(QPointF(window.left() + 14 + i * 12, window.top() + 10), 4, 4);
    }
    const QColor apps[] = {kBlue, kOrange, kPurple, kPink};
    for (int i = 0; i < 4; ++i) {
        const QRectF icon(window.left() + 98 + (i % 2) * 34, window.top() + 32 + (i / 2) * 40, 26, 26);
        rounded(p, icon, 7, apps[i]);
    }
    // Lies at the upper right corner of the second icon, 2 inside it on x and 2 above it on y, so
    // the removal mark belongs to that one.
    const QPointF badge(window.left() + 156, window.top() + 30);
    shadow(p, QRectF(badge.x() - 11, badge.y() - 11, 22, 22), 11, 5, {0, 2}, alpha(kRed, 0.45));
    p.setBrush(kRed);
    p.drawEllipse(badge, 11, 11);
    pill(p, QRectF(badge.x() - 6, badge.y() - 2, 12, 4), kWhite);
    viewfinder(p, window.adjusted(-12, -12, 12, 12), 26, l.first, 5);
    sparkle(p, {34, 196}, 11, kAmber);
    sparkle(p, {58, 214}, 6, l.first);
}

// Text encoding, text comparison, startup items and system tweaks: text on one card, switches
// and a slider on the other.
void utilitiesScene(QPainter& p, const Look& l)
{
    const QRectF note(18, 26, 104, 132);
    card(p, note, 14);
    text(p, QRectF(note.left(), note.top() + 6, note.width(), 46), QStringLiteral("Aa"), kInk, font(36));
    const QColor marks[] = {kGreen, kRed, kLine, kGreen};
    const double lengths[] = {0.8, 0.6, 0.9, 0.5};
    for (int i = 0; i < 4; ++i) {
        const qreal y = note.top() + 64 + i * 17;
        rounded(p, QRectF(note.left() + 12, y, 5, 9), 2, marks[i]);
        // The third row is grey like an unchanged line, while the others repeat their mark's
        // colour more lightly.
        pill(p, QRectF(note.left() + 24, y + 1, 66 * lengths[i], 7), i == 2 ? kLine : alpha(marks[i], 0.55));
    }
    const QRectF panel(132, 18, 86, 108);
    card(p, panel, 14);
    for (int i = 0; i < 2; ++i) {
        const QRectF track(panel.left() + 14, panel.top() + 16 + i * 30, 40, 22);
        pill(p, track, i == 0 ? l.first : kLine);
        p.setBrush(kWhite);
        // The knob sits 11 from the end, half of the track's height and so the centre of its round
        // end: at the right for on, at the left for off.
        p.drawEllipse(QPointF(i == 0 ? track.right() - 11 : track.left() + 11, track.center().y()), 8.5, 8.5);
        pill(p, QRectF(track.right() + 6, track.center().y() - 3, 16, 6), kLine);
    }
    const QRectF slider(panel.left() + 14, panel.top() + 84, 58, 6);
    pill(p, slider, kLine);
    pill(p, QRectF(slider.left(), slider.top(), 34, slider.height()), l.second);
    p.setBrush(kWhite);
    p.setPen(QPen(l.second, 2.5));
    // The filled part is 34 long and the knob is centred on its end, so both numbers must change
    // together.
    p.drawEllipse(QPointF(slider.left() + 34, slider.center().y()), 7, 7);
    QPainterPath bolt;
    bolt.moveTo(50, 176);
    bolt.lineTo(34, 200);
    bolt.lineTo(46, 200);
    bolt.lineTo(40, 222);
    bolt.lineTo(60, 194);
    bolt.lineTo(48, 194);
    bolt.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kAmber);
    p.drawPath(bolt);
    pill(p, QRectF(72, 186, 56, 9), kLine);
    pill(p, QRectF(72, 204, 38, 9), alpha(l.first, 0.5));
}

// Large files and the junk cleaner: the disk's use, a list of big items and one on its way out.
void diskSpaceScene(QPainter& p, const Look& l)
{
    largeFiles(p, l);
    const QPointF bin(178, 108);
    shadow(p, QRectF(bin.x() - 20, bin.y() - 20, 40, 40), 20, 8, {0, 3}, alpha(l.second, 0.4));
    p.setPen(Qt::NoPen);
    p.setBrush(l.second);
    p.drawEllipse(bin, 20, 20);
    // The white symbol is 22 wide and centred on the disc, so it must be painted after it.
    symbol(p, QStringLiteral("trash.fill"), QRectF(bin.x() - 11, bin.y() - 11, 22, 22), kWhite);
    QPainterPath out;
    out.moveTo(136, 122);
    out.quadTo(144, 100, 156, 108);
    stroke(p, out, alpha(l.second, 0.7), 3, Qt::DashLine);
    sparkle(p, {208, 132}, 7, kAmber);
}

// Video slimming and video to audio: a film whose sound comes out as a wave.
void videoAndSoundScene(QPainter& p, const Look& l)
{
    filmPlayer(p, l);
    tag(p, QRectF(22, 160, 64, 22), QStringLiteral("1080p"), kPurple);
    const double heights[] = {0.35, 0.8, 0.55, 1.0, 0.45, 0.7, 0.3, 0.6, 0.9, 0.4};
    for (int i = 0; i < 10; ++i) {
        const double h = heights[i] * 30;
        // Bars are centred on y = 206 and grow both ways: 1.0 gives 30, from 191 to 221. The first
        // five have the full colour, like the part of a sound already played.
        rounded(p, QRectF(24 + i * 10, 206 - h / 2, 5, h), 2.5, i < 5 ? l.first : alpha(l.first, 0.5));
    }
}

// Binds a cell, named by sheet and index, to a scene and a symbol that replace those of any single
// tool.
struct SharedCell {
    const char* sheet;
    int index;
    void (*scene)(QPainter&, const Look&);
    const char* symbol;
};

// One row per cell that several tools show; every other cell draws its own tool.
const SharedCell* sharedCell(const QString& sheet, int index)
{
    static const SharedCell cells[] = {
        {"ToolArtLibraryFileSuite", 0, copiesScene, "doc.on.doc.fill"},
        {"ToolArtLibraryFileSuite", 1, measureScene, "gauge.with.dots.needle.bottom.50percent"},
        {"ToolArtLibraryFileSuite", 2, removeFromWindowScene, "trash.fill"},
        {"ToolArtLibraryFileSuite", 3, utilitiesScene, "wrench.and.screwdriver"},
        {"ToolArtLibraryFileSuite", 4, diskSpaceScene, "internaldrive.fill"},
        {"ToolArtImageEditingSuite", 3, videoAndSoundScene, "video"},
    };
    // Compares both sheet and index; null tells paintCell to use the tool's own scene. The table
    // is static, so the returned pointer stays valid.
    for (const SharedCell& cell : cells)
        if (sheet == QLatin1String(cell.sheet) && index == cell.index)
            return &cell;
    return nullptr;
}

using Scene = void (*)(QPainter&, const Look&);

// Maps a tool's id to its scene. The table is built on the first call and then kept. A new tool
// needs a row here, unless its cell is in the shared table; otherwise paintCell logs a warning and
// leaves the scene out.
const QHash<QString, Scene>& scenes()
{
    static const QHash<QString, Scene> table{
        {QStringLiteral("scan-ocr"), scanOcr},
        {QStringLiteral("image-to-pdf"), imageToPdf},
        {QStringLiteral("pdf-merge-split"), pdfMergeSplit},
        {QStringLiteral("pdf-compress"), pdfCompress},
        {QStringLiteral("pdf-page-organizer"), pdfOrganizer},
        {QStringLiteral("pdf-signature-watermark"), pdfSignature},
        {QStringLiteral("pdf-password"), pdfPassword},
        {QStringLiteral("background-replacement"), backgroundReplacement},
        {QStringLiteral("app-icon-generator"), appIconGenerator},
        {QStringLiteral("image-resize"), imageResize},
        {QStringLiteral("image-compress"), imageCompress},
        {QStringLiteral("image-format"), imageFormat},
        {QStringLiteral("long-image"), longImage},
        {QStringLiteral("image-watermark-privacy"), imageWatermark},
        {QStringLiteral("image-background-removal"), backgroundRemoval},
        {QStringLiteral("grid-slice"), gridSlice},
        {QStringLiteral("privacy-redaction"), privacyRedaction},
        {QStringLiteral("disk-duplicate-finder"), duplicateFinder},
        {QStringLiteral("mac-system-monitor"), systemMonitor},
        {QStringLiteral("screenshot-review"), screenshotReview},
        {QStringLiteral("text-encoding"), textEncoding},
        {QStringLiteral("large-file-discovery"), largeFiles},
        {QStringLiteral("file-splitter-merger"), fileSplitter},
        {QStringLiteral("qr-code"), qrCode},
        {QStringLiteral("batch-rename"), batchRename},
        {QStringLiteral("file-hash"), fileHash},
        {QStringLiteral("image-annotation"), imageAnnotation},
        {QStringLiteral("smart-erase"), smartErase},
        {QStringLiteral("collage"), collage},
        {QStringLiteral("video-slimming"), videoSlimming},
        {QStringLiteral("video-to-gif"), videoToGif},
        {QStringLiteral("blur-photo-review"), blurReview},
        {QStringLiteral("burst-photo-review"), burstReview},
    };
    return table;
}

void background(QPainter& p, const Look& l)
{
    QLinearGradient bg(0, 0, S, S);
    // A pale wash goes first, from 10% of the first colour to 24% of the second. Two round glows,
    // at the upper right and the lower left, are laid over it and fade to full transparency of
    // their own colour.
    bg.setColorAt(0, mix(kWhite, l.first, 0.10));
    bg.setColorAt(1, mix(kWhite, l.second, 0.24));
    p.fillRect(QRectF(0, 0, S, S), bg);
    QRadialGradient glow(QPointF(S * 0.9, S * 0.08), S * 0.55);
    glow.setColorAt(0, alpha(l.first, 0.22));
    glow.setColorAt(1, alpha(l.first, 0));
    p.fillRect(QRectF(0, 0, S, S), glow);
    QRadialGradient low(QPointF(S * 0.05, S * 0.95), S * 0.45);
    low.setColorAt(0, alpha(l.second, 0.14));
    low.setColorAt(1, alpha(l.second, 0));
    p.fillRect(QRectF(0, 0, S, S), low);
}

void symbolTile(QPainter& p, const Look& l, const QString& symbolName)
{
    // The tile ends 104 - 86 = 18 from the cell's right and lower edges. Scenes should keep what
    // matters out of this corner, because the tile is painted over them.
    const QRectF tile(S - 104, S - 104, 86, 86);
    const qreal corner = 24;
    shadow(p, tile, corner, 14, {0, 8}, alpha(l.second, 0.45));
    QLinearGradient g(tile.topLeft(), tile.bottomRight());
    g.setColorAt(0, l.first);
    g.setColorAt(1, l.second);
    rounded(p, tile, corner, g);
    // A white sheen that fades out at half the height, painted over the gradient in the same
    // shape.
    QLinearGradient shine(tile.topLeft(), tile.bottomLeft());
    shine.setColorAt(0, alpha(kWhite, 0.28));
    shine.setColorAt(0.5, alpha(kWhite, 0));
    rounded(p, tile, corner, shine);
    p.setPen(QPen(alpha(kWhite, 0.35), 1.5));
    p.setBrush(Qt::NoBrush);
    // Inset by half of the 1.5 pen, and the corner reduced by the same amount, so the light border
    // stays wholly inside the tile.
    p.drawRoundedRect(tile.adjusted(0.75, 0.75, -0.75, -0.75), corner - 0.75, corner - 0.75);
    const qreal side = 44;
    symbol(p, symbolName, QRectF(tile.center().x() - side / 2, tile.center().y() - side / 2, side, side), kWhite);
}

} // namespace

QList<ToolArtwork> ToolArtPainter::sheets()
{
    // Keyed by name, so a sheet used by many tools appears once and the list comes out sorted. The
    // last tool inserted decides columns and rows, so tools that share a sheet have to agree on
    // them. The index has no meaning for a whole sheet and is set to 0.
    QMap<QString, ToolArtwork> byName;
    for (const auto* list : {&ToolDefinition::desktopRelease(), &ToolDefinition::firstRelease()})
        for (const ToolDefinition& t : *list)
            byName.insert(t.artwork.imageName, ToolArtwork{t.artwork.imageName, t.artwork.columns, t.artwork.rows, 0});
    return byName.values();
}

std::optional<ToolDefinition> ToolArtPainter::toolForCell(const QString& sheet, int index)
{
    // The first match wins and the desktop list is searched first, so where several tools share a
    // cell, the earliest one gives its colours and, without a shared scene, its picture.
    for (const auto* list : {&ToolDefinition::desktopRelease(), &ToolDefinition::firstRelease()})
        for (const ToolDefinition& t : *list)
            if (t.artwork.imageName == sheet && t.artwork.index == index)
                return t;
    return std::nullopt;
}

void ToolArtPainter::paintCell(QPainter& painter, const QString& sheet, int index)
{
    const std::optional<ToolDefinition> tool = toolForCell(sheet, index);
    // A cell no tool uses gets a general picture in the gallery's colours.
    const IconGradient gradient = tool ? AppTheme::iconGradient(tool->id, tool->category)
                                       : AppTheme::iconGradient(std::nullopt, ToolCategory::Enhancement);
    const Look look{gradient.first, gradient.second};
    // Paired with the restore at the end, so clip, pen, brush and render hints do not reach the
    // next cell or the caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Keeps shadows, glows and shapes near the border from spilling into the neighbouring cells of
    // the sheet.
    painter.setClipRect(QRectF(0, 0, S, S));
    background(painter, look);
    // A shared cell comes before the tool's own scene, even if that tool has a row in scenes().
    // The colours are still those of the tool found above.
    if (const SharedCell* shared = sharedCell(sheet, index)) {
        shared->scene(painter, look);
        symbolTile(painter, look, QString::fromLatin1(shared->symbol));
    } else {
        // An id without a row gives a null scene. That can happen just when there is a tool, since
        // creativeStudio is never null, so the warning can read its id. The tile is painted in
        // either case.
        const Scene scene = tool ? scenes().value(tool->id) : creativeStudio;
        if (scene)
            scene(painter, look);
        else
            qWarning("No scene for %s", qPrintable(tool->id));
        symbolTile(painter, look, tool ? tool->systemImage : QStringLiteral("wand.and.stars"));
    }
    painter.restore();
}

QImage ToolArtPainter::renderSheet(const ToolArtwork& sheet)
{
    QImage image(sheet.columns * kCellSize, sheet.rows * kCellSize, QImage::Format_ARGB32_Premultiplied);
    // Clears the undefined pixels of the new image before the cells are painted one by one.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Cells are numbered row by row: in a sheet of 4 columns, index 5 is column 1 of row 1. A
    // sheet without columns or rows skips the loop, so there is no division by zero.
    for (int index = 0; index < sheet.columns * sheet.rows; ++index) {
        painter.save();
        // Moves the origin to the cell's corner, so paintCell can draw as if it were the sole
        // cell; the restore undoes the move before the next one.
        painter.translate((index % sheet.columns) * kCellSize, (index / sheet.columns) * kCellSize);
        paintCell(painter, sheet.imageName, index);
        painter.restore();
    }
    // Finishes painting before the image is returned, so no active painter still refers to it.
    painter.end();
    return image;
}
