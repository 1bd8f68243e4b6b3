/*
 * Sets up a made-up machine by swapping the application's shared services for ones with fixed
 * contents: history, photo library, system monitor and junk environment. The constructor fills
 * each one and then publishes it; the destructor withdraws them before their objects die. The
 * shared slots belong to the whole process, so two of these worlds must not overlap. Databases and
 * settings sit in a temporary folder, while the result files go to the export folder and are
 * deleted one by one.
 */
#include "Support/ScreenFixtureWorld.h"

#include "Core/Services/FileExportService.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/JunkCleanerService.h"
#include "Platform/SystemMonitor/FakeSystemProbe.h"
#include "Platform/SystemMonitor/SystemMonitorService.h"
#include "Support/FakePhotoLibrary.h"
#include "Support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

ScreenFixtureWorld::ScreenFixtureWorld(const QString& userFileName)
{
    m_output = FileExportService::live().directoryPath();
    m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
    // Passes a bare pointer; m_history stays the owner, so the slot must be cleared before it is
    // reset.
    HistoryContainer::setShared(m_history.get());
    const struct {
        QString name;
        QString tool;
    } results[] = {{QStringLiteral("report.pdf"), QStringLiteral("pdf-compress")},
                   {userFileName, QStringLiteral("no-such-tool")},
                   {QStringLiteral("holiday.jpg"), QStringLiteral("image-format")},
                   {QStringLiteral("clip.mov"), QStringLiteral("video-slimming")},
                   {QStringLiteral("notes.txt"), QStringLiteral("no-such-tool")}};
    for (const auto& result : results) {
        // `userFileName` should be a plain name, because QDir::filePath() returns an absolute path
        // unchanged and the file would land elsewhere.
        const QString path = QDir(m_output).filePath(result.name);
        QFile f(path);
        // Filler bytes under names such as report.pdf: the files exist and have a size, but cannot
        // be opened as real documents.
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(4096, 'x'));
        m_files << path;
        // Each store is short-lived, but all work on the same main context, so the records gather
        // in one history.
        ProcessingHistoryStore(m_history->mainContext()).record({path}, result.tool);
    }

    qputenv("TOLVANE_PHOTO_LIBRARY", QFile::encodeName(m_dir.filePath(QStringLiteral("Pictures"))));
    auto photos = std::make_shared<FakePhotoLibrary>();
    // A fixed date, with the three items a day apart (1, 2 and 3 May), keeps any order by date the
    // same on every run.
    const QDateTime day(QDate(2024, 5, 1), QTime(10, 0));
    photos->addPhoto(QStringLiteral("p1"), day);
    photos->addPhoto(QStringLiteral("p2"), day.addDays(1));
    photos->addVideo(QStringLiteral("v1"), day.addDays(2), 12.0);
    PhotoLibrary::setShared(photos);

    auto probe = std::make_shared<FakeSystemProbe>();
    // Shifting by 30 counts in GiB, so total is 16 GiB; 1ull << 29 is 512 MiB and 1ull << 24 is 16
    // MiB. The ull suffix matters, as 16 << 30 does not fit an int.
    probe->memoryReadings = {SystemProbe::MemoryReading{.total = 16ull << 30,
                                                        .free = 2ull << 30,
                                                        .available = 8ull << 30,
                                                        .buffers = 1ull << 29,
                                                        .cached = 3ull << 30,
                                                        .reclaimableSlab = 1ull << 28,
                                                        .unreclaimableSlab = 1ull << 27,
                                                        .kernelStack = 1ull << 24,
                                                        .pageTables = 1ull << 25,
                                                        .compressed = 1ull << 28,
                                                        .inactive = 2ull << 30}};
    probe->ticks = SystemProbe::CpuTicks{1000, 500, 8000, 10};
    probe->counters = QList<SystemProbe::InterfaceCounters>{{QStringLiteral("eth0"), 1000000, 200000}};
    probe->routeInterface = QStringLiteral("eth0");
    probe->addresses =
        QList<SystemProbe::InterfaceAddress>{{QStringLiteral("eth0"), QStringLiteral("192.168.1.20"), false}};
    probe->uptime = 2700.0;
    probe->thermal = SystemProbe::ThermalState::Nominal;
    probe->power = SystemProbe::PowerReading{.capacity = 80,
                                             .status = QStringLiteral("Discharging"),
                                             .health = QStringLiteral("Good"),
                                             .wearRatio = 0.92,
                                             .externalPowerOnline = false};
    probe->disk = SystemProbe::DiskSpace{512ll << 30, 200ll << 30, QStringLiteral("ext4")};
    probe->hardwareReading = {.vendor = QStringLiteral("Framework"),
                              .productName = QStringLiteral("Laptop 13"),
                              .cpuBrand = QStringLiteral("AMD Ryzen 7 7840U"),
                              .logicalProcessors = 16,
                              .physicalCores = 8,
                              .osPrettyName = QStringLiteral("Debian GNU/Linux 12"),
                              .kernelRelease = QStringLiteral("6.1.0-18-amd64")};
    // Shifting by 20 counts in MiB, so the first entry has 900 MiB. Only process 104 carries an
    // application id, and it must match the desktopFiles key below for its longer name to be
    // found.
    probe->processList = {{101, QStringLiteral("firefox"), 900ll << 20, 5'000'000'000ull, QString()},
                          {102, QStringLiteral("code"), 700ll << 20, 3'000'000'000ull, QString()},
                          {103, QStringLiteral("tolvane"), 200ll << 20, 1'000'000'000ull, QString()},
                          {104, QStringLiteral("gimp"), 300ll << 20, 800'000'000ull, QStringLiteral("org.gimp.GIMP")},
                          {105, QStringLiteral("backup-daemon"), 50ll << 20, 100'000'000ull, QString()}};
    probe->desktopFiles.insert(QStringLiteral("org.gimp.GIMP"),
                               {QStringLiteral("GNU Image Manipulation Program"), true});
    // Built once the probe is filled, so whatever the monitor reads from the start is already in
    // place.
    m_monitor = std::make_unique<SystemMonitorService>(probe, m_dir.path());
    SystemMonitorService::setShared(m_monitor.get());

    m_junk.file(QStringLiteral(".cache/thumbnails/large/a1.png"), 420000);
    m_junk.file(QStringLiteral(".cache/editor/swap.tmp"), 2000);
    m_junk.file(QStringLiteral(".local/state/app/app.log"), 64000);
    m_junk.file(QStringLiteral("Downloads/installer.iso"), 300000);
    // A trashed item is a pair, the file itself and a .trashinfo of the same name under info/, as
    // the freedesktop.org trash layout has it.
    m_junk.file(QStringLiteral(".local/share/Trash/files/old.txt"), 1200);
    m_junk.file(QStringLiteral(".local/share/Trash/info/old.txt.trashinfo"), 60);
    // The environment is captured by value after the files are made, so the function holds no
    // pointer to this object.
    JunkCleanerService::setDefaultEnvironment([env = m_junk.environment()] { return env; });
}

// Undoes the constructor in reverse. Each shared slot is cleared before its object is destroyed,
// so that nobody can fetch a dead one, and the history goes before m_dir removes the folder with
// its database.
ScreenFixtureWorld::~ScreenFixtureWorld()
{
    // Replaced while m_junk still exists, so later callers are sent to the test home and not to a
    // folder that is about to go.
    JunkCleanerService::setDefaultEnvironment([] { return JunkEnvironment::forHome(TestEnvironment::home()); });
    SystemMonitorService::setShared(nullptr);
    m_monitor.reset();
    PhotoLibrary::setShared(nullptr);
    // Unset outright; a value from before the constructor is not brought back.
    qunsetenv("TOLVANE_PHOTO_LIBRARY");
    HistoryContainer::setShared(nullptr);
    m_history.reset();
    // These lie outside m_dir, so its clean-up would not reach them. A file that is already gone
    // just makes remove() return false.
    for (const QString& file : std::as_const(m_files))
        QFile::remove(file);
}
