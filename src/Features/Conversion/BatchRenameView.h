#pragma once

#include "Features/Conversion/BatchRenameModel.h"
#include "Shared/Components/ToolScreen.h"

#include <QWidget>

class PrimaryToolActionButton;
class ProgressCancelRow;
class QButtonGroup;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The screen of the "batch-rename" tool: pick or drop files, order them, choose a naming rule,
// watch the names of the first files (names two files would share are flagged) and write
// copies under the new names, with progress and cancel. A thin view over
// BatchRenameModel, redrawn on every change.
class BatchRenameView : public ToolScreenView<BatchRenameModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit BatchRenameView(BatchRenameModel* model = nullptr, QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build() override;
    QWidget* buildFilesCard(QWidget* parent);
    QWidget* buildRuleCard(QWidget* parent);
    QLineEdit* field(const QString& name, const QString& placeholder, QWidget* parent);
    // The fields of one renaming mode, flush with the rule card; shown only in that mode.
    QVBoxLayout* modeFields(QWidget*& fields, QWidget* card);
    // A field or a box that edits one setting of the rule, added to `column`.
    QLineEdit* settingField(const QString& name, const QString& placeholder, QString BatchRenameConfiguration::*setting,
                            QBoxLayout* column);
    QCheckBox* settingBox(const QString& name, const QString& key, bool BatchRenameConfiguration::*setting,
                          QBoxLayout* column);
    void render() override;

    PrimaryToolActionButton* m_select = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_filesCard = nullptr;
    QLabel* m_filesTitle = nullptr;
    QPushButton* m_expand = nullptr;
    QVBoxLayout* m_fileRows = nullptr;
    QLabel* m_remaining = nullptr;
    QWidget* m_ruleCard = nullptr;
    QButtonGroup* m_modeGroup = nullptr;
    QWidget* m_sequenceFields = nullptr;
    QWidget* m_prefixFields = nullptr;
    QWidget* m_findFields = nullptr;
    QLineEdit* m_prefix = nullptr;
    QCheckBox* m_includeDate = nullptr;
    QLineEdit* m_startAt = nullptr;
    QComboBox* m_digits = nullptr;
    QLineEdit* m_prefixText = nullptr;
    QLineEdit* m_suffixText = nullptr;
    QCheckBox* m_dateAfterSuffix = nullptr;
    QLineEdit* m_findText = nullptr;
    QLineEdit* m_replaceText = nullptr;
    QWidget* m_previewCard = nullptr;
    QVBoxLayout* m_previewRows = nullptr;
    QLabel* m_clashNote = nullptr;
    ProgressCancelRow* m_progressRow = nullptr;
};
