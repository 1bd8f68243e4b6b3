#pragma once

#include "Core/Services/WorkingCopyImport.h"
#include "Features/Documents/Scanner/CornerEditorModel.h"
#include "Features/Documents/Scanner/DocumentQuad.h"
#include "Features/Documents/Scanner/ScanMode.h"
#include "Features/Documents/Scanner/ScannedDocumentPage.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CameraPreviewView;
class CameraSession;
class DocumentCameraSession;
class PerspectiveCropView;
class PhotoPicker;
class QAbstractButton;
class QLabel;
class QStackedWidget;

// The live camera scanner over the whole window: the camera picture with the outline the camera
// sees, a sheet/book-page mode toggle, torch and grid, a shutter and a library import. Every
// photo goes through the corner editor; confirmed pages are counted, and the done button hands
// them over. Without a camera it shows a notice with the library import and cancel. It never
// closes itself: the presenter removes it after onCancel or the completion callback.
//
// A caller opens it with present(anchor, callbacks) and sets exactly one of onCompletePages and
// onComplete.
class LiveCameraScannerView : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        // The confirmed pages in confirmation order, exactly as the corner editor gave them.
        std::function<void(const QList<ScannedDocumentPage>&)> onCompletePages;
        // Their processed images, in the same order.
        std::function<void(const QList<QImage>&)> onComplete;
        // The close button, the notice's cancel button and Escape.
        std::function<void()> onCancel;
        // Kept for the caller's symmetry with the import sheet; nothing here fails loudly.
        std::function<void(const QString&)> onError;
    };
    // What the camera shows, in the order a render decides it.
    enum class Phase { starting, unavailable, viewfinder, editing };

    // Opens the scanner over the window of `anchor` with the system's photo picker and `camera`
    // (none: the system's camera).
    static LiveCameraScannerView* present(QWidget* anchor, Callbacks callbacks,
                                          std::unique_ptr<CameraSession> camera = nullptr);

    // `camera` none: the system's camera; `picker` none: the photo library's file dialog.
    LiveCameraScannerView(Callbacks callbacks, std::unique_ptr<CameraSession> camera = nullptr,
                          std::shared_ptr<PhotoPicker> picker = nullptr, QWidget* parent = nullptr);
    ~LiveCameraScannerView() override;

    // The outline detection of a captured photo (tests replace it); runs off the GUI thread.
    using CaptureDetector = std::function<QFuture<std::optional<DocumentQuad>>(const QImage&, ScanMode)>;
    void setCaptureDetector(CaptureDetector detector) { m_captureDetector = std::move(detector); }
    // The detection the corner editor runs for a library photo (tests replace it).
    void setEditorDetector(CornerEditorModel::Detector detector) { m_editorDetector = std::move(detector); }

    DocumentCameraSession* session() const { return m_session.get(); }
    Phase phase() const;
    const QList<ScannedDocumentPage>& scannedPages() const { return m_pages; }
    PerspectiveCropView* editor() const { return m_editor; }
    bool hasRequestedPermission() const { return m_hasRequestedPermission; }
    bool isShowingGrid() const { return m_showGrid; }

    // The shutter: a photo, its outline (detected, else the live one, else inset by 0.06), then
    // the corner editor.
    void captureAndProceed();
    // The done button.
    void finishScanning();
    // Opens the corner editor on a photo; no outline lets the editor find one.
    void openEditor(const QImage& image, const std::optional<DocumentQuad>& quad);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct LibraryPhoto : WorkingCopyImport::Outcome {
        QImage image;
    };

    QWidget* buildStarting();
    QWidget* buildNotice();
    QWidget* buildViewfinder();
    void pickFromLibrary();
    // Tells the owner the scanner was left (the close and cancel buttons, Escape).
    void cancel();
    void closeEditor();
    // The page of the stack that `phase` shows.
    QWidget* page(Phase phase) const;
    void render();

    Callbacks m_callbacks;
    std::unique_ptr<DocumentCameraSession> m_session;
    std::shared_ptr<PhotoPicker> m_picker;
    WorkingCopyImport m_import;
    CaptureDetector m_captureDetector;
    CornerEditorModel::Detector m_editorDetector;

    QList<ScannedDocumentPage> m_pages;
    QPointer<PerspectiveCropView> m_editor;
    bool m_showGrid = false;
    bool m_hasRequestedPermission = false;
    quint64 m_appearance = 0;
    // What the mode capsule and the hint show: each analysed frame re-renders the screen, and
    // restyling them costs more than the frame's outline.
    std::optional<ScanMode> m_shownMode;
    std::optional<bool> m_shownLocked;

    QStackedWidget* m_stack = nullptr;
    QWidget* m_starting = nullptr;
    QWidget* m_notice = nullptr;
    CameraPreviewView* m_preview = nullptr;
    QAbstractButton* m_torch = nullptr;
    QAbstractButton* m_grid = nullptr;
    QAbstractButton* m_mode = nullptr;
    QLabel* m_hintIcon = nullptr;
    QLabel* m_hintText = nullptr;
    QAbstractButton* m_shutter = nullptr;
    QAbstractButton* m_done = nullptr;
    QWidget* m_donePlaceholder = nullptr;
};
