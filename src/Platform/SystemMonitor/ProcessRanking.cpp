/*
 * Turns process readings into table rows in three steps that the caller chains:
 * `collectRunningProcesses` marks the main process of applications, `sample` turns processor time
 * into percentages against the caller's baselines, and `rank` joins helpers to applications and
 * cuts the table. Nothing is kept between calls: the baselines of one sample must be handed back
 * at the next, or every percentage is 0. The regular records marked in the first step give `rank`
 * the first keys that helpers are matched against.
 */
#include "Platform/SystemMonitor/ProcessRanking.h"

#include "Core/Localization/AppLocalization.h"

#include <QSet>

#include <algorithm>
#include <cmath>

// Keeps two lists so that applications precede plain processes, each in reading order. With 100
// and 104 both carrying one application id shown in menus, 100 becomes regular and takes the
// desktop file's name if it has one, while 104 keeps its own name and stays a helper.
QList<ProcessRanking::Entry> ProcessRanking::collectRunningProcesses(const SystemProbe& probe,
                                                                     const QList<SystemProbe::ProcessReading>& readings)
{
    QList<Entry> applications;
    QList<Entry> others;
    // One lookup per application id and call; an id without a desktop file is stored as empty, so
    // it is not looked up again either.
    QHash<QString, std::optional<SystemProbe::DesktopApplication>> desktopFiles;
    QSet<QString> scopesWithLeader;
    QSet<qint32> seen;
    others.reserve(readings.size());
    seen.reserve(readings.size());
    for (const SystemProbe::ProcessReading& reading : readings) {
        if (reading.pid <= 0 || seen.contains(reading.pid))
            continue;
        Entry entry{reading.pid, reading.name, QString(), false, reading.residentBytes, reading.cpuTimeNs};
        if (reading.applicationId.isEmpty()) {
            if (reading.name.isEmpty())
                continue;
            seen.insert(reading.pid);
            others.append(entry);
            continue;
        }
        auto known = desktopFiles.find(reading.applicationId);
        if (known == desktopFiles.end())
            known = desktopFiles.insert(reading.applicationId, probe.desktopApplication(reading.applicationId));
        entry.bundleId = reading.applicationId;
        // Processes are listed by ascending identifier, so the scope's first process is the one
        // the launcher started.
        if (known->has_value() && (*known)->shownInMenus && !scopesWithLeader.contains(reading.applicationId)) {
            scopesWithLeader.insert(reading.applicationId);
            entry.isRegular = true;
            if (!(*known)->name.isEmpty())
                entry.name = (*known)->name;
        }
        seen.insert(reading.pid);
        applications.append(entry);
    }
    applications.append(std::move(others));
    return applications;
}

// `nextBaselines` must not be the same object as `previous`, which the clearing below would empty.
// It receives only this sample's processes, so those that ended drop out.
QList<ProcessRanking::RawRecord> ProcessRanking::sample(const QList<Entry>& entries, const Baselines& previous,
                                                        qint64 nowNs, Baselines& nextBaselines)
{
    QList<RawRecord> records;
    records.reserve(entries.size());
    nextBaselines.clear();
    nextBaselines.reserve(entries.size());
    for (const Entry& entry : entries) {
        if (entry.pid <= 0)
            continue;
        // Stored for a process seen for the first time too; it shows 0 percent now and can be
        // measured next time.
        nextBaselines.insert(entry.pid, {entry.cpuTimeNs, nowNs});
        double percent = 0.0;
        const auto baseline = previous.constFind(entry.pid);
        if (baseline != previous.cend()) {
            const qint64 elapsedNs = nowNs - baseline->timestampNs;
            if (elapsedNs > kMinimumIntervalNs) {
                // A lower total means the identifier was reused by a new process.
                const quint64 delta = entry.cpuTimeNs >= baseline->totalNs ? entry.cpuTimeNs - baseline->totalNs : 0;
                // One fully used processor is 100: 750 ms of processor time over 1.5 s gives 50,
                // and 3 s over the same span gives 200.
                percent = double(delta) / double(elapsedNs) * 100.0;
            }
        }
        records.append({entry.pid, entry.name, entry.bundleId, entry.isRegular, entry.residentBytes, percent});
    }
    return records;
}

double ProcessRanking::roundedCpuPercent(double percent, int logicalProcessors)
{
    const double maximum = double(std::max(1, logicalProcessors)) * 100.0;
    // Written as a negation so that NaN also gives 0.
    if (!(percent > 0.0))
        return 0.0;
    const double clamped = std::min(percent, maximum);
    // Figures such as 12.35 are not exact in binary; the tiny nudge keeps their halves going up.
    return std::round(clamped * 10.0 * (1.0 + 1e-12)) / 10.0;
}

