#pragma once

#include <QList>
#include <QString>

// File-manager settings as last read back or set. Extensions have no setting here (file
// managers of this desktop always show them), so that field stays false.
struct FileManagerTweaksState {
    bool showHiddenFiles = false;
    bool showFileExtensions = false;
    bool showPathInTitle = false;
    bool foldersOnTop = false;
    bool operator==(const FileManagerTweaksState&) const = default;
};

// Screen-capture settings: the file type and the folder, as a tag ("desktop", "downloads",
// "pictures"). The window shadow has no setting here and stays false.
struct ScreenshotTweaksState {
    bool disableShadow = false;
    QString format = QStringLiteral("png");
    QString location = QStringLiteral("desktop");
    bool operator==(const ScreenshotTweaksState&) const = default;
};

// How long keep-awake runs, in seconds; 0 runs until it is stopped.
enum class CaffeineDuration : int {
    fifteenMinutes = 900,
    thirtyMinutes = 1800,
    oneHour = 3600,
    twoHours = 7200,
    indefinite = 0,
};

namespace CaffeineDurations {
QList<CaffeineDuration> all();
QString titleKey(CaffeineDuration duration);
} // namespace CaffeineDurations

// "MM:SS" below an hour, "HH:MM:SS" from one hour on; hours never wrap into days. Negative
// values count as 0.
QString formattedSeconds(qint64 seconds);

// What this machine offers the tweaks, found once per refresh.
struct TweakAvailability {
    bool gtk4FileChooser = false;
    bool gtk3FileChooser = false;
    bool fileManagerPath = false; // the file manager's location-entry setting
    bool screenshot = false;      // the screenshot tool's settings
    bool resolver = false;        // systemd-resolved for the DNS flush
    QString settingsEntry;        // the desktop's settings application, empty when none
    struct Shortcut {
        QString combination; // as the desktop binds it, e.g. "Shift + Print"
        QString meaningKey;
    };
    QList<Shortcut> shortcuts;

    bool fileChooser() const { return gtk4FileChooser || gtk3FileChooser; }
    bool operator==(const TweakAvailability&) const = default;
};

inline bool operator==(const TweakAvailability::Shortcut& a, const TweakAvailability::Shortcut& b)
{
    return a.combination == b.combination && a.meaningKey == b.meaningKey;
}
