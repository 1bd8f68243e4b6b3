/*
 * Reads and changes desktop settings, runs rescue actions and keeps the display awake, and reports
 * through stateChanged and one feedback message. Actions that may block pass through a queue in
 * three stages: a prepare function looks at the current state, the Work it returns runs on a
 * single worker thread, and the Apply that Work returns stores the result in the members. One
 * action finishes before the next is prepared. Clipboard clearing and the keep-awake timer bypass
 * the queue and emit stateChanged themselves.
 */
#include "Features/Organization/SystemTweaks/SystemTweaksService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const QString showHiddenKey = QStringLiteral("show-hidden");
const QString foldersFirstKey = QStringLiteral("sort-directories-first");
const QString locationEntryKey = QStringLiteral("always-use-location-entry");
const QString captureTypeKey = QStringLiteral("default-file-type");
const QString captureFolderKey = QStringLiteral("auto-save-directory");

QString tweakText(const char* key)
{
    return AppLocalization::string(QString::fromLatin1(key));
}

QString cleanFolder(const QString& folder)
{
    // cleanPath() removes trailing and doubled slashes, so two spellings of one folder compare
    // equal.
    return folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}
} // namespace

SystemTweaksService::Environment SystemTweaksService::Environment::system()
{
    Environment env;
    env.runner = std::make_shared<ProcessCommandRunner>();
    env.rescue = std::make_shared<DBusSystemRescueServices>();
    env.inhibitor = std::make_shared<DBusPowerInhibitor>();
    env.clearClipboard = [] {
        // The clipboard belongs to the GUI thread, so this function must be called there and not
        // from a Work.
        if (auto* clipboard = QGuiApplication::clipboard()) {
            clipboard->clear(QClipboard::Clipboard);
            // Some platforms, such as X11, keep the marked text in a second buffer, which has to
            // be cleared separately.
            if (clipboard->supportsSelection())
                clipboard->clear(QClipboard::Selection);
        }
    };
    // The order is kept: the user's own applications folder comes before the system ones, and
    // probe() takes the first match.
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        env.applicationDirs << dir;
    env.desktopDir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    env.downloadsDir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    env.picturesDir = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return env;
}

SystemTweaksService::SystemTweaksService(Environment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)), m_settings(m_env.runner)
{
    m_worker.setMaxThreadCount(1);
    m_caffeineTimer.setInterval(1000);
    connect(&m_caffeineTimer, &QTimer::timeout, this, &SystemTweaksService::caffeineTick);
    // The hold ends with the program; the kernel would close logind's descriptor anyway, the
    // screen-saver cookie needs the call.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &SystemTweaksService::stopCaffeine);
    // Being first in the queue, the probe has filled m_availability before an action requested
    // right after construction is prepared.
    refreshAllStates();
}

SystemTweaksService::~SystemTweaksService()
{
    // Waiting actions are dropped, then the running one is waited for: a Work captures `this` and
    // uses m_env and m_settings until it returns.
    m_queue.clear();
    m_worker.waitForDone();
    if (m_env.inhibitor)
        m_env.inhibitor->release();
}

namespace {
// Lets finishSharedWork() see whether the shared service exists without creating it.
SystemTweaksService* sharedTweaksService = nullptr;
}

SystemTweaksService& SystemTweaksService::shared()
{
    // Never released: keep-awake and the last message outlive every screen.
    static auto* instance = sharedTweaksService = new SystemTweaksService(Environment::system());
    return *instance;
}

void SystemTweaksService::finishSharedWork()
{
    // When no screen has asked for the service there is nothing to wait for, and calling shared()
    // here would start a new probe.
    if (!sharedTweaksService)
        return;
    sharedTweaksService->m_queue.clear();
    sharedTweaksService->m_worker.waitForDone();
}

QStringList SystemTweaksService::settingsEntryNames()
{
    // The order is a preference: probe() takes the first name that is installed.
    return {QStringLiteral("org.gnome.Settings.desktop"), QStringLiteral("gnome-control-center.desktop"),
            QStringLiteral("systemsettings.desktop"),     QStringLiteral("xfce-settings-manager.desktop"),
            QStringLiteral("cinnamon-settings.desktop"),  QStringLiteral("mate-control-center.desktop"),
            QStringLiteral("lxqt-config.desktop")};
}

