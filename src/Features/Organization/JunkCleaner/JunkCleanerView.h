#pragma once

#include "Shared/Components/JunkCleanConfirmationDialog.h"
#include "Shared/Components/ToolScreen.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class JunkActionBar;
class JunkActivitySpinner;
class JunkCleanerScreenModel;
class JunkFeedbackCard;
class JunkGroupCard;
class JunkPressableArea;
class QLabel;
class QMenu;
class QProgressBar;
class QVBoxLayout;

// The junk cleaner screen: scans the whole home by itself when first shown, or a folder the
// user picks, lists what it found by category with safety badges, and cleans the selection
// after a confirmation that can list every path. The model holds all state and runs the
// jobs; this widget draws it.
class JunkCleanerView : public ToolScreenView<JunkCleanerScreenModel> {
    Q_OBJECT
public:
    // Asks the user for a folder; an empty text means cancelled.
    using FolderPicker = std::function<QString(QWidget* parent)>;

    explicit JunkCleanerView(QWidget* parent = nullptr);
    // A model of the caller's (tests) and a folder picker (default: the desktop's dialog).
    JunkCleanerView(JunkCleanerScreenModel* model, FolderPicker picker, QWidget* parent = nullptr);

    // The scope menu's folder entry.
    void pickFolder();
    JunkCleanConfirmationDialog* confirmationDialog() const { return m_dialog; }
    QMenu* scopeMenu() const { return m_scopeMenu; }
    JunkGroupCard* groupCard(const QString& groupId) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build() override;
    QWidget* buildScopeCard();
    QWidget* buildScanningCard();
    QWidget* buildCleaningCard();
    QWidget* buildSummary();
    QWidget* buildToolbar();
    void render() override;
    void renderScope();
    void renderGroups();
    void syncDialog();

    FolderPicker m_folderPicker;
    QPointer<JunkCleanConfirmationDialog> m_dialog;
    int m_shownGeneration = -1;

    QVBoxLayout* m_column = nullptr;
    QLabel* m_scopeIcon = nullptr;
    QLabel* m_scopeTitle = nullptr;
    QLabel* m_scopeBadge = nullptr;
    QLabel* m_scopeDescription = nullptr;
    JunkPressableArea* m_scopeMenuButton = nullptr;
    QLabel* m_scopeMenuText = nullptr;
    QMenu* m_scopeMenu = nullptr;
    JunkPressableArea* m_startButton = nullptr;
    QLabel* m_startText = nullptr;

    QWidget* m_scanningCard = nullptr;
    QLabel* m_scanStatus = nullptr;
    QLabel* m_scanPercent = nullptr;
    QProgressBar* m_scanBar = nullptr;

    QWidget* m_cleaningCard = nullptr;
    QLabel* m_cleanPercent = nullptr;
    QProgressBar* m_cleanBar = nullptr;
    QLabel* m_cleanItem = nullptr;
    QLabel* m_cleanFreed = nullptr;

    QWidget* m_resultSection = nullptr;
    QLabel* m_totalValue = nullptr;
    QLabel* m_totalSubtitle = nullptr;
    QLabel* m_safeValue = nullptr;
    QLabel* m_reviewValue = nullptr;
    JunkPressableArea* m_selectAll = nullptr;
    JunkPressableArea* m_selectRecommended = nullptr;
    JunkPressableArea* m_selectNone = nullptr;
    JunkPressableArea* m_expandAll = nullptr;
    QLabel* m_expandAllIcon = nullptr;
    QLabel* m_expandAllText = nullptr;
    QLabel* m_selectionSummary = nullptr;
    QVBoxLayout* m_groupsLayout = nullptr;
    QWidget* m_emptyCard = nullptr;
    QList<JunkGroupCard*> m_cards;
    JunkActionBar* m_actionBar = nullptr;

    JunkFeedbackCard* m_successCard = nullptr;
    JunkFeedbackCard* m_errorCard = nullptr;
};
