#include "Platform/SystemMonitor/LinuxSystemProbe.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QPair>
#include <QSet>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr quint64 kMaxByteCount = quint64(std::numeric_limits<qint64>::max());
// A century: no machine has been up longer, and the figure stays far inside qint64.
constexpr double kMaxUptimeSeconds = 100.0 * 365.25 * 86400.0;

// a × b, or `limit` when the product would exceed it (numbers from /proc are not trusted).
quint64 boundedProduct(quint64 a, quint64 b, quint64 limit = kMaxByteCount)
{
    quint64 product = 0;
    if (__builtin_mul_overflow(a, b, &product) || product > limit)
        return limit;
    return product;
}

quint64 boundedSum(quint64 a, quint64 b)
{
    quint64 sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<quint64>::max() : sum;
}

// Small files of /proc and /sys report a size of 0 or 4096, so they are read to the end
// with plain reads; this is also much cheaper than QFile for thousands of processes.
QByteArray readSmallFile(const QByteArray& path, qsizetype limit = 1 << 20)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray data;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0)
            break;
        data.append(buffer, count);
        if (data.size() >= limit)
            break;
    }
    ::close(fd);
    return data;
}

// The process ids listed in a /proc folder, ascending; empty when it cannot be read.
QList<qint32> probeProcessIds(const QByteArray& procDir)
{
    QList<qint32> pids;
    DIR* dir = ::opendir(procDir.constData());
    if (!dir)
        return pids;
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end && *end == '\0' && pid > 0 && pid <= 0x7fffffff)
            pids.append(qint32(pid));
    }
    ::closedir(dir);
    std::sort(pids.begin(), pids.end());
    return pids;
}

QByteArray readSmallFile(const QString& path, qsizetype limit = 1 << 20)
{
    return readSmallFile(QFile::encodeName(path), limit);
}

// A sysfs attribute: one value of at most a page, which comes whole from the first read (one
// open, one read and one close: the network attributes are read at every sample). Trimmed.
QByteArray readAttribute(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    ssize_t count = -1;
    do
        count = ::read(fd, buffer, sizeof buffer);
    while (count < 0 && errno == EINTR);
    ::close(fd);
    return count > 0 ? QByteArray(buffer, count).trimmed() : QByteArray();
}

QString readLine(const QString& path)
{
    return QString::fromUtf8(readSmallFile(path)).trimmed();
}

std::optional<qint64> readInteger(const QString& path)
{
    bool ok = false;
    const qint64 value = readSmallFile(path).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The names in a folder, sorted, without hidden ones; none when it cannot be listed. Read
// straight from the directory: the network folder is listed at every sample.
std::optional<QStringList> folderEntries(const QString& folder)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return std::nullopt;
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

QStringList entriesOf(const QString& folder)
{
    return folderEntries(folder).value_or(QStringList());
}

bool isSpaceByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmedView(std::string_view text)
{
    while (!text.empty() && isSpaceByte(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpaceByte(text.back()))
        text.remove_suffix(1);
    return text;
}

// An unsigned decimal that fills `text`; none for anything else (out of range included).
std::optional<quint64> wholeNumber(std::string_view text)
{
    quint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// A route-table address: eight hex digits in the kernel's (little-endian) byte order.
std::optional<quint32> routeAddress(const QByteArray& hex)
{
    bool ok = false;
    const quint32 raw = hex.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return ((raw & 0xff) << 24) | ((raw & 0xff00) << 8) | ((raw >> 8) & 0xff00) | (raw >> 24);
}

std::optional<quint32> dottedAddress(const QByteArray& text)
{
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QByteArray& part : parts) {
        bool ok = false;
        const uint octet = part.toUInt(&ok);
        if (!ok || octet > 255)
            return std::nullopt;
        value = (value << 8) | octet;
    }
    return value;
}

struct Route {
    QString interfaceName;
    quint32 destination = 0;
    quint32 mask = 0;
    uint flags = 0;
    int metric = 0;
};

QList<Route> readRoutes(const QString& path)
{
    QList<Route> routes;
    const QList<QByteArray> lines = readSmallFile(path).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 8)
            continue;
        const auto destination = routeAddress(fields.at(1));
        const auto mask = routeAddress(fields.at(7));
        if (!destination || !mask)
            continue;
        Route route;
        route.interfaceName = QString::fromUtf8(fields.at(0));
        route.destination = *destination;
        route.mask = *mask;
        route.flags = fields.at(3).toUInt(nullptr, 16);
        route.metric = fields.at(6).toInt();
        routes.append(route);
    }
    return routes;
}

