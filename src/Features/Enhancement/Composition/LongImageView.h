#pragma once

#include "Features/Enhancement/Composition/PhotoToolScreen.h"
#include "Features/Enhancement/Composition/LongImageModel.h"

class MediaImportFeedbackBanner;
class QLabel;
class QSlider;
class QVBoxLayout;
class SegmentedControl;

// The screen of the "long-image" tool: pick up to 30 screenshots, order them, choose the
// direction and each seam, stitch them into one long JPEG and hand it to the redaction,
// annotation or images-to-PDF tools. A thin view over LongImageModel.
class LongImageView : public PhotoToolView<LongImageModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit LongImageView(LongImageModel* model = nullptr, QWidget* parent = nullptr);

private:
    void build() override;
    QWidget* buildFollowUps();
    void rebuildList();
    void rebuildSeams();
    void render() override;

    QLabel* m_pickerNotice = nullptr;
    MediaImportFeedbackBanner* m_feedback = nullptr;
    QWidget* m_options = nullptr;
    SegmentedControl* m_direction = nullptr;
    QLabel* m_listHeader = nullptr;
    QVBoxLayout* m_listRows = nullptr;
    QVBoxLayout* m_seamCards = nullptr;
    QWidget* m_results = nullptr;
    QVBoxLayout* m_resultsLayout = nullptr;
    QStringList m_shownList;
    QList<SeamChoice> m_shownChoices;
    QList<QLabel*> m_offsetLabels;
    QList<QSlider*> m_offsetSliders;
};
