#pragma once

#include "Shared/Components/ToolScreen.h"

#include <QHash>
#include <QString>

class JunkFeedbackCard;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class StartupItemsScreenModel;

// The startup items screen: what starts with the session, a count with a tip, a filter and a
// search, and one switch per row. The model holds the state and runs the work; this draws it.
class StartupItemsView : public ToolScreenView<StartupItemsScreenModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit StartupItemsView(StartupItemsScreenModel* model = nullptr, QWidget* parent = nullptr);

    // The row switch of an item, by its id.
    QCheckBox* rowSwitch(const QString& itemId) const { return m_switches.value(itemId); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build() override;
    QWidget* buildSummary(QWidget* parent);
    QWidget* buildFilterBar(QWidget* parent);
    void render() override;
    void renderRows();

    bool m_loadedOnce = false;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_loadingCard = nullptr;
    QWidget* m_summary = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_tip = nullptr;
    QLabel* m_unitsNote = nullptr;
    QPushButton* m_rescan = nullptr;
    JunkFeedbackCard* m_feedback = nullptr;
    QWidget* m_filterBar = nullptr;
    QButtonGroup* m_filters = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QHash<QString, QCheckBox*> m_switches;
};
