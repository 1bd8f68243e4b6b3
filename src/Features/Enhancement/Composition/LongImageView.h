#pragma once

#include "Features/Enhancement/Composition/LongImageModel.h"

#include <QPointer>
#include <QWidget>

class MediaImportFeedbackBanner;
class PhotoPickerCard;
class PrimaryToolActionButton;
class ProcessingErrorView;
class ProcessingResultCard;
class ProcessingResultSlot;
class QLabel;
class QSlider;
class QVBoxLayout;
class SegmentedControl;

// The screen of the "long-image" tool: pick up to 30 screenshots, order them, choose the
// direction and each seam, stitch them into one long JPEG and hand it to the redaction,
// annotation or images-to-PDF tools. A thin view over LongImageModel.
class LongImageView : public QWidget {
    Q_OBJECT
public:
    explicit LongImageView(QWidget* parent = nullptr);
    // A model of the caller's (tests); the view takes ownership.
    explicit LongImageView(LongImageModel* model, QWidget* parent = nullptr);

    LongImageModel* model() const { return m_model; }
    ProcessingResultCard* resultCard() const;

private:
    void build();
    QWidget* buildFollowUps();
    void rebuildList();
    void rebuildSeams();
    void render();

    LongImageModel* m_model;
    PhotoPickerCard* m_picker = nullptr;
    QLabel* m_pickerNotice = nullptr;
    MediaImportFeedbackBanner* m_feedback = nullptr;
    QWidget* m_options = nullptr;
    SegmentedControl* m_direction = nullptr;
    QLabel* m_listHeader = nullptr;
    QVBoxLayout* m_listRows = nullptr;
    QVBoxLayout* m_seamCards = nullptr;
    PrimaryToolActionButton* m_action = nullptr;
    QWidget* m_results = nullptr;
    QVBoxLayout* m_resultsLayout = nullptr;
    ProcessingResultSlot* m_resultSlot = nullptr;
    QStringList m_shownList;
    QList<SeamChoice> m_shownChoices;
    QList<QLabel*> m_offsetLabels;
    QList<QSlider*> m_offsetSliders;
    QPointer<ProcessingErrorView> m_errorView;
};