// The value of a /proc/meminfo line after its colon ("  123456 kB"), in bytes, bounded; none
// when it is no number.
std::optional<quint64> meminfoBytes(std::string_view text)
{
    text = trimmedView(text);
    std::size_t numberEnd = 0;
    while (numberEnd < text.size() && !isSpaceByte(text[numberEnd]))
        ++numberEnd;
    const std::optional<quint64> value = wholeNumber(text.substr(0, numberEnd));
    if (!value)
        return std::nullopt;
    std::string_view unit = trimmedView(text.substr(numberEnd));
    std::size_t unitEnd = 0;
    while (unitEnd < unit.size() && !isSpaceByte(unit[unitEnd]))
        ++unitEnd;
    unit = unit.substr(0, unitEnd);
    const bool kilobytes = unit.size() == 2 && (unit[0] == 'k' || unit[0] == 'K') && (unit[1] == 'b' || unit[1] == 'B');
    return kilobytes ? boundedProduct(*value, 1024) : std::min(*value, kMaxByteCount);
}

// The lines of /proc/meminfo that `fields` names ("MemTotal" …), in bytes; a later line of
// the same name wins. Read at every sample, so nothing is allocated.
template <std::size_t Count>
void readMeminfo(std::string_view text, std::pair<std::string_view, std::optional<quint64>> (&fields)[Count])
{
    while (!text.empty()) {
        const std::size_t lineEnd = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, lineEnd);
        text.remove_prefix(std::min(lineEnd + 1, text.size()));
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            continue;
        const std::string_view key = trimmedView(line.substr(0, colon));
        for (auto& [name, value] : fields) {
            if (name == key) {
                if (const auto bytes = meminfoBytes(line.substr(colon + 1)))
                    value = bytes;
                break;
            }
        }
    }
}

// The value of `key` in the [Desktop Entry] group of a desktop file.
QHash<QString, QString> desktopEntry(const QByteArray& text)
{
    QHash<QString, QString> entry;
    bool inGroup = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QString key = QString::fromUtf8(line.left(equals).trimmed());
        if (!entry.contains(key))
            entry.insert(key, QString::fromUtf8(line.mid(equals + 1).trimmed()));
    }
    return entry;
}

// The whole content of an open file read again from its start (at most size - 1 bytes, which
// procfs gives in one read): the length read, or 0 when it cannot be read.
qsizetype readFromStart(int fd, char* buffer, qsizetype size)
{
    ssize_t count = -1;
    do
        count = ::pread(fd, buffer, size_t(size - 1), 0);
    while (count < 0 && errno == EINTR);
    return count > 0 ? qsizetype(count) : 0;
}

} // namespace

LinuxSystemProbe::LinuxSystemProbe(const QString& root, const QStringList& applicationDirs, FileKeeping keeping)
    : m_root(QDir::cleanPath(root)), m_applicationDirs(applicationDirs), m_keeping(keeping),
      m_clockTicksPerSecond(std::max(1L, ::sysconf(_SC_CLK_TCK))), m_pageSize(std::max(1L, ::sysconf(_SC_PAGESIZE)))
{
    if (m_applicationDirs.isEmpty()) {
        const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        for (const QString& dir : dataDirs)
            m_applicationDirs.append(path(dir + QStringLiteral("/applications")));
        m_applicationDirs.append(path(QStringLiteral("/var/lib/flatpak/exports/share/applications")));
    }
}

LinuxSystemProbe::~LinuxSystemProbe()
{
    releaseKeptFiles();
}

void LinuxSystemProbe::releaseKeptFiles() const
{
    {
        QMutexLocker guard(&m_knownLock);
        // What is known of each process stays: only its file is closed.
        for (KnownProcess& known : m_known) {
            if (known.statFd >= 0)
                ::close(known.statFd);
            known.statFd = -1;
        }
        m_openStatFds = 0;
    }
    QMutexLocker guard(&m_keptLock);
    for (const int fd : std::as_const(m_keptFiles))
        ::close(fd);
    m_keptFiles.clear();
}

