/*
 * Paints synthetic photos of sheets, books and cards on drawn desks, and returns with them the
 * corners at which the objects really lie. A photo starts as a blank frame, gets a desk, then the
 * page over a soft shadow, and for some photos uneven light, blur, noise and JPEG loss. One seeded
 * generator is handed through these steps by reference, so adding, removing or moving a single
 * draw changes everything drawn after it. The corners are computed before painting, then divided
 * by the photo's size and put into one common order, which makes them comparable with detected
 * corners.
 */
#include "Support/DocumentPhotoGenerator.h"

#include <QBuffer>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DocumentPhotoGenerator {

namespace {

constexpr double sheetAspect = 1.4142; // A4, height ÷ width

// Words are picked by index, so adding, removing or reordering entries here or in the phrases
// below changes the pages that existing seeds give.
const QStringList englishWords{QStringLiteral("invoice"),  QStringLiteral("total"),    QStringLiteral("amount"),
                               QStringLiteral("delivery"), QStringLiteral("customer"), QStringLiteral("service"),
                               QStringLiteral("order"),    QStringLiteral("date"),     QStringLiteral("reference"),
                               QStringLiteral("payment"),  QStringLiteral("account"),  QStringLiteral("address"),
                               QStringLiteral("the"),      QStringLiteral("of"),       QStringLiteral("and"),
                               QStringLiteral("for"),      QStringLiteral("with"),     QStringLiteral("report"),
                               QStringLiteral("quarter"),  QStringLiteral("balance"),  QStringLiteral("receipt")};
const QStringList chinesePhrases{QStringLiteral("电子发票"), QStringLiteral("订单编号"), QStringLiteral("收货地址"),
                                 QStringLiteral("合计金额"), QStringLiteral("服务说明"), QStringLiteral("付款方式"),
                                 QStringLiteral("会议纪要"), QStringLiteral("项目进度"), QStringLiteral("本月报告"),
                                 QStringLiteral("联系电话")};

// Takes exactly one draw from the generator, which yields 0 up to but not including 1.
double uniform(QRandomGenerator& random, double low, double high)
{
    return low + (high - low) * random.generateDouble();
}

// `words` must be at least 1, because the first word is capitalised without checking that there is
// one.
QString englishLine(QRandomGenerator& random, int words)
{
    QStringList line;
    for (int i = 0; i < words; ++i)
        line << englishWords.at(random.bounded(int(englishWords.size())));
    line.first()[0] = line.first()[0].toUpper();
    return line.join(QLatin1Char(' '));
}

// The upper bound of the draw is exclusive, so the number always has five digits, 10000 to 99998.
QString chineseLine(QRandomGenerator& random, int phrases)
{
    QString line;
    for (int i = 0; i < phrases; ++i)
        line += chinesePhrases.at(random.bounded(int(chinesePhrases.size())));
    return line + QStringLiteral("：") + QString::number(random.bounded(10000, 99999));
}

// The scale at which a photo's softness is made: a photo looks the same at every size, as the
// same scene taken by a camera of more or fewer pixels would.
constexpr double lookSide = 1600;

// A soft-edged layer: drawn small (200 pixels on the longer side of a 1600-pixel photo) and scaled
// up smoothly.
template <typename Draw>
void drawSoft(QPainter& painter, QSize size, Draw draw)
{
    // The divisor follows the photo, so the layer's longer side is about 200 pixels at any size:
    // 1600 is divided by 8 and 4000 by 20. Edges therefore blur by the same share of the picture.
    // The shorter side is kept at one pixel or more for very narrow photos.
    const double shrink = 8 * std::max(size.width(), size.height()) / lookSide;
    const QSize small(std::max(1, int(size.width() / shrink)), std::max(1, int(size.height() / shrink)));
    QImage layer(small, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The block closes this painter before the layer is scaled up.
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        // Lets the callback draw in full photo coordinates although the layer is small.
        p.scale(small.width() / double(size.width()), small.height() / double(size.height()));
        draw(p);
    }
    painter.drawImage(QRect(QPoint(0, 0), size), layer.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void paintWood(QImage& image, QRandomGenerator& random)
{
    const int w = image.width(), h = image.height();
    const QColor base =
        QList<QColor>{QColor(150, 100, 62), QColor(118, 78, 48), QColor(176, 128, 86)}.at(random.bounded(3));
    // Grain: a smooth random brightness per row, bent along the width.
    const int margin = 64;
    // The margin gives room for the bending: a column shifts by at most 51 rows, so for row 0 the
    // index is at least 13 and for the last row it stays below h + 128.
    QList<double> grain(h + 2 * margin);
    double value = 0;
    for (double& g : grain) {
        // Carrying over nine tenths of the previous row makes brightness drift instead of flicker,
        // which reads as grain. The value cannot pass ±10, so the shade below stays between 0.5
        // and 1.5.
        value = 0.9 * value + uniform(random, -1, 1);
        g = value;
    }
    QList<int> bend(w);
    // The frequency is divided by the width, so the grain bends through 2 to 6 radians across the
    // photo whatever its size.
    const double phase = uniform(random, 0, 6.28), wave = uniform(random, 0.002, 0.006) * 1000.0 / std::max(w, 1);
    for (int x = 0; x < w; ++x)
        bend[x] = int(std::lround(margin * 0.8 * std::sin(x * wave + phase)));
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // A row's brightness is looked up some rows higher or lower depending on the column,
            // which turns straight stripes into waves. The clamp is needed because a base red of
            // 176 times 1.5 would be 264.
            const double shade = 1.0 + 0.05 * grain[y + margin + bend[x]];
            row[x] = qRgb(std::clamp(int(base.red() * shade), 0, 255), std::clamp(int(base.green() * shade), 0, 255),
                          std::clamp(int(base.blue() * shade), 0, 255));
        }
    }
}

// The lightest corner reaches at most 233 in red while printedPage() uses 250, so the sheet has
// only a weak edge against this desk.
void paintPale(QImage& image, QRandomGenerator& random)
{
    QPainter painter(&image);
    const int tone = random.bounded(212, 228);
    QLinearGradient light(0, 0, image.width(), image.height());
    light.setColorAt(0, QColor(tone + 6, tone + 4, tone - 2));
    light.setColorAt(1, QColor(tone - 8, tone - 9, tone - 14));
    painter.fillRect(image.rect(), light);
}

// Desk things placed where they keep clear of `keepClear` (the sheet), in pixels.
void paintClutter(QImage& image, QRandomGenerator& random, const QPolygonF& keepClear)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(image.width(), image.height());
    // The kept area is the upright box around the sheet, widened by 2 % of the shorter side. For a
    // turned sheet it is larger than the sheet itself. With no sheet it is null and every position
    // is accepted.
    const QRectF clear = keepClear.isEmpty()
                             ? QRectF()
                             : keepClear.boundingRect().adjusted(-side * 0.02, -side * 0.02, side * 0.02, side * 0.02);
    // Tries random centres for a square footprint of side `extent`, and gives up after 40 so that
    // a large sheet cannot make this run on. An object without a place is simply left out. Objects
    // are not tested against each other and may overlap.
    const auto place = [&](double extent) -> std::optional<QPointF> {
        for (int attempt = 0; attempt < 40; ++attempt) {
            const QPointF at(uniform(random, 0, image.width()), uniform(random, 0, image.height()));
            const QRectF footprint(at.x() - extent / 2, at.y() - extent / 2, extent, extent);
            if (clear.isNull() || !clear.intersects(footprint))
                return at;
        }
        return std::nullopt;
    };
    // A keyboard edge coming in from a corner.
    painter.save();
    // The keyboard does not go through place(). It hangs from the lower left or right corner with
    // more than half its depth below the frame, and where it reaches the sheet the page is painted
    // over it later.
    painter.translate(random.bounded(2) ? image.width() : 0, image.height());
    painter.rotate(uniform(random, -20, 20));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 42, 46));
    painter.drawRoundedRect(QRectF(-side * 0.5, -side * 0.12, side, side * 0.3), side * 0.02, side * 0.02);
    painter.setBrush(QColor(70, 72, 78));
    for (int i = 0; i < 12; ++i)
        painter.drawRect(QRectF(-side * 0.45 + i * side * 0.07, -side * 0.09, side * 0.05, side * 0.04));
    painter.restore();
    // A mug from above.
    if (const auto at = place(side * 0.2)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromHsv(random.bounded(360), 120, 200));
        painter.drawEllipse(*at, side * 0.09, side * 0.09);
        painter.setBrush(QColor(60, 35, 20));
        painter.drawEllipse(*at, side * 0.07, side * 0.07);
    }
    // Pens.
    for (int i = 0; i < 3; ++i) {
        if (const auto at = place(side * 0.18)) {
            const double angle = uniform(random, 0, std::numbers::pi);
            // Half the pen's length in its direction. Full length plus round caps comes to 0.172
            // of the side, inside the footprint of 0.18 at any angle.
            const QPointF half(std::cos(angle) * side * 0.08, std::sin(angle) * side * 0.08);
            painter.setPen(
                QPen(QColor::fromHsv(random.bounded(360), 200, 150), side * 0.012, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(*at - half, *at + half);
        }
    }
    // Sticky notes.
    for (int i = 0; i < 2; ++i) {
        // The note's diagonal is just under 0.1 of the side, so it fits its footprint however it
        // is turned.
        if (const auto at = place(side * 0.1)) {
            painter.save();
            painter.translate(*at);
            painter.rotate(uniform(random, -30, 30));
            painter.setPen(Qt::NoPen);
            painter.setBrush(i ? QColor(250, 225, 90) : QColor(140, 220, 240));
            painter.drawRect(QRectF(-side * 0.035, -side * 0.035, side * 0.07, side * 0.07));
            painter.restore();
        }
    }
    // A phone, screen down.
    if (const auto at = place(side * 0.22)) {
        painter.save();
        painter.translate(*at);
        painter.rotate(uniform(random, 0, 180));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(25, 25, 28));
        painter.drawRoundedRect(QRectF(-side * 0.05, -side * 0.1, side * 0.1, side * 0.2), side * 0.015, side * 0.015);
        painter.restore();
    }
}

