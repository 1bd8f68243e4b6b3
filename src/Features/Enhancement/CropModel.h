#pragma once

#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Features/Enhancement/CropCanvasModel.h"
#include "Features/Enhancement/CropGeometry.h"
#include "Features/Enhancement/SocialCropPreset.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The crop and resize screen without its widgets: the picked photo (a private working copy and
// a display proxy), the crop box, zoom and pan, turns, presets, the two coupled size texts and
// the export with its history record. Lives on the GUI thread; every change ends with
// stateChanged(). Geometry is measured in the photo's full pixels, never the proxy's.
class CropModel : public CropCanvasModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("image-resize");
    // The longest side of the picture the screen draws.
    static constexpr double displayMaximumSide = 2560;

    struct State {
        QString inputPath;   // the working copy the export reads
        QImage previewImage; // display proxy, upright; the canvas draws it turned
        QSize sourceSize;    // full upright pixel size; empty before a photo
        QString width = QStringLiteral("1000");
        QString height = QStringLiteral("1000");
        bool keepsAspectRatio = false;
        SocialCropPreset socialPreset = SocialCropPreset::ThreeByFour;
        int rotationTurns = 0;
        CropBox box;
        double zoomScale = 1;
        QSizeF panOffset{0, 0};
        QSizeF lastPanOffset{0, 0};
        bool isFullScreenCropPresented = false;
        bool isGuideSheetPresented = false;
        bool isInteractingWithCropBox = false;
        bool isUpdatingDimensionsFromCrop = false;
        std::optional<QPointF> dragStartOrigin;
        std::optional<CropBox> resizeStartBox;
        QString resultPath;
        QString resultInputPath; // what the result was made from, for before and after
        bool isProcessing = false;
        bool isLoading = false;
        std::optional<ProcessingError> error;
    };

    // The fields the full-screen editor works on while it is open and writes back in one step.
    struct EditorFields {
        int rotationTurns = 0;
        CropBox box;
        double zoomScale = 1;
        QSizeF panOffset{0, 0};
        QString width;
        QString height;
        bool keepsAspectRatio = false;
        SocialCropPreset socialPreset = SocialCropPreset::ThreeByFour;
    };

    // Where exports write and record, and where working copies go.
    using Environment = ToolEnvironment;

    CropModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent = nullptr);
    ~CropModel() override;

    const State& state() const { return m_state; }
    // The full pixel size of the photo after its turns (what every box computation refers to).
    QSizeF turnedSize() const override;
    QImage canvasImage() const override { return m_state.previewImage; }
    int canvasTurns() const override { return m_state.rotationTurns; }
    CropBox cropBox() const override { return m_state.box; }
    double zoomScale() const override { return m_state.zoomScale; }
    QSizeF panOffset() const override { return m_state.panOffset; }
    bool hasPhoto() const { return !m_state.inputPath.isEmpty() && !m_state.previewImage.isNull(); }

    // Picking: the newest pick wins; a failed one leaves the earlier photo.
    void pickPhoto();
    void dropFiles(const QStringList& paths);
    void load(const PhotoPickerItemPtr& item);

    // Size texts as the user typed them.
    void editWidth(const QString& text);
    void editHeight(const QString& text);
    void setKeepsAspectRatio(bool on);

    // Presets and ratio chips.
    void applySocialPreset(SocialCropPreset preset);
    void applyAvatarPreset();
    void applyOriginalRatio();
    void chooseFreeRatio();
    bool isOriginalRatio() const;
    bool isSocialChipSelected(SocialCropPreset preset) const;
    bool isAvatarChipSelected() const;
    bool isPresetCardSelected(SocialCropPreset preset) const;

    // Box, zoom and pan (the gestures and the zoom bar are the canvas model's).
    void applyTargetAspectRatio(qint64 targetWidth, qint64 targetHeight) override;
    void handleDragEnded() override;

    void resetRotation();

    void setFullScreenCropPresented(bool presented);
    // What the editor starts from, and its "done": everything written in one step, the size
    // texts left exactly as the editor wrote them. The next pan starts from the written pan.
    EditorFields editorFields() const;
    void commitEditorFields(const EditorFields& fields);
    void setGuideSheetPresented(bool presented);

    // Starts an export of the current texts, box and turns; ignored without a photo, for texts
    // that are not whole numbers, and while one runs (the result card's retry included).
    void resize();
    void dismissError();

    // Texts (already looked up where they are keys).
    QString actionTitle() const;
    QString footerTip() const;

private:
    struct LoadOutcome;
    enum class SizeField { Width, Height };
    ViewFields viewFields() override;
    // Its own act: each size text an action changed gets its change rule.
    template <typename Action>
    void act(Action action);
    template <typename Action>
    void actWithSpring(CropSpring spring, Action action);
    void fieldChanged(SizeField field);
    void updateHeight();
    void updateWidth();
    void setTextsFromCode(const QString& width, const QString& height);
    void scheduleGuardClear();
    void finishLoad(const LoadOutcome& outcome);
    std::optional<double> cropPixelRatio() const;

    std::shared_ptr<PhotoPicker> m_picker;
    Environment m_environment;
    WorkingCopyImport m_import;
    State m_state;
};
