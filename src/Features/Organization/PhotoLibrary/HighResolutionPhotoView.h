#pragma once

#include "Features/Organization/PhotoLibrary/HighResolutionPhotoModel.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewItemRow.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>

class PhotoLibraryBulkSelectionControls;
class QLabel;
class QPushButton;

// The "high-resolution-photos" tool: the photos of twelve megapixels or more among the newest
// 500 images, largest first, to select and delete after a confirmation. A thin view over
// HighResolutionPhotoModel.
class HighResolutionPhotoView : public QWidget {
    Q_OBJECT
public:
    explicit HighResolutionPhotoView(QWidget* parent = nullptr);
    // For tests: a model over another library or settings.
    HighResolutionPhotoView(HighResolutionPhotoModel* model, QWidget* parent);

    HighResolutionPhotoModel& model() const { return *m_model; }
    QMessageBox* confirmation() const { return m_confirmation; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void render();
    void renderRows();
    void renderConfirmation();

    HighResolutionPhotoModel* m_model;
    QWidget* m_accessSection = nullptr;
    QWidget* m_contentSection = nullptr;
    QLabel* m_countLabel = nullptr;
    QLabel* m_scannedLabel = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_listCard = nullptr;
    PhotoLibraryBulkSelectionControls* m_bulk = nullptr;
    std::unique_ptr<PhotoReviewItemList> m_rows;
    QPushButton* m_deleteButton = nullptr;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QWidget> m_errorView;
};
