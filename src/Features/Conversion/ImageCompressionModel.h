#pragma once

#include "Core/Models/RawValue.h"
#include "Core/Models/ToolStateModel.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/ImageEncodingOptions.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// How the compressor chooses the output size.
enum class CompressionMode { Preset, TargetSize };
// The unit of a typed size: decimal kilo- and megabytes.
enum class CompressionTargetUnit { Kilobytes, Megabytes };

struct CompressionModes : EnumRawValues<CompressionModes, CompressionMode> {
    static constexpr EnumText<CompressionMode> rawValues[] = {
        {CompressionMode::Preset, u"推荐画质档位"},
        {CompressionMode::TargetSize, u"指定目标大小"},
    };
};

struct CompressionTargetUnits : EnumRawValues<CompressionTargetUnits, CompressionTargetUnit> {
    static constexpr EnumText<CompressionTargetUnit> rawValues[] = {
        {CompressionTargetUnit::Kilobytes, u"KB"},
        {CompressionTargetUnit::Megabytes, u"MB"},
    };
    static qint64 bytesPerUnit(CompressionTargetUnit unit); // 1000, 1,000,000
};

// The image compression screen without its widgets: the picked photos (copied into a private
// working folder), the options, the run with its "n / N" progress and cancel, the results and
// their history records. Lives on the GUI thread; every change ends with stateChanged().
class ImageCompressionModel : public ToolStateModel {
    Q_OBJECT
public:
    static constexpr int maximumPhotoCount = 50;
    inline static const QString toolID = QStringLiteral("image-compress");

    struct State {
        QStringList inputPaths; // working copies, in pick order
        CompressionMode mode = CompressionMode::Preset;
        CompressionLevel level = CompressionLevel::Standard;
        QString targetText = QStringLiteral("500");
        CompressionTargetUnit targetUnit = CompressionTargetUnit::Kilobytes;
        QStringList resultPaths;
        QStringList resultInputPaths; // entry i was compressed into resultPaths[i]
        qint64 resultInputBytes = 0;
        int comparisonIndex = 0;
        qint64 totalInputBytes = 0;
        qint64 totalOutputBytes = 0;
        bool isProcessing = false;
        bool isLoading = false;
        int progressNumber = 0; // the photo being compressed, 1-based; 0 before the first
        int progressTotal = 0;
        std::optional<ProcessingError> error;
        std::optional<QString> pickerNotice; // a refused pick
    };

    struct SizeChip {
        QString title; // a lookup key: "500 KB"
        QString value; // "500"
        CompressionTargetUnit unit;
    };

    // Where runs write and record; the defaults are the live output folder, the window's
    // history and the private temporary root.
    using Environment = ToolEnvironment;

    ImageCompressionModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent = nullptr);
    ~ImageCompressionModel() override;

    const State& state() const { return m_state; }
    // The working folder of this screen (removed with the model).
    QString workingFolderPath() const;

    static const QList<SizeChip>& sizeChips();
    bool isChipSelected(const SizeChip& chip) const;
    void chooseChip(const SizeChip& chip);
    void setMode(CompressionMode mode) { setOption(m_state.mode, mode); }
    void setLevel(CompressionLevel level) { setOption(m_state.level, level); }
    void setTargetText(const QString& text) { setOption(m_state.targetText, text); }
    void setTargetUnit(CompressionTargetUnit unit) { setOption(m_state.targetUnit, unit); }
    void setComparisonIndex(int index);
    std::optional<qint64> parsedTargetByteCount() const;

    // The picker card: opens the picker (ignored while loading or compressing).
    void pickPhotos();
    // Files dropped on the picker card, under the same rules.
    void dropFiles(const QStringList& paths);
    // Copies the items into the working folder; the newest load wins. Empty: nothing changes.
    void load(const QList<PhotoPickerItemPtr>& items);

    bool isPickerDisabled() const { return m_state.isProcessing || m_state.isLoading; }
    bool isActionDisabled() const;
    // Starts a run of the current photos and options; ignored while one runs (the result
    // card's retry included) or when the options are invalid.
    void compress();
    // Stops the run between photos; it then leaves no output and no record.
    void cancel();
    void dismissError() { clear(m_state.error); }
    void dismissPickerNotice() { clear(m_state.pickerNotice); }

    // Texts (already looked up).
    QString pickerTitle() const;
    QString pickerSubtitle() const;
    QString actionTitle() const;
    QString progressText() const; // "n / N"
    static QString levelTitleKey(CompressionLevel level);
    static QString levelDescriptionKey(CompressionLevel level);
    // The share of the input saved, in whole percent (halves away from zero); 0 when the
    // batch grew or there was no input.
    static int savedPercent(qint64 inputBytes, qint64 outputBytes);
    // The pair the comparison shows: (source, result).
    std::optional<std::pair<QString, QString>> comparisonPair() const;

private:
    struct RunResult;
    void finishLoad(const WorkingCopyImport::Photos& photos);
    PhotoPickerHandlers pickerHandlers();
    // Sets an option and tells, unless a run is going or the option holds `value` already.
    template <typename T>
    void setOption(T& option, const T& value)
    {
        if (!m_state.isProcessing)
            assign(option, value);
    }

    std::shared_ptr<PhotoPicker> m_picker;
    Environment m_environment;
    WorkingCopyImport m_import;
    State m_state;
    QStringList m_inputNames; // the picked files' own names, entry i for m_state.inputPaths[i]
    CancellationToken m_runCancel;
};