// Only the cluttered desk looks at `sheet`; an empty polygon means there is no sheet to avoid.
void paintDesk(QImage& image, Desk desk, QRandomGenerator& random, const QPolygonF& sheet)
{
    switch (desk) {
    case Desk::wood:
        paintWood(image, random);
        break;
    case Desk::pale:
        paintPale(image, random);
        break;
    case Desk::cluttered: {
        QPainter painter(&image);
        painter.fillRect(image.rect(),
                         QColor(96 + random.bounded(30), 104 + random.bounded(20), 118 + random.bounded(20)));
        // The painter must be ended here, because paintClutter() opens its own on the same image
        // and an image takes only one at a time.
        painter.end();
        paintClutter(image, random, sheet);
        break;
    }
    }
}

// The page laid onto the photo along `sheet` (pixels), with a soft shadow under it.
void layPage(QImage& photo, const QImage& page, const QPolygonF& sheet)
{
    QPainter painter(&photo);
    // The shadow is painted first, so the page covers all of it but the strip sticking out to the
    // right and below. With a shorter side of 1000 it is moved by 6 and 9 pixels.
    drawSoft(painter, photo.size(), [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 70));
        const double offset = std::min(photo.width(), photo.height()) * 0.006;
        p.drawPolygon(sheet.translated(offset, offset * 1.5));
    });
    QTransform transform;
    // These corners pair with those of `sheet` by index, so a sheet must list the page's top left
    // first and go on clockwise.
    const QPolygonF source{QPointF(0, 0), QPointF(page.width(), 0), QPointF(page.width(), page.height()),
                           QPointF(0, page.height())};
    // When no perspective mapping exists between the two shapes, the photo is left with the shadow
    // alone.
    if (!QTransform::quadToQuad(source, sheet, transform))
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(transform);
    painter.drawImage(0, 0, page);
}

