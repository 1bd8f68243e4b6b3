#pragma once

#include "Core/Models/JunkItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The kinds of data an application leaves in the user's folders. The raw values are part of
// the type's contract (they are what `fromRawValue` accepts).
enum class AppResidualType { mainApp, applicationSupport, caches, preferences, savedState, container, logs };

namespace AppResidualTypes {
QList<AppResidualType> allCases();
QString rawValue(AppResidualType type);
// Exact match only: no trimming, no case folding.
std::optional<AppResidualType> fromRawValue(const QString& rawValue);
QString titleKey(AppResidualType type);
QString localizedTitle(AppResidualType type);
QString systemImage(AppResidualType type);
} // namespace AppResidualTypes

// What the scan saw at a path, so a removal can tell that the entry is still the same one
// (not swapped for a link or another file) and that it lies in the folder it was found in,
// which is still the folder the scan saw.
struct AppScannedEntry {
    QString scanRoot;
    JunkItem::EntryType entryType = JunkItem::EntryType::regularFile;
    ScannedFileIdentity identity;
    ScannedFileIdentity scanRootIdentity;

    // lstat of `path` (and stat of `scanRoot`, as the removal opens it); nothing when either
    // is missing.
    static std::optional<AppScannedEntry> of(const QString& path, const QString& scanRoot);
    friend bool operator==(const AppScannedEntry&, const AppScannedEntry&) = default;
};

// One leftover file or folder of an application. `id` is its path.
struct AppResidualItem {
    QString id;
    QString path;
    QString name;
    qint64 size = 0;
    AppResidualType type = AppResidualType::applicationSupport;
    bool isSelected = true;
    AppScannedEntry entry;
    // The other listed applications whose names or ids lead to the same path; such a
    // leftover starts unticked.
    QStringList sharedWith;

    AppResidualItem() = default;
    AppResidualItem(const QString& path, const QString& name, qint64 size, AppResidualType type,
                    bool isSelected = true);

    friend bool operator==(const AppResidualItem&, const AppResidualItem&) = default;
};

// Where an application comes from, which decides how it is removed.
enum class AppSourceKind {
    desktopEntry,    // a launcher of the user's own; the entry goes to the Trash, with the
                     // program's own folder when the program lives in one of the user's
    appImage,        // a self-contained program file; it goes to the Trash with its launchers
    flatpak,         // uninstalled through Flatpak
    packageLauncher, // a launcher of the user's own over a program a package installed: only
                     // the launcher goes, the program and its settings stay
};

// One installed application as the uninstaller lists it. `id` is `appPath`.
struct InstalledAppItem {
    QString id;
    QString name;
    QString bundleFileName; // the file name without its extension
    QString version;
    std::optional<QString> bundleId; // desktop-file id or Flatpak id, case kept
    QString appPath;
    std::optional<QString> iconPath;
    QStringList aliases;
    qint64 mainSize = 0;
    QList<AppResidualItem> residuals;
    // Ships with the system or belongs to a package: never removed here.
    bool isSystemApp = false;

    AppSourceKind source = AppSourceKind::desktopEntry;
    QString packageName; // the owning package of a protected entry or of a launcher's program
    QString programPath; // the program it runs, for telling its processes
    // The folder in the user's home that holds the program and nothing of another
    // application's; it goes with the launcher. Empty: only the launcher goes.
    QString programFolder;
    qint64 programFolderSize = 0; // part of `mainSize`
    AppScannedEntry programFolderEntry;
    bool systemInstallation = false; // a Flatpak of the system installation
    QString flatpakRef;
    AppScannedEntry entry; // of `appPath`, for the removal's re-check

    InstalledAppItem() = default;
    InstalledAppItem(const QString& name, const QString& bundleFileName, const QString& version,
                     const std::optional<QString>& bundleId, const QString& appPath,
                     const std::optional<QString>& iconPath, const QStringList& aliases, qint64 mainSize,
                     const QList<AppResidualItem>& residuals, bool isSystemApp);

    qint64 residualSize() const;
    qint64 totalSize() const;

    friend bool operator==(const InstalledAppItem&, const InstalledAppItem&) = default;
};

// How the application itself left.
enum class AppRemovalKind { none, trashed, deleted, uninstalled };

// The outcome of one uninstall run.
struct AppUninstallResult {
    struct Failure {
        QString path;
        QString name;
        QString reason;
        // The stronger means the user may choose for it: deleting it for good (inside the
        // user's folders), the administrator helper (outside them, where the user may not
        // change it), or none (it changed since the scan, or nothing stronger applies).
        enum class Remedy { none, deletePermanently, administrator };
        Remedy remedy = Remedy::none;
        friend bool operator==(const Failure&, const Failure&) = default;
    };

    QString appName;
    std::optional<QString> appPath;
    bool mainAppDeleted = false;
    AppRemovalKind mainRemoval = AppRemovalKind::none;
    QList<AppResidualItem> deletedResiduals;
    QList<AppResidualItem> failedResiduals;
    qint64 totalFreedBytes = 0;
    std::optional<QString> errorMessage;
    // Every item that stayed, the application first when it stayed, with the reason.
    QList<Failure> failures;
    // Processes that would not quit.
    int survivingProcesses = 0;
    // The application was found running although the confirmation did not say so: nothing
    // was touched, and the user is asked again.
    bool stoppedBecauseRunning = false;
    // Only a launcher went: its program was not part of what the uninstaller could remove,
    // or stays installed with the package `keptPackage`.
    bool launcherOnly = false;
    QString keptPackage;
    // How the leftovers left: trashed or deleted.
    AppRemovalKind residualRemoval = AppRemovalKind::trashed;
};
