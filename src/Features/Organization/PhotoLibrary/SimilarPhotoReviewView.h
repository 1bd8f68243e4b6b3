/*
 * Declares a review screen that plugs into a base class through overrides: the base supplies the
 * frame, and this class fills the body and words the deletion texts. One batch card acts across
 * the groups, while a helper object pairs each group with the widgets built for it. The widget
 * pointers have no initialisers here, so the constructor has to set them before anything reads
 * them.
 */
#pragma once

#include "Features/Organization/PhotoLibrary/PhotoReviewScreen.h"
#include "Features/Organization/PhotoLibrary/SimilarPhotoReviewModel.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewCardList.h"

#include <memory>

class PhotoReviewRow;
class QLabel;
class QPushButton;

// The similar-photo review screen ("similar-photos"): a card of batch choices (smart pick,
// keep the first of each group, the selection and its size) and one collapsible card per
// group of near-duplicates.
class SimilarPhotoReviewView : public PhotoReviewScreen {
    Q_OBJECT
public:
    explicit SimilarPhotoReviewView(QWidget* parent = nullptr);

    SimilarPhotoReviewModel* model() const { return m_similarModel; }

protected:
    void renderBody() override;
    QString completedSummary() const override;
    QString deleteButtonText(const PhotoLibraryDeleteTarget& target) const override;
    QString deleteMessage(const PhotoLibraryDeleteTarget& target, std::optional<qint64> bytes) const override;

private:
    // Handles to the widgets of one group's card. makeCard receives it by reference, and every
    // pointer is null until something fills it in.
    struct Card {
        QWidget* widget = nullptr;
        QPushButton* collapseButton = nullptr;
        QPushButton* keepFirstButton = nullptr;
        QPushButton* invertButton = nullptr;
        QPushButton* deleteButton = nullptr;
        QWidget* rowsWidget = nullptr;
        QList<PhotoReviewRow*> rows;
    };

    QWidget* makeBatchCard();
    QWidget* makeCard(const SimilarPhotoGroup& group, Card& card);

    SimilarPhotoReviewModel* m_similarModel;
    QWidget* m_countRow;
    QLabel* m_groupCount;
    QPushButton* m_collapseAll;
    QWidget* m_batchCard;
    QPushButton* m_smartPick;
    QPushButton* m_keepFirst;
    QWidget* m_selectionSummary;
    QLabel* m_selectedLabel;
    QLabel* m_selectedSize;
    QPushButton* m_deleteSelected;
    // Owned by the view and, as a member, destroyed before the QWidget base deletes the child
    // widgets.
    std::unique_ptr<PhotoReviewGroupCards<SimilarPhotoGroup, Card>> m_groupCards;
    QWidget* m_empty;
};
