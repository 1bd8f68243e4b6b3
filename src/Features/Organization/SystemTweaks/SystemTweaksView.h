/*
 * Declares a widget that keeps pointers to its controls, so they can be refreshed in place rather
 * than recreated. The section builders hand back one widget each, while render takes no arguments
 * and so has to work from the service and the members held here. Control pointers start null and
 * the lists start empty, so building has to come before rendering.
 */
#pragma once

#include <QList>
#include <QWidget>

class JunkFeedbackCard;
class SystemTweaksService;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class TweakKeepAwakeRing;

// The system tweaks screen: status pills, the last action's banner, and five tabs (menu bar,
// keep-awake, file manager, screenshots, rescue) over the shared tweaks service. Controls only
// show what the service reports; a setting this desktop lacks is a disabled control with its
// reason.
class SystemTweaksView : public QWidget {
    Q_OBJECT
public:
    explicit SystemTweaksView(QWidget* parent = nullptr);
    // A bare nullptr as the sole argument matches both constructors equally and won't compile;
    // pass a typed pointer.
    SystemTweaksView(SystemTweaksService* service, QWidget* parent = nullptr);

    int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int index);

protected:
    // Qt calls this on each show, including when a minimised window is restored, so work done here
    // must bear repeating.
    void showEvent(QShowEvent* event) override;

private:
    // Copies share the same widgets, and destroying a row deletes none of them.
    struct SwitchRow {
        QCheckBox* toggle = nullptr;
        QLabel* icon = nullptr;
        QString symbol;
    };

    void build();
    QWidget* buildPills(QWidget* parent);
    QWidget* buildTabs(QWidget* parent);
    QWidget* buildMenuBarSection();
    QWidget* buildCaffeineSection();
    QWidget* buildFinderSection();
    QWidget* buildScreenshotSection();
    QWidget* buildRescueSection();
    // The double pointer lets it hand back a layout besides the returned widget.
    QWidget* sectionPage(const QString& titleKey, const QString& subtitleKey, QVBoxLayout** column);
    // The action takes no arguments, so it can't receive the toggle's new state.
    SwitchRow tweakRow(QWidget* parent, QVBoxLayout* layout, const QString& titleKey, const QString& subtitleKey,
                       const QString& symbol, const QString& name, void (SystemTweaksService::*action)());
    QLabel* noteLabel(const QString& key, QWidget* parent);
    void render();
    void renderSwitch(const SwitchRow& row, bool on, bool available);

    // Has no default initialiser, unlike the other pointers, so every constructor must set it.
    SystemTweaksService* m_service;
    int m_selectedTab = 0;
    QVBoxLayout* m_column = nullptr;
    QList<QLabel*> m_pillValues;
    QList<QLabel*> m_pillDots;
    JunkFeedbackCard* m_banner = nullptr;
    QButtonGroup* m_tabs = nullptr;
    QStackedWidget* m_sections = nullptr;
    // Keep-awake
    TweakKeepAwakeRing* m_ring = nullptr;
    QLabel* m_caffeineTitle = nullptr;
    QLabel* m_caffeineLine = nullptr;
    QPushButton* m_caffeineStop = nullptr;
    QList<QPushButton*> m_durationTiles;
    // Menu bar
    QPushButton* m_settingsLink = nullptr;
    QLabel* m_settingsMissing = nullptr;
    // File manager
    SwitchRow m_hiddenRow;
    SwitchRow m_pathRow;
    SwitchRow m_foldersRow;
    QPushButton* m_fileManagerReset = nullptr;
    QLabel* m_fileManagerNote = nullptr;
    // Screenshots
    QList<QPushButton*> m_formatButtons;
    QList<QPushButton*> m_locationButtons;
    QPushButton* m_screenshotReset = nullptr;
    QLabel* m_screenshotNote = nullptr;
    QWidget* m_shortcutsCard = nullptr;
    QWidget* m_shortcutsRow = nullptr;
    // Rescue
    QPushButton* m_dnsButton = nullptr;
    QLabel* m_dnsNote = nullptr;
    QPushButton* m_audioButton = nullptr;
    QPushButton* m_clipboardButton = nullptr;
};
