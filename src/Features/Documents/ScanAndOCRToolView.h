#pragma once

#include "Features/Documents/DocumentScannerView.h"
#include "Features/Documents/DocumentToolPage.h"
#include "Features/Documents/ScanOCRModel.h"
#include "Shared/Components/ToolScreen.h"
#include "Features/Documents/Scanner/LiveCameraScannerView.h"
#include "Features/Documents/Scanner/PerspectiveCropView.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <array>

#include <functional>
#include <memory>

class CameraSession;
class MediaImportFeedbackBanner;
class PrimaryToolActionButton;
class QHBoxLayout;
class QLineEdit;
class QSlider;
class SegmentedControl;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QAbstractButton;
class QToolButton;

// The screen of the "scan-ocr" tool: photos and files become pages that can be ordered, turned
// and corrected in the corner editor; their text is read after every change and can be edited,
// copied and saved; the pages become one PDF. A thin view over ScanOCRModel.
class ScanAndOCRToolView : public ToolScreenView<ScanOCRModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit ScanAndOCRToolView(ScanOCRModel* model = nullptr, QWidget* parent = nullptr);
    ~ScanAndOCRToolView() override;

    // Makes the camera the scanner uses; none (the default) or a null result: the system's camera.
    using CameraFactory = std::function<std::unique_ptr<CameraSession>()>;
    void setCameraFactory(CameraFactory factory) { m_cameraFactory = std::move(factory); }

    // The import sheet while it is open.
    DocumentScannerView* scanner() const { return m_scanner; }
    // The camera scanner while it is open.
    LiveCameraScannerView* camera() const { return m_camera; }
    QDialog* preview() const { return m_preview; }
    PerspectiveCropView* cornerEditor() const { return m_cornerEditor; }

    // The "导入文件" entry: asks first when pages would be replaced, then opens the import sheet.
    void importFiles();
    // The "相机扫描" entry: asks the same way, then opens the camera scanner over the window.
    void scanWithCamera();

private:
    void build() override;
    QWidget* buildPageCard(QWidget* parent);
    QWidget* buildTextCard(QWidget* parent);
    QWidget* buildIDCard(QWidget* parent);
    void renderID();
    // Runs `open` at once without pages, else after the user agrees to replace them.
    void confirmReplacement(const QString& titleKey, const QString& questionKey, void (ScanAndOCRToolView::*open)());
    bool isImporting() const;
    void openScanner();
    void closeScanner();
    void openCamera();
    void closeCamera();
    void render() override;
    void renderPages();
    void renderText();
    void renderResult();
    void renderPresentations();

    SegmentedControl* m_modeSwitch = nullptr;
    QWidget* m_documentBox = nullptr;
    QWidget* m_idCard = nullptr;
    std::array<QAbstractButton*, 2> m_sideTiles{};
    std::array<QPushButton*, 2> m_sidePickers{};
    SegmentedControl* m_outputChoice = nullptr;
    QSlider* m_scale = nullptr;
    QLabel* m_scaleValue = nullptr;
    QLineEdit* m_watermark = nullptr;
    PrimaryToolActionButton* m_generateID = nullptr;
    QPushButton* m_pickPhotos = nullptr;
    MediaImportFeedbackBanner* m_feedback = nullptr;
    QLabel* m_pickerNotice = nullptr;
    QWidget* m_pageCard = nullptr;
    QLabel* m_pageCount = nullptr;
    QHBoxLayout* m_tiles = nullptr;
    QList<ScannedDocumentPage> m_shownPages;
    QWidget* m_progressRow = nullptr;
    QLabel* m_progressText = nullptr;
    PrimaryToolActionButton* m_createPDF = nullptr;
    QWidget* m_textCard = nullptr;
    QToolButton* m_smaller = nullptr;
    QToolButton* m_sizeMenu = nullptr;
    QToolButton* m_larger = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_export = nullptr;
    QLabel* m_orientationNotice = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_expand = nullptr;
    QWidget* m_editorBox = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    DocumentToolPage::ResultPlace m_result;
    QPointer<QMessageBox> m_replaceConfirmation;
    QPointer<DocumentScannerView> m_scanner;
    QPointer<LiveCameraScannerView> m_camera;
    CameraFactory m_cameraFactory;
    QPointer<QDialog> m_preview;
    QUuid m_previewItem;
    QPointer<PerspectiveCropView> m_cornerEditor;
    QUuid m_cornerItem;
};