QString SystemTweaksService::shortcutText(const QString& accelerator)
{
    QStringList parts;
    QString rest = accelerator.trimmed();
    // Turns accelerator text into readable text: <Primary><Shift>Print gives the parts Ctrl, Shift
    // and Print, shown as Ctrl + Shift + Print.
    while (rest.startsWith(u'<')) {
        const qsizetype close = rest.indexOf(u'>');
        // Without a closing bracket the rest is no modifier; it is kept as it stands and added
        // below as the last part.
        if (close < 0)
            break;
        QString modifier = rest.mid(1, close - 1);
        if (modifier.compare(QLatin1String("Primary"), Qt::CaseInsensitive) == 0
            || modifier.compare(QLatin1String("Control"), Qt::CaseInsensitive) == 0)
            modifier = QStringLiteral("Ctrl");
        parts << modifier;
        rest = rest.mid(close + 1);
    }
    if (!rest.isEmpty())
        parts << rest;
    return parts.join(QLatin1String(" + "));
}

void SystemTweaksService::clearFeedback()
{
    // No signal without a message, so repeated calls cause no needless redraw.
    if (!m_feedback)
        return;
    m_feedback.reset();
    emit stateChanged();
}

void SystemTweaksService::setFeedback(const QString& text, bool failure)
{
    // Emits nothing itself. Inside an Apply the signal follows from runNext(); callers outside the
    // queue must emit stateChanged.
    m_feedback = Feedback{text, failure};
}

void SystemTweaksService::enqueue(bool busy, std::function<Work()> prepare)
{
    m_queue.push_back({busy, std::move(prepare)});
    // On an idle queue prepare runs right here, before enqueue() returns; otherwise it waits for
    // the actions ahead of it.
    runNext();
}

void SystemTweaksService::runNext()
{
    if (m_running || m_queue.empty())
        return;
    Action action = std::move(m_queue.front());
    m_queue.pop_front();
    // Prepared only now, not when queued, so it sees what the earlier actions stored. Two quick
    // toggles of a setting that is off therefore write on and then off, instead of on twice.
    Work work = action.prepare();
    // An empty Work means the action does not apply here, such as a missing schema. The state is
    // still announced and the queue moves on.
    if (!work) {
        emit stateChanged();
        runNext();
        return;
    }
    m_running = true;
    // Only actions queued as busy show as such; quick ones like toggles run without that signal.
    if (action.busy) {
        m_busy = true;
        emit stateChanged();
    }
    deliverResult(QtConcurrent::run(&m_worker, std::move(work)), this, [this](const Apply& apply) {
        // The flags are cleared after Apply and before the signal, so listeners see the finished
        // state. A listener may queue a new action at once; if that starts, the runNext() below
        // finds m_running set and returns.
        if (apply)
            apply();
        m_running = false;
        m_busy = false;
        emit stateChanged();
        runNext();
    });
}

QStringList SystemTweaksService::fileChooserSchemas() const
{
    // Reads m_availability, which an Apply writes, so it is called while preparing and the list is
    // handed to the Work as a copy.
    QStringList schemas;
    if (m_availability.gtk4FileChooser)
        schemas << gtk4FileChooserSchema();
    if (m_availability.gtk3FileChooser)
        schemas << gtk3FileChooserSchema();
    return schemas;
}

