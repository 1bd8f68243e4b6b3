// The cost of a language switch: the settings write, the new window content and its first
// render, as the user sees it.
#include "BenchScratch.h"
#include "TolvaneApp.h"

#include "Core/Services/SettingsStore.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The application is built, shown and settled before the loop, so start-up stays out of the figure
// and an iteration holds just the setting write, the events it causes and one render.
void languageSwitch(benchmark::State& state)
{
    QTemporaryDir dir;
    TolvaneApp tolvane(dir.filePath(QStringLiteral("history.sqlite")));
    tolvane.show();
    QApplication::processEvents();
    const QString languages[] = {QStringLiteral("en"), QStringLiteral("zh-Hans")};
    int i = 0;
    for (auto _ : state) {
        // The index alternates 0, 1, 0, so a run writes en, zh-Hans, en: after the first write,
        // the value always differs from the one before it.
        SettingsStore::shared().setString(QStringLiteral("app.language"), languages[i++ % 2]);
        QApplication::processEvents();
        // grab() paints the window into a pixmap at once, so the render is counted without waiting
        // for a paint event.
        benchmark::DoNotOptimize(tolvane.window()->grab());
    }
}
BENCHMARK(languageSwitch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void languageSwitchOnAllTools(benchmark::State& state)
{
    QTemporaryDir dir;
    // Stored before the application is constructed, so the setting is already there when the
    // window is first built.
    SettingsStore::shared().setString(QStringLiteral("mac.selected.destination"), QStringLiteral("allTools"));
    TolvaneApp tolvane(dir.filePath(QStringLiteral("history.sqlite")));
    tolvane.show();
    QApplication::processEvents();
    const QString languages[] = {QStringLiteral("en"), QStringLiteral("zh-Hant")};
    int i = 0;
    for (auto _ : state) {
        SettingsStore::shared().setString(QStringLiteral("app.language"), languages[i++ % 2]);
        QApplication::processEvents();
        benchmark::DoNotOptimize(tolvane.window()->grab());
    }
    // The shared store outlives this function, and the entry would otherwise carry over into
    // whatever runs next in the process.
    SettingsStore::shared().remove(QStringLiteral("mac.selected.destination"));
}
BENCHMARK(languageSwitchOnAllTools)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    BenchScratch scratch;
    QTemporaryDir home;
    // Both variables must be set before anything resolves a settings or data path, so they come
    // ahead of the application object.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    TolvaneApp::applyLightAppearance(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
