#pragma once

// A labelled set for the blurry-photo measure, made from real photographs that Debian packages
// ship (scripts/install-deps.sh installs them): each photo scaled to 1600 pixels on the long side
// (never enlarged), kept as it is (sharp) and with planted Gaussian blur (sigma 2 to 8 pixels) or
// motion blur (15 to 25 pixels), plus flat sharp pictures: drawn wallpapers, and a screenshot, a
// document page and fruit on white made here. Everything is gray: the measure works on gray.
//
// Photos a person would not call sharp as shipped are left out (a storm shot from a moving car,
// smeared on purpose), and so are abstract renders made only of soft gradients, which a person
// would call neither sharp nor blurry.

#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace BlurPhotoFixture {

enum class Label { sharp, blurred, flat };

struct Picture {
    QString name;    // "<variant>/<file>"
    QString variant; // "sharp", "gauss-3", "motion-15-0", "flat"…
    Label label = Label::sharp;
    double sigma = 0; // the planted Gaussian blur, 0 for none or motion
    QImage image;     // Format_Grayscale8
};

inline const QStringList& photoPaths()
{
    static const QStringList paths{
        // mate-backgrounds
        QStringLiteral("/usr/share/backgrounds/mate/nature/Aqua.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/Blinds.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/Dune.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/FreshFlower.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/Garden.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/GreenMeadow.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/LadyBird.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/RainDrops.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/TwoWings.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/Wood.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/YellowFlower.jpg"),
        // lomiri-wallpapers-16.04
        QStringLiteral("/usr/share/backgrounds/Bridge_by_Sander_Klootwijk.jpg"),
        QStringLiteral("/usr/share/backgrounds/Dragonfly_by_Bolly.jpg"),
        QStringLiteral("/usr/share/backgrounds/Picture_0B_by_freespace.jpg"),
        QStringLiteral("/usr/share/backgrounds/Picture_1A_by_freespace.jpg"),
        QStringLiteral("/usr/share/backgrounds/Wine_by_Jakkub_Mede.jpg"),
        QStringLiteral("/usr/share/backgrounds/aitzgorri_by_Aitzol_Berasategi.jpg"),
        QStringLiteral("/usr/share/backgrounds/analogpattern_by_Peter_Nerlich.jpg"),
        QStringLiteral("/usr/share/backgrounds/free_by_Peter_Nerlich.jpg"),
        QStringLiteral("/usr/share/backgrounds/friends_by_Aitzol_Berasategi.jpg"),
        QStringLiteral("/usr/share/backgrounds/greentock_by_Peter_Nerlich.jpg"),
        QStringLiteral("/usr/share/backgrounds/life_by_Aitzol_Berasategi.jpg"),
        QStringLiteral("/usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg"),
        QStringLiteral("/usr/share/backgrounds/seeding_by_Clements_Engelhardt.jpg"),
        QStringLiteral("/usr/share/backgrounds/sunset_by_Aitzol_Berasategi.jpg"),
        // ukui-wallpapers
        QStringLiteral("/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg"),
    };
    return paths;
}

// Drawn wallpapers with crisp edges and large flat areas (ukui-wallpapers, mate-backgrounds).
inline const QStringList& flatPaths()
{
    static const QStringList paths{
        QStringLiteral("/usr/share/backgrounds/city.png"),
        QStringLiteral("/usr/share/backgrounds/desert.png"),
        QStringLiteral("/usr/share/backgrounds/rollpaper.png"),
        QStringLiteral("/usr/share/backgrounds/calla.png"),
        QStringLiteral("/usr/share/backgrounds/goldfish.png"),
        QStringLiteral("/usr/share/backgrounds/firstgeneration.jpg"),
        QStringLiteral("/usr/share/backgrounds/focal-ubuntukylin.png"),
        QStringLiteral("/usr/share/backgrounds/the-mouse.jpg"),
        QStringLiteral("/usr/share/backgrounds/Painting-Colors_by__herobrine7gamer.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/desktop/GreenTraditional.jpg"),
    };
    return paths;
}

// The file decoded straight to at most `side` on the long side (JPEGs at reduced size), gray.
inline QImage load(const QString& path, int side = 1600)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > side)
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_Grayscale8);
}

// One pass of a 1-D kernel over a gray picture along (dx, dy) steps; edges repeat.
inline QImage convolved(const QImage& gray, const std::vector<double>& kernel, int dx, int dy)
{
    const int radius = int(kernel.size() / 2);
    const int w = gray.width();
    const int h = gray.height();
    QImage out(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            double value = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int sx = std::clamp(x + k * dx, 0, w - 1);
                const int sy = std::clamp(y + k * dy, 0, h - 1);
                value += kernel[size_t(k + radius)] * gray.constScanLine(sy)[sx];
            }
            line[x] = uchar(std::clamp(int(std::lround(value)), 0, 255));
        }
    }
    return out;
}