TweakAvailability SystemTweaksService::probe() const
{
    // Runs on the worker. It fills a local value and leaves m_availability to the Apply of
    // refreshAllStates().
    TweakAvailability found;
    found.gtk4FileChooser = m_settings.hasSchema(gtk4FileChooserSchema());
    found.gtk3FileChooser = m_settings.hasSchema(gtk3FileChooserSchema());
    found.fileManagerPath = m_settings.hasSchema(fileManagerSchema());
    found.screenshot = m_settings.hasSchema(screenshotSchema());
    found.resolver = m_env.rescue && m_env.rescue->hasResolver();
    // Names form the outer loop, so a preferred settings program in a later folder wins over a
    // less preferred one in the first folder.
    for (const QString& name : settingsEntryNames()) {
        for (const QString& dir : m_env.applicationDirs) {
            const QFileInfo entry(QDir(dir).filePath(name));
            if (entry.isFile()) {
                found.settingsEntry = entry.absoluteFilePath();
                break;
            }
        }
        // The inner break leaves only the folder loop; this one ends the search over the names.
        if (!found.settingsEntry.isEmpty())
            break;
    }
    if (m_settings.hasSchema(shellKeybindingsSchema())) {
        const QList<std::pair<QString, QString>> bindings = {
            {QStringLiteral("screenshot"), QStringLiteral("system-tweaks.shortcut-fullscreen")},
            {QStringLiteral("screenshot-window"), QStringLiteral("system-tweaks.shortcut-window")},
            {QStringLiteral("show-screenshot-ui"), QStringLiteral("system-tweaks.shortcut-toolbar")},
        };
        for (const auto& [key, meaning] : bindings) {
            const auto accelerators = m_settings.getStringList(shellKeybindingsSchema(), key);
            // A shortcut that is switched off has an empty list or an empty first entry and is
            // left out. Of several accelerators only the first is shown.
            if (accelerators && !accelerators->isEmpty() && !accelerators->constFirst().trimmed().isEmpty())
                found.shortcuts.append({shortcutText(accelerators->constFirst()), meaning});
        }
    }
    return found;
}

FileManagerTweaksState SystemTweaksService::readFileManager(const TweakAvailability& availability) const
{
    // Takes the availability as a parameter because it runs on the worker, where m_availability
    // must not be read. Keys that cannot be read count as off.
    FileManagerTweaksState state;
    // GTK 4's chooser when there is one: newer applications follow it.
    const QString chooser = availability.gtk4FileChooser   ? gtk4FileChooserSchema()
                            : availability.gtk3FileChooser ? gtk3FileChooserSchema()
                                                           : QString();
    if (!chooser.isEmpty()) {
        state.showHiddenFiles = m_settings.getBool(chooser, showHiddenKey).value_or(false);
        state.foldersOnTop = m_settings.getBool(chooser, foldersFirstKey).value_or(false);
    }
    if (availability.fileManagerPath)
        state.showPathInTitle = m_settings.getBool(fileManagerSchema(), locationEntryKey).value_or(false);
    return state;
}

QString SystemTweaksService::folderForLocation(const QString& tag) const
{
    const QString lower = tag.toLower();
    if (lower == QLatin1String("downloads"))
        return m_env.downloadsDir;
    if (lower == QLatin1String("pictures"))
        return m_env.picturesDir;
    // Any tag other than the two above means the desktop. The result is empty when the environment
    // has no such folder.
    return m_env.desktopDir;
}

