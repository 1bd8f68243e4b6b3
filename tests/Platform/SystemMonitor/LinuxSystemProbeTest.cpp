/*
 * Drives LinuxSystemProbe in two ways: against a written tree of /proc, /sys and /etc files with
 * exact expected readings, and against the running machine, where child processes are started,
 * replaced and killed between samples. The same probe is often asked again after its files
 * changed, because it keeps state from one sample to the next and must still report current
 * values. The last tests count open descriptors to check how many files it holds and that it lets
 * them go. Tests that start children must kill and reap them, or they would linger in /proc.
 */
#include "Platform/SystemMonitor/LinuxSystemProbe.h"

#include "FixtureTree.h"
#include "Support/OpenFiles.h"
#include "Support/RealWait.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// A complete meminfo for tests that need a valid one. Almost all rows have different figures, so a
// value taken from the wrong row shows up. Sizes are in kB of 1024 bytes: MemTotal becomes
// 1024000000 bytes.
const QByteArray kMeminfo = "MemTotal:        1000000 kB\n"
                            "MemFree:          200000 kB\n"
                            "MemAvailable:     600000 kB\n"
                            "Buffers:           10000 kB\n"
                            "Cached:           300000 kB\n"
                            "Inactive:         250000 kB\n"
                            "SReclaimable:      50000 kB\n"
                            "SUnreclaim:        20000 kB\n"
                            "KernelStack:        5000 kB\n"
                            "PageTables:         5000 kB\n"
                            "Zswap:             30000 kB\n";

TEST(LinuxSystemProbeTest, MeminfoVariants)
{
    FixtureTree tree;
    // Declared after the tree and so destroyed before it, while the folder still exists. The one
    // probe is kept through each rewrite of the file, so it has to read the new content.
    LinuxSystemProbe probe(tree.root());
    EXPECT_FALSE(probe.memory()) << "no file";

    tree.write(QStringLiteral("/proc/meminfo"), kMeminfo);
    auto reading = probe.memory();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->total, 1000000ULL * 1024);
    // value_or turns an absent value into 0, which fails the comparison instead of reading an
    // empty optional.
    EXPECT_EQ(reading->available.value_or(0), 600000ULL * 1024);
    EXPECT_EQ(reading->compressed, 30000ULL * 1024);
    EXPECT_EQ(reading->unreclaimableSlab, 20000ULL * 1024);

    // Older kernels have neither MemAvailable nor Zswap.
    tree.write(QStringLiteral("/proc/meminfo"), "MemTotal: 1000 kB\nMemFree: 100 kB\nCached: 300 kB\n");
    reading = probe.memory();
    ASSERT_TRUE(reading);
    // A missing MemAvailable stays distinguishable from zero, whereas a missing Zswap simply
    // counts as 0.
    EXPECT_FALSE(reading->available);
    EXPECT_EQ(reading->compressed, 0u);

    tree.write(QStringLiteral("/proc/meminfo"), "MemTotal: lots\nnonsense\n");
    EXPECT_FALSE(probe.memory());
    tree.write(QStringLiteral("/proc/meminfo"), "MemTotal: 0 kB\nMemFree: 0 kB\n");
    EXPECT_FALSE(probe.memory()) << "a zero total is no reading";
}

TEST(LinuxSystemProbeTest, MeminfoLinesCountByNameAndUnit)
{
    FixtureTree tree;
    const LinuxSystemProbe probe(tree.root());
    // Each line bends the format in one way. MemFree comes twice, and the malformed first value
    // must not block the good second one. The Inactive figure is 2 to the power 64, one more than
    // an unsigned 64-bit number can hold, and the final line has no newline.
    tree.write(QStringLiteral("/proc/meminfo"), "MemTotal:\t2048 KB\r\n"
                                                "MemFree:   12abc kB\n"
                                                "MemFree:     100 kB\n"
                                                "Cached:        7\n"
                                                "Buffers:       5 MB\n"
                                                "  MemAvailable : 300 kB\n"
                                                "Inactive: 18446744073709551616 kB\n"
                                                "a line without a colon\n"
                                                "SUnreclaim: 40 kB");
    const auto reading = probe.memory();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->total, 2048ULL * 1024) << "tabs, a carriage return and the unit in capitals";
    EXPECT_EQ(reading->free, 100ULL * 1024) << "a value that is no number is passed over";
    EXPECT_EQ(reading->cached, 7u) << "no unit: bytes";
    EXPECT_EQ(reading->buffers, 5u) << "only kB scales";
    EXPECT_EQ(reading->available.value_or(0), 300ULL * 1024);
    EXPECT_EQ(reading->inactive, 0u) << "beyond 64 bits is no number";
    EXPECT_EQ(reading->unreclaimableSlab, 40ULL * 1024) << "the last line needs no line end";
}

