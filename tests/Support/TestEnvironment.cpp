/*
 * Gives the test process a temporary home and puts shared state back to known values.
 * `isolateHome` has to come first, because it stores the path that `home` returns and that the
 * junk cleaner and uninstaller set up in `resetSharedState` work in. That path lives in one
 * function-local static, empty until then.
 */
#include "Support/TestEnvironment.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Localization/QtTranslations.h"
#include "Features/Organization/AppUninstaller/AppUninstallerService.h"
#include "Core/Services/JunkCleanerService.h"
#include "Core/Services/AppInformation.h"
#include "Core/Services/SettingsStore.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace {
QString& homePath()
{
    static QString path;
    return path;
}
} // namespace

void TestEnvironment::isolateHome()
{
    // `mkdtemp` replaces the six X's in place and so needs a writable buffer, hence
    // `templ.data()`.
    std::string templ = (std::filesystem::temp_directory_path() / "tolvane-test-XXXXXX").string();
    char* made = ::mkdtemp(templ.data());
    // Without a temporary folder the tests would go on in the real home, so the process stops
    // here.
    if (!made)
        std::abort();
    // The final 1 in each call overwrites a value inherited from the caller's environment. The
    // runtime folder gets mode 0700 because the XDG specification demands access for the owner
    // alone.
    const std::string home = made;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    ::mkdir((home + "/runtime").c_str(), 0700);
    homePath() = QString::fromStdString(home);
    QStandardPaths::setTestModeEnabled(true);
}

QString TestEnvironment::home()
{
    return homePath();
}

void TestEnvironment::useLanguage(const QString& code)
{
    // Lasts until `resetSharedState` removes the key.
    SettingsStore::shared().setString(QStringLiteral("app.language"), code);
}

void TestEnvironment::resetSharedState()
{
    SettingsStore& settings = SettingsStore::shared();
    // The keys are removed, not set to a default, so nothing stays stored from the previous test.
    for (const QString& key : {QStringLiteral("app.language"), QStringLiteral("app.interface.text.size"),
                               QStringLiteral("mac.selected.destination")})
        settings.remove(key);
    AppLocalization::setTableRoot(QStringLiteral(":/i18n"));
    AppLocalization::setLookupObserver({});
    // A junk cleaner built the way the window builds it scans the temporary home, never the
    // account's own.
    JunkCleanerService::setDefaultEnvironment([] { return JunkEnvironment::forHome(TestEnvironment::home()); });
    // So is an uninstaller: its launchers, AppImages and leftovers are those of the temporary
    // home; no package database, Flatpak installation or process is consulted.
    AppUninstallerService::setDefaultProvider([] {
        // Built inside the lambda, so the home is read when the provider is called, not when it is
        // registered.
        AppUninstallEngine::Dependencies dependencies;
        dependencies.environment = JunkEnvironment::forHome(TestEnvironment::home());
        // Derived from the environment assigned just above, which therefore has to be filled in
        // first.
        auto folders =
            LinuxAppCatalogue::Folders::forHome(dependencies.environment.home, dependencies.environment.dataHome);
        folders.dataDirs.clear();
        folders.appImageFolders = {dependencies.environment.home + QStringLiteral("/Applications")};
        dependencies.catalogue = std::make_shared<LinuxAppCatalogue>(folders, nullptr, nullptr);
        dependencies.processes =
            std::make_shared<AppProcessControl>([] { return QList<AppProcessControl::Process>{}; }, 0);
        return dependencies;
    });
    auto info = std::make_unique<FixedAppInformation>();
    info->fixedPreferredLanguages = {QStringLiteral("en-US")};
    AppInformation::setCurrent(std::move(info));
    // Qt's own texts and the default locale back to the default language.
    QtTranslations::apply();
}