bool LinuxSystemProbe::mayKeep(int fd) const
{
    if (m_keeping == FileKeeping::AnyFileSystem)
        return true;
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

QByteArray LinuxSystemProbe::readKept(const QString& file, qsizetype limit) const
{
    const QByteArray name = QFile::encodeName(file);
    char buffer[16384];
    const auto readWhole = [&buffer, limit](int fd) {
        return readFromStart(fd, buffer, std::clamp<qsizetype>(limit + 1, 1, qsizetype(sizeof buffer)));
    };
    QMutexLocker guard(&m_keptLock);
    if (const auto kept = m_keptFiles.constFind(name); kept != m_keptFiles.constEnd()) {
        const int fd = *kept;
        if (const qsizetype count = readWhole(fd); count > 0)
            return QByteArray(buffer, count);
        // Not readable any more: open whatever has its name now.
        ::close(fd);
        m_keptFiles.erase(kept);
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const qsizetype count = readWhole(fd);
    if (count > 0 && m_keptFiles.size() < kMaxKeptFiles && mayKeep(fd))
        m_keptFiles.insert(name, fd);
    else
        ::close(fd);
    return count > 0 ? QByteArray(buffer, count) : QByteArray();
}

QString LinuxSystemProbe::path(const QString& relative) const
{
    if (m_root == QLatin1String("/"))
        return relative;
    return m_root + relative;
}

std::optional<SystemProbe::MemoryReading> LinuxSystemProbe::memory() const
{
    const QByteArray text = readKept(path(QStringLiteral("/proc/meminfo")));
    std::pair<std::string_view, std::optional<quint64>> fields[] = {
        {"MemTotal", {}},   {"MemFree", {}},      {"MemAvailable", {}}, {"Buffers", {}},
        {"Cached", {}},     {"SReclaimable", {}}, {"SUnreclaim", {}},   {"KernelStack", {}},
        {"PageTables", {}}, {"Zswap", {}},        {"Inactive", {}}};
    readMeminfo(std::string_view(text.constData(), size_t(text.size())), fields);
    const auto field = [&fields](std::string_view name) {
        for (const auto& [key, value] : fields)
            if (key == name)
                return value;
        return std::optional<quint64>();
    };
    if (!field("MemTotal") || !field("MemFree") || *field("MemTotal") == 0)
        return std::nullopt;
    MemoryReading reading;
    reading.total = *field("MemTotal");
    reading.free = *field("MemFree");
    reading.available = field("MemAvailable");
    reading.buffers = field("Buffers").value_or(0);
    reading.cached = field("Cached").value_or(0);
    reading.reclaimableSlab = field("SReclaimable").value_or(0);
    reading.unreclaimableSlab = field("SUnreclaim").value_or(0);
    reading.kernelStack = field("KernelStack").value_or(0);
    reading.pageTables = field("PageTables").value_or(0);
    reading.compressed = field("Zswap").value_or(0);
    reading.inactive = field("Inactive").value_or(0);
    return reading;
}

std::optional<SystemProbe::CpuTicks> LinuxSystemProbe::cpuTicks() const
{
    const QByteArray text = readKept(path(QStringLiteral("/proc/stat")), 4096);
    const QByteArray firstLine = text.left(text.indexOf('\n'));
    const QList<QByteArray> fields = firstLine.simplified().split(' ');
    if (fields.size() < 5 || fields.at(0) != "cpu")
        return std::nullopt;
    quint64 values[8] = {};
    for (int i = 0; i < 8 && i + 1 < fields.size(); ++i) {
        bool ok = false;
        values[i] = fields.at(i + 1).toULongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    // user nice system idle iowait irq softirq steal (guest time is already inside user).
    CpuTicks ticks;
    ticks.user = values[0];
    ticks.nice = values[1];
    ticks.system = values[2] + values[5] + values[6] + values[7];
    ticks.idle = values[3] + values[4];
    return ticks;
}

std::optional<QList<SystemProbe::InterfaceCounters>> LinuxSystemProbe::interfaceCounters() const
{
    const QString netDir = path(QStringLiteral("/sys/class/net"));
    const std::optional<QStringList> names = folderEntries(netDir);
    if (!names)
        return std::nullopt;
    QList<InterfaceCounters> result;
    for (const QString& name : *names) {
        if (name.startsWith(QLatin1String("lo")))
            continue;
        const QString dir = netDir + QLatin1Char('/') + name;
        // IFF_UP, and a link that is up (or a virtual one that reports no state); a link that is
        // down need not be asked for its state.
        const uint flags = readAttribute(dir + QStringLiteral("/flags")).toUInt(nullptr, 16);
        if (!(flags & 0x1))
            continue;
        const QByteArray state = readAttribute(dir + QStringLiteral("/operstate"));
        if (state != "up" && state != "unknown")
            continue;
        bool receivedOk = false;
        bool sentOk = false;
        const qint64 received = readAttribute(dir + QStringLiteral("/statistics/rx_bytes")).toLongLong(&receivedOk);
        const qint64 sent = readAttribute(dir + QStringLiteral("/statistics/tx_bytes")).toLongLong(&sentOk);
        if (!receivedOk || !sentOk)
            continue;
        result.append({name, quint64(received), quint64(sent)});
    }
    return result;
}

QString LinuxSystemProbe::defaultRouteInterface() const
{
    QString best;
    int bestMetric = 0;
    for (const Route& route : readRoutes(path(QStringLiteral("/proc/net/route")))) {
        if (route.destination != 0 || route.mask != 0 || !(route.flags & 0x1))
            continue;
        if (best.isEmpty() || route.metric < bestMetric) {
            best = route.interfaceName;
            bestMetric = route.metric;
        }
    }
    return best;
}

std::optional<QList<SystemProbe::InterfaceAddress>> LinuxSystemProbe::interfaceAddresses() const
{
    // The local addresses are the "/32 host LOCAL" leaves of the routing trie; each belongs
    // to the interface whose on-link route covers it most narrowly.
    const QByteArray trie = readSmallFile(path(QStringLiteral("/proc/net/fib_trie")));
    if (trie.isEmpty())
        return std::nullopt;
    QList<quint32> locals;
    std::optional<quint32> leaf;
    for (const QByteArray& rawLine : trie.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith("|--")) {
            leaf = dottedAddress(line.mid(3).trimmed());
        } else if (leaf && line.startsWith("/32 host LOCAL")) {
            if (!locals.contains(*leaf))
                locals.append(*leaf);
        }
    }
    const QList<Route> routes = readRoutes(path(QStringLiteral("/proc/net/route")));
    QList<InterfaceAddress> result;
    for (const quint32 address : locals) {
        const Route* owner = nullptr;
        for (const Route& route : routes) {
            if (route.mask == 0 || (address & route.mask) != route.destination)
                continue;
            if (!owner || route.mask > owner->mask)
                owner = &route;
        }
        const QString text = QStringLiteral("%1.%2.%3.%4")
                                 .arg(address >> 24)
                                 .arg((address >> 16) & 0xff)
                                 .arg((address >> 8) & 0xff)
                                 .arg(address & 0xff);
        const QString name =
            owner ? owner->interfaceName : (text.startsWith(QLatin1String("127.")) ? QStringLiteral("lo") : QString());
        const QString netDir = path(QStringLiteral("/sys/class/net/")) + name;
        const bool wireless = !name.isEmpty()
                              && (QFileInfo::exists(netDir + QStringLiteral("/wireless"))
                                  || QFileInfo::exists(netDir + QStringLiteral("/phy80211")));
        result.append({name, text, wireless});
    }
    return result;
}

std::optional<double> LinuxSystemProbe::uptimeSeconds() const
{
    const QByteArray text = readSmallFile(path(QStringLiteral("/proc/uptime")));
    bool ok = false;
    const double seconds = text.simplified().split(' ').value(0).toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return std::min(seconds, kMaxUptimeSeconds);
}

SystemProbe::ThermalState LinuxSystemProbe::thermalState() const
{
    const QString thermalDir = path(QStringLiteral("/sys/class/thermal"));
    ThermalState worst = ThermalState::Unknown;
    for (const QString& zone : entriesOf(thermalDir)) {
        if (!zone.startsWith(QLatin1String("thermal_zone")))
            continue;
        const QString dir = thermalDir + QLatin1Char('/') + zone;
        const auto temperature = readInteger(dir + QStringLiteral("/temp")); // millidegrees Celsius
        if (!temperature || *temperature <= 0)
            continue;
        std::optional<qint64> criticalTrip;
        std::optional<qint64> passiveTrip;
        for (int trip = 0; trip < 16; ++trip) {
            const QString prefix = dir + QStringLiteral("/trip_point_%1_").arg(trip);
            const QString type = readLine(prefix + QStringLiteral("type"));
            if (type.isEmpty())
                break;
            const auto value = readInteger(prefix + QStringLiteral("temp"));
            if (!value || *value <= 0)
                continue;
            if (type == QLatin1String("critical") || type == QLatin1String("hot"))
                criticalTrip = std::min(criticalTrip.value_or(*value), *value);
            else if (type == QLatin1String("passive"))
                passiveTrip = std::min(passiveTrip.value_or(*value), *value);
        }
        ThermalState state = ThermalState::Nominal;
        if (*temperature >= criticalTrip.value_or(95000))
            state = ThermalState::Critical;
        else if (*temperature >= passiveTrip.value_or(85000))
            state = ThermalState::Serious;
        else if (*temperature >= 70000)
            state = ThermalState::Fair;
        worst = std::max(worst, state);
    }
    return worst;
}

std::optional<SystemProbe::PowerReading> LinuxSystemProbe::battery() const
{
    const QString supplyDir = path(QStringLiteral("/sys/class/power_supply"));
    std::optional<PowerReading> reading;
    bool sawMains = false;
    bool mainsOnline = false;
    for (const QString& name : entriesOf(supplyDir)) {
        const QString dir = supplyDir + QLatin1Char('/') + name;
        const QString type = readLine(dir + QStringLiteral("/type"));
        if (type == QLatin1String("Mains") || type.startsWith(QLatin1String("USB"))) {
            sawMains = true;
            mainsOnline = mainsOnline || readInteger(dir + QStringLiteral("/online")).value_or(0) == 1;
            continue;
        }
        // Batteries of mice and keyboards report the scope "Device"; only the machine's own count.
        if (type != QLatin1String("Battery") || reading
            || readLine(dir + QStringLiteral("/scope")) == QLatin1String("Device"))
            continue;
        PowerReading battery;
        battery.capacity = readInteger(dir + QStringLiteral("/capacity"));
        battery.status = readLine(dir + QStringLiteral("/status"));
        battery.health = readLine(dir + QStringLiteral("/health"));
        auto full = readInteger(dir + QStringLiteral("/energy_full"));
        auto design = readInteger(dir + QStringLiteral("/energy_full_design"));
        if (!full || !design) {
            full = readInteger(dir + QStringLiteral("/charge_full"));
            design = readInteger(dir + QStringLiteral("/charge_full_design"));
        }
        if (full && design && *design > 0)
            battery.wearRatio = double(*full) / double(*design);
        reading = battery;
    }
    if (!reading)
        return std::nullopt;
    if (sawMains)
        reading->externalPowerOnline = mainsOnline;
    reading->lowPowerProfile =
        readLine(path(QStringLiteral("/sys/firmware/acpi/platform_profile"))) == QLatin1String("low-power");
    return reading;
}

std::optional<SystemProbe::DiskSpace> LinuxSystemProbe::diskUsage(const QString& folder) const
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return std::nullopt;
    DiskSpace space;
    space.total = qint64(info.f_blocks) * qint64(info.f_frsize);
    space.available = qint64(info.f_bavail) * qint64(info.f_frsize);
    return space;
}

std::optional<SystemProbe::DiskSpace> LinuxSystemProbe::diskSpace(const QString& folder) const
{
    std::optional<DiskSpace> usage = diskUsage(folder);
    if (!usage)
        return std::nullopt;
    DiskSpace space = *usage;
    // The file-system type of the longest mount point that holds the folder.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    qsizetype bestLength = -1;
    for (const QByteArray& line : readSmallFile(path(QStringLiteral("/proc/self/mounts"))).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3)
            continue;
        QString mountPoint = QString::fromUtf8(fields.at(1));
        mountPoint.replace(QLatin1String("\\040"), QLatin1String(" "));
        const bool holds = mountPoint == QLatin1String("/") || canonical == mountPoint
                           || canonical.startsWith(mountPoint + QLatin1Char('/'));
        if (holds && mountPoint.size() >= bestLength) {
            bestLength = mountPoint.size();
            space.fileSystemType = QString::fromUtf8(fields.at(2));
        }
    }
    return space;
}