// Uneven light, a shadow across part of the frame, a little blur, sensor noise and JPEG artefacts.
void photograph(QImage& image, QRandomGenerator& random)
{
    {
        // This painter lives in a block of its own because the image is replaced further down,
        // which must not happen while it is being painted on.
        QPainter painter(&image);
        // Multiplying can only darken. At the gradient's outer colour a red value of 200 becomes
        // about 137, while near its centre hardly anything changes.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        QRadialGradient light(
            QPointF(uniform(random, 0.2, 0.8) * image.width(), uniform(random, 0.2, 0.8) * image.height()),
            std::max(image.width(), image.height()) * 0.9);
        light.setColorAt(0, QColor(255, 255, 250));
        light.setColorAt(1, QColor(175, 170, 165));
        painter.fillRect(image.rect(), light);
        // Back to normal blending, so that the shadow is laid on by its alpha.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The shadow of a hand or phone reaching in from one side.
        drawSoft(painter, image.size(), [&](QPainter& p) {
            p.setPen(Qt::NoPen);
            // The alpha of 50 to 89 takes away about 20 to 35 % of the light.
            p.setBrush(QColor(0, 0, 0, random.bounded(50, 90)));
            const double w = image.width(), h = image.height();
            const double reach = uniform(random, 0.25, 0.45);
            QPolygonF shadow;
            // Either from the right edge or from the lower left corner; `reach` sets how far it
            // comes in.
            if (random.bounded(2))
                shadow << QPointF(w, h * 0.2) << QPointF(w * (1 - reach), h * 0.45)
                       << QPointF(w * (1 - reach * 0.8), h * 0.75) << QPointF(w, h * 0.9);
            else
                shadow << QPointF(0, h) << QPointF(w * 0.2, h * (1 - reach)) << QPointF(w * 0.55, h * (1 - reach * 0.7))
                       << QPointF(w * 0.7, h);
            p.drawPolygon(shadow);
        });
    }
    // Out of focus as a 1600-pixel photo scaled to 45…75 % and back would be.
    const double soften = uniform(random, 0.45, 0.75) * lookSide / std::max(image.width(), image.height());
    // The assignment happens last, so image.size() in the second scaling is still the original
    // size and the photo keeps its dimensions.
    image = image
                .scaled(std::max(1, int(image.width() * soften)), std::max(1, int(image.height() * soften)),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB32);
    const int amplitude = random.bounded(4, 10);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One draw per pixel supplies both bytes, and their sum makes small deviations more
            // frequent than large ones.
            const quint32 bits = random.generate();
            const int n = int(bits & 0xff) + int((bits >> 8) & 0xff) - 255; // −255…255, peaked at 0
            // The same shift goes to red, green and blue, so the noise changes brightness and not
            // colour. With amplitude 9, n = 128 gives 4, and n = 255 the full 9.
            const int shift = n * amplitude / 255;
            const QRgb p = row[x];
            row[x] = qRgb(std::clamp(qRed(p) + shift, 0, 255), std::clamp(qGreen(p) + shift, 0, 255),
                          std::clamp(qBlue(p) + shift, 0, 255));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The quality lies between 40 and 74, low enough for visible blocks around text.
    image.save(&buffer, "JPEG", random.bounded(40, 75));
    QImage decoded;
    // If decoding fails, the uncompressed image stays in place.
    if (decoded.loadFromData(jpeg, "JPEG"))
        image = decoded.convertToFormat(QImage::Format_RGB32);
}

