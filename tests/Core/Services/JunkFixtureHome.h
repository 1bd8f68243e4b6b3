#pragma once

#include "Core/Models/JunkItem.h"
#include "Core/Services/JunkEnvironment.h"
#include "Support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

// A throw-away home folder inside the test process's temporary home (the only place the
// removal guard allows), with helpers to lay out files.
class JunkFixtureHome {
public:
    JunkFixtureHome() : m_dir(TestEnvironment::home() + QStringLiteral("/junk-home-XXXXXX")) {}

    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    // The XDG folders at their defaults below the fixture.
    JunkEnvironment environment() const { return JunkEnvironment::forHome(root()); }

    // Writes `size` bytes; `ageHours` back-dates the modification time.
    void file(const QString& relative, qint64 size = 1, int ageHours = 72) const
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).path());
        QFile out(full);
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray(size, 'j'));
        out.close();
        age(relative, ageHours);
    }

    void age(const QString& relative, int hours) const
    {
        if (hours <= 0)
            return;
        const qint64 when = QDateTime::currentSecsSinceEpoch() - qint64(hours) * 3600;
        const timeval times[2]{{time_t(when), 0}, {time_t(when), 0}};
        ::lutimes(QFile::encodeName(path(relative)).constData(), times);
    }

    void folder(const QString& relative) const { QDir().mkpath(path(relative)); }

    void link(const QString& relative, const QString& target) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile::link(target, path(relative));
    }

    // Records the item's entry and its scan folder as they are now, as a scan does.
    static void recordAsScanned(JunkItem& item)
    {
        const QByteArray path = QFile::encodeName(item.id);
        const QByteArray root = QFile::encodeName(item.scanRoot);
        struct stat info {};
        if (::lstat(path.constData(), &info) == 0)
            item.identity = ScannedFileIdentity::fromStat(path, info);
        if (::stat(root.constData(), &info) == 0)
            item.scanRootIdentity = ScannedFileIdentity::fromStat(root, info);
    }

    bool exists(const QString& relative) const
    {
        struct stat info {};
        return ::lstat(QFile::encodeName(path(relative)).constData(), &info) == 0;
    }

private:
    QTemporaryDir m_dir;
};
