#pragma once

#include "Features/Organization/PhotoLibrary/BlurPhotoReviewModel.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewScreen.h"

#include <QHash>

class PhotoLibraryBulkSelectionControls;
class PhotoReviewRow;
class QLabel;
class QPushButton;

// The blurry-photo review screen ("blur-photo-review"): the suggestions of its model, least
// sharp first, 60 rows at a time, each opening the preview on that photo alone.
class BlurPhotoReviewView : public PhotoReviewScreen {
    Q_OBJECT
public:
    explicit BlurPhotoReviewView(QWidget* parent = nullptr);

    BlurPhotoReviewModel* model() const { return m_blurModel; }

protected:
    void renderBody() override;
    QString completedSummary() const override;

private:
    BlurPhotoReviewModel* m_blurModel;
    QLabel* m_heading;
    PhotoLibraryBulkSelectionControls* m_controls;
    QWidget* m_rows;
    QList<PhotoReviewRow*> m_rowWidgets;
    QPushButton* m_loadMore;
    QWidget* m_empty;
};
