#pragma once

#include "Features/Documents/SignatureDrawing.h"

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QList>

#include <optional>

class QPushButton;

// The drawing surface of the signature pad: mouse and pen strokes on white, in the current ink.
class SignatureCanvas : public QWidget {
    Q_OBJECT
public:
    explicit SignatureCanvas(QWidget* parent = nullptr);
    const SignatureDrawing& drawing() const { return m_drawing; }
    QColor ink() const { return m_ink; }
    void setInk(const QColor& ink) { m_ink = ink; }
    void clear();
    // Strokes as the pointer draws them, in canvas points (tests draw through these too).
    void beginStroke(const QPointF& point);
    void extendStroke(const QPointF& point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;

private:
    SignatureDrawing m_drawing;
    QColor m_ink = Qt::black;
};

// The sheet in which a signature is drawn in one of two inks. Done turns the strokes into a
// picture on transparency and hands it over through `signatureFinished` (the screen's model
// keeps it as the last saved signature); done on an empty canvas only closes. Clear empties the canvas.
class SignaturePad : public QDialog {
    Q_OBJECT
public:
    struct Ink {
        QString name; // shown through the string tables
        QColor color;
    };
    static const QList<Ink>& inks();

    explicit SignaturePad(QWidget* parent = nullptr);

    SignatureCanvas* canvas() const { return m_canvas; }
    int inkIndex() const { return m_inkIndex; }
    void chooseInk(int index);
    void clearDrawing();
    void finish();
    // Pixels a point of the picture: the screen's ratio, at least 2; tests set their own.
    double renderScale() const;
    void setRenderScale(double scale) { m_renderScale = scale; }

signals:
    void signatureFinished(const QImage& image);

private:
    void renderSwatches();

    SignatureCanvas* m_canvas = nullptr;
    QList<QPushButton*> m_swatches;
    int m_inkIndex = 0;
    std::optional<double> m_renderScale;
};
