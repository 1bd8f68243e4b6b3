#pragma once

#include "Core/Models/RawValue.h"
#include "Core/Models/StateField.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Features/Enhancement/Composition/PhotoToolModel.h"
#include "Features/Enhancement/CoalescedRender.h"
#include "Features/Enhancement/Privacy/ImageWatermarkStyle.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Where the mark's text comes from.
enum class WatermarkContentSource { presets, custom, date };

struct WatermarkContentSources : EnumRawValues<WatermarkContentSources, WatermarkContentSource> {
    // Every case, in the order the screen offers them.
    static constexpr EnumText<WatermarkContentSource> rawValues[] = {
        {WatermarkContentSource::presets, u"presets"},
        {WatermarkContentSource::custom, u"custom"},
        {WatermarkContentSource::date, u"date"},
    };
    // A value the table does not hold reads as this one.
    static constexpr WatermarkContentSource unknownReadsAs = WatermarkContentSource::date;
    static QString titleKey(WatermarkContentSource source); // "image-watermark.source.<raw>"
};

// Where the watermark's runs write and record, and the clock (the system's by default).
struct ImageWatermarkEnvironment : ToolEnvironment {
    std::function<QDate()> today;
    static ImageWatermarkEnvironment live();
};

// What the watermark screen draws from.
struct ImageWatermarkState : PhotoToolState {
    QStringList inputPaths; // working copies, in pick order
    QImage previewSource;   // the first photo that decodes, at preview size
    QSize previewFullSize;  // that photo's own upright size
    QImage preview;         // previewSource with the current mark
    WatermarkContentSource source = WatermarkContentSource::presets;
    QString selectedPreset; // the text of the chip tapped last, not its key
    QString customText;
    ImageWatermarkCorner corner = ImageWatermarkCorner::tiled;
    ImageWatermarkColor color = ImageWatermarkColor::white;
    double opacity = 0.85;
    double density = 1.0;
    bool removesMetadata = true;
    QStringList resultPaths;
    QString resultInputPath;
    int progressNumber = 0; // the photo being marked, 1-based; 0 before the first
    int progressTotal = 0;
    std::optional<QString> pickerNotice; // a refused pick
};

// The watermark screen without its widgets: up to 30 picked photos (copied into a private working
// folder that goes with the screen), the mark's text, placement, colour, opacity and density, a
// live preview of the first photo, and the batch export with its "n / N" progress, cancel and
// history records. Loads, previews and the export run off the GUI thread; the newest pick and
// the newest setting win. Lives on the GUI thread; every change ends with stateChanged().
class ImageWatermarkModel : public PhotoToolModel<ImageWatermarkState, ImageWatermarkEnvironment> {
    Q_OBJECT
public:
    static constexpr int maximumPhotoCount = 30;
    // The longest side of the preview's picture, in pixels.
    static constexpr double previewMaxSide = 1400;
    inline static const QString toolID = QStringLiteral("image-watermark-privacy");

    using State = ImageWatermarkState;

    using Environment = ImageWatermarkEnvironment;

    ImageWatermarkModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent = nullptr);
    ~ImageWatermarkModel() override;

    // The preset texts, looked up anew at each call.
    static QStringList antiTheftPresets();
    // Today's date in the system locale's medium style (not the program's language).
    static QString dateText(const QDate& date);
    QString watermarkContent() const;
    ImageWatermarkStyle currentStyle() const;
    bool isPresetSelected(const QString& preset) const { return m_state.selectedPreset == preset; }
    // Whether the preview shows the current settings (no render is running or waiting).
    bool isPreviewCurrent() const { return m_preview.isCurrent(); }

    void setSource(WatermarkContentSource source);
    // Takes the preset's text and switches to the tiled placement.
    void choosePreset(const QString& preset);
    void setCustomText(const QString& text);
    void setCorner(ImageWatermarkCorner corner);
    void setColor(ImageWatermarkColor color);
    void setOpacity(double opacity);
    void setDensity(double density);
    void setRemovesMetadata(bool removes);

    // Picking: ignored while an export runs; the newest load wins. Empty: nothing changes.
    void pickPhotos();
    void dropFiles(const QStringList& paths);
    void load(const QList<PhotoPickerItemPtr>& items);

    // Marks every photo; ignored without photos, while loading and while a run goes (the result
    // card's run-again included).
    void exportAll();
    // Stops the run between photos; it then leaves no output and no record.
    void cancel();
    void dismissPickerNotice();

    // Texts, already looked up.
    QString pickerTitle() const;
    QString densityHint() const;
    QString densityText() const;
    QString opacityText() const;
    QString previewCountText() const; // empty below two photos
    QString exportTitle() const;
    QString resultTitle() const;
    QString todayText() const;
    QString progressText() const; // "n / N"

private:
    struct LoadOutcome;
    void settingsChanged();
    // Stores one setting of the mark; only another value redraws the preview and tells the screen.
    template <typename T>
    void assignSetting(T& field, const T& value)
    {
        if (StateField::assign(field, value))
            settingsChanged();
    }
    PhotoPickerHandlers pickerHandlers();
    void startPreview();
    void finishLoad(quint64 generation, const LoadOutcome& outcome);
    void finishRun(const std::optional<ProcessingError>& error, bool cancelled, const QStringList& outputs,
                   const QStringList& inputs);
    void removeWorkingCopies(const QStringList& paths, const QStringList& keep = {});

    QStringList m_inputNames; // the picked files' own names, entry i for m_state.inputPaths[i]
    quint64 m_loadGeneration = 0;
    CoalescedRender m_preview;
    CancellationToken m_runCancel;
};
