#pragma once

#include "Support/TestEnvironment.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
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

// Runs `work` on a thread of its own that cannot read past permissions: root's override of
// them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) is dropped for that thread alone, so a folder
// of mode 0 is unreadable there as it is for any user. Capabilities are per thread on Linux.
inline void runWithoutPermissionOverride(const std::function<void()>& work)
{
    std::thread thread([&work] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capget, &header, data) == 0) {
            for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
                data[cap / 32].effective &= ~(1u << (cap % 32));
            ::syscall(SYS_capset, &header, data);
        }
        work();
    });
    thread.join();
}
