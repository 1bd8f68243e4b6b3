#pragma once

#include "Core/Models/JunkCleanResult.h"
#include "Core/Models/JunkLocationRule.h"
#include "Core/Models/JunkScanResult.h"
#include "Core/Services/JunkEnvironment.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <optional>

class SettingsStore;

// The junk cleaner's engine: scans a home or a picked folder for junk and removes what the
// user confirmed. Its work runs one job at a time on its own thread; each call returns a
// future (progress 0…1000, cancellable between items). Callbacks are invoked on that thread.
// Never raises privileges and never runs another program.
class JunkCleanerService {
public:
    using ScanProgress = std::function<void(double fraction, const QString& status)>;
    using CleanProgress =
        std::function<void(double fraction, const QString& itemName, qint64 freedBytes, int itemNumber, int itemCount)>;
    using EnvironmentProvider = std::function<JunkEnvironment()>;

    // The real user's home and the freedesktop locations (or the default environment set
    // below).
    JunkCleanerService();
    // Another home and location table (tests, other layouts).
    explicit JunkCleanerService(EnvironmentProvider environment, QList<JunkScanStep> steps = defaultSteps());
    ~JunkCleanerService();

    JunkCleanerService(const JunkCleanerService&) = delete;
    JunkCleanerService& operator=(const JunkCleanerService&) = delete;

    // The whole-home pipeline without a folder, or when the folder is the home or "/";
    // any other folder gets the free walk. A cancelled scan yields no result.
    QFuture<JunkScanResult> scanJunk(const std::optional<QString>& customFolderPath = std::nullopt,
                                     ScanProgress onProgress = {});
    // Removes the items in order (installer images go to the Trash when `useTrashForFiles`);
    // stops before the next item once cancelled.
    QFuture<JunkCleanResult> cleanItems(const QList<JunkItem>& items, bool useTrashForFiles,
                                        CleanProgress onProgress = {});
    QFuture<qint64> calculateDirectorySize(const QString& path);

    static QList<JunkScanStep> defaultSteps();
    // The environment of services made without one; empty restores the process's own. Tests
    // confine every screen's service to a fixture home with it.
    static void setDefaultEnvironment(EnvironmentProvider environment);

    // The user's home from the password database; the process's home for root or an
    // unknown user, or when that folder does not exist.
    static QUrl realUserHomeURL();
    static QString resolveRealHome(const QString& loginName, const QString& accountHome, const QString& processHome);

    // The folder last picked, kept as its path under both keys.
    static QString bookmarkDefaultsKey() { return QStringLiteral("authorized_mac_cleaner_bookmark_data"); }
    static QString bookmarkPathKey() { return QStringLiteral("authorized_mac_cleaner_bookmark_path"); }
    static void saveBookmark(const QString& folderPath);
    static std::optional<QString> loadSavedBookmark();
    static void clearSavedBookmark();
    static void saveBookmark(const QString& folderPath, SettingsStore& settings);
    static std::optional<QString> loadSavedBookmark(SettingsStore& settings);
    static void clearSavedBookmark(SettingsStore& settings);

private:
    EnvironmentProvider m_environment;
    QList<JunkScanStep> m_steps;
    QThreadPool m_pool;
};