TEST(LinuxSystemProbeTest, ProcessorAndMemoryOfThisMachineStayCurrentSampleAfterSample)
{
    // Without a root argument the probe reads the real /proc.
    const LinuxSystemProbe probe;
    const auto before = probe.cpuTicks();
    ASSERT_TRUE(before);
    const auto memory = probe.memory();
    ASSERT_TRUE(memory);
    const timespec start = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return ts;
    }();
    // Spins until this process has used 100 ms of processor time; elapsed time would not do, since
    // a waiting process adds no ticks. The nanosecond difference may be negative and the seconds
    // make up for it: from 1.9 s to 2.0 s gives 1000000000 - 900000000 = 100000000.
    for (timespec now = start;
         (now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec) < 100000000LL;)
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    for (int sample = 0; sample < 3; ++sample) {
        const auto after = probe.cpuTicks();
        ASSERT_TRUE(after) << sample;
        // The busy time is summed because the work may be booked under any of the three. Each
        // sample is compared with the first one, so a probe that repeats its first content fails.
        EXPECT_GT(after->user + after->nice + after->system, before->user + before->nice + before->system) << sample;
        const auto again = probe.memory();
        ASSERT_TRUE(again) << sample;
        EXPECT_EQ(again->total, memory->total) << sample;
    }
}

TEST(LinuxSystemProbeTest, CpuTicksFoldInterruptsAndWaits)
{
    FixtureTree tree;
    LinuxSystemProbe probe(tree.root());
    EXPECT_FALSE(probe.cpuTicks());
    // The columns are user, nice, system, idle, iowait, irq, softirq and steal. The cpu0 line
    // below has other numbers, so reading it instead of the total would show.
    tree.write(QStringLiteral("/proc/stat"), "cpu  100 20 30 400 50 6 7 8 0 0\ncpu0 1 2 3 4 5 6 7 8 0 0\n");
    const auto ticks = probe.cpuTicks();
    ASSERT_TRUE(ticks);
    EXPECT_EQ(ticks->user, 100u);
    EXPECT_EQ(ticks->nice, 20u);
    // Interrupt and steal time count as system: 30 + 6 + 7 + 8 = 51.
    EXPECT_EQ(ticks->system, 30u + 6 + 7 + 8);
    // Waiting for input and output counts as idle: 400 + 50 = 450.
    EXPECT_EQ(ticks->idle, 400u + 50);
    tree.write(QStringLiteral("/proc/stat"), "intr 1 2 3\n");
    EXPECT_FALSE(probe.cpuTicks());
}

TEST(LinuxSystemProbeTest, ProcessStatNameMayHoldParenthesesAndSpaces)
{
    FixtureTree tree;
    // Page size and tick rate differ between machines, so the expected values are computed from
    // the running one.
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    // utime 150 and stime 50 ticks; rss 1000 pages.
    const QByteArray tail = " S 1 1 1 0 -1 0 0 0 0 0 150 50 0 0 20 0 1 0 100 4096 1000 0 0 0\n";
    // The name runs from the first opening parenthesis to the last closing one; stopping at the
    // first closing one would cut it to "evil" and shift the fields after it.
    tree.write(QStringLiteral("/proc/42/stat"), "42 (evil) (name)" + tail);
    tree.write(QStringLiteral("/proc/42/cgroup"),
               "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox\\x2desr-4242.scope\n");
    tree.write(QStringLiteral("/proc/7/stat"), "7 (plain)" + tail);
    tree.write(QStringLiteral("/proc/9/stat"), "9 (truncated"); // vanished while read
    // A well-formed line under a folder whose name is not a number: it must be left out because of
    // the folder, as its content gives no reason to.
    tree.write(QStringLiteral("/proc/self/stat"), "1 (self)" + tail);
    tree.write(QStringLiteral("/proc/meminfo"), kMeminfo);

    const QList<SystemProbe::ProcessReading> processes = LinuxSystemProbe(tree.root()).processes();
    // Two of the four folders count: the truncated line and /proc/self are dropped.
    ASSERT_EQ(processes.size(), 2);
    // Ordered by number, although 42 was written first and sorts before 7 as text.
    EXPECT_EQ(processes.at(0).pid, 7);
    EXPECT_EQ(processes.at(1).pid, 42);
    EXPECT_EQ(processes.at(1).name, QStringLiteral("evil) (name"));
    EXPECT_EQ(processes.at(1).residentBytes, 1000LL * pageSize);
    // 150 + 50 = 200 ticks; at 100 ticks a second each is 10000000 ns, which makes two seconds.
    EXPECT_EQ(processes.at(1).cpuTimeNs, 200ULL * (1000000000ULL / quint64(ticksPerSecond)));
    // systemd writes a hyphen inside a name as \x2d, so the escape has to be undone after the unit
    // is split at its real hyphens.
    EXPECT_EQ(processes.at(1).applicationId, QStringLiteral("firefox-esr"));
    // Process 7 has no cgroup file, which leaves the identifier empty but keeps the process in the
    // list.
    EXPECT_TRUE(processes.at(0).applicationId.isEmpty());
}

