#pragma once

#include "Features/Documents/DocumentToolPage.h"
#include "Features/Documents/ImageToPDFModel.h"
#include "Shared/Components/ToolScreen.h"

#include <QPointer>
#include <QWidget>

class FileThumbnailLoader;
class MediaImportFeedbackBanner;
class ProgressCancelRow;
class ProcessingResultCard;
class QButtonGroup;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The screen of the "image-to-pdf" tool: photos and image files gathered in order, the paper,
// margin and quality chosen, and one PDF made of them. Also opened by the screens that hand
// over their images (used where they are). A thin view over ImageToPDFModel.
class ImageToPDFView : public ToolScreenView<ImageToPDFModel> {
    Q_OBJECT
public:
    // `handedFilesOwner` keeps the handing screen's files while this screen and its runs need them.
    explicit ImageToPDFView(const QList<PickedFile>& initialImages = {}, QWidget* parent = nullptr,
                            std::shared_ptr<void> handedFilesOwner = {});
    // A model of the caller's (tests); the view takes ownership.
    explicit ImageToPDFView(ImageToPDFModel* model, QWidget* parent = nullptr);

    ProcessingResultCard* resultCard() const { return m_result.card; }

private:
    void build() override;
    QWidget* buildOrderCard(QWidget* parent);
    QWidget* buildOptionsCard(QWidget* parent);
    void pickFiles();
    void render() override;
    void renderRows();
    void renderOptions();
    void renderResult();
    void showThumbnail(int row);

    FileThumbnailLoader* m_thumbnails;
    QPushButton* m_pickPhotos = nullptr;
    MediaImportFeedbackBanner* m_feedback = nullptr;
    QLabel* m_pickerNotice = nullptr;
    QLabel* m_emptyHint = nullptr;
    QWidget* m_orderCard = nullptr;
    QLabel* m_count = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<PickedFile> m_shownRows;
    QList<QLabel*> m_rowThumbnails;
    QWidget* m_optionsCard = nullptr;
    QButtonGroup* m_quality = nullptr;
    QLabel* m_qualityHint = nullptr;
    QButtonGroup* m_paper = nullptr;
    QWidget* m_marginRow = nullptr;
    QButtonGroup* m_margin = nullptr;
    QLabel* m_paperDescription = nullptr;
    ProgressCancelRow* m_progressRow = nullptr;
    DocumentToolPage::ResultPlace m_result;
};
