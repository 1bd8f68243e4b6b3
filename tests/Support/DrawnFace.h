#pragma once

// A face the OpenCV cascades find, for the face detection tests.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

// A plain frontal face: skin-toned head, dark hair, brows, eyes (shaded sockets, whites, irises)
// and mouth, on a dark background; without eyes when asked. `width` is the head's share of the
// image width; the head is 1.3 times as tall.
inline QImage drawnFace(int side, double width, bool eyes = true)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(40, 60, 90));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double w = side * width;
    const double h = w * 1.3;
    const double cx = side / 2.0;
    const double cy = side / 2.0;
    const QRectF head(cx - w / 2, cy - h / 2, w, h);
    painter.setBrush(QColor(225, 190, 160));
    painter.drawEllipse(head);
    painter.setBrush(QColor(60, 40, 30));
    painter.drawRect(QRectF(cx - w * 0.36, cy - h * 0.17, w * 0.26, h * 0.04));
    painter.drawRect(QRectF(cx + w * 0.10, cy - h * 0.17, w * 0.26, h * 0.04));
    for (const double left : {cx - w * 0.33, cx + w * 0.13}) {
        if (!eyes)
            break;
        const QRectF eye(left, cy - h * 0.10, w * 0.20, h * 0.07);
        painter.setBrush(QColor(170, 130, 105)); // the shadow of the socket
        painter.drawEllipse(eye.adjusted(-w * 0.03, -h * 0.03, w * 0.03, h * 0.02));
        painter.setBrush(QColor(245, 245, 240));
        painter.drawEllipse(eye);
        const double iris = eye.height() * 1.1;
        painter.setBrush(QColor(70, 50, 35));
        painter.drawEllipse(QRectF(eye.center().x() - iris / 2, eye.center().y() - iris / 2, iris, iris));
        painter.setBrush(QColor(10, 10, 10));
        painter.drawEllipse(eye.center(), iris * 0.22, iris * 0.22);
    }
    painter.setBrush(QColor(190, 150, 120));
    painter.drawEllipse(QRectF(cx - w * 0.08, cy + h * 0.05, w * 0.16, h * 0.08));
    painter.setBrush(QColor(120, 50, 50));
    painter.drawEllipse(QRectF(cx - w * 0.18, cy + h * 0.20, w * 0.36, h * 0.06));
    painter.setBrush(QColor(50, 35, 25));
    QPainterPath hair;
    hair.moveTo(head.left(), cy - h * 0.15);
    hair.arcTo(head, 180, -180);
    hair.lineTo(head.right(), cy - h * 0.25);
    hair.arcTo(head.adjusted(w * 0.05, h * 0.12, -w * 0.05, 0), 0, 180);
    hair.closeSubpath();
    painter.drawPath(hair);
    return image;
}
