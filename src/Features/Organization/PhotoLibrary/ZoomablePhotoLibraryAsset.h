#pragma once

#include "Features/Organization/PhotoLibrary/PhotoZoomState.h"

#include <QPointF>
#include <QTimer>
#include <QWidget>

class PhotoLibraryThumbnail;
class QVariantAnimation;

// One still photo of the library at full size in the preview: the library thumbnail at
// 2048 × 2048 fitted, scaled around the centre by the zoom and then moved by the pan. A pinch
// (the platform's zoom gesture, or Ctrl + wheel) zooms between 1× and 5×, a mouse drag moves
// the enlarged photo, a double click springs back to the fitted, centred view. Loading,
// placeholder and failure are the thumbnail's.
class ZoomablePhotoLibraryAsset : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTargetSide = 2048;
    static constexpr int kResetAnimationMs = 280;
    // Ctrl + wheel notches and gesture steps within this pause count as one pinch.
    static constexpr int kPinchIdleMs = 250;
    // Set (true) while a drag on this page moves the photo, so an enclosing pager leaves it alone.
    static constexpr const char* kClaimsDragProperty = "photoPreviewClaimsDrag";

    explicit ZoomablePhotoLibraryAsset(QString identifier, QWidget* parent = nullptr);

    QString identifier() const { return m_identifier; }
    PhotoLibraryThumbnail* thumbnail() const { return m_thumbnail; }
    const PhotoZoomState& zoomState() const { return m_state; }
    // What is drawn now; differs from the state only during the reset animation.
    double shownZoom() const { return m_shownZoom; }
    QPointF shownPan() const { return m_shownPan; }
    bool isResetAnimating() const;

    // Springs back to the fitted, centred view.
    void reset();
    // Pinch steps as the gesture handlers deliver them (magnification 1 where the pinch began).
    void pinchChanged(double magnification);
    void pinchEnded();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void showState();
    void applyGeometry();

    QString m_identifier;
    PhotoZoomState m_state;
    PhotoLibraryThumbnail* m_thumbnail;
    QVariantAnimation* m_resetAnimation;
    double m_shownZoom = 1.0;
    QPointF m_shownPan;
    double m_animationFromZoom = 1.0;
    QPointF m_animationFromPan;

    // The running pinch from gesture steps or wheel notches, ended by its gesture or a pause.
    bool m_pinching = false;
    double m_magnification = 1.0;
    QTimer m_pinchIdle;

    bool m_pressed = false;
    QPointF m_pressPosition;
};
