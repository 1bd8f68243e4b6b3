#pragma once

#include "Features/Conversion/VideoToAudioModel.h"

#include <QPointer>
#include <QWidget>

class PrimaryToolActionButton;
class ProcessingErrorView;
class ProcessingResultCard;
class QButtonGroup;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The screen of the "video-to-audio" tool: pick one video from the photo library or the files,
// see its name and duration, choose M4A or WAV and extract the sound. A thin view over
// VideoToAudioModel; it redraws whenever the model changes.
class VideoToAudioView : public QWidget {
    Q_OBJECT
public:
    explicit VideoToAudioView(QWidget* parent = nullptr) : VideoToAudioView(nullptr, parent) {}
    // A model of the caller's (tests); the view takes ownership.
    explicit VideoToAudioView(VideoToAudioModel* model, QWidget* parent = nullptr);

    VideoToAudioModel* model() const { return m_model; }
    ProcessingResultCard* resultCard() const { return m_resultCard; }

private:
    void build();
    void chooseFile();
    void render();

    VideoToAudioModel* m_model;
    QPushButton* m_libraryButton = nullptr;
    QWidget* m_selectedCard = nullptr;
    QLabel* m_fileName = nullptr;
    QLabel* m_duration = nullptr;
    QWidget* m_settingsCard = nullptr;
    QButtonGroup* m_formatGroup = nullptr;
    PrimaryToolActionButton* m_action = nullptr;
    QVBoxLayout* m_resultSlot = nullptr;
    ProcessingResultCard* m_resultCard = nullptr;
    std::optional<QString> m_shownResult;
    QPointer<ProcessingErrorView> m_errorView;
};