// Random sheet corners in pixels, inside the photo with a 2 % margin.
QPolygonF randomSheet(QRandomGenerator& random, QSize size)
{
    const double W = size.width(), H = size.height();
    const bool portraitPhoto = H >= W;
    // A sheet that sticks out is thrown away and drawn anew about 8 % smaller in area each time.
    // The centre stays within 8 % of the middle, so a small enough sheet fits and the loop ends.
    // Moving the corners inside instead would distort the shape.
    for (double shrink = 1.0;; shrink *= 0.92) {
        const double share = uniform(random, 0.25, 0.6) * shrink;
        // The sheet's long side runs along the photo's long side, as a phone is held.
        const double aspect = portraitPhoto ? sheetAspect : 1.0 / sheetAspect; // height ÷ width
        // Solves width × height = share × W × H for the wanted aspect. A share of 0.5 in a photo
        // of 1000 × 1414 gives a sheet of about 707 × 1000.
        const double width = std::sqrt(share * W * H / aspect), height = width * aspect;
        const QPointF centre(W / 2 + uniform(random, -0.08, 0.08) * W, H / 2 + uniform(random, -0.08, 0.08) * H);
        const double turn = uniform(random, -25, 25) * std::numbers::pi / 180;
        const double narrowing = uniform(random, 0, 0.12); // the far edge looks shorter
        const double jitter = 0.025 * std::min(W, H);
        const QPointF local[] = {QPointF(-width / 2 * (1 - narrowing), -height / 2),
                                 QPointF(width / 2 * (1 - narrowing), -height / 2), QPointF(width / 2, height / 2),
                                 QPointF(-width / 2, height / 2)};
        QPolygonF sheet;
        for (const QPointF& p : local) {
            const QPointF turned(p.x() * std::cos(turn) - p.y() * std::sin(turn),
                                 p.x() * std::sin(turn) + p.y() * std::cos(turn));
            // Each corner is nudged on its own by up to 2.5 % of the shorter side, so the sheet is
            // an irregular quadrilateral and not a clean trapezium.
            sheet << centre + turned + QPointF(uniform(random, -jitter, jitter), uniform(random, -jitter, jitter));
        }
        const QRectF inside(W * 0.02, H * 0.02, W * 0.96, H * 0.96);
        // All four corners have to be visible, since they are reported as the expected answer.
        if (std::all_of(sheet.cbegin(), sheet.cend(), [&](const QPointF& p) { return inside.contains(p); }))
            return sheet;
    }
}