SystemProbe::HardwareReading LinuxSystemProbe::hardware() const
{
    HardwareReading reading;
    reading.vendor = readLine(path(QStringLiteral("/sys/class/dmi/id/sys_vendor")));
    reading.productName = readLine(path(QStringLiteral("/sys/class/dmi/id/product_name")));
    if (reading.productName.isEmpty()) {
        // Boards without DMI (most ARM machines) name themselves in the device tree.
        QByteArray model = readSmallFile(path(QStringLiteral("/sys/firmware/devicetree/base/model")));
        model.replace('\0', "");
        reading.productName = QString::fromUtf8(model).trimmed();
    }

    QSet<QPair<QByteArray, QByteArray>> cores;
    QByteArray physicalId;
    for (const QByteArray& line : readSmallFile(path(QStringLiteral("/proc/cpuinfo")), 8 << 20).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (key == "processor") {
            ++reading.logicalProcessors;
        } else if (key == "physical id") {
            physicalId = value;
        } else if (key == "core id") {
            cores.insert({physicalId, value});
        } else if (reading.cpuBrand.isEmpty()
                   && (key == "model name" || key == "Hardware" || key == "cpu model" || key == "uarch")) {
            reading.cpuBrand = QString::fromUtf8(value).trimmed();
        }
    }
    if (reading.logicalProcessors == 0)
        reading.logicalProcessors = int(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    reading.physicalCores = cores.isEmpty() ? reading.logicalProcessors : int(cores.size());

    for (const QString& file : {QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")}) {
        for (const QByteArray& line : readSmallFile(path(file)).split('\n')) {
            if (!line.startsWith("PRETTY_NAME="))
                continue;
            QString value = QString::fromUtf8(line.mid(12)).trimmed();
            if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
                value = value.mid(1, value.size() - 2);
            reading.osPrettyName = value;
        }
        if (!reading.osPrettyName.isEmpty())
            break;
    }
    reading.kernelRelease = readLine(path(QStringLiteral("/proc/sys/kernel/osrelease")));
    return reading;
}

QString LinuxSystemProbe::applicationIdFromUnit(const QString& unitName)
{
    // systemd names application units app[-<launcher>]-<id>[-<random>].scope and
    // app[-<launcher>]-<id>[@<random>].service, with "-" inside the id escaped as \x2d.
    QString unit = unitName;
    bool isScope = false;
    if (unit.endsWith(QLatin1String(".scope"))) {
        unit.chop(6);
        isScope = true;
    } else if (unit.endsWith(QLatin1String(".service"))) {
        unit.chop(8);
    } else {
        return {};
    }
    if (!unit.startsWith(QLatin1String("app-")))
        return {};
    unit = unit.mid(4);
    const qsizetype at = unit.indexOf(QLatin1Char('@'));
    if (at >= 0)
        unit.truncate(at);
    QStringList parts = unit.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (isScope && parts.size() >= 2)
        parts.removeLast();
    if (parts.isEmpty() || parts.size() > 2)
        return {};
    QString id = parts.last();
    id.replace(QLatin1String("\\x2d"), QLatin1String("-"));
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    return id;
}

QString LinuxSystemProbe::applicationIdFromCgroup(const QByteArray& cgroupText)
{
    for (const QByteArray& line : cgroupText.split('\n')) {
        if (!line.startsWith("0::") && !line.contains(":name=systemd:"))
            continue;
        const QList<QByteArray> components = line.mid(line.indexOf(":/") + 1).split('/');
        for (auto it = components.crbegin(); it != components.crend(); ++it) {
            const QString id = applicationIdFromUnit(QString::fromUtf8(*it));
            if (!id.isEmpty())
                return id;
        }
    }
    return {};
}

namespace {
// The stat line of a process through the file kept open for it (`fd`, -1 for none), else
// through a newly opened one, which stays open in `fd` while `openFds` is below `capacity`.
// The length read, or 0 when the process has gone.
qsizetype readProcessStat(int procFd, qint32 pid, char* buffer, qsizetype size, int& fd, qsizetype& openFds,
                          qsizetype capacity)
{
    if (fd >= 0) {
        if (const qsizetype length = readFromStart(fd, buffer, size); length > 0)
            return length;
        // Its process has gone; the identifier may already name a new one.
        ::close(fd);
        fd = -1;
        --openFds;
    }
    // Most processes of a crowded machine have no kept file: their name is made without printf.
    char name[32];
    char* end = std::to_chars(name, name + 16, pid).ptr;
    std::memcpy(end, "/stat", 6);
    const int opened = ::openat(procFd, name, O_RDONLY | O_CLOEXEC);
    if (opened < 0)
        return 0;
    const qsizetype length = readFromStart(opened, buffer, size);
    if (length > 0 && openFds < capacity) {
        fd = opened;
        ++openFds;
    } else {
        ::close(opened);
    }
    return length;
}

// How many stat files stay open between samples: at most `most`, and at most a quarter of the
// descriptors the process may hold (the rest of the program needs them more).
qsizetype keptStatCapacity(qsizetype most)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur == RLIM_INFINITY)
        return most;
    return qsizetype(std::min<rlim_t>(limit.rlim_cur / 4, rlim_t(most)));
}

// The identifier the kernel gave out last in this process's pid namespace (the last field of
// /proc/loadavg), or -1 when it cannot be told or /proc shows another namespace (its "self" is
// not this process).
qint64 lastAllocatedPid(int procFd)
{
    char self[32];
    const ssize_t selfLength = ::readlinkat(procFd, "self", self, sizeof self - 1);
    if (selfLength <= 0 || std::string_view(self, size_t(selfLength)) != std::to_string(::getpid()))
        return -1;
    const int fd = ::openat(procFd, "loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[128];
    const qsizetype length = readFromStart(fd, text, qsizetype(sizeof text));
    ::close(fd);
    const std::string_view line(text, size_t(length));
    const size_t slash = line.find('/');
    const size_t space = slash == std::string_view::npos ? slash : line.find(' ', slash);
    if (space == std::string_view::npos)
        return -1;
    qint64 pid = -1;
    const auto parsed = std::from_chars(line.data() + space + 1, line.data() + line.size(), pid);
    return parsed.ec == std::errc() && pid >= 0 ? pid : -1;
}

// The fields after the name in a stat line, split in place at single spaces: `fields[i]` is
// field i + 3 of proc(5). Returns how many were found (at most `capacity`).
int statFields(char* text, qsizetype length, std::string_view* fields, int capacity)
{
    int count = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= length && count < capacity; ++i) {
        if (i == length || text[i] == ' ' || text[i] == '\n') {
            fields[count++] = std::string_view(text + start, size_t(i - start));
            start = i + 1;
        }
    }
    return count;
}

template <typename Number>
Number statNumber(std::string_view field)
{
    Number value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
}
} // namespace

