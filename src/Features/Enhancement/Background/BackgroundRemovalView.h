#pragma once

#include "Features/Enhancement/Background/BackgroundRemovalModel.h"
#include "Shared/Components/ProcessingResultSlot.h"

#include <QPointer>
#include <QWidget>

class PhotoPickerCard;
class PrimaryToolActionButton;
class ProcessingErrorView;
class ProcessingResultCard;
class QPushButton;
class TappableImagePreview;

// The screen of the "image-background-removal" tool: pick one photo, cut its subjects out, see
// them over a checkerboard, share or save the PNG, or carry it into background replacement.
// A thin view over BackgroundRemovalModel.
class BackgroundRemovalView : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundRemovalView(QWidget* parent = nullptr);
    // A model of the caller's (tests); the view takes ownership.
    explicit BackgroundRemovalView(BackgroundRemovalModel* model, QWidget* parent = nullptr);

    BackgroundRemovalModel* model() const { return m_model; }
    ProcessingResultCard* resultCard() const { return m_resultSlot->card(); }

private:
    void build();
    void render();
    void openReplacement();

    BackgroundRemovalModel* m_model;
    PhotoPickerCard* m_picker = nullptr;
    QWidget* m_loaded = nullptr;
    TappableImagePreview* m_input = nullptr;
    QWidget* m_progress = nullptr;
    PrimaryToolActionButton* m_action = nullptr;
    QWidget* m_results = nullptr;
    TappableImagePreview* m_cutout = nullptr;
    ProcessingResultSlot* m_resultSlot = nullptr;
    QString m_shownResult;
    QPointer<ProcessingErrorView> m_errorView;
};