inline QImage gaussianBlurred(const QImage& gray, double sigma)
{
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> kernel(size_t(2 * radius + 1));
    double sum = 0;
    for (int k = -radius; k <= radius; ++k)
        sum += kernel[size_t(k + radius)] = std::exp(-(k * k) / (2 * sigma * sigma));
    for (double& weight : kernel)
        weight /= sum;
    return convolved(convolved(gray, kernel, 1, 0), kernel, 0, 1);
}

// The camera moved `length` pixels across (dx, dy = 1, 0), down (0, 1) or diagonally (1, 1).
inline QImage motionBlurred(const QImage& gray, int length, int dx, int dy)
{
    return convolved(gray, std::vector<double>(size_t(length | 1), 1.0 / double(length | 1)), dx, dy);
}

// Pictures that are sharp but mostly flat: a settings screen, a document page, fruit on white.
inline QList<QImage> madeFlatPictures()
{
    QList<QImage> made;
    {
        QImage screen(1440, 900, QImage::Format_RGB32);
        screen.fill(QColor(246, 246, 248));
        QPainter p(&screen);
        p.fillRect(0, 0, 260, 900, QColor(232, 234, 238));
        p.setPen(QColor(30, 30, 34));
        p.setFont(QFont(QStringLiteral("Sans"), 13));
        for (int i = 0; i < 12; ++i) {
            p.drawText(30, 60 + i * 40, QStringLiteral("Settings item %1").arg(i + 1));
            p.drawText(300, 80 + i * 56, QStringLiteral("Option %1: turn this on to keep things tidy").arg(i + 1));
            p.drawRoundedRect(1250, 62 + i * 56, 60, 26, 13, 13);
        }
        made.append(screen);
    }
    {
        QImage page(1240, 1600, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter p(&page);
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("Serif"), 11));
        for (int line = 0; line < 40; ++line)
            p.drawText(
                120, 160 + line * 30,
                QStringLiteral("Line %1 of a plain document page, set in a serif type for reading.").arg(line + 1));
        made.append(page);
    }
    {
        QImage fruit(1600, 1200, QImage::Format_RGB32);
        fruit.fill(Qt::white);
        QPainter p(&fruit);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(90, 60, 20), 6));
        p.setBrush(QColor(200, 40, 40));
        p.drawEllipse(QPointF(650, 650), 260, 240);
        p.setBrush(QColor(240, 190, 40));
        p.drawEllipse(QPointF(1050, 700), 200, 190);
        p.drawLine(650, 410, 680, 330);
        made.append(fruit);
    }
    for (QImage& image : made)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    return made;
}

// Every picture. `everyVariant`: each photo sharp and with all six planted blurs (the
// benchmark); otherwise sharp and with one planted blur, the kinds taken in turn (the test).
inline QList<Picture> make(bool everyVariant)
{
    struct Blur {
        QString name;
        double sigma;
        int length, dx, dy;
    };
    const QList<Blur> blurs{
        {QStringLiteral("gauss-2"), 2, 0, 0, 0},           {QStringLiteral("gauss-3"), 3, 0, 0, 0},
        {QStringLiteral("gauss-5"), 5, 0, 0, 0},           {QStringLiteral("gauss-8"), 8, 0, 0, 0},
        {QStringLiteral("motion-15-across"), 0, 15, 1, 0}, {QStringLiteral("motion-25-diagonal"), 0, 25, 1, 1},
    };
    QList<Picture> set;
    int turn = 0;
    for (const QString& path : photoPaths()) {
        const QImage photo = load(path);
        if (photo.isNull())
            continue;
        const QString file = QFileInfo(path).fileName();
        set.append({QStringLiteral("sharp/") + file, QStringLiteral("sharp"), Label::sharp, 0, photo});
        for (int b = 0; b < blurs.size(); ++b) {
            if (!everyVariant && b != turn % blurs.size())
                continue;
            const Blur& blur = blurs[b];
            const QImage blurred = blur.sigma > 0 ? gaussianBlurred(photo, blur.sigma)
                                                  : motionBlurred(photo, blur.length, blur.dx, blur.dy);
            set.append({blur.name + u'/' + file, blur.name, Label::blurred, blur.sigma, blurred});
        }
        ++turn;
    }
    for (const QString& path : flatPaths()) {
        const QImage picture = load(path);
        if (!picture.isNull())
            set.append({QStringLiteral("flat/") + QFileInfo(path).fileName(), QStringLiteral("flat"), Label::flat, 0,
                        picture});
    }
    int n = 0;
    for (const QImage& picture : madeFlatPictures())
        set.append({QStringLiteral("flat/made-%1").arg(++n), QStringLiteral("flat"), Label::flat, 0, picture});
    return set;
}

// Whether the planted blur is one the measure is held to (sigma 3 or more, and motion).
inline bool counts(const Picture& picture)
{
    return picture.label == Label::blurred && (picture.sigma == 0 || picture.sigma >= 3);
}

} // namespace BlurPhotoFixture
