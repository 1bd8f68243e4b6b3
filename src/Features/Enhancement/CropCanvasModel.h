#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Features/Enhancement/CropGeometry.h"
#include "Features/Enhancement/SocialCropPreset.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

// How a button's change of the box, zoom or pan is eased in: a spring of this response (seconds)
// and damping fraction. Gesture changes are applied at once.
struct CropSpring {
    double response = 0.25;
    double dampingFraction = 0.8;
    friend bool operator==(const CropSpring&, const CropSpring&) = default;
};

// What the crop canvas draws and where its gestures go: the crop screen and its full-screen
// editor each keep their own box, zoom and pan behind this one face. The gesture, zoom and pan
// rules are the same for both, so they live here and work on the fields the model lends them.
class CropCanvasModel : public ToolStateModel {
    Q_OBJECT
public:
    using ToolStateModel::ToolStateModel;

    // The upright preview picture, the quarter turns clockwise it is drawn with, and the full
    // pixel size of the turned picture it stands for. The canvas turns it while drawing, so a
    // turn costs no copy of the picture.
    virtual QImage canvasImage() const = 0;
    virtual int canvasTurns() const = 0;
    virtual QSizeF turnedSize() const = 0;
    virtual CropBox cropBox() const = 0;
    virtual double zoomScale() const = 0;
    virtual QSizeF panOffset() const = 0;

    // Gestures. Sizes are the rendered (zoomed) size and the area, in points.
    void moveChanged(const QSizeF& translation, const QSizeF& zoomedSize);
    void moveEnded();
    void handleDragChanged(CropCornerHandle handle, const QSizeF& translation, const QSizeF& renderedSize);
    virtual void handleDragEnded() = 0;
    void pinchChanged(double magnification);
    void pinchEnded();
    void panChanged(const QSizeF& translation);
    void panEnded(const QSizeF& zoomedSize, const QSizeF& areaSize);
    void doubleTap();

    // The zoom bar's buttons.
    void zoomOut();
    void zoomIn();
    void resetZoomAndPan();
    void fillWholeImage();
    bool canZoomOut() const { return zoomScale() > 1.01; }
    bool canZoomIn() const { return zoomScale() < 3.99; }
    bool canResetZoom() const { return zoomScale() > 1.01 || panOffset() != QSizeF(0, 0); }
    QString zoomPercentText() const;

    // The turn, and the re-centring, each re-fit the box to the typed ratio with zoom and pan at
    // rest. How the box is fitted, and what happens without a usable picture, is the model's.
    void rotateClockwise();
    void recentre();
    virtual void applyTargetAspectRatio(qint64 targetWidth, qint64 targetHeight) = 0;

signals:
    // Emitted just before a change that a button made, so a view can ease it in.
    void springRequested(CropSpring spring);

protected:
    // The model's own state fields the shared rules read and write.
    struct ViewFields {
        CropBox& box;
        double& zoomScale;
        QSizeF& panOffset;
        QSizeF& lastPanOffset;
        bool& keepsAspectRatio;
        bool& isInteractingWithCropBox;
        std::optional<QPointF>& dragStartOrigin;
        std::optional<CropBox>& resizeStartBox;
        int& rotationTurns;
        QString& width;
        QString& height;
        SocialCropPreset& socialPreset;
    };
    virtual ViewFields viewFields() = 0;
    // How far a settled pan may leave the picture's edge, in points.
    virtual double panSlack() const { return CropGeometry::panSlack; }
    void recentreFields();
    // Writes a pixel size into the texts, locks the ratio and fits the box to it; the caller's
    // action holds the change.
    void lockToSize(qint64 width, qint64 height);
    void lockToSocialPreset(SocialCropPreset preset);

    template <typename Action>
    void act(Action action)
    {
        action();
        changed();
    }
    template <typename Action>
    void actWithSpring(CropSpring spring, Action action)
    {
        emit springRequested(spring);
        act(std::move(action));
    }
};
