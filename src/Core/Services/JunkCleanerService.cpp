/*
 * Runs junk scans, cleanings and size measurements as queued jobs on a pool of one thread, and
 * remembers the picked folder in the settings. A scan resolves the environment on the worker and
 * hands it to JunkScanner; a cleaning passes its items one by one to JunkItemRemover and adds up
 * what each returns. Jobs report through their promise and, when given, a callback. The default
 * environment is process-wide, guarded by a mutex and read when a service is constructed, so it
 * has to be set before that.
 */
#include "Core/Services/JunkCleanerService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/DirectorySize.h"
#include "Core/Services/JunkItemRemover.h"
#include "Core/Services/JunkLocationTable.h"
#include "Core/Services/JunkScanner.h"
#include "Core/Services/SettingsStore.h"
#include "Core/Services/TrashMover.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <pwd.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <utility>

namespace {
// Futures carry progress as whole numbers, so a fraction 0…1 is spread over 0…1000: 0.25 is
// reported as 250.
constexpr int progressScale = 1000;

std::mutex& defaultEnvironmentMutex()
{
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static std::mutex mutex;
    return mutex;
}

JunkCleanerService::EnvironmentProvider& defaultEnvironmentSlot()
{
    static JunkCleanerService::EnvironmentProvider provider;
    return provider;
}

// Returns a copy made under the lock: a later setDefaultEnvironment changes the services made
// after it, not those that already hold their provider.
JunkCleanerService::EnvironmentProvider defaultEnvironment()
{
    std::lock_guard lock(defaultEnvironmentMutex());
    if (defaultEnvironmentSlot())
        return defaultEnvironmentSlot();
    return &JunkEnvironment::fromProcess;
}

template <typename T>
void setProgress(QPromise<T>& promise, double fraction, const QString& text)
{
    // The cast cuts off decimals, so adding 0.5 rounds to the nearest step: 2/3 gives 667.1…,
    // hence 667 rather than 666.
    promise.setProgressValueAndText(int(fraction * progressScale + 0.5), text);
}
} // namespace

JunkCleanerService::JunkCleanerService() : JunkCleanerService(defaultEnvironment()) {}

void JunkCleanerService::setDefaultEnvironment(EnvironmentProvider environment)
{
    std::lock_guard lock(defaultEnvironmentMutex());
    defaultEnvironmentSlot() = std::move(environment);
}

JunkCleanerService::JunkCleanerService(EnvironmentProvider environment, QList<JunkScanStep> steps)
    : m_environment(std::move(environment)), m_steps(std::move(steps))
{
    // One thread makes the jobs of a service take turns, so its cleaning never runs alongside its
    // own scan.
    m_pool.setMaxThreadCount(1);
}

JunkCleanerService::~JunkCleanerService()
{
    // Waits for the queued jobs as well as the running one and cancels none of them, so it can
    // block for as long as they take.
    m_pool.waitForDone();
}

QList<JunkScanStep> JunkCleanerService::defaultSteps()
{
    return JunkLocationTable::linuxSteps();
}

QFuture<JunkScanResult> JunkCleanerService::scanJunk(const std::optional<QString>& customFolderPath,
                                                     ScanProgress onProgress)
{
    // The job works on its own copies of the provider, steps and folder, and does not reach back
    // into the service's members.
    return QtConcurrent::run(&m_pool, [environment = m_environment, steps = m_steps, customFolderPath,
                                       onProgress = std::move(onProgress)](QPromise<JunkScanResult>& promise) {
        promise.setProgressRange(0, progressScale);
        // Resolved anew in each scan, on the worker, since it may read files and the password
        // database.
        const JunkEnvironment env = environment();
        auto report = [&promise, &onProgress](double fraction, const QString& text) {
            setProgress(promise, fraction, text);
            if (onProgress)
                onProgress(fraction, text);
        };
        JunkScanner scanner(
            env, steps, [&promise] { return promise.isCanceled(); }, report);
        std::optional<JunkScanResult> result;
        // Cleaned on both sides so that "/home/ann/" equals "/home/ann". The comparison is of text
        // only; links are not resolved.
        const QString folder = customFolderPath ? QDir::cleanPath(*customFolderPath) : QString();
        if (!customFolderPath || folder == QDir::cleanPath(env.home) || folder == QLatin1String("/"))
            result = scanner.scanFullSystem();
        else
            result = scanner.scanCustomFolder(folder);
        // Without a result the future ends with a result count of 0, which watchJunkJob reports as
        // interrupted.
        if (result)
            promise.addResult(std::move(*result));
    });
}

