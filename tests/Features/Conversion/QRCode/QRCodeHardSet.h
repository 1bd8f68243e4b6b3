#pragma once

// A labelled set of QR pictures that readers find hard, made from a fixed seed so every run sees
// the same pixels: clean, rotated, perspective, low contrast, inverted (light modules on dark),
// blurred, noisy, and pictures with no code at all. Each picture knows the exact payload bytes
// it carries (none for the last group). The QR tests read it, and the QR benchmark writes it out
// for zbarimg.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPolygonF>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

struct QRCodeHardPicture {
    QString group;
    QString name;       // "<group>-<n>.png"
    QImage image;       // Format_Grayscale8
    QByteArray payload; // empty for the pictures without a code
};

namespace QRCodeHardSet {

inline const QStringList& groups()
{
    static const QStringList names{QStringLiteral("clean"),       QStringLiteral("rotated"),
                                   QStringLiteral("perspective"), QStringLiteral("low-contrast"),
                                   QStringLiteral("inverted"),    QStringLiteral("blurred"),
                                   QStringLiteral("noisy"),       QStringLiteral("none")};
    return names;
}

// Payloads of every kind a code carries: links, Wi-Fi, Chinese text, emoji, and bytes that are not
// UTF-8 (which a reader must hand back unchanged).
inline QByteArray payload(int index)
{
    switch (index % 6) {
    case 0:
        return QStringLiteral("https://example.com/p/%1?ref=qr").arg(index).toUtf8();
    case 1:
        return QStringLiteral("WIFI:T:WPA;S:Cafe %1;P:latte%1;;").arg(index).toUtf8();
    case 2:
        return QStringLiteral("二维码内容 %1：中文").arg(index).toUtf8();
    case 3:
        return QStringLiteral("emoji 😀 %1").arg(index).toUtf8();
    case 4:
        return QByteArray("raw \xE9\xE8\xFF bytes ") + QByteArray::number(index);
    default:
        return QStringLiteral("tel:+86 10 8888 %1").arg(1000 + index).toUtf8();
    }
}

// The code's modules as a 0/255 picture with a 4-module quiet zone, `modulePixels` a module.
inline QImage codePicture(const QByteArray& bytes, int modulePixels, uchar dark, uchar light)
{
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return {};
    const int modules = code->width;
    const int side = (modules + 8) * modulePixels;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(light);
    for (int y = 0; y < side; ++y) {
        uchar* line = image.scanLine(y);
        const int my = y / modulePixels - 4;
        for (int x = 0; x < side; ++x) {
            const int mx = x / modulePixels - 4;
            if (mx >= 0 && my >= 0 && mx < modules && my < modules && (code->data[my * modules + mx] & 1))
                line[x] = dark;
        }
    }
    return image;
}

// `code` drawn through `transform` (about its centre) on a canvas of `side` filled with `ground`.
inline QImage placed(const QImage& code, int side, uchar ground, const QTransform& transform)
{
    QImage canvas(side, side, QImage::Format_RGB32);
    canvas.fill(QColor(ground, ground, ground));
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(transform);
    painter.drawImage(QPointF(-code.width() / 2.0, -code.height() / 2.0), code);
    painter.end();
    return canvas.convertToFormat(QImage::Format_Grayscale8);
}

// A separable Gaussian blur of a gray picture (edges repeat).
inline QImage gaussianBlurred(const QImage& gray, double sigma)
{
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int k = -radius; k <= radius; ++k)
        sum += kernel[k + radius] = std::exp(-(k * k) / (2 * sigma * sigma));
    for (double& weight : kernel)
        weight /= sum;
    const int w = gray.width();
    const int h = gray.height();
    std::vector<double> across(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* line = gray.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            double value = 0;
            for (int k = -radius; k <= radius; ++k)
                value += kernel[k + radius] * line[std::clamp(x + k, 0, w - 1)];
            across[size_t(y) * w + x] = value;
        }
    }
    QImage out(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            double value = 0;
            for (int k = -radius; k <= radius; ++k)
                value += kernel[k + radius] * across[size_t(std::clamp(y + k, 0, h - 1)) * w + x];
            line[x] = uchar(std::clamp(int(std::lround(value)), 0, 255));
        }
    }
    return out;
}

// Adds normal noise of the given standard deviation to every pixel.
inline QImage noisy(const QImage& gray, double sigma, QRandomGenerator& random)
{
    QImage out = gray.copy();
    for (int y = 0; y < out.height(); ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            const double u1 = std::max(1e-12, random.generateDouble());
            const double u2 = random.generateDouble();
            const double normal = std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
            line[x] = uchar(std::clamp(int(std::lround(line[x] + sigma * normal)), 0, 255));
        }
    }
    return out;
}