QString SystemTweaksService::locationForFolder(const QString& folder) const
{
    // The stored folder may be a file URL, a path starting with ~ or a plain path; all are brought
    // to one form before comparing.
    QString path = folder.trimmed();
    if (path.startsWith(QLatin1String("file://")))
        path = QUrl(path).toLocalFile();
    else if (path == u'~' || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    path = cleanFolder(path);
    // The empty check keeps an unset folder from matching an unknown downloads folder, as both
    // would be empty.
    if (!path.isEmpty() && path == cleanFolder(m_env.downloadsDir))
        return QStringLiteral("downloads");
    if (!path.isEmpty() && path == cleanFolder(m_env.picturesDir))
        return QStringLiteral("pictures");
    // An unset folder and one that is none of the known places are both shown as the desktop.
    return QStringLiteral("desktop");
}

ScreenshotTweaksState SystemTweaksService::readScreenshot(const TweakAvailability& availability) const
{
    ScreenshotTweaksState state;
    // Without the schema the state keeps its defaults and no command is run.
    if (!availability.screenshot)
        return state;
    const QString format =
        m_settings.getString(screenshotSchema(), captureTypeKey).value_or(QString()).trimmed().toLower();
    // An empty stored type is shown as png, the same rule setScreenshotFormat() uses for its
    // read-back.
    state.format = format.isEmpty() ? QStringLiteral("png") : format;
    state.location = locationForFolder(m_settings.getString(screenshotSchema(), captureFolderKey).value_or(QString()));
    return state;
}

void SystemTweaksService::refreshAllStates()
{
    enqueue(false, [this]() -> Work {
        return [this]() -> Apply {
            // The probe goes first because both reads depend on which schemas it found. The three
            // results are stored together in one Apply, so listeners never see a new availability
            // with old values.
            const TweakAvailability availability = probe();
            const FileManagerTweaksState fileManager = readFileManager(availability);
            const ScreenshotTweaksState screenshot = readScreenshot(availability);
            return [this, availability, fileManager, screenshot] {
                m_availability = availability;
                m_probed = true;
                m_fileManager = fileManager;
                m_screenshot = screenshot;
            };
        };
    });
}

void SystemTweaksService::toggleFileChooserKey(const QString& key, bool FileManagerTweaksState::*field,
                                               const QString& onKey, const QString& offKey)
{
    enqueue(false, [this, key, field, onKey, offKey]() -> Work {
        const QStringList schemas = fileChooserSchemas();
        if (schemas.isEmpty())
            return {};
        // The new value is the opposite of the last state read, not of what the store holds at
        // this moment. The member is copied here because the Work may not read it.
        const bool value = !(m_fileManager.*field);
        const TweakAvailability availability = m_availability;
        return [this, schemas, key, value, field, onKey, offKey, availability]() -> Apply {
            bool saved = true;
            // Both choosers get the same value so that GTK 3 and GTK 4 applications agree. The
            // write stands before the && so that a failure on the first schema does not skip the
            // second.
            for (const QString& schema : schemas)
                saved = m_settings.setBool(schema, key, value) && saved;
            const FileManagerTweaksState readBack = readFileManager(availability);
            return [this, saved, readBack, value, field, onKey, offKey] {
                // Takes only the toggled field from what the store now says, so after a failed
                // write the switch shows the real value.
                m_fileManager.*field = readBack.*field;
                if (saved)
                    setFeedback(AppLocalization::string(value ? onKey : offKey), false);
                else
                    setFeedback(tweakText("system-tweaks.setting-failed"), true);
            };
        };
    });
}

void SystemTweaksService::toggleHiddenFiles()
{
    toggleFileChooserKey(showHiddenKey, &FileManagerTweaksState::showHiddenFiles,
                         QStringLiteral("system-tweaks.finder-hidden-shown"),
                         QStringLiteral("system-tweaks.finder-hidden-hidden"));
}

void SystemTweaksService::toggleFoldersOnTop()
{
    toggleFileChooserKey(foldersFirstKey, &FileManagerTweaksState::foldersOnTop,
                         QStringLiteral("system-tweaks.finder-folders-top-enabled"),
                         QStringLiteral("system-tweaks.finder-folders-top-disabled"));
}

void SystemTweaksService::togglePathInTitle()
{
    enqueue(false, [this]() -> Work {
        if (!m_availability.fileManagerPath)
            return {};
        const bool value = !m_fileManager.showPathInTitle;
        return [this, value]() -> Apply {
            const bool saved = m_settings.setBool(fileManagerSchema(), locationEntryKey, value);
            // setBool() tells only whether the write held; this read gets the value to show when
            // it did not.
            const auto readBack = m_settings.getBool(fileManagerSchema(), locationEntryKey);
            return [this, saved, value, readBack] {
                // When the key cannot be read, the last known value stays instead of turning into
                // off.
                if (readBack)
                    m_fileManager.showPathInTitle = *readBack;
                if (saved)
                    setFeedback(
                        tweakText(value ? "system-tweaks.finder-path-shown" : "system-tweaks.finder-path-hidden"),
                        false);
                else
                    setFeedback(tweakText("system-tweaks.setting-failed"), true);
            };
        };
    });
}

void SystemTweaksService::resetFileManagerDefaults()
{
    enqueue(true, [this]() -> Work {
        const QStringList schemas = fileChooserSchemas();
        const TweakAvailability availability = m_availability;
        // One of the two groups is enough to go on; the parts that are missing are skipped below.
        if (schemas.isEmpty() && !availability.fileManagerPath)
            return {};
        return [this, schemas, availability]() -> Apply {
            bool reset = true;
            for (const QString& schema : schemas) {
                // Each reset is called before its && so that one failure does not leave the
                // remaining keys untouched.
                reset = m_settings.reset(schema, showHiddenKey) && reset;
                reset = m_settings.reset(schema, foldersFirstKey) && reset;
            }
            if (availability.fileManagerPath)
                reset = m_settings.reset(fileManagerSchema(), locationEntryKey) && reset;
            // Defaults come from the schemas and may be on or off, so the state is read again and
            // not simply cleared.
            const FileManagerTweaksState readBack = readFileManager(availability);
            return [this, reset, readBack] {
                m_fileManager = readBack;
                setFeedback(tweakText(reset ? "system-tweaks.finder-reset-done" : "system-tweaks.reset-failed"),
                            !reset);
            };
        };
    });
}

void SystemTweaksService::setScreenshotFormat(const QString& format)
{
    const QString lower = format.toLower();
    // Refused before anything is queued, so this path has to emit stateChanged itself.
    if (lower != QLatin1String("png") && lower != QLatin1String("jpg")) {
        setFeedback(tweakText("system-tweaks.screenshot-format-refused"), true);
        emit stateChanged();
        return;
    }
    enqueue(false, [this, lower]() -> Work {
        if (!m_availability.screenshot)
            return {};
        return [this, lower]() -> Apply {
            const bool saved = m_settings.setString(screenshotSchema(), captureTypeKey, lower);
            // Read again so that the shown format follows the store even when the write did not
            // hold.
            const auto readBack = m_settings.getString(screenshotSchema(), captureTypeKey);
            return [this, saved, lower, readBack] {
                if (readBack)
                    m_screenshot.format =
                        readBack->trimmed().isEmpty() ? QStringLiteral("png") : readBack->trimmed().toLower();
                if (saved)
                    setFeedback(AppLocalization::format(QStringLiteral("system-tweaks.screenshot-format-changed"),
                                                        {lower.toUpper()}),
                                false);
                else
                    setFeedback(tweakText("system-tweaks.setting-failed"), true);
            };
        };
    });
}

void SystemTweaksService::setScreenshotLocation(const QString& tag)
{
    const QString lower = tag.toLower();
    enqueue(false, [this, lower]() -> Work {
        if (!m_availability.screenshot)
            return {};
        // Looked up before the Work starts: with no folder known for the tag the action ends here,
        // and an empty path is never written.
        const QString folder = folderForLocation(lower);
        if (folder.isEmpty())
            return {};
        return [this, lower, folder]() -> Apply {
            const bool saved = m_settings.setString(screenshotSchema(), captureFolderKey, folder);
            const auto readBack = m_settings.getString(screenshotSchema(), captureFolderKey);
            return [this, saved, lower, readBack] {
                // The shown location is worked out from the stored path, not from the requested
                // tag, so a failed write leaves the real place visible.
                if (readBack)
                    m_screenshot.location = locationForFolder(*readBack);
                if (!saved) {
                    setFeedback(tweakText("system-tweaks.setting-failed"), true);
                    return;
                }
                // The message names the requested place; tags other than the two listed share the
                // desktop label, matching folderForLocation().
                const QString labelKey =
                    lower == QLatin1String("downloads")  ? QStringLiteral("system-tweaks.screenshot-path-downloads")
                    : lower == QLatin1String("pictures") ? QStringLiteral("system-tweaks.screenshot-path-pictures")
                                                         : QStringLiteral("system-tweaks.screenshot-path-desktop");
                setFeedback(AppLocalization::format(QStringLiteral("system-tweaks.screenshot-location-changed"),
                                                    {AppLocalization::string(labelKey)}),
                            false);
            };
        };
    });
}

void SystemTweaksService::resetScreenshotDefaults()
{
    enqueue(true, [this]() -> Work {
        const TweakAvailability availability = m_availability;
        if (!availability.screenshot)
            return {};
        return [this, availability]() -> Apply {
            // Both keys are reset even when the first fails, and success needs both.
            bool reset = m_settings.reset(screenshotSchema(), captureTypeKey);
            reset = m_settings.reset(screenshotSchema(), captureFolderKey) && reset;
            const ScreenshotTweaksState readBack = readScreenshot(availability);
            return [this, reset, readBack] {
                m_screenshot = readBack;
                setFeedback(tweakText(reset ? "system-tweaks.screenshot-reset-done" : "system-tweaks.reset-failed"),
                            !reset);
            };
        };
    });
}

void SystemTweaksService::flushDNSCache()
{
    enqueue(true, [this]() -> Work {
        if (!m_availability.resolver || !m_env.rescue)
            return {};
        return [this]() -> Apply {
            // An empty string means the flush worked. The resolver's own error text is not passed
            // on; the user sees a fixed message.
            const bool flushed = m_env.rescue->flushResolverCaches().isEmpty();
            return [this, flushed] {
                setFeedback(tweakText(flushed ? "system-tweaks.rescue-dns-flushed" : "system-tweaks.rescue-dns-failed"),
                            !flushed);
            };
        };
    });
}

void SystemTweaksService::restartCoreAudio()
{
    enqueue(true, [this]() -> Work {
        if (!m_env.rescue)
            return {};
        return [this]() -> Apply {
            // Asked at the time of the action and not taken from the probe, because sound services
            // may have started or stopped since.
            const QStringList units = m_env.rescue->activeSoundUnits();
            // With no active unit nothing can be restarted, and that is reported as a failure.
            bool restarted = !units.isEmpty();
            for (const QString& unit : units)
                restarted = m_env.rescue->restartUserUnit(unit).isEmpty() && restarted;
            return [this, restarted] {
                setFeedback(
                    tweakText(restarted ? "system-tweaks.rescue-audio-reloaded" : "system-tweaks.rescue-audio-failed"),
                    !restarted);
            };
        };
    });
}

void SystemTweaksService::clearClipboard()
{
    // Called directly and not queued, because a Work would run it on the worker thread, away from
    // the GUI thread the clipboard needs.
    if (m_env.clearClipboard)
        m_env.clearClipboard();
    setFeedback(tweakText("system-tweaks.rescue-clipboard-cleared"), false);
    emit stateChanged();
}

void SystemTweaksService::openControlCenterSettings()
{
    enqueue(false, [this]() -> Work {
        // Copied while preparing, as the Work may not read m_availability.
        const QString entry = m_availability.settingsEntry;
        if (entry.isEmpty())
            return {};
        return [this, entry]() -> Apply {
            const bool launched =
                m_env.runner->run(QStringLiteral("gio"), {QStringLiteral("launch"), entry}).succeeded();
            return [this, launched] {
                // Opening says nothing when it worked; a failure is not left unsaid.
                if (!launched)
                    setFeedback(tweakText("system-tweaks.control-center-failed"), true);
            };
        };
    });
}

void SystemTweaksService::startCaffeine(CaffeineDuration duration)
{
    // Ends a running session first, which releases its hold and resets the countdown, so choosing
    // another duration neither stacks holds nor keeps the old remaining time.
    stopCaffeine();
    m_caffeineDuration = duration;
    if (!m_env.inhibitor || !m_env.inhibitor->acquire()) {
        // Without a hold the display would sleep anyway: the mode stays off and says why.
        setFeedback(tweakText("system-tweaks.caffeine-unavailable"), true);
        emit stateChanged();
        return;
    }
    // The enum's value is the length in seconds, as the timer ticks once a second.
    m_caffeineRemaining = int(duration);
    m_caffeineActive = true;
    // Without an end there is nothing to count down; the hold then lasts until stopCaffeine() or
    // the end of the program.
    if (duration != CaffeineDuration::indefinite)
        m_caffeineTimer.start();
    emit stateChanged();
}

void SystemTweaksService::stopCaffeine()
{
    m_caffeineTimer.stop();
    // Noted before the fields are cleared. It makes repeated calls silent, such as the one at the
    // start of startCaffeine() when nothing was running.
    const bool changed = m_caffeineActive || m_caffeineRemaining != 0;
    m_caffeineActive = false;
    m_caffeineRemaining = 0;
    // Does not depend on `changed`: a hold still open is given back even if the mode already
    // counts as off.
    if (m_env.inhibitor && m_env.inhibitor->isHeld())
        m_env.inhibitor->release();
    if (changed)
        emit stateChanged();
}

void SystemTweaksService::caffeineTick()
{
    if (!m_caffeineActive)
        return;
    // The last second ends the mode on this tick: from 3 the ticks lead to 2, then 1, and the
    // third one stops, so three seconds last three ticks.
    if (m_caffeineRemaining < 2) {
        stopCaffeine();
        // Set after stopCaffeine(), whose signal goes out before this message exists; the emit
        // below announces it.
        setFeedback(tweakText("system-tweaks.caffeine-expired"), false);
    } else {
        --m_caffeineRemaining;
    }
    emit stateChanged();
}
