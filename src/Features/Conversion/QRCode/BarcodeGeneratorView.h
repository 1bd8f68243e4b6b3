#pragma once

#include "Features/Conversion/QRCode/BarcodeGeneratorModel.h"
#include "Features/Conversion/QRCode/ResultCardSlot.h"

#include <QPointer>
#include <QWidget>

class PrimaryToolActionButton;
class ProcessingErrorView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The barcode generator: the code to encode with its ASCII notice, quick-fill samples, the
// caption switch and colour, the main button and the result. All logic lives in
// BarcodeGeneratorModel.
class BarcodeGeneratorView : public QWidget {
    Q_OBJECT
public:
    explicit BarcodeGeneratorView(QWidget* parent = nullptr, BarcodeGeneratorModel::Environment environment =
                                                                 BarcodeGeneratorModel::Environment::live());

    BarcodeGeneratorModel* model() const { return m_model; }
    void setResultCardServices(ProcessingResultCard::Services services)
    {
        m_resultSlot->setServices(std::move(services));
    }
    ProcessingResultCard* resultCard() const { return m_resultSlot->card(); }

private:
    void build();
    QWidget* buildInputSection(QWidget* parent);
    QWidget* buildSampleChipsSection(QWidget* parent);
    QWidget* buildSettingsSection(QWidget* parent);
    void generate();
    void render();

    BarcodeGeneratorModel* m_model;
    QLineEdit* m_field = nullptr;
    QWidget* m_warning = nullptr;
    QLabel* m_hint = nullptr;
    QCheckBox* m_includeText = nullptr;
    QList<QPushButton*> m_paletteButtons;
    PrimaryToolActionButton* m_generateButton = nullptr;
    ResultCardSlot* m_resultSlot = nullptr;

    QPointer<ProcessingErrorView> m_errorView;
};
