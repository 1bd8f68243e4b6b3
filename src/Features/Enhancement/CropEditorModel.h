#pragma once

#include "Features/Enhancement/CropCanvasModel.h"
#include "Features/Enhancement/CropModel.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

// The full-screen crop editor without its widgets. It copies the crop screen's box, zoom, pan,
// turns, size texts, lock and preset once when it opens, works only on those copies, and writes
// them back in one step on "done"; cancelling writes nothing. GUI thread only.
class CropEditorModel : public CropCanvasModel {
    Q_OBJECT
public:
    struct State {
        QImage originalImage; // the screen's display proxy, upright; the canvas draws it turned
        QSize sourceSize;     // the photo's full upright pixel size
        CropBox workingBox;
        double workingZoomScale = 1;
        QSizeF workingPanOffset{0, 0};
        QSizeF workingLastPanOffset{0, 0};
        int workingRotationTurns = 0;
        QString workingWidth;
        QString workingHeight;
        bool workingKeepsAspectRatio = false;
        SocialCropPreset workingSocialPreset = SocialCropPreset::ThreeByFour;
        bool isInteractingWithCropBox = false;
        std::optional<QPointF> dragStartOrigin;
        std::optional<CropBox> resizeStartBox;
    };

    // One chip of the editor's ratio row: a size preset or a social preset.
    struct RatioChip {
        QString title; // a key of the string tables
        std::optional<SocialCropPreset> socialPreset;
        QSize size; // for a size preset; empty for the photo's own ratio and the free chip
        bool isFree = false;
        bool isOriginal = false;
    };
    static const QList<RatioChip>& ratioChips();

    explicit CropEditorModel(CropModel* screen, QObject* parent = nullptr);

    const State& state() const { return m_state; }

    QImage canvasImage() const override { return m_state.originalImage; }
    int canvasTurns() const override { return m_state.workingRotationTurns; }
    QSizeF turnedSize() const override;
    CropBox cropBox() const override { return m_state.workingBox; }
    double zoomScale() const override { return m_state.workingZoomScale; }
    QSizeF panOffset() const override { return m_state.workingPanOffset; }

    // "Done": writes the working copies into the crop screen, unless another photo has replaced
    // the one they frame meanwhile. "Cancel" needs nothing.
    void commitChanges();

    void applyPreset(qint64 width, qint64 height);
    void applySocialPreset(SocialCropPreset preset);
    void applyTargetAspectRatio(qint64 targetWidth, qint64 targetHeight) override;
    void applyOriginalRatio();
    void chooseFreeRatio();
    void setKeepsAspectRatio(bool on);
    void runChip(const RatioChip& chip);
    bool isChipSelected(const RatioChip& chip) const;
    bool isOriginalAspect() const;

    void handleDragEnded() override;

    // "1080 × 1440 像素", as the working texts read.
    QString sizeReadout() const;

private:
    ViewFields viewFields() override;
    double panSlack() const override { return CropGeometry::editorPanSlack; }

    QPointer<CropModel> m_screen;
    QString m_inputPath; // the photo the copies were taken from
    State m_state;
};