// Thousands of processes are sampled every 1.5 s: a known process's cgroup is not read again,
// but an identifier reused by a new process (another start time) is.
TEST(LinuxSystemProbeTest, AProcessCgroupIsReadOnceAndAgainForAReusedIdentifier)
{
    FixtureTree tree;
    const LinuxSystemProbe probe(tree.root());
    // Everything but the start time is fixed, so that field alone tells one holder of identifier
    // 42 from the next.
    const auto stat = [](const char* startTime) {
        return QByteArray("42 (editor) S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 ") + startTime + " 4096 10 0 0 0\n";
    };
    const auto scope = [](const char* app) {
        return QByteArray("0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-") + app + "-7.scope\n";
    };
    tree.write(QStringLiteral("/proc/42/stat"), stat("100"));
    tree.write(QStringLiteral("/proc/42/cgroup"), scope("gedit"));
    ASSERT_EQ(probe.processes().size(), 1);
    // With the file gone, a second read could not find gedit; the answer below has to come from
    // what the probe remembered.
    ASSERT_TRUE(QFile::remove(tree.root() + QStringLiteral("/proc/42/cgroup")));
    QList<SystemProbe::ProcessReading> readings = probe.processes();
    ASSERT_EQ(readings.size(), 1);
    EXPECT_EQ(readings.first().applicationId, QStringLiteral("gedit"));

    // Same identifier and same name, but a start time of 900 instead of 100: the remembered
    // application must be dropped and the new cgroup read.
    tree.write(QStringLiteral("/proc/42/stat"), stat("900"));
    tree.write(QStringLiteral("/proc/42/cgroup"), scope("vlc"));
    readings = probe.processes();
    ASSERT_EQ(readings.size(), 1);
    EXPECT_EQ(readings.first().applicationId, QStringLiteral("vlc"));
}

// On this machine's /proc the stat files stay open between samples: every sample must still
// read each process as it is now, and a process that ends must leave the list.
TEST(LinuxSystemProbeTest, RepeatedSamplesOfThisMachineStayCurrent)
{
    const LinuxSystemProbe probe;
    // Returns a copy, because the list passed in is often a temporary that is gone after the
    // statement.
    const auto find = [](const QList<SystemProbe::ProcessReading>& readings, qint32 pid) {
        const auto it = std::find_if(readings.cbegin(), readings.cend(),
                                     [pid](const SystemProbe::ProcessReading& reading) { return reading.pid == pid; });
        return it == readings.cend() ? std::optional<SystemProbe::ProcessReading>() : std::optional(*it);
    };
    const qint32 self = qint32(::getpid());
    const auto before = find(probe.processes(), self);
    ASSERT_TRUE(before.has_value());
    // Burn processor time well past one clock tick.
    const timespec start = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return ts;
    }();
    for (timespec now = start;
         (now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec) < 100000000LL;)
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child just waits to be killed. It leaves through _exit, which skips the exit handlers
    // and destructors it inherited from the test program.
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    const QList<SystemProbe::ProcessReading> during = probe.processes();
    const auto after = find(during, self);
    ASSERT_TRUE(after.has_value());
    // At least 100 ms were burned but 50 ms are enough here, which leaves room for time counted in
    // whole ticks.
    EXPECT_GE(after->cpuTimeNs, before->cpuTimeNs + 50000000ULL);
    EXPECT_TRUE(find(during, qint32(child)).has_value());

    ::kill(child, SIGKILL);
    // Reaping matters: a killed child stays in /proc as a zombie until its parent waits for it,
    // and the next sample could still list it.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(find(probe.processes(), qint32(child)).has_value());
    EXPECT_TRUE(find(probe.processes(), self).has_value());
}

// A process that starts another program keeps its identifier and its open stat file: the next
// sample must show the new program's name, not the one kept from before.
TEST(LinuxSystemProbeTest, AProcessThatExecsShowsItsNewName)
{
    const LinuxSystemProbe probe;
    // Takes a fresh sample on each call; an empty string means the process was not listed.
    const auto nameOf = [&probe](qint32 pid) {
        for (const SystemProbe::ProcessReading& reading : probe.processes())
            if (reading.pid == pid)
                return reading.name;
        return QString();
    };
    // The pipe holds the child back until the parent has sampled it under its old name; without it
    // the exec could win the race.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child closes its copy of the writing end, so if the parent goes away the read returns 0
    // and the child exits instead of waiting for ever.
    if (child == 0) {
        ::close(go[1]);
        char byte = 0;
        if (::read(go[0], &byte, 1) == 1)
            ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(1);
    }
    ::close(go[0]);
    // This sample makes the probe know the process before the exec, which is what gives it an old
    // name to hold on to.
    const QString before = nameOf(qint32(child));
    EXPECT_FALSE(before.isEmpty());
    EXPECT_NE(before, QStringLiteral("sleep"));
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    ::close(go[1]);
    QString after;
    (void)RealWait::until([&] {
        // The exec happens some time after the byte is written, so the name is sampled repeatedly
        // until it changes. The wait's own result is ignored because the comparison after it
        // reports the failure with the actual name.
        after = nameOf(qint32(child));
        return after == QStringLiteral("sleep");
    });
    EXPECT_EQ(after, QStringLiteral("sleep"));
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
}

