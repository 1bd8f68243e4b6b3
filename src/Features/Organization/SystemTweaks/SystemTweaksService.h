#pragma once

#include "Features/Organization/SystemTweaks/GSettingsClient.h"
#include "Platform/Desktop/PowerInhibitor.h"
#include "Features/Organization/SystemTweaks/SystemRescueServices.h"
#include "Features/Organization/SystemTweaks/SystemTweaksState.h"
#include "Platform/Desktop/CommandRunner.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// Everything the system tweaks tool reads and changes: file-manager and screen-capture
// settings, rescue actions and keep-awake. One instance serves the screen and outlives it.
// Actions queue and run one at a time off the GUI thread; each takes the state it changes when
// its turn comes, so two quick flips of one switch end where the user left it. A change counts
// only when it could be read back; a failure says so in the feedback.
class SystemTweaksService : public QObject {
    Q_OBJECT
public:
    struct Environment {
        std::shared_ptr<CommandRunner> runner;
        std::shared_ptr<SystemRescueServices> rescue;
        std::shared_ptr<PowerInhibitor> inhibitor;
        std::function<void()> clearClipboard;
        QStringList applicationDirs; // where desktop entries lie, in lookup order
        QString desktopDir;
        QString downloadsDir;
        QString picturesDir;

        // This machine: gsettings, the system and session buses, the real folders.
        static Environment system();
    };

    struct Feedback {
        QString text;
        bool failure = false;
        bool operator==(const Feedback&) const = default;
    };

    explicit SystemTweaksService(Environment environment, QObject* parent = nullptr);
    ~SystemTweaksService() override;

    // The instance the screen uses, made on first use and kept until the process ends.
    static SystemTweaksService& shared();
    // Waits for the shared service's running probe or change and drops what is queued: called
    // before the application object goes, whose teardown closes the D-Bus connections that a
    // probe may still be using.
    static void finishSharedWork();

    bool isCaffeineActive() const { return m_caffeineActive; }
    qint64 caffeineRemainingSeconds() const { return m_caffeineRemaining; }
    CaffeineDuration caffeineSelectedDuration() const { return m_caffeineDuration; }
    bool isCaffeineTimerRunning() const { return m_caffeineTimer.isActive(); }
    const FileManagerTweaksState& fileManagerState() const { return m_fileManager; }
    const ScreenshotTweaksState& screenshotState() const { return m_screenshot; }
    const TweakAvailability& availability() const { return m_availability; }
    // Until the first refresh has landed nothing is known to be available.
    bool hasProbed() const { return m_probed; }
    bool isExecutingAction() const { return m_busy; }
    bool hasQueuedActions() const { return m_running || !m_queue.empty(); }
    const std::optional<Feedback>& actionFeedback() const { return m_feedback; }
    void clearFeedback();

    // Reads availability and every setting back.
    void refreshAllStates();

    void toggleHiddenFiles();
    void togglePathInTitle();
    void toggleFoldersOnTop();
    void resetFileManagerDefaults();
    void setScreenshotFormat(const QString& format);
    void setScreenshotLocation(const QString& tag);
    void resetScreenshotDefaults();

    void flushDNSCache();
    void restartCoreAudio();
    void clearClipboard();
    void openControlCenterSettings();

    void startCaffeine(CaffeineDuration duration);
    void stopCaffeine();
    // One second of a timed keep-awake; the timer calls it (tests call it directly).
    void caffeineTick();

    // The folder a location tag stands for, and the tag a folder reads back as.
    QString folderForLocation(const QString& tag) const;
    QString locationForFolder(const QString& folder) const;

    static QString gtk4FileChooserSchema() { return QStringLiteral("org.gtk.gtk4.Settings.FileChooser"); }
    static QString gtk3FileChooserSchema() { return QStringLiteral("org.gtk.Settings.FileChooser"); }
    static QString fileManagerSchema() { return QStringLiteral("org.gnome.nautilus.preferences"); }
    static QString screenshotSchema() { return QStringLiteral("org.gnome.gnome-screenshot"); }
    static QString shellKeybindingsSchema() { return QStringLiteral("org.gnome.shell.keybindings"); }
    // Desktop entries of the settings applications this tool knows, in preference order.
    static QStringList settingsEntryNames();
    // "<Shift>Print" as "Shift + Print".
    static QString shortcutText(const QString& accelerator);

signals:
    void stateChanged();

private:
    // Runs on the worker; returns what to apply on the GUI thread.
    using Apply = std::function<void()>;
    using Work = std::function<Apply()>;
    struct Action {
        bool busy = false;
        // Runs on the GUI thread when the action's turn comes.
        std::function<Work()> prepare;
    };

    void enqueue(bool busy, std::function<Work()> prepare);
    void runNext();
    void setFeedback(const QString& text, bool failure);
    void toggleFileChooserKey(const QString& key, bool FileManagerTweaksState::*field, const QString& onKey,
                              const QString& offKey);
    FileManagerTweaksState readFileManager(const TweakAvailability& availability) const;
    ScreenshotTweaksState readScreenshot(const TweakAvailability& availability) const;
    TweakAvailability probe() const;
    QStringList fileChooserSchemas() const;

    Environment m_env;
    GSettingsClient m_settings;
    QThreadPool m_worker;
    std::deque<Action> m_queue;
    bool m_running = false;
    bool m_busy = false;
    bool m_probed = false;
    TweakAvailability m_availability;
    FileManagerTweaksState m_fileManager;
    ScreenshotTweaksState m_screenshot;
    std::optional<Feedback> m_feedback;

    bool m_caffeineActive = false;
    qint64 m_caffeineRemaining = 0;
    CaffeineDuration m_caffeineDuration = CaffeineDuration::indefinite;
    QTimer m_caffeineTimer;
};
