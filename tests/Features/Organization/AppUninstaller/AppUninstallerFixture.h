/*
 * Builds a throwaway home folder on disk and fakes for what the uninstall engine reaches outside
 * itself, so that uninstall tests touch no real application. The home writes launchers, leftovers
 * and AppImage look-alikes and returns their full paths. Those paths go into catalogue records,
 * and uninstallerDependencies joins records, home and fakes into the set the engine takes. The
 * Flatpak and runner fakes note what they were asked, and a test reads that back through the
 * shared pointer it passed in.
 */
#pragma once

#include "Features/Organization/AppUninstaller/AppUninstallEngine.h"
#include "Core/Services/JunkEnvironment.h"
#include "Platform/Desktop/AppCatalogue.h"
#include "Platform/Desktop/CommandRunner.h"
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A fixture home inside the test process's temporary home, with the XDG folders at their
// defaults, and fakes for the catalogue, Flatpak and the privileged runner.
class UninstallerFixtureHome {
public:
    UninstallerFixtureHome() : m_dir(TestEnvironment::home() + QStringLiteral("/uninstall-home-XXXXXX")) {}

    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    JunkEnvironment environment() const { return JunkEnvironment::forHome(root()); }

    // Missing parent folders are made first, since opening a file for writing does not create
    // them. A second call for the same path replaces the contents.
    QString file(const QString& relative, qint64 size = 1) const
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).path());
        QFile out(full);
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray(size, 'u'));
        return full;
    }
    QString text(const QString& relative, const QByteArray& contents) const
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).path());
        QFile out(full);
        if (out.open(QIODevice::WriteOnly))
            out.write(contents);
        return full;
    }
    // A file that passes for an AppImage (ELF header with the type-2 magic).
    QString appImage(const QString& relative, qint64 size = 64) const
    {
        // The size must be at least 11, because the bytes up to index 10 are written below.
        QByteArray data(size, '\0');
        // Four bytes replace four, so the length stays as asked. The literal is in two parts
        // because the E would otherwise be read as another hex digit of the escape.
        data.replace(0, 4,
                     "\x7f"
                     "ELF");
        data[8] = 'A';
        data[9] = 'I';
        data[10] = 2;
        return text(relative, data);
    }
    // exists() follows links and is false for one whose target is gone. The second test makes such
    // a dangling link count as present.
    bool exists(const QString& full) const { return QFileInfo(full).exists() || QFileInfo(full).isSymLink(); }

private:
    // Removes the whole folder when the fixture goes, so anything still using the home has to be
    // destroyed earlier.
    QTemporaryDir m_dir;
};

class FixedAppCatalogue : public AppCatalogue {
public:
    explicit FixedAppCatalogue(QList<Record> records) : m_records(std::move(records)) {}
    // Gives the same records on each call and never asks the passed callback.
    QList<Record> applications(const std::function<bool()>& = {}) const override { return m_records; }

private:
    QList<Record> m_records;
};

class FakeFlatpaks : public FlatpakInstallations {
public:
    QList<App> apps;
    QString failure; // what uninstall answers; empty: success
    bool present = true;
    // Mutable because uninstall() is const in the interface yet has to note the ref it was given.
    mutable QStringList uninstalled;
    QList<App> installedApps() const override { return apps; }
    bool isPresent() const override { return present; }
    QString uninstall(const App& app) const override
    {
        uninstalled.append(app.ref);
        return failure;
    }
};

class RecordingRunner : public CommandRunner {
public:
    mutable QList<QStringList> calls; // program first, then the arguments
    QByteArray output;
    // Starts nothing: the call is noted and reported as started with exit code 0, so the caller
    // goes down its success path with the canned output.
    Result run(const QString& program, const QStringList& arguments, int = 30000) const override
    {
        calls.append(QStringList{program} + arguments);
        Result result;
        result.started = true;
        result.exitCode = 0;
        result.standardOutput = output;
        return result;
    }
};

// A launcher record of the user's own, as the catalogue gives it.
inline AppCatalogue::Record uninstallerRecord(const QString& name, const QString& path, qint64 size,
                                              const QString& appId = {})
{
    AppCatalogue::Record record;
    record.kind = AppCatalogue::Kind::desktopEntry;
    record.path = path;
    record.displayName = name;
    // Drops only the last suffix: "org.example.Big.desktop" becomes "org.example.Big".
    record.fileName = QFileInfo(path).completeBaseName();
    if (!appId.isEmpty())
        record.appId = appId;
    record.aliases = {name};
    // The size is taken from the caller and not from the file, so a record can claim megabytes for
    // a file of ten bytes.
    record.size = size;
    record.scanRoot = QFileInfo(path).path();
    return record;
}

inline AppUninstallEngine::Dependencies uninstallerDependencies(const UninstallerFixtureHome& home,
                                                                QList<AppCatalogue::Record> records,
                                                                std::shared_ptr<FakeFlatpaks> flatpaks = {},
                                                                std::shared_ptr<RecordingRunner> runner = {})
{
    AppUninstallEngine::Dependencies dependencies;
    dependencies.environment = home.environment();
    dependencies.catalogue = std::make_shared<FixedAppCatalogue>(std::move(records));
    // No process of the fixture's runs unless a test says so.
    dependencies.processes = std::make_shared<AppProcessControl>([] { return QList<AppProcessControl::Process>{}; }, 0);
    // A test that wants to look at the calls afterwards has to pass its own fake; the one made
    // here is reachable only through the dependencies.
    dependencies.flatpaks = flatpaks ? flatpaks : std::make_shared<FakeFlatpaks>();
    dependencies.privilegedRunner = runner ? runner : std::make_shared<RecordingRunner>();
    dependencies.helperPath = QStringLiteral("/usr/libexec/tolvane-remove-helper");
    return dependencies;
}