// While no process starts, a sample reuses the processes the last one listed instead of listing
// /proc again: one that ends in between must still leave, and the others stay, current.
TEST(LinuxSystemProbeTest, SamplesWithoutNewProcessesDropTheOnesThatEnded)
{
    const LinuxSystemProbe probe;
    const auto listed = [](const QList<SystemProbe::ProcessReading>& readings, qint32 pid) {
        return std::any_of(readings.cbegin(), readings.cend(),
                           [pid](const SystemProbe::ProcessReading& reading) { return reading.pid == pid; });
    };
    pid_t children[2] = {};
    // Two children, so that one can end while the other proves that the rest of the list survives.
    for (pid_t& child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    // The first sample has to list /proc in full; later ones can build on it.
    QList<SystemProbe::ProcessReading> readings = probe.processes();
    ASSERT_TRUE(listed(readings, children[0]));
    ASSERT_TRUE(listed(readings, children[1]));
    readings = probe.processes(); // nothing started: the same processes, read again
    EXPECT_TRUE(listed(readings, children[0]));
    EXPECT_TRUE(listed(readings, children[1]));

    ::kill(children[0], SIGKILL);
    // Reaped before sampling, so the process is really gone from /proc.
    ASSERT_EQ(::waitpid(children[0], nullptr, 0), children[0]);
    readings = probe.processes();
    EXPECT_FALSE(listed(readings, children[0]));
    EXPECT_TRUE(listed(readings, children[1]));
    EXPECT_TRUE(listed(readings, qint32(::getpid())));
    // Sampled once more with nothing changed: the ended process must not come back from the
    // remembered list, nor the living one be lost with it.
    readings = probe.processes();
    EXPECT_FALSE(listed(readings, children[0]));
    EXPECT_TRUE(listed(readings, children[1]));

    ::kill(children[1], SIGKILL);
    ASSERT_EQ(::waitpid(children[1], nullptr, 0), children[1]);
    EXPECT_FALSE(listed(probe.processes(), children[1]));
}

TEST(LinuxSystemProbeTest, HostileNumbersAreBoundedNeverWrapped)
{
    FixtureTree tree;
    const LinuxSystemProbe probe(tree.root());
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // 100 years of 365.25 days of 86400 seconds, 3155760000 in all: the ceiling for an uptime,
    // which 1e300 is cut down to.
    constexpr double kCentury = 100.0 * 365.25 * 86400.0;

    const struct {
        const char* text;
        std::optional<double> seconds;
    } uptimes[] = {
        {"12345.67 100.00\n", 12345.67}, {"1e300 0\n", kCentury},   {"inf 0\n", std::nullopt},
        {"-inf 0\n", std::nullopt},      {"nan 0\n", std::nullopt}, {"-5 0\n", std::nullopt},
        {"soon\n", std::nullopt},
    };
    // Too large a number is bounded, but infinity, not-a-number, a negative value and plain text
    // give no reading at all.
    for (const auto& c : uptimes) {
        tree.write(QStringLiteral("/proc/uptime"), c.text);
        EXPECT_EQ(probe.uptimeSeconds(), c.seconds) << c.text;
    }

    // Resident pages and processor ticks near the top of their types.
    const struct {
        // Pages are multiplied by the page size: 4611686018427387904 is 2 to the power 62, so even
        // 4096-byte pages pass the signed 64-bit limit and must stop at it. A negative count
        // becomes 0.
        const char* rss;
        // Written as both user and system time. Twice 9223372036854775808 is 2 to the power 64,
        // which would wrap to 0 if it were simply added.
        const char* ticks;
        qint64 residentBytes;
        quint64 cpuTimeNs;
    } processes[] = {
        {"9223372036854775807", "18446744073709551615", kMax, std::numeric_limits<quint64>::max()},
        {"4611686018427387904", "9223372036854775808", kMax, std::numeric_limits<quint64>::max()},
        {"-5", "0", 0, 0},
    };
    for (const auto& c : processes) {
        tree.remove(QStringLiteral("/proc"));
        tree.write(QStringLiteral("/proc/5/stat"), QByteArray("5 (big) S 1 1 1 0 -1 0 0 0 0 0 ") + c.ticks + " "
                                                       + c.ticks + " 0 0 20 0 1 0 100 4096 " + c.rss + " 0 0 0\n");
        const QList<SystemProbe::ProcessReading> readings = probe.processes();
        ASSERT_EQ(readings.size(), 1) << c.rss;
        EXPECT_EQ(readings.first().residentBytes, c.residentBytes) << c.rss;
        EXPECT_EQ(readings.first().cpuTimeNs, c.cpuTimeNs) << c.ticks;
    }

    // Both figures fit into 64 bits as written and overflow once multiplied by 1024. The bound is
    // the signed maximum, although the fields are unsigned.
    tree.write(QStringLiteral("/proc/meminfo"), "MemTotal: 18446744073709551615 kB\nMemFree: 9223372036854775807 kB\n");
    const auto memory = probe.memory();
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->total, quint64(kMax));
    EXPECT_EQ(memory->free, quint64(kMax));
}

