#pragma once

#include "Features/Conversion/QRCode/BarcodeGeneratorModel.h"
#include "Features/Conversion/QRCode/ResultCardSlot.h"
#include "Shared/Components/ToolScreen.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The barcode generator: the code to encode with its ASCII notice, quick-fill samples, the
// caption switch and colour, the main button and the result. All logic lives in
// BarcodeGeneratorModel.
class BarcodeGeneratorView : public ToolScreenView<BarcodeGeneratorModel> {
    Q_OBJECT
public:
    explicit BarcodeGeneratorView(QWidget* parent = nullptr, BarcodeGeneratorModel::Environment environment =
                                                                 BarcodeGeneratorModel::Environment::live());

    void setResultCardServices(ProcessingResultCard::Services services)
    {
        m_cardSlot->setServices(std::move(services));
    }
    ProcessingResultCard* resultCard() const { return m_cardSlot->card(); }

private:
    void build() override;
    QWidget* buildInputSection(QWidget* parent);
    QWidget* buildSampleChipsSection(QWidget* parent);
    QWidget* buildSettingsSection(QWidget* parent);
    void generate();
    void render() override;

    QLineEdit* m_field = nullptr;
    QWidget* m_warning = nullptr;
    QLabel* m_hint = nullptr;
    QCheckBox* m_includeText = nullptr;
    QList<QPushButton*> m_paletteButtons;
    ResultCardSlot* m_cardSlot = nullptr;
};
