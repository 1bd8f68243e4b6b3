#pragma once

#include "Features/Conversion/TextEncoding/TextEncodingConverterModel.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/ToolScreen.h"

#include <QWidget>

#include <functional>

class EncodingSampleCard;
class PrimaryToolActionButton;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The encoding converter screen: pick a text file, compare its sample readings, check the
// preview, choose source and target and write a converted copy. All logic lives in
// TextEncodingConverterModel; the view renders its state.
class TextEncodingConverterView : public ToolScreenView<TextEncodingConverterModel> {
    Q_OBJECT
public:
    // Returns the picked path; empty when the picker was cancelled.
    using FilePicker = std::function<QString(QWidget*)>;

    explicit TextEncodingConverterView(QWidget* parent = nullptr, TextEncodingConverterModel::Environment environment =
                                                                      TextEncodingConverterModel::Environment::live());

    void setFilePicker(FilePicker picker) { m_filePicker = std::move(picker); }
    // What the result card's actions call (tests replace the real file manager and menus).
    void setResultCardServices(ProcessingResultCard::Services services);
    ProcessingResultCard* resultCard() const { return m_resultCard; }

private:
    void build() override;
    QWidget* buildFileCard();
    QWidget* buildSamplesSection();
    QWidget* buildControlsCard();
    QWidget* buildPreviewCard();
    void pickFile();
    void render() override;

    FilePicker m_filePicker;
    std::optional<ProcessingResultCard::Services> m_cardServices;
    QVBoxLayout* m_column = nullptr;
    PrimaryToolActionButton* m_pickButton = nullptr;
    QWidget* m_fileSection = nullptr;
    QLabel* m_fileName = nullptr;
    QLabel* m_fileNotice = nullptr;
    QWidget* m_samplesSection = nullptr;
    QHBoxLayout* m_samplesRow = nullptr;
    QList<EncodingSampleCard*> m_sampleCards;
    QList<EncodingSample> m_shownSamples;
    QComboBox* m_sourcePicker = nullptr;
    QList<QPushButton*> m_targetButtons;
    QPlainTextEdit* m_preview = nullptr;
    QLabel* m_previewNote = nullptr;
    QWidget* m_resultHolder = nullptr;
    ProcessingResultCard* m_resultCard = nullptr;
    std::optional<QString> m_shownResult;
};
