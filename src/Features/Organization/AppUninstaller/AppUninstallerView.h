#pragma once

#include "Shared/Components/ToolScreen.h"
#include "Shared/Components/JunkCleanConfirmationDialog.h"

#include <QPointer>

class AppUninstallerScreenModel;
class AppUninstallProgressOverlay;
class AppUninstallResultModal;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The app uninstaller screen: the list of applications with their leftovers, the search,
// the order and the totals; the confirmations, the progress overlay and the result modal.
// It draws its model's state and hands every action to the model.
class AppUninstallerView : public ToolScreenView<AppUninstallerScreenModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit AppUninstallerView(AppUninstallerScreenModel* model = nullptr, QWidget* parent = nullptr);

    JunkCleanConfirmationDialog* openConfirmation() const { return m_confirmation; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build() override;
    QWidget* buildSummary(QWidget* parent);
    void render() override;
    void renderList();
    void syncDialogs();

    bool m_loadedOnce = false;
    QString m_listSignature;
    QWidget* m_loadingCard = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QWidget* m_summary = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_flatpakNote = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_sort = nullptr;
    QPushButton* m_refresh = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    AppUninstallProgressOverlay* m_overlay = nullptr;
    AppUninstallResultModal* m_resultModal = nullptr;
    bool m_resultShown = false;
    QPointer<JunkCleanConfirmationDialog> m_confirmation;
    int m_confirmationKind = 0; // 0 none, 1 removal, 2 deletion, 3 administrator
};