QFuture<JunkCleanResult> JunkCleanerService::cleanItems(const QList<JunkItem>& items, bool useTrashForFiles,
                                                        CleanProgress onProgress)
{
    return QtConcurrent::run(&m_pool, [environment = m_environment, items, useTrashForFiles,
                                       onProgress = std::move(onProgress)](QPromise<JunkCleanResult>& promise) {
        promise.setProgressRange(0, progressScale);
        JunkCleanResult result;
        // Reads `result` by reference, so each call passes on the bytes freed up to that moment.
        auto report = [&](double fraction, const QString& text, int number, int count) {
            setProgress(promise, fraction, text);
            if (onProgress)
                onProgress(fraction, text, result.freedBytes(), number, count);
        };
        const int total = int(items.size());
        // Filled only when files may go to the Trash and there is at least one item; otherwise the
        // environment is not even resolved.
        std::optional<TrashMover> trash;
        if (total > 0 && useTrashForFiles) {
            const JunkEnvironment env = environment();
            trash.emplace(env.dataHome + QStringLiteral("/Trash"), env.trashTopdirs);
        }
        for (int i = 0; i < total; ++i) {
            // Leaves without a result: items removed before the cancellation stay removed, but
            // their totals are not delivered.
            if (promise.isCanceled())
                return;
            const JunkItem& item = items.at(i);
            // Each item is reported twice: the third of four starts at 2/4 = 0.5 and ends at 3/4 =
            // 0.75.
            report(double(i) / total, item.name, i + 1, total);
            // True only when `useTrashForFiles` is set, and the loop runs only with items, so
            // `trash` holds a value wherever it is dereferenced below.
            const bool toTrash = useTrashForFiles && item.category == JunkCategoryType::leftoverInstallers;
            const JunkItemRemover::Result removal = JunkItemRemover::remove(item, toTrash ? &*trash : nullptr);
            // What really went, not what the scan measured earlier; the Trash keeps its bytes.
            result.cleanedBytes += removal.removedBytes;
            // Counted before the outcome is looked at, as a folder that failed halfway may still
            // have freed bytes.
            if (removal.movedToTrash)
                result.trashedBytes += removal.removedBytes;
            if (removal.outcome == JunkRemovalOutcome::removed) {
                ++result.successCount;
            } else {
                ++result.failedCount;
                result.failures.append({item.id, item.name, removal.outcome, removal.message});
            }
            // Comes after the totals are updated, so the freed bytes passed on include this item.
            report(double(i + 1) / total, item.name, i + 1, total);
        }
        // The only report an empty list gets, as item 0 of 0.
        report(1.0, AppLocalization::string(QStringLiteral("junk.clean.completed")), total, total);
        promise.addResult(std::move(result));
    });
}

QFuture<qint64> JunkCleanerService::calculateDirectorySize(const QString& path)
{
    // Shares the single thread, so it waits behind a scan or cleaning already queued.
    return QtConcurrent::run(&m_pool, [path] { return DirectorySize::calculateDirectorySize(path); });
}

QUrl JunkCleanerService::realUserHomeURL()
{
    QString login;
    QString accountHome;
    // The password database, not $HOME: a program started with another HOME (sudo, a
    // sandbox) still cleans the user's own home.
    if (const passwd* account = ::getpwuid(::getuid())) {
        // getpwuid returns storage that a later call may overwrite, so both strings are copied out
        // at once.
        login = QString::fromLocal8Bit(account->pw_name);
        accountHome = QFile::decodeName(account->pw_dir);
    }
    return QUrl::fromLocalFile(resolveRealHome(login, accountHome, QDir::homePath()));
}

QString JunkCleanerService::resolveRealHome(const QString& loginName, const QString& accountHome,
                                            const QString& processHome)
{
    // For example, "root" with "/root" and a process home of "/home/ann" gives "/home/ann", while
    // "ann" with an existing "/home/ann" gives that folder whatever the process home is.
    if (!loginName.isEmpty() && loginName != QLatin1String("root") && QDir::isAbsolutePath(accountHome)
        && QFileInfo::exists(accountHome))
        return QDir::cleanPath(accountHome);
    return QDir::cleanPath(processHome);
}

void JunkCleanerService::saveBookmark(const QString& folderPath)
{
    saveBookmark(folderPath, SettingsStore::shared());
}

std::optional<QString> JunkCleanerService::loadSavedBookmark()
{
    return loadSavedBookmark(SettingsStore::shared());
}

void JunkCleanerService::clearSavedBookmark()
{
    clearSavedBookmark(SettingsStore::shared());
}

void JunkCleanerService::saveBookmark(const QString& folderPath, SettingsStore& settings)
{
    // Empty when the path does not exist. Such a path, or one that is no folder, leaves the
    // earlier choice in place.
    const QString canonical = QFileInfo(folderPath).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir())
        return;
    settings.setString(bookmarkDefaultsKey(), canonical);
    settings.setString(bookmarkPathKey(), canonical);
}

std::optional<QString> JunkCleanerService::loadSavedBookmark(SettingsStore& settings)
{
    if (!settings.contains(bookmarkDefaultsKey()))
        return std::nullopt;
    const QString stored = settings.string(bookmarkDefaultsKey());
    const QString canonical = QFileInfo(stored).canonicalFilePath();
    // The stored entry is kept, so a folder that is missing for now, such as one on an unmounted
    // volume, is found again later.
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir())
        return std::nullopt;
    // The folder now resolves elsewhere (a link moved): keep the fresh location.
    if (canonical != stored)
        saveBookmark(canonical, settings);
    return canonical;
}

void JunkCleanerService::clearSavedBookmark(SettingsStore& settings)
{
    settings.remove(bookmarkDefaultsKey());
    settings.remove(bookmarkPathKey());
}
