#pragma once

// Real subjects with exact alpha laid over real photos, so the truth of a cut-out is known to the
// pixel. Everything comes from Debian packages that scripts/install-deps.sh installs: the potted
// plant photographed with its hand-made matte (opencv-doc), three cut-out drawings shipped with
// their alpha (ruby-rmagick-doc), and wallpaper photographs of a mountain landscape, a flower and
// a living room (lomiri-wallpapers, mate-backgrounds). Each photo is scaled to `width` pixels
// wide; the subject covers 30 to 60 % of it, the plant standing on the bottom edge as it does in
// its own photo.

#include "Support/SubjectScenes.h"

#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>

namespace RealSubjectComposites {

struct Subject {
    QString name;
    QImage cutout;       // ARGB32, alpha is the truth
    double height = 0.5; // share of the photo's height
    bool standsOnBottom = false;
};

inline QImage plantWithMatte()
{
    const QString folder = QStringLiteral("/usr/share/doc/opencv-doc/examples/alphamat/");
    QImage photo(folder + QStringLiteral("input_images/plant.jpg"));
    const QImage matte =
        QImage(folder + QStringLiteral("output_mattes/plant_result.png")).convertToFormat(QImage::Format_Grayscale8);
    if (photo.isNull() || matte.size() != photo.size())
        return {};
    photo = photo.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        const uchar* alpha = matte.constScanLine(y);
        for (int x = 0; x < photo.width(); ++x)
            line[x] = (line[x] & 0x00ffffffu) | (QRgb(alpha[x]) << 24);
    }
    return photo;
}

inline QList<Subject> subjects()
{
    const QString drawings = QStringLiteral("/usr/share/doc/ruby-rmagick-doc/html/ex/images/");
    const auto drawing = [&](const QString& file) {
        return QImage(drawings + file).convertToFormat(QImage::Format_ARGB32);
    };
    return {
        {QStringLiteral("plant"), plantWithMatte(), 0.6, true},
        {QStringLiteral("snake"), drawing(QStringLiteral("Snake.png")), 0.55, false},
        {QStringLiteral("no-sign"), drawing(QStringLiteral("No.png")), 0.5, false},
        {QStringLiteral("coffee"), drawing(QStringLiteral("Coffee.png")), 0.5, false},
    };
}

inline QStringList photoPaths()
{
    return {
        QStringLiteral("/usr/share/backgrounds/aitzgorri_by_Aitzol_Berasategi.jpg"),
        QStringLiteral("/usr/share/backgrounds/mate/nature/Garden.jpg"),
        QStringLiteral("/usr/share/backgrounds/Wine_by_Jakkub_Mede.jpg"),
    };
}

// Every subject over every photo (twelve scenes), the subject placed left of centre, centred or
// right of centre in turn. A missing package leaves its scenes out; the caller checks the count.
inline QList<SubjectScene> scenes(int width = 800)
{
    QList<SubjectScene> out;
    const QList<Subject> all = subjects();
    const QStringList photos = photoPaths();
    int turn = 0;
    for (const QString& path : photos) {
        const QImage source(path);
        for (const Subject& subject : all) {
            const double across = 0.35 + 0.15 * (turn++ % 3);
            if (source.isNull() || subject.cutout.isNull())
                continue;
            SubjectScene scene;
            scene.name = subject.name + QStringLiteral(" on ") + QFileInfo(path).completeBaseName();
            scene.picture = source.scaledToWidth(width, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
            const int height = scene.picture.height();
            const QImage placed = subject.cutout.scaledToHeight(int(height * subject.height), Qt::SmoothTransformation);
            const int left = int(width * across - placed.width() / 2.0);
            const int top =
                subject.standsOnBottom ? height - placed.height() : int(height * 0.55 - placed.height() / 2.0);
            {
                QPainter painter(&scene.picture);
                painter.drawImage(left, top, placed);
            }
            scene.truth = QImage(width, height, QImage::Format_Grayscale8);
            scene.truth.fill(0);
            for (int y = 0; y < placed.height(); ++y) {
                if (top + y < 0 || top + y >= height)
                    continue;
                const auto* line = reinterpret_cast<const QRgb*>(placed.constScanLine(y));
                uchar* truth = scene.truth.scanLine(top + y);
                for (int x = 0; x < placed.width(); ++x)
                    if (left + x >= 0 && left + x < width)
                        truth[left + x] = uchar(qAlpha(line[x]));
            }
            out << scene;
        }
    }
    return out;
}

} // namespace RealSubjectComposites
