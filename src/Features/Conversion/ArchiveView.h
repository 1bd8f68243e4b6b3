#pragma once

#include "Features/Conversion/ArchiveModel.h"
#include "Shared/Components/ToolScreen.h"

#include <QWidget>

class ProcessingResultCard;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The screen of the "zip-tool" tool: pick files and pack them into a new ZIP, or pick one ZIP
// and extract it into a new folder. A thin view over ArchiveModel, redrawn on every change.
class ArchiveView : public ToolScreenView<ArchiveModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit ArchiveView(ArchiveModel* model = nullptr, QWidget* parent = nullptr);

    ProcessingResultCard* resultCard() const { return m_resultCard; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build() override;
    void pickFiles();
    void render() override;
    void renderInputs();
    void renderResult();

    QButtonGroup* m_modeGroup = nullptr;
    QWidget* m_selected = nullptr;
    QLabel* m_selectedCount = nullptr;
    QLabel* m_totalSize = nullptr;
    QVBoxLayout* m_inputRows = nullptr;
    QStringList m_shownInputs;
    QLineEdit* m_nameField = nullptr;
    QWidget* m_progressRow = nullptr;
    QLabel* m_progressText = nullptr;
    QWidget* m_results = nullptr;
    QVBoxLayout* m_resultsLayout = nullptr;
    ProcessingResultCard* m_resultCard = nullptr;
    QLabel* m_resultDescription = nullptr;
    QWidget* m_extractedList = nullptr;
    std::optional<QString> m_shownResult;
};