// Reads the first four points of the polygon. Afterwards the order follows the position in the
// photo, no longer the order in which the page was mapped.
Corners normalised(const QPolygonF& pixels, QSize size)
{
    Corners corners;
    for (int i = 0; i < 4; ++i)
        corners[size_t(i)] = QPointF(pixels[i].x() / size.width(), pixels[i].y() / size.height());
    return namedClockwise(corners);
}

QImage blankDesk(QSize size)
{
    // The 32-bit format is required by the functions that write pixels row by row. New image
    // memory is not initialised, hence the fill.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// "doc-0007-wood-photographed".
QString photoName(const QString& kind, int index, const Photo& photo)
{
    return QStringLiteral("%1-%2-%3%4")
        .arg(kind)
        .arg(index, 4, 10, QLatin1Char('0'))
        .arg(deskName(photo.desk), photo.photographed ? QStringLiteral("-photographed") : QString());
}

// The index must not be negative, and the cast relies on the enumerators having the values 0 to 2.
// As photographing depends on the index being odd, six consecutive indexes cover every desk both
// with and without it.
Desk deskOf(int index)
{
    return Desk(index % 3);
}

} // namespace

QString deskName(Desk desk)
{
    switch (desk) {
    case Desk::wood:
        return QStringLiteral("wood");
    case Desk::pale:
        return QStringLiteral("pale");
    case Desk::cluttered:
        return QStringLiteral("cluttered");
    }
    return {};
}

// Positions and font sizes are shares of the page's size, so one seed gives the same layout at any
// resolution. The page has its own generator, which keeps its text independent of the desk and the
// light.
QImage printedPage(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage page(size, QImage::Format_RGB32);
    page.fill(QColor(250, 249, 244));
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double w = size.width(), h = size.height();
    const double margin = w * 0.08;
    double y = h * 0.07;
    // A logo block and a title.
    painter.fillRect(QRectF(margin, y, w * 0.12, h * 0.05), QColor(30, 60, 120));
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setBold(true);
    // The lower limits here and below keep font sizes valid on very small pages.
    title.setPixelSize(std::max(4, int(h * 0.032)));
    painter.setFont(title);
    painter.setPen(QColor(20, 20, 20));
    painter.drawText(QPointF(margin + w * 0.16, y + h * 0.04), englishLine(random, 2).toUpper());
    y += h * 0.11;
    QFont latin(QStringLiteral("DejaVu Sans"));
    latin.setPixelSize(std::max(3, int(h * 0.016)));
    QFont han(QStringLiteral("Noto Sans CJK SC"));
    han.setPixelSize(std::max(3, int(h * 0.017)));
    const double step = h * 0.03;
    // Body text, then a table, then more text.
    for (int i = 0; i < 9; ++i, y += step) {
        const bool chinese = random.bounded(3) == 0;
        painter.setFont(chinese ? han : latin);
        painter.setPen(random.bounded(4) == 0 ? QColor(90, 90, 90) : QColor(25, 25, 25));
        painter.drawText(QPointF(margin, y),
                         chinese ? chineseLine(random, 2) : englishLine(random, 4 + random.bounded(5)));
    }
    y += step * 0.5;
    painter.setPen(QPen(QColor(60, 60, 60), std::max(1.0, h * 0.0015)));
    const double tableWidth = w - 2 * margin;
    // Six rules enclose five rows, and the four below enclose three columns.
    for (int r = 0; r <= 5; ++r)
        painter.drawLine(QPointF(margin, y + r * step), QPointF(margin + tableWidth, y + r * step));
    for (int c = 0; c <= 3; ++c)
        painter.drawLine(QPointF(margin + c * tableWidth / 3, y), QPointF(margin + c * tableWidth / 3, y + 5 * step));
    painter.setFont(latin);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            painter.drawText(QPointF(margin + c * tableWidth / 3 + w * 0.01, y + r * step + step * 0.7),
                             c == 0 ? englishLine(random, 1) : QString::number(random.bounded(100, 9999)));
    // Five rows of table and one step of space.
    y += 6 * step;
    // Fills what is left down to 92 % of the height. Starting near 64.5 %, that is about ten
    // lines.
    for (; y < h * 0.92; y += step) {
        const bool chinese = random.bounded(3) == 0;
        painter.setFont(chinese ? han : latin);
        painter.setPen(QColor(25, 25, 25));
        painter.drawText(QPointF(margin, y),
                         chinese ? chineseLine(random, 3) : englishLine(random, 5 + random.bounded(4)));
    }
    return page;
}