// A picture with no code: soft shapes, stripes and a checkerboard a reader must not mistake for one.
inline QImage codeless(int index, int side, QRandomGenerator& random)
{
    QImage canvas(side, side, QImage::Format_RGB32);
    canvas.fill(QColor(200, 200, 200));
    QPainter painter(&canvas);
    painter.setPen(Qt::NoPen);
    for (int k = 0; k < 60; ++k) {
        const int v = random.bounded(256);
        painter.setBrush(QColor(v, v, v, 160));
        painter.drawEllipse(QPointF(random.bounded(side), random.bounded(side)), random.bounded(5, 60),
                            random.bounded(5, 60));
    }
    if (index % 2 == 0) {
        const int cell = 10 + index;
        for (int y = side / 3; y < 2 * side / 3; y += cell)
            for (int x = side / 3; x < 2 * side / 3; x += cell)
                if (((x + y) / cell) % 2 == 0)
                    painter.fillRect(x, y, cell, cell, Qt::black);
    } else {
        for (int x = 0; x < side; x += 14)
            painter.fillRect(x, side / 4, 7, side / 5, Qt::black);
    }
    painter.end();
    return canvas.convertToFormat(QImage::Format_Grayscale8);
}

// `perGroup` pictures of every group, in group order.
inline QList<QRCodeHardPicture> make(int perGroup)
{
    QRandomGenerator random(43);
    QList<QRCodeHardPicture> set;
    int index = 0;
    for (const QString& group : groups()) {
        for (int n = 0; n < perGroup; ++n, ++index) {
            const QByteArray bytes = payload(index);
            const int modulePixels = 8 + random.bounded(5);
            QImage image;
            const auto centred = [](int side) { return QTransform::fromTranslate(side / 2.0, side / 2.0); };
            if (group == u"clean") {
                const QImage code = codePicture(bytes, modulePixels, 0, 255);
                image = placed(code, code.width() + 80, 255, centred(code.width() + 80));
            } else if (group == u"rotated") {
                const QImage code = codePicture(bytes, modulePixels, 0, 255);
                const int side = int(code.width() * 1.5);
                image =
                    placed(code, side, 255, QTransform(centred(side)).rotate(10 + 160.0 * n / std::max(1, perGroup)));
            } else if (group == u"perspective") {
                const QImage code = codePicture(bytes, modulePixels, 0, 255);
                const double s = code.width() / 2.0;
                const double lean = 0.12 + 0.1 * (n % 3);
                const QPolygonF square{{-s, -s}, {s, -s}, {s, s}, {-s, s}};
                // The far edge is shorter, as when a code on a table is photographed at an angle.
                const QPolygonF seen = n % 2 == 0
                                           ? QPolygonF{{-s * (1 - lean), -s}, {s * (1 - lean), -s}, {s, s}, {-s, s}}
                                           : QPolygonF{{-s, -s * (1 - lean)}, {s, -s}, {s, s}, {-s, s * (1 - lean)}};
                QTransform warp;
                QTransform::quadToQuad(square, seen, warp);
                const int side = int(code.width() * 1.3);
                image = placed(code, side, 255, warp * centred(side));
            } else if (group == u"low-contrast") {
                // A faded print: dark and light modules 14 to 22 levels apart.
                const uchar light = uchar(150 + random.bounded(60));
                const uchar dark = uchar(light - 14 - (n % 5) * 2);
                const QImage code = codePicture(bytes, modulePixels, dark, light);
                image = placed(code, code.width() + 80, light, centred(code.width() + 80));
            } else if (group == u"inverted") {
                const uchar light = uchar(210 + random.bounded(46));
                const uchar dark = uchar(random.bounded(50));
                const QImage code = codePicture(bytes, modulePixels, light, dark);
                image = placed(code, code.width() + 80, dark, centred(code.width() + 80));
            } else if (group == u"blurred") {
                const QImage code = codePicture(bytes, modulePixels, 0, 255);
                image = gaussianBlurred(placed(code, code.width() + 80, 255, centred(code.width() + 80)),
                                        modulePixels * (0.25 + 0.04 * (n % 5)));
            } else if (group == u"noisy") {
                const QImage code = codePicture(bytes, modulePixels, 40, 215);
                image =
                    noisy(placed(code, code.width() + 80, 215, centred(code.width() + 80)), 24 + 4 * (n % 4), random);
            } else {
                image = codeless(n, 420 + 20 * n, random);
            }
            set.append({group, QStringLiteral("%1-%2.png").arg(group).arg(n + 1), image,
                        group == u"none" ? QByteArray() : bytes});
        }
    }
    return set;
}

} // namespace QRCodeHardSet
