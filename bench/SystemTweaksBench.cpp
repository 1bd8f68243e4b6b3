// The system tweaks' appear-time read-back (one gsettings process per key) beside one
// `gsettings list-recursively` per schema, on schemas compiled into a private folder and a
// key-file store of the benchmark's own.
#include "BenchScratch.h"
#include "Features/Organization/SystemTweaks/SystemTweaksService.h"
#include "Platform/Desktop/CommandRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
// Nothing on the buses is touched: the benchmark measures the settings reads only.
class IdleRescue : public SystemRescueServices {
public:
    // Fixed answers: no resolver, no sound units, and empty strings from both actions.
    bool hasResolver() override { return false; }
    QString flushResolverCaches() override { return {}; }
    QStringList activeSoundUnits() override { return {}; }
    QString restartUserUnit(const QString&) override { return {}; }
};

class IdleInhibitor : public PowerInhibitor {
public:
    // Refuses to acquire, which agrees with isHeld() staying false.
    bool acquire() override { return false; }
    void release() override {}
    bool isHeld() const override { return false; }
};

// Sorts its own copy, so the caller's order stays. The list must not be empty. An even count gives
// the upper of the two middle values: with 10 runs, index 5, the sixth smallest.
double medianMs(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    BenchScratch scratch;
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1, so the medians have at least one
    // value.
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    QTemporaryDir root;
    const QString schemas = root.filePath("schemas");
    QDir().mkpath(schemas);
    if (!QFile::copy(QStringLiteral(TOLVANE_SOURCE_DIR "/tests/Support/tolvane-tweaks-test.gschema.xml"),
                     schemas + "/tolvane-tweaks-test.gschema.xml")
        || QProcess::execute("glib-compile-schemas", {schemas}) != 0) {
        std::fprintf(stderr, "cannot compile the benchmark's schemas\n");
        return 1;
    }
    // Child processes inherit these variables, so they are set before the first service or
    // gsettings process starts. The keyfile backend stores its settings below XDG_CONFIG_HOME,
    // here inside the temporary folder.
    qputenv("GSETTINGS_SCHEMA_DIR", QFile::encodeName(schemas));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(root.filePath("no-data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath("config")));
    qputenv("GSETTINGS_BACKEND", "keyfile");

    std::vector<double> refresh;
    for (int i = 0; i < runs; ++i) {
        // A new service for each run, so no run can reuse state held by an earlier one.
        SystemTweaksService::Environment env;
        env.runner = std::make_shared<ProcessCommandRunner>();
        env.rescue = std::make_shared<IdleRescue>();
        env.inhibitor = std::make_shared<IdleInhibitor>();
        env.desktopDir = root.filePath("Desktop");
        env.downloadsDir = root.filePath("Downloads");
        env.picturesDir = root.filePath("Pictures");
        QElapsedTimer timer;
        timer.start();
        // Built after the timer starts, so work done or queued by the constructor counts.
        SystemTweaksService service(env);
        QEventLoop loop;
        // The signal may come while reads are still queued; the loop ends at the first one that
        // finds the queue empty.
        QObject::connect(&service, &SystemTweaksService::stateChanged, &loop, [&] {
            if (!service.hasQueuedActions())
                loop.quit();
        });
        // With nothing queued the loop is skipped, as it might otherwise wait for a signal that
        // never comes.
        if (service.hasQueuedActions())
            loop.exec();
        // Taken while the service still exists, so its destruction is not measured.
        refresh.push_back(timer.nsecsElapsed() / 1e6);
    }

    const QStringList schemaIds = {SystemTweaksService::gtk4FileChooserSchema(),
                                   SystemTweaksService::gtk3FileChooserSchema(),
                                   SystemTweaksService::fileManagerSchema(), SystemTweaksService::screenshotSchema(),
                                   SystemTweaksService::shellKeybindingsSchema()};
    std::vector<double> listing;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        for (const QString& schema : schemaIds) {
            // This process hides the vector of the same name inside the loop body; the push_back
            // after the loop reaches the vector again.
            QProcess listing;
            listing.setStandardOutputFile(QProcess::nullDevice());
            listing.setStandardErrorFile(QProcess::nullDevice());
            listing.start("gsettings", {"list-recursively", schema});
            // Waits before the next schema starts, so the listings run one after another and their
            // times add up.
            listing.waitForFinished();
        }
        listing.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("refresh, one process per key: median %.1f ms over %d runs\n", medianMs(refresh), runs);
    std::printf("gsettings list-recursively, one per schema (%lld schemas): median %.1f ms\n",
                static_cast<long long>(schemaIds.size()), medianMs(listing));
    // Above 1 the refresh is the slower side: medians of 90 ms and 60 ms would print 1.50.
    std::printf("ratio: %.2f\n", medianMs(refresh) / medianMs(listing));
    return 0;
}
