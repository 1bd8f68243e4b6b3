#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/ImageEncodingOptions.h"
#include "Core/Services/PickedFile.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolRun.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The image format conversion screen without its widgets: the picked photos (copied one by one
// into a private working folder, the count growing as they arrive), the output format, the run
// (on a worker, one photo after another, "n / N" progress, cancel between photos), the
// per-photo results and their history records. Lives on the GUI thread; every change ends with
// stateChanged().
class ImageFormatConversionModel : public ToolStateModel {
    Q_OBJECT
public:
    static constexpr int maximumPhotoCount = 30;
    inline static const QString toolID = QStringLiteral("image-format");

    struct Input {
        QString path; // the working copy
        QString name; // what the user picked, for captions and failure rows
        friend bool operator==(const Input&, const Input&) = default;
    };

    // The outcome of one input of the last run.
    struct Result {
        Input input;
        std::optional<QString> outputPath; // present exactly when converted and recorded
        std::optional<QString> errorMessage;
    };

    struct State {
        QList<Input> inputs; // in selection order
        ImageOutputFormat format = ImageOutputFormat::Jpeg;
        QList<Result> results; // of the last run, in input order
        std::optional<ProcessingError> error;
        std::optional<MediaImportFeedback> importFeedback; // only when some items were refused
        std::optional<QString> pickerNotice;               // a refused pick (too many photos)
        bool isLoading = false;
        bool isProcessing = false;
        int progressNumber = 0; // the photo being converted, 1-based
        int progressTotal = 0;
    };

    // Where runs write and record; the defaults are the live output folder, the window's
    // history and the private temporary root.
    using Environment = ToolEnvironment;

    ImageFormatConversionModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent = nullptr);
    ~ImageFormatConversionModel() override;

    const State& state() const { return m_state; }
    QString workingFolderPath() const;

    // The picker card: opens the picker (ignored while a run goes).
    void pickPhotos();
    // Files dropped on the picker card, under the same rules.
    void dropFiles(const QStringList& paths);
    // Replaces the inputs with these items, copied in order; a newer load drops what an older
    // one still copies. An empty list changes nothing.
    void load(const QList<PhotoPickerItemPtr>& items);

    // Chooses the format of the next run; a format this system cannot write is refused.
    void setFormat(ImageOutputFormat format);
    // Converts every input with the chosen format; ignored while loading, while a run goes and
    // without inputs.
    void convert();
    // Stops the run before its next photo; converted photos stay recorded, the rest are
    // reported as cancelled.
    void cancel();
    void dismissError() { clear(m_state.error); }
    void dismissPickerNotice() { clear(m_state.pickerNotice); }

    bool isPickerDisabled() const { return m_state.isProcessing; }
    bool isActionDisabled() const { return m_state.isProcessing || m_state.isLoading || m_state.inputs.isEmpty(); }
    QStringList outputPaths() const;
    QList<Result> failedResults() const;

    // Whether this system can write the format now (PDF once the PDF engine is installed,
    // HEIC with an HEVC encoder), and why not.
    static bool isFormatAvailable(ImageOutputFormat format);
    static QString formatUnavailableReason(ImageOutputFormat format);
    // The link to the images-to-PDF tool shows from two inputs on.
    bool showsMergeLink() const { return m_state.inputs.size() >= 2; }
    // The working copies of the inputs, in order, and the folder that holds them: whoever uses
    // the copies where they are keeps the folder.
    // The inputs as their copies and the names the user picked them by, for a screen they are handed to.
    QList<PickedFile> pickedInputs() const;
    std::shared_ptr<void> inputsOwner() const { return m_import.folder(); }

    // Texts (already looked up).
    static QString shortName(ImageOutputFormat format); // "JPG", "PNG", "HEIC", "PDF"
    static QString formatDescription(ImageOutputFormat format);
    QString pickerTitle() const;
    QString pickerSubtitle() const;
    QString countText() const;
    QString actionTitle() const; // "n / N" while a run goes
    static QString failureRowText(const Result& result);

private:
    // A pick's or a drop's answer: its photos load, a refusal shows.
    PhotoPickerHandlers pickerHandlers();
    struct PhotoStep;
    void finishRun(const QList<Input>& inputs, const ToolRun::Outcome<QList<PhotoStep>>& outcome);
    void removeWorkingCopies(const QList<Input>& inputs);

    std::shared_ptr<PhotoPicker> m_picker;
    Environment m_environment;
    WorkingCopyImport m_import;
    State m_state;
    int m_loadRequested = 0;
    CancellationToken m_runCancel;
    CancellationToken m_closed; // the screen has gone: a run takes back the photo under way
};
