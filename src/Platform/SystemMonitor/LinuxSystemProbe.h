#pragma once

#include "Platform/SystemMonitor/SystemProbe.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

#include <sys/types.h>

// Reads the machine from /proc and /sys below a root folder ("/" for this machine; tests
// pass a small fixture tree laid out the same way). Only reads; every failed read gives an
// absent or empty reading.
class LinuxSystemProbe : public SystemProbe {
public:
    // Which files may stay open between samples: only those of procfs, which read current at
    // every read, or (a test's look-alike tree, written in place) those of any file system.
    enum class FileKeeping { ProcFileSystemOnly, AnyFileSystem };

    // At most this many process stat files stay open between samples, and this many files of
    // the whole machine (meminfo, stat): a few hundred descriptors at most, whatever the number
    // of processes, so the program never nears its descriptor limit nor numbers past select()'s.
    static constexpr qsizetype kMaxKeptStatFiles = 256;
    static constexpr qsizetype kMaxKeptFiles = 16;

    // `applicationDirs` are the folders searched for desktop files; empty means the XDG
    // data folders of this machine (below `root` when it is not "/").
    explicit LinuxSystemProbe(const QString& root = QStringLiteral("/"), const QStringList& applicationDirs = {},
                              FileKeeping keeping = FileKeeping::ProcFileSystemOnly);
    ~LinuxSystemProbe() override;
    LinuxSystemProbe(const LinuxSystemProbe&) = delete;
    LinuxSystemProbe& operator=(const LinuxSystemProbe&) = delete;

    std::optional<MemoryReading> memory() const override;
    std::optional<CpuTicks> cpuTicks() const override;
    std::optional<QList<InterfaceCounters>> interfaceCounters() const override;
    QString defaultRouteInterface() const override;
    std::optional<QList<InterfaceAddress>> interfaceAddresses() const override;
    std::optional<double> uptimeSeconds() const override;
    ThermalState thermalState() const override;
    std::optional<PowerReading> battery() const override;
    std::optional<DiskSpace> diskSpace(const QString& path) const override;
    std::optional<DiskSpace> diskUsage(const QString& path) const override;
    HardwareReading hardware() const override;
    QList<ProcessReading> processes() const override;
    std::optional<DesktopApplication> desktopApplication(const QString& applicationId) const override;
    void releaseKeptFiles() const override;

    // Who a process is, for telling the processes of one application: its owner, its program
    // and the AppImage it was started from ($APPIMAGE).
    struct ProcessIdentity {
        qint32 pid = 0;
        uid_t uid = 0;
        QString executable;
        QString appImage;
        QString applicationId;
    };
    // The processes of user `uid`, in ascending identifier order; only those can be asked to quit.
    QList<ProcessIdentity> processIdentities(uid_t uid) const;

    // The desktop-file id of a systemd application unit ("app-gnome-firefox\x2desr-4242.scope"
    // gives "firefox-esr"); empty when the unit is not an application unit.
    static QString applicationIdFromUnit(const QString& unitName);
    // The application id of a process from the text of its /proc/<pid>/cgroup file.
    static QString applicationIdFromCgroup(const QByteArray& cgroupText);

private:
    QString path(const QString& relative) const;
    // Whether the open file `fd` may stay open between samples (see FileKeeping).
    bool mayKeep(int fd) const;

    // A /proc file of the whole machine that comes whole in one read (at most `limit` bytes),
    // read at every sample: on procfs an open file gives its current content at every read from
    // the start, so it stays open and one read takes the place of open, read, read and close. A
    // fixture's plain files are opened every time (a test may replace them).
    QByteArray readKept(const QString& file, qsizetype limit = 16384) const;

    // What the sampler keeps of each process between samples. Its open stat file, read again from
    // the start each sample: on procfs an open stat file always reads its process's current state
    // (and fails once it has gone), and one read costs a third of open, read and close. At most
    // kMaxKeptStatFiles processes have one: those read while a place was free (a place frees when
    // its process ends or the files are released). Every process is read at every sample, so which
    // ones hold the places changes nothing of the cost, and moving a place would cost an open and
    // a close. And what its name and application need beyond its stat line (the program path of
    // a cut name, the cgroup), so a sample of thousands of processes reads one file each:
    // refreshed when the identifier is reused (another start time) and after a while (a launcher
    // moves a new process into its application's scope).
    struct KnownProcess {
        int statFd = -1;
        quint64 seenInSample = 0;
        bool hasExtras = false;
        QByteArray startTime;
        QByteArray rawName; // as the stat line gives it
        QString name;
        QString applicationId;
        qint64 readAtMs = 0;
    };
    mutable QMutex m_knownLock;
    // Guarded by m_knownLock.
    mutable QHash<qint32, KnownProcess> m_known;
    mutable quint64 m_sample = 0;
    mutable qsizetype m_openStatFds = 0;
    // The processes the last sample read, and the identifier the kernel had given out last
    // before it listed them (-1: unknown). Guarded by m_knownLock.
    mutable QList<qint32> m_listedPids;
    mutable qint64 m_lastAllocatedPid = -1;
    mutable QMutex m_keptLock;
    mutable QHash<QByteArray, int> m_keptFiles;

    QString m_root;
    QStringList m_applicationDirs;
    FileKeeping m_keeping;
    long m_clockTicksPerSecond;
    long m_pageSize;
};
