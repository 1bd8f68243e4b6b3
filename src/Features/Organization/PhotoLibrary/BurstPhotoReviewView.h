#pragma once

#include "Features/Organization/PhotoLibrary/BurstPhotoReviewModel.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewScreen.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewCardList.h"

#include <memory>

class PhotoLibraryBulkSelectionControls;
class PhotoReviewRow;
class QButtonGroup;
class QLabel;
class QPushButton;

// The burst review screen ("burst-photo-review"): a choice of what counts as a burst, and one
// card per group with the keeper recommended, its own select-the-others and delete buttons,
// and rows that open the preview over the group.
class BurstPhotoReviewView : public PhotoReviewScreen {
    Q_OBJECT
public:
    explicit BurstPhotoReviewView(QWidget* parent = nullptr);

    BurstPhotoReviewModel* model() const { return m_burstModel; }

protected:
    void renderBody() override;
    QString completedSummary() const override;

private:
    struct Card {
        QString identifier;
        QWidget* widget = nullptr;
        QPushButton* othersButton = nullptr;
        QPushButton* deleteButton = nullptr;
        QList<PhotoReviewRow*> rows;
    };

    QWidget* makeCard(const BurstPhotoGroup& group, Card& card);
    void renderMode();

    BurstPhotoReviewModel* m_burstModel;
    QButtonGroup* m_modes;
    QLabel* m_heading;
    PhotoLibraryBulkSelectionControls* m_controls;
    std::unique_ptr<PhotoReviewGroupCards<BurstPhotoGroup, Card>> m_groupCards;
    QWidget* m_empty;
};
