#pragma once

#include "Support/TestEnvironment.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

// A throw-away folder inside the test process's temporary home (where removal is allowed),
// with helpers that lay out files by raw path bytes, so names need not be valid UTF-8.
class DiskFixture {
public:
    DiskFixture() : m_dir(TestEnvironment::home() + QStringLiteral("/disk-XXXXXX")) {}

    QString root() const { return m_dir.path(); }
    QByteArray nativeRoot() const { return QFile::encodeName(m_dir.path()); }
    QString path(const QString& relative) const { return root() + QLatin1Char('/') + relative; }
    QByteArray native(const QByteArray& relative) const { return nativeRoot() + '/' + relative; }

    // Writes `contents`; `ageDays` back-dates the modification time by whole days.
    void write(const QByteArray& relative, const QByteArray& contents, int ageDays = 0) const
    {
        makeParents(relative);
        const int fd = ::open(native(relative).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            [[maybe_unused]] const auto written = ::write(fd, contents.constData(), size_t(contents.size()));
            ::close(fd);
        }
        if (ageDays > 0)
            setAge(relative, qint64(ageDays) * 86400);
    }

    // A file of `size` bytes that takes no space (nothing written).
    void sparse(const QByteArray& relative, qint64 size) const
    {
        makeParents(relative);
        const int fd = ::open(native(relative).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            [[maybe_unused]] const int result = ::ftruncate(fd, off_t(size));
            ::close(fd);
        }
    }

    void setAge(const QByteArray& relative, qint64 seconds) const
    {
        const qint64 when = QDateTime::currentSecsSinceEpoch() - seconds;
        const timeval times[2]{{time_t(when), 0}, {time_t(when), 0}};
        ::lutimes(native(relative).constData(), times);
    }

    void makeParents(const QByteArray& relative) const
    {
        const qsizetype slash = relative.lastIndexOf('/');
        if (slash > 0)
            QDir().mkpath(QFile::decodeName(native(relative.left(slash))));
    }

    bool exists(const QByteArray& relative) const
    {
        struct stat info {};
        return ::lstat(native(relative).constData(), &info) == 0;
    }

private:
    QTemporaryDir m_dir;
};