namespace {

// The running total of one future row; `processCount` starts at 1 for the record that opened it.
struct Aggregate {
    qint32 pid = 0;
    QString rawName;
    QString bundleId;
    qint64 resident = 0;
    double cpuPercent = 0.0;
    int processCount = 1;
    bool isRegular = false;
};

// Tells whether `record` belongs under `key`, minding case. With an application id a shared
// beginning is enough: `org.example.app.helper` falls under `org.example.app`. The name test at
// the end serves records with and without an id, and a record without a name fails it.
bool helperMatches(const QString& key, const ProcessRanking::RawRecord& record)
{
    if (!record.bundleId.isEmpty() && !key.isEmpty()) {
        if (record.bundleId.startsWith(key))
            return true;
        if (key.contains(QLatin1String("Chrome")) && record.bundleId.contains(QLatin1String("Chrome")))
            return true;
        if (key.contains(QLatin1String("xinWeChat"))
            && (record.bundleId.contains(QLatin1String("flue")) || record.bundleId.contains(QLatin1String("WeChat"))
                || record.rawName.contains(L10N_VERBATIM("微信"))))
            return true;
    }
    return !record.rawName.isEmpty() && record.rawName.contains(key);
}

// How far the keys were tried for one (application id, name): the first that matched, if any.
struct HelperSearch {
    qsizetype match = -1;
    qsizetype checked = 0;
};

} // namespace

QList<ProcessMemoryInfo> ProcessRanking::rank(const QList<RawRecord>& records, int logicalProcessors,
                                              const Describer& describe)
{
    // The table keeps its keys in insertion order, so equal sizes come out in a fixed order.
    QList<QString> keys;
    // Kept in step: `keys[i]` names `aggregates[i]`, and `indexOf` maps that key to i. Entries are
    // only appended or overwritten in place, so a position stays valid once found.
    QList<Aggregate> aggregates;
    QHash<QString, qsizetype> indexOf;
    QHash<QString, HelperSearch> searches;
    QHash<QString, HelperSearch> searchesByName;

    // Applications go first, so that a helper can be matched to one wherever it stands in the
    // list.
    for (const RawRecord& record : records) {
        if (!record.isRegular)
            continue;
        const QString key = record.bundleId.isEmpty() ? record.rawName : record.bundleId;
        const Aggregate aggregate{record.pid, record.rawName, record.bundleId, record.resident, record.cpuPercent, 1,
                                  true};
        const auto existing = indexOf.constFind(key);
        if (existing != indexOf.cend()) {
            aggregates[*existing] = aggregate;
        } else {
            indexOf.insert(key, aggregates.size());
            keys.append(key);
            aggregates.append(aggregate);
        }
    }

    for (const RawRecord& record : records) {
        if (record.isRegular)
            continue;
        // Helpers of one program share their name: the keys a name was already tried against
        // need not be tried again (thousands of processes against hundreds of keys each sample).
        // Plain processes (no application id) are looked up by their name alone, which is shared
        // rather than copied into a new key.
        HelperSearch& search = record.bundleId.isEmpty() ? searchesByName[record.rawName]
                                                         : searches[record.bundleId + QChar(0) + record.rawName];
        if (search.match < 0) {
            for (qsizetype i = search.checked; i < keys.size(); ++i) {
                if (helperMatches(keys.at(i), record)) {
                    search.match = i;
                    break;
                }
            }
            // Keys added later by other records still get tried: a name checked against 40 keys
            // without a match resumes at index 40.
            search.checked = keys.size();
        }
        qsizetype target = search.match;
        if (target < 0) {
            QString ownKey = record.bundleId;
            if (ownKey.isEmpty())
                ownKey = record.rawName;
            // A record with neither id nor name gets a key from its identifier, such as `pid_42`.
            if (ownKey.isEmpty())
                ownKey = QStringLiteral("pid_") + QString::number(record.pid);
            const auto existing = indexOf.constFind(ownKey);
            if (existing != indexOf.cend()) {
                target = *existing;
            } else {
                indexOf.insert(ownKey, aggregates.size());
                keys.append(ownKey);
                aggregates.append(
                    {record.pid, record.rawName, record.bundleId, record.resident, record.cpuPercent, 1, false});
                continue;
            }
        }
        Aggregate& aggregate = aggregates[target];
        aggregate.resident += record.resident;
        aggregate.cpuPercent += record.cpuPercent;
        aggregate.processCount += 1;
    }

    QList<ProcessMemoryInfo> rows;
    for (const Aggregate& aggregate : aggregates) {
        // Tested on the joined totals, so helpers too small alone still count. Both limits are
        // strict: exactly 3 MiB with exactly 1.0 percent is left out.
        if (!(aggregate.resident > kMinimumResidentBytes || aggregate.cpuPercent > kMinimumCpuPercent))
            continue;
        const ProcessDescription description = describe(aggregate.rawName, aggregate.bundleId, aggregate.resident,
                                                        aggregate.isRegular, aggregate.processCount);
        rows.append({aggregate.pid, aggregate.rawName, description.displayName, aggregate.resident,
                     roundedCpuPercent(aggregate.cpuPercent, logicalProcessors), description.iconSystemImage,
                     description.category, description.associatedCachePath, description.insight});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const ProcessMemoryInfo& a, const ProcessMemoryInfo& b) {
        return a.residentBytes > b.residentBytes;
    });
    // Only shrinks the list; resizing a shorter one would pad it with blank rows.
    if (rows.size() > kMaxRows)
        rows.resize(kMaxRows);
    return rows;
}
