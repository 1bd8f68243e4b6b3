/*
 * Carries the uninstaller engine's work off the GUI thread and brings its answers back. The public
 * calls wrap an engine call in a lambda and hand it to run(), which queues it in m_lane, catches
 * what it throws and passes the result to `done` or the reason to `failed`. The first piece of
 * work makes the engine, and later ones reuse it without a lock because the lane runs one piece at
 * a time. shared() picks between a service over the provider from setDefaultProvider() and one
 * common service over this machine.
 */
#include "Features/Organization/AppUninstaller/AppUninstallerService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ToolRun.h"

#include <mutex>
#include <utility>

namespace {
// Guards uninstallerProviderSlot(): read or replace the slot only while holding it.
std::mutex& uninstallerProviderMutex()
{
    static std::mutex mutex;
    return mutex;
}

AppUninstallerService::EngineProvider& uninstallerProviderSlot()
{
    static AppUninstallerService::EngineProvider provider;
    return provider;
}
} // namespace

// The provider is only stored here and first called in engine(), on a worker. An empty one would
// throw there and end the work as a failure.
AppUninstallerService::AppUninstallerService(EngineProvider provider) : m_provider(std::move(provider)) {}

// Every piece of work holds the service: when it goes, nothing of it runs any more.
AppUninstallerService::~AppUninstallerService() = default;

// Services that already exist keep their own copy of the provider; only later calls of shared()
// see the new one.
void AppUninstallerService::setDefaultProvider(EngineProvider provider)
{
    std::lock_guard lock(uninstallerProviderMutex());
    uninstallerProviderSlot() = std::move(provider);
}

// With a provider set, each call makes a new service with its own lane and engine, so the work of
// two such services is not ordered against each other.
std::shared_ptr<AppUninstallerService> AppUninstallerService::shared()
{
    EngineProvider provider;
    {
        std::lock_guard lock(uninstallerProviderMutex());
        provider = uninstallerProviderSlot();
    }
    if (provider)
        return std::make_shared<AppUninstallerService>(provider);
    // Held by the screens that use it; its thread ends once none does.
    static std::mutex mutex;
    // Weak, so that this static does not keep the service alive. The lock makes looking and
    // creating one step; without it two threads could both find nothing and make two services.
    static std::weak_ptr<AppUninstallerService> current;
    std::lock_guard lock(mutex);
    if (auto existing = current.lock())
        return existing;
    auto service = std::make_shared<AppUninstallerService>(&AppUninstallEngine::systemDependencies);
    current = service;
    return service;
}

// If the provider throws, m_engine stays empty and the next piece of work tries again.
std::shared_ptr<AppUninstallEngine> AppUninstallerService::engine()
{
    // Only work in the lane reaches this, one piece at a time.
    if (!m_engine)
        m_engine = std::make_shared<AppUninstallEngine>(m_provider());
    return m_engine;
}

namespace {

// What a piece of work ended with: its result, or why it stopped.
template <typename Result>
struct ServiceAttempt {
    std::optional<Result> result;
    QString failure;
};

QString interruptedText()
{
    return AppLocalization::string(QStringLiteral("junk.error.interrupted"));
}

} // namespace

template <typename Work, typename Done>
void AppUninstallerService::run(QObject* receiver, CancellationToken cancel, Work work, Done done, RemovalFailed failed)
{
    using Result = std::decay_t<std::invoke_result_t<Work&, AppUninstallEngine&>>;
    ToolRun::Options options;
    options.cancel = cancel;
    // Nothing is written or recorded: the run carries the work off the GUI thread.
    ToolRun::start(
        receiver, ToolEnvironment{}, std::move(options),
        WorkLane::ordered(m_lane,
                          [self = shared_from_this(), work = std::move(work)](const ToolRun::Context&) {
                              ServiceAttempt<Result> attempt;
                              try {
                                  attempt.result.emplace(work(*self->engine()));
                              } catch (const OperationCancelled&) {
                                  // Caught first and passed on, so that the handlers below cannot
                                  // turn a cancellation into a failure text.
                                  throw;
                              } catch (const std::exception& error) {
                                  attempt.failure = QString::fromUtf8(error.what());
                              } catch (...) {
                                  attempt.failure = interruptedText();
                              }
                              return attempt;
                          }),
        [done = std::move(done), failed = std::move(failed)](ToolRun::Outcome<ServiceAttempt<Result>> outcome) {
            // Two layers: the outer result is missing when the run ended without an attempt, the
            // inner one when the work threw.
            if (outcome.result && outcome.result->result)
                return done(*outcome.result->result);
            if (!failed)
                return;
            // An exception with an empty what() gets the general text too, so `failed` is not
            // called with an empty reason from here.
            failed(outcome.result && !outcome.result->failure.isEmpty() ? outcome.result->failure : interruptedText());
        });
}

void AppUninstallerService::getRunningAppIdentifiers(
    QObject* receiver, std::function<void(const AppProcessControl::RunningIdentifiers&)> done)
{
    run(
        receiver, {}, [](AppUninstallEngine& engine) { return engine.runningIdentifiers(); }, std::move(done));
}

void AppUninstallerService::scanInstalledApps(AppUninstallEngine::ScanProgress onProgress, CancellationToken token,
                                              QObject* receiver,
                                              std::function<void(const QList<InstalledAppItem>&)> done)
{
    run(
        receiver, token,
        [onProgress = std::move(onProgress), token](AppUninstallEngine& engine) {
            auto cancelled = [&token] { return token.isCancelled(); };
            QList<InstalledAppItem> apps = engine.scanInstalledApps(onProgress, cancelled);
            // Drops whatever list a cancelled scan returned, so that `done` cannot take a partial
            // list for the whole one.
            token.throwIfCancelled();
            return apps;
        },
        std::move(done));
}

void AppUninstallerService::isFlatpakPresent(QObject* receiver, std::function<void(bool)> done)
{
    run(
        receiver, {}, [](AppUninstallEngine& engine) { return engine.isFlatpakPresent(); }, std::move(done));
}

// The application and the ticked ids are captured by value, because the work may start long after
// the caller's references are gone. No token is taken, so a caller cannot cancel a removal through
// this call.
void AppUninstallerService::uninstall(const InstalledAppItem& app, const QSet<QString>& selectedResidualIds,
                                      AppUninstallEngine::StepProgress onProgress, bool quitConfirmed,
                                      QObject* receiver, RemovalDone done, RemovalFailed failed)
{
    run(
        receiver, {},
        [app, selectedResidualIds, onProgress = std::move(onProgress), quitConfirmed](AppUninstallEngine& engine) {
            return engine.uninstall(app, selectedResidualIds, onProgress, quitConfirmed);
        },
        std::move(done), std::move(failed));
}

// Waits in the same lane as uninstall() and works on a copy of the previous result, so the caller
// may drop its own meanwhile.
void AppUninstallerService::escalate(const InstalledAppItem& app, const AppUninstallResult& previous,
                                     AppUninstallEngine::Escalation mode, AppUninstallEngine::StepProgress onProgress,
                                     QObject* receiver, RemovalDone done, RemovalFailed failed)
{
    run(
        receiver, {},
        [app, previous, mode, onProgress = std::move(onProgress)](AppUninstallEngine& engine) {
            return engine.escalate(app, previous, mode, onProgress);
        },
        std::move(done), std::move(failed));
}