QList<SystemProbe::ProcessReading> LinuxSystemProbe::processes() const
{
    QList<ProcessReading> result;
    const QByteArray procDir = QFile::encodeName(path(QStringLiteral("/proc")));
    const int procFd = ::open(procDir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return result;
    constexpr qint64 extrasLifetimeMs = 30000;
    const qint64 nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    QMutexLocker guard(&m_knownLock);
    const quint64 sample = ++m_sample;
    // Only on procfs: a fixture's plain files may be replaced between reads.
    const qsizetype keptCapacity = mayKeep(procFd) ? keptStatCapacity(kMaxKeptStatFiles) : 0;
    // Listing /proc costs a fifth of a sample. While the kernel has given out no identifier since
    // the last listing, no process can have started: the processes listed then are all there are,
    // less those that ended, whose stat files now fail. The identifier is taken before listing, so
    // a process that starts meanwhile is listed now or makes the next sample list again.
    const qint64 lastPid = keptCapacity > 0 ? lastAllocatedPid(procFd) : -1;
    const bool unchanged = lastPid >= 0 && lastPid == m_lastAllocatedPid;
    const QList<qint32> pids = unchanged ? m_listedPids : probeProcessIds(procDir);
    m_lastAllocatedPid = lastPid;
    m_listedPids.clear();
    m_listedPids.reserve(pids.size());
    m_known.reserve(pids.size());

    result.reserve(pids.size());
    char stat[4096];
    for (const qint32 pid : pids) {
        // One table entry per process, updated in place: nothing is copied or rebuilt per sample.
        KnownProcess& known = m_known[pid];
        const qsizetype length =
            readProcessStat(procFd, pid, stat, qsizetype(sizeof stat), known.statFd, m_openStatFds, keptCapacity);
        const std::string_view line(stat, size_t(length));
        // The name may itself hold ") " and spaces, so it ends at the last ')'.
        const size_t open = line.find('(');
        const size_t close = line.rfind(')');
        std::string_view fields[24];
        if (open == std::string_view::npos || close == std::string_view::npos || close < open || close + 2 > line.size()
            || statFields(stat + close + 2, length - qsizetype(close + 2), fields, 24) < 22) {
            // Ended, or unreadable for now: the next sample lists /proc again rather than trust
            // that the process is gone.
            m_lastAllocatedPid = -1;
            continue;
        }
        known.seenInSample = sample;
        m_listedPids.append(pid);
        ProcessReading reading;
        reading.pid = pid;
        const QByteArrayView rawName(stat + open + 1, qsizetype(close - open - 1));
        const quint64 ticks = boundedSum(statNumber<quint64>(fields[11]), statNumber<quint64>(fields[12]));
        reading.cpuTimeNs =
            boundedProduct(ticks, 1000000000ULL / quint64(m_clockTicksPerSecond), std::numeric_limits<quint64>::max());
        reading.residentBytes =
            qint64(boundedProduct(quint64(std::max<qint64>(0, statNumber<qint64>(fields[21]))), quint64(m_pageSize)));
        const QByteArrayView startTime(fields[19].data(), qsizetype(fields[19].size()));
        if (known.hasExtras && known.startTime == startTime && nowMs - known.readAtMs < extrasLifetimeMs
            && known.rawName == rawName) {
            // Names and identities are shared, not copied, while the process stays the same.
            reading.name = known.name;
            reading.applicationId = known.applicationId;
        } else {
            reading.name = QString::fromUtf8(rawName);
            const QByteArray base = procDir + '/' + QByteArray::number(pid) + '/';
            if (reading.name.size() == 15) {
                // The kernel cuts names at 15 bytes; the program path holds the whole name.
                QByteArray command = readSmallFile(base + "cmdline", 4096);
                command.truncate(command.indexOf('\0') >= 0 ? command.indexOf('\0') : command.size());
                const QString program = QString::fromUtf8(command.mid(command.lastIndexOf('/') + 1));
                if (program.startsWith(reading.name))
                    reading.name = program;
            }
            reading.applicationId = applicationIdFromCgroup(readSmallFile(base + "cgroup", 4096));
            known.startTime = startTime.toByteArray();
            known.rawName = rawName.toByteArray();
            known.name = reading.name;
            known.applicationId = reading.applicationId;
            known.readAtMs = nowMs;
            known.hasExtras = true;
        }
        result.append(reading);
    }
    ::close(procFd);
    // Processes that went (or could not be read) are forgotten, and their files closed.
    for (auto it = m_known.begin(); it != m_known.end();) {
        if (it->seenInSample == sample) {
            ++it;
            continue;
        }
        if (it->statFd >= 0) {
            ::close(it->statFd);
            --m_openStatFds;
        }
        it = m_known.erase(it);
    }
    return result;
}

QList<LinuxSystemProbe::ProcessIdentity> LinuxSystemProbe::processIdentities(uid_t uid) const
{
    QList<ProcessIdentity> result;
    const QByteArray procDir = QFile::encodeName(path(QStringLiteral("/proc")));
    for (const qint32 pid : probeProcessIds(procDir)) {
        const QByteArray base = procDir + '/' + QByteArray::number(pid);
        struct stat info {};
        // The folder of a process belongs to the process's real owner.
        if (::stat(base.constData(), &info) != 0 || info.st_uid != uid)
            continue;
        ProcessIdentity identity;
        identity.pid = pid;
        identity.uid = info.st_uid;
        char target[4096];
        const ssize_t length = ::readlink((base + "/exe").constData(), target, sizeof target - 1);
        if (length > 0) {
            QString executable = QFile::decodeName(QByteArray(target, length));
            // A program replaced while it runs reads "<path> (deleted)".
            if (executable.endsWith(QLatin1String(" (deleted)")))
                executable.chop(10);
            identity.executable = executable;
        }
        const QByteArray environment = readSmallFile(base + "/environ", 256 * 1024);
        for (const QByteArray& variable : environment.split('\0'))
            if (variable.startsWith("APPIMAGE=")) {
                identity.appImage = QDir::cleanPath(QFile::decodeName(variable.mid(9)));
                break;
            }
        identity.applicationId = applicationIdFromCgroup(readSmallFile(base + "/cgroup", 4096));
        result.append(identity);
    }
    return result;
}

std::optional<SystemProbe::DesktopApplication> LinuxSystemProbe::desktopApplication(const QString& applicationId) const
{
    if (applicationId.isEmpty() || applicationId.contains(QLatin1Char('/')))
        return std::nullopt;
    for (const QString& dir : m_applicationDirs) {
        const QByteArray text = readSmallFile(dir + QLatin1Char('/') + applicationId + QStringLiteral(".desktop"));
        if (text.isEmpty())
            continue;
        const QHash<QString, QString> entry = desktopEntry(text);
        if (entry.value(QStringLiteral("Type"), QStringLiteral("Application")) != QLatin1String("Application"))
            return std::nullopt;
        const QLocale locale;
        DesktopApplication application;
        application.name = entry.value(QStringLiteral("Name[%1]").arg(locale.name()));
        if (application.name.isEmpty())
            application.name =
                entry.value(QStringLiteral("Name[%1]").arg(locale.name().section(QLatin1Char('_'), 0, 0)));
        if (application.name.isEmpty())
            application.name = entry.value(QStringLiteral("Name"));
        application.shownInMenus = entry.value(QStringLiteral("NoDisplay")) != QLatin1String("true")
                                   && entry.value(QStringLiteral("Hidden")) != QLatin1String("true");
        return application;
    }
    return std::nullopt;
}