// Sorts the corners by their angle around the centre and begins with the one nearest to the upper
// left. The input order does not matter, so a detector's result and a drawn sheet can be compared
// index by index.
Corners namedClockwise(const Corners& corners)
{
    QPointF centre(0, 0);
    for (const QPointF& p : corners)
        centre += p / 4;
    std::array<std::pair<double, QPointF>, 4> sorted{};
    for (size_t i = 0; i < 4; ++i)
        sorted[i] = {std::atan2(corners[i].y() - centre.y(), corners[i].x() - centre.x()), corners[i]};
    // As y points down, rising angles run clockwise on screen: about −135° is top left, −45° top
    // right, 45° bottom right and 135° bottom left.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const double diagonal = -0.75 * std::numbers::pi;
    // The signed distance from the upper left direction, wrapped to ±180°. An angle of 170° gives
    // −55° and not 305°; without the wrap, corners on the far side of the ±180° seam would look
    // distant.
    const auto offset = [&](double angle) { return std::remainder(angle - diagonal, 2 * std::numbers::pi); };
    // Within a degree of a tie, the corner on the counter-clockwise side.
    const double tie = std::numbers::pi / 180;
    size_t first = 0;
    for (size_t i = 1; i < 4; ++i) {
        const double candidate = std::abs(offset(sorted[i].first)), best = std::abs(offset(sorted[first].first));
        // A square standing on its tip has its top corner at +45° and its left corner at −45° from
        // the diagonal. The negative one wins, so the order is left, top, right, bottom. The
        // tolerance of one degree stops tiny differences in position from flipping that choice.
        if (candidate < best - tie || (std::abs(candidate - best) <= tie && offset(sorted[i].first) < 0))
            first = i;
    }
    return {sorted[first].second, sorted[(first + 1) % 4].second, sorted[(first + 2) % 4].second,
            sorted[(first + 3) % 4].second};
}

// Compares by index, so both sides must be in the order namedClockwise() gives. The distance is in
// shares of the photo: 0.01 is 1 % of the width sideways or 1 % of the height up and down.
double largestCornerError(const Corners& found, const Corners& expected)
{
    double worst = 0;
    for (size_t i = 0; i < 4; ++i)
        worst = std::max(worst, std::hypot(found[i].x() - expected[i].x(), found[i].y() - expected[i].y()));
    return worst;
}

Photo documentPhoto(quint32 seed, int index, QSize size)
{
    // The factors spread neighbouring seeds and indexes far apart, and unsigned overflow simply
    // wraps. blankPhoto() uses other constants, so that a blank photo does not start from the same
    // state as the document photo of equal index.
    QRandomGenerator random(seed * 7919u + quint32(index) * 104729u + 1u);
    Photo photo;
    photo.desk = deskOf(index);
    photo.photographed = index % 2 == 1;
    // The sheet has to be chosen before the desk is painted, because the clutter keeps clear of
    // it.
    const QPolygonF sheet = randomSheet(random, size);
    photo.image = blankDesk(size);
    paintDesk(photo.image, photo.desk, random, sheet);
    const QRectF bounds = sheet.boundingRect();
    // The page is drawn larger than it will appear, so that it is mostly reduced when laid. Bounds
    // 1000 pixels high give a page of 848 × 1200.
    const int pageHeight = std::clamp(int(bounds.height() * 1.2), 200, 3000);
    // The page's whole content costs the shared generator one draw, so changes inside
    // printedPage() leave the later light and noise as they were.
    layPage(photo.image, printedPage(QSize(int(pageHeight / sheetAspect), pageHeight), random.generate()), sheet);
    if (photo.photographed)
        photograph(photo.image, random);
    photo.sheet = normalised(sheet, size);
    photo.name = photoName(QStringLiteral("doc"), index, photo);
    return photo;
}

Photo blankPhoto(quint32 seed, int index, QSize size)
{
    QRandomGenerator random(seed * 6151u + quint32(index) * 92821u + 7u);
    Photo photo;
    photo.desk = deskOf(index);
    photo.photographed = index % 2 == 1;
    photo.image = blankDesk(size);
    // The empty polygon lets clutter lie anywhere, including the middle where a sheet would be.
    paintDesk(photo.image, photo.desk, random, QPolygonF());
    if (photo.photographed)
        photograph(photo.image, random);
    photo.name = photoName(QStringLiteral("blank"), index, photo);
    return photo;
}

