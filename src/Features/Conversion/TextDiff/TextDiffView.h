#pragma once

#include "Features/Conversion/TextDiff/TextDiffScreenModel.h"
#include "Shared/Components/ToolScreen.h"

#include <QWidget>

class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class TextDiffLineListModel;

// The text comparison screen: two editors that take typed, pasted or dropped text, the
// compare button, the counts with the view-mode switch and the line list. All logic lives
// in TextDiffScreenModel; the view renders its state.
class TextDiffView : public ToolScreenView<TextDiffScreenModel> {
    Q_OBJECT
public:
    explicit TextDiffView(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Panel {
        QWidget* card = nullptr;
        QPlainTextEdit* editor = nullptr;
        QPushButton* clear = nullptr;
        QLabel* excerptNote = nullptr; // shown while the editor holds an excerpt
        std::optional<QString> shownText;
        bool dropTargeted = false;
    };

    QWidget* buildPanel(TextDiffScreenModel::Side side);
    QWidget* buildSummaryCard();
    Panel& panel(TextDiffScreenModel::Side side)
    {
        return m_panels[side == TextDiffScreenModel::Side::Original ? 0 : 1];
    }
    void styleEditor(Panel& panel);
    void build() override;
    void render() override;

    TextDiffLineListModel* m_lines;
    Panel m_panels[2];
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_copyButton = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_resultSection = nullptr;
    QLabel* m_addedLabel = nullptr;
    QLabel* m_deletedLabel = nullptr;
    QLabel* m_unchangedLabel = nullptr;
    QLabel* m_lineBreaksNote = nullptr;
    QPushButton* m_modeButtons[2] = {nullptr, nullptr};
    QListView* m_list = nullptr;
    int m_shownGeneration = -1;
    bool m_wasComparing = false; // a comparison ran since the last render: its result takes the keyboard
    DiffViewMode m_shownMode = DiffViewMode::Unified;
};
