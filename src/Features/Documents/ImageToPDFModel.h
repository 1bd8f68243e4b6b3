#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/ImagePDFLayout.h"
#include "Core/Services/PickedFile.h"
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

// The images-to-PDF screen without its widgets: the ordered image list (photos and files copied
// off the GUI thread into a private working folder, or files handed over by another screen and
// used in place), its edits, the layout options, and the run off the GUI thread (progress,
// cancel) that outlives the screen and records its one PDF. Every list edit and option change
// hides the shown result. Lives on the GUI thread.
class ImageToPDFModel : public ToolStateModel {
    Q_OBJECT
public:
    static constexpr int maximumPhotoCount = 30;
    static constexpr double initialMargin = 24;
    inline static const QString toolID = QStringLiteral("image-to-pdf");

    struct State {
        QList<PickedFile> images; // page order: the copies and the names the user picked them by
        std::optional<QString> resultURL;
        std::optional<ProcessingError> error;
        std::optional<MediaImportFeedback> importFeedback;
        std::optional<QString> pickerNotice; // a refused pick (too many photos)
        ImagePDFLayout::Paper paper = ImagePDFLayout::Paper::Original;
        double margin = initialMargin;
        ImagePDFLayout::Quality quality = ImagePDFLayout::Quality::SuitableForSharing;
        bool isLoadingPhotos = false;
        bool isImportingFiles = false;
        bool isProcessing = false;
        double progress = 0; // 0…1 while generating
    };

    using Environment = ToolEnvironment;

    // `initialImages` are used where they are; `handedFilesOwner` (the handing screen's
    // working folder, when the files live there) is kept as long as this screen and its runs.
    ImageToPDFModel(QList<PickedFile> initialImages, std::shared_ptr<PhotoPicker> picker, Environment environment,
                    std::shared_ptr<void> handedFilesOwner = {}, QObject* parent = nullptr);
    ~ImageToPDFModel() override;

    const State& state() const { return m_state; }
    QString workingFolderPath() const;

    // Opens the photo picker (at most 30); its answer replaces the whole list.
    void pickPhotos();
    // Copies the photos off the GUI thread and makes them the list; a newer selection cancels
    // an older load. Skipped photos are counted in the banner; none at all is an error.
    void loadPhotos(const QList<PhotoPickerItemPtr>& items);
    // Copies the files off the GUI thread and appends the copies; unreadable files are skipped.
    void importFiles(const QStringList& paths);
    // A file dialog that ended without files: clears the error, nothing else.
    void importCancelled();

    // Sorts by the names the user picked the images by.
    void sortByName();
    void reverse();
    void clearAll();
    void moveUp(int index);
    void moveDown(int index);
    void remove(int index);

    void setQuality(ImagePDFLayout::Quality quality);
    void setPaper(ImagePDFLayout::Paper paper);
    void setMargin(double margin);
    // The margin segments: 0, 18 and 36 points.
    static const QList<double>& marginValues();
    static QString marginTitleKey(int segment);
    // The segment of the current margin; none for the initial 24.
    std::optional<int> selectedMarginSegment() const;

    // Makes the PDF off the GUI thread; ignored while one is made or the list is empty.
    void generatePDF();
    void cancel();
    void dismissError();

    // Texts (already looked up).
    QString pickerTitle() const;
    // The key of pickerTitle, for components that look their title up themselves.
    QString pickerTitleKey() const;
    QString generateTitle() const;
    QString pageCountText() const;
    static QString pageNumberText(int index);
    static QString qualityHint(ImagePDFLayout::Quality quality);
    QString paperDescription() const;
    bool isBusy() const { return m_state.isLoadingPhotos || m_state.isImportingFiles; }

private:
    struct CopyOutcome;
    // The working folder, made at the first pick; null (the error shown) when it cannot be made.
    std::shared_ptr<WorkingCopyFolder> workingFolder();
    void listEdited();

    Environment m_environment;
    std::shared_ptr<PhotoPicker> m_picker;
    std::shared_ptr<void> m_handedFilesOwner;
    WorkingCopyImport m_copies;
    State m_state;
    quint64 m_photoGeneration = 0;
    quint64 m_editGeneration = 0;
    int m_fileImports = 0;
    CancellationToken m_photoCancel;
    CancellationToken m_runCancel;
};