// Takes no seed: the fixed seeds for desk and page make the result depend on the size alone. The
// sheet is upright and no camera effects are added, which leaves an easy case with clear edges.
Photo centredSheet(QSize size)
{
    QRandomGenerator random(42);
    Photo photo;
    photo.desk = Desk::wood;
    photo.image = blankDesk(size);
    paintWood(photo.image, random);
    // Half the photo's area, A4 along the photo's long side.
    const double W = size.width(), H = size.height();
    const double aspect = H >= W ? sheetAspect : 1.0 / sheetAspect;
    const double width = std::sqrt(0.5 * W * H / aspect), height = width * aspect;
    const QRectF rect(W / 2 - width / 2, H / 2 - height / 2, width, height);
    const QPolygonF sheet{rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()};
    layPage(photo.image, printedPage(QSize(int(height / sheetAspect), int(height)), 7), sheet);
    photo.sheet = normalised(sheet, size);
    photo.name = QStringLiteral("centred-sheet");
    return photo;
}

BookPhoto openBook(QSize size, double leftShift)
{
    QRandomGenerator random(2024);
    BookPhoto book;
    book.image = blankDesk(size);
    paintWood(book.image, random);
    const double W = size.width(), H = size.height();
    // The factor of 0.92 makes the pages a little shorter than A4.
    const double spreadWidth = W * 0.8, pageWidth = spreadWidth / 2, pageHeight = pageWidth * sheetAspect * 0.92;
    // The shift is a share of the photo's width, and the book has 10 % free on either side. In a
    // photo 1000 wide, −0.15 puts the left edge at −50, so part of the page is cut off and its
    // reported corners lie below 0.
    const double left = W / 2 - spreadWidth / 2 + leftShift * W, top = H / 2 - pageHeight / 2;
    const QRectF leftPage(left, top, pageWidth, pageHeight), rightPage(left + pageWidth, top, pageWidth, pageHeight);
    const QRectF spread = leftPage.united(rightPage);
    {
        QPainter painter(&book.image);
        drawSoft(painter, size, [&](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 80));
            // One shadow for the whole spread, so none falls from one page onto the other at the
            // fold.
            p.drawRect(spread.translated(W * 0.006, H * 0.009));
        });
        painter.drawImage(leftPage, printedPage(leftPage.size().toSize(), 11));
        painter.drawImage(rightPage, printedPage(rightPage.size().toSize(), 12));
        // The fold: paper bending down into the gutter.
        QLinearGradient fold(rightPage.left() - pageWidth * 0.08, 0, rightPage.left() + pageWidth * 0.08, 0);
        fold.setColorAt(0, QColor(0, 0, 0, 0));
        fold.setColorAt(0.5, QColor(0, 0, 0, 110));
        fold.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(QRectF(rightPage.left() - pageWidth * 0.08, top, pageWidth * 0.16, pageHeight), fold);
    }
    const auto corners = [&](const QRectF& r) {
        return normalised(QPolygonF{r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}, size);
    };
    book.spread = corners(spread);
    book.leftPage = corners(leftPage);
    book.rightPage = corners(rightPage);
    return book;
}

