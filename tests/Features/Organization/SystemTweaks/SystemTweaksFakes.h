/*
 * Stands in for the command runner and the rescue services behind SystemTweaksService, and bundles
 * them in a fixture that wires them into its Environment. A test sets the public fields, drives
 * the service, waits with settle() until its queue is empty and then inspects the recorded calls.
 * The runner answers a get from `values` first and `defaults` second, so a write shows up in the
 * next get unless `savesNothing` is on. Mutexes guard the call logs, so the service may call in
 * from another thread; change the plain fields only while the service is settled.
 */
#pragma once

#include "Features/Organization/SystemTweaks/GSettingsClient.h"
#include "Features/Organization/SystemTweaks/SystemRescueServices.h"
#include "Features/Organization/SystemTweaks/SystemTweaksService.h"
#include "Platform/Desktop/CommandRunner.h"
#include "Platform/Desktop/PowerInhibitor.h"
#include "Support/FakePowerInhibitor.h"
#include "Support/RealWait.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QTest>

#include <memory>

// A `gsettings` stand-in over an in-memory store. Records every argument list; a store that
// "saves nothing" accepts writes (exit 0, as the real program does) and keeps the old values.
class FakeGSettingsRunner : public CommandRunner {
public:
    // A key missing here makes `get` exit 1, even when `values` holds an entry for it.
    QHash<QString, QString> defaults; // "schema key" → GVariant text
    // Mutable because run() is const but still has to carry out writes. An id that is absent here
    // reads as its default.
    mutable QHash<QString, QString> values;
    QSet<QString> schemas;
    bool savesNothing = false;
    // Affects `gio` only; gsettings calls never look at it.
    bool launchSucceeds = true;

    Result run(const QString& program, const QStringList& arguments, int = 30000) const override
    {
        // Held for the whole call, so the log entry and the store change belong together.
        QMutexLocker lock(&m_mutex);
        // Logged before any check, so rejected calls are recorded too. The program sits at index
        // 0, which puts the verb at index 1 for writes().
        m_calls << (QStringList{program} + arguments);
        if (program == QLatin1String("gio"))
            return exited(launchSucceeds);
        if (program != QLatin1String("gsettings") || arguments.isEmpty())
            return exited(false);
        const QString verb = arguments[0];
        // Only the exit code tells whether a schema is installed; no keys are listed.
        if (verb == QLatin1String("list-keys"))
            return exited(arguments.size() == 2 && schemas.contains(arguments[1]));
        if (arguments.size() < 3 || !schemas.contains(arguments[1]))
            return exited(false);
        const QString id = arguments[1] + u' ' + arguments[2];
        // The newline imitates the real program's output, so the reader has to strip it.
        if (verb == QLatin1String("get"))
            return exited(defaults.contains(id), values.value(id, defaults.value(id)) + u'\n');
        // Verb, schema, key and value make four. A value split at a space would make five and end
        // in exit 1.
        if (verb == QLatin1String("set") && arguments.size() == 4) {
            if (!savesNothing)
                values[id] = arguments[3];
            return exited(true);
        }
        if (verb == QLatin1String("reset")) {
            if (!savesNothing)
                values.remove(id);
            return exited(true);
        }
        return exited(false);
    }

    QList<QStringList> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    // Only the writes ("set" and "reset"), which the tests care about most.
    QList<QStringList> writes() const
    {
        // calls() takes the lock and returns a copy, so the filtering runs unlocked; locking here
        // as well would deadlock on the non-recursive mutex.
        QList<QStringList> found;
        for (const QStringList& call : calls())
            if (call.size() > 1
                && (call[1] == QLatin1String("set") || call[1] == QLatin1String("reset")
                    || call[0] == QLatin1String("gio")))
                found << call;
        return found;
    }

    // Leaves out the shell keybindings schema; a test that wants shortcut badges adds it itself.
    void addDesktopSchemas()
    {
        for (const QString& chooser :
             {SystemTweaksService::gtk4FileChooserSchema(), SystemTweaksService::gtk3FileChooserSchema()}) {
            schemas << chooser;
            defaults[chooser + QStringLiteral(" show-hidden")] = QStringLiteral("false");
            defaults[chooser + QStringLiteral(" sort-directories-first")] = QStringLiteral("false");
        }
        schemas << SystemTweaksService::fileManagerSchema();
        defaults[SystemTweaksService::fileManagerSchema() + QStringLiteral(" always-use-location-entry")] =
            QStringLiteral("false");
        schemas << SystemTweaksService::screenshotSchema();
        defaults[SystemTweaksService::screenshotSchema() + QStringLiteral(" default-file-type")] =
            QStringLiteral("'png'");
        defaults[SystemTweaksService::screenshotSchema() + QStringLiteral(" auto-save-directory")] =
            QStringLiteral("''");
    }

private:
    static Result exited(bool success, const QString& output = {})
    {
        Result result;
        // Even a failure counts as started: it models a program that ran and exited 1, not one
        // that could not be launched.
        result.started = true;
        result.exitCode = success ? 0 : 1;
        result.standardOutput = output.toUtf8();
        return result;
    }

    mutable QMutex m_mutex;
    mutable QList<QStringList> m_calls;
};

class FakeRescueServices : public SystemRescueServices {
public:
    bool resolver = true;
    QString flushError;
    QStringList activeUnits;
    // Unit name to error text; a unit without an entry restarts without error.
    QHash<QString, QString> restartErrors;

    bool hasResolver() override { return resolver; }
    QString flushResolverCaches() override
    {
        QMutexLocker lock(&mutex);
        calls << QStringLiteral("flush");
        return flushError;
    }
    QStringList activeSoundUnits() override { return activeUnits; }
    QString restartUserUnit(const QString& unit) override
    {
        QMutexLocker lock(&mutex);
        calls << QStringLiteral("restart ") + unit;
        return restartErrors.value(unit);
    }

    QMutex mutex;
    QStringList calls;
};

// Shares its fakes with the service by pointer, so a test can change their behaviour after the
// service has been built.
struct TweaksFixture {
    std::shared_ptr<FakeGSettingsRunner> runner = std::make_shared<FakeGSettingsRunner>();
    std::shared_ptr<FakeRescueServices> rescue = std::make_shared<FakeRescueServices>();
    std::shared_ptr<FakePowerInhibitor> inhibitor = std::make_shared<FakePowerInhibitor>();
    int clipboardClears = 0;

    SystemTweaksService::Environment environment(const QString& home)
    {
        SystemTweaksService::Environment env;
        env.runner = runner;
        env.rescue = rescue;
        env.inhibitor = inhibitor;
        // Captures `this`, so the fixture must stay in place and outlive any service that uses
        // this environment.
        env.clearClipboard = [this] { ++clipboardClears; };
        env.applicationDirs = {home + QStringLiteral("/applications")};
        env.desktopDir = home + QStringLiteral("/Desktop");
        // The space shows whether a path stays one argument.
        env.downloadsDir = home + QStringLiteral("/My Downloads");
        env.picturesDir = home + QStringLiteral("/Pictures");
        return env;
    }
};

// Waits until every queued action of `service` has run and landed.
inline bool settle(const SystemTweaksService& service)
{
    return RealWait::until([&service] { return !service.hasQueuedActions(); });
}
