#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Features/Documents/IDCardDetectionService.h"
#include "Features/Documents/IDScanTypes.h"
#include "Features/Documents/OCRService.h"
#include "Features/Documents/Scanner/ScannedDocumentPage.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUuid>

#include <functional>
#include <memory>
#include <array>
#include <optional>

class SettingsStore;
class TextRecognizer;

// The scan-and-recognise screen without its widgets: the page list (photos and files read as
// upright pages), the page actions, the page opened in the preview and the corner editor, the
// recognition runs that follow every change of the pages, the editable text with its copy and
// export, the font-size preference, and the PDF of all pages. Lives on the GUI thread; every
// change ends with stateChanged().
class ScanOCRModel : public ToolStateModel {
    Q_OBJECT
public:
    // Document pages, or the two sides of an ID card.
    enum class Mode { document, idDocument };

    static constexpr int maximumPhotoCount = 30;
    static constexpr double defaultFontSize = 16;
    static constexpr double minimumFontSize = 12;
    static constexpr double maximumFontSize = 28;
    static constexpr double fontSizeStep = 2;
    static constexpr int copyConfirmationMilliseconds = 2000;
    // Longer texts (or any with a line feed) are folded to eight lines with an expand button.
    static constexpr int foldedCharacterLimit = 160;
    inline static const QString toolID = QStringLiteral("scan-ocr");
    inline static const QString fontSizeKey = QStringLiteral("ocr.text.font.size");

    // A page named for the preview and the corner editor. `pageIndex` is the page's place when
    // the item was made; an item without a page (an ID side) uses 0 for the front, else the back.
    struct InspectingItem {
        QUuid id = QUuid::createUuid();
        std::optional<ScannedDocumentPage> page;
        QImage fallbackImage;
        QImage fallbackOriginalImage;
        int pageIndex = 0;

        // What the corner editor starts from.
        QImage editImage() const;
        // What the preview shows.
        QImage shownImage() const;
    };

    struct State {
        Mode mode = Mode::document;
        QList<ScannedDocumentPage> pages;
        QString text;
        std::optional<QString> resultURL;
        std::optional<ProcessingError> error;
        std::optional<OCRProgress> ocrProgress;
        // Which pages were read as they stand because their way up could not be found.
        std::optional<QString> orientationNotice;
        // Photos that could not be read, or pages an import left out.
        std::optional<MediaImportFeedback> importFeedback;
        std::optional<QString> pickerNotice;
        std::optional<InspectingItem> inspectingItem;
        std::optional<InspectingItem> croppingItem;
        bool isProcessing = false;
        bool isLoadingPhotos = false;
        bool isEditingOCRText = false;
        bool isOCRExpanded = false;
        bool hasCopiedText = false;
        double ocrTextFontSize = defaultFontSize;
        // ID mode: the card of each side, the side the import sheet fills, and what the
        // output is made of.
        IDDocumentScanSelection idSelection;
        std::optional<IDDocumentSide> activeScanningSide;
        double cardScale = 1.0;
        IDScanOutput output = IDScanOutput::image;
        QString watermark;
    };

    struct Environment : ToolEnvironment {
        // None: the in-process Tesseract engine.
        std::shared_ptr<const TextRecognizer> recognizer;
        // None: the program's settings.
        SettingsStore* settings = nullptr;
        // Runs `job` on the GUI thread after `milliseconds` (a single-shot timer by default).
        std::function<void(int milliseconds, std::function<void()> job)> schedule;
        // Puts plain text on the clipboard (the system clipboard by default).
        std::function<void(const QString&)> copyToClipboard;
        // The memory the decoded pages of the list may take together.
        qint64 pageByteLimit = 0; // 0: the import sheet's budget
        // Cuts the card out of one side's photo (any thread). None: the Tesseract-guided detection.
        std::function<IDCardDetectionService::ProcessResult(const QImage&)> detectCard;
        static Environment live();
    };

    ScanOCRModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent = nullptr);
    // Recognition stops; a PDF already started finishes and is recorded.
    ~ScanOCRModel() override;

    const State& state() const { return m_state; }
    // The processed picture of every page, in page order: what is recognised and written.
    QList<QImage> images() const;

    // Import. Photos are appended (at most 30 a pick, in the order picked, read off the GUI
    // thread); the import sheet's pages replace the list (the caller confirms that first when
    // pages exist). Both start a recognition.
    void pickPhotos();
    void loadPhotos(const QList<PhotoPickerItemPtr>& items);
    void handleScanPages(const QList<ScannedDocumentPage>& pages, qint64 pagesLeftOut = 0);
    // The import sheet failed: its own error is not shown, only that the scan could not be read.
    void scanImportFailed();

    // Page actions of the grid. Each hides the result; moves and turns start a recognition when
    // text exists, a delete when text exists and pages remain (the last delete empties the text).
    void moveLeft(int index);
    void moveRight(int index);
    void rotate(int index);
    void remove(int index);

    // Preview and corner editor.
    void inspect(int index);
    void closeInspection();
    // From the preview: it closes and the corner editor opens on the same item.
    void editInspectedPage();
    void confirmCrop(const ScannedDocumentPage& page);
    void cancelCrop();

    // ID mode. Each side's photo is read and its card cut out off the GUI thread; a newer load
    // for a side wins over an older one for the same side, the two sides load independently.
    void setMode(Mode mode);
    void pickSide(IDDocumentSide side);
    void loadSelectedImage(const PhotoPickerItemPtr& item, IDDocumentSide side);
    // The side the next import-sheet result fills (none: its pages become candidates).
    void setActiveScanningSide(std::optional<IDDocumentSide> side);
    // Opens the corner editor on a side's card, as an item without a page.
    void editSide(IDDocumentSide side);
    void setCardScale(double scale);
    void setOutput(IDScanOutput output);
    void setWatermark(const QString& watermark);
    bool hasBothSides() const;
    // Writes the two sides as the chosen output off the GUI thread; ignored with a side missing
    // or while the screen is busy.
    void generateIDOutput();

    // Recognises all pages off the GUI thread; a newer run cancels the running one, and only
    // the newest writes the text, the error and the progress.
    void recognize();
    // The stop button of the progress line: the run ends, the text stays as it was.
    void stopRecognition();

    // The text card.
    void setText(const QString& text);
    void toggleEditing();
    void toggleExpanded();
    void copyText();
    void exportText();
    void decreaseFontSize();
    void increaseFontSize();
    void setFontSize(double size);
    bool canDecreaseFontSize() const { return m_state.ocrTextFontSize > minimumFontSize; }
    bool canIncreaseFontSize() const { return m_state.ocrTextFontSize < maximumFontSize; }
    // The five sizes of the size menu.
    static const QList<double>& fontSizeChoices();
    // The menu item's label key for a size ("18 pt (大号)").
    static QString fontSizeChoiceKey(double size);
    // "16 pt": the current size truncated to a whole number.
    QString fontSizeLabel() const;
    // Whether the read-only text is folded with an expand button.
    static bool isFoldable(const QString& text);

    // Makes one PDF of all pages off the GUI thread; ignored without pages or while one is made.
    void generatePDF();
    // The result card's run-again: the output of the current mode.
    void retryOutput();
    void dismissError();
    void dismissImportFeedback();

    // Visibility and texts.
    bool showsPageCard() const { return !m_state.pages.isEmpty(); }
    bool showsTextCard() const { return !m_state.text.isEmpty(); }
    QString photoPickerTitleKey() const;
    QString pdfButtonTitleKey() const;
    QString pageCountText() const;
    static QString pageNumberText(int index);

    // The PDF of the pages, as the screen writes it: each picture as a JPEG page file in a
    // private working folder under `workingRoot` (removed afterwards, whatever happens), then
    // one page per picture at most 1800 pixels on its longer side. Any thread.
    // "Page 2, 5: …" for the pages (by picture cache key, in `pictures` order) read as they
    // stand because their way up was not found; none when there are none.
    static std::optional<QString> orientationNotice(const QList<QImage>& pictures, const QSet<qint64>& unoriented);

    static QString writePDF(const QList<QImage>& images, const FileExportService& exporter, const QString& workingRoot,
                            const CancellationToken& cancellation = CancellationToken());

private:
    struct LoadOutcome;
    struct SideOutcome;
    void beginBusy();
    void endBusy();
    void handleIDScanPages(const QList<ScannedDocumentPage>& pages);
    // Makes one output off the GUI thread (`make(exporter)` returns its path); the run records
    // it, even when the screen is gone, then shows its result or error and ends the busy state.
    void startOutput(std::function<QString(const FileExportService&)> make);
    void pagesChanged();
    // After a page was moved, turned or removed: as pagesChanged, and text already read is read
    // again from the pages as they are now.
    void pagesEdited();
    qint64 pageBytes() const;

    Environment m_environment;
    std::shared_ptr<PhotoPicker> m_picker;
    State m_state;
    quint64 m_recognitionGeneration = 0;
    CancellationToken m_recognitionCancel;
    // Recognised text by page picture (`QImage::cacheKey`), kept for the pages still present.
    QHash<qint64, QString> m_pageTexts;
    // Pages (by picture cache key) read as they stand because their way up was not found.
    QSet<qint64> m_unorientedPages;
    CancellationToken m_lifetime;
    int m_photoLoads = 0;
    // Jobs that hold the busy flag: side loads, import-sheet sides and outputs.
    int m_busyJobs = 0;
    std::array<quint64, 2> m_sideGeneration{0, 0};
    // One photo load at a time, so picks land in the order they were made.
    QThreadPool m_photoPool;
};