// The card is opaque with square corners, so its drawn corners are the image's own. Positions are
// in units of 1/856 of the width. From a width of 27 upwards, all font sizes come out at one pixel
// or more.
QImage idCard(int width, quint32 seed)
{
    QRandomGenerator random(seed);
    const int height = int(width / 1.585);
    QImage card(width, height, QImage::Format_RGB32);
    card.fill(QColor(226, 238, 246));
    QPainter painter(&card);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double u = width / 856.0;
    // A pale band: a card's own edge stands out against the desk all round.
    painter.fillRect(QRectF(0, 0, width, 70 * u), QColor(150, 190, 225));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(int(34 * u));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(20, 40, 90));
    painter.drawText(QRectF(30 * u, 10 * u, width, 50 * u), Qt::AlignVCenter, QStringLiteral("RESIDENT IDENTITY CARD"));
    static const char* const names[] = {"ZHANG WEI", "LI NA", "WANG FANG", "CHEN JING", "LIU YANG"};
    const QString name = QString::fromLatin1(names[random.bounded(5)]);
    painter.setPen(QColor(20, 20, 30));
    font.setPixelSize(int(32 * u));
    painter.setFont(font);
    painter.drawText(QPointF(30 * u, 130 * u), QStringLiteral("NAME ") + name);
    font.setBold(false);
    painter.setFont(font);
    const int year = 1950 + random.bounded(50);
    painter.drawText(QPointF(30 * u, 190 * u), QStringLiteral("BORN %1-%2-%3")
                                                   .arg(year)
                                                   .arg(1 + random.bounded(12), 2, 10, QLatin1Char('0'))
                                                   .arg(1 + random.bounded(28), 2, 10, QLatin1Char('0')));
    painter.drawText(QPointF(30 * u, 250 * u), QStringLiteral("ADDRESS 12 RIVER ROAD"));
    // Kept as text, because the first digits may be zeros and 18 digits do not fit an int.
    QString number;
    for (int i = 0; i < 18; ++i)
        number += QChar(u'0' + random.bounded(10));
    font.setPixelSize(int(40 * u));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QPointF(30 * u, 480 * u), QStringLiteral("NO. ") + number);
    // The photo box with a head and shoulders.
    const QRectF box(610 * u, 100 * u, 210 * u, 260 * u);
    painter.fillRect(box, QColor(200, 205, 212));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(90, 95, 110));
    painter.drawEllipse(QRectF(box.center().x() - 50 * u, box.top() + 40 * u, 100 * u, 120 * u));
    painter.drawRoundedRect(QRectF(box.left() + 25 * u, box.top() + 170 * u, 160 * u, 120 * u), 50 * u, 50 * u);
    return card;
}

CardPhoto cardPhoto(QSize size, int quarterTurns, quint32 seed)
{
    QRandomGenerator random(seed);
    CardPhoto photo;
    photo.image = blankDesk(size);
    paintWood(photo.image, random);
    const double W = size.width(), H = size.height();
    // The card's long side is three quarters of the photo's shorter side.
    const double longSide = std::min(W, H) * 0.75;
    // The card has its own generator started from the same seed, so its content does not depend on
    // what the desk has drawn. It is stored unturned, as the upright reference to compare a
    // cut-out card with.
    photo.card = idCard(int(longSide), seed);
    // Positive turns go clockwise on screen, and 5 quarter turns are the same as 1. The sides are
    // measured after turning, so an upright card is not stretched into a lying one.
    const QImage turned = photo.card.transformed(QTransform().rotate(90.0 * (quarterTurns % 4)));
    const double tilt = uniform(random, -6, 6) * std::numbers::pi / 180;
    const double w = turned.width(), h = turned.height();
    QPolygonF sheet;
    // The corners follow the turned picture, not the card's own text. As the tilt is at most 6°,
    // the turned picture's upper left corner also comes first after normalising.
    for (const QPointF& p :
         {QPointF(-w / 2, -h / 2), QPointF(w / 2, -h / 2), QPointF(w / 2, h / 2), QPointF(-w / 2, h / 2)})
        sheet << QPointF(W / 2 + p.x() * std::cos(tilt) - p.y() * std::sin(tilt),
                         H / 2 + p.x() * std::sin(tilt) + p.y() * std::cos(tilt));
    layPage(photo.image, turned, sheet);
    photo.corners = normalised(sheet, size);
    return photo;
}

// Tells which way up a cut-out card is by comparing it with the printed face and with that face
// turned by 180°. The result is positive when it is closer to upright, negative when closer to
// upside down, and near 0 when neither fits better.
double uprightness(const QImage& card, const QImage& printed)
{
    // Both images are squeezed to this small size, about a card's proportions, so they can differ
    // in resolution, and fine noise and small shifts count for less.
    const QSize size(160, 101);
    const QImage found = card.scaled(size).convertToFormat(QImage::Format_Grayscale8);
    const QImage upright = printed.scaled(size).convertToFormat(QImage::Format_Grayscale8);
    // Mirroring both ways equals half a turn.
    const QImage down = upright.mirrored(true, true);
    double toUpright = 0, toDown = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            toUpright += std::abs(found.constScanLine(y)[x] - upright.constScanLine(y)[x]);
            toDown += std::abs(found.constScanLine(y)[x] - down.constScanLine(y)[x]);
        }
    // A sum over all pixels and not an average, so the values are large: up to 160 × 101 × 255 =
    // 4,120,800 either way.
    return toDown - toUpright;
}

} // namespace DocumentPhotoGenerator
