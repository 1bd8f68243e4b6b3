#pragma once

#include "Features/Organization/StartupItems/StartupItemScanner.h"
#include "Platform/Desktop/SystemdUserManager.h"
#include "Support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A user config folder and two system config folders below the test's own temporary home.
class StartupFixture {
public:
    // QTemporaryDir replaces the X's with a unique name and removes the folder together with the
    // fixture, so paths taken from it are valid only while the fixture lives.
    StartupFixture() : m_dir(TestEnvironment::home() + QStringLiteral("/startup-XXXXXX"))
    {
        QDir().mkpath(userAutostart());
        QDir().mkpath(path(QStringLiteral("etc1/autostart")));
        QDir().mkpath(path(QStringLiteral("etc2/autostart")));
        QDir().mkpath(path(QStringLiteral("config/systemd/user")));
    }

    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    QString userAutostart() const { return path(QStringLiteral("config/autostart")); }
    QString systemAutostart(int n = 1) const { return path(QStringLiteral("etc%1/autostart").arg(n)); }
    QString userUnits() const { return path(QStringLiteral("config/systemd/user")); }

    StartupItemRoots roots() const
    {
        // The fixture folder stands for the home: the autostart folder is reached from it.
        return {userAutostart(), {systemAutostart(1), systemAutostart(2)}, userUnits(), {}, m_dir.path()};
    }

    // Creates missing parent folders and replaces old content. A file that cannot be opened is
    // skipped without a report, so it shows up as missing later in the test.
    static void write(const QString& file, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(data);
    }
    // A missing file and an empty one both give an empty array; check existence separately where
    // that matters.
    static QByteArray read(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // `extra` follows the Exec line, so its keys belong to the same group unless it opens another
    // one.
    static QByteArray entry(const QByteArray& extra = {}, const QByteArray& exec = "/usr/bin/thing")
    {
        return "[Desktop Entry]\nType=Application\nExec=" + exec + "\n" + extra;
    }

private:
    QTemporaryDir m_dir;
};

// The user manager as tests set it up: its unit files and what it was asked to do.
class FakeSystemdUserManager : public SystemdUserManager {
public:
    bool reachable = true;
    QList<UnitFile> files;
    QStringList calls;
    // When not empty, enabling and disabling return this text and leave the states unchanged.
    QString failure;

    std::optional<QList<UnitFile>> listUnitFiles(const QStringList& states, const QStringList& patterns) override
    {
        // Recorded before the reachability check, so failed attempts count too. States and
        // patterns are only recorded; the returned list is not filtered by them.
        calls.append(QStringLiteral("list %1 %2").arg(states.join(QLatin1Char(',')), patterns.join(QLatin1Char(','))));
        if (!reachable)
            return std::nullopt;
        return files;
    }
    QString enableUnitFiles(const QStringList& names) override { return apply(QStringLiteral("enabled"), names); }
    QString disableUnitFiles(const QStringList& names) override { return apply(QStringLiteral("disabled"), names); }

private:
    QString apply(const QString& state, const QStringList& names)
    {
        calls.append(state + QLatin1Char(' ') + names.join(QLatin1Char(',')));
        if (!failure.isEmpty())
            return failure;
        // The list holds full paths while callers pass unit names, so the file names are compared.
        // Names without a match change nothing, and the empty string returned afterwards means
        // success.
        for (UnitFile& file : files)
            if (names.contains(QFileInfo(file.path).fileName()))
                file.state = state;
        return {};
    }
};
