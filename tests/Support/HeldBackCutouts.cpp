/*
 * Builds test scenes by laying cut-out subjects over photographs and keeping the subject's alpha
 * as the truth mask. The subject list is gathered once from drawings, icon files and emoji glyphs,
 * and subjects() deals it into two halves by position and shuffles each with a fixed seed. scene()
 * picks a subject and a photograph by index, then draws frame, size, light and place from a
 * generator seeded by index and half. The order of those draws is part of the result: adding,
 * removing or moving one changes the scenes.
 */
#include "Support/HeldBackCutouts.h"

#include "Support/DeskScene.h"
#include "Support/RealSubjectComposites.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace HeldBackCutouts {

namespace {

// Things people photograph to lift out, as the colour emoji font draws them.
constexpr char32_t kEmoji[] = {
    0x2615,  0x1F963, 0x1F34E, 0x1F350, 0x1F34A, 0x1F34C, 0x1F349, 0x1F34D, 0x1F966, 0x1F335, 0x1FAB4, 0x1F33B,
    0x1F344, 0x1F408, 0x1F415, 0x1F407, 0x1F99C, 0x1F422, 0x1F986, 0x1F418, 0x1F9F8, 0x1F3B8, 0x1F3BB, 0x1F6B2,
    0x1F45F, 0x1F45C, 0x1F392, 0x23F0,  0x1F3FA, 0x1FA91, 0x1F4F7, 0x1F382, 0x1F9C1, 0x1F355, 0x1F950, 0x1F35E,
    0x1F9C0, 0x1F377, 0x1FAD6, 0x1F375, 0x1F490, 0x1F337, 0x26BD,  0x1F3C0, 0x1F526, 0x1F4A1, 0x1F9F4, 0x1FAA3,
    0x1F413, 0x1F989, 0x1F427, 0x1F353, 0x1F955, 0x1F346, 0x1F383, 0x1F56F, 0x1F381, 0x1F97E, 0x1F3A9, 0x1F9C3,
};

// `image` cut to the bounds of its alpha (ARGB32); null when it is all transparent.
QImage croppedToAlpha(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // The bounds start inside out, so a right edge still at -1 means that no pixel reached alpha
    // 16. Fainter pixels do not widen the box, and an image made up of them alone counts as empty.
    int left = argb.width(), top = argb.height(), right = -1, bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) >= 16) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0)
        return {};
    // Both edges are inclusive, hence the + 1: columns 10 to 19 are 10 wide.
    return argb.copy(left, top, right - left + 1, bottom - top + 1);
}

// Draws one glyph on a canvas larger than the font size, so that its edges are not cut, and trims
// the result. The inner block ends the painter before the canvas is read. Text drawing needs a
// QGuiApplication to exist by the first call.
QImage emoji(char32_t code)
{
    QFont font(QStringLiteral("Noto Color Emoji"));
    font.setPixelSize(136);
    QImage canvas(220, 220, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.drawText(canvas.rect(), Qt::AlignCenter, QString::fromUcs4(&code, 1));
    }
    return croppedToAlpha(canvas);
}

// Every subject of both halves, in a fixed order.
const QList<Subject>& allSubjects()
{
    static const QList<Subject> all = [] {
        QList<Subject> out;
        for (const RealSubjectComposites::Subject& s : RealSubjectComposites::subjects())
            if (!s.cutout.isNull())
                out.append({s.name, croppedToAlpha(s.cutout), s.standsOnBottom});
        QStringList icons;
        for (const QString& root :
             {QStringLiteral("/usr/share/icons/Adwaita/512x512"), QStringLiteral("/usr/share/icons/hicolor/256x256")}) {
            QDirIterator it(root, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                icons << it.next();
        }
        // Directory iteration has no promised order, and the halves are dealt by position, so the
        // paths are sorted. An absent icon folder adds nothing, but it can move later subjects
        // into the other half.
        icons.sort();
        for (const QString& path : icons) {
            const QImage icon = croppedToAlpha(QImage(path));
            if (!icon.isNull() && std::min(icon.width(), icon.height()) >= 96)
                out.append({QFileInfo(path).completeBaseName(), icon, false});
        }
        for (const char32_t code : kEmoji) {
            const QImage drawn = emoji(code);
            // A font without the glyph draws an empty box or nothing.
            if (!drawn.isNull() && std::min(drawn.width(), drawn.height()) >= 48)
                out.append({QStringLiteral("emoji-%1").arg(quint32(code), 0, 16), drawn, false});
        }
        return out;
    }();
    return all;
}

// The low end is included and the high end is not, as generateDouble() stays below 1.
double uniform(QRandomGenerator& random, double low, double high)
{
    return low + (high - low) * random.generateDouble();
}

// `cutout`'s colours times `gain` per channel, its alpha kept.
void light(QImage& image, double red, double green, double blue)
{
    // Reads pixels as QRgb, so the image must be in a 32-bit format that is not premultiplied.
    // Products are cut to whole numbers and capped: 240 at a gain of 1.15 gives 276, stored as
    // 255.
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            line[x] = qRgba(std::min(255, int(qRed(c) * red)), std::min(255, int(qGreen(c) * green)),
                            std::min(255, int(qBlue(c) * blue)), qAlpha(c));
        }
    }
}

} // namespace