TEST(LinuxSystemProbeTest, ApplicationIdsFromSystemdUnits)
{
    const struct {
        const char* unit;
        const char* id;
    } cases[] = {
        {"app-gnome-firefox\\x2desr-4242.scope", "firefox-esr"},
        {"app-org.gnome.Nautilus-1234.scope", "org.gnome.Nautilus"},
        {"app-flatpak-org.mozilla.firefox-99.scope", "org.mozilla.firefox"},
        {"app-gnome-org.gnome.Terminal@abc.service", "org.gnome.Terminal"},
        {"app-org.kde.dolphin.desktop@x.service", "org.kde.dolphin"},
        {"session-2.scope", ""},
        {"vte-spawn-1234.scope", ""},
        {"app.slice", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinuxSystemProbe::applicationIdFromUnit(QString::fromUtf8(c.unit)), QString::fromUtf8(c.id))
            << c.unit;
    EXPECT_TRUE(LinuxSystemProbe::applicationIdFromCgroup("0::/system.slice/cron.service\n").isEmpty());
}

TEST(LinuxSystemProbeTest, DesktopFilesNameApplications)
{
    FixtureTree tree;
    // The second group has a Name as well; the application's name must come from the [Desktop
    // Entry] group, not from the last Name in the file.
    tree.write(QStringLiteral("/apps/org.example.Editor.desktop"),
               "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n[Desktop Action new]\nName=New\n");
    tree.write(QStringLiteral("/apps/helper.desktop"),
               "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\n");
    tree.write(QStringLiteral("/apps/link.desktop"), "[Desktop Entry]\nType=Link\nName=Site\n");
    // The second argument lists the folders searched for desktop files, so the machine's own
    // applications play no part.
    const LinuxSystemProbe probe(tree.root(), {tree.root() + QStringLiteral("/apps")});
    const auto editor = probe.desktopApplication(QStringLiteral("org.example.Editor"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->name, QStringLiteral("Editor"));
    EXPECT_TRUE(editor->shownInMenus);
    // NoDisplay hides an application from menus, but it can still be looked up.
    EXPECT_FALSE(probe.desktopApplication(QStringLiteral("helper"))->shownInMenus);
    // The file exists, but its type is not Application.
    EXPECT_FALSE(probe.desktopApplication(QStringLiteral("link")));
    EXPECT_FALSE(probe.desktopApplication(QStringLiteral("missing")));
    // This path would lead to the existing helper.desktop, so finding nothing shows that an
    // identifier is not followed as a path.
    EXPECT_FALSE(probe.desktopApplication(QStringLiteral("../apps/helper")));
}

TEST(LinuxSystemProbeTest, InterfacesUpAndNotLoopbackAreCounted)
{
    FixtureTree tree;
    const LinuxSystemProbe probe(tree.root());
    EXPECT_FALSE(probe.interfaceCounters()) << "no /sys/class/net";
    // Sent bytes are written as half the received ones, so swapping the two counters would show.
    const auto addInterface = [&](const QString& name, const QByteArray& flags, const QByteArray& state, quint64 rx) {
        tree.write(QStringLiteral("/sys/class/net/%1/flags").arg(name), flags + "\n");
        tree.write(QStringLiteral("/sys/class/net/%1/operstate").arg(name), state + "\n");
        tree.write(QStringLiteral("/sys/class/net/%1/statistics/rx_bytes").arg(name), QByteArray::number(rx) + "\n");
        tree.write(QStringLiteral("/sys/class/net/%1/statistics/tx_bytes").arg(name),
                   QByteArray::number(rx / 2) + "\n");
    };
    // Flag 0x1 means up and 0x8 loopback, so 0x9 is a running loopback and is left out.
    addInterface(QStringLiteral("lo"), "0x9", "unknown", 1000);
    addInterface(QStringLiteral("eth0"), "0x1003", "up", 6000000000ULL); // beyond 32 bits
    // 0x1002 lacks the up bit.
    addInterface(QStringLiteral("wlan0"), "0x1002", "down", 5000);
    // 0x1091 has the up bit and no loopback bit. Its operstate is "unknown", as tunnels commonly
    // report, and that must not exclude it.
    addInterface(QStringLiteral("tun0"), "0x1091", "unknown", 300);
    const auto counters = probe.interfaceCounters();
    ASSERT_TRUE(counters);
    // eth0 and tun0 remain of the four.
    ASSERT_EQ(counters->size(), 2);
    EXPECT_EQ(counters->at(0).name, QStringLiteral("eth0"));
    EXPECT_EQ(counters->at(0).receivedBytes, 6000000000ULL);
    EXPECT_EQ(counters->at(0).sentBytes, 3000000000ULL);
    EXPECT_EQ(counters->at(1).name, QStringLiteral("tun0"));
}

TEST(LinuxSystemProbeTest, AddressesBelongToTheirRoutedInterface)
{
    FixtureTree tree;
    const LinuxSystemProbe probe(tree.root());
    // Without the files, the route is an empty name, while the address list is absent rather than
    // empty.
    EXPECT_TRUE(probe.defaultRouteInterface().isEmpty());
    EXPECT_FALSE(probe.interfaceAddresses());
    // Destinations and masks are hexadecimal with the bytes reversed, as a little-endian kernel
    // prints them: 000200C0 with mask 00FFFFFF is the 192.0.2 network on eth0. Destination
    // 00000000 marks a default route, and there are two of them with different metrics.
    tree.write(QStringLiteral("/proc/net/route"),
               "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
               "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
               "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
               "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
               "wlan0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n");
    tree.write(QStringLiteral("/proc/net/fib_trie"),
               "Main:\n  +-- 0.0.0.0/0 3 0 5\n     |-- 127.0.0.1\n        /32 host LOCAL\n"
               "     |-- 192.0.2.7\n        /32 host LOCAL\n     |-- 192.0.2.255\n        /32 link BROADCAST\n"
               "     |-- 192.168.1.20\n        /32 host LOCAL\n"
               "Local:\n     |-- 192.0.2.7\n        /32 host LOCAL\n");
    // Writing any file creates the wireless folder, whose presence marks the interface.
    tree.write(QStringLiteral("/sys/class/net/wlan0/wireless/x"), "");
    // wlan0 comes first in the table with metric 600, but eth0 has 100.
    EXPECT_EQ(probe.defaultRouteInterface(), QStringLiteral("eth0")) << "lowest metric wins";
    const auto addresses = probe.interfaceAddresses();
    ASSERT_TRUE(addresses);
    ASSERT_EQ(addresses->size(), 3);
    EXPECT_EQ(addresses->at(0).interfaceName, QStringLiteral("lo"));
    EXPECT_EQ(addresses->at(1).ipv4, QStringLiteral("192.0.2.7"));
    // The trie names no interface; the address is matched to the route whose network contains it.
    EXPECT_EQ(addresses->at(1).interfaceName, QStringLiteral("eth0"));
    EXPECT_FALSE(addresses->at(1).isWireless);
    EXPECT_EQ(addresses->at(2).interfaceName, QStringLiteral("wlan0"));
    EXPECT_TRUE(addresses->at(2).isWireless);
}

TEST(LinuxSystemProbeTest, BatteryPresentAbsentAndPeripheral)
{
    FixtureTree tree;
    const LinuxSystemProbe probe(tree.root());
    EXPECT_FALSE(probe.battery()) << "no power_supply folder";

    // A mains supply on its own is no battery, but its online value is used later for the external
    // power state.
    tree.write(QStringLiteral("/sys/class/power_supply/AC/type"), "Mains\n");
    tree.write(QStringLiteral("/sys/class/power_supply/AC/online"), "0\n");
    tree.write(QStringLiteral("/sys/class/power_supply/hidpp_battery_0/type"), "Battery\n");
    // Scope "Device" marks the battery of an attached device; without that check its 5 percent
    // could be reported as the machine's.
    tree.write(QStringLiteral("/sys/class/power_supply/hidpp_battery_0/scope"), "Device\n");
    tree.write(QStringLiteral("/sys/class/power_supply/hidpp_battery_0/capacity"), "5\n");
    EXPECT_FALSE(probe.battery()) << "a mouse battery is not the machine's";

    tree.write(QStringLiteral("/sys/class/power_supply/BAT0/type"), "Battery\n");
    tree.write(QStringLiteral("/sys/class/power_supply/BAT0/capacity"), "57\n");
    tree.write(QStringLiteral("/sys/class/power_supply/BAT0/status"), "Discharging\n");
    tree.write(QStringLiteral("/sys/class/power_supply/BAT0/energy_full"), "42000000\n");
    tree.write(QStringLiteral("/sys/class/power_supply/BAT0/energy_full_design"), "60000000\n");
    tree.write(QStringLiteral("/sys/firmware/acpi/platform_profile"), "low-power\n");
    const auto battery = probe.battery();
    ASSERT_TRUE(battery);
    // The fallback of -1 cannot be mistaken for a real charge, as 0 could.
    EXPECT_EQ(battery->capacity.value_or(-1), 57);
    EXPECT_EQ(battery->status, QStringLiteral("Discharging"));
    // Full charge over design charge: 42000000 / 60000000 = 0.7.
    EXPECT_DOUBLE_EQ(battery->wearRatio.value_or(0), 0.7);
    EXPECT_EQ(battery->externalPowerOnline, std::optional<bool>(false));
    EXPECT_TRUE(battery->lowPowerProfile);
}

TEST(LinuxSystemProbeTest, HardwareFromDmiCpuinfoAndOsRelease)
{
    FixtureTree tree;
    tree.write(QStringLiteral("/sys/class/dmi/id/sys_vendor"), "LENOVO\n");
    tree.write(QStringLiteral("/sys/class/dmi/id/product_name"), "20XW\n");
    QByteArray cpuinfo;
    // Two cores with two threads each.
    for (int processor = 0; processor < 4; ++processor) {
        // Integer division gives the core numbers 0, 0, 1, 1, so four processors share two cores.
        // The model name is padded with spaces that must be trimmed.
        cpuinfo += "processor\t: " + QByteArray::number(processor)
                   + "\nmodel name\t:   Intel(R) Core(TM) i7  \n"
                     "physical id\t: 0\ncore id\t\t: "
                   + QByteArray::number(processor / 2) + "\n\n";
    }
    tree.write(QStringLiteral("/proc/cpuinfo"), cpuinfo);
    tree.write(QStringLiteral("/etc/os-release"),
               "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    const SystemProbe::HardwareReading reading = LinuxSystemProbe(tree.root()).hardware();
    EXPECT_EQ(reading.vendor, QStringLiteral("LENOVO"));
    EXPECT_EQ(reading.productName, QStringLiteral("20XW"));
    EXPECT_EQ(reading.cpuBrand, QStringLiteral("Intel(R) Core(TM) i7"));
    EXPECT_EQ(reading.logicalProcessors, 4);
    // Counted from distinct core numbers, not from processor entries.
    EXPECT_EQ(reading.physicalCores, 2);
    // Taken from PRETTY_NAME, without its quotes, and not from the shorter NAME above it.
    EXPECT_EQ(reading.osPrettyName, QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
}

TEST(LinuxSystemProbeTest, ThermalStateFromZonesAndTrips)
{
    FixtureTree tree;
    const LinuxSystemProbe probe(tree.root());
    // No thermal zone at all is Unknown, which differs from a cool machine.
    EXPECT_EQ(probe.thermalState(), SystemProbe::ThermalState::Unknown);
    // Temperatures are in thousandths of a degree. This zone has no trip points, and at 45 degrees
    // it is still Nominal.
    tree.write(QStringLiteral("/sys/class/thermal/thermal_zone0/temp"), "45000\n");
    EXPECT_EQ(probe.thermalState(), SystemProbe::ThermalState::Nominal);
    // 81 degrees lies above this zone's passive trip of 80 and below its critical one of 100,
    // which gives Serious. The cool zone0 must not pull the result down.
    tree.write(QStringLiteral("/sys/class/thermal/thermal_zone1/temp"), "81000\n");
    tree.write(QStringLiteral("/sys/class/thermal/thermal_zone1/trip_point_0_type"), "passive\n");
    tree.write(QStringLiteral("/sys/class/thermal/thermal_zone1/trip_point_0_temp"), "80000\n");
    tree.write(QStringLiteral("/sys/class/thermal/thermal_zone1/trip_point_1_type"), "critical\n");
    tree.write(QStringLiteral("/sys/class/thermal/thermal_zone1/trip_point_1_temp"), "100000\n");
    EXPECT_EQ(probe.thermalState(), SystemProbe::ThermalState::Serious) << "the hottest zone decides";
}

// A process's stat line as procfs writes it, with its processor ticks.
QByteArray fakeStatLine(int pid, int ticks)
{
    // The ticks go into user time, with system time 0. The start time stays 100, so a rewritten
    // line is the same process with more time used and not a new one.
    return QByteArray::number(pid) + " (proc-" + QByteArray::number(pid) + ") S 1 1 1 0 -1 0 0 0 0 0 "
           + QByteArray::number(ticks) + " 0 0 0 20 0 1 0 100 4096 10 0 0 0\n";
}

// However many processes /proc lists, the probe keeps a bounded number of files open between
// samples (the descriptor limit and select() both need it), still reads every process as it is
// now, and closes every file when released. The look-alike tree keeps its files as procfs would.
TEST(LinuxSystemProbeTest, AFewHundredFilesAtMostStayOpenWhateverTheProcessesAndNoneOnceReleased)
{
    constexpr qsizetype kKept = LinuxSystemProbe::kMaxKeptStatFiles;
    // One count below the number of files kept and one above it.
    for (const int count : {40, 600}) {
        FixtureTree tree;
        tree.write(QStringLiteral("/proc/meminfo"), kMeminfo);
        tree.write(QStringLiteral("/proc/stat"), "cpu  100 0 50 800 0 0 0 0 0 0\n");
        for (int pid = 1; pid <= count; ++pid)
            tree.write(QStringLiteral("/proc/%1/stat").arg(pid), fakeStatLine(pid, 1));
        {
            // The tree lies on an ordinary file system, so the probe is told to keep files open
            // there too. The surrounding block ends its life before the final count.
            const LinuxSystemProbe probe(tree.root(), {}, LinuxSystemProbe::FileKeeping::AnyFileSystem);
            const int expectedOpen = int(std::min<qsizetype>(count, kKept)) + 2; // and meminfo, stat
            // Repeated because a leak would show as a number that grows from sample to sample.
            for (int sample = 0; sample < 3; ++sample) {
                ASSERT_EQ(probe.processes().size(), count);
                ASSERT_TRUE(probe.memory().has_value());
                ASSERT_TRUE(probe.cpuTicks().has_value());
                EXPECT_EQ(openFilesBelow(tree.root()), expectedOpen) << count << " processes, sample " << sample;
            }
            // The first process has a kept file, the last (of 600) none: both read as they are now.
            tree.write(QStringLiteral("/proc/1/stat"), fakeStatLine(1, 700));
            // Rewritten in place between samples: a kept descriptor has to be read again from the
            // start to see the new ticks.
            tree.write(QStringLiteral("/proc/%1/stat").arg(count), fakeStatLine(count, 900));
            const QList<SystemProbe::ProcessReading> readings = probe.processes();
            ASSERT_EQ(readings.size(), count);
            // The length of one tick; at 100 ticks a second, 700 ticks are 7 seconds.
            const quint64 tickNs = 1000000000ULL / quint64(::sysconf(_SC_CLK_TCK));
            EXPECT_EQ(readings.first().cpuTimeNs, 700 * tickNs) << count;
            EXPECT_EQ(readings.last().cpuTimeNs, 900 * tickNs) << count;

            probe.releaseKeptFiles();
            EXPECT_EQ(openFilesBelow(tree.root()), 0) << count;
            EXPECT_EQ(probe.processes().size(), count) << "a released probe samples again";
            // Processes alone were sampled since the release, so the two files for memory and
            // processor are not open again.
            EXPECT_EQ(openFilesBelow(tree.root()), int(std::min<qsizetype>(count, kKept))) << count;
        }
        EXPECT_EQ(openFilesBelow(tree.root()), 0) << "a probe that is gone holds nothing";
    }
}

// This machine's /proc, crowded with more processes than the probe keeps files for: the bound
// holds there too, and releasing closes every file.
TEST(LinuxSystemProbeTest, ThisMachineCrowdedKeepsItsBoundAndReleasesEverything)
{
    // Descriptors under /proc that are open before the probe exists; later counts are taken
    // relative to this.
    const int before = openFilesBelow(QStringLiteral("/proc"));
    // Sleepers started without copying this program (a fork of each would take seconds).
    std::vector<pid_t> children;
    // Writable arrays, because posix_spawn takes its arguments as char* and a string literal does
    // not convert to that.
    char program[] = "/bin/sleep";
    char seconds[] = "120";
    char* arguments[] = {program, seconds, nullptr};
    // 64 more than the probe keeps files for, so the bound is reached whatever else is running.
    for (qsizetype i = 0; i < LinuxSystemProbe::kMaxKeptStatFiles + 64; ++i) {
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, program, nullptr, nullptr, arguments, environ), 0);
        children.push_back(child);
    }
    {
        const LinuxSystemProbe probe;
        for (int sample = 0; sample < 3; ++sample) {
            const QList<SystemProbe::ProcessReading> readings = probe.processes();
            // Strictly more, because this test's own process is listed beside the children.
            EXPECT_GT(readings.size(), LinuxSystemProbe::kMaxKeptStatFiles + 64);
            // The results do not matter here; the calls make the probe open its other files, so
            // they count towards the bound.
            probe.memory();
            probe.cpuTicks();
            const int held = openFilesBelow(QStringLiteral("/proc")) - before;
            EXPECT_GT(held, 2) << "process files stay open between samples";
            // The two limits are separate, one for process files and one for the rest, so their
            // sum bounds the total.
            EXPECT_LE(held, LinuxSystemProbe::kMaxKeptStatFiles + LinuxSystemProbe::kMaxKeptFiles);
        }
        probe.releaseKeptFiles();
        // Checked while the probe still lives, so the release itself closed the files and not the
        // destructor.
        EXPECT_EQ(openFilesBelow(QStringLiteral("/proc")), before);
    }
    // Each child is killed and then reaped; otherwise they would sleep on for up to 120 seconds or
    // stay as zombies in later samples.
    for (const pid_t child : children) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
}

} // namespace
