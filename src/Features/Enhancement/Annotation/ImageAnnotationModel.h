#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Features/Enhancement/Annotation/AnnotationChoices.h"
#include "Features/Enhancement/Annotation/AnnotationLayer.h"
#include "Features/Enhancement/Annotation/AnnotationPicture.h"
#include "Features/Enhancement/SinglePictureEdit.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The annotation screen without its widgets: the picture (a picked photo copied into a private
// working folder that goes with the screen, or a file handed in), the layers with their undo
// and redo snapshots, the tool presets, the canvas mode and the export with its history record.
// Every edit replaces the history whole; loads and the export run off the GUI thread and only
// the newest load lands. Lives on the GUI thread; every change ends with stateChanged().
class ImageAnnotationModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("image-annotation");
    static constexpr double rotationStep = 0.2617993877991494; // π / 12, clockwise
    static constexpr double scaleStep = 1.15;
    static constexpr double minimumScale = 0.15;
    static constexpr double maximumScale = 5;
    // The choices of the tool panel.
    static const QList<double>& magnifierZooms();
    static const QList<double>& magnifierRadii();
    static const QList<double>& strokeScales();

    // The status names the file being annotated; the export reads it again.
    struct State : SinglePictureStatus {
        AnnotationPicture preview; // the upright picture on the canvas
        quint64 previewID = 0;     // names the picture object (0: none)
        AnnotationCanvasMode canvasMode = AnnotationCanvasMode::Add;
        int canvasResetID = 0;
        bool isFullScreen = false;
        AnnotationTool tool = AnnotationTool::Arrow;
        AnnotationColorChoice colorChoice = AnnotationColorChoice::Red;
        QString text;
        double magnifierZoom = 2.0;
        double magnifierRadius = 0.12;
        double strokeScale = 1.0;
        AnnotationHistory history;
        std::optional<QList<AnnotationLayer>> dragStartLayers;
        std::optional<int> selectedLayerIndex;
    };

    // Where exports write and record, and where working copies go.
    using Environment = ToolEnvironment;

    // With `inputPath`, the file is decoded off the GUI thread and shown once read; a file that
    // is no picture shows nothing and reports nothing.
    ImageAnnotationModel(std::shared_ptr<PhotoPicker> picker, Environment environment, const QString& inputPath = {},
                         QObject* parent = nullptr);
    ~ImageAnnotationModel() override;

    const State& state() const { return m_state; }
    bool hasPreview() const { return !m_state.preview.isNull(); }
    QString workingFolderPath() const { return m_edit.workingFolderPath(); }

    // Picking: refused while an export runs; the newest pick wins; a failed one keeps the
    // earlier picture and layers.
    void pickPhoto() { m_edit.pickPhoto(); }
    void dropFiles(const QStringList& paths) { m_edit.dropFiles(paths); }
    void load(const PhotoPickerItemPtr& item) { m_edit.load(item); }

    void setCanvasMode(AnnotationCanvasMode mode);
    // The canvas returns to zoom 1, centred.
    void fitCanvas();
    void setFullScreen(bool fullScreen);
    // Exports the current layers; ignored without a picture, while loading and while exporting.
    void exportImage();
    void dismissError() { m_edit.dismissError(); }

    // The tool panel and the palette.
    void chooseTool(AnnotationTool tool);
    void chooseColor(AnnotationColorChoice choice);
    void setText(const QString& text);
    void submitText();
    void chooseMagnifierZoom(double zoom);
    void chooseMagnifierRadius(double radius);
    void chooseStrokeScale(double scale);
    void clearLayers();

    // The editing operations.
    void addLayer(const QPointF& point);
    void changeSelectedTransform(const std::function<void(AnnotationTransform&)>& change);
    void rotateSelected();
    void shrinkSelected();
    void enlargeSelected();
    void deleteSelectedLayer();
    void updateSelectedMagnifierRadius(double radius);
    void updateSelectedStrokeScale(double scale);
    void updateSelectedLayerColor(const QColor& color);
    void undo();
    void redoLast();

    // The canvas's callbacks.
    void canvasSelected(std::optional<int> index);
    void canvasChanged(int index, const AnnotationLayer& layer);
    void canvasEnded();

    // Texts, already looked up.
    QString pickerTitle() const;
    QString exportTitle() const;
    QString layerCountText() const;
    QString hintText() const;
    // Whether the text button updates the selected text layer instead of adding one.
    bool textButtonUpdates() const;

    // The canvas height for the available size and the picture's size in points.
    static double canvasHeight(const QSizeF& available, const QSizeF& picture, bool fullScreen);
    // The height of the full-screen editor's tool area.
    static double fullScreenToolAreaHeight(double availableHeight);

private:
    void showPicked(AnnotationPicture picture);
    void setSelectedLayerIndex(std::optional<int> index);
    void syncSelectedControls();
    void setLayers(AnnotationHistory history);
    // Undo and redo: the newest layers of `from` become the current ones, which go onto `to`;
    // the top layer is selected.
    using HistoryStack = QList<QList<AnnotationLayer>> AnnotationHistory::*;
    void stepHistory(HistoryStack from, HistoryStack to);
    void recordEdit(QList<AnnotationLayer> layers);
    bool selectionIsValid() const;
    // Rebuilds the selected layer's plain form when it is one of the accepted kinds, keeping
    // its transform, and records the edit; false when nothing applied.
    bool replaceSelected(const std::function<std::optional<AnnotationLayer>(const AnnotationLayer&)>& rebuild);

    State m_state;
    SinglePictureEdit<AnnotationPicture> m_edit;
    quint64 m_pictureCount = 0;
};
