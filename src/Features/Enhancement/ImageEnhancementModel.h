#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Core/Services/ToolRun.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Features/Enhancement/EnhancementAdjustment.h"
#include "Features/Enhancement/EnhancementControlTab.h"
#include "Features/Enhancement/EnhancementPreviewCanvasModel.h"
#include "Features/Enhancement/ImageEnhancementService.h"
#include "Features/Enhancement/ImageEnhancementSettings.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// The enhancement workbench without its widgets: one picked photo (a private working copy and
// its 1080 and 160 px bases), the seven slider values and the preset they came from, a live
// preview rendered off the GUI thread, the preset thumbnails, the control tab and the export
// with its history record. Lives on the GUI thread; every change ends with stateChanged().
//
// The preview is coalesced: one render runs at a time; changes made meanwhile only replace the
// settings waiting for the next one, so the last picture shown is always of the newest values.
// Renders, thumbnails and loads of an earlier photo are dropped when they arrive.
class ImageEnhancementModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = ImageEnhancementService::toolID;
    static constexpr double previewMaximumSide = 1080;
    static constexpr double thumbnailMaximumSide = 160;

    struct State {
        QString inputPath;         // the working copy the export reads
        QImage previewImage;       // upright, longest side at most 1080
        QImage thumbnailBaseImage; // upright, longest side at most 160
        ImageEnhancementSettings settings;
        std::optional<ImageEnhancementPreset> selectedPreset = ImageEnhancementPreset::Original;
        std::map<ImageEnhancementPreset, QImage> presetThumbnails;
        QImage adjustedPreview;
        // Half-size copies of the two, made off the GUI thread, for a canvas that draws them
        // small; none for bases under 600 px.
        QImage previewHalf;
        QImage adjustedPreviewHalf;
        EnhancementControlTab selectedControlTab = EnhancementControlTab::Presets;
        bool isControlsPanelCollapsed = false;
        QString resultPath;
        QString resultInputPath; // what the result was made from, for before and after
        bool isProcessing = false;
        bool isLoading = false;
        std::optional<ProcessingError> error;
    };

    // Renders one picture with the settings; throws ProcessingError. Runs on worker threads.
    using PreviewRenderer = std::function<QImage(const QImage&, const ImageEnhancementSettings&)>;

    struct Environment : ToolEnvironment {
        PreviewRenderer renderer;      // ImageEnhancementService::preview unless given
        std::function<qint64()> clock; // milliseconds for the compare badge; monotonic unless given
        static Environment live();
    };

    ImageEnhancementModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent = nullptr);
    ~ImageEnhancementModel() override;

    const State& state() const { return m_state; }
    EnhancementPreviewCanvasModel* canvas() const { return m_canvas; }
    bool hasPhoto() const { return !m_state.inputPath.isEmpty(); }

    // The source while comparing, else the adjusted preview, else the source.
    QImage displayedImage() const;
    // The same picture, as its half-size copy when that has at least `longestSide` pixels.
    QImage displayedImage(double longestSide) const;
    // A copy of half the size for a picture of 600 px or more; none for smaller ones.
    static QImage halfSizeCopy(const QImage& image);
    // Whether the look differs from the untouched photo: a preset other than the original, or
    // a slider away from neutral (more than 0.005, or 20 K for the temperature).
    bool hasAdjustments() const;
    bool isPortrait() const;
    // The canvas height for `offered` points of height.
    static double previewHeight(double offered, bool collapsed, const QSize& previewSize);
    double previewHeight(double offered) const;
    static const ImageEnhancementSettings& autoEnhanceSettings();

    // Picking: the newest pick wins; a failed one leaves the earlier photo.
    void pickPhoto();
    void dropFiles(const QStringList& paths);
    void load(const PhotoPickerItemPtr& item);

    // A slider moved by the user, and a row's reset: both clear the preset selection.
    void setAdjustment(EnhancementAdjustment adjustment, float value);
    void resetAdjustment(EnhancementAdjustment adjustment);
    // The seven values from the preset (the selection follows), or the fixed auto-enhance
    // values (no selection); both show the adjusted picture again.
    void apply(ImageEnhancementPreset preset);
    void applyAutoEnhance();
    void resetAll() { apply(ImageEnhancementPreset::Original); }
    void selectControlTab(EnhancementControlTab tab);
    void toggleControlsPanel();

    // Exports the working copy with the values of this moment; ignored without a photo and
    // while one runs (the result card's retry included).
    void enhance();
    void dismissError();

    QString actionTitle() const;
    // How many preview renders have started, and the values the shown preview was made with.
    int previewRenderCount() const { return m_previewRenders; }
    bool isPreviewRendering() const { return m_previewInFlight; }
    const ImageEnhancementSettings& adjustedPreviewSettings() const { return m_adjustedSettings; }

private:
    struct LoadOutcome;
    struct PreviewOutcome;
    void finishLoad(const LoadOutcome& outcome);
    void applyPreset(ImageEnhancementPreset preset);
    void requestPreview();
    void startPreview();
    void finishPreview(quint64 serial, quint64 photo, const PreviewOutcome& outcome);
    void generatePresetThumbnails();
    void finishExport(const ToolRun::Outcome<QString>& outcome, const QString& input);
    void clearResult();
    // Removes a working copy that nothing shows or reads any more.
    void releaseCopy(const QString& path);

    std::shared_ptr<PhotoPicker> m_picker;
    Environment m_environment;
    WorkingCopyImport m_import;
    EnhancementPreviewCanvasModel* m_canvas;
    State m_state;
    quint64 m_photoGeneration = 0; // every photo shown
    quint64 m_requestSerial = 0;   // every preview request
    quint64 m_resultSerial = 0;    // the request count when the result arrived
    bool m_previewInFlight = false;
    bool m_previewPending = false;
    int m_previewRenders = 0;
    ImageEnhancementSettings m_adjustedSettings;
    QString m_exportInput;
};
