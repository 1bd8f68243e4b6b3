#pragma once

// Generated photos whose subjects are known to the pixel: each scene is a picture and its true
// coverage (Grayscale8, 255 on a subject). Used by the subject-mask tests and benchmarks.

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QString>

#include <functional>

struct SubjectScene {
    QString name;
    QImage picture; // RGB32
    QImage truth;   // Grayscale8
    bool hasSubject = true;
};

// A muted, even texture of soft blobs and grain over the whole picture.
inline void paintTexture(QImage& picture, quint32 seed)
{
    QRandomGenerator random(seed);
    picture.fill(QColor(118, 124, 112));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double unit = std::min(picture.width(), picture.height()) / 60.0;
    const int blobs = int(picture.width() * double(picture.height()) / (unit * unit) / 3);
    for (int i = 0; i < blobs; ++i) {
        const int shade = 90 + int(random.bounded(60));
        painter.setBrush(QColor(shade + int(random.bounded(12)), shade + 6, shade - int(random.bounded(12))));
        const double r = unit * (0.5 + random.bounded(1.5));
        painter.drawEllipse(QPointF(random.bounded(double(picture.width())), random.bounded(double(picture.height()))),
                            r, r * (0.6 + random.bounded(0.8)));
    }
}

// A figure: head over rounded shoulders, filled with a shaded colour, drawn on the picture and
// into the truth. `box` is the figure's bounds; parts outside the picture are cut off.
inline void paintFigure(QImage& picture, QImage& truth, const QRectF& box, const QColor& light, const QColor& dark)
{
    QPainterPath figure;
    const double headSide = box.width() * 0.42;
    figure.addEllipse(QRectF(box.center().x() - headSide / 2, box.top(), headSide, headSide * 1.15));
    figure.addRoundedRect(QRectF(box.left(), box.top() + headSide * 1.05, box.width(), box.height() - headSide * 1.05),
                          box.width() * 0.3, box.width() * 0.3);
    figure.setFillRule(Qt::WindingFill);
    QLinearGradient shade(box.topLeft(), box.bottomRight());
    shade.setColorAt(0, light);
    shade.setColorAt(1, dark);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawPath(figure);
    QPainter mask(&truth);
    mask.setRenderHint(QPainter::Antialiasing);
    mask.setPen(Qt::NoPen);
    mask.setBrush(Qt::white);
    mask.drawPath(figure);
}

// The five scenes at `width` × `height`: one subject on texture, two separate subjects, a subject
// cut by the bottom edge, a plain wall and an even texture (the last two without a subject).
inline QList<SubjectScene> subjectScenes(int width = 1200, int height = 900)
{
    const auto blank = [&](bool textured, quint32 seed) {
        SubjectScene scene;
        scene.picture = QImage(width, height, QImage::Format_RGB32);
        if (textured)
            paintTexture(scene.picture, seed);
        scene.truth = QImage(width, height, QImage::Format_Grayscale8);
        scene.truth.fill(0);
        return scene;
    };
    const QColor orange(240, 150, 70), rust(190, 80, 40), sky(70, 110, 235), navy(30, 50, 160);
    QList<SubjectScene> scenes;

    SubjectScene one = blank(true, 1);
    one.name = QStringLiteral("subject-on-texture");
    paintFigure(one.picture, one.truth, QRectF(width * 0.35, height * 0.2, width * 0.3, height * 0.65), orange, rust);
    scenes << one;

    SubjectScene two = blank(true, 2);
    two.name = QStringLiteral("two-subjects");
    paintFigure(two.picture, two.truth, QRectF(width * 0.12, height * 0.25, width * 0.24, height * 0.6), orange, rust);
    paintFigure(two.picture, two.truth, QRectF(width * 0.62, height * 0.3, width * 0.24, height * 0.55), sky, navy);
    scenes << two;

    SubjectScene edge = blank(true, 3);
    edge.name = QStringLiteral("touching-edge");
    paintFigure(edge.picture, edge.truth, QRectF(width * 0.3, height * 0.3, width * 0.4, height * 0.9), orange, rust);
    scenes << edge;

    SubjectScene wall = blank(false, 4);
    wall.name = QStringLiteral("plain-wall");
    wall.hasSubject = false;
    wall.picture.fill(QColor(214, 204, 186));
    {
        QRandomGenerator random(4);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(wall.picture.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const int n = int(random.bounded(7)) - 3;
                line[x] = qRgb(214 + n, 204 + n, 186 + n);
            }
        }
    }
    scenes << wall;

    SubjectScene texture = blank(true, 5);
    texture.name = QStringLiteral("even-texture");
    texture.hasSubject = false;
    scenes << texture;
    return scenes;
}

// Intersection over union of a mask (0…255, counted from 128) and a truth.
inline double maskIoU(const QImage& mask, const QImage& truth)
{
    qint64 both = 0;
    qint64 either = 0;
    for (int y = 0; y < truth.height(); ++y) {
        const uchar* m = mask.constScanLine(y);
        const uchar* t = truth.constScanLine(y);
        for (int x = 0; x < truth.width(); ++x) {
            const bool a = m[x] >= 128;
            const bool b = t[x] >= 128;
            both += a && b;
            either += a || b;
        }
    }
    return either == 0 ? 1.0 : double(both) / double(either);
}
