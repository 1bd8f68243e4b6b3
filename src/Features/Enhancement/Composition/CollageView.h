#pragma once

#include "Features/Enhancement/Composition/CollageModel.h"

#include <QPointer>
#include <QWidget>

class MediaImportFeedbackBanner;
class PhotoPickerCard;
class PrimaryToolActionButton;
class ProcessingErrorView;
class ProcessingResultCard;
class ProcessingResultSlot;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QSlider;
class SegmentedControl;

// The screen of the "collage" tool: pick up to nine photos, see the collage live while the
// template, spacing, corners and order change, and export one JPEG. A thin view over CollageModel.
class CollageView : public QWidget {
    Q_OBJECT
public:
    explicit CollageView(QWidget* parent = nullptr);
    // A model of the caller's (tests); the view takes ownership.
    explicit CollageView(CollageModel* model, QWidget* parent = nullptr);

    CollageModel* model() const { return m_model; }
    ProcessingResultCard* resultCard() const;

private:
    void build();
    void rebuildStrip();
    void render();

    CollageModel* m_model;
    PhotoPickerCard* m_picker = nullptr;
    QLabel* m_pickerNotice = nullptr;
    MediaImportFeedbackBanner* m_feedback = nullptr;
    QWidget* m_live = nullptr;
    QLabel* m_templateTitle = nullptr;
    QWidget* m_preview = nullptr;
    QWidget* m_strip = nullptr;
    QHBoxLayout* m_stripCells = nullptr;
    QScrollArea* m_stripScroll = nullptr;
    QWidget* m_controls = nullptr;
    SegmentedControl* m_templates = nullptr;
    QLabel* m_spacingLabel = nullptr;
    QSlider* m_spacingSlider = nullptr;
    QLabel* m_cornerLabel = nullptr;
    QSlider* m_cornerSlider = nullptr;
    QLabel* m_hint = nullptr;
    PrimaryToolActionButton* m_action = nullptr;
    ProcessingResultSlot* m_resultSlot = nullptr;
    QStringList m_shownStrip;
    QPointer<ProcessingErrorView> m_errorView;
};