QList<Subject> subjects(Half half)
{
    QList<Subject> out;
    const QList<Subject>& all = allSubjects();
    // The fit half takes entries 0, 2, 4 and so on, the other half 1, 3, 5, so no subject entry is
    // in both.
    for (qsizetype i = half == Half::fit ? 0 : 1; i < all.size(); i += 2)
        out << all.at(i);
    // A fixed shuffle, so that scenes in turn show subjects of every kind.
    QRandomGenerator random(half == Half::fit ? 41u : 43u);
    // Fisher-Yates shuffle: bounded(i + 1) gives 0 to i, so an entry may also stay where it is.
    for (qsizetype i = out.size() - 1; i > 0; --i)
        out.swapItemsAt(i, random.bounded(int(i + 1)));
    return out;
}

SubjectScene scene(Half half, int index, bool withSubject)
{
    SubjectScene out;
    const QList<Subject> pool = subjects(half);
    const QStringList photos = HeldBackScenes::photos(half);
    if (pool.isEmpty() || photos.isEmpty())
        return out;
    // withSubject must not affect which draws are made, or the scene with a subject and the one
    // without would differ in light and camera seed too.
    QRandomGenerator random(quint32(index) * 7919u + (half == Half::fit ? 29u : 31u));
    // Photographs and subjects in turn.
    const QString photo = photos.at(index % photos.size());
    // The index must not be negative, since the remainder would be as well. With 10 photographs
    // and 7 subjects a pairing returns after 70 scenes.
    const Subject& subject = pool.at(index % pool.size());
    static const QSize frames[] = {{1600, 1200}, {1200, 1600}, {1920, 1080}, {1080, 1920}, {2000, 1500}, {1024, 768}};
    const QSize frame = frames[random.bounded(int(std::size(frames)))];
    out.picture = DeskScene::desk(photo, frame);
    if (out.picture.isNull())
        return out;
    out.picture = out.picture.convertToFormat(QImage::Format_RGB32);

    // The subject's box spans 20 to 60 % of the frame along its tighter direction.
    const double share = uniform(random, 0.2, 0.6);
    // The largest scale at which the whole cut-out fits the frame. A 400 x 200 cut-out in 1600 x
    // 1200 gives min(4, 6) = 4, and a share of 0.5 then makes it 800 x 400, half the frame's
    // width.
    const double fit =
        std::min(frame.width() / double(subject.cutout.width()), frame.height() / double(subject.cutout.height()));
    const QSize size = (QSizeF(subject.cutout.size()) * fit * share).toSize().expandedTo(QSize(8, 8));
    QImage placed = subject.cutout.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32);
    // Light on the subject unlike the light on the scene: dimmer or brighter, warmer or cooler.
    {
        const double gain = uniform(random, 0.75, 1.15);
        const double warmth = uniform(random, -0.06, 0.06);
        light(placed, gain * (1 + warmth), gain, gain * (1 - warmth));
    }
    const bool onBottom = subject.standsOnBottom || random.bounded(4) == 0;
    // Places are fractions of the free space left beside the subject, which keeps it wholly inside
    // the frame; the truth loop below writes at these offsets without a bounds check.
    const int left = int(uniform(random, 0.02, 0.98) * (frame.width() - placed.width()));
    const int top = onBottom ? frame.height() - placed.height()
                             : int(uniform(random, 0.05, 0.95) * (frame.height() - placed.height()));
    if (withSubject) {
        QPainter painter(&out.picture);
        painter.drawImage(left, top, placed);
    }
    out.hasSubject = withSubject;
    out.truth = QImage(frame, QImage::Format_Grayscale8);
    out.truth.fill(0);
    // The truth comes from the scaled cut-out's own alpha, so soft edges keep their partial values
    // and the later light and camera steps do not alter it.
    for (int y = 0; withSubject && y < placed.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(placed.constScanLine(y));
        uchar* truth = out.truth.scanLine(top + y);
        for (int x = 0; x < placed.width(); ++x)
            truth[left + x] = uchar(qAlpha(line[x]));
    }
    // The whole scene under another light, then taken by a camera.
    {
        const double gain = uniform(random, 0.8, 1.12);
        const double warmth = uniform(random, -0.05, 0.05);
        light(out.picture, gain * (1 + warmth), gain, gain * (1 - warmth));
    }
    DeskScene::photograph(out.picture, random.generate());
    out.picture = out.picture.convertToFormat(QImage::Format_RGB32);
    out.name = withSubject ? QStringLiteral("%1 on %2 (%3 %)")
                                 .arg(subject.name, DeskScene::deskName(photo))
                                 .arg(int(std::lround(share * 100)))
                           : DeskScene::deskName(photo);
    return out;
}

} // namespace HeldBackCutouts
