#pragma once

#include "Platform/SystemMonitor/KnownProcessTable.h"
#include "Platform/SystemMonitor/SystemProbe.h"
#include "Platform/SystemMonitor/SystemResourceSnapshot.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// Turns the process list into the ranked rows of a snapshot: running applications first,
// helpers joined to their application, small idle processes left out, largest memory first,
// at most 35 rows.
class ProcessRanking {
public:
    static constexpr int kMaxRows = 35;
    static constexpr qint64 kMinimumResidentBytes = 3145728; // 3 MiB
    static constexpr double kMinimumCpuPercent = 1.0;
    // A baseline younger than this gives 0 percent rather than a noisy figure.
    static constexpr qint64 kMinimumIntervalNs = 200000000;

    // One running process, as an application or as a plain process.
    struct Entry {
        qint32 pid = 0;
        QString name;
        QString bundleId;       // the desktop-file id of its application, empty for a plain process
        bool isRegular = false; // the main process of an application shown in the menus
        qint64 residentBytes = 0;
        quint64 cpuTimeNs = 0;
    };

    struct RawRecord {
        qint32 pid = 0;
        QString rawName;
        QString bundleId;
        bool isRegular = false;
        qint64 resident = 0;
        double cpuPercent = 0.0;
    };

    struct CpuBaseline {
        quint64 totalNs = 0;
        qint64 timestampNs = 0;
    };
    using Baselines = QHash<qint32, CpuBaseline>;

    using Describer = std::function<ProcessDescription(const QString& rawName, const QString& bundleId, qint64 memory,
                                                       bool isRegular, int processCount)>;

    // Applications (processes in an application's systemd scope, the scope's first process
    // being the regular one when its desktop file is shown in menus), then the other
    // processes; each identifier once, processes without a name left out.
    static QList<Entry> collectRunningProcesses(const SystemProbe& probe,
                                                const QList<SystemProbe::ProcessReading>& readings);

    // Processor use since each process's baseline; `nextBaselines` receives the baselines of
    // this sample and replaces the old ones.
    static QList<RawRecord> sample(const QList<Entry>& entries, const Baselines& previous, qint64 nowNs,
                                   Baselines& nextBaselines);

    // Joins, keeps, describes, sorts and cuts.
    static QList<ProcessMemoryInfo> rank(const QList<RawRecord>& records, int logicalProcessors,
                                         const Describer& describe);

    // Percent clamped to 0 … 100 × processors, rounded half away from zero to one decimal.
    static double roundedCpuPercent(double percent, int logicalProcessors);
};
